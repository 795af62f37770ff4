// Column letters and A1 references.
#include <gtest/gtest.h>

#include "spreadsheet/cell_ref.h"

namespace karvela::spreadsheet {
namespace {

// The table sits on each point where the letter count rolls over (Z to AA at 26/27, AZ to BA at
// 52/53, ZZ to AAA at 702/703) and on XFD, column 16384, and every case is checked in both
// directions.
TEST(CellRef, ColumnLettersRoundTripAtEveryLetterBoundary) {
    const struct {
        int column;
        const char* letters;
    } cases[] = {{1, "A"},     {2, "B"},     {26, "Z"},     {27, "AA"},     {52, "AZ"},    {53, "BA"},
                 {702, "ZZ"},  {703, "AAA"}, {16384, "XFD"}};
    for (const auto& c : cases) {
        EXPECT_EQ(colTilStr(c.column), c.letters) << c.column;
        EXPECT_EQ(columnNumber(c.letters), c.column) << c.letters;
    }
    // Every column survives the round trip.
    for (int n = 1; n <= kMaxColumns; ++n) ASSERT_EQ(columnNumber(colTilStr(n)), n);
    // Numbers below 1 give an empty string rather than letters.
    EXPECT_EQ(colTilStr(0), "");
    EXPECT_EQ(colTilStr(-3), "");
    // Lowercase is accepted: ab reads as 1 × 26 + 2 = 28.
    EXPECT_EQ(columnNumber("ab"), 28);
    // Each of these yields 0: empty text, a digit, XFE one past the last column, four letters, a
    // non-ASCII letter and a sign.
    for (const char* bad : {"", "A1", "XFE", "AAAA", "Ä", "-"}) EXPECT_EQ(columnNumber(bad), 0) << bad;
}

TEST(CellRef, ParsesReferencesInEveryForm) {
    const struct {
        const char* text;
        CellRange expected;
    } cases[] = {
        {"B3", CellRange::cell(3, 2)},
        {"a1:c4", CellRange::of(1, 1, 4, 3)},
        {"$A$1:$C$4", CellRange::of(1, 1, 4, 3)},
        {"C4:A1", CellRange::of(1, 1, 4, 3)},  // corners in any order
        {"A:C", CellRange::columns(1, 3)},
        {"3:5", CellRange::rows(3, 5)},
        {"$3:$5", CellRange::rows(3, 5)},
        {"XFD1048576", CellRange::cell(kMaxRows, kMaxColumns)},
    };
    for (const auto& c : cases) {
        const auto r = CellRange::parse(c.text);
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(*r, c.expected) << c.text;
    }
    // Each rejected text breaks one rule: row 0, column XFE, row 1048577, a missing or mismatched
    // corner, rows mixed with columns, a third corner or a leading space.
    for (const char* bad : {"", "A", "1", "A0", "XFE1", "A1048577", "A1:", ":B2", "A1:3", "A:3", "1A", "A1B2",
                            "A-1", "A1:B2:C3", " A1"})
        EXPECT_FALSE(CellRange::parse(bad)) << bad;
}

TEST(CellRef, RangesKnowTheirShape) {
    const CellRange r = *CellRange::parse("B2:D5");
    EXPECT_EQ(r.a1(), "B2:D5");
    EXPECT_EQ(CellRange::cell(7, 28).a1(), "AB7");
    // B2:D5 spans rows 2 to 5 and columns B to D, so 4 by 3; contains takes row then column, and
    // D5:F9 meets it only at D5, while E1:F9 starts one column past D.
    EXPECT_EQ(r.rowCount(), 4);
    EXPECT_EQ(r.columnCount(), 3);
    EXPECT_TRUE(r.contains(5, 4));
    EXPECT_FALSE(r.contains(6, 4));
    EXPECT_TRUE(r.intersects(*CellRange::parse("D5:F9")));
    EXPECT_FALSE(r.intersects(*CellRange::parse("E1:F9")));
    EXPECT_TRUE(CellRange::rows(2, 3).isWholeRows());
    EXPECT_FALSE(CellRange::rows(2, 3).isWholeColumns());
    EXPECT_TRUE(CellRange::columns(1, 1).isWholeColumns());
}

}  // namespace
}  // namespace karvela::spreadsheet
