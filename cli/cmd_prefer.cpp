// karvela-cli prefer: sets the preference level of some slots for a subject (in
// the whole school, a grade or a class) or a teacher, stored as the preference
// dialogs store it (one transaction, whole-school rows with banid NULL). Every
// other slot keeps its level. A refusal stores nothing and exits 2.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "conditions/preferences.h"
#include "model/editors/editor_save.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"

namespace karvela::cli {
namespace {

// kept in one place so that every usage error prints the same line.
const char* kUsage =
    "usage: karvela-cli prefer FILE (--subject ID [--class ID|--grade ID] | --teacher ID) --slots W:P[,...] "
    "--level 0-3 [--json]";

int usage(const std::string& why = {}) { return usageError(kUsage, why); }

// Weekday is 1-7 and period is 1-kMaxPeriodsPerDay as parsed. Whether the weekday is a teaching
// day is checked later against the model.
struct WeekSlot {
    int weekday, period;
};

// "1:2,3:4": weekday 1-7 and period 1-27 each.
Result<std::vector<WeekSlot>> parseSlots(const std::string& text) {
    // Items are split on commas. For "1:2,3:4" the first pass reads "1:2" and moves begin to 4,
    // then the second reads "3:4", finds no comma and stops. Empty text, or a trailing comma as in
    // "1:2,", gives an empty item with no colon, which is refused.
    std::vector<WeekSlot> slots;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        const std::string item = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos) return refuse("--slots: \"" + item + "\" is not WEEKDAY:PERIOD");
        auto w = parseNumber("--slots weekday", item.substr(0, colon), 1, 7);
        if (!w) return Refusal{w.message()};
        auto p = parseNumber("--slots period", item.substr(colon + 1), 1, model::kMaxPeriodsPerDay);
        if (!p) return Refusal{p.message()};
        slots.push_back({static_cast<int>(*w), static_cast<int>(*p)});
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    return slots;
}

// Writes ints as a JSON array, so {3,5} becomes "[3,5]" and an empty vector becomes "[]".
std::string idList(const std::vector<int>& ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + std::to_string(ids[i]);
    return out + "]";
}

// Everything that can be checked without the file (flags, slots, level, id ranges) is checked
// first. Then come the checks against the loaded model, and only then the save, so a refusal
// writes nothing.
int runPrefer(const Args& args) {
    const std::vector<std::string> withValue = {"--subject", "--class", "--grade", "--teacher", "--slots", "--level"};
    if (Status st = args.checkOptions(withValue, {"--json"}); !st) return usage(st.message());
    const auto files = args.positional(withValue);
    if (files.size() != 1) return usage();
    // The target counts as given if the flag appears at all, with or without a value.
    const bool forSubject = args.has("--subject") || args.value("--subject").has_value();
    const bool forTeacher = args.has("--teacher") || args.value("--teacher").has_value();
    // Exactly one of subject or teacher must be given. Both or neither is a usage error.
    if (forSubject == forTeacher) return usage("give either --subject or --teacher");
    const bool byClass = args.value("--class").has_value(), byGrade = args.value("--grade").has_value();
    if (forTeacher && (byClass || byGrade)) return usage("--class and --grade go with --subject only");
    if (byClass && byGrade) return usage("give --class or --grade, not both");
    const auto slotsText = args.value("--slots");
    const auto levelText = args.value("--level");
    if (!slotsText || !levelText) return usage("--slots and --level are needed");
    auto slots = parseSlots(*slotsText);
    if (!slots) return usage(slots.message());
    auto level = parseNumber("--level", *levelText, 0, 3);
    if (!level) return usage(level.message());
    // Subject, teacher, class and grade ids all share the range 1 to kMaxClassId here. The real
    // upper bounds come from the model later.
    auto idOf = [&](const char* flag) -> Result<int64_t> {
        return parseNumber(flag, *args.value(flag), 1, kMaxClassId);
    };
    int64_t object = 0, scopeId = 0;
    {
        auto id = idOf(forSubject ? "--subject" : "--teacher");
        if (!id) return usage(id.message());
        object = *id;
        if (byClass || byGrade) {
            auto s = idOf(byClass ? "--class" : "--grade");
            if (!s) return usage(s.message());
            scopeId = *s;
        }
    }

    const std::string path = absolutePath(files[0]);
    if (!requireDataFilePath(path)) return kExitBadInput;
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    // An empty result from loadDataFile means the open failed.
    if (session.loadDataFile(path).empty()) return kExitBadInput;
    auto refuseAndClose = [&](const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        session.closeDataFile();
        return kExitBadInput;
    };
    // Refused before the model is reloaded, so a file that cannot be modified costs no loading.
    if (Status st = session.canModify(); !st) return refuseAndClose(st.message());
    model::SchoolModel& m = session.model();
    // The whole loader chain, as the windows have it before a preference dialog opens.
    if (Status st = model::reloadModel(*session.db(), m); !st) return refuseAndClose(st.message());

    // Every id and slot is checked before anything is written.
    if (forSubject && object > m.KemuOldNum)
        return refuseAndClose("--subject: 科目编号 " + std::to_string(object) + " 不存在。");
    // Ids are compared with the model's highest numbers (TeaOldNum, MaxBanID, MaxJiID), not looked
    // up row by row.
    if (forTeacher && object > m.TeaOldNum)
        return refuseAndClose("--teacher: 教师编号 " + std::to_string(object) + " 不存在。");
    if (byClass && scopeId > m.MaxBanID)
        return refuseAndClose("--class: 班级编号 " + std::to_string(scopeId) + " 不存在。");
    if (byGrade && scopeId > m.MaxJiID)
        return refuseAndClose("--grade: 年级编号 " + std::to_string(scopeId) + " 不存在。");
    // Scope encoding: a class id stays positive, a grade id is negated and the whole school is 0.
    // For example, --grade 3 gives -3 and --class 12 gives 12.
    const int scope = byClass ? static_cast<int>(scopeId) : byGrade ? -static_cast<int>(scopeId) : 0;
    // For a teacher the class list is unused, so an empty one is refused only for subjects.
    const std::vector<int> classes = conditions::classesOfScope(m, scope);
    if (forSubject && classes.empty()) return refuseAndClose("没有可以设置的班级。");
    for (const WeekSlot& s : *slots) {
        // A weekday that maps to day 0 is not a teaching day. The period must also fit within
        // PeriodsPerDay, which may be smaller than the parse limit.
        if (m.WeektoDay[s.weekday] == 0)
            return refuseAndClose("--slots: " + m.WeekName[s.weekday] + "不是上课日。");
        if (s.period > m.PeriodsPerDay())
            return refuseAndClose("--slots: 第" + std::to_string(s.period) + "节超出每天的节数（" +
                                  std::to_string(m.PeriodsPerDay()) + "节）。");
    }

    // Starting from the stored preferences is what keeps every other slot at its current level.
    // Only the listed slots are overwritten.
    conditions::PreferenceSet set = conditions::PreferenceSet::fromModel(m);
    for (const WeekSlot& s : *slots) {
        // The weekday from the command line is turned into the model's day index before it is
        // stored.
        const int d = m.WeektoDay[s.weekday];
        const auto lv = static_cast<uint8_t>(*level);
        if (forSubject)
            set.setSubjects({static_cast<int>(object)}, classes, d, s.period, lv);
        else
            set.setTeachers({static_cast<int>(object)}, d, s.period, lv);
    }
    store::Database& db = *session.db();
    // A failed save exits with kExitFailed (not bad input), because every input check has already
    // passed.
    if (Status st = conditions::savePreferences(db, m, set); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        session.closeDataFile();
        return kExitFailed;
    }
    // Row counts are read after the save and before closing, and are reported only in the JSON
    // output.
    const int64_t subjectRows = db.queryInt("SELECT count(*) FROM teshuke");
    const int64_t teacherRows = db.queryInt("SELECT count(*) FROM teshutea");
    session.closeDataFile();

    if (args.has("--json")) {
        JsonObject out;
        out.add(forSubject ? "subject" : "teacher", object);
        if (forSubject) out.addRaw("classes", idList(classes));
        out.add("level", *level)
            .add("slots", static_cast<int64_t>(slots->size()))
            .add("subject_rows", subjectRows)
            .add("teacher_rows", teacherRows);
        std::printf("%s\n", out.str().c_str());
    } else {
        // Level 0 is printed as 自动 directly; levels 1-3 use levelText.
        std::printf("已设置%zu节为“%s”。\n", slots->size(), *level == 0 ? "自动" : conditions::levelText(*level));
    }
    return kExitOk;
}

CommandRegistration preferCommand({"prefer",
                                   "prefer FILE (--subject ID [--class ID|--grade ID] | --teacher ID) --slots W:P[,...] "
                                   "--level 0-3 [--json]",
                                   "set the preference level (0 自动, 1 尽量排, 2 一定排, 3 不排) of slots for a subject "
                                   "or a teacher",
                                   runPrefer});

}  // namespace
}  // namespace karvela::cli
