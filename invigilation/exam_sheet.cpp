/*
 * Builds and reads the exams spreadsheet. writeExamTemplate lays out the header row and sample
 * rows drawn from the model's grades and subjects. importExams reads rows from row 2 into a
 * scratch grade × subject table, refuses at the first bad row, and copies the table into the plan
 * only after every row has passed. Sheet names are matched to the model's names with strIsInArr,
 * dates and times are split by splitSerial, and serialOf turns the plan's day numbers and minutes
 * back into serials for writing.
 */
#include "invigilation/exam_sheet.h"

#include <array>
#include <cmath>

#include "model/editors/group_sheet.h"
#include "model/school_model.h"

namespace karvela::invigilation {

using spreadsheet::CellValue;
using spreadsheet::Color;
using spreadsheet::HAlign;
using spreadsheet::ValueKind;

namespace {

// Serial day number of 1970-01-01, the plan's day 0.
constexpr double kSerialOfDayZero = 25569;

const std::array<const char*, 9> kSampleSubjects = {"语文", "数学", "英语", "物理", "历史",
                                                    "化学", "政治", "生物", "地理"};
// Start and end minutes of the three sample sittings, picked by (row - 1) % 3: row 2 gives
// 8:10–9:30, row 3 gives 9:40–11:10, row 4 gives 13:10–14:40, and row 5 starts over.
const std::array<int, 3> kSampleStarts = {13 * 60 + 10, 8 * 60 + 10, 9 * 60 + 40};
const std::array<int, 3> kSampleEnds = {14 * 60 + 40, 9 * 60 + 30, 11 * 60 + 10};

// An id outside the list gives empty text, so a model name list shorter than the plan's range
// writes blank cells.
std::string nameAt(const std::vector<std::string>& names, int id) {
    return id >= 0 && id < static_cast<int>(names.size()) ? names[id] : std::string();
}

bool isSampleSubject(const std::string& name) {
    for (const char* s : kSampleSubjects)
        if (name == s) return true;
    return false;
}

// Whole days and minutes of the day of a date-time serial (rounded to the second).
bool splitSerial(double serial, int& dayNo, int& minutes) {
    // Both parts come from one serial: a date cell also yields minutes and a time cell also yields
    // a day number, and importExams keeps only the part each column needs.
    const auto parts = spreadsheet::splitDateTime(serial);
    if (!parts) return false;
    dayNo = dayNumber(parts->year, parts->month, parts->day);
    minutes = parts->hour * 60 + parts->minute;
    return true;
}

std::string rowText(int row) { return std::to_string(row); }

}  // namespace

int strIsInArr(const std::string& text, const std::vector<std::string>& list) {
    if (text.empty()) return -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == text) return static_cast<int>(i);
    return -1;
}

std::string unreadableSheetMessage(const std::string& reason) {
    return std::string(kReadFailed) + "\n" + model::kSpreadsheetSupportLine + "\n" + reason;
}

// Whole days sit left of the point and the time of day is the fraction: day 1 at 600 minutes gives
// 25569 + 1 + 600 / 1440 ≈ 25570.4167.
double serialOf(int dayNo, int minutes) { return kSerialOfDayZero + dayNo + minutes / 1440.0; }

void writeExamTemplate(spreadsheet::Workbook& book, const InvigilationPlan& plan, const model::SchoolModel& m,
                       int todayDay) {
    auto& ws = book.addSheet();
    const char* heads[] = {"年级", "科目", "考试日期", "考试开始时间", "考试结束时间"};
    for (int c = 0; c < 5; ++c) ws.cell(1, c + 1).setText(heads[c]);
    ws.range(1, 1, 1, 5).setFill(Color::fromBgr(12632256));
    ws.cell(2, 6).setText("←这是随机生成的示例数据，请重新正确填写后再导入").setFontColor(Color::fromBgr(255));
    const double widths[] = {7, 7, 11, 14, 14};
    for (int c = 0; c < 5; ++c) ws.column(c + 1).setColumnWidth(widths[c]);
    ws.columns(1, 5).setHAlign(HAlign::Center);
    ws.column(6).setHAlign(HAlign::Left);
    ws.column(3).setNumberFormat("yyyy-m-d");
    ws.columns(4, 5).setNumberFormat("h:mm");

    int row = 2;
    for (int g = 1; g <= plan.grades(); ++g) {
        // A grade is sampled only when the model has a first class for it; the extent checks keep
        // BanID(g, 1) inside the array, and an id below 1 means no class.
        const bool hasClass = static_cast<std::size_t>(g) < m.BanID.extent(0) && m.BanID.extent(1) > 1;
        const int firstClass = hasClass ? m.BanID(g, 1) : 0;
        if (firstClass < 1) continue;
        for (int k = 1; k <= plan.subjects(); ++k) {
            const bool inShape = static_cast<std::size_t>(k) < m.KemuJieshu.extent(0) &&
                                 static_cast<std::size_t>(firstClass) < m.KemuJieshu.extent(1);
            // A subject is sampled only when the grade's first class has periods of it, with the
            // same bounds check on KemuJieshu.
            if (!inShape || m.KemuJieshu(k, firstClass) <= 0) continue;
            const std::string subject = nameAt(m.KemuName, k);
            if (!isSampleSubject(subject)) continue;
            const int entry = (row - 1) % 3;
            ws.cell(row, 1).setText(nameAt(m.JiName, g));
            ws.cell(row, 2).setText(subject);
            // Every sample is dated the day after todayDay; the time columns get only a fraction
            // of a day, shown through the h:mm format.
            ws.cell(row, 3).setDateTime(serialOf(todayDay + 1));
            ws.cell(row, 4).setDateTime(kSampleStarts[entry] / 1440.0);
            ws.cell(row, 5).setDateTime(kSampleEnds[entry] / 1440.0);
            ++row;
        }
    }
}

Result<ExamImport> importExams(InvigilationPlan& plan, const model::SchoolModel& m,
                               const spreadsheet::SheetData& sheet) {
    // Working tables: the sheet's exams, applied only when every row passed.
    const int grades = plan.grades(), subjects = plan.subjects();
    // Indexed [g * (subjects + 1) + k] with row and column 0 unused; a repeated grade and subject
    // overwrites the earlier row while matched counts both.
    std::vector<Exam> work(static_cast<std::size_t>(grades + 1) * (subjects + 1));
    auto at = [&](int g, int k) -> Exam& { return work[static_cast<std::size_t>(g) * (subjects + 1) + k]; };
    std::vector<std::string> gradeNames(m.JiName.begin(),
                                        m.JiName.begin() + std::min<std::size_t>(m.JiName.size(), grades + 1));
    std::vector<std::string> subjectNames(
        m.KemuName.begin(), m.KemuName.begin() + std::min<std::size_t>(m.KemuName.size(), subjects + 1));
    // Slot 0 is blanked so no sheet text can match index 0, and the lists stop at the plan's
    // counts, so names past them are refused too.
    if (!gradeNames.empty()) gradeNames[0].clear();
    if (!subjectNames.empty()) subjectNames[0].clear();

    int matched = 0;
    for (int row = 2; row <= kLastExamRow; ++row) {
        std::array<CellValue, 5> v;
        int filled = 0;
        for (int c = 0; c < 5; ++c) {
            v[c] = sheet.value(row, c + 1);
            filled += v[c].isEmpty() ? 0 : 1;
        }
        // The first wholly empty row ends the sheet; rows after it are not read even if filled.
        if (filled == 0) break;
        if (filled < 5)
            return refuse("表格第" + rowText(row) + "行填写不完整（有的地方有填，有的却没有），请检查表格。");
        const std::string at_ = "导入到表格第" + rowText(row) + "行";
        const std::string gradeText = spreadsheet::xlsVarToStr(v[0]);
        const int g = strIsInArr(gradeText, gradeNames);
        if (g < 1)
            return refuse(at_ + "A列时，发现填写的年级" + gradeText + "与Karvela里设置的年级名称不对应，请修正后再导入！");
        const std::string subjectText = spreadsheet::xlsVarToStr(v[1]);
        const int k = strIsInArr(subjectText, subjectNames);
        if (k < 1)
            return refuse(at_ + "B列时，发现填写的科目" + subjectText + "与Karvela里设置的科目名称不对应，请修正后再导入！");
        Exam e;
        e.has = true;
        int unused = 0;
        // Only cells the reader types as date-time pass; text that merely looks like a date is
        // refused with the column's example.
        if (v[2].kind() != ValueKind::DateTime || !splitSerial(v[2].number(), e.date, unused))
            return refuse(at_ + "C列时，发现填写的日期" + spreadsheet::xlsVarToStr(v[2]) +
                          "格式不符，请修正后再导入！(正确示例:2077-10-01)");
        if (v[3].kind() != ValueKind::DateTime || !splitSerial(v[3].number(), unused, e.from))
            return refuse(at_ + "D列时，发现填写的考试开始时间" + spreadsheet::xlsVarToStr(v[3]) +
                          "格式不符，请修正后再导入！(正确示例:8:10)");
        if (v[4].kind() != ValueKind::DateTime || !splitSerial(v[4].number(), unused, e.to))
            return refuse(at_ + "E列时，发现填写的考试结束时间" + spreadsheet::xlsVarToStr(v[4]) +
                          "格式不符，请修正后再导入！(正确示例:11:20)");
        // Equal start and end are accepted; only an end before the start is refused.
        if (e.to < e.from) return refuse(at_ + "E列时，发现考试结束时间早于开始时间，请修正后再导入！");
        at(g, k) = e;
        ++matched;
    }
    if (matched == 0) return refuse("导入时未发现任何有效数据");

    // Every grade and subject is overwritten, so exams the sheet does not name become
    // default-constructed; nothing reaches the plan before this loop.
    for (int g = 1; g <= grades; ++g)
        for (int k = 1; k <= subjects; ++k) plan.exam(g, k) = at(g, k);
    ExamImport r;
    r.matched = matched;
    r.suggestRooms = plan.roomCount() < 1;
    r.message = "导入完成（匹配" + std::to_string(matched) + "条考试科目安排数据）";
    if (r.suggestRooms) r.message += "\n建议继续导入试室安排";
    return r;
}

}  // namespace karvela::invigilation
