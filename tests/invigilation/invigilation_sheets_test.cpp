// The exams and rooms spreadsheets of a plan: the import of filled sheets with
// every rule, bound and message, all or nothing, and the two templates written
// to real .xlsx files, read back and imported again.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "invigilation/exam_sheet.h"
#include "invigilation/plan_editors.h"
#include "invigilation/room_sheet.h"
#include "invigilation_fixture.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"

namespace karvela::invigilation {
namespace {

using spreadsheet::CellValue;
using test::InvigilationSchool;
using test::kDay;

// Short builders for cells; date turns a day number into a date serial through serialOf, the same
// kind of value the exam template writes for its dates.
CellValue txt(const char* t) { return CellValue::text(t); }
CellValue num(double x) { return CellValue::number(x); }
CellValue date(int day) { return CellValue::dateTime(serialOf(day)); }
// A time of day is a fraction of a 1440-minute day with no whole days: at(8, 0) is 480 / 1440 =
// 1/3 and at(14, 5) is 845 / 1440.
CellValue at(int h, int mi) { return CellValue::dateTime((h * 60 + mi) / 1440.0); }

// Everything a plan holds, as text, to see that a refused import changed nothing.
std::string planFacts(const InvigilationPlan& p) {
    // Only the equality of two such texts is ever checked, so the layout only has to come out the
    // same for the same plan.
    std::ostringstream o;
    for (int g = 1; g <= p.grades(); ++g)
        for (int k = 1; k <= p.subjects(); ++k) {
            const Exam& e = p.exam(g, k);
            // Date and times are written even for exams without has, so a refusal that cleared or
            // set them would still show as a difference.
            o << "exam " << g << k << e.has << " " << e.date << " " << e.from << " " << e.to << "\n";
        }
    for (int r = 1; r <= p.roomCount(); ++r) {
        o << "room " << r << p.room(r).name << p.room(r).defaultNeed;
        // Every grade's need of the room is listed besides the default, so a refused room import
        // that touched any count would differ.
        for (int g = 1; g <= p.grades(); ++g) o << " " << p.need(g, r);
        o << "\n";
    }
    // Each stored cell adds its three key parts and first three positions; marked cells are among
    // them, as the room import's emptied storedCells shows.
    for (const auto& [key, pos] : p.storedCells())
        o << "cell " << std::get<0>(key) << std::get<1>(key) << std::get<2>(key) << " " << pos[0] << pos[1] << pos[2]
          << "\n";
    return o.str();
}

// The fixture's plan with a teacher in two cells and one cell marked.
InvigilationPlan arrangedPlan(const InvigilationSchool& s) {
    // Starts from the fixture's plan, which already has rooms and exams, so the imports meet
    // existing data.
    InvigilationPlan p = s.plan();
    // These filled cells and the marked one must come through a refused import untouched, survive
    // an exam import and be emptied by a room import.
    p.setPositions(1, 1, 1, {1, 0, 0});
    p.setPositions(1, 2, 2, {3, 4, 0});
    p.markCell(2, 3, 3);
    return p;
}

// Rows go to consecutive sheet rows from firstRow, entry c to column c + 1, so the first entry
// lands in column A; empty values are not added, so an empty inner vector leaves a wholly blank
// row.
spreadsheet::SheetData sheetOf(const std::vector<std::vector<CellValue>>& rows, int firstRow = 1) {
    spreadsheet::SheetData sheet;
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t c = 0; c < rows[i].size(); ++c)
            if (!rows[i][c].isEmpty()) sheet.add(firstRow + static_cast<int>(i), static_cast<int>(c) + 1, rows[i][c]);
    // finish follows the last add, as every sheet in this file does before it is read.
    sheet.finish();
    return sheet;
}

// ---- exams --------------------------------------------------------------

struct ExamCase {
    // Passed to SCOPED_TRACE so a failing case names itself.
    const char* name;
    std::vector<std::vector<CellValue>> rows;  // from row 2
    const char* refusal;                        // nullptr: taken
    int matched = 0;
};

// Every case starts from a fresh arranged plan, and the exact refusal plus an unchanged planFacts
// show the import is all or nothing: cases whose row 2 is valid leave no trace of it either.
TEST(InvigilationExamSheet, RefusalsStopAtTheFirstBadRowAndChangeNothing) {
    // A complete row for a known grade and subject, 8:00 to 10:00 on kDay; placed first, it moves
    // the fault under test to row 3.
    const std::vector<CellValue> good = {txt("初一"), txt("语文"), date(kDay), at(8, 0), at(10, 0)};
    // Each refusal names the sheet row and column; numbers show in messages as whole values (2.5
    // as 2, 0.5 as 0) and a truth value as nothing. A row with no cells at all ends the data,
    // while a partly filled row is a fault.
    const std::vector<ExamCase> cases = {
        {"every subject unknown: the first row's", {{txt("初一"), txt("化学"), date(kDay), at(8, 0), at(9, 0)},
                                                    {txt("初二"), txt("生物"), date(kDay), at(8, 0), at(9, 0)}},
         "导入到表格第2行B列时，发现填写的科目化学与Karvela里设置的科目名称不对应，请修正后再导入！"},
        {"A to D only is incomplete, not the end", {good, {txt("初二"), txt("语文"), date(kDay), at(8, 0), {}}},
         "表格第3行填写不完整（有的地方有填，有的却没有），请检查表格。"},
        {"a value only in E is incomplete", {{{}, {}, {}, {}, at(9, 0)}},
         "表格第2行填写不完整（有的地方有填，有的却没有），请检查表格。"},
        {"unknown grade", {good, {txt("高一"), txt("语文"), date(kDay), at(8, 0), at(9, 0)}},
         "导入到表格第3行A列时，发现填写的年级高一与Karvela里设置的年级名称不对应，请修正后再导入！"},
        {"names compare exactly, blanks included", {{txt("初一 "), txt("语文"), date(kDay), at(8, 0), at(9, 0)}},
         "导入到表格第2行A列时，发现填写的年级初一 与Karvela里设置的年级名称不对应，请修正后再导入！"},
        {"a grade given as a number shows its rounded text", {{num(2.5), txt("语文"), date(kDay), at(8, 0), at(9, 0)}},
         "导入到表格第2行A列时，发现填写的年级2与Karvela里设置的年级名称不对应，请修正后再导入！"},
        {"a date typed as text", {{txt("初一"), txt("语文"), txt("2077-10-01"), at(8, 0), at(9, 0)}},
         "导入到表格第2行C列时，发现填写的日期2077-10-01格式不符，请修正后再导入！(正确示例:2077-10-01)"},
        {"a start typed as text", {{txt("初一"), txt("语文"), date(kDay), txt("8:10"), at(9, 0)}},
         "导入到表格第2行D列时，发现填写的考试开始时间8:10格式不符，请修正后再导入！(正确示例:8:10)"},
        {"an end given as a plain number", {{txt("初一"), txt("语文"), date(kDay), at(8, 0), num(0.5)}},
         "导入到表格第2行E列时，发现填写的考试结束时间0格式不符，请修正后再导入！(正确示例:11:20)"},
        {"a truth value as the end shows empty", {{txt("初一"), txt("语文"), date(kDay), at(8, 0), CellValue::boolean(true)}},
         "导入到表格第2行E列时，发现填写的考试结束时间格式不符，请修正后再导入！(正确示例:11:20)"},
        {"an end before the start", {good, {txt("初二"), txt("数学"), date(kDay), at(10, 0), at(9, 59)}},
         "导入到表格第3行E列时，发现考试结束时间早于开始时间，请修正后再导入！"},
        {"an empty sheet", {}, "导入时未发现任何有效数据"},
        {"data ends at the first empty row", {{}, good}, "导入时未发现任何有效数据"},
    };
    InvigilationSchool s;
    for (const ExamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh plan per case keeps one case's import from hiding another's.
        InvigilationPlan p = arrangedPlan(s);
        const std::string before = planFacts(p);
        // The data starts at row 2 with row 1 left empty; the taken sheets below show the import
        // needs no heading.
        auto r = importExams(p, s.m, sheetOf(c.rows, 2));
        ASSERT_FALSE(r.isOk());
        EXPECT_EQ(r.message(), c.refusal);
        EXPECT_EQ(planFacts(p), before);
    }
}

TEST(InvigilationExamSheet, SubjectsAreOnlyTheSchoolsOwn) {
    InvigilationSchool s;
    // A copy of the model, so the extra name stays out of the fixture.
    model::SchoolModel m = s.m;
    // Grows the list only when it is too short to hold index 5.
    if (m.KemuName.size() <= 5u) m.KemuName.resize(6);
    m.KemuName[5] = "化学";  // a stale name past KemuOldNum
    InvigilationPlan p = s.plan();
    // The name at index 5 is still refused like any unknown subject.
    auto r = importExams(p, m, sheetOf({{txt("初一"), txt("化学"), date(kDay), at(8, 0), at(9, 0)}}, 2));
    ASSERT_FALSE(r.isOk());
    EXPECT_EQ(r.message(), "导入到表格第2行B列时，发现填写的科目化学与Karvela里设置的科目名称不对应，请修正后再导入！");
}

// The sheet decides which exams exist: exams it names take its dates and times, all others lose
// theirs, and the stored cells stay as they were.
TEST(InvigilationExamSheet, TakenSheetReplacesTheExamsAndKeepsPositions) {
    InvigilationSchool s;
    InvigilationPlan p = arrangedPlan(s);
    // Taken before the import to compare with afterwards.
    const auto cellsBefore = p.storedCells();
    const auto sheet = sheetOf({{txt("初一"), txt("语文"), date(kDay), at(8, 0), at(10, 0)},
                                {txt("初二"), txt("英语"), date(kDay + 2), at(14, 5), at(16, 0)},
                                // the same exam again: the later row wins, both count
                                {txt("初一"), txt("语文"), CellValue::dateTime(serialOf(kDay + 1) + 0.7), at(9, 10),
                                 CellValue::dateTime(serialOf(kDay + 5) + (11 * 60 + 20) / 1440.0)},
                                // an equal start and end passes
                                {txt("初二"), txt("物理"), date(kDay), at(8, 0), at(8, 0)},
                                {},
                                {txt("不读"), txt("这一行"), {}, {}, {}}},
                               2);
    // Rows 2 to 5 are data; row 6 is blank and ends the reading, so the incomplete row 7 is never
    // checked.
    auto r = importExams(p, s.m, sheet);
    ASSERT_TRUE(r.isOk()) << r.message();
    // All four data rows count, the repeated 初一 语文 twice, though only three exams remain.
    EXPECT_EQ(r->matched, 4);
    // The arranged plan has rooms and gets no room suggestion; the roomless plan in
    // RowTwoThousandIsTheLastRead gets one.
    EXPECT_FALSE(r->suggestRooms);
    EXPECT_EQ(r->message, "导入完成（匹配4条考试科目安排数据）");
    struct Want {
        int g, k;
        bool has;
        int date, from, to;
    };
    // Row 4 sets 初一 语文: C holds serialOf(kDay + 1) + 0.7, of which only the whole days count,
    // giving kDay + 1; E holds kDay + 5 plus 680 minutes, of which only 680 = 11 * 60 + 20 is
    // kept.
    const std::vector<Want> want = {
        {1, 1, true, kDay + 1, 9 * 60 + 10, 11 * 60 + 20},  // whole days of C, time of day of D and E
        {1, 2, false, kNoDate, kNoTime, kNoTime},           // not named: dropped
        {2, 1, false, kNoDate, kNoTime, kNoTime},
        {2, 2, false, kNoDate, kNoTime, kNoTime},
        {2, 3, true, kDay + 2, 14 * 60 + 5, 16 * 60},
        {2, 4, true, kDay, 8 * 60, 8 * 60},
    };
    for (const Want& w : want) {
        SCOPED_TRACE(std::to_string(w.g) + "/" + std::to_string(w.k));
        const Exam& e = p.exam(w.g, w.k);
        EXPECT_EQ(e.has, w.has);
        EXPECT_EQ(e.date, w.date);
        EXPECT_EQ(e.from, w.from);
        EXPECT_EQ(e.to, w.to);
    }
    // Three exams remain: 初一 语文, 初二 英语 and 初二 物理.
    EXPECT_EQ(p.examCount(), 3);
    EXPECT_EQ(p.storedCells(), cellsBefore) << "positions are kept";
}

// Reading stops after row 2000: 1999 rows fill rows 2 to 2000, and the incomplete row at 2001 must
// not be reached.
TEST(InvigilationExamSheet, RowTwoThousandIsTheLastRead) {
    InvigilationSchool s;
    std::vector<std::vector<CellValue>> rows(1999, {txt("初一"), txt("数学"), date(kDay), at(8, 0), at(9, 0)});
    rows.push_back({txt("初二"), txt("不存在"), {}, {}, {}});  // row 2001: would be incomplete
    // A plan built from the model's sizes alone, which starts with no rooms, unlike the fixture's.
    InvigilationPlan p(s.m.MaxJiID, s.m.KemuOldNum, s.m.TeaOldNum);
    auto r = importExams(p, s.m, sheetOf(rows, 2));
    ASSERT_TRUE(r.isOk()) << r.message();
    // Every one of the 1999 rows names the same exam, and each is counted.
    EXPECT_EQ(r->matched, 1999);
    // With no rooms in the plan the message adds the suggestion on a second line.
    EXPECT_TRUE(r->suggestRooms);
    EXPECT_EQ(r->message, "导入完成（匹配1999条考试科目安排数据）\n建议继续导入试室安排");
    // rows[1998] lands on row 2 + 1998 = 2000; made complete with an unknown subject it is refused
    // at row 2000, which proves that row is read.
    rows[1998] = {txt("初二"), txt("不存在"), date(kDay), at(8, 0), at(9, 0)};  // row 2000 is read
    auto refused = importExams(p, s.m, sheetOf(rows, 2));
    ASSERT_FALSE(refused.isOk());
    EXPECT_EQ(refused.message(),
              "导入到表格第2000行B列时，发现填写的科目不存在与Karvela里设置的科目名称不对应，请修正后再导入！");
}

// ---- rooms --------------------------------------------------------------

struct RoomRefusal {
    const char* name;
    std::vector<std::vector<CellValue>> rows;  // from row 1
    // A string, since some refusals are the named constants kNoCounts and kTooManyRooms.
    std::string refusal;
};

// Each case runs on a fresh arranged plan; the refusal must match exactly and planFacts must be
// unchanged.
TEST(InvigilationRoomSheet, RefusalsChangeNothing) {
    std::vector<std::vector<CellValue>> tooMany = {{txt("试室"), txt("初一")}};
    // Row 1 is the heading, then 1001 rooms R1 to R1001, one past kMaxRooms, each with a usable
    // count so only the number of rooms is at fault.
    for (int i = 1; i <= 1001; ++i) tooMany.push_back({CellValue::text("R" + std::to_string(i)), num(1)});
    // Grade names are read from B1 rightward and must match exactly; B1 empty refuses even with C1
    // filled, and A2 empty refuses even with a room below it. The fourth case holds no usable
    // count: text, zero, negatives, 0.9, dates and truth values all give none.
    const std::vector<RoomRefusal> cases = {
        {"unknown grade",
         {{txt("试室"), txt("初一"), txt("高一")}, {txt("101"), num(1), num(1)}},
         "导入表格中第1行第3列填写的年级名称高一与Karvela里设置的年级名不对应，请改正后再导入！"},
        {"B1 empty, even with C1 filled",
         {{txt("试室"), {}, txt("初一")}, {txt("101"), num(1), num(1)}},
         "未填写考试年级名称。请在第1行，从B列开始，从左向右逐列填写考试年级名称"},
        {"A2 empty", {{txt("试室"), txt("初一")}, {{}, num(1)}, {txt("102"), num(1)}},
         "未填写试室名称。请A列从第二行开始填写"},
        {"no count anywhere: text, zero, negative, date",
         {{txt("试室"), txt("初一"), txt("初二")},
          {txt("101"), txt("2"), num(0)},
          {txt("102"), num(-3), num(0.9)},
          {txt("103"), date(kDay), CellValue::boolean(true)}},
         kNoCounts},
        {"more than 1000 rooms", tooMany, kTooManyRooms},
    };
    InvigilationSchool s;
    for (const RoomRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        InvigilationPlan p = arrangedPlan(s);
        const std::string before = planFacts(p);
        // Room sheets start at row 1, since row 1 holds the heading.
        auto r = importRooms(p, s.m, sheetOf(c.rows));
        ASSERT_FALSE(r.isOk());
        EXPECT_EQ(r.message(), c.refusal);
        EXPECT_EQ(planFacts(p), before);
    }
}

// Counts are cut to at most 3 and truncated; the rightmost grade column that gives a count sets
// the default, so 101 takes 初一's 2 and 104, whose 初一 cell is empty, takes 初二's 1.
TEST(InvigilationRoomSheet, CountsAreCutAndTheRightmostSetsTheDefault) {
    InvigilationSchool s;
    InvigilationPlan p = arrangedPlan(s);
    // The heading puts 初二 before 初一, so column B is grade 2 and column C grade 1.
    const auto sheet = sheetOf({{txt("试室"), txt("初二"), txt("初一")},
                                {txt("101"), num(5), num(2.7)},  // 5 -> 3, 2.7 -> 2
                                {num(102), txt("2"), {}},        // text "2" is unused; a number names the room
                                {txt("103"), num(0), num(-1)},
                                {txt("104"), num(1), {}},
                                {},
                                {txt("不读"), num(3), num(3)}});
    // Rooms 102 and 103 have no usable count, yet the import is taken because 101 and 104 have
    // some.
    auto r = importRooms(p, s.m, sheet);
    ASSERT_TRUE(r.isOk()) << r.message();
    EXPECT_EQ(r->rooms, 4);
    EXPECT_EQ(r->message, "成功导入试室安排");
    EXPECT_FALSE(r->suggestExams);
    // Row 6 is blank, so 不读 at row 7 is not a room.
    ASSERT_EQ(p.roomCount(), 4);
    const std::vector<std::string> names = {"101", "102", "103", "104"};
    // grade1 reads column C and grade2 column B: 101 gives 2.7 cut to 2 and 5 cut to 3; 104 gives
    // 1 for grade 2 only.
    const std::vector<int> defaults = {2, 0, 0, 1}, grade1 = {2, 0, 0, 0}, grade2 = {3, 0, 0, 1};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(p.room(k).name, names[k - 1]);
        EXPECT_EQ(p.room(k).defaultNeed, defaults[k - 1]);
        EXPECT_EQ(p.need(1, k), grade1[k - 1]);
        EXPECT_EQ(p.need(2, k), grade2[k - 1]);
    }
    EXPECT_TRUE(p.storedCells().empty()) << "every position and mark is emptied";
    EXPECT_EQ(p.examCount(), 5) << "exams stay";
}

// Only 初二 is in the heading, so 初一 keeps its needs by room number on the new rooms X, Y and Z,
// while 初二's come from the sheet.
TEST(InvigilationRoomSheet, AGradeNotNamedKeepsItsNeedsWhilePositionsEmpty) {
    InvigilationSchool s;
    InvigilationPlan p = arrangedPlan(s);  // 初一 needs A 1 and B 2; 初二 needs C 1
    InvigilationPlan noExams(s.m.MaxJiID, s.m.KemuOldNum, s.m.TeaOldNum);
    // A plan with one room A, no exams, and grade 1 needing 2 in room A.
    noExams.addRoom("A", 1);
    noExams.setNeed(1, 1, 2);
    for (InvigilationPlan* plan : {&p, &noExams}) {
        // Taken before the import, which keeps exams, to predict whether exams are suggested.
        const bool hadExams = plan->examCount() > 0;
        auto r = importRooms(*plan, s.m,
                             sheetOf({{txt("试室"), txt("初二")}, {txt("X"), {}}, {txt("Y"), num(2)}, {txt("Z"), {}}}));
        ASSERT_TRUE(r.isOk()) << r.message();
        EXPECT_EQ(r->suggestExams, !hadExams);
        EXPECT_EQ(r->message, hadExams ? "成功导入试室安排" : "成功导入试室安排，建议继续导入考试科目时间安排");
        EXPECT_TRUE(plan->storedCells().empty());
    }
    EXPECT_EQ(p.need(1, 1), 1);  // by room number, onto the new rooms
    EXPECT_EQ(p.need(1, 2), 2);
    EXPECT_EQ(p.need(1, 3), 0);
    EXPECT_EQ(p.need(2, 1), 0);
    EXPECT_EQ(p.need(2, 2), 2);
    EXPECT_EQ(p.need(2, 3), 0);
    // Y's 2 is the only count in the sheet, so it sets Y's default and X's stays 0.
    EXPECT_EQ(p.room(2).defaultNeed, 2);
    EXPECT_EQ(p.room(1).defaultNeed, 0);
    // Room 1 is now X, yet grade 1's old need of 2 stays on it.
    EXPECT_EQ(noExams.need(1, 1), 2);
    EXPECT_EQ(noExams.need(1, 2), 0) << "no need beyond the old rooms";
}

// kMaxRooms rooms after the heading are taken; the counts i % 4 run 0 to 3, so room 1000 gets 1000
// % 4 = 0.
TEST(InvigilationRoomSheet, AThousandRoomsAreTaken) {
    InvigilationSchool s;
    std::vector<std::vector<CellValue>> rows = {{txt("试室"), txt("初一")}};
    for (int i = 1; i <= kMaxRooms; ++i) rows.push_back({CellValue::text("R" + std::to_string(i)), num(i % 4)});
    InvigilationPlan p = s.plan();
    auto r = importRooms(p, s.m, sheetOf(rows));
    ASSERT_TRUE(r.isOk()) << r.message();
    EXPECT_EQ(p.roomCount(), kMaxRooms);
    EXPECT_EQ(p.need(1, kMaxRooms), kMaxRooms % 4);
    EXPECT_EQ(p.room(kMaxRooms).name, "R1000");
}

// ---- the rooms editor's list ---------------------------------------------

TEST(InvigilationRoomPicker, NamesAndCountsAppendAsTheAddButtonWould) {
    // pickedRooms reads names from A and counts from B below the heading until the first empty
    // name, and appendPickedRooms adds them to the editor as new rows.
    InvigilationSchool s;
    InvigilationPlan p = s.plan();
    spreadsheet::SheetData sheet;
    // Expected counts: "2" gives 2, empty gives 1, "二" gives 1, 5 is cut to 3, "0" gives 0 and 2.5
    // gives 1; row 8 has no name, so 不读 at row 9 is not picked.
    const std::vector<std::pair<CellValue, CellValue>> rows = {
        {txt("甲"), txt("2")}, {txt("乙"), {}},      {txt("丙"), txt("二")}, {txt("丁"), num(5)},
        {txt("戊"), txt("0")}, {num(301), num(2.5)}, {{}, num(1)},           {txt("不读"), num(1)}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Name cells are added only when present, while count cells go in even when empty.
        if (!rows[i].first.isEmpty()) sheet.add(static_cast<int>(i) + 2, 1, rows[i].first);
        sheet.add(static_cast<int>(i) + 2, 2, rows[i].second);
    }
    // The heading goes in after the data rows, before finish.
    sheet.add(1, 1, txt("试室"));
    sheet.finish();
    const auto picked = pickedRooms(sheet);
    ASSERT_EQ(picked.size(), 6u);
    RoomsEditor editor(p, 2);
    EXPECT_EQ(appendPickedRooms(editor, picked), 6);
    // Nine rows: the plan's three rooms, then the six picked at rows 4 to 9.
    ASSERT_EQ(editor.rows(), 9);
    // name, this grade's count (the default of "添加" is 1)
    const std::vector<std::pair<std::string, int>> want = {{"甲", 2}, {"乙", 1}, {"丙", 1}, {"丁", 3}, {"戊", 0}, {"301", 1}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(editor.name(4 + i), want[i].first);
        EXPECT_EQ(editor.count(4 + i), want[i].second);
    }
    // Applying writes the new rooms to the plan: room 4 is 甲, whose count 2 becomes the default
    // while grade 1 gets none.
    ASSERT_TRUE(editor.apply(p).isOk());
    EXPECT_EQ(p.need(1, 4), 0) << "other grades do not use the new rooms";
    EXPECT_EQ(p.room(4).defaultNeed, 2);
}

// ---- templates ------------------------------------------------------------

TEST(InvigilationSheetTemplates, ExamTemplateLooksRightAndImportsBack) {
    // Subject 4 is renamed to one the template has no sample for, and 初二's first class gets no 英语
    // periods, so neither appears; the rest are sampled on kDay + 1 with times cycling through
    // three slots.
    InvigilationSchool s;
    model::SchoolModel m = s.m;
    m.KemuName[4] = "美术";  // not a sample subject
    const int firstClassOfGrade2 = m.BanID(2, 1);
    m.KemuJieshu(3, firstClassOfGrade2) = 0;  // 初二's first class has no 英语
    InvigilationPlan p(m.MaxJiID, m.KemuOldNum, m.TeaOldNum);
    spreadsheet::Workbook book;
    writeExamTemplate(book, p, m, kDay);
    const auto& ws = book.sheet(0);
    // The heading A1 to E1 is grey and F1 is not; F2 holds the red, left-aligned note and data
    // cells are centred.
    EXPECT_EQ(ws.style(1, 1).fill, spreadsheet::Color::fromRgb(192, 192, 192));
    EXPECT_EQ(ws.style(1, 5).fill, spreadsheet::Color::fromRgb(192, 192, 192));
    EXPECT_FALSE(ws.style(1, 6).fill.has_value());
    EXPECT_EQ(ws.style(2, 6).fontColor, spreadsheet::Color::fromRgb(255, 0, 0));
    EXPECT_EQ(ws.style(2, 6).hAlign, spreadsheet::HAlign::Left);
    EXPECT_EQ(ws.style(9, 3).hAlign, spreadsheet::HAlign::Center);
    EXPECT_EQ(ws.style(2, 3).numberFormat, "yyyy-m-d");
    EXPECT_EQ(ws.style(2, 4).numberFormat, "h:mm");
    EXPECT_EQ(ws.style(2, 5).numberFormat, "h:mm");
    const double widths[] = {7, 7, 11, 14, 14};
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(ws.columnWidth(c), widths[c - 1]) << c;

    // Saved to a real .xlsx and read back, so the checks cover what a reader of the file gets.
    const std::string file = s.home.path(kExamTemplateName);
    ASSERT_TRUE(book.saveAs(file).isOk());
    auto sheet = spreadsheet::readFirstSheet(file);
    ASSERT_TRUE(sheet.isOk()) << sheet.message();
    const std::vector<std::string> heads = {"年级", "科目", "考试日期", "考试开始时间", "考试结束时间"};
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(sheet->text(1, c), heads[c - 1]);
    EXPECT_EQ(sheet->text(2, 6), "←这是随机生成的示例数据，请重新正确填写后再导入");
    // 初一: 语文 数学 英语; 初二: 语文 数学 (英语 has no periods in its first class, 美术 is no sample)
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"初一", "语文"}, {"初一", "数学"}, {"初一", "英语"}, {"初二", "语文"}, {"初二", "数学"}};
    // The slot for a row is (row - 1) mod 3: row 2 takes entry 1, 8:10 to 9:30; row 4 takes entry
    // 0, 13:10 to 14:40.
    const int starts[] = {13 * 60 + 10, 8 * 60 + 10, 9 * 60 + 40}, ends[] = {14 * 60 + 40, 9 * 60 + 30, 11 * 60 + 10};
    ASSERT_EQ(sheet->lastRow(), 6);
    for (int i = 0; i < 5; ++i) {
        const int row = i + 2;
        SCOPED_TRACE(row);
        EXPECT_EQ(sheet->text(row, 1), rows[i].first);
        EXPECT_EQ(sheet->text(row, 2), rows[i].second);
        EXPECT_EQ(sheet->value(row, 3), CellValue::dateTime(serialOf(kDay + 1)));
        EXPECT_EQ(sheet->value(row, 4).kind(), spreadsheet::ValueKind::DateTime);
        // A time cell holds a fraction of a day, so times 1440 gives minutes.
        EXPECT_NEAR(sheet->value(row, 4).number() * 1440, starts[(row - 1) % 3], 1e-6);
        EXPECT_NEAR(sheet->value(row, 5).number() * 1440, ends[(row - 1) % 3], 1e-6);
    }
    // The template, unchanged, imports as it is: five exams.
    auto r = importExams(p, m, *sheet);
    ASSERT_TRUE(r.isOk()) << r.message();
    EXPECT_EQ(r->matched, 5);
    EXPECT_EQ(p.examCount(), 5);
    EXPECT_EQ(p.exam(1, 1).date, kDay + 1);
    EXPECT_EQ(p.exam(1, 1).from, 8 * 60 + 10);
    EXPECT_EQ(p.exam(1, 1).to, 9 * 60 + 30);
    EXPECT_EQ(p.exam(2, 2).from, 9 * 60 + 40);  // row 6: entry (6 - 1) mod 3 = 2
    EXPECT_FALSE(p.exam(2, 3).has);
}

// Each case writes the room template, checks its look, fills two counts as a user would, saves,
// reads back and imports.
TEST(InvigilationSheetTemplates, RoomTemplateSamplesOrThePlansRoomsAndFilledImportsBack) {
    InvigilationSchool s;
    struct Case {
        const char* name;
        bool withRooms;
        std::vector<std::string> roomsInA;
        const char* note;
    };
    const std::vector<Case> cases = {
        {"no rooms: samples", false, {"试室名称1", "试室名称2", "试室名称3", "试室名称.."},
         "←这是示例数据，请填写试室名、试室监考人数后导入。"},
        {"the plan's rooms up to the first without a name", true, {"A", "B"}, "←请增删试室，并填写试室监考人数后导入。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvigilationPlan p = c.withRooms ? s.plan() : InvigilationPlan(s.m.MaxJiID, s.m.KemuOldNum, s.m.TeaOldNum);
        if (c.withRooms) {
            // Blanking room 3 cuts the list after B, so D, added after it, is left out of the
            // template and of the imported plan.
            p.room(3).name = "";
            p.addRoom("D", 1);
        }
        spreadsheet::Workbook book;
        writeRoomTemplate(book, p, s.m);
        auto& ws = book.sheet(0);
        // Column A is wide for names; each grade column, B and C here, is 8 wide with a grey
        // heading, and column D holds the note.
        EXPECT_EQ(ws.columnWidth(1), 20);
        EXPECT_EQ(ws.columnWidth(2), 8);
        EXPECT_EQ(ws.columnWidth(3), 8);
        EXPECT_EQ(ws.style(1, 3).fill, spreadsheet::Color::fromRgb(192, 192, 192));
        EXPECT_FALSE(ws.style(1, 4).fill.has_value());
        EXPECT_EQ(ws.style(3, 2).hAlign, spreadsheet::HAlign::Center);
        EXPECT_EQ(ws.style(2, 4).fontColor, spreadsheet::Color::fromRgb(255, 0, 0));
        EXPECT_EQ(ws.style(2, 4).hAlign, spreadsheet::HAlign::Left);
        // The user fills in counts for the first two rooms.
        ws.cell(2, 2).setNumber(2);
        ws.cell(3, 3).setNumber(1);
        const std::string file = s.home.path(kRoomTemplateName);
        ASSERT_TRUE(book.saveAs(file).isOk());
        auto sheet = spreadsheet::readFirstSheet(file);
        ASSERT_TRUE(sheet.isOk()) << sheet.message();
        EXPECT_EQ(sheet->text(1, 1), "试室");
        EXPECT_EQ(sheet->text(1, 2), "初一");
        EXPECT_EQ(sheet->text(1, 3), "初二");
        EXPECT_EQ(sheet->text(2, 4), c.note);
        for (std::size_t i = 0; i < c.roomsInA.size(); ++i) EXPECT_EQ(sheet->text(static_cast<int>(i) + 2, 1), c.roomsInA[i]);
        // The cell right after the last room is empty, so the import stops there.
        EXPECT_EQ(sheet->text(static_cast<int>(c.roomsInA.size()) + 2, 1), "");
        auto r = importRooms(p, s.m, *sheet);
        ASSERT_TRUE(r.isOk()) << r.message();
        // The import keeps only the listed rooms, and a grade cell left empty, such as C2, gives
        // 0.
        ASSERT_EQ(p.roomCount(), static_cast<int>(c.roomsInA.size()));
        EXPECT_EQ(p.room(1).name, c.roomsInA[0]);
        EXPECT_EQ(p.need(1, 1), 2);
        EXPECT_EQ(p.need(2, 2), 1);
        EXPECT_EQ(p.need(2, 1), 0);
    }
}

}  // namespace
}  // namespace karvela::invigilation
