// WorkloadCount: the teachers' workload over a date range ("工作量统计").
//
// Planned ("应上") is the permanent timetable's weekly pattern summed over every
// date of the range; actual ("实上") is planned adjusted by the dated temporary
// timetables (kechenbd_list / kechenbd_tmp) valid in the range. Everything is in
// tenths: 10 a full period, 5 a half period; weights in tenths of a period per
// period (kemubd.kemuqz, empty = 10), a half period credits the integer part of
// half the weight.
//
// How the dated rows apply:
//   - rows are taken in order of the date part of begintime (then task id, then
//     stored order), so a later task wins on the dates it shares with an earlier
//     one; begintime and endtime compare by their date part only ("2026-09-01
//     00:00:00" starts on 2026-09-01); a task without a period never counts;
//   - a row applies on each date of the range within its period whose weekday is
//     the row's day, to a record of (date, class, slot) that starts as the
//     permanent class cell; ishalf 0 replaces the cell, 1 its first half (a full
//     lesson there goes whole), 2 its second half (likewise); a row without a
//     subject or teacher only clears;
//   - rows for a day no longer taught, a period beyond the day, a missing class or
//     an unknown ishalf are skipped and counted, never used as an index.
// Records exist only for the (date, class, slot) that rows touch, so memory
// follows the rows applied, not the length of the range.
//
// Combined lessons: the weekly pattern counts a combined lesson once for its
// teacher. The adjustment therefore works per (date, slot, teacher), not per
// class: before = the permanent cells of every class at that slot, after = the
// same with the touched classes' records; each teacher is credited once per half
// of the slot (a full lesson covers both halves; of several lessons on the same
// half the higher weight counts). A task giving a three-class combined lesson to
// another teacher moves one period, and a teacher who still teaches the other
// classes of the group keeps the period. Without combined lessons this is the
// same as crediting class by class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace karvela::store {
class Database;
}
namespace karvela::model {
struct SchoolModel;
}
namespace karvela::timetable {
struct TimetableArrays;
}

namespace karvela::output {

// A calendar date as days since 1970-01-01.
using Day = int32_t;

// "YYYY-MM-DD" (also "YYYY/M/D"; anything after the date, such as a time, is
// ignored) to a Day; false when it is not a valid date.
bool parseDay(const std::string& text, Day& out);
// A Day as "YYYY-MM-DD".
std::string dayText(Day d);
// A Day as "YYYY.M.D" (file names) or "YYYY/M/D" (the sheet's title).
std::string dayDotted(Day d, char sep = '.');
// ISO weekday of a Day: 1 Monday .. 7 Sunday.
int weekdayOf(Day d);
// Today's date in local time.
Day today();

// One stored change row of a dated temporary timetable.
struct WorkloadRow {
    int theday = 0, thejie = 0, theban = 0, thetea = 0, theke = 0, ishalf = 0;
    Day begin = 0, end = 0;
};

struct TeacherWorkload {
    int id = 0;
    int planned = 0, actual = 0;    // tenths
    int plannedW = 0, actualW = 0;  // tenths
    // "调代" stays blank when the counts are equal, even if the weights differ.
    bool differs() const { return planned != actual; }
    int diff() const { return actual - planned; }
    int diffW() const { return actualW - plannedW; }
};

struct WorkloadFigures {
    Day from = 0, to = 0;
    std::vector<TeacherWorkload> teachers;  // teacher ids 1 .. TeaOldNum, in order
    int64_t planned = 0, actual = 0;        // sums, tenths
    int rowsApplied = 0;                    // rows that applied on at least one date
    int rowsSkipped = 0;                    // rows outside the week or the classes
    std::size_t records = 0;                // (date, class, slot) records made
};

class WorkloadCount {
public:
    // `m` (teachers and assignments loaded) and `a` (the light load of the
    // permanent timetable) must outlive the count.
    WorkloadCount(const model::SchoolModel& m, const timetable::TimetableArrays& a);

    // The weekly pattern of teacher t: tenths and weight per ISO weekday (1..7).
    struct Weekly {
        int count[8] = {};
        int weight[8] = {};
    };

    // kemuqz by kemuid (index 0 unused; empty counts as 10). Throws store::DatabaseError.
    static std::vector<int> readWeights(store::Database& db, int subjects);
    // The change rows of every task whose period meets [from, to], in the order
    // they apply. Rows of a task without a readable period are left out.
    // Throws store::DatabaseError.
    static std::vector<WorkloadRow> readRows(store::Database& db, Day from, Day to);

    // The figures for [from, to] (from <= to) with the given weights and rows.
    WorkloadFigures count(const std::vector<int>& qz, const std::vector<WorkloadRow>& rows, Day from, Day to) const;

    // ReShowData: reads the weights and rows from `db` and counts. A database
    // failure is refused with its message (no partial figures).
    Result<WorkloadFigures> recompute(store::Database& db, Day from, Day to) const;

    static int halfWeight(int qz) { return qz / 2; }

    // What opening the count needs: refused with kNoTimetableForWorkload when
    // kechenbd holds no lesson; otherwise reloads the teachers and assignments
    // into `m` and returns the light load of the permanent timetable. A database
    // failure is refused with its message.
    static Result<timetable::TimetableArrays> prepare(store::Database& db, model::SchoolModel& m);

private:
    const model::SchoolModel& m_;
    const timetable::TimetableArrays& a_;
};

// The refusal when kechenbd holds no lesson.
inline constexpr const char* kNoTimetableForWorkload = "课程表未排，不能计算工作量。";

}  // namespace karvela::output
