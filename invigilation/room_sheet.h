// The rooms spreadsheet of a plan ("2.试室安排"): grade names along row 1 from
// B, room names down column A from row 2, and in between how many invigilators
// each grade needs in each room. The template to fill in ("导入表模（试室安排）"),
// the import of a filled one (all or nothing), and the short room list the
// rooms editor reads through "导入试室..." (names in A, counts in B).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "invigilation/invigilation_plan.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation {

class RoomsEditor;

inline constexpr const char* kRoomTemplateName = "导入表模（试室安排）.xlsx";
inline constexpr int kLastGradeColumn = 300;
inline constexpr const char* kTooManyRooms = "表格中的试室超过1000个，请减少后再导入。";
inline constexpr const char* kNoCounts = "表格中所有的试室都未填监考老师的人数，请填写正确后再导入。";

// Fills `book` (no sheets yet) with the template: "试室" and the grade names on
// grey in row 1, the plan's rooms (or four sample names) in column A and the
// red note right of the last grade. Counts are left for the user.
void writeRoomTemplate(spreadsheet::Workbook& book, const InvigilationPlan& plan, const model::SchoolModel& m);

struct RoomImport {
    int rooms = 0;              // rooms read
    int grades = 0;             // grade columns read
    bool suggestExams = false;  // the plan has no exams yet: the window turns to the exam step
    std::string message;
};

// Reads a filled sheet into `plan`: the rooms are replaced by the sheet's, the
// needs of the grades named in row 1 set from their columns (others keep
// theirs, room by room number), and every position and mark of the plan is
// emptied. Refused with the sheet's message, `plan` untouched, when row 1 names
// no or an unknown grade, column A no room or more than 1000, or no cell gives
// a count.
Result<RoomImport> importRooms(InvigilationPlan& plan, const model::SchoolModel& m,
                               const spreadsheet::SheetData& sheet);

// ---- the rooms editor's "导入试室..." ----------------------------------------
inline constexpr const char* kPickerTitle = "从EXCEL或WPS表格导入试室";
inline constexpr const char* kPickerImported = "成功从Excel导入试室";
inline constexpr const char* kPickerUnreadable = "无法打开Excel文件，请检查文件是否损坏。";
inline constexpr int kLastPickerRow = 500;

struct PickedRoom {
    std::string name;
    std::optional<int> count;  // nullopt: column B empty, the editor's default stays
};

// Room names from A2 down to the first empty cell (at most row 500); column B
// a whole-number text (or a whole number) gives the count, 0..3 (above 3 as 3),
// any other value 1.
std::vector<PickedRoom> pickedRooms(const spreadsheet::SheetData& sheet);

// Appends the rooms to the editor as "添加(&A)" would, then names them and sets
// this grade's count where one was given. Returns how many were appended (the
// plan holds at most 1000 rooms; the rest are left out).
int appendPickedRooms(RoomsEditor& editor, const std::vector<PickedRoom>& rooms);

}  // namespace karvela::invigilation
