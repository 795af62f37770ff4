// The presets spreadsheet of a plan: the template "导入监考表教师预设" (number,
// teacher, preset, teaching summary per teacher) and the import of a filled one.
#pragma once

#include <string>

#include "invigilation/invigilation_plan.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation {

inline constexpr const char* kPresetTemplateName = "导入监考表教师预设.xlsx";
inline constexpr const char* kNothingImported = "导入时未发现任何有效数据";

// Fills `book` (which must have no sheets yet) with the template: row 1
// "序号", "教师", "预设次数", "任课" and the two notes in E1, E2; one row per
// teacher id with its id, name, preset (only when ≥ 0) and RenKeStr; the
// columns not to be changed are grey.
void writePresetTemplate(spreadsheet::Workbook& book, const InvigilationPlan& plan, const model::SchoolModel& m);

struct PresetImport {
    int matched = 0;
    int bad = 0;         // a preset that is not a whole number ≥ 0
    int mismatched = 0;  // a number outside the teachers or a name not that teacher's
    std::string message; // the one message the window shows
};

// Reads rows 2..2000 of a filled template, stopping at the first row whose
// columns A and B are both empty, and sets the presets of the matched rows
// (an empty preset is automatic, -1). Rows whose A is not a whole number are skipped.
PresetImport importPresets(InvigilationPlan& plan, const model::SchoolModel& m, const spreadsheet::SheetData& sheet);

}  // namespace karvela::invigilation
