/*
 * Writes the two import templates, each on a new sheet of the given workbook. headed lays out the
 * frame they share: "科目" in A1, the given names from B1 rightward, the subject names from A2 down,
 * row 1 greyed and column A widened. The assignment template then greys column A as well.
 */
#include "import/basic_templates.h"

#include "spreadsheet/cell_style.h"
#include "spreadsheet/worksheet.h"

namespace karvela::imports {

namespace {
constexpr auto kGrey = spreadsheet::Color::fromBgr(0xC0C0C0);
constexpr const char* kCorner = "科目";

spreadsheet::Worksheet& headed(spreadsheet::Workbook& book, const std::vector<std::string>& columns,
                               const std::vector<std::string>& subjects) {
    auto& ws = book.addSheet();
    ws.cell(1, 1).setText(kCorner);
    for (std::size_t i = 0; i < columns.size(); ++i) ws.cell(1, static_cast<int>(i) + 2).setText(columns[i]);
    for (std::size_t i = 0; i < subjects.size(); ++i) ws.cell(static_cast<int>(i) + 2, 1).setText(subjects[i]);
    // With three grades this greys A1:D1. With an empty list it greys A1 alone.
    ws.range(1, 1, 1, static_cast<int>(columns.size()) + 1).setFill(kGrey);
    ws.range(1, 1, 1, 1).setColumnWidth(12);
    return ws;
}
}  // namespace

void fillSubjectTemplate(spreadsheet::Workbook& book, const std::vector<std::string>& gradeNames,
                         const std::vector<std::string>& subjectNames) {
    headed(book, gradeNames, subjectNames);
}

void fillAssignmentTemplate(spreadsheet::Workbook& book, const std::vector<std::string>& classNames,
                            const std::vector<std::string>& subjectNames) {
    auto& ws = headed(book, classNames, subjectNames);
    ws.range(1, 1, static_cast<int>(subjectNames.size()) + 1, 1).setFill(kGrey);
}

}  // namespace karvela::imports
