// The presets spreadsheet: the template written to a real .xlsx file and read
// back, and the import of filled sheets with every count and message.
#include <gtest/gtest.h>

#include "invigilation/plan_texts.h"
#include "invigilation/preset_sheet.h"
#include "invigilation_fixture.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"

namespace karvela::invigilation {
namespace {

using spreadsheet::CellValue;
using test::InvigilationSchool;

TEST(InvigilationPresets, TemplateReadsBackWithPresetsAndTeachingSummary) {
    InvigilationSchool s;
    InvigilationPlan p = s.plan();
    // Teacher 2 gets 0, which the sheet's note reads as no invigilation, and teacher 5 gets 3; the
    // other teachers keep the plan's starting value, so the loop below checks against p.preset
    // instead of fixed numbers.
    p.preset[2] = 0;
    p.preset[5] = 3;
    spreadsheet::Workbook book;
    writePresetTemplate(book, p, s.m);
    // The template is saved under its own file name in the temporary home and read back through
    // the spreadsheet reader, so the test covers the real .xlsx round trip.
    const std::string file = s.home.path(kPresetTemplateName);
    ASSERT_TRUE(book.saveAs(file).isOk());
    auto sheet = spreadsheet::readFirstSheet(file);
    ASSERT_TRUE(sheet.isOk()) << sheet.message();
    EXPECT_EQ(sheet->text(1, 1), "序号");
    EXPECT_EQ(sheet->text(1, 3), "预设次数");
    EXPECT_EQ(sheet->text(1, 5), "★预设次数：不填表示自动，填0表示不监考。");
    EXPECT_EQ(sheet->text(2, 5), "★注意：灰色区域的内容请不要修改。");
    // One header row plus one row per teacher: 1 + 6 = 7.
    EXPECT_EQ(sheet->lastRow(), 7);
    for (int t = 1; t <= 6; ++t) {
        EXPECT_EQ(sheet->text(t + 1, 1), std::to_string(t));
        EXPECT_EQ(sheet->text(t + 1, 2), s.m.TeaName[t]);
        // A negative preset is written as an empty cell, and any value of 0 or more as its number.
        EXPECT_EQ(sheet->text(t + 1, 3), p.preset[t] >= 0 ? std::to_string(p.preset[t]) : "");
        // Column 4 holds the teaching summary that RenKeStr builds for the teacher from the model.
        EXPECT_EQ(sheet->text(t + 1, 4), RenKeStr(s.m, t));
    }
    // Read straight back, the template changes nothing.
    InvigilationPlan q = p;
    // Importing into a copy lets the presets be compared with the untouched original; all six rows
    // match by number and name.
    const PresetImport r = importPresets(q, s.m, *sheet);
    EXPECT_EQ(r.matched, 6);
    EXPECT_EQ(q.preset, p.preset);
    EXPECT_EQ(r.message, "导入完成（匹配6条数据）");
}

// Rows of a filled sheet: A, B, C as cell values.
struct Row {
    // A default-constructed CellValue leaves the cell blank, as the empty preset and the empty A
    // and B cells in the cases use.
    CellValue a, b, c;
};
CellValue num(double x) { return CellValue::number(x); }
CellValue txt(const char* t) { return CellValue::text(t); }

TEST(InvigilationPresets, ImportCountsAndMessages) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        int matched, bad, mismatched;
        const char* message;
        std::vector<int> presets;  // teachers 1..6 afterwards (all start at 5)
    };
    // In the second case, 1.5, 两次 and -1 are the three bad formats, while 赵四 under number 3 and 钱五
    // under number 9 are the two name and number mismatches, so only 孙六's 4 is taken. Rows after a
    // blank A and B are never read, and a row whose A is text or 2.5 is skipped without being
    // counted.
    const std::vector<Case> cases = {
        {"numbers, texts and an empty preset",
         {{num(1), txt("张一"), num(2)}, {txt("2"), txt("李二"), txt("0")}, {num(3), txt("王三"), {}}},
         3, 0, 0, "导入完成（匹配3条数据）", {2, 0, -1, 5, 5, 5}},
        {"bad formats and wrong names are counted, not used",
         {{num(1), txt("张一"), num(1.5)},
          {num(2), txt("李二"), txt("两次")},
          {num(3), txt("赵四"), num(1)},
          {num(9), txt("钱五"), num(1)},
          {num(4), txt("赵四"), num(-1)},
          {num(6), txt("孙六"), num(4)}},
         1, 3, 2, "导入完成（匹配1条数据）（注意：有3人数据格式不符　有2行姓名序号不对应）", {5, 5, 5, 5, 5, 4}},
        {"only mismatches", {{num(0), txt("张一"), num(1)}}, 0, 0, 1, kNothingImported, {5, 5, 5, 5, 5, 5}},
        {"a row with A and B empty ends the sheet",
         {{num(1), txt("张一"), num(1)}, {{}, {}, num(7)}, {num(2), txt("李二"), num(1)}},
         1, 0, 0, "导入完成（匹配1条数据）", {1, 5, 5, 5, 5, 5}},
        {"a row whose A is no number is skipped",
         {{txt("序"), txt("张一"), num(1)}, {num(2.5), txt("李二"), num(1)}, {num(5), txt("钱五"), num(0)}},
         1, 0, 0, "导入完成（匹配1条数据）", {5, 5, 5, 5, 0, 5}},
        {"an empty sheet", {}, 0, 0, 0, kNothingImported, {5, 5, 5, 5, 5, 5}},
    };
    InvigilationSchool s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spreadsheet::SheetData sheet;
        // Row 1 is a header and data starts at row 2, matching the template's layout.
        sheet.add(1, 1, txt("序号"));
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const int row = static_cast<int>(i) + 2;
            sheet.add(row, 1, c.rows[i].a);
            sheet.add(row, 2, c.rows[i].b);
            sheet.add(row, 3, c.rows[i].c);
        }
        // finish runs after every cell is added and before the sheet is imported.
        sheet.finish();
        InvigilationPlan p = s.plan();
        // Every teacher starts at 5, so any preset the import leaves alone stays visibly 5.
        for (int t = 1; t <= 6; ++t) p.preset[t] = 5;
        const PresetImport r = importPresets(p, s.m, sheet);
        EXPECT_EQ(r.matched, c.matched);
        EXPECT_EQ(r.bad, c.bad);
        EXPECT_EQ(r.mismatched, c.mismatched);
        EXPECT_EQ(r.message, c.message);
        // Preset index 0 is unused, so only teachers 1 to 6 are compared.
        EXPECT_EQ(std::vector<int>(p.preset.begin() + 1, p.preset.end()), c.presets);
    }
}

}  // namespace
}  // namespace karvela::invigilation
