// karvela-cli timetable: one class, teacher or room timetable as the "课程表"
// tab draws it (grid, then the chips of the temporary area, then for a class the
// class check), or with --check the class check of every class. It only reads:
// the file is left byte for byte as it was (see Session::openSnapshot).
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/master_table.h"
#include "cli/temp_options.h"
#include "cli/timetable_snapshot.h"
#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "timetable/class_check.h"
#include "timetable/timetable_state.h"
#include "timetable/timetable_view.h"
#include "versions/temporary_timetables.h"

namespace karvela::cli {
namespace {

using namespace karvela::timetable;

// The usage line shown after every usage error of this command; --master does not appear in it
// because runTimetable hands it to runMasterTable before checking any option.
const char* const kUsage =
    "usage: karvela-cli timetable FILE (--class ID|--teacher ID|--room NAME|--check) [--task ID|--date D] "
    "[--no-progress-check] [--json]";

// Builds a JSON array of strings by hand, quoting each line with jsonString and putting a comma
// before every element but the first; for example {"a","b"} gives ["a","b"] and an empty vector
// gives [].
std::string jsonLines(const std::vector<std::string>& lines) {
    std::string out = "[";
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "," : "") + jsonString(lines[i]);
    return out + "]";
}

// Prints a view as text in the tab's order: the corner text, then one line per slot named by
// weekday and period, then the chips and any overflow note (not for rooms), then the check lines,
// and last the number of lesson rows that were not loaded.
void printView(const TimetableState& s, const TimetableView& v, const std::vector<std::string>& check) {
    const model::SchoolModel& m = s.model();
    std::printf("%s\n", v.corner.c_str());
    for (const SlotView& cell : v.slots) {
        // A slot's weekday name takes two lookups, JieToDay and then DayToWeek, while its period
        // name takes one, JieToPeriod.
        const int J = cell.J;
        std::string marks;
        // A slot can carry both marks; fixed is appended first and locked second, on the same line
        // as the slot's text.
        if (cell.fixed) marks += " [固定]";
        if (cell.picture == Picture::imgLock) marks += " [锁定]";
        std::printf("%s %s：%s%s\n", m.WeekName[m.DayToWeek[m.JieToDay[J]]].c_str(), m.JieName[m.JieToPeriod[J]].c_str(),
                    oneLine(cell.text).c_str(), marks.c_str());
    }
    // A room view gets no temporary-area section at all, not even the chip count.
    if (v.kind != ViewKind::Room) {
        std::printf("课程暂放区：%zu\n", v.chips.size());
        for (const ChipView& chip : v.chips)
            std::printf("  %d. %s%s\n", chip.n, oneLine(chip.text).c_str(), chip.half ? "（半节）" : "");
        if (!v.overflow.empty()) std::printf("%s\n", v.overflow.c_str());
    }
    // runTimetable fills check only for --class, so this section appears only for a class whose
    // check returned lines.
    if (!check.empty()) {
        std::printf("课程检测：\n");
        for (const auto& line : check) std::printf("  %s\n", line.c_str());
    }
    if (s.ignoredRows() > 0) std::printf("未载入的课节记录：%d\n", s.ignoredRows());
}

// The JSON counterpart of printView, with the same parts. Day and period are numbers here, not
// names, and each chip gives its subject and teacher separately instead of the chip text.
std::string viewJson(const TimetableState& s, const TimetableView& v, const std::vector<std::string>& check) {
    const model::SchoolModel& m = s.model();
    std::string slots = "[";
    for (const SlotView& cell : v.slots) {
        JsonObject o;
        o.add("day", m.DayToWeek[m.JieToDay[cell.J]])
            .add("period", m.JieToPeriod[cell.J])
            .add("text", cell.text)
            .add("fixed", cell.fixed)
            .add("locked", cell.picture == Picture::imgLock)
            .addRaw("first", lessonJson(s.model(), cell.fixed || v.kind == ViewKind::Room ? kNone : cell.first))
            .addRaw("second", lessonJson(s.model(), cell.fixed || v.kind == ViewKind::Room ? kNone : cell.second));
        slots += (cell.J > 1 ? "," : "") + o.str();
    }
    slots += "]";
    std::string chips = "[";
    for (const ChipView& chip : v.chips) {
        JsonObject o;
        // chip.r indexes the Renke arrays: RenkeKe leads to the subject name and RenkeTea to the
        // teacher name, and the chip counts as combined when RenkeHeban is nonzero.
        o.add("chip", chip.n)
            .add("subject", m.KemuName[m.RenkeKe[chip.r]])
            .add("teacher", m.TeaName[m.RenkeTea[chip.r]])
            .add("half", chip.half)
            .add("combined", m.RenkeHeban[chip.r] != 0);
        chips += (chip.n > 1 ? "," : "") + o.str();
    }
    chips += "]";
    // Any kind that is neither Class nor Teacher is written as "room".
    const char* kind = v.kind == ViewKind::Class ? "class" : v.kind == ViewKind::Teacher ? "teacher" : "room";
    JsonObject out;
    out.add("kind", kind)
        .add("id", v.id)
        .add("name", v.name)
        .add("corner", v.corner)
        .addRaw("slots", slots)
        .addRaw("temporary", chips)
        .addRaw("check", jsonLines(check))
        .add("ignored_rows", s.ignoredRows());
    // The overflow key is present only when there is an overflow note.
    if (!v.overflow.empty()) out.add("overflow", v.overflow);
    return out.str();
}

// Checks every argument before the file is opened, so a usage error leaves the file untouched. It
// then loads the stored timetable, a task's state or the timetable in force on a date. Last it
// prints either every class's check (--check) or one view.
int runTimetable(const Args& args) {
    if (args.has("--master")) return runMasterTable(args);
    const std::vector<std::string> withValue = {"--class", "--teacher", "--room", "--task", "--date"};
    // Refuses unknown options, options given twice and a value option with nothing after it.
    if (Status st = args.checkOptions(withValue, {"--check", "--no-progress-check", "--json"}); !st)
        return usageError(kUsage, st.message());
    // Values of the value options are skipped, so "--class 3 f.db" leaves only f.db as the file.
    const auto files = args.positional(withValue);
    if (files.size() != 1) return usageError(kUsage);
    int chosen = 0;
    // Exactly one selector is allowed; for example "--class 2 --check" counts 2 and is refused.
    for (const char* option : {"--class", "--teacher", "--room", "--check"}) chosen += args.has(option) ? 1 : 0;
    if (chosen != 1) return usageError(kUsage, "give one of --class, --teacher, --room and --check");
    int64_t id = 0;
    if (auto v = args.value("--class")) {
        // Only the lower bound is final here; the upper bound is checked against the loaded class
        // or teacher count once the state exists.
        auto n = parseNumber("--class", *v, 1, kMaxClassId);
        if (!n) return usageError(kUsage, n.message());
        id = *n;
    }
    if (auto v = args.value("--teacher")) {
        auto n = parseNumber("--teacher", *v, 1, kMaxClassId);
        if (!n) return usageError(kUsage, n.message());
        id = *n;
    }
    const bool json = args.has("--json"), progress = !args.has("--no-progress-check");
    // A task's own state, or the timetable in force on a date, instead of the stored one.
    if (args.has("--task") && args.has("--date")) return usageError(kUsage, "give one of --task and --date");
    // task 0 together with an empty date means the stored timetable; a positive task selects
    // openTask and a nonempty date selects loadInForce.
    int task = 0;
    std::string date;
    if (auto v = args.value("--task")) {
        auto n = parseNumber("--task", *v, 1, kMaxClassId);
        if (!n) return usageError(kUsage, n.message());
        task = static_cast<int>(*n);
    }
    if (auto v = args.value("--date")) {
        auto d = parseDate("--date", *v);
        if (!d) return usageError(kUsage, d.message());
        date = *d;
    }

    const std::string path = absolutePath(files[0]);
    if (!requireDataFilePath(path)) return kExitBadInput;
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    model::SchoolModel& m = session.model();
    TimetableState state(m);
    if (task == 0 && date.empty()) {
        if (!loadStoredTimetable(session, path, state)) return kExitBadInput;
    } else {
        // The file is closed right after loading and before the status is tested, so it is closed
        // on failure as well.
        if (!openForReading(session, path)) return kExitBadInput;
        Status st = task > 0 ? versions::openTask(*session.db(), m, state, task, todayText())
                             : versions::loadInForce(*session.db(), m, state, date);
        session.closeDataFile();
        if (!st) {
            std::fprintf(stderr, "%s\n", st.message().c_str());
            return kExitBadInput;
        }
    }

    if (args.has("--check")) {
        if (json) {
            std::string classes = "[";
            // Class ids run from 1 to state.classes(); --no-progress-check passes false as the
            // progress argument of every check.
            for (int b = 1; b <= state.classes(); ++b) {
                JsonObject o;
                o.add("id", b).add("name", m.BanName[b]).addRaw("check", jsonLines(ShowKbInfo_B(state, b, progress)));
                classes += (b > 1 ? "," : "") + o.str();
            }
            JsonObject out;
            out.addRaw("classes", classes + "]").add("ignored_rows", state.ignoredRows());
            std::printf("%s\n", out.str().c_str());
        } else {
            for (int b = 1; b <= state.classes(); ++b) {
                std::printf("%s\n", m.BanName[b].c_str());
                for (const auto& line : ShowKbInfo_B(state, b, progress)) std::printf("  %s\n", line.c_str());
            }
        }
        // --check returns here, so no single view is built.
        return kExitOk;
    }

    TimetableView view;
    std::vector<std::string> check;
    if (args.has("--class")) {
        // For example, with 3 classes loaded, --class 5 passed the range check above but is
        // refused here with kExitBadInput.
        if (id > state.classes()) {
            std::fprintf(stderr, "--class: 班级编号 %lld 不存在。\n", static_cast<long long>(id));
            return kExitBadInput;
        }
        view = ShowKeBiao_B(state, static_cast<int>(id), {});
        check = ShowKbInfo_B(state, static_cast<int>(id), progress);
    } else if (args.has("--teacher")) {
        if (id > state.teachers()) {
            std::fprintf(stderr, "--teacher: 教师编号 %lld 不存在。\n", static_cast<long long>(id));
            return kExitBadInput;
        }
        view = ShowKeBiao_T(state, static_cast<int>(id), {});
    } else {
        // --room is the only selector left, so its value exists. The name must match a picker
        // entry exactly, the first match wins, and room stays 0 when nothing matches.
        const std::string name = *args.value("--room");
        int room = 0;
        for (const auto& [roomId, roomName] : roomPicker(m))
            if (roomName == name) {
                room = roomId;
                break;
            }
        if (room == 0) {
            std::fprintf(stderr, "--room: 场室“%s”不存在。\n", name.c_str());
            return kExitBadInput;
        }
        view = ShowKeBiao_Room(state, room, {});
    }
    // check stays empty for teacher and room views.
    if (json)
        std::printf("%s\n", viewJson(state, view, check).c_str());
    else
        printView(state, view, check);
    return kExitOk;
}

CommandRegistration timetableCommand({"timetable",
                                      "timetable FILE (--class ID|--teacher ID|--room NAME|--check|--master [--teachers]) "
                                      "[--task ID|--date D] [--no-progress-check] [--json]",
                                      "show a class, teacher or room timetable with its chips and class check, "
                                      "or the check of every class",
                                      runTimetable});

}  // namespace
}  // namespace karvela::cli
