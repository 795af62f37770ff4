// The in-memory workbook: what a range operation leaves in the sheet, read back
// through the sheet's own accessors.
#include <gtest/gtest.h>

#include "spreadsheet/workbook.h"

namespace karvela::spreadsheet {
namespace {

// A 2 x 3 pixel PNG (no resolution chunk: 96 dpi) and the same with 192 dpi.
std::string tinyPng(bool hiDpi) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += std::string("\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x03\x08\x02\0\0\0", 21) + std::string(4, '\0');
    if (hiDpi)  // 7559 pixels per metre, unit metre
        png += std::string("\0\0\0\x09pHYs\0\0\x1d\x87\0\0\x1d\x87\x01", 17) + std::string(4, '\0');
    png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png;
}

TEST(Workbook, SheetsGetFreeNamesAndRefuseBadOnes) {
    Workbook book;
    Worksheet& a = book.addSheet();
    Worksheet& b = book.addSheet();
    EXPECT_EQ(a.name(), "Sheet1");
    EXPECT_EQ(b.name(), "Sheet2");
    ASSERT_TRUE(a.setName("Sheet3"));
    EXPECT_EQ(book.addSheet().name(), "Sheet4");  // "Sheet3" is taken

    const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"初一(1)班;初一(2)班", true},
        {std::string(31, 'x'), true},
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一", true},  // 31 characters
        {"", false},
        {std::string(32, 'x'), false},
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二", false},
        {"a/b", false},
        {"a:b", false},
        {"[x]", false},
        {"x?", false},
        {"'x", false},
        {"x'", false},
        {"SHEET2", false},  // another sheet's name, letter case ignored
    };
    for (const auto& c : cases) {
        const Status st = a.setName(c.name);
        EXPECT_EQ(st.isOk(), c.ok) << c.name << ": " << st.message();
        if (!c.ok) {
            EXPECT_FALSE(st.message().empty());
        }
    }
    ASSERT_TRUE(b.setName("Sheet2"));  // its own name again
    EXPECT_FALSE(b.setZoom(5));
    EXPECT_TRUE(b.setZoom(70));
    EXPECT_EQ(b.zoom(), 70);
}

TEST(Workbook, ValuesAreReadBackAndTextIsCleaned) {
    Workbook book;
    Worksheet& ws = book.addSheet();
    ws.cell(1, 1).setText("课程表");
    ws.cell(1, 2).setNumber(2.5);
    ws.range("C1:D2").setText("x");
    ws.cell(3, 1).setText("bad\xff\xfe bytes\x01 and\ttab");
    ws.cell(4, 1).setFormula("=SUM(B1:B1)");
    EXPECT_EQ(ws.value(1, 1), CellValue::text("课程表"));
    EXPECT_EQ(ws.value(1, 2), CellValue::number(2.5));
    EXPECT_EQ(ws.value(2, 4), CellValue::text("x"));  // a range value fills every cell
    EXPECT_EQ(ws.value(3, 1).text(), "bad\xEF\xBF\xBD\xEF\xBF\xBD bytes and\ttab");
    EXPECT_EQ(ws.value(4, 1).kind(), ValueKind::Formula);
    EXPECT_TRUE(ws.value(9, 9).isEmpty());
    ws.cell(1, 1).setText("");
    EXPECT_TRUE(ws.value(1, 1).isEmpty());
    EXPECT_EQ(ws.usedRange()->a1(), "A1:D4");
}

TEST(Workbook, MergingKeepsTheFirstValueAndNeverOverlaps) {
    Workbook book;
    Worksheet& ws = book.addSheet();
    ws.range("A1:B2").setText("v");
    ws.range("A1:B2").merge();
    EXPECT_EQ(ws.value(1, 1).text(), "v");
    EXPECT_TRUE(ws.value(2, 2).isEmpty());  // the hidden cells lose their values
    EXPECT_TRUE(ws.range("B2:C3").isMerged());
    EXPECT_FALSE(ws.range("C1:C9").isMerged());
    EXPECT_EQ(ws.mergedArea(2, 1)->a1(), "A1:B2");

    ws.range("B2:C2").merge();  // overlaps A1:B2, which is dissolved
    ASSERT_EQ(ws.merges().size(), 1u);
    EXPECT_EQ(ws.merges()[0].a1(), "B2:C2");
    ws.range("E5").merge();  // a single cell stays unmerged
    EXPECT_EQ(ws.merges().size(), 1u);
    ws.range("A1:B3").unmerge();  // dissolves every area it touches
    EXPECT_TRUE(ws.merges().empty());
}

TEST(Workbook, BordersAreSharedBetweenNeighbours) {
    Workbook book;
    Worksheet& ws = book.addSheet();
    ws.range("B2:D4").setBorder(BorderIndex::Inside, LineStyle::Continuous, LineWeight::Thin);
    ws.range("B2:D4").setBorder(BorderIndex::Outline, LineStyle::Continuous, LineWeight::Thick);
    // The outer edge seen from inside and from the neighbour outside.
    EXPECT_EQ(ws.border(2, 2, Side::Top), BorderLine::continuous(LineWeight::Thick));
    EXPECT_EQ(ws.border(1, 2, Side::Bottom), BorderLine::continuous(LineWeight::Thick));
    EXPECT_EQ(ws.border(4, 4, Side::Right), BorderLine::continuous(LineWeight::Thick));
    EXPECT_EQ(ws.border(4, 5, Side::Left), BorderLine::continuous(LineWeight::Thick));
    // Inside lines, both ways, and nothing outside the range.
    EXPECT_EQ(ws.border(3, 3, Side::Left), BorderLine::continuous(LineWeight::Thin));
    EXPECT_EQ(ws.border(3, 2, Side::Right), BorderLine::continuous(LineWeight::Thin));
    EXPECT_EQ(ws.border(2, 3, Side::Bottom), BorderLine::continuous(LineWeight::Thin));
    EXPECT_FALSE(ws.border(1, 2, Side::Top).visible());
    EXPECT_FALSE(ws.border(2, 1, Side::Left).visible());

    // Weight 0 on the lower row's top edge removes the line between two rows.
    ws.range("B3:D3").setBorderWeight(BorderIndex::EdgeTop, LineWeight::None);
    EXPECT_FALSE(ws.border(2, 3, Side::Bottom).visible());
    // A colour alone keeps style and weight; on a missing line it makes a thin one.
    ws.range("B3:D3").setBorderColor(BorderIndex::EdgeBottom, kWhite);
    EXPECT_EQ(ws.border(4, 2, Side::Top), BorderLine::continuous(LineWeight::Thin, kWhite));
    ws.range("B2:D2").setBorderColor(BorderIndex::EdgeTop, Color::fromBgr(255));
    EXPECT_EQ(ws.border(2, 3, Side::Top), BorderLine::continuous(LineWeight::Thick, Color::hex(0xFF0000)));
    ws.range("B2:D2").setBorder(BorderIndex::EdgeTop, LineStyle::Double, LineWeight::Thick);
    EXPECT_EQ(ws.border(2, 3, Side::Top), (BorderLine{LineStyle::Double, LineWeight::Thick, Color::hex(0xFF0000)}));

    ws.range("A6:A8").merge().setBorder(BorderIndex::DiagonalDown, LineStyle::Continuous, LineWeight::Thin);
    EXPECT_TRUE(ws.style(6, 1).diagonalDown.visible());
    EXPECT_FALSE(ws.style(5, 1).diagonalDown.visible());
}

TEST(Workbook, WholeRowsColumnsAndSheetPassTheirLookOn) {
    Workbook book;
    Worksheet& ws = book.addSheet();
    ws.cell(2, 3).setText("before");
    ws.columns(1, 5).setHAlign(HAlign::Center);
    ws.column(6).setHAlign(HAlign::Left);
    ws.row(4).setBold(true);
    // Existing cells take the format; cells written later start from it.
    EXPECT_EQ(ws.style(2, 3).hAlign, HAlign::Center);
    ws.cell(9, 2).setText("after");
    EXPECT_EQ(ws.style(9, 2).hAlign, HAlign::Center);
    EXPECT_EQ(ws.style(9, 6).hAlign, HAlign::Left);
    EXPECT_TRUE(ws.style(4, 8).bold);
    EXPECT_FALSE(ws.style(9, 2).bold);
    // The whole sheet reaches rows, columns and cells alike.
    ws.range(CellRange::of(1, 1, kMaxRows, kMaxColumns)).setFontSize(12);
    EXPECT_EQ(ws.style(2, 3).fontSize, 12);
    EXPECT_EQ(ws.style(4, 100).fontSize, 12);
    EXPECT_EQ(ws.style(500, 500).fontSize, 12);
    EXPECT_EQ(ws.style(500, 2).hAlign, HAlign::Center);
    // Borders and values on whole columns stay inside the used part of the sheet.
    ws.column(2).setBorder(BorderIndex::EdgeLeft, LineStyle::Continuous, LineWeight::Thin);
    EXPECT_TRUE(ws.border(9, 2, Side::Left).visible());
    EXPECT_FALSE(ws.border(10, 2, Side::Left).visible());
}

TEST(Workbook, CopyingARangeCarriesValuesFormatsLinesAndMerges) {
    Workbook book;
    Worksheet& ws = book.addSheet();
    ws.range("A1:C1").merge().setText("课　　程　　表");
    ws.range("A1:C1").setFontSize(30).setBold(true);
    ws.range("A2:C3").setBorder(BorderIndex::Outline, LineStyle::Double, LineWeight::Thick);
    ws.cell(3, 2).setNumber(7);
    ws.setRowHeight(1, 39);
    ws.cell(6, 1).setText("old");   // inside the target: cleared
    ws.range("A5:B5").merge();      // overlaps the target: dissolved

    ws.rows(1, 3).copyTo(5, 1);
    EXPECT_EQ(ws.value(5, 1).text(), "课　　程　　表");
    EXPECT_TRUE(ws.value(6, 1).isEmpty());
    EXPECT_EQ(ws.value(7, 2), CellValue::number(7));
    EXPECT_EQ(ws.style(5, 2).fontSize, 30);
    EXPECT_EQ(ws.mergedArea(5, 3)->a1(), "A5:C5");
    EXPECT_EQ(ws.border(6, 1, Side::Top), (BorderLine{LineStyle::Double, LineWeight::Thick, kBlack}));
    EXPECT_EQ(ws.border(7, 3, Side::Right), (BorderLine{LineStyle::Double, LineWeight::Thick, kBlack}));
    EXPECT_EQ(ws.rowHeight(5), kDefaultRowHeight);  // heights stay: callers copy them
    EXPECT_EQ(ws.merges().size(), 2u);
    // The source is untouched.
    EXPECT_EQ(ws.mergedArea(1, 2)->a1(), "A1:C1");
    EXPECT_EQ(ws.value(3, 2), CellValue::number(7));

    // Side by side, overlapping its own source.
    ws.range("A1:C3").copyTo(1, 2);
    EXPECT_EQ(ws.value(1, 2).text(), "课　　程　　表");
    EXPECT_EQ(ws.value(3, 3), CellValue::number(7));
    EXPECT_EQ(ws.mergedArea(1, 4)->a1(), "B1:D1");
    EXPECT_FALSE(ws.mergedArea(1, 1));
}

TEST(Workbook, SizesAreReadBackAndAutoFitFollowsTheText) {
    Workbook book;
    Worksheet& ws = book.addSheet();
    EXPECT_EQ(ws.rowHeight(3), kDefaultRowHeight);
    EXPECT_EQ(ws.columnWidth(3), kDefaultColumnWidth);
    ws.rows(2, 3).setRowHeight(22);
    ws.column(4).setColumnWidth(7.5);
    ws.setColumnWidth(5, 900);
    EXPECT_EQ(ws.rowHeight(3), 22);
    EXPECT_EQ(ws.columnWidth(4), 7.5);
    EXPECT_EQ(ws.columnWidth(5), 255);

    ws.cell(1, 1).setText("张三");
    ws.cell(1, 2).setText("ab");
    ws.cell(2, 2).setText("初一(1)班【语文】5节");
    ws.cell(1, 3).setNumber(12.5);
    ws.range("A3:C3").merge().setText("一段很长很长很长很长很长很长很长的合并标题");
    ws.cell(4, 6).setText("短");
    ws.cell(4, 6).setFontSize(22);
    ws.autoFitColumns();
    EXPECT_GT(ws.columnWidth(2), ws.columnWidth(1));  // the longest text decides
    EXPECT_GT(ws.columnWidth(1), ws.columnWidth(3) - 2);
    EXPECT_LT(ws.columnWidth(1), 10);                 // the merged title is left out
    EXPECT_EQ(ws.columnWidth(4), 7.5);                // no values: untouched
    EXPECT_GT(ws.columnWidth(6), 4);                  // a big font widens
}

TEST(Workbook, PicturesStartAtTheirNaturalSize) {
    Workbook book;
    Worksheet& ws = book.addSheet();
    auto plain = ws.insertPicture(3, 1, tinyPng(false));
    ASSERT_TRUE(plain) << plain.message();
    auto sharp = ws.insertPicture(3, 5, tinyPng(true));
    ASSERT_TRUE(sharp) << sharp.message();
    EXPECT_DOUBLE_EQ(ws.pictures()[0].width, 2 * 72.0 / 96);
    EXPECT_DOUBLE_EQ(ws.pictures()[0].height, 3 * 72.0 / 96);
    EXPECT_NEAR(ws.pictures()[1].width, 2 * 72.0 / 192, 0.01);
    ws.setPictureSize(*plain, 40, 13.5);
    EXPECT_EQ(ws.pictures()[0].width, 40);
    EXPECT_EQ(ws.pictures()[0].height, 13.5);
    EXPECT_FALSE(ws.insertPicture(1, 1, "GIF89a"));
    EXPECT_FALSE(ws.insertPicture(1, 1, ""));
    EXPECT_EQ(ws.pictures().size(), 2u);
}

TEST(Workbook, FileNamesEndInXlsx) {
    EXPECT_EQ(withXlsxExtension("课程表2024.9.1  8.05"), "课程表2024.9.1  8.05.xlsx");
    EXPECT_EQ(withXlsxExtension("/tmp/a.xls"), "/tmp/a.xlsx");
    EXPECT_EQ(withXlsxExtension("a.XLS"), "a.XLSx");
    EXPECT_EQ(withXlsxExtension("a.xlsx"), "a.xlsx");
    EXPECT_EQ(withXlsxExtension("a.xls.bak"), "a.xls.bak.xlsx");
}

}  // namespace
}  // namespace karvela::spreadsheet
