// The master timetable export: extents of the three formats, the small
// tables four to a band, shortened period labels, teacher totals with half
// lessons and the subject filter, the extra teacher column and the template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export_fixture.h"
#include "output/master_export.h"

namespace karvela::output {
namespace {

using spreadsheet::Workbook;
using spreadsheet::Worksheet;

// Each name is checked in both forms. Outside the template, only a name that starts with 第 and
// ends with 节 loses those two characters, so 第节 shortens to an empty label. 第一节课 does not end with
// 节 and 3节 does not start with 第, so both stay whole. The template form keeps every name whole.
TEST(MasterLabels, ShortenedOnlyBetweenDiAndJie) {
    struct Case {
        std::string name, shown, inTemplate;
    };
    const std::vector<Case> cases = {
        {"第3节", "3", "第3节"},       {"第十一节", "十一", "第十一节"}, {"早读", "早读", "早读"},
        {"第一节课", "第一节课", "第一节课"}, {"3节", "3节", "3节"},   {"第节", "", "第节"},
    };
    for (const Case& c : cases) {
        // The streamed name labels the failing case, since one loop runs all six.
        EXPECT_EQ(masterPeriodLabel(c.name, false), c.shown) << c.name;
        EXPECT_EQ(masterPeriodLabel(c.name, true), c.inTemplate) << c.name;
    }
}

// Teacher masters come out one column and one row larger than class masters in formats 1 and 2:
// 27×18 against 26×17, and 10×49 against 9×48. Format 3 is only checked for classes.
TEST(MasterExtent, PerFormatAndKind) {
    // N = 4, P = 1, D = 5, T = 6.
    struct Case {
        int format;
        MasterKind kind;
        MasterExtent expect;
    };
    const std::vector<Case> cases = {
        {1, MasterKind::Classes, {26, 17}}, {1, MasterKind::Teachers, {27, 18}},
        {2, MasterKind::Classes, {9, 48}},  {2, MasterKind::Teachers, {10, 49}},
        {3, MasterKind::Classes, {28, 22}},
    };
    for (const Case& c : cases) {
        // The four numbers after the kind go in the order of the N, P, D, T comment, with the same
        // values for every case.
        const MasterExtent e = masterExtent(c.format, c.kind, 4, 1, 5, 6);
        EXPECT_EQ(e.lastColumn, c.expect.lastColumn) << c.format;
        EXPECT_EQ(e.lastRow, c.expect.lastRow) << c.format;
    }
}

// The name is made of the title, the format label in parentheses, then year.month.day and
// hour.minute with no zero padding, separated by two spaces, then .xlsx. Template mode drops the
// format label and puts 总表表模 and one space in front of the date.
TEST(MasterExport, FileNames) {
    MasterExportOptions o;
    o.format = 2;
    EXPECT_EQ(masterFileName(o, 2026, 3, 5, 14, 7), "总课程表 (纵列格式)2026.3.5  14.7.xlsx");
    // The same options object is reused, so kind and format carry over into the template case
    // below.
    o.kind = MasterKind::Teachers;
    o.format = 1;
    EXPECT_EQ(masterFileName(o, 2026, 12, 25, 9, 30), "总任课表 (横行格式)2026.12.25  9.30.xlsx");
    o.templateMode = true;
    EXPECT_EQ(masterFileName(o, 2026, 3, 5, 14, 7), "总表表模 2026.3.5  14.7.xlsx");
}

TEST(MasterExport, FiveClassesInSmallTables) {
    test::LoadedTimetable t;
    // The school has five classes over three weekdays, with every class given the same subject and
    // teacher. Five classes is one more than a band of four small tables holds.
    t.b.weekdays({1, 2, 3}).periods(2, 1, 0).grade("初一", {"1班", "2班", "3班", "4班", "5班"});
    t.b.subject("语文", 10).teacher("王");
    for (int b = 1; b <= 5; ++b) t.b.assign(1, b, 1, 10);
    t.b.lesson(2, 3, 5, 1, 1);
    // Period 1 gets a name without 第…节, so the label path that keeps a name whole is reached. Its
    // time text is left empty.
    t.b.db().exec("INSERT INTO timebd(jieid, jietime, JieName) VALUES(1, '', '早读')");
    t.load();
    MasterExportOptions o;
    o.format = 3;
    o.ids = {1, 2, 3, 4, 5};
    Workbook book;
    // The build result is falsy on refusal, and its message says why.
    auto summary = MasterExport(*t.s, o).build(book);
    ASSERT_TRUE(summary) << summary.message();
    const Worksheet& ws = book.sheet(0);
    // With D = 3, each small table takes D + 2 = 5 columns, so the first four titles sit in
    // columns 1, 6, 11 and 16.
    const int D = 3, N = 3;
    // Four small tables of D + 2 columns side by side, the fifth below the first.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(test::textAt(ws, 1, 1 + n * (D + 2)), t.m.BanName[n + 1]) << n;
    // band2 = 1 + 2·3 + 3 = 10 is the title row of the fifth table, placed under the first one.
    const int band2 = 1 + 2 * N + 3;
    EXPECT_EQ(test::textAt(ws, band2, 1), t.m.BanName[5]);
    EXPECT_EQ(test::textAt(ws, band2 + 1, 1), "　 星期\n节次");
    EXPECT_EQ(test::textAt(ws, band2 + 2, 1), "早读") << "a name without 第…节 stays whole";
    // Each period takes two rows, so period 1 starts at band2 + 2 = 12 and period 2 at 14. Period
    // 2's default name is shortened to "2".
    EXPECT_EQ(test::textAt(ws, band2 + 4, 1), "2");
    // Class 5's lesson on Tuesday, period 3: one cell holding subject and teacher.
    EXPECT_EQ(test::textAt(ws, band2 + 2 + 2 * 2, 1 + 2), "语文 王");
    // Period 3 occupies rows 16 and 17. The lesson's single cell in the Tuesday column (column 3)
    // is merged over both rows.
    EXPECT_TRUE(test::mergedExactly(ws, band2 + 6, 3, band2 + 7, 3));
    EXPECT_EQ(ws.border(1, 1, spreadsheet::Side::Top).style, spreadsheet::LineStyle::Double);
    // This gives last column 4·3 + 8 = 20, which is exactly four tables of five columns, and that
    // column must be 7 wide.
    const MasterExtent e = masterExtent(3, MasterKind::Classes, N, 0, D, 5);
    EXPECT_EQ(e.lastColumn, 4 * D + 8);
    EXPECT_DOUBLE_EQ(ws.columnWidth(e.lastColumn), 7);
}

// A fresh export school per instance. Every run() builds into the same workbook.
struct MasterRun {
    test::LoadedTimetable t;
    Workbook book;
    MasterRun() {
        test::buildExportSchool(t.b);
        t.load();
    }
    // The options are taken by value, so a caller can copy, change and rerun them.
    const Worksheet& run(MasterExportOptions o) {
        auto summary = MasterExport(*t.s, o).build(book);
        EXPECT_TRUE(summary) << summary.message();
        // The result is the last sheet, at index sheetCount() - 1, which is the one this build is
        // expected to have added.
        return book.sheet(book.sheetCount() - 1);
    }
};

// Totals count each written lesson as 1 and each half as 0.5. 王 has one lesson. 李's combined 数学
// counts once although two classes share it. 赵's two halves make 1, and 钱's one half makes 0.5.
TEST(MasterExport, TeacherTotalsCountWhatIsWritten) {
    struct Case {
        const char* what;
        std::vector<bool> subjects;  // [kemuid]
        std::vector<std::string> perTeacher;
        std::string total;
    };
    const std::vector<Case> cases = {
        {"every subject", {}, {"1", "1", "1", "0.5"}, "3.5"},
        {"without 体育: 赵's halves are not written", {false, true, true, false, true}, {"1", "1", "0", "0.5"}, "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int format : {1, 2}) {
            SCOPED_TRACE(format);
            // A new MasterRun per case and format, so each build starts from an unchanged school.
            MasterRun run;
            MasterExportOptions o;
            o.kind = MasterKind::Teachers;
            o.format = format;
            o.ids = {1, 2, 3, 4};
            o.subjects = c.subjects;
            const Worksheet& ws = run.run(o);
            // N = 4, P = 0, D = 2, T = 4.
            const MasterExtent e = masterExtent(format, MasterKind::Teachers, 4, 0, 2, 4);
            // Format 1 puts teacher n in rows 6 + 2n, with totals in the last column and the grand
            // total in the bottom-right cell. Format 2 puts teachers in columns from 5 on, with
            // totals on the last row and the grand total in column 4.
            if (format == 1) {
                EXPECT_EQ(test::textAt(ws, 3, e.lastColumn), "节数\n合计");
                for (int n = 0; n < 4; ++n) EXPECT_EQ(test::textAt(ws, 6 + 2 * n, e.lastColumn), c.perTeacher[n]) << n;
                EXPECT_EQ(test::textAt(ws, e.lastRow, e.lastColumn), c.total);
                EXPECT_EQ(test::textAt(ws, 6, 1), "王");
            } else {
                EXPECT_EQ(test::textAt(ws, e.lastRow, 1), "节数合计");
                for (int n = 0; n < 4; ++n) EXPECT_EQ(test::textAt(ws, e.lastRow, 5 + n), c.perTeacher[n]) << n;
                EXPECT_EQ(test::textAt(ws, e.lastRow, 4), c.total);
                EXPECT_EQ(test::textAt(ws, 3, 5), "王") << "one more leading column than the class master";
            }
        }
    }
}

TEST(MasterExport, ClassMasterCellsAndFilter) {
    MasterRun run;
    // This changes 语文's short name in the loaded model before any build. Only the third run below
    // shows it.
    run.t.m.KemuName2[1] = "语";
    MasterExportOptions o;
    o.ids = {1, 2};
    o.fixedTexts = true;
    o.schoolName = "一中";
    o.subtitle = "副标题";
    o.pageSetup = true;
    const Worksheet& ws = run.run(o);
    // Format 1, N = 4, D = 2: class 1 in rows 6 and 7, Monday's periods in columns 2..5.
    EXPECT_EQ(test::textAt(ws, 1, 1), "一中总课程表");
    // The floor of 26 is set for a size-20 title in merged cells.
    EXPECT_GE(ws.rowHeight(1), 26) << "high enough for the size-20 title: a merged row does not grow by itself";
    EXPECT_EQ(test::textAt(ws, 2, 1), "副标题");
    EXPECT_EQ(test::textAt(ws, 3, 1), "　 时间\n\n班级");
    EXPECT_TRUE(test::mergedExactly(ws, 3, 1, 5, 1));
    // Row 3 holds weekdays and row 4 holds halves of the day: Monday's periods 1–2 are under 上午
    // and periods 3–4 under 下午. Row 5 holds the period labels.
    EXPECT_EQ(test::textAt(ws, 3, 2), "星期一");
    EXPECT_EQ(test::textAt(ws, 4, 2), "上午");
    EXPECT_EQ(test::textAt(ws, 4, 4), "下午");
    EXPECT_EQ(test::textAt(ws, 5, 2), "1") << "第1节 shortened, written as text";
    // The label "1" must stay text even though it looks numeric.
    EXPECT_EQ(ws.value(5, 2).kind(), spreadsheet::ValueKind::Text);
    EXPECT_EQ(test::textAt(ws, 6, 1), run.t.m.BanName[1]);
    EXPECT_EQ(test::textAt(ws, 6, 2), "语文");
    // For a whole lesson, the full subject goes on the class's first row and the teacher on its
    // second.
    EXPECT_EQ(test::textAt(ws, 7, 2), "王");
    EXPECT_EQ(test::textAt(ws, 6, 4), "体育 赵") << "a split slot: one half per row";
    EXPECT_EQ(test::textAt(ws, 7, 4), "");
    EXPECT_EQ(test::textAt(ws, 6, 5), "美术 钱");
    EXPECT_EQ(test::textAt(ws, 7, 5), "体育 赵");
    // Column 6 is Tuesday period 1. The fixed activity's name appears here only because fixedTexts
    // is set.
    EXPECT_EQ(test::textAt(ws, 6, 6), "班会") << "无课位置名称";
    EXPECT_EQ(test::textAt(ws, 6, 7), "") << "无课 itself is never shown";
    // Row 8 is class 2's first row, and column 3 is Monday period 2.
    EXPECT_EQ(test::textAt(ws, 8, 3), "数学") << "class 2's part of the combined lesson";
    // With pageSetup on and no paper chosen, the sheet is A3 landscape with a left margin of 1.
    EXPECT_EQ(ws.pageSetup().paperSize, spreadsheet::kPaperA3);
    EXPECT_EQ(ws.pageSetup().orientation, spreadsheet::Orientation::Landscape);
    EXPECT_DOUBLE_EQ(ws.pageSetup().leftMargin, 1);

    // Short names, subjects only, 语文 left out.
    MasterExportOptions s = o;
    s.fullSubject = false;
    s.showOther = false;
    // Indexed by kemuid: slot 0 is unused, 语文 (1) is off and the other three are on.
    s.subjects = {false, false, true, true, true};
    s.fixedTexts = false;
    s.paper = "A4";
    const Worksheet& ws2 = run.run(s);
    EXPECT_EQ(test::textAt(ws2, 6, 2), "") << "a subject left out";
    EXPECT_EQ(test::textAt(ws2, 6, 3), "数学");
    // With showOther off, the second row has nothing to hold, so the subject is merged over both
    // of the class's rows.
    EXPECT_TRUE(test::mergedExactly(ws2, 6, 3, 7, 3)) << "one text over both rows";
    EXPECT_EQ(test::textAt(ws2, 6, 6), "") << "fixed texts only when asked";
    EXPECT_EQ(ws2.pageSetup().paperSize, spreadsheet::kPaperA4);
    // Only 语文 is kept, and with fullSubject off its short name 语 set above is written.
    s.subjects = {false, true, false, false, false};
    s.fullSubject = false;
    s.showOther = true;
    const Worksheet& ws3 = run.run(s);
    EXPECT_EQ(test::textAt(ws3, 6, 2), "语") << "the short name";
}

// Every refusal leaves the workbook without a sheet. The causes are: empty ids (kNoObjects), every
// subject off (kNoSubjects), an id with no class, and teachers asked for in format 3.
TEST(MasterExport, RefusalsAndTemplate) {
    MasterRun run;
    MasterExportOptions o;
    EXPECT_EQ(MasterExport(*run.t.s, o).build(run.book).message(), kNoObjects);
    o.ids = {1};
    o.subjects = {false, false, false, false, false};
    EXPECT_EQ(MasterExport(*run.t.s, o).build(run.book).message(), kNoSubjects);
    o.subjects.clear();
    o.ids = {3};
    EXPECT_FALSE(MasterExport(*run.t.s, o).build(run.book)) << "no class 3";
    o.ids = {1};
    o.kind = MasterKind::Teachers;
    o.format = 3;
    EXPECT_FALSE(MasterExport(*run.t.s, o).build(run.book));
    EXPECT_EQ(run.book.sheetCount(), 0);

    MasterExportOptions tpl;
    tpl.templateMode = true;
    tpl.pageSetup = true;
    // Template mode lists both classes, two rows each (rows 6 and 8), whatever ids say. It keeps
    // period names whole, leaves the cells empty and applies no paper size despite pageSetup.
    tpl.ids = {2};  // the template takes every class
    const Worksheet& ws = run.run(tpl);
    EXPECT_EQ(test::textAt(ws, 1, 1), kTemplateTitle);
    EXPECT_EQ(test::textAt(ws, 2, 1), kTemplateNote);
    EXPECT_EQ(test::textAt(ws, 5, 2), "第1节") << "names whole";
    EXPECT_EQ(test::textAt(ws, 6, 1), run.t.m.BanName[1]);
    EXPECT_EQ(test::textAt(ws, 8, 1), run.t.m.BanName[2]);
    EXPECT_EQ(test::textAt(ws, 6, 2), "") << "an empty template";
    EXPECT_EQ(ws.pageSetup().paperSize, 0) << "no page setup";
}

}  // namespace
}  // namespace karvela::output
