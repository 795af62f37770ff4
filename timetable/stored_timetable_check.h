// An independent check of the timetable stored in kechenbd. It reads the
// tables itself and shares no code with the scheduling engine, so that it can
// judge what the engine (or a manual edit) stored. It checks that
//   - every lesson stands in the teaching week and belongs to a teaching assignment;
//   - a class slot holds one full lesson, or at most one lesson in each half;
//   - no teacher teaches two lessons in one slot (per half), except the members
//     of one combined group;
//   - a combined group's lesson stands in the same slot in every member class;
//   - no lesson stands in a fixed free period, a "不排" slot of its subject or
//     teacher, or a place a custom condition rules out ("不排" counts);
//   - no assignment has more placed than its weekly amount;
//   - half lessons appear only for assignments with a half period, one each.
// These are the hard rules. Apart from them it lists the scheduling conditions
// the lessons break (stored_condition_check.h): what the engine counts as
// violations.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "timetable/stored_condition_check.h"

namespace karvela::store {
class Database;
}

namespace karvela::timetable {

struct TimetableCheck {
    int lessons = 0;                          // rows of kechenbd
    std::vector<std::string> hard;            // one line per breach of a hard rule, in the system's words
    std::vector<ConditionBreach> conditions;  // the conditions broken, in the engine's units
    int64_t conditionCount() const;           // the sum of the conditions' counts
    bool ok() const { return hard.empty() && conditions.empty(); }
};

// Reads the data file's week, classes, subjects, teachers, assignments,
// preferences, conditions, run options and kechenbd, and lists every breach of
// a hard rule and every condition broken. Fails only when a table cannot be read.
Result<TimetableCheck> checkStoredTimetable(store::Database& db);

}  // namespace karvela::timetable
