// karvela-cli temp: the substitution tasks of a data file, as the task window
// keeps them (list, show, new, rename, clone, delete, delete-all) and the
// substitution tool on a task ("临时代课"): the query's rules on the task's
// state, saved like the timetable's temporary save. Reading subcommands use a
// snapshot and leave the file byte for byte; writing ones change it in one
// transaction after trying the change on a snapshot, so that a refusal never
// opens the file for writing. Exit 0 done, 1 refused or nothing to do, 2 bad input.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/temp_options.h"
#include "cli/timetable_snapshot.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "timetable/timetable_state.h"
#include "versions/free_teachers.h"
#include "versions/temporary_timetables.h"

namespace karvela::cli {
namespace {

using namespace karvela::versions;

// The second line covers substitute alone, which has its own required options.
const char* const kUsage =
    "usage: karvela-cli temp FILE (list|show ID|new [NAME] [--parent ID] [--from D --to D]|rename ID NAME|clone ID|"
    "delete ID|delete-all --yes) [--json]\n"
    "       karvela-cli temp FILE substitute ID --teacher T --slots W:P,... (--class B|--of-teacher T0) "
    "[--subject K] [--same-subject] [--same-grade|--same-class] [--json]";

// Task ids are bounded 1 to kMaxClassId, the same bound used for class ids. parseNumber's message
// is carried over as the refusal.
Result<int> taskId(const std::string& text) {
    auto n = parseNumber("ID", text, 1, kMaxClassId);
    if (!n) return Refusal{n.message()};
    return static_cast<int>(*n);
}

// ---- reading ------------------------------------------------------------------------------

int runList(const std::string& path, bool json) {
    // Opens a reading snapshot. The file is closed before printing, and also when listTasks
    // throws, which exits with kExitFailed.
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    if (!openForReading(session, path)) return kExitBadInput;
    std::vector<TaskInfo> tasks;
    try {
        tasks = listTasks(*session.db());
    } catch (const std::exception& e) {
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
    session.closeDataFile();
    if (json) {
        std::string list = "[";
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            const TaskInfo& t = tasks[i];
            JsonObject o;
            o.add("id", t.id).add("name", t.name);
            // Undated tasks give null "from" and "to".
            if (t.dated())
                o.add("from", t.from).add("to", t.to);
            else
                o.addNull("from").addNull("to");
            o.add("changed", t.changed).add("parent", t.parent).add("rows", t.rows);
            list += (i ? "," : "") + o.str();
        }
        JsonObject out;
        out.addRaw("tasks", list + "]");
        std::printf("%s\n", out.str().c_str());
        return kExitOk;
    }
    // The parent's name is looked up among the listed tasks. An id matching none of them keeps the
    // default label.
    for (const TaskInfo& t : tasks) {
        std::string parent = "原始课表";
        for (const TaskInfo& p : tasks)
            if (p.id == t.parent) parent = p.name;
        std::printf("%d\t%s\t%s\t%s\t%s\t%d\n", t.id, t.name.c_str(),
                    t.dated() ? (t.from + "～" + t.to).c_str() : "", t.changed.c_str(), parent.c_str(), t.rows);
    }
    return kExitOk;
}

// A negative r is an empty slot. Otherwise r indexes RenkeKe and RenkeTea, whose values index the
// subject and teacher names.
std::string lessonText(const model::SchoolModel& m, int32_t r) {
    if (r < 0) return "（空）";
    return m.KemuName[m.RenkeKe[r]] + "(" + m.TeaName[m.RenkeTea[r]] + ")";
}

int runShow(const std::string& path, const std::string& idText, bool json) {
    // The id is checked before any file is opened.
    auto id = taskId(idText);
    if (!id) return usageError(kUsage, id.message());
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    if (!openForReading(session, path)) return kExitBadInput;
    timetable::TimetableState state(session.model());
    // Loads task *id into `state` with today's date. The file is closed right after, so both
    // outcomes leave it closed, and a failure is bad input.
    const Status st = openTask(*session.db(), session.model(), state, *id, todayText());
    session.closeDataFile();
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return kExitBadInput;
    }
    const model::SchoolModel& m = session.model();
    // Each SlotChange holds a class, a period index J, a half, and the lessons before and after.
    const auto changes = changesAgainstBase(state);
    if (json) {
        std::string list = "[";
        for (std::size_t i = 0; i < changes.size(); ++i) {
            const SlotChange& c = changes[i];
            JsonObject o;
            // The day is DayToWeek[JieToDay[J]] and the period JieToPeriod[J], the same mapping
            // the text output uses.
            o.add("class_id", c.classId)
                .add("class", m.BanName[c.classId])
                .add("day", m.DayToWeek[m.JieToDay[c.J]])
                .add("period", m.JieToPeriod[c.J])
                .add("half", c.half)
                .addRaw("old", lessonJson(m, c.before))
                .addRaw("new", lessonJson(m, c.after));
            list += (i ? "," : "") + o.str();
        }
        JsonObject out;
        out.add("id", *id)
            .add("name", state.temporary().name)
            .add("parent", state.temporary().ParentKbID)
            .addRaw("changes", list + "]");
        std::printf("%s\n", out.str().c_str());
        return kExitOk;
    }
    std::printf("%s\n", state.temporary().name.c_str());
    // half 1 and 2 get a mark after the period; any other value gets none.
    for (const SlotChange& c : changes)
        std::printf("%s %s%s%s：%s → %s\n", m.BanName[c.classId].c_str(), m.WeekName[m.DayToWeek[m.JieToDay[c.J]]].c_str(),
                    m.JieName[m.JieToPeriod[c.J]].c_str(), c.half == 1 ? "（前半节）" : c.half == 2 ? "（后半节）" : "",
                    lessonText(m, c.before).c_str(), lessonText(m, c.after).c_str());
    return kExitOk;
}

// ---- writing ------------------------------------------------------------------------------

// Prints the outcome of a change: {"ok": true, key: value} or the refusal.
int report(const Status& st, bool json, const std::string& key = {}, int value = 0) {
    // A refusal that reports cancelled() exits with kExitFailed, any other with kExitBadInput.
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return st.cancelled() ? kExitFailed : kExitBadInput;
    }
    // On success, text mode prints only the value, and only when a key was given. For example,
    // clone with key "id" and value 7 prints "7". An empty key leaves text mode silent.
    if (json) {
        JsonObject out;
        out.add("ok", true);
        if (!key.empty()) out.add(key, value);
        std::printf("%s\n", out.str().c_str());
    } else if (!key.empty()) {
        std::printf("%d\n", value);
    }
    return kExitOk;
}

// A change whose checks need the file: tried on the snapshot, where the
// operation runs inside a rolled-back trial, then made for real.
int change(const std::string& path, bool json, const std::string& key,
           const std::function<Result<int>(TemporaryTimetables&)>& op) {
    // The callback's `trial` flag selects between the snapshot pass and the real write.
    return changeDataFile(path, [&](session::Session& session, bool trial) {
        TemporaryTimetables tasks(session);
        if (trial) {
            // The snapshot is in memory: what the trial writes is never stored.
            Result<int> r = op(tasks);
            // A trial refusal whose message is kViewerRefusal goes on to the real attempt. Any
            // other refusal ends the command before the file is opened for writing.
            if (!r && r.message() != session::kViewerRefusal) return report(r.status(), json);
            return kProceed;
        }
        // Runs the operation again for real. A refusal is reported the same way, with 0 standing
        // in for the value.
        Result<int> r = op(tasks);
        return report(r.status(), json, key, r ? *r : 0);
    });
}

// ---- substitute -----------------------------------------------------------------------------

struct SubstituteRequest {
    // Holds raw option texts only. They are parsed inside the callback, against the model of the
    // opened file.
    int task = 0;
    std::string teacher, slots, classText, ofTeacher, subject;
    bool sameSubject = false, sameGrade = false, sameClass = false;
};

int runSubstitute(const std::string& path, const SubstituteRequest& req, bool json) {
    // The same callback serves both passes, so the task is opened, the options parsed and ChnTea
    // run on each pass. Saving happens only on the pass that is not a trial.
    return changeDataFile(path, [&](session::Session& session, bool trial) -> int {
        store::Database& db = *session.db();
        timetable::TimetableState state(session.model());
        if (Status st = openTask(db, session.model(), state, req.task, todayText()); !st) {
            std::fprintf(stderr, "%s\n", st.message().c_str());
            return kExitBadInput;
        }
        const model::SchoolModel& m = session.model();
        // Option errors found here are usage errors and exit like the ones runTemp finds.
        auto bad = [](const std::string& why) { return usageError(kUsage, why); };
        auto teacher = findTeacher(m, "--teacher", req.teacher);
        if (!teacher) return bad(teacher.message());
        auto slots = parseSlotList(m, "--slots", req.slots);
        if (!slots) return bad(slots.message());
        FreeQuery q = FreeQuery::forSlots(state.S(), true);
        // runTemp lets through exactly one of --of-teacher and --class. The teacher view shows
        // that teacher; otherwise the class id must fall within 1 to kMaxClassId and then within
        // state.classes().
        if (!req.ofTeacher.empty()) {
            auto shown = findTeacher(m, "--of-teacher", req.ofTeacher);
            if (!shown) return bad(shown.message());
            q.teacherView = true;
            q.shownId = *shown;
        } else {
            auto n = parseNumber("--class", req.classText, 1, kMaxClassId);
            if (!n) return bad(n.message());
            if (*n > state.classes()) return bad("--class: 班级编号 " + req.classText + " 不存在。");
            q.shownId = static_cast<int>(*n);
        }
        // Stays 0 when no --subject is given, and is passed to ChnTea as it is.
        int SelKe = 0;
        if (!req.subject.empty()) {
            auto k = findSubject(m, "--subject", req.subject);
            if (!k) return bad(k.message());
            SelKe = *k;
        }
        // Every slot from --slots is marked kFree in the query.
        for (int J : *slots) q.JieVar[J] = kFree;
        q.onlyKe = req.sameSubject;
        // runTemp refuses --same-grade together with --same-class, so at most one of these is set.
        q.setOnlyJi(req.sameGrade);
        q.setOnlyBan(req.sameClass);
        // An empty reason means the teacher passes the query. Otherwise the reason is printed and
        // the command ends as bad input.
        if (const std::string why = whyNotListed(state, state.AtdoNum(), q, *teacher); !why.empty()) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return kExitBadInput;
        }
        const Substitution done = ChnTea(state, q, *teacher, SelKe);
        // Skipped slots are printed on each pass that reaches this line.
        for (const std::string& s : done.skipped) std::fprintf(stderr, "%s\n", s.c_str());
        // When nothing was placed, this pass returns kExitFailed; under --json it also prints ok
        // false with an empty list.
        if (done.placed.empty()) {
            if (json) std::printf("{\"ok\":false,\"placed\":[]}\n");
            return kExitFailed;
        }
        // The trial stops here, so only the real pass saves.
        if (trial) return kProceed;
        auto saved = state.actSaveKbExecute(db);
        if (!saved) {
            std::fprintf(stderr, "%s\n", saved.message().c_str());
            return kExitFailed;
        }
        if (json) {
            std::string placed = "[", skipped = "[";
            // Placed slots are given as day and period through the same mapping as show. Skipped
            // entries are the texts already printed on stderr.
            for (std::size_t i = 0; i < done.placed.size(); ++i) {
                JsonObject o;
                o.add("day", m.DayToWeek[m.JieToDay[done.placed[i]]]).add("period", m.JieToPeriod[done.placed[i]]);
                placed += (i ? "," : "") + o.str();
            }
            for (std::size_t i = 0; i < done.skipped.size(); ++i) skipped += (i ? "," : "") + jsonString(done.skipped[i]);
            JsonObject out;
            out.add("ok", true).add("task", req.task).addRaw("placed", placed + "]").addRaw("skipped", skipped + "]");
            std::printf("%s\n", out.str().c_str());
        } else {
            std::printf("代课完成：%zu 节。\n", done.placed.size());
        }
        return kExitOk;
    });
}

// Options are checked once for all verbs. Each verb then checks its positional count and the value
// options it allows, and dispatches.
int runTemp(const Args& args) {
    const std::vector<std::string> withValue = {"--parent", "--from",  "--to",      "--teacher",
                                                "--slots",  "--class", "--of-teacher", "--subject"};
    if (Status st = args.checkOptions(withValue, {"--json", "--yes", "--same-subject", "--same-grade", "--same-class"});
        !st)
        return usageError(kUsage, st.message());
    const auto pos = args.positional(withValue);
    if (pos.size() < 2) return usageError(kUsage);
    const std::string path = absolutePath(pos[0]), verb = pos[1];
    const bool json = args.has("--json");
    // `only` requires exactly n positionals and refuses any value option missing from `allowed`.
    // It does not look at flags.
    auto only = [&](std::size_t n, const std::vector<std::string>& allowed) -> Status {
        if (pos.size() != n) return refuse("wrong number of arguments for " + verb);
        for (const auto& o : withValue)
            if (args.has(o) && std::find(allowed.begin(), allowed.end(), o) == allowed.end())
                return refuse(o + " does not go with " + verb);
        return Status::ok();
    };
    if (verb == "list") {
        if (Status st = only(2, {}); !st) return usageError(kUsage, st.message());
        if (!requireDataFilePath(path)) return kExitBadInput;
        return runList(path, json);
    }
    if (verb == "show") {
        if (Status st = only(3, {}); !st) return usageError(kUsage, st.message());
        if (!requireDataFilePath(path)) return kExitBadInput;
        return runShow(path, pos[2], json);
    }
    if (verb == "new") {
        // NAME is optional. Passing pos.size() to `only` means only the option check can fail
        // here.
        if (pos.size() > 3) return usageError(kUsage, "new takes at most one NAME");
        if (Status st = only(pos.size(), {"--parent", "--from", "--to"}); !st) return usageError(kUsage, st.message());
        NewTask t;
        if (pos.size() == 3) t.name = pos[2];
        if (auto p = args.value("--parent")) {
            // Unlike task ids, --parent also accepts 0.
            auto n = parseNumber("--parent", *p, 0, kMaxClassId);
            if (!n) return usageError(kUsage, n.message());
            t.parent = static_cast<int>(*n);
        }
        // The dates must come as a pair.
        if (args.has("--from") != args.has("--to")) return usageError(kUsage, "give both --from and --to");
        if (auto f = args.value("--from")) {
            auto from = parseDate("--from", *f);
            auto to = parseDate("--to", *args.value("--to"));
            if (!from || !to) return usageError(kUsage, !from ? from.message() : to.message());
            // Compared as the strings parseDate returns.
            if (*from > *to) return usageError(kUsage, "--from " + *from + " is after --to " + *to);
            t.from = *from;
            t.to = *to;
        }
        // The operation's result is printed under "id".
        return change(path, json, "id", [&](TemporaryTimetables& tasks) { return tasks.create(t); });
    }
    if (verb == "rename") {
        if (Status st = only(4, {}); !st) return usageError(kUsage, st.message());
        auto id = taskId(pos[2]);
        if (!id) return usageError(kUsage, id.message());
        // A true result from rename becomes 1 and false becomes 0, reported as "changed".
        return change(path, json, "changed", [&](TemporaryTimetables& tasks) -> Result<int> {
            auto r = tasks.rename(*id, pos[3]);
            if (!r) return r.refusal();
            return *r ? 1 : 0;
        });
    }
    if (verb == "clone") {
        if (Status st = only(3, {}); !st) return usageError(kUsage, st.message());
        auto id = taskId(pos[2]);
        if (!id) return usageError(kUsage, id.message());
        return change(path, json, "id", [&](TemporaryTimetables& tasks) { return tasks.clone(*id); });
    }
    if (verb == "delete") {
        if (Status st = only(3, {}); !st) return usageError(kUsage, st.message());
        auto id = taskId(pos[2]);
        if (!id) return usageError(kUsage, id.message());
        // No key is given, so success prints nothing in text mode and only {"ok":true} with
        // --json.
        return change(path, json, "", [&](TemporaryTimetables& tasks) -> Result<int> {
            KARVELA_TRY(tasks.remove(*id));
            return 0;
        });
    }
    if (verb == "delete-all") {
        if (Status st = only(2, {}); !st) return usageError(kUsage, st.message());
        // --yes must be present.
        if (!args.has("--yes")) return usageError(kUsage, "delete-all removes every task: confirm with --yes");
        return change(path, json, "", [&](TemporaryTimetables& tasks) -> Result<int> {
            KARVELA_TRY(tasks.removeAll());
            return 0;
        });
    }
    if (verb == "substitute") {
        // The --same-* flags need no listing here, because `only` checks value options only.
        if (Status st = only(3, {"--teacher", "--slots", "--class", "--of-teacher", "--subject"}); !st)
            return usageError(kUsage, st.message());
        auto id = taskId(pos[2]);
        if (!id) return usageError(kUsage, id.message());
        if (!args.has("--teacher") || !args.has("--slots")) return usageError(kUsage, "give --teacher and --slots");
        // Equal presence means both or neither was given, and either is refused.
        if (args.has("--class") == args.has("--of-teacher"))
            return usageError(kUsage, "give one of --class and --of-teacher");
        if (args.has("--same-grade") && args.has("--same-class"))
            return usageError(kUsage, "--same-grade and --same-class exclude each other");
        SubstituteRequest req;
        req.task = *id;
        req.teacher = *args.value("--teacher");
        req.slots = *args.value("--slots");
        req.classText = args.value("--class").value_or("");
        req.ofTeacher = args.value("--of-teacher").value_or("");
        req.subject = args.value("--subject").value_or("");
        req.sameSubject = args.has("--same-subject");
        req.sameGrade = args.has("--same-grade");
        req.sameClass = args.has("--same-class");
        return runSubstitute(path, req, json);
    }
    // Any verb not handled above lands here.
    return usageError(kUsage, "unknown subcommand \"" + verb + "\"");
}

CommandRegistration tempCommand({"temp",
                                 "temp FILE (list|show ID|new [NAME] [--parent ID] [--from D --to D]|rename ID NAME|"
                                 "clone ID|delete ID|delete-all --yes|substitute ID --teacher T --slots W:P,... "
                                 "(--class B|--of-teacher T0) [--subject K] [--same-subject|--same-grade|--same-class]) "
                                 "[--json]",
                                 "list, show, create, rename, clone and delete substitution tasks, and cover periods "
                                 "of a task with a free teacher",
                                 runTemp});

}  // namespace
}  // namespace karvela::cli
