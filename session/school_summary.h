// SchoolSummary: what a data file holds, in the few numbers the home page shows
// beside the six steps and `karvela-cli check` prints: classes, teachers, the
// week, lessons placed of those the assignments ask for, and when a run last
// stored a timetable. Read with plain counting queries; nothing is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace karvela::store {
class Database;
}

namespace karvela::session {

struct SchoolSummary {
    int grades = 0;
    int classes = 0;
    int teachers = 0;
    int days = 0;           // teaching days a week
    int periodsPerDay = 0;  // morning + afternoon + evening
    int64_t lessonsWanted = 0;  // tenths: the weekly periods of every assignment
    int64_t lessonsPlaced = 0;  // tenths: the stored timetable (a half-period lesson counts 5)
    std::string lastRun;        // "YYYY-MM-DD HH:MM:SS" of the last stored run; empty when none

    int weeklyPeriods() const { return days * periodsPerDay; }
};

// Reads the summary of an open, upgraded data file. Throws store::DatabaseError
// when a table cannot be read.
SchoolSummary readSchoolSummary(store::Database& db);

// The five lines shown for it, in this order: classes, teachers, the week,
// lessons placed, the last run.
std::vector<std::string> schoolSummaryLines(const SchoolSummary& s);

}  // namespace karvela::session
