// karvela-cli export --what notices: the change notices ("调课通知") of a
// timetable changed after it was published, either a dated temporary
// timetable against the permanent one (--task ID) or the data file against an
// older copy of it (--against OLD.kvx, such as a published backup). Two files
// whose week, classes, teachers or subjects differ are refused (exit 2); when
// nothing changed the command says so and exits 1. Both files are only read.
#include <cstdio>
#include <ctime>
#include <string>

#include "cli/command.h"
#include "cli/data_transfer.h"
#include "cli/json.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "output/change_notices.h"
#include "output/workload_count.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "timetable/timetable_state.h"
#include "versions/temporary_timetables.h"

namespace karvela::cli {
namespace {

using namespace karvela::output;

int fail(const std::string& message, int status) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return status;
}

// The permanent timetable of an open snapshot as class cells (teachers reloaded into `m`).
Result<ClassCells> permanentCells(store::Database& db, model::SchoolModel& m) {
    try {
        model::actLoadTeaDataExecute(db, m);
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    auto arrays = timetable::TimetableState::LoadKechenMin(db, m);
    if (!arrays) return arrays.refusal();
    return cellsOf(m, *arrays);
}

int exportNotices(session::Session& session, const ExportRequest& r) {
    const Args& args = *r.args;
    const auto against = args.value("--against"), task = args.value("--task");
    if (bool(against) == bool(task)) return fail("--what notices: give one of --task ID and --against OLD.kvx", kExitBadInput);
    NoticeSettings settings;
    settings.classes = args.has("--classes");
    if (auto v = args.value("--intro")) settings.intro = *v;
    if (auto v = args.value("--signature")) settings.signature = *v;
    settings.date = args.value("--date").value_or(dayDotted(today()));
    if (auto v = args.value("--limit")) settings.limit = *v;

    model::SchoolModel& m = session.model();
    ClassCells base, now;
    if (task) {
        auto id = parseNumber("--task", *task, 1, kMaxClassId);
        if (!id) return fail(id.message(), kExitBadInput);
        store::Database& db = *session.db();
        // The base is the task's parent state (the permanent timetable with the
        // changes of its ancestors), as the timetable tab opens it.
        timetable::TimetableState state(m);
        try {
            if (Status st = versions::openTask(db, m, state, static_cast<int>(*id), dayText(today())); !st)
                return fail(st.message(), kExitBadInput);
        } catch (const std::exception& e) {
            return fail(e.what(), kExitFailed);
        }
        base = baseCellsOf(state);
        now = workingCellsOf(state);
    } else {
        auto cells = permanentCells(*session.db(), m);
        if (!cells) return fail(cells.message(), kExitFailed);
        now = std::move(*cells);
        const std::string oldPath = absolutePath(*against);
        if (!requireDataFilePath(oldPath)) return kExitBadInput;
        ConsolePrompter prompter;
        session::Session old(prompter, store::directoryOf(oldPath));
        if (old.openSnapshot(oldPath) != session::OpenResult::Opened) return kExitBadInput;
        auto oldCells = permanentCells(*old.db(), old.model());
        const bool same = oldCells && sameSchoolShape(m, old.model());
        old.closeDataFile();
        if (!oldCells) return fail(oldCells.message(), kExitFailed);
        if (!same) return fail(kFilesDiffer, kExitBadInput);
        base = std::move(*oldCells);
    }

    spreadsheet::Workbook book;
    auto blocks = fillChangeNotices(book, m, base, now, settings);
    if (!blocks) return fail(blocks.message(), kExitFailed);
    if (Status saved = book.saveAs(r.output); !saved) return fail(std::string(kNoticesNotSaved) + "\n" + saved.message(), kExitFailed);
    if (r.json)
        std::printf("%s\n", JsonObject().add("file", r.dataFile).add("output", r.output).add("what", "notices").add("blocks", *blocks).str().c_str());
    else
        std::printf("%s\n", r.output.c_str());
    return kExitOk;
}

ExportKindRegistration noticesExport({"notices",
                                      "change notices of a temporary timetable (--task ID) or against an older copy "
                                      "(--against OLD.kvx) [--classes] [--intro T] [--signature T] [--date T] [--limit T]",
                                      exportNotices,
                                      {"--task", "--against", "--intro", "--signature", "--date", "--limit"},
                                      {"--classes"}});

}  // namespace
}  // namespace karvela::cli
