// The subjects editor: the period parser, the grid's texts, short names, rows,
// rooms and limits, preferences, and what SaveKe does to subjects, weekly
// periods, assignments and the stored timetable.
#include "model/editors/subject_editor.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/text.h"
#include "model/editors/combined_class_repair.h"
#include "model/editors/subject_weights.h"
#include "model/school_model.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/table_dump.h"
#include "support/temp_home.h"

namespace karvela::model {
namespace {

using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

// The editor asks its questions through the scripted prompter, so each test must script an answer
// for every question its save asks.
struct SubjectFixture : ::testing::Test {
    TempHome home;
    SchoolBuilder school{home.path("s.kvx")};
    ScriptedPrompter prompter;
    SchoolModel model;
    SubjectEditor editor{prompter};

    store::Database& db() { return school.db(); }
    void load() { editor.load(db(), model); }
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        auto st = db().prepare(sql);
        while (st.next()) out.push_back(st.text(0));
        return out;
    }
    // Index 0 is skipped because periods are indexed by class id; the values are tenths of a
    // period, so 50 means 5.
    std::vector<int> periodsOf(int r) {
        std::vector<int> out;
        for (int b = 1; b < static_cast<int>(editor.row(r).periods.size()); ++b)
            out.push_back(editor.row(r).periods[b]);
        return out;
    }
    // Any question left unanswered by the script fails the test here.
    SaveOutcome save() {
        SaveOutcome outcome = editor.SaveKe(db(), model);
        EXPECT_EQ(prompter.unscripted(), 0);
        return outcome;
    }
};

// Row 0, grade 1: one value goes to every class of the grade, and a comma list goes class by
// class. A bad piece becomes 0, and a list longer than the grade is cut, so "5,2.3,1,9" shows
// "5,0,1".
TEST_F(SubjectFixture, TheGradeCellParserWritesEveryClassOfTheGrade) {
    struct Case {
        const char* typed;
        const char* shown;
        std::vector<int> tenths;  // classes 1..3 of grade 1; class 4 (grade 2) stays 70
    } cases[] = {
        {"3", "3", {30, 30, 30}},
        {"2.5", "2.5", {25, 25, 25}},
        {".5", ".5", {5, 5, 5}},
        {" 4 ", "4", {40, 40, 40}},
        {"2.3", "", {0, 0, 0}},
        {"2.50", "", {0, 0, 0}},
        {"abc", "", {0, 0, 0}},
        {"-1", "", {0, 0, 0}},
        {"", "", {0, 0, 0}},
        {"5,6", "5,6,0", {50, 60, 0}},
        {"5,x,2.5", "5,0,2.5", {50, 0, 25}},
        {"5,2.3,1,9", "5,0,1", {50, 0, 10}},
        {",4", "0,4,0", {0, 40, 0}},
    };
    // Class ids follow creation order: 1 to 3 in grade 1, then 4 in grade 2.
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班", "3班"}).grade("初二", {"4班"});
    school.subject("语文", 70);
    load();
    for (const auto& c : cases) {
        EXPECT_EQ(editor.InputJie(c.typed, 1, 0), c.shown) << c.typed;
        std::vector<int> expected = c.tenths;
        expected.push_back(70);
        EXPECT_EQ(periodsOf(0), expected) << c.typed;
    }
    // The parser's changes mark the editor as modified even though nothing was saved.
    EXPECT_TRUE(editor.modified());
}

// Each comma piece is cut to four characters, and any fraction becomes .5, so "2.0" turns into
// "2.5". A trailing "2." is kept so typing can go on.
TEST(SubjectPeriods, TypedValuesKeepFourCharactersAndHalfPeriodsOnly) {
    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"3", "3"},      {"2.3", "2.5"}, {"2.0", "2.5"},    {"2.", "2."},       {"2.5", "2.5"},
        {"2.55", "2.5"}, {".7", ".5"},   {"12345", "1234"}, {"5,2.3", "5,2.5"}, {"5,6,12345", "5,6,1234"},
    };
    for (const auto& c : cases) EXPECT_EQ(normaliseTypedPeriods(c.typed), c.kept) << c.typed;
}

// The width is the digit count of the row count: 100 rows give three digits, hence "007".
TEST(SubjectPeriods, RowNumbersArePaddedToTheWidthOfTheRowCount) {
    EXPECT_EQ(paddedRowNumber(5, 9), "5");
    EXPECT_EQ(paddedRowNumber(5, 10), "05");
    EXPECT_EQ(paddedRowNumber(12, 99), "12");
    EXPECT_EQ(paddedRowNumber(7, 100), "007");
}

// Five days of 4+3+0 periods give 35 slots per class; the free period fixed for class 2 leaves it
// 34. This is the "35,34" of grade 1.
TEST_F(SubjectFixture, GradeCellsTotalsAndCapacitiesShowOneNumberOrTheClassValues) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).grade("初二", {"3班"});
    school.subject("语文", 50).subject("数学", 0);
    school.fixedFree(2, 5, 7, "自习");
    // Class 2 now differs from class 1, so the grade cell lists class values instead of one
    // number.
    db().exec("UPDATE kemujieshu SET jieshu=60 WHERE banid=2 AND kemuid=1");
    load();
    EXPECT_EQ(editor.gradeCellText(0, 1), "5,6");
    EXPECT_EQ(editor.gradeCellText(0, 2), "5");
    // A subject with no periods shows an empty cell, not "0".
    EXPECT_EQ(editor.gradeCellText(1, 1), "");
    EXPECT_EQ(editor.totalText(1), "5,6");
    EXPECT_EQ(editor.capacityText(1), "35,34");
    EXPECT_EQ(editor.capacityText(2), "35");
    EXPECT_FALSE(editor.overCapacity(1));
    // Class 2 now needs 6 + 28.5 = 34.5 periods of its 34 slots, which puts only grade 1 over
    // capacity.
    editor.setClassPeriods(1, 2, "28.5");
    EXPECT_EQ(editor.classCellText(1, 2), "28.5");
    EXPECT_EQ(editor.totalText(1), "5,34.5");
    EXPECT_TRUE(editor.overCapacity(1));
    EXPECT_FALSE(editor.overCapacity(2));
}

// Twelve rows make number short names two digits wide, so the first is "01".
TEST_F(SubjectFixture, ShortNamesAreFilledForEveryRowAndTheLastFillCanBeUndone) {
    school.grade("初一", {"1班"});
    for (int k = 1; k <= 12; ++k) school.subject("科目" + std::to_string(k) + "课", 10, "旧");
    load();
    editor.fillShortNames(ShortNameFill::Number);
    EXPECT_EQ(editor.row(0).shortName, "01");
    EXPECT_EQ(editor.row(11).shortName, "12");
    editor.fillShortNames(ShortNameFill::FirstChar);
    EXPECT_EQ(editor.row(0).shortName, "科");
    editor.fillShortNames(ShortNameFill::LastChar);
    EXPECT_EQ(editor.row(3).shortName, "课");
    editor.fillShortNames(ShortNameFill::FullName);
    EXPECT_EQ(editor.row(9).shortName, "科目10课");
    // Only the state before the most recent fill or clear is kept: undo brings back the last-char
    // names once, and a third undo finds nothing.
    EXPECT_TRUE(editor.undoShortNames());
    EXPECT_EQ(editor.row(9).shortName, "课");
    editor.clearShortNames();
    EXPECT_EQ(editor.row(0).shortName, "");
    EXPECT_TRUE(editor.undoShortNames());
    EXPECT_EQ(editor.row(0).shortName, "课");
    EXPECT_FALSE(editor.undoShortNames());
}

// The new row gets one more than the highest id. The save renumbers ids by row position, so the
// moved row becomes subject 1 and the others shift up.
TEST_F(SubjectFixture, ANewRowGetsTheNextFreeIdAndItsPositionAfterTheSave) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    school.subject("语文", 50).subject("数学", 50).subject("英语", 40);
    load();
    const int r = editor.addSubject();
    ASSERT_EQ(r, 3);
    EXPECT_EQ(editor.row(r).id, 4);
    editor.setName(r, "音乐");
    editor.InputJie("1", 1, r);
    EXPECT_TRUE(editor.moveRow(3, 0));
    ASSERT_TRUE(save());
    EXPECT_EQ(column("SELECT kemuid || kemuname FROM kemubd ORDER BY kemuid"),
              (std::vector<std::string>{"1音乐", "2语文", "3数学", "4英语"}));
    // Its weekly periods move with it: "1" typed for class 1's grade is stored as 10 tenths.
    EXPECT_EQ(column("SELECT kemuid || '=' || jieshu FROM kemujieshu WHERE banid=2 ORDER BY kemuid"),
              (std::vector<std::string>{"1=10", "2=50", "3=50", "4=40"}));
    EXPECT_TRUE(prompter.texts().empty());  // the window shows the outcome
    // The tab was entered again: the rows are those of the file.
    EXPECT_EQ(editor.row(0).name, "音乐");
    EXPECT_FALSE(editor.row(0).isNew);
    EXPECT_EQ(model.KemuName[1], "音乐");
    EXPECT_EQ(model.KemuJieshu(1, 1), 10);
}

// The condition rows name subjects through their relation: a deleted subject's
// rows go, a moved subject's rows follow it, rows of teachers stay.
TEST_F(SubjectFixture, ConditionRowsFollowTheirSubjectOrGoWithIt) {
    // Condition rows: 1 names subject 1, 2 names subject 2 in class 2, 3 names subject 3, and 4
    // names only teacher 1.
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    school.subject("语文", 50).subject("数学", 50).subject("英语", 40).teacher("王");
    db().exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES"
              " (1, 1, NULL, NULL, 1, 1000), (2, 2, 2, NULL, 2, 1), (3, 3, NULL, NULL, 101, -1),"
              " (4, NULL, NULL, 1, 3, 1000)");
    db().exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(1, 1, 1, NULL, 2, 1),"
              " (2, 3, NULL, NULL, 0, -2)");
    load();
    // Deleting 语文 leaves 数学 as id 2 and 英语 as id 3. The move then makes 英语 id 1 and keeps 数学 at id
    // 2.
    editor.deleteSubject(0);       // 语文
    EXPECT_TRUE(editor.moveRow(1, 0));  // 英语 数学
    ASSERT_TRUE(save());
    EXPECT_EQ(column("SELECT kemuid || kemuname FROM kemubd ORDER BY kemuid"),
              (std::vector<std::string>{"1英语", "2数学"}));
    // Joining on kemubd shows subject names, so the expectations hold whatever ids the renumbering
    // gives.
    const char* named = " LEFT JOIN kemubd k ON k.kemuid=x.KeId ORDER BY x.OptId";
    EXPECT_EQ(column(std::string("SELECT x.OptId || ':' || ifnull(k.kemuname, '-') || '/' || ifnull(x.BanId, '-')"
                                 " || '/' || ifnull(x.TeaId, '-') FROM PaiOptJie x") + named),
              (std::vector<std::string>{"2:数学/2/-", "3:英语/-/-", "4:-/-/1"}));
    EXPECT_EQ(column(std::string("SELECT x.OptId || ':' || k.kemuname FROM PaiOptDay x") + named),
              std::vector<std::string>{"2:英语"});
}

// The deleted subject's id is not reused, so the new row gets 4 instead of 2; the save then
// renumbers to 1..3.
TEST_F(SubjectFixture, ADeletedSubjectTakesItsAssignmentsAndLessonsAlongAndItsIdIsNotReused) {
    school.standardSchool();
    school.lesson(1, 1, 1, 2, 2).lesson(1, 2, 1, 1, 1);
    load();
    EXPECT_EQ(editor.deleteSubject(1), 1);
    EXPECT_EQ(editor.row(1).name, "英语");
    const int r = editor.addSubject();
    EXPECT_EQ(editor.row(r).id, 4);
    editor.setName(r, "物理");
    // One of the two stored lessons belongs to the deleted subject, so the save asks once about
    // one removed lesson and the Ok goes on.
    prompter.answer(Button::Ok);
    ASSERT_TRUE(save());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{lessonsRemovedQuestion(1)});
    EXPECT_EQ(column("SELECT kemuid || kemuname FROM kemubd ORDER BY kemuid"),
              (std::vector<std::string>{"1语文", "2英语", "3物理"}));
    // 物理 has no assignments, so only the renumbered ids of 语文 and 英语 remain.
    EXPECT_EQ(column("SELECT DISTINCT keid FROM renkebd ORDER BY keid"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(column("SELECT theke FROM kechenbd"), std::vector<std::string>{"1"});
    // Deleting the last rows selects the one before, then nothing.
    EXPECT_EQ(editor.deleteSubject(2), 1);
    editor.deleteSubject(0);
    EXPECT_EQ(editor.deleteSubject(0), -1);
}

// All three cases are checked against one snapshot, so none of them may write anything.
TEST_F(SubjectFixture, TheSaveRefusesBadNamesAndWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(SubjectEditor&)> edit;
        const char* message;
        int row;
    } cases[] = {
        {"a row without a name", [](SubjectEditor& e) { e.addSubject(); }, "请先删除空行", 2},
        {"a name of 101 characters",
         [](SubjectEditor& e) {
             std::string name;
             for (int i = 0; i < 101; ++i) name += "科";
             e.setName(1, name);
         },
         "科目名称太长，明显填错，请修正后保存！", 1},
        {"two rows with the same name", [](SubjectEditor& e) { e.setName(1, "语文"); }, "科目名称重复，请修正。", 1},
    };
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"}).subject("语文", 50).subject("数学", 50);
    const std::string before = test::dumpTables(db());
    for (const auto& c : cases) {
        // Each case reloads first, so the edits of earlier cases do not add up.
        load();
        c.edit(editor);
        prompter.clear();
        const SaveOutcome outcome = save();
        EXPECT_FALSE(outcome) << c.what;
        EXPECT_EQ(outcome.message(), c.message) << c.what;
        // A refusal comes back in the outcome, with the offending row marked, and not as a prompt.
        EXPECT_TRUE(prompter.texts().empty()) << c.what;
        EXPECT_EQ(editor.offendingRow(), c.row) << c.what;
        EXPECT_EQ(test::dumpTables(db()), before) << c.what;
    }
}

// In 1班, 30.5 + 5 = 35.5 periods against 35 slots.
TEST_F(SubjectFixture, PeriodsBeyondTheCapacityAreSavedOnlyAfterConfirming) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"}).subject("语文", 50).subject("数学", 50);
    load();
    editor.InputJie("30.5", 1, 0);  // 30.5 + 5 periods in a week of 35
    const std::string before = test::dumpTables(db());
    prompter.answer(Button::Cancel);
    const SaveOutcome cancelled = save();
    EXPECT_FALSE(cancelled);
    // Cancelling gives a failed outcome with an empty message and writes nothing.
    EXPECT_EQ(cancelled.message(), "");  // nothing more to say
    EXPECT_EQ(prompter.last(), "有的年级的节数合计超出了课时容量，这样会导致一些课无法排进去，确定要保存吗？");
    EXPECT_EQ(prompter.records().back().title, "退出");
    EXPECT_EQ(test::dumpTables(db()), before);
    prompter.answer(Button::Ok);
    EXPECT_TRUE(save());
    // After Ok, 30.5 is stored as 305 tenths.
    EXPECT_EQ(column("SELECT jieshu FROM kemujieshu WHERE kemuid=1"), std::vector<std::string>{"305"});
}

// Class 1 has two assignments for subject 1 (teachers 1 and 2), and class 2 has one of 50 that no
// case may touch.
TEST_F(SubjectFixture, AssignmentsFollowTheNewWeeklyPeriods) {
    struct Case {
        const char* newCount;
        std::vector<int> assigned;  // periods of the class's assignments, in order
        std::vector<std::string> after;
    } cases[] = {
        {"4", {30, 20}, {"1:20", "2:20"}},  // the first one met gives up the period
        {"6", {30, 20}, {"1:40", "2:20"}},  // the first one takes what is missing
        {"1.5", {30, 20}, {"2:15"}},        // the first falls to nothing and goes
        {"", {30, 20}, {}},                 // no periods: no assignments
        {"5", {30, 20}, {"1:30", "2:20"}},
    };
    for (const auto& c : cases) {
        // A separate file per case keeps each save from seeing the previous case's changes.
        TempHome caseHome;
        SchoolBuilder s(caseHome.path("a.kvx"));
        s.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).subject("语文", 50);
        s.teacher("王老师").teacher("李老师").teacher("张老师");
        s.assign(1, 1, 1, c.assigned[0]).assign(2, 1, 1, c.assigned[1]).assign(3, 2, 1, 50);
        SchoolModel m;
        ScriptedPrompter p;
        SubjectEditor e(p);
        e.load(s.db(), m);
        e.setClassPeriods(0, 1, c.newCount);
        const SaveOutcome outcome = e.SaveKe(s.db(), m);
        ASSERT_TRUE(outcome) << c.newCount << outcome.message();
        std::vector<std::string> after;
        auto st = s.db().prepare("SELECT teaid || ':' || jieshu FROM renkebd WHERE banid=1 ORDER BY teaid");
        while (st.next()) after.push_back(st.text(0));
        EXPECT_EQ(after, c.after) << c.newCount;
        EXPECT_EQ(s.db().queryInt("SELECT jieshu FROM renkebd WHERE banid=2"), 50) << c.newCount;
    }
}

// Class 1 has six lessons, one of them in the free period on Monday period 3. The other five
// exceed the new four periods by one.
TEST_F(SubjectFixture, FewerPeriodsRemoveTheLatestLessonsButNotThoseInFreePeriods) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    school.subject("语文", 50).teacher("王老师").assign(1, 1, 1, 50).assign(1, 2, 1, 50);
    school.fixedFree(1, 1, 3, "自习");
    // Stored out of week order on purpose; the one on Monday period 3 sits in a free period.
    school.lesson(4, 1, 1, 1, 1).lesson(1, 2, 1, 1, 1).lesson(3, 3, 1, 1, 1).lesson(1, 1, 1, 1, 1);
    school.lesson(2, 1, 1, 1, 1).lesson(1, 3, 1, 1, 1).lesson(5, 1, 2, 1, 1);
    load();
    editor.setClassPeriods(0, 1, "4");
    prompter.answer(Button::Ok);
    ASSERT_TRUE(save());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{lessonsRemovedQuestion(1)});
    EXPECT_EQ(column("SELECT theday || '/' || thejie FROM kechenbd WHERE theban=1 ORDER BY theday, thejie"),
              (std::vector<std::string>{"1/1", "1/2", "1/3", "2/1", "3/3"}));
    EXPECT_EQ(column("SELECT theday FROM kechenbd WHERE theban=2"), std::vector<std::string>{"5"});
}

TEST_F(SubjectFixture, RoomsOrLimitsAreStoredWithTheModeAndKeepTheOtherValue) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"}).subject("信息", 10).subject("物理", 10);
    school.room("电脑室", 2, 50).room("实验室", 1, 50);
    load();
    // Rooms are shown, so the room column is the one in use.
    ASSERT_TRUE(editor.useRooms());  // a fresh file binds subjects to rooms
    EXPECT_EQ(editor.roomChoices(), (std::vector<std::string>{"免限制", "电脑室", "实验室"}));
    editor.setRoom(0, "电脑室");
    // An unknown room name leaves the subject without a room, so its text is empty.
    editor.setRoom(1, "不存在");
    EXPECT_EQ(editor.roomLimitText(0), "电脑室");
    EXPECT_EQ(editor.roomLimitText(1), "");
    editor.setLianpai(0, "2");
    editor.toggleJdyz(1);
    ASSERT_TRUE(save());
    // 电脑室 is stored as room 1, next to the lianpai value for 信息 and the toggled jdyz of 物理.
    EXPECT_EQ(column("SELECT roomid || ',' || lianpai || ',' || jdyz FROM kemubd ORDER BY kemuid"),
              (std::vector<std::string>{"1,2,0", "0,0,1"}));
    EXPECT_EQ(column("SELECT setVar FROM setting WHERE setName='场室'"), std::vector<std::string>{"显示"});

    // With rooms off, the cell edits the period limit; "x" stores 0, and the room ids saved before
    // are kept.
    editor.setUseRooms(false);
    editor.setMaxJie(0, "2");
    editor.setMaxJie(1, "x");
    EXPECT_EQ(editor.roomLimitText(0), "2");
    ASSERT_TRUE(save());
    EXPECT_EQ(column("SELECT maxjie || ',' || roomid FROM kemubd ORDER BY kemuid"),
              (std::vector<std::string>{"2,1", "0,0"}));
    EXPECT_EQ(column("SELECT setVar FROM setting WHERE setName='场室'"), std::vector<std::string>{"不显示"});
    EXPECT_FALSE(model.UseRooms);
}

// Subject 1 starts with a whole-school never on day 2 period 2 and a prefer for class 2 on day 1
// period 1.
TEST_F(SubjectFixture, APreferenceEveryClassSharesIsStoredOnceForTheWholeSchool) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班", "3班"});
    school.subject("语文", 50).subject("数学", 50);
    school.subjectPreference(1, 0, 2, 2, kNever).subjectPreference(1, 2, 1, 1, kPrefer);
    load();
    EXPECT_EQ(editor.TeshuStr_Ke(0), " 星期一第1节(尽量排) 星期二第2节(不排)");
    const Grid<uint8_t, 3> before0 = editor.row(0).teshu, before1 = editor.row(1).teshu;
    // Class 1 now disagrees, so the whole-school row must split into one row per class.
    editor.preferences(0)(1, 2, 2) = kPrefer;  // class 1 no longer agrees
    // The grid from before the edit is passed so the editor can tell what changed.
    editor.preferencesChanged(0, before0);
    // All three classes now agree on must for subject 2, so it is stored once with no class.
    for (int b = 1; b <= 3; ++b) editor.preferences(1)(b, 5, 7) = kMust;
    editor.preferencesChanged(1, before1);
    EXPECT_TRUE(editor.modified());
    ASSERT_TRUE(save());
    EXPECT_EQ(column("SELECT kemuid || ':' || ifnull(banid, '全校') || ':' || theday || '/' || thejie || '=' || teshu"
                     " FROM teshuke ORDER BY kemuid, theday, thejie, banid"),
              (std::vector<std::string>{"1:2:1/1=1", "1:1:2/2=1", "1:2:2/2=3", "1:3:2/2=3", "2:全校:5/7=2"}));
    EXPECT_EQ(model.TeshuKe(2, 3, 5, 7), kMust);
    EXPECT_EQ(model.TeshuKe(1, 1, 2, 2), kPrefer);
}

// Never in all 35 slots gives a long summary. It is cut to 110 characters, counted by utf8Length,
// ending in "...".
TEST_F(SubjectFixture, ALongPreferenceSummaryIsCut) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"}).subject("语文", 50);
    for (int d = 1; d <= 5; ++d)
        for (int p = 1; p <= 7; ++p) school.subjectPreference(1, 1, d, p, kNever);
    load();
    const std::string summary = editor.TeshuStr_Ke(0);
    EXPECT_EQ(utf8Length(summary), 110u);
    EXPECT_TRUE(endsWith(summary, "..."));
    EXPECT_TRUE(startsWith(summary, " 星期一第1节(不排) 星期一第2节(不排)"));
}

// Both classes' assignments are for one teacher with the same nonzero combined mark, and each of
// their two slots is held in both classes.
TEST_F(SubjectFixture, RaisingOneMembersPeriodsBreaksItsCombinedClass) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).subject("体育", 20);
    school.teacher("王老师").assign(1, 1, 1, 20, 1).assign(1, 2, 1, 20, 1);
    // Combined, the two classes share their slots; apart, one teacher cannot be in both.
    school.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 1, 1).lesson(2, 1, 1, 1, 1).lesson(2, 1, 2, 1, 1);
    load();
    editor.setClassPeriods(0, 1, "3");
    prompter.answer(Button::Ok);
    const SaveOutcome outcome = save();
    // With the classes apart, all four lessons go, and the question counts them.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{lessonsRemovedQuestion(4)});
    ASSERT_TRUE(outcome) << outcome.message();
    EXPECT_EQ(column("SELECT banid || ':' || jieshu || ':' || heban FROM renkebd ORDER BY banid"),
              (std::vector<std::string>{"1:30:0", "2:20:0"}));
    EXPECT_EQ(db().rowCount("kechenbd"), 0);
    EXPECT_EQ(*outcome, std::vector<SaveNotice>{{kHebanBrokenMessage}});
}

TEST_F(SubjectFixture, AFailedSaveLeavesTheFileAsItWasAndSaysWhy) {
    school.standardSchool().lesson(1, 1, 1, 1, 1);
    // The trigger lets the save fail late, at the preferences, after the row move and the period
    // change have been handled.
    db().execScript("CREATE TRIGGER refuse BEFORE INSERT ON teshuke BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    load();
    const std::string before = test::dumpTables(db());
    editor.moveRow(2, 0);
    editor.setClassPeriods(1, 1, "");
    editor.preferences(0)(1, 1, 1) = kNever;
    const SaveOutcome outcome = save();
    EXPECT_FALSE(outcome);
    // The moved ids and the cleared periods were all rolled back.
    EXPECT_EQ(test::dumpTables(db()), before);
    EXPECT_NE(outcome.message().find("disk is full"), std::string::npos);
    // The editor's rows keep the unsaved edits, so the user can try again.
    EXPECT_EQ(editor.row(0).name, "英语");
}

TEST_F(SubjectFixture, WeightsAreStoredInTenthsRoundedDownAndOnlyWhenAllAreNumbers) {
    school.grade("初一", {"1班"}).subject("语文", 50).subject("数学", 50).subject("体育", 20);
    // A NULL weight loads as "1" and 15 loads as "1.5", since weights are kept in tenths.
    db().exec("UPDATE kemubd SET kemuqz=NULL WHERE kemuid=2");
    db().exec("UPDATE kemubd SET kemuqz=15 WHERE kemuid=3");
    auto weights = SubjectWeights::load(db());
    ASSERT_EQ(weights.size(), 3u);
    EXPECT_EQ(weights[0].weight, "1");
    EXPECT_EQ(weights[1].weight, "1");
    EXPECT_EQ(weights[2].weight, "1.5");

    weights[0].weight = "1.25";
    // One non-numeric weight refuses the whole store as a warning naming its subject, and the
    // valid "1.25" is not written either.
    weights[1].weight = "一";
    const std::string before = test::dumpTables(db());
    const Status refused = SubjectWeights::store(db(), weights);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.message(), "请将“权重”请录为数值（数学）");
    EXPECT_EQ(refused.severity(), Severity::Warning);
    EXPECT_EQ(test::dumpTables(db()), before);

    weights[1].weight = "0.8";
    ASSERT_TRUE(SubjectWeights::store(db(), weights));
    // "1.25" is stored as 12 (tenths rounded down) and "0.8" as 8; 体育 keeps its 15.
    EXPECT_EQ(column("SELECT kemuqz FROM kemubd ORDER BY kemuid"), (std::vector<std::string>{"12", "8", "15"}));
}

}  // namespace
}  // namespace karvela::model
