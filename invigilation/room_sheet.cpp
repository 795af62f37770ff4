/*
 * Writes and reads the rooms sheet of an invigilation plan. writeRoomTemplate lays out a sheet
 * from the plan's grades and rooms. importRooms first checks a filled sheet in full, collecting
 * grade columns, room names and counts in local vectors. Only then does it rebuild the plan's
 * rooms and needs and clear its stored positions, so every refusal leaves the plan as it was.
 * pickedRooms reads a shorter two-column list, and appendPickedRooms feeds it into a RoomsEditor
 * row by row.
 */
#include "invigilation/room_sheet.h"

#include <algorithm>
#include <cmath>

#include "invigilation/exam_sheet.h"
#include "invigilation/plan_editors.h"
#include "model/school_model.h"

namespace karvela::invigilation {

using spreadsheet::CellValue;
using spreadsheet::Color;
using spreadsheet::HAlign;

namespace {
// Out-of-range ids, negative ones included, give an empty name instead of indexing past the
// vector.
std::string nameAt(const std::vector<std::string>& names, int id) {
    return id >= 0 && id < static_cast<int>(names.size()) ? names[id] : std::string();
}
}  // namespace

void writeRoomTemplate(spreadsheet::Workbook& book, const InvigilationPlan& plan, const model::SchoolModel& m) {
    auto& ws = book.addSheet();
    const int grades = plan.grades();
    ws.cell(1, 1).setText("试室");
    ws.column(1).setHAlign(HAlign::Center).setColumnWidth(20);
    for (int g = 1; g <= grades; ++g) {
        ws.cell(1, g + 1).setText(nameAt(m.JiName, g));
        ws.column(g + 1).setHAlign(HAlign::Center).setColumnWidth(8);
    }
    ws.range(1, 1, 1, grades + 1).setFill(Color::fromBgr(12632256));
    std::string note;
    if (plan.roomCount() < 1) {
        const char* samples[] = {"试室名称1", "试室名称2", "试室名称3", "试室名称.."};
        for (int i = 0; i < 4; ++i) ws.cell(i + 2, 1).setText(samples[i]);
        note = "←这是示例数据，请填写试室名、试室监考人数后导入。";
    } else {
        // Stops at the first room without a name, so rooms after it are not written even if they
        // are named.
        for (int r = 1; r <= plan.roomCount() && !plan.room(r).name.empty(); ++r)
            ws.cell(r + 1, 1).setText(plan.room(r).name);
        note = "←请增删试室，并填写试室监考人数后导入。";
    }
    // The note goes in row 2, one column right of the last grade: with three grades in B to D, it
    // lands in E2.
    ws.cell(2, grades + 2).setText(note).setFontColor(Color::fromBgr(255)).setHAlign(HAlign::Left);
}

Result<RoomImport> importRooms(InvigilationPlan& plan, const model::SchoolModel& m,
                               const spreadsheet::SheetData& sheet) {
    // Copies JiName ids 0..grades, or fewer if the model has fewer names, so a vector index is a
    // grade id.
    std::vector<std::string> gradeNames(m.JiName.begin(),
                                        m.JiName.begin() + std::min<std::size_t>(m.JiName.size(), plan.grades() + 1));
    // Slot 0 is blanked and any lookup result below 1 is refused, so a header counts only when it
    // matches a grade id of 1 or more.
    if (!gradeNames.empty()) gradeNames[0].clear();
    // Grade columns, left to right up to the first empty cell.
    std::vector<int> columnGrade;  // [column - 2]
    // A header that names the same grade twice is accepted; the later column's counts replace the
    // earlier ones below, because needs[g] is reassigned.
    for (int c = 2; c <= kLastGradeColumn; ++c) {
        const std::string text = sheet.text(1, c);
        if (text.empty()) break;
        const int g = strIsInArr(text, gradeNames);
        if (g < 1)
            return refuse("导入表格中第1行第" + std::to_string(c) + "列填写的年级名称" + text +
                          "与Karvela里设置的年级名不对应，请改正后再导入！");
        columnGrade.push_back(g);
    }
    if (columnGrade.empty()) return refuse("未填写考试年级名称。请在第1行，从B列开始，从左向右逐列填写考试年级名称");
    // Rooms, top to bottom up to the first empty cell.
    std::vector<std::string> names;
    for (int row = 2;; ++row) {
        std::string text = sheet.text(row, 1);
        if (text.empty()) break;
        // The name that follows the first kMaxRooms names is refused before anything is stored.
        if (static_cast<int>(names.size()) == kMaxRooms) return refuse(kTooManyRooms);
        names.push_back(std::move(text));
    }
    if (names.empty()) return refuse("未填写试室名称。请A列从第二行开始填写");
    // Counts: whole part of a number, 1..3; the rightmost column with one sets the default.
    const int rooms = static_cast<int>(names.size());
    std::vector<int> defaults(rooms + 1, 0);
    std::vector<std::vector<int>> needs(plan.grades() + 1);
    std::vector<bool> named(plan.grades() + 1, false);
    bool any = false;
    for (std::size_t i = 0; i < columnGrade.size(); ++i) {
        const int g = columnGrade[i];
        named[g] = true;
        needs[g].assign(rooms + 1, 0);
        for (int k = 1; k <= rooms; ++k) {
            const CellValue v = sheet.value(k + 1, static_cast<int>(i) + 2);
            if (!v.isNumber()) continue;
            const double whole = std::trunc(v.number());
            // Truncation comes before the range check: 2.7 counts as 2, 0.9 and any negative
            // number are skipped like blanks, and 9 becomes kMaxNeed.
            if (whole < 1) continue;
            const int n = whole > kMaxNeed ? kMaxNeed : static_cast<int>(whole);
            needs[g][k] = n;
            // Columns are walked left to right, so the rightmost column with a count for this room
            // decides its default.
            defaults[k] = n;
            any = true;
        }
    }
    if (!any) return refuse(kNoCounts);

    // Applied: the earlier needs of grades not named, by room number.
    std::vector<std::vector<int>> kept(plan.grades() + 1);
    // Read before the rooms are replaced and matched by position: with 5 old rooms and 8 imported,
    // rooms 6 to 8 of unnamed grades get need 0.
    for (int g = 1; g <= plan.grades(); ++g) {
        if (named[g]) continue;
        kept[g].assign(rooms + 1, 0);
        for (int k = 1; k <= rooms && k <= plan.roomCount(); ++k) kept[g][k] = plan.need(g, k);
    }
    // `const auto` makes a copy, so the loop walks a snapshot while setPositions changes the
    // plan's stored cells.
    const auto cells = plan.storedCells();
    for (const auto& [key, p] : cells) {
        auto [g, k, r] = key;
        plan.setPositions(g, k, r, {0, 0, 0});
    }
    while (plan.roomCount() > 0) plan.removeRoom(plan.roomCount());
    for (int k = 1; k <= rooms; ++k) plan.addRoom(names[k - 1], defaults[k]);
    for (int g = 1; g <= plan.grades(); ++g)
        for (int k = 1; k <= rooms; ++k) plan.setNeed(g, k, named[g] ? needs[g][k] : kept[g][k]);

    RoomImport r;
    r.rooms = rooms;
    r.grades = static_cast<int>(columnGrade.size());
    r.suggestExams = plan.examCount() < 1;
    r.message = r.suggestExams ? "成功导入试室安排，建议继续导入考试科目时间安排" : "成功导入试室安排";
    return r;
}

std::vector<PickedRoom> pickedRooms(const spreadsheet::SheetData& sheet) {
    std::vector<PickedRoom> out;
    for (int row = 2; row <= kLastPickerRow; ++row) {
        std::string name = sheet.text(row, 1);
        if (name.empty()) break;
        PickedRoom room{std::move(name), std::nullopt};
        const CellValue b = sheet.value(row, 2);
        if (!b.isEmpty()) {
            room.count = 1;
            const std::string text = b.kind() == spreadsheet::ValueKind::Text ? b.text()
                                     : b.kind() == spreadsheet::ValueKind::Integer ? spreadsheet::xlsVarToStr(b)
                                                                                   : std::string();
            // Accepts an optional minus and then only digits, at most nine characters, so stoi
            // cannot overflow. A lone '-', '3a' or a non-integer number leaves the count at 1,
            // '-4' becomes 0 and '12' becomes kMaxNeed.
            std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
            bool digits = i < text.size() && text.size() <= 9;
            for (std::size_t j = i; digits && j < text.size(); ++j) digits = text[j] >= '0' && text[j] <= '9';
            if (digits) room.count = std::clamp(std::stoi(text), 0, kMaxNeed);
        }
        out.push_back(std::move(room));
    }
    return out;
}

int appendPickedRooms(RoomsEditor& editor, const std::vector<PickedRoom>& rooms) {
    int added = 0;
    for (const PickedRoom& room : rooms) {
        const int r = editor.add();
        // add returns 0 when no room can be added; the remaining picks are dropped and are not
        // counted.
        if (r == 0) break;
        editor.setName(r, room.name);
        if (room.count) editor.setCount(r, *room.count);
        ++added;
    }
    return added;
}

}  // namespace karvela::invigilation
