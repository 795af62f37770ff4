// karvela-cli dump: the school as the loaders see it (week, grades, classes,
// subjects, teachers, assignments, combined classes, rooms and groups) and its
// scheduling conditions (preferences as the loaders leave them, custom
// conditions as the engine reads them, with their list captions), as a
// readable summary or, with --json, as one JSON object. It only reads: the file
// is opened as an in-memory copy (Session::openSnapshot) and left byte for byte
// as it was; a file a running Karvela holds is refused (exit 2).
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "common/pinyin.h"
#include "common/text.h"
#include "conditions/condition_list.h"
#include "model/heban_groups.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"

namespace karvela::cli {
namespace {

// Joins already-serialised JSON texts with commas inside brackets, without escaping, so each item
// must already be valid JSON. For example {"1","2"} gives [1,2], and an empty vector gives [].
std::string array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]";
}

// Converts a count kept in tenths to a decimal, so 25 gives 2.5.
double periods(int tenths) { return tenths / 10.0; }

// A group table (Z_Tea/Z_TeaMD or Z_Kemu/Z_KemuMD): id, name and members in
// the order of their rows.
struct Group {
    int64_t id = 0;
    std::string name;
    std::vector<int64_t> members;
};

// Returns an empty list when either table is missing. The first pass builds groups in ZId order
// and maps each ZId to its position. The second pass appends member ids in rowid order. It skips
// member rows whose ZId matches no group, and member rows whose member column is NULL.
std::vector<Group> readGroups(store::Database& db, const char* groups, const char* members, const char* memberColumn) {
    std::vector<Group> out;
    if (!db.tableExists(groups) || !db.tableExists(members)) return out;
    std::map<int64_t, std::size_t> at;
    {
        auto st = db.prepare(std::string("SELECT ZId, ZMC FROM ") + groups + " ORDER BY ZId");
        while (st.next()) {
            at[st.integer(0)] = out.size();
            out.push_back({st.integer(0), st.text(1), {}});
        }
    }
    auto st = db.prepare(std::string("SELECT ZId, ") + memberColumn + " FROM " + members + " ORDER BY rowid");
    while (st.next())
        if (auto it = at.find(st.integer(0)); it != at.end() && !st.isNull(1))
            out[it->second].members.push_back(st.integer(1));
    return out;
}

// Subject colours as "#RRGGBB"; the file keeps them with red in the low byte.
std::map<int, std::string> readColours(store::Database& db) {
    std::map<int, std::string> out;
    if (!db.tableExists("KemuColor")) return out;
    auto st = db.prepare("SELECT KemuId, KemuColor FROM KemuColor WHERE KemuColor IS NOT NULL AND KemuColor<>0");
    while (st.next()) {
        const int64_t bgr = st.integer(1);
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(bgr & 0xFF),
                      static_cast<unsigned>((bgr >> 8) & 0xFF), static_cast<unsigned>((bgr >> 16) & 0xFF));
        out[static_cast<int>(st.integer(0))] = text;
    }
    return out;
}

// Everything dump reads, gathered once in runDump and passed to toJson or printText. m refers to
// the session's model, so a Dump must not outlive the session.
struct Dump {
    const model::SchoolModel& m;
    model::HebanGroups heban;
    std::map<int, std::string> colours;
    std::vector<Group> teacherGroups, subjectGroups;
    conditions::StoredConditions conditions;
};

// The preferences as the loaders leave them in the model: a whole-school level
// once with class 0 (it overrides the classes' own), else one entry per class;
// only taught days and periods of the day, which is all the engine reads.
std::string preferencesJson(const model::SchoolModel& m, bool subjects) {
    std::vector<std::string> items;
    const int perDay = m.PeriodsPerDay();
    if (subjects) {
        for (int k = 1; k <= std::min(m.KemuOldNum, model::kMaxSubjects); ++k)
            for (int d = 1; d <= m.theDay; ++d)
                for (int p = 1; p <= perDay; ++p) {
                    auto add = [&](int b, int level) {
                        items.push_back(JsonObject()
                                            .add("subject", k)
                                            .add("class", b)
                                            .add("weekday", m.DayToWeek[d])
                                            .add("period", p)
                                            .add("level", level)
                                            .str());
                    };
                    // A nonzero level for class 0 is written once, and the per-class loop is
                    // skipped for that subject, day and period.
                    if (const int whole = m.TeshuKe(k, 0, d, p); whole != 0) {
                        add(0, whole);
                        continue;
                    }
                    for (int b = 1; b <= m.MaxBanID; ++b)
                        if (const int level = m.TeshuKe(k, b, d, p); level != 0) add(b, level);
                }
    } else {
        for (int t = 1; t <= std::min(m.TeaOldNum, model::kMaxTeachers); ++t)
            for (int d = 1; d <= m.theDay; ++d)
                for (int p = 1; p <= perDay; ++p)
                    if (const int level = m.TeshuTea(t, d, p); level != 0)
                        items.push_back(JsonObject()
                                            .add("teacher", t)
                                            .add("weekday", m.DayToWeek[d])
                                            .add("period", p)
                                            .add("level", level)
                                            .str());
    }
    return array(items);
}

// Each rule's key is the prefix followed by its optId: "Jie" with optId 3 gives "Jie3". An object
// is written as subject plus class when its subject is nonzero, and otherwise as the teacher
// alone.
std::string rulesJson(const std::vector<conditions::CountRule>& rules, const char* prefix, const char* placeKey) {
    std::vector<std::string> items;
    for (const conditions::CountRule& r : rules) {
        std::vector<std::string> objects;
        for (const conditions::RuleObject& o : r.objects)
            objects.push_back(o.subject != 0 ? JsonObject().add("subject", o.subject).add("class", o.classId).str()
                                             : JsonObject().add("teacher", o.teacher).str());
        items.push_back(JsonObject()
                            .add("key", prefix + std::to_string(r.optId))
                            .add(placeKey, r.place)
                            .add("theNum", r.theNum)
                            .addRaw("objects", array(objects))
                            .str());
    }
    return array(items);
}

// Keys are built the same way as for rules: prefix "Tea" with id 7 gives "Tea7".
std::string pairsJson(const std::vector<conditions::IdPair>& pairs, const char* prefix) {
    std::vector<std::string> items;
    for (const conditions::IdPair& p : pairs)
        items.push_back(JsonObject()
                            .add("key", prefix + std::to_string(p.id))
                            .add("first", p.first)
                            .add("second", p.second)
                            .str());
    return array(items);
}

// "list" holds the keys and captions as conditionList builds them from the stored conditions and
// the model. The other keys hold the stored rule vectors themselves.
std::string conditionsJson(const Dump& d) {
    std::vector<std::string> list;
    for (const conditions::StoredConditionEntry& e : conditions::conditionList(d.conditions, d.m))
        list.push_back(JsonObject().add("key", e.key).add("text", e.text).str());
    return JsonObject()
        .addRaw("subject_preferences", preferencesJson(d.m, true))
        .addRaw("teacher_preferences", preferencesJson(d.m, false))
        .addRaw("list", array(list))
        .addRaw("period_rules", rulesJson(d.conditions.periodRules, "Jie", "theJie"))
        .addRaw("day_rules", rulesJson(d.conditions.dayRules, "Day", "theDay"))
        .addRaw("teacher_pairs", pairsJson(d.conditions.teacherPairs, "Tea"))
        .addRaw("same_day", pairsJson(d.conditions.sameDay, "Kmd"))
        .addRaw("not_before", pairsJson(d.conditions.notBefore, "Kmn"))
        .str();
}

// Member ids are written as JSON numbers, in the order readGroups collected them.
std::string groupsJson(const std::vector<Group>& groups) {
    std::vector<std::string> items;
    for (const Group& g : groups) {
        std::vector<std::string> members;
        for (int64_t id : g.members) members.push_back(std::to_string(id));
        items.push_back(JsonObject().add("id", g.id).add("name", g.name).addRaw("members", array(members)).str());
    }
    return array(items);
}

std::string toJson(const Dump& d) {
    const model::SchoolModel& m = d.m;
    const int perDay = m.PeriodsPerDay();

    std::vector<std::string> days, jie, pub, fixed;
    // Days are numbered by index 1..theDay, written as their weekday, and named from WeekName by
    // that weekday.
    for (int d1 = 1; d1 <= m.theDay; ++d1) {
        const int w = m.DayToWeek[d1];
        days.push_back(JsonObject().add("weekday", w).add("name", m.WeekName[w]).str());
    }
    for (int p = 1; p <= perDay; ++p)
        jie.push_back(JsonObject().add("period", p).add("name", m.JieName[p]).add("time", m.TimeStr[p]).str());
    // Unlike the periods, this starts at index 0, so there are perDay+1 places; places with an
    // empty name are left out.
    for (int p = 0; p <= perDay; ++p)
        if (!m.PublicTime[p].empty())
            pub.push_back(JsonObject().add("before", p).add("name", m.PublicTime[p]).add("time", m.PublicTimeStr[p]).str());
    // Each non-empty fixed label of a class at slot j becomes an entry. The slot is turned into a
    // weekday through JieToDay and then DayToWeek, and into a period of the day through
    // JieToPeriod.
    for (int b = 1; b <= m.MaxBanID; ++b)
        for (int j = 1; j <= m.SlotCount(); ++j)
            if (!m.GudinKe(b, j).empty())
                fixed.push_back(JsonObject()
                                    .add("class", b)
                                    .add("weekday", m.DayToWeek[m.JieToDay[j]])
                                    .add("period", m.JieToPeriod[j])
                                    .add("label", m.GudinKe(b, j))
                                    .str());
    const std::string week = JsonObject()
                                 .addRaw("days", array(days))
                                 .add("mor", m.mor)
                                 .add("aft", m.aft)
                                 .add("nig", m.nig)
                                 .addRaw("periods", array(jie))
                                 .addRaw("public", array(pub))
                                 .addRaw("fixed", array(fixed))
                                 .str();

    std::vector<std::string> grades, classes, subjects, teachers, assignments, combined, rooms;
    for (int g = 1; g <= m.MaxJiID; ++g) grades.push_back(JsonObject().add("id", g).add("name", m.JiName[g]).str());
    for (int b = 1; b <= m.MaxBanID; ++b)
        classes.push_back(JsonObject()
                              .add("id", b)
                              .add("name", m.BanName[b])
                              .add("grade", m.BanInJi[b])
                              .add("capacity", m.ClassSlotsFree[b])
                              .str());
    for (int k = 1; k <= m.KemuOldNum; ++k) {
        JsonObject per;
        // A subject's per-class values go into an object keyed by class id as text, converted from
        // tenths; classes with 0 are left out.
        for (int b = 1; b <= m.MaxBanID; ++b)
            if (m.KemuJieshu(k, b) != 0) per.addNumber(std::to_string(b), periods(m.KemuJieshu(k, b)));
        JsonObject s;
        s.add("id", k)
            .add("name", m.KemuName[k])
            .add("short", m.KemuName2[k])
            .add("initials", GetPyChar(m.KemuName[k]))
            .add("room", m.KemuRoom[k])
            .add("maxjie", m.KemuMaxJie[k])
            .add("lianpai", m.KemuLianpai[k])
            .add("jdyz", m.KemuJdyz[k]);
        if (auto it = d.colours.find(k); it != d.colours.end())
            s.add("colour", it->second);
        else
            s.addNull("colour");
        subjects.push_back(s.addRaw("periods", per.str()).str());
    }
    for (int t = 1; t <= m.TeaOldNum; ++t)
        teachers.push_back(JsonObject()
                               .add("id", t)
                               .add("name", m.TeaName[t])
                               .add("short", m.TeaName2[t])
                               .add("initials", GetPyChar(m.TeaName[t]))
                               .addNumber("periods", periods(m.TeaJieshuSum[t]))
                               .str());
    // Assignments are indexed from 0 to RenKeNum-1, while the other lists here start at 1.
    for (int r = 0; r < m.RenKeNum; ++r)
        assignments.push_back(JsonObject()
                                  .add("index", r)
                                  .add("teacher", m.RenkeTea[r])
                                  .add("class", m.RenkeBan[r])
                                  .add("subject", m.RenkeKe[r])
                                  .addNumber("periods", periods(m.RenkeJieshu[r]))
                                  .add("heban", m.RenkeHeban[r])
                                  .str());
    // Groups with no members are skipped. The group's period value is taken from its first member,
    // HebanJieshu(g, 1).
    for (int g = 1; g <= d.heban.count; ++g) {
        const int n = d.heban.memberCount(g);
        if (n == 0) continue;
        std::vector<std::string> members;
        for (int i = 1; i <= n; ++i) members.push_back(std::to_string(d.heban.HebanBan(g, i)));
        combined.push_back(JsonObject()
                               .add("group", g)
                               .add("teacher", d.heban.HebanTea[g])
                               .add("subject", d.heban.HebanKe[g])
                               .addRaw("classes", array(members))
                               .addNumber("periods", periods(d.heban.HebanJieshu(g, 1)))
                               .str());
    }
    for (int r = 1; r <= m.RoomCount; ++r)
        rooms.push_back(JsonObject()
                            .add("id", r)
                            .add("name", m.RoomName[r])
                            .add("count", m.RoomNum[r])
                            .add("size", m.RoomSize[r])
                            .str());

    // Key order here is the order of the JSON output.
    return JsonObject()
        .addRaw("week", week)
        .addRaw("grades", array(grades))
        .addRaw("classes", array(classes))
        .addRaw("subjects", array(subjects))
        .addRaw("teachers", array(teachers))
        .addRaw("assignments", array(assignments))
        .addRaw("combined", array(combined))
        .add("use_rooms", m.UseRooms)
        .addRaw("rooms", array(rooms))
        .addRaw("teacher_groups", groupsJson(d.teacherGroups))
        .addRaw("subject_groups", groupsJson(d.subjectGroups))
        .addRaw("conditions", conditionsJson(d))
        .str();
}

// Prints a readable text summary with fewer fields than toJson, reading the same Dump.
void printText(const Dump& d) {
    const model::SchoolModel& m = d.m;
    std::string days;
    for (int i = 1; i <= m.theDay; ++i) days += (i > 1 ? "、" : "") + m.WeekName[m.DayToWeek[i]];
    std::printf("上课日：%s\n", days.c_str());
    std::printf("每天节数：上午%d节，下午%d节，晚上%d节\n", m.mor, m.aft, m.nig);
    std::printf("年级 %d 个，班级 %d 个：\n", m.MaxJiID, m.MaxBanID);
    for (int g = 1; g <= m.MaxJiID; ++g) {
        std::string names;
        // Each grade lists the classes whose BanInJi equals its id, in class-id order; a grade
        // with none prints an empty list.
        for (int b = 1; b <= m.MaxBanID; ++b)
            if (m.BanInJi[b] == g) names += (names.empty() ? "" : "、") + m.BanName[b];
        std::printf("  %s：%s\n", m.JiName[g].c_str(), names.c_str());
    }
    std::printf("科目 %d 个：\n", m.KemuOldNum);
    for (int k = 1; k <= m.KemuOldNum; ++k) {
        int total = 0;
        // The total is summed in tenths over all classes before formatTenths turns it into text.
        for (int b = 1; b <= m.MaxBanID; ++b) total += m.KemuJieshu(k, b);
        std::printf("  %s（%s）共%s节\n", m.KemuName[k].c_str(), m.KemuName2[k].c_str(), formatTenths(total).c_str());
    }
    std::printf("教师 %d 位：\n", m.TeaOldNum);
    for (int t = 1; t <= m.TeaOldNum; ++t)
        std::printf("  %s %s节\n", m.TeaName[t].c_str(), formatTenths(m.TeaJieshuSum[t]).c_str());
    std::printf("任课 %d 项\n", m.RenKeNum);
    // Only non-empty groups are counted, so the printed group count can be less than heban.count.
    int groups = 0;
    for (int g = 1; g <= d.heban.count; ++g) {
        const int n = d.heban.memberCount(g);
        if (n == 0) continue;
        ++groups;
        std::string classes;
        for (int i = 1; i <= n; ++i) classes += (i > 1 ? "、" : "") + m.BanName[d.heban.HebanBan(g, i)];
        const int t = d.heban.HebanTea[g], k = d.heban.HebanKe[g];
        // A teacher or subject index at or past the end of the name vector prints as an empty
        // name.
        std::printf("  合班%d：%s %s：%s\n", g, t < static_cast<int>(m.TeaName.size()) ? m.TeaName[t].c_str() : "",
                    k < static_cast<int>(m.KemuName.size()) ? m.KemuName[k].c_str() : "", classes.c_str());
    }
    std::printf("合班课 %d 组\n", groups);
    std::printf("公共场室 %d 个（%s）\n", m.RoomCount, m.UseRooms ? "使用" : "不使用");
    std::printf("教师分组 %d 个，科目分组 %d 个\n", static_cast<int>(d.teacherGroups.size()),
                static_cast<int>(d.subjectGroups.size()));
    const auto list = conditions::conditionList(d.conditions, m);
    std::printf("自定义条件 %d 条\n", static_cast<int>(list.size()));
    for (const auto& e : list) std::printf("  %s\n", e.text.c_str());
}

int runDump(const Args& args) {
    const char* usage = "usage: karvela-cli dump FILE [--json]";
    if (Status st = args.checkOptions({}, {"--json"}); !st) return usageError(usage, st.message());
    const auto files = args.positional();
    if (files.size() != 1) return usageError(usage);
    const std::string path = absolutePath(files[0]);
    if (!requireDataFilePath(path)) return kExitBadInput;
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    if (session.openSnapshot(path) != session::OpenResult::Opened) return kExitBadInput;
    store::Database& db = *session.db();
    model::SchoolModel& m = session.model();
    try {
        // The loader fills the model from the database, and this must happen before toJson or
        // printText reads m. The Dump members are then initialised in declaration order, from the
        // same database.
        model::actLoadTeaDataExecute(db, m);
        Dump d{m, model::loadHebanArr(db), readColours(db), readGroups(db, "Z_Tea", "Z_TeaMD", "TeaId"),
               readGroups(db, "Z_Kemu", "Z_KemuMD", "KemuId"), conditions::readStoredConditions(db)};
        if (args.has("--json"))
            std::printf("%s\n", toJson(d).c_str());
        else
            printText(d);
    } catch (const std::exception& e) {
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
    session.closeDataFile();
    return kExitOk;
}

CommandRegistration dumpCommand({"dump", "dump FILE [--json]",
                                 "print the school as the program loads it (--json: one JSON object)", runDump});

}  // namespace
}  // namespace karvela::cli
