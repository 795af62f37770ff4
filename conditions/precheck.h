// Precheck: the capacity check run before a scheduling run. It lists what no
// timetable can meet, whatever the engine does: more lessons than open slots (a
// class, a teacher, a subject in a class), "一定排" slots that cannot all be
// held, and counting rules that ask for more (or allow less) than the week holds.
//
// The check reads the assembled problem, so it sees the tables exactly as the
// engine reads them. It must never raise a false alarm: every finding is a proof
// (its numbers say why), and where a bound would need guessing the check stays
// silent. Amounts are in tenths of a period; a slot or a lesson counts 10.
#pragma once

#include <string>
#include <vector>

#include "conditions/custom_conditions.h"

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::engine {
struct Problem;
}

namespace karvela::store {
class Database;
}

namespace karvela::conditions {

enum class FindingKind {
    ClassOverload,       // a class: more periods than slots less fixed periods
    TeacherOverload,     // a teacher: more periods (a combined group once) than slots they may teach
    SubjectOverload,     // a subject in a class: more periods than slots open to it
    MustSubjectExcess,   // a subject in a class: more "一定排" slots than lessons
    MustTeacherExcess,   // a teacher: more "一定排" slots than lessons
    MustBlocked,         // a "一定排" slot where the lesson may never stand
    MustClassCrowded,    // a class slot with more "一定排" lessons than it holds
    MustTeacherCrowded,  // a teacher's slot with more "一定排" lessons than they can teach
    RuleExceedsPlaces,   // an exact or minimum count above the slots of its place
    RuleExceedsLessons,  // exact or minimum counts above the weekly lessons
    RuleBelowLessons,    // maximum counts (or "不排") leave room for fewer than the weekly lessons
};

// The stable name used in karvela-cli's JSON ("class_overload", ...).
const char* findingKindName(FindingKind kind);

struct Finding {
    FindingKind kind = FindingKind::ClassOverload;
    int classId = 0, teacherId = 0, subjectId = 0;  // 0 where the finding names none
    int need = 0, available = 0;                    // tenths; need > available
    // What the finding is about beyond its objects: the slot J for slot findings,
    // place kind * 100 + index for a single place of a counting rule, else 0.
    int where = 0;
    std::string text;
};

// Checks the school for the run of `runClasses` (none of the school's classes
// named: every class). Ignores stored lessons: classes outside the run keep
// theirs, which can only take slots away, so the check may miss a finding there
// but never invents one. Findings come in a fixed order (kind, then ids).
std::vector<Finding> Precheck(const model::SchoolModel& m, const CustomConditions& conditions,
                              const std::vector<int>& runClasses);

// The same on an assembled problem (its kept lessons included), with the model
// it was built from (for the preference levels and the names).
std::vector<Finding> precheckProblem(const engine::Problem& p, const model::SchoolModel& m);

// The findings of `after` that `before` did not have: same kind, objects and
// place (the numbers may differ). Used by the dialogs that warn when a save adds one.
std::vector<Finding> newFindings(const std::vector<Finding>& before, const std::vector<Finding>& after);

// The check of every class as the file stands now: the problem assembled from the
// file as a run would assemble it (combined groups, stored lessons) with the
// model's preferences. A file the assembly refuses gives no findings. Throws
// store::DatabaseError.
std::vector<Finding> precheckFile(store::Database& db, const model::SchoolModel& m);

// What a save tells the user when the check afterwards finds what it did not
// find before (the save stands); empty when it found nothing new.
std::string newFindingsWarning(const std::vector<Finding>& before, const std::vector<Finding>& after);

}  // namespace karvela::conditions
