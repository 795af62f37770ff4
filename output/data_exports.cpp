/*
 * Writes the subject, assignment, workload and division sheets, each on the first sheet of a
 * workbook. AssignmentTable gathers names, weekly periods and assignment entries either from the
 * loaded model or from the teacher editor, so the assignment sheets can be built from saved or
 * unsaved data. The fill functions only read the table. Periods are kept in tenths throughout and
 * are written either as text through formatTenths or as numbers divided by 10.
 */
#include "output/data_exports.h"

#include <algorithm>
#include <map>

#include "common/text.h"
#include "model/editors/subject_editor.h"
#include "model/editors/teacher_editor.h"
#include "model/school_model.h"
#include "output/workload_sheets.h"
#include "spreadsheet/range.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"

namespace karvela::output {

namespace {

using spreadsheet::BorderIndex;
using spreadsheet::Color;
using spreadsheet::HAlign;
using spreadsheet::LineStyle;
using spreadsheet::LineWeight;
using spreadsheet::VAlign;

// The grey of the head cells the import templates also use.
constexpr Color kHeadFill = Color::fromBgr(0xC0C0C0);

spreadsheet::Worksheet& firstSheet(spreadsheet::Workbook& book) {
    // Reuses sheet 0 when one exists and otherwise adds one, so each fill function writes into the
    // first sheet.
    return book.sheetCount() > 0 ? book.sheet(0) : book.addSheet();
}

std::string nameAt(const std::vector<std::string>& names, int id) {
    // An out-of-range id gives an empty name instead of indexing outside the vector.
    return id >= 0 && id < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(id)] : std::string();
}

}  // namespace

std::string withSupportContact(const std::string& failure) { return failure + "\n" + kSupportContact; }

std::string AssignmentTable::teacherName(int id) const {
    // Linear search by id. An id missing from the list gives an empty name.
    for (const Teacher& t : teachers)
        if (t.id == id) return t.name;
    return {};
}

AssignmentTable AssignmentTable::fromModel(const model::SchoolModel& m) {
    AssignmentTable t;
    // Names are indexed by id with slot 0 left empty, following the model's indexing rule.
    t.classNames.assign(static_cast<std::size_t>(m.MaxBanID) + 1, std::string());
    for (int b = 1; b <= m.MaxBanID; ++b) t.classNames[static_cast<std::size_t>(b)] = nameAt(m.BanName, b);
    t.subjectNames.assign(static_cast<std::size_t>(m.KemuOldNum) + 1, std::string());
    for (int k = 1; k <= m.KemuOldNum; ++k) t.subjectNames[static_cast<std::size_t>(k)] = nameAt(m.KemuName, k);
    // Teachers are taken from 1..TeaOldNum in id order, including any with an empty name.
    for (int id = 1; id <= m.TeaOldNum; ++id) t.teachers.push_back({id, nameAt(m.TeaName, id)});
    t.weekly.resize({static_cast<std::size_t>(m.KemuOldNum) + 1, static_cast<std::size_t>(m.MaxBanID) + 1}, 0);
    for (int k = 1; k <= m.KemuOldNum; ++k)
        for (int b = 1; b <= m.MaxBanID; ++b)
            if (static_cast<std::size_t>(k) < m.KemuJieshu.extent(0) && static_cast<std::size_t>(b) < m.KemuJieshu.extent(1))
                t.weekly(k, b) = m.KemuJieshu(k, b);
    // Reads no further than the assignment arrays hold, even when RenKeNum is larger.
    const int n = std::min<int>(m.RenKeNum, static_cast<int>(m.RenkeTea.size()));
    for (int r = 0; r < n; ++r) {
        const int tea = m.RenkeTea[r], ban = m.RenkeBan[r], ke = m.RenkeKe[r];
        // Skips assignments with no valid teacher, with zero or negative periods, or pointing
        // outside the known classes or subjects.
        if (tea < 1 || tea > model::kMaxTeachers || m.RenkeJieshu[r] <= 0) continue;
        if (ban < 1 || ban > m.MaxBanID || ke < 1 || ke > m.KemuOldNum) continue;
        t.entries.push_back({tea, ban, ke, m.RenkeJieshu[r]});
    }
    return t;
}

AssignmentTable AssignmentTable::fromEditor(const model::TeacherEditor& editor) {
    AssignmentTable t;
    t.classNames.assign(static_cast<std::size_t>(editor.classCount()) + 1, std::string());
    for (int b = 1; b <= editor.classCount(); ++b) t.classNames[static_cast<std::size_t>(b)] = editor.className(b);
    t.subjectNames.assign(static_cast<std::size_t>(editor.subjectCount()) + 1, std::string());
    for (int k = 1; k <= editor.subjectCount(); ++k) t.subjectNames[static_cast<std::size_t>(k)] = editor.subjectName(k);
    // Teachers follow the editor's row order and keep its ids. The division sheet lists them in
    // this order.
    for (int r = 0; r < editor.rowCount(); ++r) t.teachers.push_back({editor.row(r).id, editor.row(r).name});
    t.weekly.resize({static_cast<std::size_t>(editor.subjectCount()) + 1, static_cast<std::size_t>(editor.classCount()) + 1}, 0);
    for (int k = 1; k <= editor.subjectCount(); ++k)
        for (int b = 1; b <= editor.classCount(); ++b) t.weekly(k, b) = editor.weeklyPeriods(b, k);
    for (const model::Assignment& a : editor.assignments())
        if (!a.isFree() && a.jieshu > 0) t.entries.push_back({a.tea, a.ban, a.ke, a.jieshu});
    return t;
}

int fillSubjectsSheet(spreadsheet::Workbook& book, const model::SubjectEditor& subjects) {
    auto& ws = firstSheet(book);
    (void)ws.setName("科目节数");
    const std::vector<int> grades = subjects.gradeIds();
    // Column 1 holds subject names, followed by one column per grade in the order gradeIds
    // returns.
    const int lastColumn = 1 + static_cast<int>(grades.size());
    ws.cell(1, 1).setText("科目");
    for (std::size_t g = 0; g < grades.size(); ++g)
        ws.cell(1, 2 + static_cast<int>(g)).setText(subjects.gradeName(grades[g]));
    ws.range(1, 1, 1, lastColumn).setFill(kHeadFill);
    int row = 2;
    for (int r = 0; r < subjects.rowCount(); ++r) {
        // A row without a name is skipped and leaves no blank row.
        if (subjects.row(r).name.empty()) continue;
        ws.cell(row, 1).setText(subjects.row(r).name);
        // Text, never numbers: the import reads a number cell rounded to a whole
        // number, which would turn 2.5 periods into 2.
        for (std::size_t g = 0; g < grades.size(); ++g) {
            const std::string text = subjects.gradeCellText(r, grades[g]);
            if (!text.empty()) ws.cell(row, 2 + static_cast<int>(g)).setText(text);
        }
        ++row;
    }
    ws.autoFitColumns();
    // Returns the number of subject rows written.
    return row - 2;
}

std::string assignmentCellText(const AssignmentTable& table, int banid, int kemuid) {
    std::vector<const AssignmentTable::Entry*> cell;
    for (const auto& e : table.entries)
        if (e.ban == banid && e.ke == kemuid) cell.push_back(&e);
    if (cell.empty()) return {};
    // A weekly count of 0 is used when either id falls outside the table, so only the name,periods
    // form can match then.
    const int weekly = kemuid >= 1 && kemuid <= table.subjects() && banid >= 1 && banid <= table.classes()
                           ? table.weekly(kemuid, banid)
                           : 0;
    // The import reads a cell without "," as one name taking the whole count, and
    // a cell with "," as name,periods pairs throughout. So the name alone is only
    // right for a lone assignment of the whole count: in a cell of several, a bare
    // name would pair with the next teacher's name and be lost.
    if (cell.size() == 1 && cell.front()->tenths == weekly) return table.teacherName(cell.front()->tea);
    std::string text;
    for (const auto* e : cell) {
        if (!text.empty()) text += ",";
        text += table.teacherName(e->tea) + "," + formatTenths(e->tenths);
    }
    return text;
}

void fillAssignmentsSheet(spreadsheet::Workbook& book, const AssignmentTable& table) {
    auto& ws = firstSheet(book);
    (void)ws.setName("任课数据");
    // Row 1 holds class names and column 1 holds subject names, so cell (1 + k, 1 + b) is subject
    // k in class b.
    const int classes = table.classes(), subjects = table.subjects();
    ws.cell(1, 1).setText("科目");
    for (int b = 1; b <= classes; ++b) ws.cell(1, 1 + b).setText(table.classNames[static_cast<std::size_t>(b)]);
    for (int k = 1; k <= subjects; ++k) ws.cell(1 + k, 1).setText(table.subjectNames[static_cast<std::size_t>(k)]);
    ws.range(1, 1, 1, 1 + classes).setFill(kHeadFill);
    ws.range(1, 1, 1 + subjects, 1).setFill(kHeadFill);
    for (int k = 1; k <= subjects; ++k)
        for (int b = 1; b <= classes; ++b) {
            const std::string text = assignmentCellText(table, b, k);
            if (!text.empty()) ws.cell(1 + k, 1 + b).setText(text);
        }
    ws.autoFitColumns();
}

void fillAssignmentStatSheet(spreadsheet::Workbook& book, const AssignmentTable& table) {
    auto& ws = firstSheet(book);
    (void)ws.setName("平均每周工作量");
    ws.cell(1, 1).setText("姓名");
    ws.cell(1, 2).setText("节数");
    ws.cell(1, 3).setText("任课");
    // Each teacher gets row id + 1, so rows are fixed by id and an id with no name leaves a blank
    // row.
    const int positions = model::kMaxTeachers;
    for (const auto& t : table.teachers)
        if (t.id >= 1 && t.id <= positions && !t.name.empty()) ws.cell(t.id + 1, 1).setText(t.name);
    std::vector<int> total(static_cast<std::size_t>(positions) + 1, 0), used(static_cast<std::size_t>(positions) + 1, 0);
    for (const auto& e : table.entries) {
        const int t = e.tea;
        if (t < 1 || t > positions) continue;
        total[static_cast<std::size_t>(t)] += e.tenths;
        // The total cell is rewritten after each entry, so it ends as the sum. used counts the
        // teacher's entries, so each entry goes into the next column from column 3 on.
        ws.cell(t + 1, 2).setNumber(total[static_cast<std::size_t>(t)] / 10.0);
        ws.cell(t + 1, 3 + used[static_cast<std::size_t>(t)]++)
            .setText(nameAt(table.classNames, e.ban) + "【" + nameAt(table.subjectNames, e.ke) + "】" +
                     formatTenths(e.tenths) + "节");
    }
    ws.autoFitColumns();
}

void fillDivisionSheet(spreadsheet::Workbook& book, const AssignmentTable& table) {
    auto& ws = firstSheet(book);
    (void)ws.setName("教师任课分工表");
    const int subjects = table.subjects();
    // Two columns per subject (classes, periods) follow the name and total columns. For example,
    // subject 2 uses columns 5 and 6.
    const int lastColumn = 2 + 2 * subjects;
    // Body rows start at 5, under header rows 3 and 4. With no teachers, lastRow is 4.
    const int firstBody = 5, lastRow = firstBody + static_cast<int>(table.teachers.size()) - 1;
    auto classColumn = [](int k) { return 3 + 2 * (k - 1); };

    ws.range(1, 1, 1, lastColumn).merge().setHAlign(HAlign::Center).setVAlign(VAlign::Center);
    ws.cell(1, 1).setText("教师任课分工表").setFontName("黑体").setFontSize(20);
    ws.setRowHeight(1, 30);

    ws.range(3, 1, 4, 1).merge().setText("　　科目\n教师").setWrap(true);
    ws.range(3, 1, 4, 1).setBorder(BorderIndex::DiagonalDown, LineStyle::Continuous, LineWeight::Thin);
    ws.range(3, 2, 4, 2).merge().setText("节数\n合计").setWrap(true).setHAlign(HAlign::Center);
    for (int k = 1; k <= subjects; ++k) {
        const int c = classColumn(k);
        ws.range(3, c, 3, c + 1).merge().setText(table.subjectNames[static_cast<std::size_t>(k)]).setHAlign(HAlign::Center);
        ws.cell(4, c).setText("班级").setHAlign(HAlign::Center);
        ws.cell(4, c + 1).setText("节数").setHAlign(HAlign::Center);
    }
    ws.range(3, 1, 4, lastColumn).setVAlign(VAlign::Center);

    // What one teacher teaches of one subject: the classes in class order, each
    // once, joined by "、", and the periods of all those assignments. A combined
    // lesson counts in each of its classes, as in the assignment statistic
    // ("平均每周工作量"), so the totals of the two sheets agree.
    struct Taught {
        std::vector<int> classes;
        int tenths = 0;
    };
    std::map<std::pair<int, int>, Taught> taught;  // (teacher, subject)
    std::map<int, int> totals;                     // teacher -> tenths
    for (const auto& e : table.entries) {
        // Entries of subjects outside the table are left out of both the subject cells and the
        // teacher totals.
        if (e.ke < 1 || e.ke > subjects) continue;
        Taught& t = taught[{e.tea, e.ke}];
        // A class already listed is not added again, but its periods still count.
        if (std::find(t.classes.begin(), t.classes.end(), e.ban) == t.classes.end()) t.classes.push_back(e.ban);
        t.tenths += e.tenths;
        totals[e.tea] += e.tenths;
    }
    int row = firstBody;
    for (const auto& teacher : table.teachers) {
        ws.cell(row, 1).setText(teacher.name);
        // operator[] inserts 0 for a teacher with no entries, so that teacher shows a total of 0.
        ws.cell(row, 2).setNumber(totals[teacher.id] / 10.0);
        for (int k = 1; k <= subjects; ++k) {
            auto it = taught.find({teacher.id, k});
            if (it == taught.end()) continue;
            std::vector<int> classes = it->second.classes;
            // Entries arrive in table order, so the classes are sorted here into id order.
            std::sort(classes.begin(), classes.end());
            std::string text;
            for (int b : classes) text += (text.empty() ? "" : "、") + nameAt(table.classNames, b);
            ws.cell(row, classColumn(k)).setText(text).setShrink(true);
            ws.cell(row, classColumn(k) + 1).setNumber(it->second.tenths / 10.0);
        }
        ws.setRowHeight(row, 20);
        ++row;
    }

    // With no teachers, the font and borders still cover header rows 3 and 4.
    const int bodyEnd = std::max(lastRow, 4);
    ws.range(3, 1, bodyEnd, lastColumn).setFontSize(12);
    ws.range(3, 1, bodyEnd, lastColumn).setBorder(BorderIndex::Outline, LineStyle::Continuous, LineWeight::Thin);
    ws.range(3, 1, bodyEnd, lastColumn).setBorder(BorderIndex::Inside, LineStyle::Continuous, LineWeight::Thin);
    // Body alignment is set only when there is at least one teacher row.
    if (lastRow >= firstBody) {
        ws.range(firstBody, 2, lastRow, lastColumn).setHAlign(HAlign::Center);
        ws.range(firstBody, 1, lastRow, lastColumn).setVAlign(VAlign::Center);
    }
    ws.setColumnWidth(1, 10);
    ws.setColumnWidth(2, 5);
    for (int k = 1; k <= subjects; ++k) {
        ws.setColumnWidth(classColumn(k), 11);
        ws.setColumnWidth(classColumn(k) + 1, 5);
    }
}

}  // namespace karvela::output
