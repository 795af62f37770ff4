// The class, teacher and room timetable export: the frames of both layouts
// under every placement of a public period, with and without an evening and
// times; the fill rules on a small school; two tables on a sheet; budgets,
// names, page setup and cancelling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "output/timetable_export.h"
#include "spreadsheet/range.h"

namespace karvela::output {
namespace {

using spreadsheet::LineWeight;
using spreadsheet::Side;
using spreadsheet::Workbook;
using spreadsheet::Worksheet;

// Scans columns 1 through lastColumn of one row and returns the first column whose text equals the
// given text. It returns 0 when nothing matches, which can never be a real column because columns
// start at 1.
int findInRow(const Worksheet& ws, int row, const std::string& text, int lastColumn) {
    for (int c = 1; c <= lastColumn; ++c)
        if (test::textAt(ws, row, c) == text) return c;
    return 0;
}
// The same scan down one column over rows 1 through lastRow, returning the first matching row or 0
// when there is none.
int findInColumn(const Worksheet& ws, int column, const std::string& text, int lastRow) {
    for (int r = 1; r <= lastRow; ++r)
        if (test::textAt(ws, r, column) == text) return r;
    return 0;
}

// The expected values follow the pattern in the comment below. Hw takes the first two margins off
// 210, and Ht takes them off 297. Ww takes the last two off 297, and Wt takes them off 210. Each
// result is rounded half to even, so with zero margins Ww is 297*119/277 = 127.6, which becomes
// 128.
TEST(SizeBudgets, FromTheMarginsWithHalvesToEven) {
    struct Case {
        Margins m;
        SizeBudgets expect;
    };
    // (210-20-30)*2 = 320; 257*119/277 = 110.4; 247*600/277 = 535.02; 170*74/190 = 66.2.
    // 169.75*2 = 339.5 rounds to 340 and 169.25*2 = 338.5 to 338 (both to even).
    const std::vector<Case> cases = {
        {{20, 30, 20, 20}, {320, 110, 535, 66}},
        {{20.25, 20, 20, 20}, {340, 110, 556, 66}},
        {{20.75, 20, 20, 20}, {338, 110, 555, 66}},
        {{0, 0, 0, 0}, {420, 128, 643, 82}},
    };
    for (const Case& c : cases) {
        const SizeBudgets b = sizeBudgets(c.m);
        // Each case has a different first margin, so streaming it names the failing case.
        EXPECT_EQ(b.Hw, c.expect.Hw) << c.m.top;
        EXPECT_EQ(b.Ww, c.expect.Ww) << c.m.top;
        EXPECT_EQ(b.Ht, c.expect.Ht) << c.m.top;
        EXPECT_EQ(b.Wt, c.expect.Wt) << c.m.top;
    }
}

// The codes are case-sensitive: "a4" gives nullptr just as the unoffered "A3" does.
TEST(PaperArrangements, CodesAndPrintableArea) {
    EXPECT_EQ(paperArrangement("A4L2")->tablesPerSheet, 2);
    EXPECT_TRUE(paperArrangement("A4L2")->sideBySide);
    EXPECT_FALSE(paperArrangement("A4L")->sideBySide);
    EXPECT_TRUE(paperArrangement("A52")->tall);
    EXPECT_EQ(paperArrangement("A5")->paperSize, spreadsheet::kPaperA5);
    EXPECT_EQ(paperArrangement("A3"), nullptr) << "A3 is the masters' paper only";
    EXPECT_EQ(paperArrangement("a4"), nullptr);
    EXPECT_TRUE(leavesPrintableArea({20, 30, 20, 20}, 297, 210));
    // A margin sum equal to the page dimension leaves no printable area. Only a strictly smaller
    // sum passes, as the 147 and 146 pair below shows against 297.
    EXPECT_FALSE(leavesPrintableArea({110, 100, 20, 20}, 297, 210)) << "top + bottom = the height";
    EXPECT_FALSE(leavesPrintableArea({20, 30, 150, 147}, 297, 210));
    EXPECT_TRUE(leavesPrintableArea({20, 30, 150, 146}, 297, 210));
}

// ---- frames -------------------------------------------------------------------------

struct FrameCase {
    const char* name;
    // layout 1 puts the days down the rows and layout 2 puts the periods down the rows. mor, aft
    // and nig are the morning, afternoon and evening period counts.
    int layout, mor, aft, nig;
    int publicAt;  // -1: none, else the gap (0 before period 1, k after period k)
    // Passed on as printTimes.
    bool times;
};

class Frame : public ::testing::TestWithParam<FrameCase> {};

// Builds a three-day school with one class and gives each period the time text "时i". An optional
// public period goes into the gap publicAt. It then exports the class and checks every merge,
// label, size and border of the frame.
TEST_P(Frame, MergesPositionsAndSizes) {
    const FrameCase& fc = GetParam();
    test::LoadedTimetable t;
    t.b.weekdays({1, 2, 3}).periods(fc.mor, fc.aft, fc.nig).grade("初一", {"一班"});
    t.b.subject("语文", 10).teacher("王").assign(1, 1, 1, 10);
    // N counts all periods and D the days. P is 1 when a public period adds a column or row.
    const int N = fc.mor + fc.aft + fc.nig, D = 3, P = fc.publicAt >= 0 ? 1 : 0;
    for (int i = 1; i <= N; ++i)
        t.b.db().exec("INSERT INTO timebd(jieid, jietime, JieName) VALUES(?1, ?2, '')", i, "时" + std::to_string(i));
    if (fc.publicAt >= 0)
        t.b.db().exec("INSERT INTO publictimebd(beforjie, timestr, timetxt) VALUES(?1, '课间操', '09:40～10:00')", fc.publicAt);
    // Loading happens after the raw inserts so the loaded timetable sees the period and public
    // times.
    t.load();

    TimetableExportOptions o;
    o.layout = fc.layout;
    o.printTimes = fc.times;
    o.subtitle = "副标题";
    o.note = "底注";
    o.blankText = "空";  // the class has no lessons: every period slot takes it, no public period does
    TimetableExport exporter(*t.s, o);
    Workbook book;
    // The three lists are classes, teachers and rooms, so only class 1 is exported here.
    auto summary = exporter.build(book, {{1}, {}, {}});
    ASSERT_TRUE(summary) << summary.message();
    const Worksheet& ws = book.sheet(0);
    // Read after build, these give the extent of the frame just drawn.
    const int Lc = exporter.lastColumn(), Lr = exporter.lastRow();
    // The budgets come from the same margins the exporter uses, so the expected sizes track its
    // defaults.
    const SizeBudgets budget = sizeBudgets(o.margins);
    EXPECT_FALSE(ws.gridlines());

    if (fc.layout == 1) {
        // One label column, one column per period, and one more for a public period.
        ASSERT_EQ(Lc, 1 + N + P);
        // Rows 1–6 form the header: title, subtitle, names, half-day titles, period numbers and
        // times. Each day then takes two rows from row 7, so three days give 12, and the note
        // lands on row 2D + 7, one past Lr.
        ASSERT_EQ(Lr, 2 * D + 6);
        // Period i sits in column 1 + i, shifted right by one once the public gap lies before it.
        // With publicAt 4, period 5 goes to column 7 and the public period takes column 6.
        auto col = [&](int i) { return 1 + i + (fc.publicAt >= 0 && fc.publicAt < i ? 1 : 0); };
        // Gap 0 puts the public column at 2, ahead of period 1.
        const int pc = 2 + fc.publicAt;
        EXPECT_TRUE(test::mergedExactly(ws, 1, 1, 1, Lc));
        EXPECT_EQ(test::textAt(ws, 1, 1), kTimetableTitle);
        EXPECT_TRUE(test::mergedExactly(ws, 2, 1, 2, Lc));
        EXPECT_EQ(test::textAt(ws, 3, Lc), t.m.BanName[1]);
        // Rows 4–6 of column 1 form the corner cell that carries the diagonal.
        EXPECT_TRUE(test::mergedExactly(ws, 4, 1, 6, 1));
        EXPECT_EQ(ws.style(4, 1).diagonalDown.weight, LineWeight::Thin);
        EXPECT_EQ(test::textAt(ws, 2 * D + 7, 1), "底注");
        for (int i = 1; i <= N; ++i) {
            EXPECT_EQ(test::textAt(ws, 5, col(i)), "第" + std::to_string(i) + "节") << i;
            // With times, row 6 holds each period's time and the heading stays unmerged. Without
            // times, the heading covers both rows.
            if (fc.times) {
                EXPECT_EQ(test::textAt(ws, 6, col(i)), "时" + std::to_string(i));
                EXPECT_FALSE(ws.mergedArea(5, col(i)));
            } else {
                EXPECT_TRUE(test::mergedExactly(ws, 5, col(i), 6, col(i))) << i;
            }
        }
        // The half-day titles: the afternoon opens with a public period that follows the morning.
        const int am = findInRow(ws, 4, "上　　午", Lc), pm = findInRow(ws, 4, "下　　午", Lc);
        const int eve = findInRow(ws, 4, "晚　　习", Lc);
        EXPECT_EQ(am, 2);
        // When the public period comes straight after the morning, the afternoon title starts on
        // the public column. Otherwise it starts on the first afternoon period. In
        // day_rows_public_before_first, with mor 3 and publicAt 0, the title falls at col(4) = 6.
        EXPECT_EQ(pm, fc.publicAt == fc.mor ? pc : col(fc.mor + 1));
        EXPECT_EQ(eve != 0, fc.nig > 0);
        ASSERT_TRUE(ws.mergedArea(4, am));
        // The morning title stops one column before the afternoon title starts.
        EXPECT_EQ(ws.mergedArea(4, am)->lastColumn, pm - 1);
        if (fc.publicAt >= 0) {
            // With times, the public column splits into its time on rows 5–6, broken into three
            // lines, and its name below. Without times, one merge runs from row 5 to the last row.
            if (fc.times) {
                EXPECT_TRUE(test::mergedExactly(ws, 5, pc, 6, pc));
                EXPECT_EQ(test::textAt(ws, 5, pc), "09:40\n～\n10:00");
                EXPECT_TRUE(test::mergedExactly(ws, 7, pc, Lr, pc));
                EXPECT_EQ(test::textAt(ws, 7, pc), "课间操");
            } else {
                EXPECT_TRUE(test::mergedExactly(ws, 5, pc, Lr, pc));
                EXPECT_EQ(test::textAt(ws, 5, pc), "课间操");
            }
            EXPECT_EQ(ws.style(5, pc).orientation, spreadsheet::kOrientationStacked);
            EXPECT_TRUE(ws.style(5, pc).wrap);
            EXPECT_DOUBLE_EQ(ws.columnWidth(pc) * 2, ws.columnWidth(col(1))) << "exactly half, not truncated";
        }
        // The public column counts as half a period column. For Ww 110 with nine periods and a
        // public period, the width is trunc(116 / 9.5) = 12.
        EXPECT_DOUBLE_EQ(ws.columnWidth(col(1)), std::trunc((budget.Ww + 6) / (N + P / 2.0)));
        // The last slot of day 1 spans rows 7–8 and takes the filler text.
        EXPECT_EQ(test::textAt(ws, 7, col(N)), "空");
        EXPECT_TRUE(test::mergedExactly(ws, 7, col(N), 8, col(N)));
        for (int d = 1; d <= D; ++d) {
            EXPECT_EQ(test::textAt(ws, 2 * d + 5, 1), t.m.WeekName[d]);
            EXPECT_TRUE(test::mergedExactly(ws, 2 * d + 5, 1, 2 * d + 6, 1));
            // The three days share the height budget, so each day's two rows together get trunc(Hw
            // / 3).
            EXPECT_DOUBLE_EQ(ws.rowHeight(2 * d + 5) + ws.rowHeight(2 * d + 6), std::trunc(budget.Hw / 3.0));
            EXPECT_EQ(ws.style(2 * d + 5, col(1)).fontSize, 16);
            EXPECT_EQ(ws.style(2 * d + 6, col(1)).fontSize, 10);
            EXPECT_FALSE(ws.border(2 * d + 6, col(1), Side::Top).visible())
                << "the two lines of a lesson read as one cell";
        }
        // The header's bottom edge and the frame's outer right edge use the medium outline.
        EXPECT_EQ(ws.border(6, 2, Side::Bottom).weight, LineWeight::Medium) << "under the header, outer style";
        EXPECT_EQ(ws.border(Lr, Lc, Side::Right).weight, LineWeight::Medium);
    } else {
        // Column 1 holds the half-day titles, columns 2–3 the period labels and times, and each
        // day takes one column from column 4.
        ASSERT_EQ(Lc, D + 3);
        // Rows 1–4 are header and each period takes two rows from row 5. A public period takes a
        // single row, so it adds only P.
        ASSERT_EQ(Lr, 2 * N + P + 4);
        // With publicAt 4, period 5 starts on row 14 and the public row is 13.
        auto row = [&](int i) { return 5 + 2 * (i - 1) + (fc.publicAt >= 0 && fc.publicAt < i ? 1 : 0); };
        const int pr = 5 + 2 * fc.publicAt;
        EXPECT_TRUE(test::mergedExactly(ws, 1, 1, 1, Lc));
        EXPECT_TRUE(test::mergedExactly(ws, 4, 1, 4, 3));
        EXPECT_EQ(test::textAt(ws, 3, Lc), t.m.BanName[1]);
        EXPECT_EQ(test::textAt(ws, Lr + 1, 1), "底注");
        for (int d = 1; d <= D; ++d) EXPECT_EQ(test::textAt(ws, 4, 3 + d), t.m.WeekName[d]);
        for (int i = 1; i <= N; ++i) {
            EXPECT_EQ(test::textAt(ws, row(i), 2), "第" + std::to_string(i) + "节") << i;
            if (fc.times) {
                // With times, the label fills columns 2–3 on the first row and the time fills them
                // on the second. The white bottom border hides the line between the two.
                EXPECT_TRUE(test::mergedExactly(ws, row(i), 2, row(i), 3));
                EXPECT_TRUE(test::mergedExactly(ws, row(i) + 1, 2, row(i) + 1, 3));
                EXPECT_EQ(test::textAt(ws, row(i) + 1, 2), "时" + std::to_string(i));
                EXPECT_EQ(ws.border(row(i), 2, Side::Bottom).color, spreadsheet::kWhite);
            } else {
                EXPECT_TRUE(test::mergedExactly(ws, row(i), 2, row(i) + 1, 3)) << i;
            }
        }
        // In this layout the half-day titles run down column 1 with a blank line between their
        // characters.
        const int am = findInColumn(ws, 1, "上\n\n午", Lr), pm = findInColumn(ws, 1, "下\n\n午", Lr);
        EXPECT_EQ(am, 5);
        EXPECT_EQ(pm, fc.publicAt == fc.mor ? pr : row(fc.mor + 1));
        EXPECT_EQ(findInColumn(ws, 1, "晚\n\n习", Lr) != 0, fc.nig > 0);
        ASSERT_TRUE(ws.mergedArea(am, 1));
        EXPECT_EQ(ws.mergedArea(am, 1)->lastRow, pm - 1);
        if (fc.publicAt >= 0) {
            // With times, the public row splits into the time under the label columns and the name
            // across the day columns. Without times, the name spans column 2 to the last column.
            if (fc.times) {
                EXPECT_TRUE(test::mergedExactly(ws, pr, 2, pr, 3));
                EXPECT_EQ(test::textAt(ws, pr, 2), "09:40～10:00");
                EXPECT_TRUE(test::mergedExactly(ws, pr, 4, pr, Lc));
                EXPECT_EQ(test::textAt(ws, pr, 4), "课间操");
            } else {
                EXPECT_TRUE(test::mergedExactly(ws, pr, 2, pr, Lc));
                EXPECT_EQ(test::textAt(ws, pr, 2), "课间操");
            }
            EXPECT_DOUBLE_EQ(ws.rowHeight(pr), ws.rowHeight(row(1)));
        }
        // The three day columns share the width budget equally, truncated.
        EXPECT_DOUBLE_EQ(ws.columnWidth(4), std::trunc(budget.Ww / 3.0));
        EXPECT_EQ(test::textAt(ws, row(N), 3 + D), "空");
        EXPECT_TRUE(test::mergedExactly(ws, row(N), 3 + D, row(N) + 1, 3 + D));
        EXPECT_DOUBLE_EQ(ws.rowHeight(4), 50);
        EXPECT_EQ(ws.border(Lr, Lc, Side::Bottom).weight, LineWeight::Medium);
    }
}

// Together the cases cover each layout with no public period, one before period 1, one after the
// morning, and one after the afternoon (mor 2 + aft 2 = 4), with evenings and times both on and
// off. The test name comes from the case name.
INSTANTIATE_TEST_SUITE_P(
    LayoutsEveningsPublicPeriodsTimes, Frame,
    ::testing::Values(FrameCase{"day_rows_plain", 1, 4, 3, 0, -1, false},
                      FrameCase{"day_rows_evening_public_after_morning_times", 1, 4, 3, 2, 4, true},
                      FrameCase{"day_rows_public_before_first_times", 1, 3, 2, 0, 0, true},
                      FrameCase{"day_rows_evening_public_after_afternoon", 1, 2, 2, 2, 4, false},
                      FrameCase{"period_rows_public_after_morning", 2, 4, 3, 0, 4, false},
                      FrameCase{"period_rows_evening_public_after_morning_times", 2, 4, 3, 2, 4, true},
                      FrameCase{"period_rows_public_before_first", 2, 3, 3, 0, 0, false},
                      FrameCase{"period_rows_evening_times", 2, 2, 2, 2, -1, true}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// ---- fill rules --------------------------------------------------------------------

struct Filled {
    // Every test that uses Filled gets its own copy of the fixture school, loaded once.
    test::LoadedTimetable t;
    Workbook book;
    Filled() {
        test::buildExportSchool(t.b);
        t.load();
    }
    // Builds one selection into the fixture's book and returns its first sheet. It uses EXPECT
    // rather than ASSERT, so a refused build still returns and the later checks report too.
    const Worksheet& run(TimetableExportOptions o, TimetableSelection sel) {
        auto summary = TimetableExport(*t.s, o).build(book, sel);
        EXPECT_TRUE(summary) << summary.message();
        return book.sheet(0);
    }
};

// Layout 1 of the fixture (two days, four periods): day d's lines are rows
// 2d + 5 and 2d + 6; period i is column i + 1.
TEST(TimetableFill, ClassTableWithBothLines) {
    Filled f;
    TimetableExportOptions o;
    o.blankText = "自习";
    o.coloured = true;
    o.subjectColours = {0, 255, 0, 0, 0};  // 语文: 255 as blue-green-red is red
    const Worksheet& ws = f.run(o, {{1}, {}, {}});
    struct Case {
        const char* what;
        int row, column;
        std::string first, second;
        bool merged;
    };
    // Each case gives the slot's two lines and whether those two rows are merged into one cell.
    const std::vector<Case> cases = {
        {"a lesson", 7, 2, "语文", "(王)", false},
        {"a combined lesson", 7, 3, "数学(合)", "(李)", false},
        {"a first half alone", 7, 4, "体育(赵)", " ", false},
        {"two halves", 7, 5, "美术(钱)", "体育(赵)", false},
        {"a fixed activity once", 9, 2, "班会", "", true},
        {"a fixed free period: nothing, no filler", 9, 3, "", "", false},
        {"an empty slot takes the filler", 9, 4, "自习", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(test::textAt(ws, c.row, c.column), c.first);
        EXPECT_EQ(test::textAt(ws, c.row + 1, c.column), c.second);
        EXPECT_EQ(test::mergedExactly(ws, c.row, c.column, c.row + 1, c.column), c.merged);
    }
    // Colours go through the blue-green-red order of the stored value.
    EXPECT_EQ(ws.style(7, 2).fill, spreadsheet::Color::hex(0xFF0000));
    // The colour fills both lines of a lesson.
    EXPECT_EQ(ws.style(8, 2).fill, spreadsheet::Color::hex(0xFF0000));
    EXPECT_FALSE(ws.style(7, 3).fill) << "a subject without a colour";
    EXPECT_EQ(ws.style(8, 4).fill, spreadsheet::kWhite) << "the empty half of a split slot is white";
    // A split slot: both rows in the second-line font with a hairline between them.
    EXPECT_EQ(ws.style(7, 4).fontSize, 10);
    EXPECT_EQ(ws.border(7, 4, Side::Bottom).weight, LineWeight::Hairline);
    // An ordinary lesson shows no line between its two rows, unlike a split slot.
    EXPECT_FALSE(ws.border(7, 2, Side::Bottom).visible());
    // "自动换行" (the default overflow) on every slot.
    EXPECT_TRUE(ws.style(7, 2).wrap);
    EXPECT_FALSE(ws.style(7, 2).shrink);
    // A single-table sheet is named after its class.
    EXPECT_EQ(ws.name(), f.t.m.BanName[1]);
}

// With only one line shown, a plain or combined lesson fills its slot as one merged cell. A split
// slot still keeps its two halves in separate rows.
TEST(TimetableFill, OneLineShown) {
    struct Case {
        bool first, second;
        std::string lesson, combined, split1, split2;
    };
    const std::vector<Case> cases = {
        {true, false, "语文", "数学(合)", "美术", "体育"},
        {false, true, "王", "李(合)", "钱", "赵"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lesson);
        // A fresh fixture per case keeps each build on an empty book.
        Filled f;
        TimetableExportOptions o;
        o.showFirst = c.first;
        o.showSecond = c.second;
        const Worksheet& ws = f.run(o, {{1}, {}, {}});
        EXPECT_EQ(test::textAt(ws, 7, 2), c.lesson);
        EXPECT_TRUE(test::mergedExactly(ws, 7, 2, 8, 2));
        EXPECT_EQ(test::textAt(ws, 7, 3), c.combined);
        EXPECT_EQ(test::textAt(ws, 7, 5), c.split1);
        EXPECT_EQ(test::textAt(ws, 8, 5), c.split2);
        EXPECT_FALSE(ws.mergedArea(7, 5)) << "a split slot is unmerged";
    }
}

TEST(TimetableFill, TeacherAndRoomTables) {
    Filled f;
    TimetableExportOptions o;
    o.blankText = "自习";
    o.teacherCount = true;
    Workbook& book = f.book;
    // Four teachers and one room give five sheets: the teachers in selection order, then the room.
    auto summary = TimetableExport(*f.t.s, o).build(book, {{}, {1, 2, 3, 4}, {1}});
    ASSERT_TRUE(summary) << summary.message();
    ASSERT_EQ(book.sheetCount(), 5);
    const Worksheet& wang = book.sheet(0);
    const Worksheet& li = book.sheet(1);
    const Worksheet& zhao = book.sheet(2);
    const Worksheet& qian = book.sheet(3);
    const Worksheet& room = book.sheet(4);
    // Layout 1 with the fixture's four periods ends at column 1 + 4.
    const int Lc = 5;
    EXPECT_EQ(test::textAt(wang, 3, Lc), "王(1节)");
    EXPECT_EQ(test::textAt(li, 3, Lc), "李(1节)");
    EXPECT_EQ(test::textAt(zhao, 3, Lc), "赵(1节)") << "two halves make one";
    EXPECT_EQ(test::textAt(qian, 3, Lc), "钱(0.5节)");
    // The sheet takes the same name, count included, as the name cell.
    EXPECT_EQ(qian.name(), "钱(0.5节)");
    EXPECT_EQ(test::textAt(wang, 7, 2), "语文");
    // On a teacher table the second line names the class in parentheses.
    EXPECT_EQ(test::textAt(wang, 8, 2), "(" + f.t.m.BanName[1] + ")");
    // A combined lesson lists its classes without grade words or parentheses.
    EXPECT_EQ(test::textAt(li, 7, 3), "数学");
    EXPECT_EQ(test::textAt(li, 8, 3), "一;二");
    EXPECT_EQ(test::textAt(zhao, 7, 4), "体育(" + f.t.m.BanName[1] + ")");
    // The teacher's empty second half holds a single space.
    EXPECT_EQ(test::textAt(zhao, 8, 4), " ");
    EXPECT_EQ(test::textAt(zhao, 7, 5), "") << "the teacher's first half is empty";
    EXPECT_EQ(test::textAt(zhao, 8, 5), "体育(" + f.t.m.BanName[1] + ")");
    for (int c = 2; c <= 5; ++c) EXPECT_EQ(test::textAt(wang, 9, c), "") << "no filler on teacher tables";
    // The room: both halves of every class's slot.
    EXPECT_EQ(test::textAt(room, 3, Lc), "操场");
    // A room cell shows the subject, a space and the class, and spans both lines.
    EXPECT_EQ(test::textAt(room, 7, 4), "体育 " + f.t.m.BanName[1]);
    EXPECT_EQ(test::textAt(room, 7, 5), "体育 " + f.t.m.BanName[1]);
    EXPECT_TRUE(test::mergedExactly(room, 7, 4, 8, 4));
    EXPECT_EQ(test::textAt(room, 7, 2), "");
    EXPECT_EQ(test::textAt(room, 9, 4), "") << "no filler on room tables";
}

// Checks that layout 2 puts the same fixture lessons in the transposed cells.
TEST(TimetableFill, PeriodRowsPlaceTheSameSlotsAcross) {
    Filled f;
    TimetableExportOptions o;
    o.layout = 2;
    const Worksheet& ws = f.run(o, {{1}, {}, {}});
    // Period i takes rows 2i + 3 and 2i + 4; day d is column d + 3.
    EXPECT_EQ(test::textAt(ws, 5, 4), "语文");
    EXPECT_EQ(test::textAt(ws, 6, 4), "(王)");
    // Period 4 on day 1 keeps the split slot's two halves on rows 11 and 12.
    EXPECT_EQ(test::textAt(ws, 11, 4), "美术(钱)");
    EXPECT_EQ(test::textAt(ws, 12, 4), "体育(赵)");
    EXPECT_EQ(test::textAt(ws, 5, 5), "班会");
    EXPECT_TRUE(test::mergedExactly(ws, 5, 5, 6, 5));
    EXPECT_EQ(test::textAt(ws, 3, 5), f.t.m.BanName[1]);
}

// ---- sheets -------------------------------------------------------------------------

TEST(TimetableSheets, TwoTablesPerSheet) {
    // A4L puts the second table below the first, and A4L2 puts it beside the first.
    struct Case {
        const char* paper;
        int layout;
    };
    for (const Case& c : std::vector<Case>{{"A4L", 1}, {"A4L2", 1}, {"A4L", 2}, {"A4L2", 2}}) {
        SCOPED_TRACE(std::string(c.paper) + " layout " + std::to_string(c.layout));
        Filled f;
        TimetableExportOptions o;
        o.paper = c.paper;
        o.layout = c.layout;
        o.schoolPicturePng = test::tinyPng();
        o.pageSetup = true;
        TimetableExport exporter(*f.t.s, o);
        // Classes and teachers never share a sheet. The two classes fill one sheet, and the three
        // teachers fill two more, the last one half empty.
        auto summary = exporter.build(f.book, {{1, 2}, {1, 2, 3}, {}});
        ASSERT_TRUE(summary) << summary.message();
        EXPECT_EQ(summary->tables, 5);
        ASSERT_EQ(summary->sheets, 3) << "the first teacher starts a new sheet";
        ASSERT_EQ(f.book.sheetCount(), 3);
        // A sheet's name joins its tables' names with ";".
        EXPECT_EQ(f.book.sheet(0).name(), f.t.m.BanName[1] + ";" + f.t.m.BanName[2]);
        EXPECT_EQ(f.book.sheet(1).name(), "王;李");
        EXPECT_EQ(f.book.sheet(2).name(), "赵");
        const int Lc = exporter.lastColumn(), Lr = exporter.lastRow();
        const bool side = std::string(c.paper) == "A4L2";
        // Stacked, the second frame starts two rows past Lr, after the note row and a spacer row.
        // Side by side, it starts past one spacer column at Lc + 1.
        const int dr = side ? 0 : Lr + 2, dc = side ? Lc + 1 : 0;
        for (int s = 0; s < 3; ++s) {
            const Worksheet& ws = f.book.sheet(s);
            EXPECT_EQ(ws.zoom(), 70);
            EXPECT_EQ(ws.pageSetup().paperSize, spreadsheet::kPaperA4);
            // Each frame gets the school picture on its row 3.
            ASSERT_EQ(ws.pictures().size(), 2u) << "the school name at both positions";
            EXPECT_EQ(ws.pictures()[1].row, 3 + dr);
            EXPECT_EQ(ws.pictures()[1].column, 1 + dc);
            EXPECT_DOUBLE_EQ(ws.pictures()[0].height, 13.5);
            EXPECT_EQ(test::textAt(ws, 1 + dr, 1 + dc), kTimetableTitle) << "the copied frame";
            EXPECT_TRUE(test::mergedExactly(ws, 1 + dr, 1 + dc, 1 + dr, Lc + dc));
            // The spacer column is 25 wide. The spacer row's height depends on the layout.
            if (side) EXPECT_DOUBLE_EQ(ws.columnWidth(Lc + 1), 25);
            else EXPECT_DOUBLE_EQ(ws.rowHeight(Lr + 2), c.layout == 1 ? 163 : 140);
            // The copied frame's last row and column repeat the first frame's sizes.
            EXPECT_DOUBLE_EQ(ws.rowHeight(Lr + dr), ws.rowHeight(Lr));
            EXPECT_DOUBLE_EQ(ws.columnWidth(Lc + dc), ws.columnWidth(Lc));
        }
        EXPECT_EQ(test::textAt(f.book.sheet(0), 3 + dr, Lc + dc), f.t.m.BanName[2]);
        EXPECT_EQ(test::textAt(f.book.sheet(2), 3 + dr, Lc + dc), "") << "an empty copied frame after an odd count";
        // The second table's lesson of 李 on Monday, period 2, in the shifted cell.
        const auto cell = c.layout == 1 ? std::pair{7 + dr, 3 + dc} : std::pair{7 + dr, 4 + dc};
        EXPECT_EQ(test::textAt(f.book.sheet(1), cell.first, cell.second), "数学");
    }
}

TEST(TimetableSheets, PageSetupOnlyWithAPrinter) {
    for (const auto& p : paperArrangements()) {
        SCOPED_TRACE(p.code);
        for (bool printer : {false, true}) {
            Filled f;
            TimetableExportOptions o;
            o.paper = p.code;
            o.pageSetup = printer;
            // Margins are given in millimetres and the page setup takes inches: 25.4 becomes 1,
            // 50.8 becomes 2 and 12.7 becomes 0.5. The header and footer margins repeat the top
            // and bottom values.
            o.margins = {25.4, 50.8, 12.7, 0};
            const Worksheet& ws = f.run(o, {{1}, {}, {}});
            const spreadsheet::PageSetup& page = ws.pageSetup();
            if (!printer) {
                // Without a printer the page setup keeps its zero defaults.
                EXPECT_EQ(page.paperSize, 0);
                EXPECT_EQ(page.fitPagesWide, 0);
                continue;
            }
            EXPECT_EQ(page.paperSize, p.paperSize);
            EXPECT_EQ(page.orientation,
                      p.landscape ? spreadsheet::Orientation::Landscape : spreadsheet::Orientation::Portrait);
            EXPECT_EQ(page.fitPagesWide, 1);
            EXPECT_EQ(page.fitPagesTall, 1);
            EXPECT_DOUBLE_EQ(page.topMargin, 1);
            EXPECT_DOUBLE_EQ(page.headerMargin, 1);
            EXPECT_DOUBLE_EQ(page.bottomMargin, 2);
            EXPECT_DOUBLE_EQ(page.footerMargin, 2);
            EXPECT_DOUBLE_EQ(page.leftMargin, 0.5);
            EXPECT_TRUE(page.centerHorizontally && page.centerVertically);
        }
    }
}

// Checks three cases. An empty selection is refused with kNoSelection. An unknown paper code fails
// before any sheet is added. Progress is reported after each of the three tables, and a false
// return cancels the export.
TEST(TimetableSheets, RefusalsAndCancelling) {
    Filled f;
    EXPECT_EQ(TimetableExport(*f.t.s, {}).build(f.book, {}).message(), kNoSelection);
    TimetableExportOptions bad;
    bad.paper = "B5";
    EXPECT_FALSE(TimetableExport(*f.t.s, bad).build(f.book, {{1}, {}, {}}));
    EXPECT_EQ(f.book.sheetCount(), 0) << "refused before any sheet";
    int calls = 0;
    // This returns true after the first table and false after the second, so the build stops there
    // with kCancelled.
    auto r = TimetableExport(*f.t.s, {}).build(f.book, {{1, 2}, {1}, {}}, [&](int done, int total) {
        ++calls;
        EXPECT_EQ(total, 3);
        return done < 2;
    });
    EXPECT_EQ(r.message(), kCancelled);
    EXPECT_EQ(calls, 2) << "checked after every table, stopped after the second";
}

TEST(TimetableSheets, SchoolNameAsTextAndPeriodTimesPreset) {
    Filled f;
    TimetableExportOptions o;
    o.schoolName = "第一中学";
    // With a school name given as text, the name goes into row 3, column 1 and no picture is
    // placed.
    const Worksheet& ws = f.run(o, {{1}, {}, {}});
    EXPECT_EQ(test::textAt(ws, 3, 1), "第一中学");
    EXPECT_TRUE(ws.pictures().empty());
    EXPECT_FALSE(anyPeriodTimes(f.t.m));
    // A public period's time string alone is enough to make anyPeriodTimes true.
    f.t.m.PublicTimeStr[2] = "10:00～10:20";
    EXPECT_TRUE(anyPeriodTimes(f.t.m)) << "a public period's time counts too";
}

}  // namespace
}  // namespace karvela::output
