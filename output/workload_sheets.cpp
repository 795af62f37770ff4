/*
 * Fills a workbook's first worksheet with the per-teacher workload figures of a date range, hands
 * the weekly sheet on to the assignment statistic built from the model, and builds the default
 * file names of both workbooks. fillWorkloadSheet writes a title row, a header row, one row per
 * teacher and a closing row of SUM formulas over the six figure columns.
 */
#include "output/workload_sheets.h"

#include <algorithm>
#include <cstdio>

#include "model/school_model.h"
#include "output/data_exports.h"
#include "spreadsheet/range.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "common/text.h"

namespace karvela::output {

namespace {
// Reuses sheet 0 when the workbook already has one and writes into it; only an empty workbook gets
// a new sheet.
spreadsheet::Worksheet& firstSheet(spreadsheet::Workbook& book) {
    return book.sheetCount() > 0 ? book.sheet(0) : book.addSheet();
}
}  // namespace

void fillWorkloadSheet(spreadsheet::Workbook& book, const model::SchoolModel& m, const WorkloadFigures& f) {
    auto& ws = firstSheet(book);
    (void)ws.setName("教师工作量统计");
    ws.cell(1, 1).setText(dayDotted(f.from, '/') + "——" + dayDotted(f.to, '/') + "教师工作量统计");
    const char* headers[] = {"序号", "姓名", "应上节数", "实上节数", "调代节数", "应上权重", "实上权重", "调代权重"};
    for (int c = 0; c < 8; ++c) ws.cell(2, c + 1).setText(headers[c]);
    int row = 3;
    for (const TeacherWorkload& t : f.teachers) {
        // The running number is the row minus the title and header rows, so the first teacher, on
        // row 3, gets 1.
        ws.cell(row, 1).setNumber(row - 2);
        // A teacher id beyond the model's name list gets an empty name rather than an out-of-range
        // read.
        ws.cell(row, 2).setText(t.id < static_cast<int>(m.TeaName.size()) ? m.TeaName[t.id] : std::string());
        // Figures are held in tenths of a period, so 35 is written as 3.5.
        ws.cell(row, 3).setNumber(t.planned / 10.0);
        ws.cell(row, 4).setNumber(t.actual / 10.0);
        // Both difference columns stay empty unless differs() holds for the teacher.
        if (t.differs()) ws.cell(row, 5).setNumber(t.diff() / 10.0);
        ws.cell(row, 6).setNumber(t.plannedW / 10.0);
        ws.cell(row, 7).setNumber(t.actualW / 10.0);
        if (t.differs()) ws.cell(row, 8).setNumber(t.diffW() / 10.0);
        ++row;
    }
    const int last = row - 1;
    ws.cell(row, 2).setText("合计");
    const char* columns = "CDEFGH";
    for (int c = 0; c < 6; ++c) {
        const std::string letter(1, columns[c]);
        // Each total sums from row 3 down to the last teacher row; with no teachers last is 2, so
        // the range reads C3:C2 instead of reaching into the header.
        ws.cell(row, 3 + c).setFormula("=SUM(" + letter + "3:" + letter + std::to_string(std::max(last, 2)) + ")");
    }
}

void fillWeeklyWorkloadSheet(spreadsheet::Workbook& book, const model::SchoolModel& m) {
    fillAssignmentStatSheet(book, AssignmentTable::fromModel(m));
}

std::string workloadFileName(Day from, Day to) {
    return "教师任课统计（" + dayDotted(from) + "~" + dayDotted(to) + "）.xlsx";
}

std::string datedFileName(const std::string& prefix, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d.%d.%d  %d.%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    return prefix + buf + ".xlsx";
}

std::string weeklyWorkloadFileName(std::time_t when) { return datedFileName("教师任课统计（平均每周工作量）", when); }

}  // namespace karvela::output
