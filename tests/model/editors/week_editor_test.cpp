// The week editor: days, period counts, fixed free periods, public activities,
// names and times, and what its save does to the file and the model.
#include "model/editors/week_editor.h"

#include <gtest/gtest.h>

#include "model/school_loader.h"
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

// The editor loads only from the file; the model is filled by save, which the tests check after
// saving.
struct WeekFixture : ::testing::Test {
    TempHome home;
    SchoolBuilder school{home.path("s.kvx")};
    ScriptedPrompter prompter;
    SchoolModel model;
    WeekEditor editor{prompter};

    store::Database& db() { return school.db(); }
    void load() { editor.load(db()); }
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        auto st = db().prepare(sql);
        while (st.next()) out.push_back(st.text(0));
        return out;
    }
};

// A file with no days starts on Monday to Friday with 3, 3 and 2 periods for the three parts of
// the day.
TEST_F(WeekFixture, AFileWithoutDaysStartsWithTheDefaultWeek) {
    school.grade("初一", {"1班"});
    load();
    EXPECT_EQ(editor.selectedDays(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(editor.periods(1), 3);
    EXPECT_EQ(editor.periods(2), 3);
    EXPECT_EQ(editor.periods(3), 2);
    EXPECT_EQ(editor.periodName(3), "第3节");
    // The counts change only within 0..9.
    editor.setPeriods(1, 12);
    editor.setPeriods(3, -1);
    EXPECT_EQ(editor.periods(1), 9);
    EXPECT_EQ(editor.periods(3), 0);
}

// The result is days 1 to 4 and 6, with 4 + 3 + 0 = 7 periods a day. Scopes count classes and
// grades from 0, so Class 1 is the file's class 2, and Grade 0 covers classes 1 and 2.
TEST_F(WeekFixture, SavedWeekIsWhatTheModelAndTheNextVisitShow) {
    school.grade("初一", {"1班", "2班"}).grade("初二", {"1班"});
    load();
    int changes = 0;
    editor.onModified = [&] { ++changes; };
    editor.setDay(5, false);
    editor.setDay(6, true);
    editor.setPeriods(1, 4);
    editor.setPeriods(3, 0);
    // Tuesday period 2 of the second class, Monday period 1 of the first grade.
    editor.setScope({WeekScope::Class, 1});
    editor.selectCell(2, 2);
    EXPECT_TRUE(editor.SetGudin("自习"));
    editor.setScope({WeekScope::Grade, 0});
    editor.selectCell(1, 1);
    EXPECT_TRUE(editor.SetGudin("O'Neil's \"club\""));  // quotes are data, not SQL
    // Gap 0 is before period 1, gap 4 after period 4.
    editor.setPublicTime(0, "升旗");
    editor.setPublicTime(4, "眼保健操");
    auto table = editor.periodTable();
    for (auto& row : table) {
        if (row.line == WeekLine{WeekLine::Period, 3, 1}) row.name = "大课间后";
        // The dash is stored as a full-width tilde, as the saved row shows.
        if (row.line == WeekLine{WeekLine::Public, 4, 1}) row.time = "10:00-10:05";
    }
    ASSERT_TRUE(editor.applyPeriodTable(table));
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(editor.modified());

    const SaveOutcome outcome = editor.save(db(), model);
    ASSERT_TRUE(outcome) << outcome.message();
    EXPECT_TRUE(outcome->empty());
    EXPECT_FALSE(editor.modified());

    EXPECT_EQ(column("SELECT dayname FROM daybd ORDER BY dayid"),
              (std::vector<std::string>{"星期一", "星期二", "星期三", "星期四", "星期六"}));
    EXPECT_EQ(column("SELECT mor || '+' || aft || '+' || nig FROM jieshu"), std::vector<std::string>{"4+3+0"});
    EXPECT_EQ(column("SELECT gudinname || '@' || theday || '/' || thejie || '/' || theban FROM gudinbd"
                     " ORDER BY theban, theday"),
              (std::vector<std::string>{"O'Neil's \"club\"@1/1/1", "O'Neil's \"club\"@1/1/2", "自习@2/2/2"}));
    EXPECT_EQ(column("SELECT beforjie || ':' || timestr || ':' || timetxt FROM publictimebd ORDER BY beforjie"),
              (std::vector<std::string>{"0:升旗:", "4:眼保健操:10:00～10:05"}));
    // Only the renamed period reaches timebd; the others keep their default names.
    EXPECT_EQ(column("SELECT jieid || ':' || JieName FROM timebd"), std::vector<std::string>{"3:大课间后"});

    // The model was rebuilt from the file.
    EXPECT_EQ(model.theDay, 5);
    // The fifth selected day is Saturday, since Friday was unchecked.
    EXPECT_EQ(model.DayToWeek[5], 6);
    EXPECT_EQ(model.PeriodsPerDay(), 7);
    EXPECT_EQ(model.GudinKe(2, model.slotOf(2, 2)), "自习");
    // Class 3 (初二) has no labels: 5 days × 7 periods = 35 free teaching slots.
    EXPECT_EQ(model.ClassSlotsFree[3], 35);
    EXPECT_EQ(model.JieName[3], "大课间后");

    // Coming back shows everything as it was entered.
    WeekEditor again(prompter);
    again.load(db());
    EXPECT_EQ(again.selectedDays(), (std::vector<int>{1, 2, 3, 4, 6}));
    EXPECT_EQ(again.periods(1), 4);
    again.setScope({WeekScope::Grade, 0});
    EXPECT_EQ(again.cellText(1, 1), "O'Neil's \"club\"");
    // Only class 2 has 自习 on day 2, period 2, so the grade shows kDiffers.
    EXPECT_EQ(again.cellText(2, 2), WeekEditor::kDiffers);
    again.setScope({WeekScope::Grade, 1});
    EXPECT_EQ(again.cellText(1, 1), "");
    EXPECT_EQ(again.publicName(4), "眼保健操");
    EXPECT_EQ(again.periodName(3), "大课间后");
    EXPECT_EQ(again.lines().front(), (WeekLine{WeekLine::Public, 0, 1}));
}

// Unchecking day 3 asks once, naming two lessons, and removes only those. The day-4 lesson stays.
TEST_F(WeekFixture, UncheckingADayRemovesItsLessonsAndNothingElse) {
    school.standardSchool();
    school.lesson(3, 1, 1, 1, 1).lesson(3, 2, 2, 2, 2).lesson(4, 1, 1, 1, 1);
    load();
    editor.setDay(3, false);
    prompter.answer(Button::Ok);
    ASSERT_TRUE(editor.save(db(), model));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{lessonsRemovedQuestion(2)});
    EXPECT_EQ(column("SELECT dayid FROM daybd"), (std::vector<std::string>{"1", "2", "4", "5"}));
    EXPECT_EQ(column("SELECT theday || '/' || thejie FROM kechenbd"), std::vector<std::string>{"4/1"});
}

// Cutting the afternoon from 4 to 3 makes period 8 the first one beyond the day. The lesson,
// subject preference and teacher preference there go, and those at period 7 or earlier stay. The
// question counts only the one lesson.
TEST_F(WeekFixture, AShorterDayDropsLessonsAndPreferencesBeyondItButKeepsLabels) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 4, 0).grade("初一", {"1班"});
    school.subject("语文", 50).teacher("王老师");
    school.lesson(1, 7, 1, 1, 1).lesson(1, 8, 1, 1, 1);
    school.subjectPreference(1, 1, 2, 8, 3).subjectPreference(1, 0, 2, 7, 1);
    school.teacherPreference(1, 2, 8, 3).teacherPreference(1, 2, 1, 3);
    school.fixedFree(1, 5, 8, "劳动");
    load();
    editor.setPeriods(2, 3);
    prompter.answer(Button::Ok);
    ASSERT_TRUE(editor.save(db(), model));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{lessonsRemovedQuestion(1)});
    EXPECT_EQ(column("SELECT thejie FROM kechenbd"), std::vector<std::string>{"7"});
    EXPECT_EQ(column("SELECT thejie FROM teshuke"), std::vector<std::string>{"7"});
    EXPECT_EQ(column("SELECT thejie FROM teshutea"), std::vector<std::string>{"1"});
    // The label at period 8 stays in gudinbd, but the model ignores it: class 1 still has 5 × 7 =
    // 35 free slots.
    EXPECT_EQ(column("SELECT gudinname || thejie FROM gudinbd"), std::vector<std::string>{"劳动8"});
    // The label beyond the day is kept in the file, and the loader leaves it out.
    EXPECT_EQ(model.ClassSlotsFree[1], 35);
}

TEST_F(WeekFixture, SettingALabelForTheWholeSchoolAsksWhenTheClassesDiffer) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).grade("初二", {"1班"});
    school.fixedFree(2, 5, 7, "劳动");
    load();
    // The default scope covers every class. Class 2 alone has 劳动 there, so the cell shows
    // kDiffers.
    editor.selectCell(5, 7);
    EXPECT_EQ(editor.cellText(5, 7), WeekEditor::kDiffers);

    prompter.answer(Button::Cancel);
    // Cancel changes nothing, and the editor stays unmodified.
    EXPECT_FALSE(editor.SetGudin("自习"));
    EXPECT_EQ(prompter.last(), "各个班在这节课上的设置不完全一样，真的要全设置为自习");
    EXPECT_EQ(editor.label(1, 5, 7), "劳动");
    EXPECT_FALSE(editor.modified());

    prompter.answer(Button::Ok);
    EXPECT_TRUE(editor.SetGudin("自习"));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(editor.label(c, 5, 7), "自习");

    // Clearing a period the classes share asks nothing; a single class never asks.
    prompter.clear();
    editor.setScope({WeekScope::Grade, 0});
    EXPECT_TRUE(editor.SetGudin(""));
    editor.setScope({WeekScope::Class, 2});
    EXPECT_TRUE(editor.SetGudin("劳动"));
    EXPECT_TRUE(prompter.records().empty());
    EXPECT_EQ(editor.label(0, 5, 7), "");
    EXPECT_EQ(editor.label(2, 5, 7), "劳动");

    // Clearing where they differ asks about "有课".
    editor.setScope({});
    prompter.answer(Button::Ok);
    EXPECT_TRUE(editor.SetGudin(""));
    EXPECT_EQ(prompter.last(), "各个班在这节课上的设置不完全一样，真的要全设置为有课");
    EXPECT_EQ(prompter.unscripted(), 0);
}

// A click toggles the cell between a teaching period (empty text) and 无课.
TEST_F(WeekFixture, AClickTogglesBetweenATeachingPeriodAndNoLesson) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    load();
    EXPECT_TRUE(editor.clickCell(1, 1));
    EXPECT_EQ(editor.cellText(1, 1), "无课");
    EXPECT_TRUE(editor.clickCell(1, 1));
    EXPECT_EQ(editor.cellText(1, 1), "");
    // "其它名称...": an empty answer changes nothing.
    prompter.answerText("班会").answerText("  ");
    EXPECT_TRUE(editor.askOtherLabel());
    EXPECT_FALSE(editor.askOtherLabel());
    EXPECT_EQ(editor.cellText(1, 1), "班会");
}

// Every dash variant and the ASCII tilde, single or repeated, becomes one full-width tilde.
// Full-width colons become ASCII. Empty stays empty.
TEST(WeekTimes, ClockTimesAreNormalised) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"8:00-8:45", "8:00～8:45"},    {"8:00~8:45", "8:00～8:45"},
        {"8:00—8:45", "8:00～8:45"},    {"8:00——8:45", "8:00～8:45"},
        {"8:00————8:45", "8:00～8:45"}, {"8:00--8:45", "8:00～8:45"},
        {"8：00～8：45", "8:00～8:45"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normaliseClockTime(c.typed), c.stored) << c.typed;
}

TEST_F(WeekFixture, PeriodNamesAreStoredOnlyWhenTheyDifferFromTheDefault) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    load();
    // With no public activity, the table has one line per period: 4 + 3 = 7.
    auto table = editor.periodTable();
    ASSERT_EQ(table.size(), 7u);
    table[0].time = "8：00-8：45";
    table[1].name = "第2节";  // typed as the default
    table[2].name = "";       // emptied: the default again
    table[3].name = "午前";
    // A name typed as the default, or emptied, is not stored. periodName(3) shows the default
    // again.
    ASSERT_TRUE(editor.applyPeriodTable(table));
    EXPECT_EQ(editor.periodName(3), "第3节");
    ASSERT_TRUE(editor.save(db(), model));
    EXPECT_EQ(column("SELECT jieid || '|' || jietime || '|' || JieName FROM timebd ORDER BY jieid"),
              (std::vector<std::string>{"1|8:00～8:45|", "4||午前"}));
}

// The activity at gap 2 makes 8 lines and sits third.
TEST_F(WeekFixture, DuplicatePeriodNamesAreRefusedAndNothingIsTaken) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    load();
    editor.setPublicTime(2, "课间操");
    auto table = editor.periodTable();
    ASSERT_EQ(table.size(), 8u);
    EXPECT_EQ(table[2].line, (WeekLine{WeekLine::Public, 2, 1}));
    table[0].time = "8:00-8:45";
    table[2].name = "第4节";
    // The clash with period 4's default name refuses the whole table, so the time typed on the
    // first line is not taken either.
    EXPECT_FALSE(editor.applyPeriodTable(table));
    EXPECT_EQ(prompter.last(), "节名称不能重复（“第4节”）");
    EXPECT_EQ(editor.periodTime(1), "");
    EXPECT_EQ(editor.publicName(2), "课间操");
}

// With 2 + 1 periods, there is one gap before period 1 and one after each of the 3 periods.
TEST_F(WeekFixture, PublicActivitiesAreListedByGapAndCanBeRenamedOrRemoved) {
    school.weekdays({1, 2, 3, 4, 5}).periods(2, 1, 0).grade("初一", {"1班"});
    load();
    EXPECT_EQ(editor.gapCaptions(),
              (std::vector<std::string>{"“第1节”之前↑", "“第1节”之后↓", "“第2节”之后↓", "“第3节”之后↓"}));
    editor.setPublicTime(0, "早读");
    editor.setPublicTime(2, "午休");
    // In the third value, period 3, the single afternoon period, has 2, while the morning periods
    // and both activities have 1.
    EXPECT_EQ(editor.lines(), (std::vector<WeekLine>{{WeekLine::Public, 0, 1},
                                                     {WeekLine::Period, 1, 1},
                                                     {WeekLine::Period, 2, 1},
                                                     {WeekLine::Public, 2, 1},
                                                     {WeekLine::Period, 3, 2}}));
    // The empty second answer removes the activity at gap 0, so only 午间休息 is saved.
    prompter.answerText("午间休息").answerText("");
    EXPECT_TRUE(editor.renamePublicTime(2));
    EXPECT_EQ(editor.publicName(2), "午间休息");
    EXPECT_TRUE(editor.renamePublicTime(0));
    ASSERT_TRUE(editor.save(db(), model));
    EXPECT_EQ(column("SELECT beforjie || timestr FROM publictimebd"), std::vector<std::string>{"2午间休息"});
}

// The layout is kept in the setting table under 课表显示 and read back by a new editor.
TEST_F(WeekFixture, TheLayoutIsStoredAsTheTimetableSetting) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    load();
    EXPECT_FALSE(editor.daysAsRows());
    editor.setDaysAsRows(true);
    ASSERT_TRUE(editor.save(db(), model));
    EXPECT_EQ(column("SELECT setVar FROM setting WHERE setName='课表显示'"), std::vector<std::string>{"日行"});
    WeekEditor again(prompter);
    again.load(db());
    EXPECT_TRUE(again.daysAsRows());
}

// The trigger on jieshu makes the save fail. The tables must stay as they were, and the message
// must carry the database's error.
TEST_F(WeekFixture, AFailedSaveLeavesTheFileAsItWasAndSaysWhy) {
    school.standardSchool().lesson(3, 1, 1, 1, 1).fixedFree(1, 1, 1, "自习");
    db().execScript("CREATE TRIGGER refuse BEFORE INSERT ON jieshu BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    load();
    const std::string before = test::dumpTables(db());
    editor.setDay(3, false);
    editor.setPeriods(1, 2);
    editor.selectCell(2, 2);
    editor.SetGudin("劳动");
    const SaveOutcome outcome = editor.save(db(), model);
    EXPECT_FALSE(outcome);
    EXPECT_EQ(test::dumpTables(db()), before);
    EXPECT_NE(outcome.message().find("disk is full"), std::string::npos);
    // The prompter shows nothing: the failure is only returned in the outcome. The editor stays
    // modified, so the work can be saved again.
    EXPECT_FALSE(prompter.saw(outcome.message()));  // the window shows it
    EXPECT_TRUE(editor.modified());
}

}  // namespace
}  // namespace karvela::model
