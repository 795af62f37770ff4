// The conditions a stored timetable should meet, checked from the stored
// lessons themselves: every term that the engine counts as a violation
// (count conditions of subjects and teachers, teacher pairs, neighbouring and
// kept-apart subjects, shared rooms or the per-slot limit of subjects, double
// periods, the lunch break, same pace in a grade, "一定排" slots). It shares no
// code with the engine's evaluation; it reads the school through the model
// loader and the custom conditions through their table reader, so that a run
// that reports no violation can be confirmed independently.
//
// Units: each breach carries the number the engine adds to its violation count
// for it (a shortfall of 2 lessons counts 2, a pair of teachers both busy in
// one slot counts once from each side, ...). On a timetable whose lessons all
// belong to assignments and stand one to a cell position, the sum of the counts
// equals the engine's violation count under the stored run options (PaiOpt).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace karvela::store {
class Database;
}

namespace karvela::timetable {

struct ConditionBreach {
    std::string rule;   // "subject_count", "teacher_count", "teacher_pair", "neighbour", "kept_apart",
                        // "room", "subject_limit", "lunch", "double_periods", "triple", "same_pace", "must_slot"
    int64_t count = 0;  // the engine's units
    std::string text;   // one line in the system's words
};

// Reads the school, the conditions, the run options and kechenbd, and lists
// every condition the stored lessons break. Lessons that belong to no
// assignment or stand outside the week are left to the hard check. Throws
// store::DatabaseError when a table cannot be read.
std::vector<ConditionBreach> checkStoredConditions(store::Database& db);

}  // namespace karvela::timetable
