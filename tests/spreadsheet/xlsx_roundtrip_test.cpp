// Workbooks written to .xlsx files and read back: by our own reader (values and
// their kinds) and by an independent one (formats, sizes, page setup, pictures).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>

#include <algorithm>

#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "store/file_ops.h"
#include "support/spreadsheet_facts.h"
#include "support/temp_home.h"

namespace karvela::spreadsheet {
namespace {

using test::TempHome;

// Builds a minimal PNG from a header chunk and an end chunk only. The picture's displayed size is
// set explicitly further down, so the expected drawing fact does not depend on the pixel
// dimensions in the header.
std::string tinyPng() {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += std::string("\0\0\0\x0dIHDR\0\0\0\x28\0\0\0\x0a\x08\x02\0\0\0", 21) + std::string(4, '\0');
    png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png;
}

// Returns the entry names of dir without "." and "..", in whatever order readdir yields them. A
// folder that cannot be opened gives an empty list, not an error.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

TEST(XlsxRoundTrip, ValuesComeBackWithTheirKinds) {
    TempHome home;
    Workbook book;
    Worksheet& ws = book.addSheet();
    // A CJK name with parentheses must survive the file and come back as s.sheetName.
    ASSERT_TRUE(ws.setName("初一(1)班"));
    ws.cell(1, 1).setText("课　　程　　表");
    ws.cell(2, 1).setText("第一节\n8:00");
    ws.cell(2, 2).setText(" ");  // a lone blank, as written into an empty half lesson
    // 12 is whole, so it is read back with the Integer kind, while 2.5, -3.5 and 0.1 stay plain
    // numbers.
    ws.cell(3, 1).setNumber(12);
    ws.cell(3, 2).setNumber(2.5);
    ws.cell(3, 3).setNumber(-3.5);
    // 0.1 has no exact binary form, so it must be written in its shortest decimal form to compare
    // equal after reading.
    ws.cell(3, 4).setNumber(0.1);
    ws.cell(4, 1).setDateTime(dateTimeSerial({2024, 9, 1}));
    // With no calendar day beyond the start of the serial scale, the serial is a pure fraction of
    // a day, and formatDateTime prints it as a time alone.
    ws.cell(4, 2).setDateTime(dateTimeSerial({1899, 12, 30, 8, 10, 0}));
    ws.cell(4, 3).setDateTime(dateTimeSerial({2077, 10, 1, 13, 10, 0}));
    // A plain number given a date-shaped format reads back with the DateTime kind too: the kind
    // follows the number format, not the setter used.
    ws.cell(4, 4).setNumber(45536);
    ws.cell(4, 4).setNumberFormat("yyyy\"年\"m\"月\"d\"日\"");
    // The writer stores a computed total beside each formula it can evaluate. This one sums 12 +
    // 2.5 - 3.5 + 0.1.
    ws.cell(5, 1).setFormula("=SUM(A3:D3)");
    ws.cell(5, 2).setFormula("=SUM(A3,B3,10)");
    // A product has no total computed, so the file holds a placeholder that reads back as an
    // integer.
    ws.cell(5, 3).setFormula("=A3*2");
    ws.range("A7:C8").merge().setText("合并");
    // Lines without values must not widen the used area: lastRow stays at the merge's top row.
    ws.range("A9:B9").setBorder(BorderIndex::Outline, LineStyle::Continuous, LineWeight::Thin);  // no value
    // A second sheet makes readFirstSheet choose, and gives the independent reader two sheets to
    // count.
    book.addSheet().cell(1, 1).setText("second sheet");

    const std::string file = home.path("读回.xlsx");
    ASSERT_TRUE(book.saveAs(file));
    auto read = readFirstSheet(file);
    ASSERT_TRUE(read) << read.message();
    const SheetData& s = *read;
    EXPECT_EQ(s.format, SpreadsheetFormat::Xlsx);
    EXPECT_EQ(s.sheetName, "初一(1)班");
    EXPECT_EQ(s.value(1, 1), CellValue::text("课　　程　　表"));
    EXPECT_EQ(s.value(2, 1), CellValue::text("第一节\n8:00"));
    EXPECT_EQ(s.value(2, 2), CellValue::text(" "));
    EXPECT_EQ(s.value(3, 1).kind(), ValueKind::Integer);
    EXPECT_EQ(s.value(3, 2), CellValue::number(2.5));
    EXPECT_EQ(s.value(3, 4), CellValue::number(0.1));  // exactly, not 0.1000000001
    // text() gives numbers as whole numbers, with ties going to the even neighbour: 2.5 gives "2"
    // and -3.5 gives "-4".
    EXPECT_EQ(s.text(3, 2), "2");
    EXPECT_EQ(s.text(3, 3), "-4");
    // Dates come back as dates (the file keeps 16 digits: compare to the second).
    const char* dates[] = {"2024-09-01", "08:10:00", "2077-10-01 13:10:00", "2024-09-01"};
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(s.value(4, c).kind(), ValueKind::DateTime) << "column " << c;
        EXPECT_EQ(formatDateTime(s.value(4, c).number()), dates[c - 1]) << "column " << c;
    }
    EXPECT_EQ(s.text(4, 1), "");  // dates are no text for callers
    // Totals are stored with the formula, so readers that do not recalculate see them.
    EXPECT_DOUBLE_EQ(s.value(5, 1).number(), 12 + 2.5 - 3.5 + 0.1);
    // SUM(A3,B3,10) = 12 + 2.5 + 10 = 24.5.
    EXPECT_EQ(s.value(5, 2), CellValue::number(24.5));
    EXPECT_EQ(s.value(5, 3).kind(), ValueKind::Integer);  // no total known: the file's placeholder 0
    EXPECT_EQ(s.value(7, 1), CellValue::text("合并"));
    EXPECT_TRUE(s.value(8, 3).isEmpty());
    ASSERT_EQ(s.merges().size(), 1u);
    EXPECT_EQ(s.merges()[0].a1(), "A7:C8");
    // Row 8 of the merge and the bordered row 9 hold no values, so the last row with a value is 7.
    // Columns A to D of rows 3 and 4 make the last column 4.
    EXPECT_EQ(s.lastRow(), 7);
    EXPECT_EQ(s.lastColumn(), 4);
    EXPECT_TRUE(s.value(9, 1).isEmpty());

    // Facts are single strings: a subject ("S<index>", "S<index>!<cell>", or a part name), then a
    // key, then its values.
    const auto facts = test::readSpreadsheetFacts(file);
    KARVELA_REQUIRE_FACTS(facts);
    EXPECT_TRUE(facts.has("book sheets 2"));
    EXPECT_TRUE(facts.has("S1 name Sheet2"));
    EXPECT_TRUE(facts.has("S0!A1 value s 课　　程　　表"));
    // The reader's facts write a newline inside a string as backslash-n.
    EXPECT_TRUE(facts.has("S0!A2 value s 第一节\\n8:00"));
    EXPECT_TRUE(facts.has("S0!A4 value d 2024-09-01 00:00:00")) << facts.startingWith("S0!A4");
    EXPECT_TRUE(facts.has("S0!C4 value d 2077-10-01 13:10:00")) << facts.startingWith("S0!C4");
    EXPECT_TRUE(facts.has("S0!A5 value f =SUM(A3:D3)"));
    EXPECT_TRUE(facts.has("S0!B5 cached 24.5")) << facts.startingWith("S0!B5");
    EXPECT_TRUE(facts.has("S0 merge A7:C8"));
}

// A frame like the exports draw: title, merged header with a diagonal line,
// fonts, colours, lines, sizes, picture and page setup.
TEST(XlsxRoundTrip, AnIndependentReaderSeesTheFormatsAsked) {
    TempHome home;
    Workbook book;
    Worksheet& ws = book.addSheet();
    ASSERT_TRUE(ws.setName("张老师"));
    ws.setGridlines(false);
    ASSERT_TRUE(ws.setZoom(70));
    ws.range("A1:F1").merge().setText("课　　程　　表");
    ws.range("A1:F1").setFontName("楷体").setFontSize(30).setHAlign(HAlign::Center).setVAlign(VAlign::Center);
    // CenterAcrossSelection is stored on every cell of the range, including the empty B2, as
    // centerContinuous.
    ws.range("A2:C2").setHAlign(HAlign::CenterAcrossSelection).setItalic(true);
    ws.cell(2, 1).setText("2024至2025学年度第一学期");
    ws.range("A4:A6").merge().setText("　　时间\n\n\n　星期");
    ws.range("A4:A6").setHAlign(HAlign::Left).setWrap(true);
    ws.range("A4:A6").setBorder(BorderIndex::DiagonalDown, LineStyle::Continuous, LineWeight::Thin);
    // kOrientationStacked is written as text rotation 255.
    ws.range("B4:B9").merge().setText("午休").setOrientation(kOrientationStacked);
    // fromBgr takes red from the low byte: 10193664 is 0x9B8B00, so red 00, green 8B, blue 9B,
    // giving 008B9B. Likewise 12632256 gives C0C0C0.
    ws.range("C4:F9").setShrink(true).setBold(true).setFontColor(Color::fromBgr(10193664));
    ws.range("C4:F4").setFill(Color::fromBgr(12632256));
    ws.range("A4:F9").setBorder(BorderIndex::Inside, LineStyle::Continuous, LineWeight::Thin);
    // The outline is set after the inside lines, so it wins on the range's outer edges.
    ws.range("A4:F9").setBorder(BorderIndex::Outline, LineStyle::Double, LineWeight::Thick);
    ws.range("C6:F6").setBorder(BorderIndex::EdgeBottom, LineStyle::Continuous, LineWeight::Hairline);
    // A colour alone keeps the thin inside line and only turns it white.
    ws.range("C7:F7").setBorderColor(BorderIndex::EdgeBottom, kWhite);
    ws.range("C8:F8").setBorder(BorderIndex::EdgeBottom, LineStyle::Continuous, LineWeight::Medium);
    ws.cell(7, 3).setNumber(0.25).setNumberFormat("0.0%");
    ws.setRowHeight(1, 39);
    ws.setRowHeight(5, 22.5);
    // Stored widths add cell padding: 10 × 7 = 70 px, (70 + 5) / 7 ≈ 10.71. Likewise 7.5 × 7 =
    // 52.5, which becomes 53 px, and (53 + 5) / 7 ≈ 8.29.
    ws.setColumnWidth(1, 10);
    ws.setColumnWidth(2, 7.5);
    ws.columns(4, 5).setHAlign(HAlign::Right);
    ws.cell(12, 4).setText("后写");
    auto pic = ws.insertPicture(3, 1, tinyPng());
    ASSERT_TRUE(pic);
    ws.setPictureSize(*pic, 60, 13.5);
    PageSetup& page = ws.pageSetup();
    page.paperSize = kPaperA4;
    page.orientation = Orientation::Landscape;
    page.fitToPages(1, 1);
    // 20 mm in inches is 0.787402. The margins fact lists left, right, top, bottom, header,
    // footer.
    page.leftMargin = page.rightMargin = 20 / 25.4;
    page.topMargin = page.headerMargin = 0.5;
    page.bottomMargin = page.footerMargin = 1.25;
    page.centerHorizontally = page.centerVertically = true;

    // The second sheet only sets paper and orientation. Gridlines and fit-to-page must stay at
    // their defaults.
    Worksheet& plain = book.addSheet();
    plain.cell(1, 1).setText("默认");
    plain.pageSetup().paperSize = kPaperA5;
    plain.pageSetup().orientation = Orientation::Portrait;

    const std::string file = home.path("格式.xlsx");
    ASSERT_TRUE(book.saveAs(file));
    const auto f = test::readSpreadsheetFacts(file);
    KARVELA_REQUIRE_FACTS(f);

    const struct {
        const char* fact;
    } expected[] = {
        {"S0 name 张老师"},
        {"S0 gridlines False"},
        {"S0 zoom 70"},
        {"S0 merge A1:F1"},
        {"S0 merge A4:A6"},
        {"S0!A1 font 楷体"},
        {"S0!A1 size 30"},
        {"S0!A1 halign center"},
        {"S0!A1 valign center"},
        {"S0!B2 halign centerContinuous"},
        {"S0!A2 italic"},
        {"S0!A4 value s 　　时间\\n\\n\\n　星期"},
        {"S0!A4 wrap"},
        {"S0!A4 halign left"},
        {"S0!A4 diagonalDown thin"},
        {"S0!B4 rotation 255"},
        {"S0!D5 shrink"},
        {"S0!D5 bold"},
        {"S0!D5 color 008B9B"},
        {"S0!E4 fill C0C0C0"},
        {"S0!C7 numfmt 0.0%"},
        {"S0!A4 border.top double auto"},
        {"S0!A4 border.left double auto"},
        {"S0!F9 border.right double auto"},
        {"S0!C9 border.bottom double auto"},
        {"S0!C5 border.left thin auto"},
        {"S0!D5 border.top thin auto"},
        {"S0!D6 border.bottom hair auto"},
        {"S0!D7 border.top hair auto"},  // the line below row 6 seen from row 7
        {"S0!D7 border.bottom thin FFFFFF"},
        {"S0!D8 border.bottom medium auto"},
        {"S0!1 height 39"},
        {"S0!5 height 22.5"},
        // Stored widths hold the cell padding: (whole pixels of 7 per character + 5) / 7.
        {"S0!A width 10.71"},
        {"S0!B width 8.29"},
        {"S0!D12 halign right"},  // a cell written after its column was formatted
        {"S0 paper 9"},
        {"S0 orientation landscape"},
        {"S0 fitToPage True"},
        {"S0 fit 1 1"},
        {"S0 margins 0.787402 0.787402 0.5 1.25 0.5 1.25"},
        {"S0 centered True True"},
        {"xl/drawings/drawing1.xml picture A 3 60.00 13.50"},
        {"S1 paper 11"},
        {"S1 orientation portrait"},
        {"S1 fitToPage False"},
        {"S1 gridlines True"},
    };
    for (const auto& e : expected) {
        const std::string fact = e.fact;
        // On failure, prints every fact sharing the expected fact's subject (the text before the
        // first space).
        EXPECT_TRUE(f.has(fact)) << "missing: " << fact << "\nfound:\n"
                                 << f.startingWith(fact.substr(0, fact.find(' ')) + " ");
    }
    // Lines are never drawn where none was asked for.
    EXPECT_FALSE(f.has("S0!A1 border.bottom thin auto"));
    // startingWith yields "" when no fact has that prefix, so row 10, below the outline, carries
    // no border at all.
    EXPECT_EQ(f.startingWith("S0!A10 border"), "");
}

TEST(XlsxRoundTrip, SavingReplacesTheOldFileOnlyWhenTheNewOneIsComplete) {
    TempHome home;
    const std::string file = home.path("课程表.xlsx");
    // An existing file of unrelated bytes must be replaced whole.
    test::writeFileBytes(file, "an older file");
    Workbook book;
    book.addSheet().cell(1, 1).setText("新");
    ASSERT_TRUE(book.saveAs(file));
    auto read = readFirstSheet(file);
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->text(1, 1), "新");
    // Only the target remains, so the save's temporary file was renamed over it or removed.
    EXPECT_EQ(filesIn(home.dir()), std::vector<std::string>{"课程表.xlsx"});  // no temporary file left

    // A workbook without sheets still makes a file every program opens.
    Workbook empty;
    ASSERT_TRUE(empty.saveAs(file));
    auto none = readFirstSheet(file);
    ASSERT_TRUE(none) << none.message();
    EXPECT_TRUE(none->cells().empty());

    // A folder that does not exist, and a name taken by a folder: refused, nothing changes.
    const Status missing = book.saveAs(home.path("没有/x.xlsx"));
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.message().find("无法保存表格文件“x.xlsx”"), std::string::npos) << missing.message();
    ::mkdir(home.path("占用.xlsx").c_str(), 0755);
    const Status taken = book.saveAs(home.path("占用.xlsx"));
    EXPECT_FALSE(taken);
    EXPECT_FALSE(store::fileExists(home.path("占用.xlsx")));
    auto names = filesIn(home.dir());
    // Sorted because readdir order is unspecified.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"占用.xlsx", "课程表.xlsx"}));
}

}  // namespace
}  // namespace karvela::spreadsheet
