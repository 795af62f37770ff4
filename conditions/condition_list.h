// The custom conditions as stored (PaiOptJie, PaiOptDay, teaman/teawife,
// KemuXorBd, KemuNearBd), rule by rule, and the captions the condition list
// shows for them ("时段分布限制:…", "各天节数限制:…", "教师互斥: …", …) with
// their keys ("Jie3", "Day1", "Tea2", "Kmd1", "Kmn3").
//
// Rows are read as LoadMyPaiOpt reads them: a row names a subject (KeId, in one
// class or, with BanId empty, in every class) or else a teacher, else nothing
// and it is left out; a subject pair is an odd id i and i + 1 both present,
// i + 1 at most 400. The list order is the scheduling tab's: teacher pairs,
// same-day pairs, neighbour pairs, period rules, day rules.
#pragma once

#include <string>
#include <vector>

namespace karvela::store {
class Database;
}

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::conditions {

// One object of a counting rule: a subject in a class (class 0: every class) or a teacher.
struct RuleObject {
    int subject = 0, classId = 0, teacher = 0;
};

// One counting rule: every row of one OptId, in the order KeId, BanId, TeaId.
struct CountRule {
    int optId = 0;
    int place = 0;   // theJie (period, or 101-103 a half-day); theDay (weekday, 0 every day)
    int theNum = 0;  // n exactly, -n at most, 1000 + n at least, 1000 never
    std::vector<RuleObject> objects;
};

// A pair condition: its key id (wmid, or the first subject's XorId/NearId) and the two ids.
struct IdPair {
    int id = 0, first = 0, second = 0;
};

struct StoredConditions {
    std::vector<IdPair> teacherPairs, sameDay, notBefore;
    std::vector<CountRule> periodRules, dayRules;  // by OptId
};

// Reads every condition table. Throws store::DatabaseError.
StoredConditions readStoredConditions(store::Database& db);

struct StoredConditionEntry {
    std::string key, text;
};

// The captions of a period rule ("时段分布限制:") and of a day rule ("各天节数限制:").
// Names come from the model; an id it does not know shows as its number.
std::string periodRuleCaption(const CountRule& rule, const model::SchoolModel& m);
std::string dayRuleCaption(const CountRule& rule, const model::SchoolModel& m);

// The condition list: every condition with its key and caption, in list order.
std::vector<StoredConditionEntry> conditionList(const StoredConditions& stored, const model::SchoolModel& m);

}  // namespace karvela::conditions
