/*
 * Reads the stored custom conditions and turns them into the keyed captions of the condition list.
 * readStoredConditions runs one query per table. Teacher pairs come from a join on wmid.
 * readSubjectPairs pairs subjects by slot id, and readRules groups counting-rule rows by OptId.
 * periodRuleCaption and dayRuleCaption each join three pieces: who the rule covers (objectText),
 * where it applies, and its count (countText). conditionList emits teacher pairs, same-day pairs,
 * neighbour pairs, period rules and day rules in that order, each keyed by a table prefix plus its
 * id. Every name goes through nameOf, which falls back to the number.
 */
#include "conditions/condition_list.h"

#include <algorithm>
#include <array>
#include <map>

#include "model/school_model.h"
#include "store/database.h"

namespace karvela::conditions {

namespace {

// An empty column (NULL or empty text) names no object, as LoadMyPaiOpt reads it.
bool isEmpty(const store::Statement& st, int col) { return st.isNull(col) || st.text(col).empty(); }

// Builds one CountRule per distinct column-0 id, in first-seen order; with the ORDER BY of the
// callers that is OptId order. place and theNum come from the first usable row of each id, and
// later rows only add objects. Rows naming nothing are skipped before a rule is created, so an id
// whose rows all name nothing yields no rule.
std::vector<CountRule> readRules(store::Database& db, const char* sql) {
    std::vector<CountRule> rules;
    // Maps a rule id to its index in `rules`, so rows of one id need not be adjacent.
    std::map<int64_t, std::size_t> at;
    auto st = db.prepare(sql);
    while (st.next()) {
        RuleObject o;
        // A subject in column 3 wins over a teacher in column 5, so a row carrying both becomes a
        // subject object only.
        if (!isEmpty(st, 3)) {
            o.subject = static_cast<int>(st.integer(3));
            // An empty class column becomes 0, which objectText shows as every class.
            o.classId = isEmpty(st, 4) ? 0 : static_cast<int>(st.integer(4));
        } else if (!isEmpty(st, 5)) {
            o.teacher = static_cast<int>(st.integer(5));
        } else {
            continue;
        }
        const int64_t id = st.integer(0);
        auto it = at.find(id);
        if (it == at.end()) {
            // The index is recorded as rules.size() before the push_back below, so it is exactly
            // the slot the new rule lands in.
            it = at.emplace(id, rules.size()).first;
            CountRule r;
            r.optId = static_cast<int>(id);
            r.place = static_cast<int>(st.integer(1));
            r.theNum = static_cast<int>(st.integer(2));
            rules.push_back(r);
        }
        rules[it->second].objects.push_back(o);
    }
    return rules;
}

// Column 1 is a slot id from 1 to 400 and column 0 the subject stored there; for a repeated id the
// last row read wins. Pairs are slots j (odd) and j + 1, and both must hold a subject above 0.
// Example: rows (5, 3) and (8, 4) give scratch[3] = 5 and scratch[4] = 8, hence the pair {3, 5,
// 8}. A row for slot 4 without one for slot 3 produces nothing.
std::vector<IdPair> readSubjectPairs(store::Database& db, const char* sql) {
    // Index 0 is unused; 401 entries let id 400 index directly.
    std::array<int, 401> scratch{};
    auto st = db.prepare(sql);
    while (st.next()) {
        const int64_t id = st.integer(1);
        if (id >= 1 && id <= 400) scratch[id] = static_cast<int>(st.integer(0));
    }
    std::vector<IdPair> pairs;
    // j stops at 399 so that j + 1 never passes 400.
    for (int j = 1; j <= 399; j += 2)
        if (scratch[j] > 0 && scratch[j + 1] > 0) pairs.push_back({j, scratch[j], scratch[j + 1]});
    return pairs;
}

// Uses the name only when id is from 1 to size − 1 and the name is non-empty; otherwise the
// decimal id, e.g. id 12 with ten names gives "12".
std::string nameOf(const std::vector<std::string>& names, int id) {
    if (id >= 1 && id < static_cast<int>(names.size()) && !names[id].empty()) return names[id];
    return std::to_string(id);
}

// The object label of the rule dialog without its leading "  对象：": the
// classes ("各班的" for every class) and the subjects, or the teachers.
std::string objectText(const CountRule& rule, const model::SchoolModel& m) {
    // Collects subjects, classes and teachers without duplicates, in first-seen order. A single
    // object with class 0 sets wholeSchool, and then the class list is not shown even when
    // specific classes also appear.
    std::vector<int> classes, subjects, teachers;
    bool wholeSchool = false;
    auto addOnce = [](std::vector<int>& v, int id) {
        if (std::find(v.begin(), v.end(), id) == v.end()) v.push_back(id);
    };
    for (const RuleObject& o : rule.objects) {
        // A teacher object is one whose subject is 0; readRules never builds an object with both.
        if (o.subject != 0) {
            addOnce(subjects, o.subject);
            if (o.classId == 0)
                wholeSchool = true;
            else
                addOnce(classes, o.classId);
        } else {
            addOnce(teachers, o.teacher);
        }
    }
    auto join = [](const std::vector<int>& ids, const std::vector<std::string>& names) {
        std::string s;
        // The separator goes only between items, so one id yields just its name.
        for (int id : ids) s += (s.empty() ? "" : "、") + nameOf(names, id);
        return s;
    };
    std::string text;
    // Example: classes {2, 3} and subject {1} give the two class names joined, then "的", then the
    // subject name.
    if (!subjects.empty()) text = (wholeSchool ? "各班的" : join(classes, m.BanName) + "的") + join(subjects, m.KemuName);
    if (!teachers.empty()) text += (text.empty() ? "" : "、") + join(teachers, m.TeaName);
    return text;
}

// "不排", "最多上n次", "固定上n次", "最少上n次"; `unit` is "次" or "节".
std::string countText(int theNum, const char* unit) {
    // 1000 is tested first so it is not read as "at least 0". Example: 1003 gives at least 3, −2
    // gives at most 2, and 5 gives exactly 5; 0 also lands in the exact branch.
    if (theNum == 1000) return "不排";
    if (theNum > 1000) return "最少上" + std::to_string(theNum - 1000) + unit;
    if (theNum < 0) return "最多上" + std::to_string(-theNum) + unit;
    return "固定上" + std::to_string(theNum) + unit;
}

// Wraps each name in ASCII double quotes, with `middle` between the quoted names.
std::string quotedPair(const std::string& a, const char* middle, const std::string& b) {
    return "\"" + a + "\"" + middle + "\"" + b + "\"";
}

}  // namespace

// Each statement lives in its own scope or helper call, so only one is open at a time.
StoredConditions readStoredConditions(store::Database& db) {
    StoredConditions c;
    {
        // An inner join, so a wmid present in only one of the two tables yields no pair.
        auto st = db.prepare(
            "SELECT teaman.wmid, teaman.man, teawife.wife FROM teaman, teawife WHERE teaman.wmid=teawife.wmid "
            "ORDER BY teaman.wmid");
        while (st.next())
            c.teacherPairs.push_back({static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)),
                                      static_cast<int>(st.integer(2))});
    }
    c.sameDay = readSubjectPairs(db, "SELECT KemuId, XorId FROM KemuXorBd ORDER BY XorId");
    c.notBefore = readSubjectPairs(db, "SELECT KemuId, NearId FROM KemuNearBd ORDER BY NearId");
    // Sorting by KeId, BanId, TeaId inside each OptId fixes the order of the objects within a
    // rule.
    c.periodRules = readRules(
        db, "SELECT OptId, theJie, theNum, KeId, BanId, TeaId FROM PaiOptJie ORDER BY OptId, KeId, BanId, TeaId");
    c.dayRules = readRules(
        db, "SELECT OptId, theDay, theNum, KeId, BanId, TeaId FROM PaiOptDay ORDER BY OptId, KeId, BanId, TeaId");
    return c;
}

std::string periodRuleCaption(const CountRule& rule, const model::SchoolModel& m) {
    // Index 0 is empty so that place − 100 indexes directly: 101 to 103 map to 1 to 3.
    static const char* const kNoon[] = {"", "上午", "下午", "晚上"};
    // A "never" rule drops the whole-week prefix in every place branch.
    const bool never = rule.theNum == 1000;
    std::string place;
    if (rule.place >= 101 && rule.place <= 103)
        place = std::string(never ? "" : "整个星期") + kNoon[rule.place - 100];
    else if (rule.place >= 1 && rule.place <= model::kMaxPeriodsPerDay)
        place = (never ? "" : "整个星期") + m.JieName[rule.place];  // names read "第n节" by default
    else
        place = (never ? "" : "整个星期") + ("第" + std::to_string(rule.place) + "节");
    // Example: place 102 and theNum −2 give the objects, then whole-week + kNoon[2], then "最多上2次".
    return "时段分布限制:" + objectText(rule, m) + place + countText(rule.theNum, "次");
}

// Only 1 to 7 index WeekName; 0 or any other value reads as every day.
std::string dayRuleCaption(const CountRule& rule, const model::SchoolModel& m) {
    const std::string day = rule.place >= 1 && rule.place <= 7 ? m.WeekName[rule.place] : "每天";
    return "各天节数限制:" + objectText(rule, m) + day + countText(rule.theNum, "节");
}

// Keys are a table prefix plus the pair's id or the rule's OptId, e.g. "Jie" + 3; they are unique
// only within one prefix.
std::vector<StoredConditionEntry> conditionList(const StoredConditions& c, const model::SchoolModel& m) {
    std::vector<StoredConditionEntry> list;
    for (const IdPair& p : c.teacherPairs)
        list.push_back({"Tea" + std::to_string(p.id),
                        "教师互斥: " + quotedPair(nameOf(m.TeaName, p.first), "与", nameOf(m.TeaName, p.second)) +
                            "不在同一时间上课"});
    for (const IdPair& p : c.sameDay)
        list.push_back({"Kmd" + std::to_string(p.id),
                        "禁止两科排在同一天: " +
                            quotedPair(nameOf(m.KemuName, p.first), "与", nameOf(m.KemuName, p.second)) +
                            "不排在同一天"});
    for (const IdPair& p : c.notBefore)
        list.push_back({"Kmn" + std::to_string(p.id),
                        "禁止科目相邻: " +
                            quotedPair(nameOf(m.KemuName, p.first), "不排于", nameOf(m.KemuName, p.second)) + "前面"});
    for (const CountRule& r : c.periodRules) list.push_back({"Jie" + std::to_string(r.optId), periodRuleCaption(r, m)});
    for (const CountRule& r : c.dayRules) list.push_back({"Day" + std::to_string(r.optId), dayRuleCaption(r, m)});
    return list;
}

}  // namespace karvela::conditions
