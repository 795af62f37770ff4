// MasterTimetableImport: the check of a filled master class timetable (sheets
// made by the master export's template mode, filled, saved as .xlsx and read
// back through the reader) and the one-transaction write that rebuilds the
// sheet's classes while the classes it leaves out keep everything.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../timetable/timetable_fixture.h"
#include "import/master_timetable_import.h"
#include "model/editors/combined_class_repair.h"
#include "output/master_export.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "store/school_rows.h"
#include "support/scripted_prompter.h"
#include "support/table_dump.h"

namespace karvela::import {
namespace {

using spreadsheet::Worksheet;
using Fill = std::function<void(Worksheet&)>;

// Monday..Friday, 2+2 periods (one column per period: Monday B..E, Tuesday F..I,
// Friday R..U); classes 一班 (sheet rows 6/7), 二班 (8/9), 三班 (10/11).
// Subjects 1 语文, 2 数学; teachers 1 王, 2 李, 3 赵. 李 teaches 数学 to 一班 and
// 三班 combined (group 1). Stored: 一班 and 三班 Monday 1 语文 (王), Monday 2
// 数学 (李, combined).
void buildSchool(test::SchoolBuilder& b) {
    // The later expectations use this school's ids directly, such as 一班 1, 三班 3, 赵 3 and 数学 2.
    b.weekdays({1, 2, 3, 4, 5}).periods(2, 2, 0).grade("初一", {"一班", "二班", "三班"});
    b.subject("语文", 40).subject("数学", 40);
    b.teacher("王").teacher("李").teacher("赵");
    // Arguments read as teacher, class, subject and tenths, with group 1 joining 李's 数学 in 一班 and
    // 三班; 赵 alone teaches 数学 to 二班.
    b.assign(1, 1, 1, 40).assign(1, 2, 1, 40).assign(1, 3, 1, 40);
    b.assign(2, 1, 2, 40, 1).assign(3, 2, 2, 40).assign(2, 3, 2, 40, 1);
    // Stored lessons as weekday, period, class, teacher, subject: on Monday, 王 with 语文 in period 1
    // and 李 with 数学 in period 2, first for 一班 and then for 三班.
    b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2);
    b.lesson(1, 1, 3, 1, 1).lesson(1, 2, 3, 2, 2);
}

// Each class takes two sheet rows, subjects in the first and teachers in the second, so lesson(ws,
// 6, "D", ...) fills D6 and D7 for 一班. With 4 periods a day, D is Monday period 3, E Monday period
// 4 and F Tuesday period 1.
void lesson(Worksheet& ws, int row, const char* column, const std::string& subject, const std::string& teacher) {
    const int c = spreadsheet::columnNumber(column);
    ws.cell(row, c).setText(subject);
    ws.cell(row + 1, c).setText(teacher);
}

struct MasterImport : ::testing::Test {
    test::LoadedTimetable t;
    test::ScriptedPrompter prompter;

    void SetUp() override {
        buildSchool(t.b);
        t.load();
    }

    // The import template of the school as it is now, filled by `fill`, saved
    // as .xlsx and read back.
    spreadsheet::SheetData sheet(const Fill& fill, output::MasterExportOptions o = {}, bool templateMode = true) {
        // Loading again first lets the export see any change a test made to the database before it
        // asked for a sheet.
        t.load();
        o.templateMode = templateMode;
        spreadsheet::Workbook book;
        auto built = output::MasterExport(*t.s, o).build(book);
        EXPECT_TRUE(built) << built.message();
        // fill edits only the first sheet. An empty fill keeps the export as built, which with
        // templateMode false is the filled timetable.
        if (fill) fill(book.sheet(0));
        const std::string path = t.home.path("master.xlsx");
        // Saving and reading back gives the check the cells as the reader returns them, not as the
        // workbook held them.
        EXPECT_TRUE(book.saveAs(path));
        auto read = spreadsheet::readFirstSheet(path);
        EXPECT_TRUE(read) << read.message();
        return read ? *read : spreadsheet::SheetData{};
    }

    // The placed lessons: class, weekday, period, teacher, subject, half (0 whole).
    std::set<std::tuple<int, int, int, int, int, int>> lessons(const std::set<int>& classes = {}) {
        std::set<std::tuple<int, int, int, int, int, int>> out;
        auto st = t.b.db().prepare("SELECT theban, theday, thejie, thetea, theke, COALESCE(ishalf, 0) FROM kechenbd");
        while (st.next())
            if (classes.empty() || classes.count(static_cast<int>(st.integer(0))))
                out.insert({static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)),
                            static_cast<int>(st.integer(2)), static_cast<int>(st.integer(3)),
                            static_cast<int>(st.integer(4)), static_cast<int>(st.integer(5))});
        return out;
    }
    // Gives one class's rows in three tables, four numbers per row with '|' after each table;
    // kemujieshu is padded with two zeros to fit. Ordering by rowid means rows rewritten in
    // another order also change the string.
    std::string rowsOfClass(int banid) {
        std::string out;
        for (const char* sql : {"SELECT kemuid, jieshu, 0, 0 FROM kemujieshu WHERE banid=?1 ORDER BY rowid",
                                "SELECT teaid, keid, jieshu, heban FROM renkebd WHERE banid=?1 ORDER BY rowid",
                                "SELECT kechenid, theday, thejie, thetea FROM kechenbd WHERE theban=?1 ORDER BY rowid"}) {
            auto st = t.b.db().prepare(sql);
            st.bind(1, banid);
            while (st.next())
                out += std::to_string(st.integer(0)) + "," + std::to_string(st.integer(1)) + "," +
                       std::to_string(st.integer(2)) + "," + std::to_string(st.integer(3)) + ";";
            out += "|";
        }
        return out;
    }
};

// ---- the check --------------------------------------------------------------------

struct CheckCase {
    const char* name;
    Fill fill;
    std::vector<std::string> problems;
    std::vector<std::string> unmatched = {}, newSubjects = {}, newTeachers = {};
    // -1 leaves the lesson count unchecked; the other lists default to empty, so most cases give
    // only problems.
    int lessons = -1;  // -1: not looked at
};

// Shared by the clash cases, which put the row and column in front of it and, in three of the
// four, the teacher's name.
const std::string kConflict = "出现同时上多个班的情况，请检查。(若是合班课请不要导入，反导入功能不支持导入合班课。)";

// Template cells start without lessons, so a case's lesson count is what its fill writes, with
// each half of a split slot counted once.
std::vector<CheckCase> checkCases() {
    return {
        {"period row holds the part between 第 and 节",
         [](Worksheet& ws) {
             // Row 5 holds the period names. Columns 2 to 21 are B to U, and (c - 2) % 4 + 1 gives
             // 1 to 4 within each day, so B gets 1, E gets 4 and F starts again at 1.
             for (int c = 2; c <= 21; ++c) ws.cell(5, c).setText(std::to_string((c - 2) % 4 + 1));
             // U is Friday period 4, the last column, so this one lesson shows that the bare
             // numbers were matched through to the end.
             lesson(ws, 6, "U", "语文", "王");
         },
         {}, {}, {}, {}, 1},
        {"no day header in rows 1 to 4", [](Worksheet& ws) { ws.cell(3, 2).setText("周一"); }, {kNoDayHeader}},
        {"a period name differs: the next day comes first",
         [](Worksheet& ws) { ws.cell(5, 4).setText("第九节"); }, {kPeriodsMismatch}},
        {"the last period has no column", [](Worksheet& ws) { ws.cell(5, 21).setText("x"); }, {kPeriodMissing}},
        {"a day missing from the header", [](Worksheet& ws) { ws.cell(3, 18).setText(""); }, {kPeriodMissing}},
        {"a class name the school does not have",
         [](Worksheet& ws) {
             // Renaming 一班's row leaves 一班 out and makes 四班 an unmatched name rather than a
             // problem; the lesson in 二班's row still counts.
             ws.cell(6, 1).setText("四班");
             lesson(ws, 8, "B", "数学", "赵");
         },
         {}, {"四班"}, {}, {}, 1},
        {"no class at all",
         [](Worksheet& ws) {
             // With row 8 emptied the class list stops there, so 三班 in row 10 is not read either
             // and only the unknown 四班 remains.
             ws.cell(6, 1).setText("四班");
             ws.cell(8, 1).setText("");
         },
         {kNoClasses}, {"四班"}},
        {"a class listed twice",
         [](Worksheet& ws) { ws.cell(8, 1).setText("一班"); },
         {"　　第8行的班级“一班”在表中重复出现，请检查。"}},
        {"subject split but teacher whole: one lesson as written",
         [](Worksheet& ws) { lesson(ws, 6, "C", "语文 | 数学", "赵"); }, {}, {}, {"语文 | 数学"}, {}, 1},
        {"a split slot: two halves, new names get ids",
         [](Worksheet& ws) { lesson(ws, 6, "D", "体育 | 数学", "孙 | 赵"); }, {}, {}, {"体育"}, {"孙"}, 2},
        {"a split slot with an empty second half",
         [](Worksheet& ws) { lesson(ws, 6, "D", "体育 | ", "孙 | "); }, {}, {}, {"体育"}, {"孙"}, 1},
        {"a half with a teacher but no subject",
         [](Worksheet& ws) { lesson(ws, 6, "D", " | 数学", "王 | 赵"); },
         {"一班的第D列科目名称异常，请检查清楚！"}},
        {"a teacher name too long to store",
         [](Worksheet& ws) {
             // 51 characters, one more than a stored teacher name may hold.
             std::string longName;
             for (int i = 0; i < 51; ++i) longName += "长";
             lesson(ws, 6, "D", "语文", longName);
         },
         {"一班的第D列教师名称异常，请检查清楚！"}, {}, {}, {}},
        {"a subject without a teacher is no lesson",
         [](Worksheet& ws) { lesson(ws, 6, "D", "语文", ""); }, {}, {}, {}, {}, 0},
        {"a combined lesson is refused",
         [](Worksheet& ws) {
             // Row 6 is 一班 and row 8 is 二班: the same teacher in both at Monday period 1 is a
             // clash, reported at the second row.
             lesson(ws, 6, "B", "语文", "王");
             lesson(ws, 8, "B", "语文", "王");
         },
         {"　　第8行第B列 王 " + kConflict}},
        {"two first halves of one teacher",
         [](Worksheet& ws) {
             // Both rows give 王 the first half of the same slot, so this clash has no whole lesson
             // on either side.
             lesson(ws, 6, "D", "语文 | 数学", "王 | 李");
             lesson(ws, 8, "D", "语文 | 数学", "王 | 赵");
         },
         {"　　第8行第D列" + kConflict}},
        {"a whole lesson where the teacher has a half",
         [](Worksheet& ws) {
             // 李 holds the second half in 一班 while 二班 needs him for the whole period.
             lesson(ws, 6, "D", "语文 | 数学", "王 | 李");
             lesson(ws, 8, "D", "数学", "李");
         },
         {"　　第8行第D列 李 " + kConflict}},
        {"first half here and second half there is no conflict",
         [](Worksheet& ws) {
             // Each teacher holds one half in each class in the same slot, first in one class and
             // second in the other; the check accepts this and counts four halves as four lessons.
             lesson(ws, 6, "D", "语文 | 数学", "王 | 李");
             lesson(ws, 8, "D", "数学 | 语文", "李 | 王");
         },
         {}, {}, {}, {}, 4},
        {"a teacher busy in a class the sheet leaves out",
         [](Worksheet& ws) {
             // Emptying 三班's name leaves it out, so its stored Monday period 1 lesson with 王 stays
             // and clashes with the new one in 二班.
             ws.cell(10, 1).setText("");
             lesson(ws, 8, "B", "语文", "王");
         },
         {"　　第8行第B列 王 " + kConflict}},
        {"a class in the sheet frees its stored lessons",
         [](Worksheet& ws) { lesson(ws, 8, "B", "语文", "王"); }, {}, {}, {}, {}, 1},
    };
}

TEST_F(MasterImport, CheckFindsEveryProblem) {
    for (const CheckCase& c : checkCases()) {
        SCOPED_TRACE(c.name);
        const auto data = sheet(c.fill);
        // A new import per case. check must agree with clean, and problems and new names are
        // compared in the order they were found.
        MasterTimetableImport imp(t.b.db());
        EXPECT_EQ(imp.check(data), c.problems.empty());
        EXPECT_EQ(imp.clean(), c.problems.empty());
        EXPECT_EQ(imp.problems(), c.problems);
        EXPECT_EQ(imp.unmatchedClasses(), c.unmatched);
        EXPECT_EQ(imp.newSubjects(), c.newSubjects);
        EXPECT_EQ(imp.newTeachers(), c.newTeachers);
        if (c.lessons >= 0) {
            EXPECT_EQ(imp.counts().lessons, c.lessons);
        }
    }
}

TEST_F(MasterImport, NewIdsRunOutAtTheEditorsLimits) {
    // 499 subjects and 999 teachers: one more of each still fits, a second does not.
    for (int k = 3; k <= 499; ++k)
        store::insertSubject(t.b.db(), {.kemuid = k,
                                        .kemuname = "科" + std::to_string(k),
                                        .kemuname2 = "",
                                        .maxjie = 0,
                                        .lianpai = 0,
                                        .roomid = 0,
                                        .kemuqz = 10,
                                        .jdyz = false});
    // Teachers 4 to 999 join the three built ones and subjects 3 to 499 the two built ones, so
    // only ids 500 and 1000 are left.
    for (int id = 4; id <= 999; ++id) store::insertTeacher(t.b.db(), id, "师" + std::to_string(id), "");
    // 新甲 and 新师甲 take the last free ids; 新乙 and 新师乙 in column E find none, which gives both limit
    // problems and the two column-E problems.
    const auto data = sheet([](Worksheet& ws) {
        lesson(ws, 6, "D", "新甲", "新师甲");
        lesson(ws, 6, "E", "新乙", "新师乙");
    });
    MasterTimetableImport imp(t.b.db());
    EXPECT_FALSE(imp.check(data));
    EXPECT_EQ(imp.newSubjects(), std::vector<std::string>{"新甲"});
    EXPECT_EQ(imp.newTeachers(), std::vector<std::string>{"新师甲"});
    EXPECT_EQ(imp.problems(), (std::vector<std::string>{kTooManySubjects, kTooManyTeachers,
                                                        "一班的第E列科目名称异常，请检查清楚！",
                                                        "一班的第E列教师名称异常，请检查清楚！"}));
    const std::string before = test::dumpTables(t.b.db());
    // write refuses after an unclean check, and the tables stay as they were.
    EXPECT_FALSE(imp.write());
    EXPECT_EQ(test::dumpTables(t.b.db()), before);
}

// ---- the write --------------------------------------------------------------------

TEST_F(MasterImport, RebuildsTheSheetsClassesAndKeepsTheOthers) {
    // Every class and teacher is marked locked, so the end of the test can show that the write
    // clears the marks.
    t.b.db().exec("UPDATE banbd SET islock=1");
    t.b.db().exec("UPDATE teabd SET islock=1");
    const auto data = sheet([](Worksheet& ws) {
        ws.cell(10, 1).setText("");  // 三班 stays as it is
        lesson(ws, 6, "E", "语文", "王");  // 王 teaches 三班 on Monday 1
        lesson(ws, 6, "D", "体育 | 数学", "孙 | 赵");
        lesson(ws, 6, "F", "数学", "赵");
        lesson(ws, 8, "C", "数学", "赵");
        lesson(ws, 8, "G", "体育", "孙");
    });
    // 三班's rows and its highest lesson id, taken before the write, to compare against afterwards.
    const std::string kept = rowsOfClass(3);
    const int64_t highestKept = t.b.db().queryInt("SELECT MAX(kechenid) FROM kechenbd WHERE theban=3");
    MasterTimetableImport imp(t.b.db());
    ASSERT_TRUE(imp.check(data)) << testing::PrintToString(imp.problems());
    // One Yes is queued for the overwrite question, which is the first of the two texts the
    // prompter records.
    prompter.answer(Button::Yes);
    std::vector<std::string> stages;
    // commit reports each stage through the callback, and the list must equal masterImportStages
    // in order.
    Status st = imp.commit(prompter, [&](const std::string& s) { stages.push_back(s); });
    ASSERT_TRUE(st) << st.message();
    EXPECT_EQ(stages, masterImportStages());
    const std::string written = test::dumpTables(t.b.db());
    // A second write of the same checked data is refused and leaves the tables as written.
    EXPECT_FALSE(imp.write()) << "the same working data a second time";
    EXPECT_EQ(test::dumpTables(t.b.db()), written);
    // 李 lost his 一班 half of the combined class: the group falls apart and says so.
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{kOverwriteQuestion, model::kHebanBrokenMessage}));

    auto& db = t.b.db();
    // 体育 and 孙 are new names from the sheet and take the next ids, 3 and 4.
    EXPECT_EQ(db.queryText("SELECT kemuname FROM kemubd WHERE kemuid=3"), "体育");
    EXPECT_EQ(db.queryText("SELECT teaname FROM teabd WHERE teaid=4"), "孙");
    using L = std::tuple<int, int, int, int, int, int>;
    // Tuples are class, weekday, period, teacher, subject, half. D6 splits into 孙 with 体育 as half
    // 1 and 赵 with 数学 as half 2; 二班 gets 赵 in C and 孙 in G.
    EXPECT_EQ(lessons({1, 2}), (std::set<L>{{1, 1, 4, 1, 1, 0},
                                            {1, 1, 3, 4, 3, 1},
                                            {1, 1, 3, 3, 2, 2},
                                            {1, 2, 1, 3, 2, 0},
                                            {2, 1, 2, 3, 2, 0},
                                            {2, 2, 2, 4, 3, 0}}));
    // Weekly periods and assignments follow what the sheet places (tenths).
    auto weekly = [&](int b, int k) { return db.queryInt("SELECT jieshu FROM kemujieshu WHERE banid=?1 AND kemuid=?2", b, k); };
    // Tenths from 一班's placed lessons: 语文 has one whole lesson, 10; 数学 has a whole one in F and a
    // half in D, 10 + 5 = 15; 体育 has one half, 5.
    EXPECT_EQ(weekly(1, 1), 10);
    EXPECT_EQ(weekly(1, 2), 15);
    EXPECT_EQ(weekly(1, 3), 5);
    // 二班 keeps rows only for its two placed subjects, 数学 and 体育, and its 语文 row is gone.
    EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM kemujieshu WHERE banid=2"), 2);
    EXPECT_EQ(db.queryInt("SELECT jieshu FROM renkebd WHERE banid=1 AND teaid=3 AND keid=2"), 15);
    // 李's only 一班 lesson was replaced, so he keeps no assignment there.
    EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM renkebd WHERE banid=1 AND teaid=2"), 0);
    // difid runs 0..n-1 with no gap; new lessons are numbered after the highest kept one.
    EXPECT_EQ(db.queryInt("SELECT COUNT(DISTINCT difid) FROM renkebd"), db.rowCount("renkebd"));
    EXPECT_EQ(db.queryInt("SELECT MAX(difid) FROM renkebd"), db.rowCount("renkebd") - 1);
    EXPECT_GT(db.queryInt("SELECT MIN(kechenid) FROM kechenbd WHERE theban<3"), highestKept);
    // The write cleared every lock mark set at the start.
    EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM banbd WHERE islock<>0") + db.queryInt("SELECT COUNT(*) FROM teabd WHERE islock<>0"), 0);
    // 三班 keeps its rows; only the dissolved group mark changed.
    std::string keptNow = rowsOfClass(3);
    EXPECT_EQ(db.queryInt("SELECT heban FROM renkebd WHERE banid=3 AND teaid=2"), 0);
    std::string keptWithoutGroup = kept;
    // "2,2,40,1;" is 李's 数学 assignment in 三班 with group 1, and 9 is its length; swapping in the
    // group-0 form must give exactly the rows now stored.
    keptWithoutGroup.replace(keptWithoutGroup.find("2,2,40,1;"), 9, "2,2,40,0;");
    EXPECT_EQ(keptNow, keptWithoutGroup);

    // The timetable loads the imported lessons where the sheet had them.
    t.load();
    // Monday period 3 is 一班's split D column: both halves are placed, 体育 in the first and 赵 in the
    // second.
    const int J = t.slot(1, 3);
    ASSERT_GE(t.s->first(1, J), 0);
    ASSERT_GE(t.s->second(1, J), 0);
    EXPECT_EQ(t.m.KemuName[t.m.RenkeKe[t.s->first(1, J)]], "体育");
    EXPECT_EQ(t.m.TeaName[t.m.RenkeTea[t.s->second(1, J)]], "赵");
    // 15 tenths are placed for 赵's 数学 in 一班, matching the stored assignment.
    EXPECT_EQ(t.s->placed(t.r(1, 3, 2)), 15);
    // 三班's Monday period 1 lesson is still the stored one.
    EXPECT_EQ(t.s->first(3, t.slot(1, 1)), t.r(3, 1, 1));
}

TEST_F(MasterImport, FilledMasterExportComesBackAsTheSameLessons) {
    // Whole lessons only, every class in the sheet: export, import, same lessons.
    t.b.db().exec("DELETE FROM kechenbd");
    t.b.db().exec("UPDATE renkebd SET heban=0");
    // Weekday, period, class, teacher, subject, as in buildSchool; all of them are whole lessons.
    t.b.lesson(1, 1, 1, 1, 1).lesson(2, 4, 1, 2, 2).lesson(5, 3, 1, 2, 2);
    t.b.lesson(1, 1, 2, 3, 2).lesson(1, 2, 2, 1, 1).lesson(3, 4, 2, 1, 1);
    t.b.lesson(1, 2, 3, 2, 2).lesson(4, 1, 3, 1, 1);
    const auto before = lessons();
    output::MasterExportOptions o;
    // All three classes and templateMode false: the sheet is the export with these lessons in it,
    // and no fill is applied.
    o.ids = {1, 2, 3};
    const auto data = sheet({}, o, false);
    MasterTimetableImport imp(t.b.db());
    ASSERT_TRUE(imp.check(data)) << testing::PrintToString(imp.problems());
    EXPECT_TRUE(imp.newSubjects().empty());
    EXPECT_TRUE(imp.newTeachers().empty());
    prompter.answer(Button::Yes);
    ASSERT_TRUE(imp.commit(prompter));
    EXPECT_EQ(lessons(), before);
    // The assignments now hold what is placed: 王 teaches 一班 语文 once.
    EXPECT_EQ(t.b.db().queryInt("SELECT jieshu FROM renkebd WHERE banid=1 AND teaid=1 AND keid=1"), 10);
    // 二班 has 王's 语文 twice, on Monday period 2 and Wednesday period 4, so 20 tenths.
    EXPECT_EQ(t.b.db().queryInt("SELECT jieshu FROM kemujieshu WHERE banid=2 AND kemuid=1"), 20);
}

TEST_F(MasterImport, RefusalsWriteNothing) {
    // A clean sheet with a new subject and teacher, shared by all cases, so each case differs only
    // in its prepare step and answers.
    const auto good = sheet([](Worksheet& ws) { lesson(ws, 6, "D", "体育", "孙"); });
    const std::string before = test::dumpTables(t.b.db());
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::vector<Button> answers;
        bool cancelled;
    };
    const std::vector<Case> cases = {
        {"overwrite answered No", [] {}, {Button::No}, true},
        {"shared teacher name answered No",
         [&] { t.b.db().exec("UPDATE teabd SET teaname='王' WHERE teaid=3"); }, {Button::No}, true},
        {"a statement fails half way",
         [&] {
             // A trigger that aborts every lesson insert makes the write fail after Yes is
             // answered; this is a failure, not a cancel, and the tables must match the prepared
             // state.
             t.b.db().execScript("CREATE TRIGGER refuse_lessons BEFORE INSERT ON kechenbd "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
         },
         {Button::Yes}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the built state: an earlier case's trigger is dropped and teacher
        // 3 gets its name back.
        t.b.db().execScript("DROP TRIGGER IF EXISTS refuse_lessons");
        t.b.db().exec("UPDATE teabd SET teaname='赵' WHERE teaid=3");
        c.prepare();
        // Taken after the case's own change, because that change is made outside the import.
        const std::string prepared = test::dumpTables(t.b.db());
        MasterTimetableImport imp(t.b.db());
        // The check runs on the database as prepared, so it sees the shared name.
        ASSERT_TRUE(imp.check(good));
        for (Button b : c.answers) prompter.answer(b);
        Status st = imp.commit(prompter);
        EXPECT_FALSE(st);
        // A No is reported as cancelled, and a failed statement as a plain failure.
        EXPECT_EQ(st.cancelled(), c.cancelled);
        EXPECT_EQ(test::dumpTables(t.b.db()), prepared);
    }
    t.b.db().execScript("DROP TRIGGER IF EXISTS refuse_lessons");
    // With the trigger gone and 赵 restored, the tables are back at the first snapshot, so no case
    // left a trace.
    EXPECT_EQ(test::dumpTables(t.b.db()), before);

    // An unclean check is never written.
    MasterTimetableImport bad(t.b.db());
    // Clearing the day header cell makes the check fail; commit then returns false and writes
    // nothing.
    ASSERT_FALSE(bad.check(sheet([](Worksheet& ws) { ws.cell(3, 2).setText(""); })));
    EXPECT_FALSE(bad.commit(prompter));
    EXPECT_EQ(test::dumpTables(t.b.db()), before);
}

TEST_F(MasterImport, DuplicateTeachersAskedBeforeOverwrite) {
    // Renaming teacher 3 to 王 makes two teachers share a name, which the import already reports on
    // construction, before any check.
    t.b.db().exec("UPDATE teabd SET teaname='王' WHERE teaid=3");
    MasterTimetableImport imp(t.b.db());
    EXPECT_TRUE(imp.hasDuplicateTeachers());
    ASSERT_TRUE(imp.check(sheet([](Worksheet& ws) { lesson(ws, 8, "E", "数学", "李"); })));
    // Two Yes answers: the duplicate question comes first, then the overwrite question.
    prompter.answer(Button::Yes).answer(Button::Yes);
    ASSERT_TRUE(imp.commit(prompter));
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{kDuplicateTeachersQuestion, kOverwriteQuestion}));
    // Every class is in the sheet, so all stored lessons are replaced and only the 李 lesson in
    // 二班's row at column E remains.
    EXPECT_EQ(t.b.db().queryInt("SELECT COUNT(*) FROM kechenbd"), 1);
}

}  // namespace
}  // namespace karvela::import
