// The three spreadsheets of a finished plan ("导出监考数据"):
//   1 by grade: one block per grade with exams, exams down, rooms across;
//   2 side by side: every grade's exams as columns, the school's rooms as rows;
//   3 per teacher: each invigilator's duties along a row, with the count and minutes.
// Each fills an empty workbook; 1 and 2 refuse a plan that is not finished
// ("监考表未设计完成，无法导出。") and leave the workbook without sheets.
#pragma once

#include <string>

#include "common/result.h"
#include "invigilation/invigilation_plan.h"
#include "spreadsheet/workbook.h"

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation {

inline constexpr const char* kExportTitle = "导出监考数据";
inline constexpr const char* kNotFinished = "监考表未设计完成，无法导出。";
inline constexpr const char* kExportFailed = "无法正常导出。";

enum class PlanExport { ByGrade = 1, SideBySide = 2, Teachers = 3 };

// An exam label of the grid: subject, a line break, "m月d日", three blanks, "hh:nn～hh:nn".
std::string examLabelText(const InvigilationPlan& plan, const model::SchoolModel& m, int grade, int subject);

// The proposed file name of an export made at the given local time, e.g.
// "监考总表（逐级分开格式）2026.12.4  9.5.xlsx" (numbers without leading zeros).
std::string exportFileName(PlanExport kind, int year, int month, int day, int hour, int minute);
// The same at the current local time.
std::string exportFileName(PlanExport kind);

struct ExportShape {
    int lastRow = 0;
    int lastColumn = 0;
    int tables = 0;  // blocks (1), exam columns (2) or teacher rows (3)
};

// Fills `book` (no sheets yet) with the export. Refused with kNotFinished for
// 1 when no grade has an exam, for 2 when the plan has no exams or no rooms.
Result<ExportShape> writePlanExport(spreadsheet::Workbook& book, PlanExport kind, const InvigilationPlan& plan,
                                    const model::SchoolModel& m);

}  // namespace karvela::invigilation
