// karvela-cli move, swap and lock: manual adjustment of the stored timetable,
// one change per run. Each loads the timetable, applies the change through the
// same drop as the "课程表" tab (the target is evaluated first; a target that
// asks first needs --yes) and stores it in one transaction. A file another
// Karvela holds is refused by the open-file guard before anything is read.
// Exit 0 stored, 1 refused (the file left as it was), 2 bad input.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "timetable/manual_adjust.h"
#include "timetable/timetable_state.h"
#include "timetable/timetable_view.h"

namespace karvela::cli {
namespace {

using namespace karvela::timetable;

// Usage texts for the three commands, shown with each refusal of their options.
constexpr const char* kMoveUsage =
    "usage: karvela-cli move FILE (--class ID|--teacher ID) (--from W:P|--chip N) (--to W:P|tmp|--targets) [--yes] "
    "[--json]";
constexpr const char* kSwapUsage = "usage: karvela-cli swap FILE (--class ID|--teacher ID) W:P W:P [--yes] [--json]";
constexpr const char* kLockUsage = "usage: karvela-cli lock FILE (--class ID|--teacher ID|--all) [--off] [--json]";

// "W:P": weekday 1-7 and period; the slot index of the loaded week, or a refusal.
Result<int> parseSlot(const model::SchoolModel& m, const std::string& option, const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return Refusal{option + ": \"" + text + "\" is not W:P (weekday:period)"};
    auto w = parseNumber(option, text.substr(0, colon), 1, 7);
    if (!w) return Refusal{w.message()};
    auto p = parseNumber(option, text.substr(colon + 1), 1, std::max(1, m.PeriodsPerDay()));
    if (!p) return Refusal{p.message()};
    const int J = m.slotOf(static_cast<int>(*w), static_cast<int>(*p));
    if (J < 1) return Refusal{option + ": " + m.WeekName[*w] + "不是上课日。"};
    return J;
}

struct Who {
    bool teacher = false;
    int id = 0;
};

// --class ID or --teacher ID, exactly one, checked against the loaded model later.
Result<Who> parseWho(const Args& args, bool allowAll) {
    int chosen = 0;
    for (const char* option : {"--class", "--teacher"}) chosen += args.has(option) ? 1 : 0;
    if (allowAll) chosen += args.has("--all") ? 1 : 0;
    if (chosen != 1)
        return Refusal{allowAll ? "give one of --class, --teacher and --all" : "give one of --class and --teacher"};
    Who who;
    for (const char* option : {"--class", "--teacher"})
        if (auto v = args.value(option)) {
            auto n = parseNumber(option, *v, 1, kMaxClassId);
            if (!n) return Refusal{n.message()};
            who.teacher = std::string(option) == "--teacher";
            who.id = static_cast<int>(*n);
        }
    return who;
}

// The file opened for writing, the model and the timetable loaded.
struct Opened {
    ConsolePrompter prompter;
    std::unique_ptr<session::Session> session;
    std::unique_ptr<TimetableState> state;
};

// 0 when open, else the exit code (the reason is on stderr). A trial opens a
// read-only snapshot: the change is tried there first, so that a refused change
// never opens the file for writing (opening for writing may fill in short names).
int openForChange(const std::string& file, Opened& o, bool trial) {
    const std::string path = absolutePath(file);
    if (!requireDataFilePath(path)) return kExitBadInput;
    o.session = std::make_unique<session::Session>(o.prompter, store::directoryOf(path));
    if (trial) {
        if (o.session->openSnapshot(path) != session::OpenResult::Opened) return kExitBadInput;
    } else if (o.session->loadDataFile(path).empty()) {
        return kExitBadInput;
    }
    if (Status st = trial ? Status::ok() : o.session->canModify(); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        o.session->closeDataFile();
        return kExitBadInput;
    }
    try {
        model::actLoadTeaDataExecute(*o.session->db(), o.session->model());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        o.session->closeDataFile();
        return kExitFailed;
    }
    // Built on the model only after the teacher data is loaded into it.
    o.state = std::make_unique<TimetableState>(o.session->model());
    if (Status st = o.state->LoadKeChenData(*o.session->db()); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        o.session->closeDataFile();
        return kExitFailed;
    }
    return 0;
}

// Ids are at least 1 from parseWho; this refuses ids above the loaded count of classes or teachers
// and closes the file.
int checkWho(const Opened& o, const Who& who) {
    const int limit = who.teacher ? o.state->teachers() : o.state->classes();
    if (who.id <= limit) return 0;
    if (who.teacher)
        std::fprintf(stderr, "--teacher: 教师编号 %d 不存在。\n", who.id);
    else
        std::fprintf(stderr, "--class: 班级编号 %d 不存在。\n", who.id);
    o.session->closeDataFile();
    return kExitBadInput;
}

// Stores the working state; the exit code.
int store(Opened& o) {
    auto saved = o.state->actSaveKbExecute(*o.session->db());
    o.session->closeDataFile();
    if (!saved) {
        std::fprintf(stderr, "%s\n", saved.message().c_str());
        return kExitFailed;
    }
    return kExitOk;
}

// Each changed slot J becomes its weekday (through JieToDay, then DayToWeek) and its period
// (through JieToPeriod).
std::string changedJson(const model::SchoolModel& m, const std::vector<ChangedCell>& cells) {
    std::string out = "[";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        JsonObject c;
        c.add("class_id", cells[i].classId)
            .add("day", m.DayToWeek[m.JieToDay[cells[i].J]])
            .add("period", m.JieToPeriod[cells[i].J]);
        out += (i ? "," : "") + c.str();
    }
    return out + "]";
}

// kProceed: the trial accepted the change; it is made again on the file opened for writing.
constexpr int kProceed = -1;

// Applies one drop and stores it (a trial only tries it); prints the outcome.
int applyDrop(Opened& o, const DragSource& src, int toJ, bool yes, bool json, bool trial) {
    ManualAdjust adjust(*o.state);
    const DropOutcome d = adjust.drop(src, toJ, yes);
    const model::SchoolModel& m = o.session->model();
    int code = kExitOk;
    if (d.result == DropOutcome::Result::Applied && trial) {
        o.session->closeDataFile();
        return kProceed;
    }
    if (d.result == DropOutcome::Result::Applied) {
        code = store(o);
    } else {
        o.session->closeDataFile();
        code = kExitFailed;
        // Without --yes a confirmation is refused, and its hint is printed with the question. An
        // empty hint on any other refusal means the drop would change nothing.
        if (d.result == DropOutcome::Result::NeedsConfirmation)
            std::fprintf(stderr, "%s\n%s\n", d.hint.c_str(), "真的要调课？");
        else if (!d.hint.empty())
            std::fprintf(stderr, "%s\n", d.hint.c_str());
        else
            std::fprintf(stderr, "不需调动。\n");
    }
    if (json) {
        JsonObject out;
        // "changed" lists cells only when the store succeeded; a failed save reports ok false and
        // an empty list.
        out.add("ok", code == kExitOk)
            .add("status", d.status)
            .add("hint", d.hint)
            .addRaw("changed", changedJson(m, code == kExitOk ? d.changed : std::vector<ChangedCell>{}));
        std::printf("%s\n", out.str().c_str());
    } else if (code == kExitOk) {
        std::printf("调课完成：%zu 个班级课节已改动。\n", d.changed.size());
    }
    return code;
}

int moveOnce(const Args& args, const std::string& file, const Who& whoGiven, int chip, bool json, bool trial);

// Checks the option pairs before anything is opened. It then runs moveOnce as a trial and repeats
// it for writing only when the trial returns kProceed.
int runMove(const Args& args) {
    const std::vector<std::string> withValue = {"--class", "--teacher", "--from", "--chip", "--to"};
    if (Status st = args.checkOptions(withValue, {"--targets", "--yes", "--json"}); !st)
        return usageError(kMoveUsage, st.message());
    const auto files = args.positional(withValue);
    if (files.size() != 1) return usageError(kMoveUsage);
    auto who = parseWho(args, false);
    if (!who) return usageError(kMoveUsage, who.message());
    if (args.has("--from") == args.has("--chip")) return usageError(kMoveUsage, "give one of --from and --chip");
    if (args.has("--to") == args.has("--targets")) return usageError(kMoveUsage, "give one of --to and --targets");
    int chip = 0;
    if (auto v = args.value("--chip")) {
        // The card number counts from 1 on the command line and is also checked against the actual
        // temporary area in moveOnce.
        auto n = parseNumber("--chip", *v, 1, 189);
        if (!n) return usageError(kMoveUsage, n.message());
        chip = static_cast<int>(*n);
    }
    const bool json = args.has("--json");
    const int tried = moveOnce(args, files[0], *who, chip, json, true);
    return tried == kProceed ? moveOnce(args, files[0], *who, chip, json, false) : tried;
}

// The source is either the lesson in the --from slot of the timetable of the given class or
// teacher, or card N of that timetable's temporary area.
int moveOnce(const Args& args, const std::string& file, const Who& whoGiven, int chip, bool json, bool trial) {
    const Who* who = &whoGiven;
    Opened o;
    if (int code = openForChange(file, o, trial)) return code;
    if (int code = checkWho(o, *who)) return code;
    const model::SchoolModel& m = o.session->model();
    auto bad = [&](const std::string& why) {
        o.session->closeDataFile();
        return usageError(kMoveUsage, why);
    };
    DragSource src;
    src.id = who->id;
    if (chip == 0) {
        auto J = parseSlot(m, "--from", *args.value("--from"));
        if (!J) return bad(J.message());
        src.kind = who->teacher ? DragSource::Kind::TeacherCell : DragSource::Kind::ClassCell;
        src.J = *J;
        const int32_t x1 = who->teacher ? o.state->teacherFirst(src.id, src.J) : o.state->first(src.id, src.J);
        const int32_t x2 = who->teacher ? o.state->teacherSecond(src.id, src.J) : o.state->second(src.id, src.J);
        // Both halves of the slot are empty (negative), so there is nothing to drag.
        if (x1 < 0 && x2 < 0) return bad("--from: 该节没有课。");
    } else {
        const TimetableView view = who->teacher ? ShowKeBiao_T(*o.state, src.id, {}) : ShowKeBiao_B(*o.state, src.id, {});
        if (chip > static_cast<int>(view.chips.size()))
            return bad("--chip: 课程暂放区没有第 " + std::to_string(chip) + " 张课卡。");
        src.kind = who->teacher ? DragSource::Kind::TeacherChip : DragSource::Kind::ClassChip;
        // chip - 1 because the command line counts cards from 1.
        src.r = view.chips[chip - 1].r;
        src.half = view.chips[chip - 1].half;
    }
    // --targets only evaluates. It closes the snapshot and returns kExitOk within the trial pass,
    // so no writing pass follows.
    if (args.has("--targets")) {
        ManualAdjust adjust(*o.state);
        const DragTargets targets = adjust.evaluate(src);
        o.session->closeDataFile();
        std::string list = "[";
        for (int J = 1; J <= static_cast<int>(targets.slots.size()); ++J) {
            const DragTarget& t = targets.at(J);
            if (json) {
                JsonObject item;
                item.add("day", m.DayToWeek[m.JieToDay[J]])
                    .add("period", m.JieToPeriod[J])
                    .add("status", t.status)
                    .add("hint", t.hint);
                list += (J > 1 ? "," : "") + item.str();
            } else {
                std::printf("%s%s：%d %s\n", m.WeekName[m.DayToWeek[m.JieToDay[J]]].c_str(),
                            m.JieName[m.JieToPeriod[J]].c_str(), t.status, t.hint.c_str());
            }
        }
        if (json) {
            JsonObject out;
            out.addRaw("targets", list + "]").add("temporary", targets.temporaryAccepts);
            std::printf("%s\n", out.str().c_str());
        }
        return kExitOk;
    }
    // toJ stays 0 for "tmp", the drop into the temporary area, which a card already there cannot
    // take.
    const std::string to = *args.value("--to");
    int toJ = 0;
    if (to != "tmp") {
        auto J = parseSlot(m, "--to", to);
        if (!J) return bad(J.message());
        toJ = *J;
    } else if (chip != 0) {
        return bad("--to: 课卡已在课程暂放区。");
    }
    return applyDrop(o, src, toJ, args.has("--yes"), json, trial);
}

int swapOnce(const Args& args, const std::vector<std::string>& positional, const Who& whoGiven, bool trial);

// The positional words are the data file and two W:P slots. Like move, it is tried on a snapshot
// first.
int runSwap(const Args& args) {
    const std::vector<std::string> withValue = {"--class", "--teacher"};
    if (Status st = args.checkOptions(withValue, {"--yes", "--json"}); !st) return usageError(kSwapUsage, st.message());
    const auto positional = args.positional(withValue);
    if (positional.size() != 3) return usageError(kSwapUsage);
    auto who = parseWho(args, false);
    if (!who) return usageError(kSwapUsage, who.message());
    const int tried = swapOnce(args, positional, *who, true);
    return tried == kProceed ? swapOnce(args, positional, *who, false) : tried;
}

int swapOnce(const Args& args, const std::vector<std::string>& positional, const Who& whoGiven, bool trial) {
    const Who* who = &whoGiven;
    Opened o;
    if (int code = openForChange(positional[0], o, trial)) return code;
    if (int code = checkWho(o, *who)) return code;
    const model::SchoolModel& m = o.session->model();
    auto from = parseSlot(m, "W:P", positional[1]);
    auto to = parseSlot(m, "W:P", positional[2]);
    if (!from || !to) {
        o.session->closeDataFile();
        return usageError(kSwapUsage, !from ? from.message() : to.message());
    }
    // The source starts as the lesson at the first slot, dropped onto the second.
    DragSource src{who->teacher ? DragSource::Kind::TeacherCell : DragSource::Kind::ClassCell, who->id, *from};
    const int32_t x1 = who->teacher ? o.state->teacherFirst(who->id, *from) : o.state->first(who->id, *from);
    const int32_t x2 = who->teacher ? o.state->teacherSecond(who->id, *from) : o.state->second(who->id, *from);
    if (x1 < 0 && x2 < 0) {
        // An exchange with an empty slot is the drag of the other card.
        src.J = *to;
        return applyDrop(o, src, *from, args.has("--yes"), args.has("--json"), trial);
    }
    return applyDrop(o, src, *to, args.has("--yes"), args.has("--json"), trial);
}

// Lock needs no trial and opens for writing at once. --all skips checkWho because no single id is
// named.
int runLock(const Args& args) {
    const std::vector<std::string> withValue = {"--class", "--teacher"};
    if (Status st = args.checkOptions(withValue, {"--all", "--off", "--json"}); !st)
        return usageError(kLockUsage, st.message());
    const auto files = args.positional(withValue);
    if (files.size() != 1) return usageError(kLockUsage);
    auto who = parseWho(args, true);
    if (!who) return usageError(kLockUsage, who.message());
    const bool on = !args.has("--off");
    Opened o;
    if (int code = openForChange(files[0], o, false)) return code;
    if (!args.has("--all"))
        if (int code = checkWho(o, *who)) return code;
    ManualAdjust adjust(*o.state);
    if (args.has("--all")) {
        if (on) adjust.lockAll();
        else adjust.unlockAll();
    } else if (who->teacher) {
        adjust.lockTeacher(who->id, on);
    } else {
        adjust.lockClass(who->id, on);
    }
    // The lists are gathered before store, which closes the session. JSON reports them even when
    // the save fails, with ok false.
    std::vector<int> classes, teachers;
    for (int b = 1; b <= o.state->classes(); ++b)
        if (o.state->BanLocked(b)) classes.push_back(b);
    for (int t = 1; t <= o.state->teachers(); ++t)
        if (o.state->TeaLocked(t)) teachers.push_back(t);
    const int code = store(o);
    if (args.has("--json")) {
        auto list = [](const std::vector<int>& ids) {
            std::string s = "[";
            for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? "," : "") + std::to_string(ids[i]);
            return s + "]";
        };
        JsonObject out;
        out.add("ok", code == kExitOk).addRaw("locked_classes", list(classes)).addRaw("locked_teachers", list(teachers));
        std::printf("%s\n", out.str().c_str());
    } else if (code == kExitOk) {
        std::printf("%s\n", on ? "已锁定。" : "已解锁。");
    }
    return code;
}

// The three registrations bind each command word to its run function, with the usage and summary
// shown in the command list.
CommandRegistration moveCommand({"move",
                                 "move FILE (--class ID|--teacher ID) (--from W:P|--chip N) (--to W:P|tmp|--targets) "
                                 "[--yes] [--json]",
                                 "drag one lesson card onto a slot or into the temporary area, or list every target",
                                 runMove});
CommandRegistration swapCommand({"swap", "swap FILE (--class ID|--teacher ID) W:P W:P [--yes] [--json]",
                                 "exchange two slots of a class or teacher timetable", runSwap});
CommandRegistration lockCommand({"lock", "lock FILE (--class ID|--teacher ID|--all) [--off] [--json]",
                                 "lock or unlock a class, a teacher or the whole school", runLock});

}  // namespace
}  // namespace karvela::cli
