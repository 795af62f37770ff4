// The home page's progressive steps, the clear commands with their questions,
// and a new data file made from the current one.
#include <gtest/gtest.h>

#include "session/home_state.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "store/school_rows.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela::session {
namespace {

using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

TEST(HomePage, StepsAreEnabledOneAfterAnother) {
    struct Case {
        HomeState state;
        std::vector<int> enabled;
        std::vector<int> clears;
        bool notScheduled;
        std::string status;
    } cases[] = {
        {{}, {1}, {}, true, "说明：请设置班级。"},
        {{true, false, false, false, false, false}, {1, 2}, {1}, true, "说明：请设置课时。"},
        {{true, true, false, false, false, false}, {1, 2, 3}, {1, 2}, true, "说明：请设置科目节数。"},
        {{true, true, true, true, false, false}, {1, 2, 3, 4}, {1, 2, 3, 4}, true, "说明：请设置教师任课。"},
        {{true, true, true, false, true, false}, {1, 2, 3, 4, 5, 6}, {1, 2, 3}, true,
         "说明：未排课，点击“开始排课”进行自动排课。"},
        {{true, true, true, true, true, true}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 6}, false,
         "说明：打开课程表，可以进行手工调课、打印课程表或导出至EXCEL或WPS。"},
        // Later data without the earlier steps does not enable anything beyond them.
        {{false, true, true, true, true, true}, {1}, {}, true, "说明：请设置班级。"},
    };
    // Each case gives six home flags and expects the enabled steps to stop at the first one whose
    // earlier data is missing; the last case has every later flag set but no classes, so only step
    // 1 is enabled.
    for (const auto& c : cases) {
        const HomePageView v = homePageView(c.state);
        std::vector<int> enabled, clears;
        // Steps are numbered 1 to 6 and index stepEnabled and clearVisible directly, so entry 0 is
        // never read and both arrays need at least seven entries.
        for (int s = 1; s <= 6; ++s) {
            if (v.stepEnabled[s]) enabled.push_back(s);
            if (v.clearVisible[s]) clears.push_back(s);
        }
        EXPECT_EQ(enabled, c.enabled) << c.status;
        EXPECT_EQ(clears, c.clears) << c.status;
        EXPECT_EQ(v.notScheduledVisible, c.notScheduled) << c.status;
        // The status text is compared without a trace message because it is itself the trace used
        // by the other checks.
        EXPECT_EQ(v.statusText, c.status);
    }
}

class ClearTest : public ::testing::Test {
protected:
    // Builds a small school (one grade of two classes, one subject, one teacher, two assignments),
    // adds a period time, a public time, a teshuke row, and locks every class and teacher. It then
    // opens the school in a new Session; withDays also adds five weekdays, two lessons and a fixed
    // free period. The name lets one test build several files in the same home.
    void open(bool withDays, const std::string& name = "s.kvx") {
        SchoolBuilder b(home.path(name));
        if (withDays) b.weekdays({1, 2, 3, 4, 5});
        b.periods(4, 3, 0).grade("初一", {"1班", "2班"}).subject("语文", 50).teacher("王老师");
        b.assign(1, 1, 1, 50).assign(1, 2, 1, 50);
        b.db().execScript(
            "INSERT INTO timebd(jieid, jietime) VALUES(1, '08:00～08:45');"
            "INSERT INTO publictimebd(beforjie, timestr) VALUES(1, '升旗');"
            "INSERT INTO teshuke VALUES(1, 1, 1, 1, 3);"
            "UPDATE banbd SET islock=1; UPDATE teabd SET islock=1;");
        if (withDays) b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 2, 1, 1).fixedFree(1, 5, 7, "班会");
        const std::string f = b.finish();
        // A fresh Session per open replaces any earlier one, so each case starts with only this
        // file's data and no earlier prompts.
        session = std::make_unique<Session>(prompter, home.dir());
        prompter.answer(Button::No);  // leave the short names empty
        ASSERT_EQ(session->loadDataFile(f), f);
        // Clears the load's prompts so that later texts() and records() checks see only what the
        // clear command asked.
        prompter.clear();
    }
    // Counts rows in a table of the open file; it needs open() to have run first.
    int64_t rows(const char* table) { return session->db()->rowCount(table); }

    TempHome home;
    ScriptedPrompter prompter;
    std::unique_ptr<Session> session;
};

// Without weekdays, clearing step 1 asks a single question. It removes grades, classes, subject
// counts, assignments and teshuke rows, but keeps the subject and the teacher.
TEST_F(ClearTest, ClearingClassesWithoutDaysAsksOnceAndEmptiesWhatHangsOnThem) {
    open(false);
    prompter.answer(Button::Yes);
    const Status cleared = session->clearStep(1);
    EXPECT_TRUE(cleared) << cleared.message();
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"确认要清除班级数据吗？"}));
    for (const char* t : {"jibd", "banbd", "kemujieshu", "renkebd", "teshuke"}) EXPECT_EQ(rows(t), 0) << t;
    EXPECT_EQ(rows("kemubd"), 1);
    EXPECT_EQ(rows("teabd"), 1);
    EXPECT_FALSE(session->home.HasClasses);
}

// The condition rows hang on what they name: clearing classes takes the rows
// of a subject in a class, clearing subjects every subject row, clearing
// teachers the teacher rows; the others stay.
TEST_F(ClearTest, ClearingTakesTheConditionRowsNamingWhatWasCleared) {
    // Row 1 names a subject in a class, row 2 a subject alone, and row 3 a teacher. Step 1 removes
    // row 1 and leaves "2 3"; step 3 removes both subject rows and leaves "3"; step 4 removes the
    // teacher row and leaves "1 2".
    const struct {
        int step;
        const char* left;  // OptId of the rows left
    } cases[] = {{1, "2 3"}, {3, "3"}, {4, "1 2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // Each case builds its own file name, so the rows inserted by one case never reach the
        // next.
        open(false, "step" + std::to_string(c.step) + ".kvx");
        session->db()->execScript(
            "INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES"
            " (1, 1, 1, NULL, 1, 1000), (2, 1, NULL, NULL, 2, 1), (3, NULL, NULL, 1, 3, 1000)");
        prompter.answer(Button::Yes);
        ASSERT_TRUE(session->clearStep(c.step));
        // The ordered subquery makes group_concat list the remaining ids in ascending order,
        // separated by spaces. value_or("") covers the NULL result when no row is left.
        EXPECT_EQ(session->db()->queryText("SELECT group_concat(OptId, ' ') FROM (SELECT OptId FROM PaiOptJie ORDER BY 1)")
                      .value_or(""),
                  c.left);
        session.reset();
    }
}

TEST_F(ClearTest, WithDaysASecondQuestionGuardsEveryClear) {
    open(true);
    // "No" to the second question changes nothing.
    prompter.answer(Button::Yes).answer(Button::No);
    const Status declined = session->clearStep(3);
    EXPECT_TRUE(declined.cancelled());
    EXPECT_EQ(prompter.records().back().title, "请慎重");
    EXPECT_EQ(rows("kemubd"), 1);
    // Clear 2 keeps the days and the periods per half-day.
    prompter.clear();
    prompter.answer(Button::Yes).answer(Button::Yes);
    EXPECT_TRUE(session->clearStep(2));
    EXPECT_EQ(rows("gudinbd") + rows("publictimebd") + rows("timebd"), 0);
    // Clearing step 2 removes fixed periods, public times and period times, but the five weekdays
    // and the single jieshu row survive.
    EXPECT_EQ(rows("daybd"), 5);
    EXPECT_EQ(rows("jieshu"), 1);
    // Clear 4 removes teachers with their assignments and lessons.
    prompter.clear();
    prompter.answer(Button::Yes).answer(Button::Yes);
    EXPECT_TRUE(session->clearStep(4));
    EXPECT_EQ(rows("teabd") + rows("renkebd") + rows("kechenbd"), 0);
    EXPECT_EQ(prompter.records().back().title, "请慎重");
}

TEST_F(ClearTest, EmptyingTheTimetableUnlocksAndAlwaysAsksTwice) {
    open(true);
    // Step 6 always asks twice; the second question carries its own title, checked below.
    prompter.answer(Button::Yes).answer(Button::Yes);
    EXPECT_TRUE(session->clearStep(6));
    ASSERT_GE(prompter.records().size(), 2u);
    EXPECT_EQ(prompter.records()[1].title, "清空课程表");
    EXPECT_EQ(rows("kechenbd"), 0);
    // open() locked every class and teacher, so a sum of zero shows that every row was unlocked.
    EXPECT_EQ(session->db()->queryInt("SELECT sum(islock) FROM banbd") +
                  session->db()->queryInt("SELECT sum(islock) FROM teabd"),
              0);
    // The two assignments are untouched; only the lessons are removed.
    EXPECT_EQ(rows("renkebd"), 2);
    EXPECT_FALSE(session->home.HasTimetable);
}

TEST_F(ClearTest, AViewerCannotClear) {
    open(true);
    // The refusal comes before any question, so no answer is scripted, prompter.texts() stays
    // empty and both classes remain.
    session->user.type = UserType::Viewer;
    const Status refused = session->clearStep(1);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.message(), kViewerRefusal);
    EXPECT_EQ(refused.severity(), Severity::Information);
    EXPECT_TRUE(prompter.texts().empty());
    EXPECT_EQ(rows("banbd"), 2);
}

TEST(NewDataFile, EmptiesTheSchoolButKeepsSettingsAndTemporaryTimetableHeaders) {
    TempHome home;
    SchoolBuilder b(home.path("school.kvx"));
    // Fills every kind of data the new file must either drop or keep: lessons, a user, two
    // settings, a temporary timetable header with a row, a period time and a PaiOpt row.
    b.standardSchool().lesson(1, 1, 1, 1, 1).user("教务", "", 1);
    b.db().execScript(
        "INSERT INTO setting VALUES('课表显示', '日行');"
        "INSERT INTO setting VALUES('上次排课', '2026-02-27 09:15:00');"
        "INSERT INTO kechenbd_list(tmpkbid, tmpkbname, parentid) VALUES(1, '第三周代课', 0);"
        "INSERT INTO kechenbd_tmp VALUES(1, 1, 1, 1, 1, 1, 0, 1);"
        "INSERT INTO timebd(jieid, jietime) VALUES(1, '08:00～08:45');"
        "INSERT INTO PaiOpt VALUES(1, 2);");
    const std::string f = b.finish();
    ScriptedPrompter p;
    Session s(p, home.dir());
    ASSERT_EQ(s.loadDataFile(f), f);
    // Answers are used in order: "a/b" is refused for the slash, "school" because school.kvx
    // exists, and "新学期" is accepted.
    p.answerText("a/b").answerText("school").answerText("新学期");
    const Result<std::string> created = s.createNewDataFile();
    ASSERT_TRUE(created) << created.message();
    const std::string made = *created;
    EXPECT_EQ(made, home.path("新学期.kvx"));
    // After each refusal message the name question is asked again, which gives three questions and
    // two refusals.
    EXPECT_EQ(p.texts(), (std::vector<std::string>{"请输入新的名称:",
                                                   "文件名是不能包含“/ \\ ? * : \" < > |”这些符号的",
                                                   "请输入新的名称:", "该文件名已存在", "请输入新的名称:"}));
    EXPECT_EQ(store::readHeaderKind(made), store::HeaderKind::Signed);
    // The new file is listed after the current one, which stays first.
    EXPECT_EQ(s.recentFiles.entries(), (std::vector<std::string>{f, made}));
    // The current file is untouched and still open.
    EXPECT_EQ(s.db()->rowCount("banbd"), 6);

    // A separate session reads the new file so that the checks see what was written, not the state
    // of the session that made it.
    ScriptedPrompter p2;
    Session fresh(p2, home.dir());
    ASSERT_EQ(fresh.loadDataFile(made), made);
    auto& db = *fresh.db();
    for (const char* t : {"jibd", "banbd", "daybd", "teabd", "kemubd", "kemujieshu", "renkebd", "kechenbd",
                          "kechenbd_tmp", "jieshu", "userbd", "PrintSetting"})
        EXPECT_EQ(db.rowCount(t), 0) << t;
    // The temporary timetable header, the period time and PaiOpt are kept, but the temporary
    // timetable rows are not.
    EXPECT_EQ(db.rowCount("kechenbd_list"), 1);
    EXPECT_EQ(db.rowCount("timebd"), 1);
    EXPECT_EQ(db.rowCount("PaiOpt"), 1);
    EXPECT_EQ(db.queryText("SELECT setVar FROM setting WHERE setName='课表显示'").value_or(""), "日行");
    // The kept 课表显示 setting is what the view reads its day layout from.
    EXPECT_EQ(fresh.view().KbDayLayout, 2);
    // Without a timetable there is no last run either.
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM setting WHERE setName=?1", store::kLastRunSetting), 0);
}

TEST(NewDataFile, WithoutAnySourceItRefuses) {
    TempHome home;
    ScriptedPrompter p;
    Session s(p, home.dir());
    // No data file was ever loaded, so there is no source to copy. The command refuses with a
    // warning and asks nothing.
    const Result<std::string> created = s.createNewDataFile();
    EXPECT_FALSE(created);
    EXPECT_EQ(created.message(), "未找到有效的数据文件再新建数据，建议重新安装Karvela。");
    EXPECT_EQ(created.severity(), Severity::Warning);
    EXPECT_TRUE(p.texts().empty());
}

}  // namespace
}  // namespace karvela::session
