// The loader chain that fills SchoolModel from the data file:
//   LoadDayBanJi -> actLoadKemuDataExecute -> actLoadTeaDataExecute.
// Each loader runs the ones before it and rebuilds its arrays completely.
// Database errors are thrown (store::DatabaseError) to the caller, who shows
// them; rows that point outside the arrays (only a hand-edited file has them)
// are skipped.
#pragma once

namespace karvela::store {
class Database;
}

namespace karvela::model {

struct SchoolModel;

// Week, grades, classes and fixed free periods; then the slot maps.
void LoadDayBanJi(store::Database& db, SchoolModel& m);
// LoadDayBanJi, then subjects, weekly periods, subject preferences and rooms.
void actLoadKemuDataExecute(store::Database& db, SchoolModel& m);
// actLoadKemuDataExecute, then teachers, assignments and teacher preferences.
// Rows of renkebd that agree in teacher, class, subject and combined group with
// the row before them are merged into one assignment. While a temporary
// timetable is open the assignment arrays get room for twice the rows.
void actLoadTeaDataExecute(store::Database& db, SchoolModel& m, bool temporaryTimetableOpen = false);

}  // namespace karvela::model
