// The three exports of a plan: every text, line, height and width as the
// workbook holds them, the files read back by our reader and by openpyxl, and
// the refusal of an unfinished plan.
#include <gtest/gtest.h>

#include "invigilation/exam_sheet.h"
#include "invigilation/invigilation_export.h"
#include "invigilation_fixture.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "support/spreadsheet_facts.h"

namespace karvela::invigilation {
namespace {

using spreadsheet::BorderLine;
using spreadsheet::HAlign;
using spreadsheet::LineWeight;
using spreadsheet::Side;
using spreadsheet::VAlign;
using test::InvigilationSchool;
using test::kDay;

// A side whose line is hidden counts as None, so checks can treat hidden and absent lines the same
// way.
LineWeight weight(const spreadsheet::Worksheet& ws, int r, int c, Side s) {
    const BorderLine b = ws.border(r, c, s);
    return b.visible() ? b.weight : LineWeight::None;
}

// The fixture's plan with positions: 初一 语文 A 张一 (1), B 王三 + empty; 初一 数学 B marked;
// 初二 英语 C 钱五; 初二 语文 C 张一.
InvigilationPlan arranged(const InvigilationSchool& s) {
    InvigilationPlan p = s.plan();
    p.setPositions(1, 1, 1, {1, 0, 0});
    // B takes two invigilators, and only the first position is filled. This gives the trailing
    // newline in "王三\n".
    p.setPositions(1, 1, 2, {3, 0, 0});
    // The marked cell is shown as "xx" in the by-grade export and as "X" side by side.
    p.markCell(1, 2, 2);
    p.setPositions(2, 3, 3, {5, 0, 0});
    p.setPositions(2, 1, 3, {1, 0, 0});
    return p;
}

TEST(InvigilationExport, FileNamesCarryTheTimeWithoutLeadingZeros) {
    // Month, day, hour and minute are printed without padding, so 9:05 becomes "9.5". The
    // two-space gap sits before the time.
    EXPECT_EQ(exportFileName(PlanExport::ByGrade, 2026, 12, 4, 9, 5), "监考总表（逐级分开格式）2026.12.4  9.5.xlsx");
    EXPECT_EQ(exportFileName(PlanExport::SideBySide, 2027, 1, 15, 14, 30), "监考总表(多级合并格式) 2027.1.15  14.30.xlsx");
    EXPECT_EQ(exportFileName(PlanExport::Teachers, 2026, 3, 1, 0, 0), "教师分工明细表2026.3.1  0.0.xlsx");
}

TEST(InvigilationExport, ByGradeBlocks) {
    InvigilationSchool s;
    const InvigilationPlan p = arranged(s);
    spreadsheet::Workbook book;
    auto shape = writePlanExport(book, PlanExport::ByGrade, p, s.m);
    ASSERT_TRUE(shape.isOk()) << shape.message();
    const auto& ws = book.sheet(0);
    EXPECT_FALSE(ws.gridlines());
    // Title style on A1: size 20, bold, aligned to the top.
    EXPECT_EQ(ws.style(1, 1).fontSize, 20);
    EXPECT_TRUE(ws.style(1, 1).bold);
    EXPECT_EQ(ws.style(1, 1).vAlign, VAlign::Top);
    // 初一: head row 3, exams 语文 (4) and 数学 (5); 初二: head 7, 语文 (8) 英语 (9) 数学 (10, day D+1).
    struct CellText {
        int r, c;
        std::string text;
    };
    const std::vector<CellText> texts = {
        {1, 1, "监考安排表"},
        {2, 1, "注：由于监考表差异较大，打印前最好先调整或另制表模。"},
        {3, 1, "初一"}, {3, 2, "A"}, {3, 3, "B"},
        {4, 1, "语文\n" + monthDayText(kDay) + "   08:00～10:00"}, {4, 2, "张一"}, {4, 3, "王三\n"},
        {5, 1, "数学\n" + monthDayText(kDay) + "   10:00～11:30"}, {5, 2, ""}, {5, 3, "xx"},
        {6, 1, ""},
        {7, 1, "初二"}, {7, 2, "C"}, {7, 3, ""},
        {8, 1, "语文\n" + monthDayText(kDay) + "   08:00～10:00"}, {8, 2, "张一"},
        {9, 1, "英语\n" + monthDayText(kDay) + "   14:00～16:00"}, {9, 2, "钱五"},
        {10, 1, "数学\n" + monthDayText(kDay + 1) + "   08:00～09:00"}, {10, 2, ""},
    };
    // xlsVarToStr turns any cell value into text, so empty cells compare as "".
    for (const auto& t : texts) EXPECT_EQ(spreadsheet::xlsVarToStr(ws.value(t.r, t.c)), t.text) << t.r << "," << t.c;
    // shape reports the last used row and column, and tables the number of grade blocks.
    EXPECT_EQ(shape->lastRow, 10);
    EXPECT_EQ(shape->lastColumn, 3);
    EXPECT_EQ(shape->tables, 2);
    // Lines: the frame thick, inside thin; nothing between the blocks.
    EXPECT_EQ(weight(ws, 3, 1, Side::Top), LineWeight::Thick);
    EXPECT_EQ(weight(ws, 5, 3, Side::Bottom), LineWeight::Thick);
    EXPECT_EQ(weight(ws, 4, 3, Side::Right), LineWeight::Thick);
    EXPECT_EQ(weight(ws, 4, 2, Side::Right), LineWeight::Thin);
    EXPECT_EQ(weight(ws, 4, 2, Side::Bottom), LineWeight::Thin);
    // Row 6 only separates the blocks, so it has no frame on either side.
    EXPECT_EQ(weight(ws, 6, 1, Side::Left), LineWeight::None);  // the empty row between the blocks
    EXPECT_EQ(weight(ws, 6, 1, Side::Right), LineWeight::None);
    EXPECT_EQ(weight(ws, 7, 1, Side::Top), LineWeight::Thick);
    // With its single room C, 初二's block ends at column 2, where the thick frame closes it.
    EXPECT_EQ(weight(ws, 8, 2, Side::Right), LineWeight::Thick);  // 初二 uses one room
    EXPECT_EQ(ws.style(4, 2).hAlign, HAlign::Center);
    EXPECT_EQ(ws.style(4, 2).vAlign, VAlign::Center);
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(ws.rowHeight(r), 55) << r;
    EXPECT_EQ(ws.columnWidth(1), 24);
    EXPECT_EQ(ws.columnWidth(2), 10);
    EXPECT_EQ(ws.columnWidth(3), 10);

    // Saves and reads the sheet back with the project's reader; the trailing newline of a
    // half-filled cell has to survive this.
    const std::string file = s.home.path("grades.xlsx");
    ASSERT_TRUE(book.saveAs(file).isOk());
    auto sheet = spreadsheet::readFirstSheet(file);
    ASSERT_TRUE(sheet.isOk()) << sheet.message();
    EXPECT_EQ(sheet->text(4, 3), "王三\n");
    EXPECT_EQ(sheet->text(9, 2), "钱五");
    // Each fact is a line such as "S0!A1 size 20", read from the saved file by a separate reader
    // and matched exactly.
    const auto facts = test::readSpreadsheetFacts(file);
    KARVELA_REQUIRE_FACTS(facts);
    for (const char* f : {"S0 gridlines False", "S0!A1 size 20", "S0!A1 bold", "S0!A1 valign top", "S0!3 height 55",
                          "S0!10 height 55", "S0!A3 border.top thick auto", "S0!B4 border.right thin auto",
                          "S0!C5 border.bottom thick auto", "S0!B4 halign center", "S0!B4 valign center"})
        EXPECT_TRUE(facts.has(f)) << f << "\n" << facts.startingWith("S0!B4");
}

TEST(InvigilationExport, ByGradeWithOneGradeHasOneBlockFromRowThree) {
    InvigilationSchool s;
    InvigilationPlan p = arranged(s);
    // Unticking all of 初一's exams leaves only 初二. Its head moves to row 3, and its three exams
    // fill rows 4 to 6, so lastRow is 6.
    for (int k = 1; k <= p.subjects(); ++k) p.exam(1, k).has = false;
    spreadsheet::Workbook book;
    auto shape = writePlanExport(book, PlanExport::ByGrade, p, s.m);
    ASSERT_TRUE(shape.isOk());
    EXPECT_EQ(shape->tables, 1);
    const auto& ws = book.sheet(0);
    EXPECT_EQ(ws.value(3, 1).text(), "初二");
    EXPECT_EQ(weight(ws, 3, 1, Side::Top), LineWeight::Thick);
    EXPECT_EQ(shape->lastRow, 6);
}

TEST(InvigilationExport, UnfinishedPlansAreRefused) {
    InvigilationSchool s;
    // A plan with a room and a need but no exam ticked; noRooms keeps the fixture's exams but has
    // every room removed.
    InvigilationPlan noExams(s.m.MaxJiID, s.m.KemuOldNum, s.m.TeaOldNum);
    noExams.addRoom("A", 1);
    noExams.setNeed(1, 1, 1);
    InvigilationPlan noRooms = s.plan();
    while (noRooms.roomCount() > 0) noRooms.removeRoom(1);
    struct Case {
        const char* name;
        const InvigilationPlan* plan;
        PlanExport kind;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"by grade without exams", &noExams, PlanExport::ByGrade, true},
        {"side by side without exams", &noExams, PlanExport::SideBySide, true},
        {"side by side without rooms", &noRooms, PlanExport::SideBySide, true},
        {"by grade without rooms", &noRooms, PlanExport::ByGrade, false},
        {"per teacher is never refused", &noExams, PlanExport::Teachers, false},
    };
    // The by-grade export refuses a plan without exams but accepts one without rooms; side by side
    // refuses both; the per-teacher export takes anything.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spreadsheet::Workbook book;
        auto r = writePlanExport(book, c.kind, *c.plan, s.m);
        EXPECT_EQ(!r.isOk(), c.refused);
        if (c.refused) {
            EXPECT_EQ(r.message(), kNotFinished);
            // A refused export leaves the workbook with no sheet at all.
            EXPECT_EQ(book.sheetCount(), 0);
        }
    }
}

TEST(InvigilationExport, SideBySideColumns) {
    InvigilationSchool s;
    const InvigilationPlan p = arranged(s);
    spreadsheet::Workbook book;
    auto shape = writePlanExport(book, PlanExport::SideBySide, p, s.m);
    ASSERT_TRUE(shape.isOk()) << shape.message();
    const auto& ws = book.sheet(0);
    EXPECT_GE(ws.rowHeight(1), 26) << "the size-20 title does not run into the note below it";
    // Columns: B 初一 语文, C 初一 数学, D 初二 语文, E 初二 英语, F 初二 数学; rooms A, B, C in rows 8..10.
    EXPECT_EQ(shape->lastColumn, 6);
    EXPECT_EQ(shape->lastRow, 10);
    const std::vector<std::string> heads = {"年级", "科目", "日期", "开考时间", "结束时间", "A", "B", "C"};
    for (int r = 3; r <= 10; ++r) EXPECT_EQ(ws.value(r, 1).text(), heads[r - 3]);
    EXPECT_EQ(ws.value(3, 2).text(), "初一");
    // A grade's name is written only in its first column. Its later columns stay empty and share
    // CenterAcrossSelection, so the name is centred across them.
    EXPECT_TRUE(ws.value(3, 3).isEmpty());
    EXPECT_EQ(ws.value(3, 4).text(), "初二");
    EXPECT_EQ(ws.style(3, 3).hAlign, HAlign::CenterAcrossSelection);
    EXPECT_EQ(ws.style(3, 6).hAlign, HAlign::CenterAcrossSelection);
    EXPECT_EQ(ws.style(1, 1).hAlign, HAlign::CenterAcrossSelection);
    EXPECT_EQ(ws.style(1, 6).hAlign, HAlign::CenterAcrossSelection);
    const std::vector<std::string> subjects = {"语文", "数学", "语文", "英语", "数学"};
    for (int c = 2; c <= 6; ++c) EXPECT_EQ(ws.value(4, c).text(), subjects[c - 2]);
    // Dates and times are stored as date-time serials, not text. Column F is 初二 数学 on the next
    // day, and E6 is 初二 英语's 14:00 start, which is 840 minutes.
    EXPECT_EQ(ws.value(5, 6), spreadsheet::CellValue::dateTime(serialOf(kDay + 1)));
    EXPECT_EQ(ws.value(6, 5), spreadsheet::CellValue::dateTime(serialOf(kDay, 14 * 60)));
    EXPECT_EQ(ws.value(7, 5), spreadsheet::CellValue::dateTime(serialOf(kDay, 16 * 60)));
    EXPECT_EQ(ws.style(5, 2).numberFormat, "mm月dd日");
    EXPECT_EQ(ws.style(6, 2).numberFormat, "h:mm");
    EXPECT_EQ(ws.style(7, 6).numberFormat, "h:mm");
    // Exam cells shrink text to fit the cell rather than wrapping it.
    EXPECT_TRUE(ws.style(4, 3).shrink);
    EXPECT_FALSE(ws.style(4, 3).wrap);
    struct CellText {
        int r, c;
        const char* text;
    };
    for (const CellText& t : std::vector<CellText>{{8, 2, "张一"},
                                                    {9, 2, "王三\n"},  // an empty later position adds an empty name
                                                    {9, 3, "X"},
                                                    {8, 3, ""},       // position 0 empty: nothing
                                                    {10, 4, "张一"},
                                                    {10, 5, "钱五"},
                                                    {10, 6, ""},
                                                    {8, 4, ""}})       // 初二 does not use room A
        EXPECT_EQ(ws.value(t.r, t.c).text(), t.text) << t.r << "," << t.c;
    // Thick around the table, under row 7 and right of column A; thin inside the parts.
    EXPECT_EQ(weight(ws, 3, 1, Side::Top), LineWeight::Thick);
    EXPECT_EQ(weight(ws, 10, 6, Side::Bottom), LineWeight::Thick);
    EXPECT_EQ(weight(ws, 7, 3, Side::Bottom), LineWeight::Thick);
    // Column A is closed by a thick right line in both the heading part and the room part.
    EXPECT_EQ(weight(ws, 5, 1, Side::Right), LineWeight::Thick);
    EXPECT_EQ(weight(ws, 9, 1, Side::Right), LineWeight::Thick);
    EXPECT_EQ(weight(ws, 4, 1, Side::Bottom), LineWeight::Thin);
    EXPECT_EQ(weight(ws, 8, 1, Side::Bottom), LineWeight::Thin);
    EXPECT_EQ(weight(ws, 4, 3, Side::Right), LineWeight::Thin);
    EXPECT_EQ(weight(ws, 9, 4, Side::Bottom), LineWeight::Thin);
    EXPECT_EQ(ws.style(3, 1).hAlign, HAlign::Center);
    EXPECT_EQ(ws.style(9, 4).hAlign, HAlign::Center);
    EXPECT_EQ(ws.style(9, 4).vAlign, VAlign::Center);

    const std::string file = s.home.path("all.xlsx");
    ASSERT_TRUE(book.saveAs(file).isOk());
    auto sheet = spreadsheet::readFirstSheet(file);
    ASSERT_TRUE(sheet.isOk()) << sheet.message();
    // The date-time kind survives a save and a read back.
    EXPECT_EQ(sheet->value(6, 5).kind(), spreadsheet::ValueKind::DateTime);
    EXPECT_EQ(sheet->text(9, 3), "X");
    const auto facts = test::readSpreadsheetFacts(file);
    KARVELA_REQUIRE_FACTS(facts);
    // CenterAcrossSelection is written to the file as centerContinuous; the "\n" in fact strings
    // stands for a newline.
    for (const char* f : {"S0!B5 numfmt mm月dd日", "S0!E6 numfmt h:mm", "S0!C3 halign centerContinuous",
                          "S0!A1 halign centerContinuous", "S0!D4 shrink", "S0!A7 border.bottom thick auto",
                          "S0!A4 border.bottom thin auto", "S0!B9 border.left thick auto", "S0 gridlines False"})
        EXPECT_TRUE(facts.has(f)) << f << "\n" << facts.startingWith("S0!A");
}

// Teachers are listed once each, in the order they first appear while walking grades, exams and
// rooms. Each row holds totals and then one cell per session.
TEST(InvigilationExport, TeachersInFirstAppearanceOrder) {
    InvigilationSchool s;
    const InvigilationPlan p = arranged(s);
    spreadsheet::Workbook book;
    auto shape = writePlanExport(book, PlanExport::Teachers, p, s.m);
    ASSERT_TRUE(shape.isOk());
    const auto& ws = book.sheet(0);
    // Walk: 初一 语文 A 张一, B 王三; 初一 数学 B marked; 初二 语文 C 张一; 初二 英语 C 钱五.
    EXPECT_EQ(ws.value(1, 1).text(), "教师分工明细表");
    // Written as hex in the facts: 0, 139, 155 is 008B9B.
    EXPECT_EQ(ws.style(1, 1).fontColor, spreadsheet::Color::fromRgb(0, 139, 155));
    EXPECT_EQ(ws.value(2, 2).text(), "节数\n合计");
    EXPECT_EQ(ws.value(2, 3).text(), "监考时间\n合计(分)");
    const std::vector<std::string> names = {"张一", "王三", "钱五"};
    // 张一 takes 初一 语文 and 初二 语文, each 08:00 to 10:00, so 2 sessions of 120 minutes make 240. 王三 and
    // 钱五 each take one two-hour session. The marked cell counts for no one.
    const std::vector<double> counts = {2, 1, 1}, minutes = {240, 120, 120};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(ws.value(3 + i, 1).text(), names[i]);
        EXPECT_EQ(ws.value(3 + i, 2).number(), counts[i]);
        EXPECT_EQ(ws.value(3 + i, 3).number(), minutes[i]);
    }
    const std::string day = monthDayText(kDay);
    // Sessions start at column 4, in walk order, giving grade, subject, day and time on separate
    // lines.
    EXPECT_EQ(ws.value(3, 4).text(), "初一\n语文\n" + day + "\n08:00～10:00");
    EXPECT_EQ(ws.value(3, 5).text(), "初二\n语文\n" + day + "\n08:00～10:00");
    EXPECT_EQ(ws.value(5, 4).text(), "初二\n英语\n" + day + "\n14:00～16:00");
    // F2 holds the note next to the table and carries no frame of its own.
    EXPECT_EQ(ws.value(2, 6).text(), "教师监考分配表(注：由于监考分配表差异较大，打印前最好先调整或另制表模。)");
    EXPECT_EQ(weight(ws, 2, 1, Side::Top), LineWeight::Thick);
    EXPECT_EQ(weight(ws, 5, 5, Side::Right), LineWeight::Thick);
    EXPECT_EQ(weight(ws, 3, 4, Side::Right), LineWeight::Thin);
    EXPECT_EQ(weight(ws, 2, 6, Side::Bottom), LineWeight::None);
    // Every row from the title to the last teacher is 65 high.
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(ws.rowHeight(r), 65);
    const double widths[] = {10, 5, 11, 14, 14};
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(ws.columnWidth(c), widths[c - 1]) << c;

    const std::string file = s.home.path("teachers.xlsx");
    ASSERT_TRUE(book.saveAs(file).isOk());
    auto sheet = spreadsheet::readFirstSheet(file);
    ASSERT_TRUE(sheet.isOk());
    EXPECT_EQ(sheet->text(4, 1), "王三");
    const auto facts = test::readSpreadsheetFacts(file);
    KARVELA_REQUIRE_FACTS(facts);
    // "value s" marks a stored string and "value n" a number, so C3's 240 must be saved as a
    // number rather than as text.
    for (const char* f : {"S0!A1 color 008B9B", "S0!A1 size 20", "S0!B2 value s 节数\\n合计", "S0!3 height 65",
                          "S0!C3 value n 240", "S0!E5 border.right thick auto", "S0!D3 halign center"})
        EXPECT_TRUE(facts.has(f)) << f << "\n" << facts.startingWith("S0!A1");
}

}  // namespace
}  // namespace karvela::invigilation
