// Texts and checks the plan window shows: the room double-booking check
// (TestRoomErr), a teacher's teaching summary (RenKeStr), the summary label
// and the grade list's texts. Read-only over the plan and the school model.
#pragma once

#include <set>
#include <string>
#include <tuple>

#include "invigilation/invigilation_plan.h"

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation {

struct RoomConflicts {
    std::set<std::tuple<int, int, int>> cells;  // (grade, subject, room) in a double-booking
    std::string text;                           // the error area's text; empty when none
    int pairs = 0;
};

// TestRoomErr: for every room, every pair of its exams (grades that need it,
// cells not marked) whose times overlap (ends included), over all its exams.
RoomConflicts TestRoomErr(const InvigilationPlan& plan, const model::SchoolModel& m);

// RenKeStr: "  [1班\"语文\"5节]    [2班\"语文\"2.5节]"; "" for a teacher whose
// assignments add up to 0 periods.
std::string RenKeStr(const model::SchoolModel& m, int teacher);

// The summary label: "共分配N节次", then "；预设N节次" and "；N人设为不监考" when there are any.
std::string workInfoText(const InvigilationPlan& plan, int totalGiven);

// The grade list's texts: exam subject names in subject order, room names the
// grade needs in room order, each joined with ",".
std::string gradeSubjectsText(const InvigilationPlan& plan, const model::SchoolModel& m, int grade);
std::string gradeRoomsText(const InvigilationPlan& plan, int grade);

// A cell's text in the grid: the names one per line ("" lines for empty
// positions, the last line break dropped), "xx" for a marked cell.
std::string cellText(const InvigilationPlan& plan, const model::SchoolModel& m, int grade, int subject, int room);

}  // namespace karvela::invigilation
