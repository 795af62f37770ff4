// The workload's spreadsheets: "实际统计工作量" (the figures of a date range) and
// "平均每周工作量" (the teachers' assignments, which is also the assignment
// statistic of the teachers page).
#pragma once

#include <ctime>
#include <string>

#include "output/workload_count.h"

namespace karvela::spreadsheet {
class Workbook;
}
namespace karvela::model {
struct SchoolModel;
}

namespace karvela::output {

// The message of a workbook that could not be built, and of one that could not be saved.
inline constexpr const char* kWorkloadSheetFailed = "导出Excel表模程序出错，请联系微信";
inline constexpr const char* kWeeklySheetFailed = "导出Excel程序出错，请联系微信";
inline constexpr const char* kCannotSaveExcel = "无法保存EXCEL文件。";
// The contact line that follows those messages.
inline constexpr const char* kSupportContact = "请联系学校的信息技术老师或软件技术支持。";

// "实际统计工作量": A1 "2026/9/1——2026/9/30教师工作量统计"; row 2 the headers;
// one row per teacher (number, name, the six figures as numbers; a blank
// difference is an empty cell); then "合计" with =SUM formulas over C to H.
void fillWorkloadSheet(spreadsheet::Workbook& book, const model::SchoolModel& m, const WorkloadFigures& f);

// "平均每周工作量": A1 "姓名", B1 "节数", C1 "任课"; rows 2..1001 the names of
// teacher positions 1..1000; per assignment of teacher t (in assignment order)
// B(t + 1) the running total and the next column of row t + 1 the text
// "class【subject】n节". Columns auto-fitted.
void fillWeeklyWorkloadSheet(spreadsheet::Workbook& book, const model::SchoolModel& m);

// Default file names: "教师任课统计（2026.9.1~2026.9.30）.xlsx" and
// "教师任课统计（平均每周工作量）2026.9.1  8.05.xlsx".
std::string workloadFileName(Day from, Day to);
std::string weeklyWorkloadFileName(std::time_t when);
// A prefix, the local date as year.month.day, two blanks, hour.minute and ".xlsx".
std::string datedFileName(const std::string& prefix, std::time_t when);

}  // namespace karvela::output
