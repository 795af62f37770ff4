// The empty sheets to fill in and import again: "导入科目及节数 表模" (the
// subject import's layout, pre-filled with the grades and the subjects of the
// subject list) and "导入任课 表模" (the assignment import's layout, with the
// classes and the subjects of the school). Both grey (0xC0C0C0 as a BGR value)
// what the import reads as headers, so the user fills only the white cells.
#pragma once

#include <string>
#include <vector>

#include "spreadsheet/workbook.h"

namespace karvela::imports {

inline constexpr const char* kSubjectTemplateName = "导入科目及节数 表模.xlsx";
inline constexpr const char* kAssignmentTemplateName = "导入任课 表模.xlsx";
// Failures of writing a template, each followed by the support line.
inline constexpr const char* kSubjectTemplateFailed = "启动生成科目Excel表模程序出错，请联系微信";
inline constexpr const char* kAssignmentTemplateFailed = "启动生成教师Excel表模程序出错，请联系微信";
inline constexpr const char* kTemplateSheetFailed = "生成科目Excel表模时新增表格出错，请联系微信";

// Each adds its sheet to `book` (an empty workbook).
// A1 "科目"; B1, C1 … the grade names; from A2 the subject names in list
// order; row 1 up to the last grade column filled grey.
void fillSubjectTemplate(spreadsheet::Workbook& book, const std::vector<std::string>& gradeNames,
                         const std::vector<std::string>& subjectNames);
// A1 "科目"; B1, C1 … the class names; from A2 the subject names; row 1 and
// column A down to the last subject filled grey.
void fillAssignmentTemplate(spreadsheet::Workbook& book, const std::vector<std::string>& classNames,
                            const std::vector<std::string>& subjectNames);

}  // namespace karvela::imports
