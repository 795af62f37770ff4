/*
 * Prints the master table of a data file's stored timetable, one row per class or, with
 * --teachers, one row per teacher. runMasterTable checks the options and the single file argument,
 * then loadStoredTimetable fills the model and a TimetableState from a read-only snapshot and lets
 * the file go again. The rows come from masterTimetable or masterAssignments, and everything after
 * that reads memory only. The output is either a readable listing or one JSON object whose "rows"
 * array holds each row with its own "slots" array.
 */
#include "cli/master_table.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/json.h"
#include "cli/timetable_snapshot.h"
#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "timetable/master_view.h"
#include "timetable/timetable_state.h"

namespace karvela::cli {

namespace {

using namespace karvela::timetable;

const char* const kUsage = "usage: karvela-cli timetable FILE --master [--teachers] [--json]";

}  // namespace

int runMasterTable(const Args& args) {
    if (Status st = args.checkOptions({}, {"--master", "--teachers", "--json"}); !st)
        return usageError(kUsage, st.message());
    const auto files = args.positional();
    if (files.size() != 1) return usageError(kUsage);
    const bool json = args.has("--json"), teachers = args.has("--teachers");
    const std::string path = absolutePath(files[0]);
    if (!requireDataFilePath(path)) return kExitBadInput;
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    model::SchoolModel& m = session.model();
    TimetableState state(m);
    // On success the data file is already closed, so what follows works only on the model and the
    // state in memory.
    if (!loadStoredTimetable(session, path, state)) return kExitBadInput;

    const std::vector<MasterRow> rows =
        teachers ? masterAssignments(state, {}) : masterTimetable(state, {}, HighlightColours{});
    if (!json) {
        std::printf("%s\n", teachers ? "总任课表" : "总课程表");
        for (const MasterRow& row : rows) {
            std::printf("%s%s\n", row.name.c_str(), row.locked ? " [锁定]" : "");
            for (const MasterCell& c : row.cells) {
                // Only the text listing skips empty cells; the JSON output below writes every cell
                // of a row.
                if (c.text.empty()) continue;
                // The slot index J is mapped to its day and then its weekday name, and separately
                // to its period name.
                std::printf("  %s%s：%s\n", m.WeekName[m.DayToWeek[m.JieToDay[c.J]]].c_str(),
                            m.JieName[m.JieToPeriod[c.J]].c_str(), oneLine(c.text).c_str());
            }
        }
        if (teachers) std::printf("%s\n", kAssignmentTableNote);
        return kExitOk;
    }
    std::string list = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MasterRow& row = rows[i];
        std::string slots = "[";
        for (const MasterCell& c : row.cells) {
            JsonObject o;
            o.add("day", m.DayToWeek[m.JieToDay[c.J]])
                .add("period", m.JieToPeriod[c.J])
                .add("text", c.text)
                .add("fixed", c.fixed)
                .addRaw("first", lessonJson(m, c.fixed ? kNone : c.first))
                .addRaw("second", lessonJson(m, c.fixed ? kNone : c.second));
            // The comma goes before every cell whose slot index is above 1, so this relies on each
            // row's cells starting at slot 1.
            slots += (c.J > 1 ? "," : "") + o.str();
        }
        JsonObject r;
        r.add("id", row.id).add("name", row.name).add("locked", row.locked).addRaw("slots", slots + "]");
        // Rows, unlike cells, are separated by their position in the list.
        list += (i ? "," : "") + r.str();
    }
    JsonObject out;
    out.add("kind", teachers ? "teachers" : "classes").addRaw("rows", list + "]");
    std::printf("%s\n", out.str().c_str());
    return kExitOk;
}

}  // namespace karvela::cli
