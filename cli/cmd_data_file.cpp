// karvela-cli new / check: create a data file, check and describe one (its
// table counts, the home-page state and the summary the home page shows). check
// only reads: it works on an in-memory, upgraded copy under a shared lock and
// leaves the file byte for byte as it found it.
#include <cstdio>

#include "cli/command.h"
#include "cli/json.h"
#include "session/school_summary.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_lock.h"
#include "store/file_ops.h"

namespace karvela::cli {
namespace {

// The names check counts, in this order; each becomes one key of the "tables" object, so this
// order is the order printed. A name that cannot be counted sends check into the DatabaseError
// catch below, which ends it with kExitBadInput.
const char* const kBaseTables[] = {"daybd",   "jieshu",   "timebd",    "publictimebd", "gudinbd", "jibd",
                                   "banbd",   "kemubd",   "kemujieshu", "teabd",       "renkebd", "teshuke",
                                   "teshutea", "PaiOpt",  "PaiOptJie", "PaiOptDay",    "teaman",  "teawife",
                                   "kechenbd", "setting", "userbd",    "PrintSetting"};

int runNew(const Args& args) {
    const char* usage = "usage: karvela-cli new FILE";
    // Both option lists are empty, so new accepts no options and any option given is a usage
    // error.
    if (Status st = args.checkOptions({}, {}); !st) return usageError(usage, st.message());
    auto files = args.positional();
    if (files.size() != 1) return usageError(usage);
    const std::string path = absolutePath(files[0]);
    store::removeStaleTemporaryFiles(store::directoryOf(path));
    // The new file is locked before it appears, like any file a writer holds.
    store::DataFileLock lock;
    // The lock object is handed to createFreshDataFile and lives until runNew returns. A failure
    // is reported on stderr as bad input (exit 2), and no "created" line is printed.
    if (Status st = store::createFreshDataFile(path, &lock); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return kExitBadInput;
    }
    std::fprintf(stderr, "created %s\n", path.c_str());
    return kExitOk;
}

int runCheck(const Args& args) {
    const char* usage = "usage: karvela-cli check FILE [--json]";
    if (Status st = args.checkOptions({}, {"--json"}); !st) return usageError(usage, st.message());
    auto files = args.positional();
    if (files.size() != 1) return usageError(usage);
    const std::string path = absolutePath(files[0]);
    if (!requireDataFilePath(path)) return kExitBadInput;
    // The header is read from the file on disk before the session opens it, because the session
    // works on an in-memory copy; the value is later printed as "signed" or "sqlite".
    const store::HeaderKind header = store::readHeaderKind(path);
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    // Any result other than Opened ends with bad input; nothing is printed here.
    if (session.openSnapshot(path) != session::OpenResult::Opened) return kExitBadInput;

    // The open checked every base table; a table that still cannot be counted
    // refuses the file like the open would.
    JsonObject tables;
    session::SchoolSummary summary;
    try {
        // Each count lands under its table's name; any count that throws abandons the whole
        // report.
        for (const char* t : kBaseTables) tables.add(t, session.db()->rowCount(t));
        summary = session::readSchoolSummary(*session.db());
    } catch (const store::DatabaseError& e) {
        // The data file is closed before the error is printed and before returning, just as on the
        // normal path.
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", e.what());
        return kExitBadInput;
    }
    // The home flags and the status text are taken while the file is still open, because the
    // session is closed right after and homeView reads the session.
    const auto& h = session.home;
    JsonObject home;
    home.add("HasClasses", h.HasClasses)
        .add("HasDays", h.HasDays)
        .add("HasWeeklyPeriods", h.HasWeeklyPeriods)
        .add("HasTeachers", h.HasTeachers)
        .add("HasAssignments", h.HasAssignments)
        .add("HasTimetable", h.HasTimetable);
    const std::string status = session.homeView().statusText;
    session.closeDataFile();

    JsonObject brief;
    brief.add("grades", summary.grades)
        .add("classes", summary.classes)
        .add("teachers", summary.teachers)
        .add("days", summary.days)
        .add("periodsPerDay", summary.periodsPerDay)
        .add("weeklyPeriods", summary.weeklyPeriods())
        .add("lessonsWanted", static_cast<double>(summary.lessonsWanted) / 10.0)
        .add("lessonsPlaced", static_cast<double>(summary.lessonsPlaced) / 10.0);
    // An empty lastRun is written as JSON null rather than as an empty string.
    if (summary.lastRun.empty())
        brief.addNull("lastRun");
    else
        brief.add("lastRun", summary.lastRun);

    const char* headerText = header == store::HeaderKind::Signed ? "signed" : "sqlite";
    // With --json everything is one object, with tables, home and summary nested raw. Without it,
    // the tables and home objects are still printed as JSON text, each on its own line, followed
    // by the status and the summary lines.
    if (args.has("--json")) {
        JsonObject out;
        out.add("file", path).add("header", headerText).addRaw("tables", tables.str()).addRaw("home", home.str());
        out.add("status", status).addRaw("summary", brief.str());
        std::printf("%s\n", out.str().c_str());
    } else {
        std::printf("%s\nheader: %s\n", path.c_str(), headerText);
        std::printf("%s\n", tables.str().c_str());
        std::printf("%s\n%s\n", home.str().c_str(), status.c_str());
        for (const auto& line : session::schoolSummaryLines(summary)) std::printf("%s\n", line.c_str());
    }
    return kExitOk;
}

CommandRegistration newCommand({"new", "new FILE", "create an empty data file (base schema, upgraded, signed)", runNew});
CommandRegistration checkCommand({"check", "check FILE [--json]",
                                  "check a data file and print its table counts, home-page state and summary", runCheck});

}  // namespace
}  // namespace karvela::cli
