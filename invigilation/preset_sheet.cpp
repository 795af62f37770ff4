/*
 * Writes the presets template as a workbook sheet and reads a filled sheet back into plan.preset.
 * Rows are matched on both the number in column A and the teacher name in column B. A row whose
 * number and name no longer belong together is counted as mismatched instead of setting another
 * teacher's preset.
 */
#include "invigilation/preset_sheet.h"

#include <cmath>
#include <optional>

#include "invigilation/plan_texts.h"
#include "model/school_model.h"

namespace karvela::invigilation {

using spreadsheet::CellValue;
using spreadsheet::Color;
using spreadsheet::ValueKind;

void writePresetTemplate(spreadsheet::Workbook& book, const InvigilationPlan& plan, const model::SchoolModel& m) {
    auto& ws = book.addSheet();
    const char* heads[] = {"序号", "教师", "预设次数", "任课"};
    for (int c = 0; c < 4; ++c) ws.cell(1, c + 1).setText(heads[c]);
    ws.cell(1, 5).setText("★预设次数：不填表示自动，填0表示不监考。");
    ws.cell(2, 5).setText("★注意：灰色区域的内容请不要修改。");
    const int n = plan.teachers();
    for (int t = 1; t <= n; ++t) {
        ws.cell(t + 1, 1).setNumber(t);
        ws.cell(t + 1, 2).setText(t < static_cast<int>(m.TeaName.size()) ? m.TeaName[t] : "");
        // A preset below 0 (automatic) leaves the cell empty, which importPresets reads back as
        // automatic.
        if (plan.preset[t] >= 0) ws.cell(t + 1, 3).setNumber(plan.preset[t]);
        ws.cell(t + 1, 4).setText(RenKeStr(m, t));
    }
    ws.setColumnWidth(4, 30);
    const Color grey = Color::fromBgr(12632256);
    // Grey covers columns A, B and D on every teacher row and only the header of C, leaving C2
    // downward as the cells to fill in.
    ws.range(1, 1, n + 1, 2).setFill(grey);
    ws.cell(1, 3).setFill(grey);
    ws.range(1, 4, n + 1, 4).setFill(grey);
}

namespace {
// A whole number in a cell: an integer (or a whole float), or a text of digits.
std::optional<int64_t> wholeNumber(const CellValue& v) {
    if (v.kind() == ValueKind::Integer || v.kind() == ValueKind::Float) {
        const double x = v.number();
        // A float counts only when it is whole and below 1e9 in size, so the cast stays in range:
        // 3.0 gives 3 and 2.5 gives none.
        if (std::floor(x) == x && std::fabs(x) < 1e9) return static_cast<int64_t>(x);
        return std::nullopt;
    }
    if (v.kind() == ValueKind::Text) {
        const std::string& s = v.text();
        // A text may have at most 9 characters with an optional leading '-', so stoll cannot
        // overflow; "-" alone is refused.
        if (s.empty() || s.size() > 9) return std::nullopt;
        std::size_t i = s[0] == '-' ? 1 : 0;
        if (i == s.size()) return std::nullopt;
        for (std::size_t j = i; j < s.size(); ++j)
            if (s[j] < '0' || s[j] > '9') return std::nullopt;
        return std::stoll(s);
    }
    return std::nullopt;
}
}  // namespace

PresetImport importPresets(InvigilationPlan& plan, const model::SchoolModel& m, const spreadsheet::SheetData& sheet) {
    PresetImport r;
    for (int row = 2; row <= 2000; ++row) {
        const CellValue a = sheet.value(row, 1), b = sheet.value(row, 2);
        if (a.isEmpty() && b.isEmpty()) break;
        const auto id = wholeNumber(a);
        if (!id) continue;
        // The name lookup runs only once the id is known to be in range.
        if (*id < 1 || *id > plan.teachers() || sheet.text(row, 2) != m.TeaName[*id]) {
            ++r.mismatched;
            continue;
        }
        const CellValue c = sheet.value(row, 3);
        if (c.isEmpty()) {
            plan.preset[*id] = -1;
            ++r.matched;
            continue;
        }
        // A negative or non-whole preset counts as bad and leaves the teacher's preset unchanged.
        const auto n = wholeNumber(c);
        if (n && *n >= 0) {
            plan.preset[*id] = static_cast<int>(*n);
            ++r.matched;
        } else {
            ++r.bad;
        }
    }
    if (r.matched == 0) {
        r.message = kNothingImported;
    } else {
        r.message = "导入完成（匹配" + std::to_string(r.matched) + "条数据）";
        if (r.bad > 0 || r.mismatched > 0) {
            r.message += "（注意：";
            if (r.bad > 0) r.message += "有" + std::to_string(r.bad) + "人数据格式不符　";
            if (r.mismatched > 0) r.message += "有" + std::to_string(r.mismatched) + "行姓名序号不对应";
            r.message += "）";
        }
    }
    return r;
}

}  // namespace karvela::invigilation
