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
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace karvela::store {
class Database;
}

namespace karvela::timetable {

struct TimetableCheck {
    int lessons = 0;                    // rows of kechenbd
    std::vector<std::string> problems;  // one line per breach, in the system's words
    bool ok() const { return problems.empty(); }
};

// Reads the data file's week, classes, subjects, teachers, assignments,
// preferences, conditions and kechenbd, and lists every breach. Fails only
// when a table cannot be read.
Result<TimetableCheck> checkStoredTimetable(store::Database& db);

}  // namespace karvela::timetable
