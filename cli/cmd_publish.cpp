// karvela-cli publish: a static website of every class, teacher and room
// timetable, and with a date range iCalendar files of the classes and
// teachers. Every refusal comes before anything is written; the site is built
// beside DIR and swapped in whole. The data file is only read (a snapshot; see
// Session::openSnapshot), byte for byte as it was. `--task ID` publishes a
// substitution task's own state, `--date D` the timetable in force that day.
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <tuple>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/temp_options.h"
#include "model/school_loader.h"
#include "output/ical.h"
#include "output/publish_calendar.h"
#include "output/publish_site.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "timetable/timetable_state.h"
#include "timetable/timetable_view.h"

namespace karvela::cli {
namespace {

using namespace karvela::output;

const char* const kUsage = "usage: karvela-cli publish FILE DIR [--from YYYY-MM-DD --to YYYY-MM-DD] [--tz ZONE] [--task ID|--date D] [--json]";
constexpr const char* kDefaultZone = "Asia/Shanghai";

// The chosen timetable (stored, a task's, or in force on a date) and the
// school's name, read from a snapshot of the file.
bool loadForPublishing(session::Session& session, const std::string& path, timetable::TimetableState& state,
                       std::string& schoolName, const TimetableChoice& choice) {
    if (session.openSnapshot(path) != session::OpenResult::Opened) return false;
    try {
        model::actLoadTeaDataExecute(*session.db(), session.model());
        schoolName =
            session.db()->queryText("SELECT setVar FROM setting WHERE setName=?1", "学校名称").value_or("");
    } catch (const std::exception& e) {
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    if (Status st = loadChosenTimetable(*session.db(), session.model(), state, choice); !st) {
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return false;
    }
    session.closeDataFile();
    return true;
}

// True when `path` is `folder` or lies inside it.
bool inside(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

int runPublish(const Args& args) {
    const std::vector<std::string> withValue = {"--from", "--to", "--tz", "--task", "--date"};
    if (Status st = args.checkOptions(withValue, {"--json"}); !st) return usageError(kUsage, st.message());
    const auto positional = args.positional(withValue);
    if (positional.size() != 2) return usageError(kUsage);
    const bool json = args.has("--json");
    const auto choice = parseTimetableChoice(args);
    if (!choice) return usageError(kUsage, choice.message());

    // Dates and zone.
    const auto fromText = args.value("--from"), toText = args.value("--to");
    if (fromText.has_value() != toText.has_value()) return usageError(kUsage, "--from 与 --to 须一同给出。");
    const bool calendars = fromText.has_value();
    CalendarOptions cal;
    if (calendars) {
        for (const auto& [option, text, date] :
             {std::tuple{"--from", *fromText, &cal.from}, std::tuple{"--to", *toText, &cal.to}}) {
            const auto parsed = parseIsoDate(text);
            if (!parsed) {
                std::fprintf(stderr, "%s: 日期“%s”无效，应写成 YYYY-MM-DD（如 2026-09-01）。\n", option, text.c_str());
                return kExitBadInput;
            }
            *date = *parsed;
        }
        if (daysFromCivil(cal.from) > daysFromCivil(cal.to)) {
            std::fprintf(stderr, "--from %s 晚于 --to %s。\n", fromText->c_str(), toText->c_str());
            return kExitBadInput;
        }
    }
    const std::string zoneName = args.value("--tz").value_or(kDefaultZone);
    cal.zone = findTimeZone(zoneName);
    if (!cal.zone) {
        std::string known;
        for (const auto& z : supportedTimeZones()) known += (known.empty() ? "" : ", ") + z;
        std::fprintf(stderr, "--tz: 不支持的时区“%s”。可用：%s\n", zoneName.c_str(), known.c_str());
        return kExitBadInput;
    }

    // The destination, then the data file.
    const std::string path = absolutePath(positional[0]);
    std::string given = absolutePath(positional[1]);
    while (given.size() > 1 && given.back() == '/') given.pop_back();  // "site/" names the folder "site"
    const std::string dir = store::canonicalPath(given);
    if (Status st = checkSiteFolder(dir); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return kExitBadInput;
    }
    if (!requireDataFilePath(path)) return kExitBadInput;
    if (inside(store::canonicalPath(path), dir)) {
        std::fprintf(stderr, "数据文件“%s”在文件夹“%s”之中，发布会替换这个文件夹，未作改动。\n", path.c_str(),
                     dir.c_str());
        return kExitBadInput;
    }
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    timetable::TimetableState state(session.model());
    std::string schoolName;
    if (!loadForPublishing(session, path, state, schoolName, *choice)) return kExitBadInput;
    if (calendars) {
        if (Status st = checkPeriodTimes(state); !st) {
            std::fprintf(stderr, "%s\n", st.message().c_str());
            return kExitBadInput;
        }
    }

    // Build everything in memory, then write it in one go.
    std::vector<PublishedFile> files = buildSitePages(state, {schoolName, calendars});
    const std::size_t pages = files.size();
    std::size_t calendarFiles = 0;
    if (calendars) {
        cal.stamp = static_cast<int64_t>(std::time(nullptr));
        cal.schoolName = schoolName;
        auto built = buildCalendars(state, cal);
        if (!built) {
            std::fprintf(stderr, "%s\n", built.message().c_str());
            return kExitBadInput;
        }
        calendarFiles = built->size();
        for (auto& f : *built) files.push_back(std::move(f));
    }
    if (Status st = writeSite(dir, files); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return kExitFailed;
    }

    const int rooms = static_cast<int>(timetable::roomPicker(state.model()).size());
    if (json) {
        JsonObject out;
        out.add("dir", dir)
            .add("pages", static_cast<int64_t>(pages))
            .add("calendars", static_cast<int64_t>(calendarFiles))
            .add("classes", state.classes())
            .add("teachers", state.teachers())
            .add("rooms", rooms);
        if (calendars) out.add("from", *fromText).add("to", *toText).add("tz", zoneName);
        std::printf("%s\n", out.str().c_str());
    } else {
        std::printf("已发布到 %s：网页 %zu 个，日历 %zu 个。\n", dir.c_str(), pages, calendarFiles);
    }
    return kExitOk;
}

CommandRegistration publishCommand({"publish", "publish FILE DIR [--from D --to D] [--tz ZONE] [--task ID|--date D] [--json]",
                                    "write a static website of every timetable and, with dates, calendar files",
                                    runPublish});

}  // namespace
}  // namespace karvela::cli
