// The combined-class window's logic: the live check of the ticked classes, the
// 50-class limit, and what "确定" writes: groups renumbered 1..n, the lessons of
// new groups back to the parking area (and only theirs), the repair, and a
// failure that leaves the file as it was.
#include "model/editors/heban_editor.h"

#include <gtest/gtest.h>

#include "model/editors/combined_class_repair.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/table_dump.h"
#include "support/temp_home.h"

namespace karvela::model {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// Each case lists ticked assignments as {teacher, class, subject, tenths}, where tenths are
// periods times ten (40 is 4 periods, 25 is 2.5). The expected text is what TestHeban returns for
// that set. The single class with half a period shows that two reasons can come back joined by a
// newline.
TEST(TestHeban, GivesTheFirstReasonOrAllowsCombining) {
    struct Case {
        const char* what;
        std::vector<Assignment> ticked;  // {teacher, class, subject, tenths}
        const char* text;
    } cases[] = {
        {"nothing ticked", {}, "←勾选合班班级"},
        {"one class", {{1, 1, 1, 40}}, "←至少选两个班"},
        {"one class with half a period", {{1, 1, 1, 25}}, "至少选择两个班\n半节课不能合班"},
        {"two teachers", {{1, 1, 1, 40}, {2, 2, 1, 40}}, "非同一教师"},
        {"two teachers, one class twice", {{1, 1, 1, 40}, {2, 1, 1, 25}}, "非同一教师"},
        {"one class twice", {{1, 1, 1, 40}, {1, 1, 1, 40}}, "同班不需合班"},
        {"halves, equal", {{1, 1, 1, 25}, {1, 2, 1, 25}}, "半节课不能合班"},
        {"a half among whole", {{1, 1, 1, 40}, {1, 2, 1, 35}}, "半节课不能合班"},
        {"4 and 3 periods", {{1, 1, 1, 40}, {1, 2, 1, 30}}, "节数不一致"},
        {"the third differs", {{1, 1, 1, 40}, {1, 2, 1, 40}, {1, 3, 1, 20}}, "节数不一致"},
        {"two of 4", {{1, 1, 1, 40}, {1, 2, 1, 40}}, "符合条件\n可以合班"},
        {"three of 1", {{1, 3, 1, 10}, {1, 1, 1, 10}, {1, 2, 1, 10}}, "符合条件\n可以合班"},
    };
    // Streaming c.what names the failing case, so one wrong row in the table can be told apart
    // from the others.
    for (const auto& c : cases) EXPECT_EQ(TestHeban(c.ticked), c.text) << c.what;
}

// Three classes of 初一; 甲 teaches 语文 (4 periods) in all three, 乙 teaches
// 数学 (3) in classes 1 and 2 as group 7. Each assignment has one lesson placed.
struct HebanFixture : ::testing::Test {
    TempHome home;
    // gtest builds a new fixture for every test, so each test starts from its own school file
    // under a fresh temporary home.
    SchoolBuilder school{home.path("s.kvx")};
    HebanEditor editor;

    void SetUp() override {
        school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班", "3班"});
        school.subject("语文", 40).subject("数学", 30);
        school.teacher("甲").teacher("乙");
        // assign takes teacher, class, subject, tenths and an optional group; 甲's three rows carry
        // no group and read back with heban 0.
        for (int ban = 1; ban <= 3; ++ban) school.assign(1, ban, 1, 40);
        school.assign(2, 1, 2, 30, 7).assign(2, 2, 2, 30, 7);
        // lesson takes day, period, class, teacher and subject. 甲 has class ban in period ban on
        // day 1, and both of 乙's lessons sit in day 2, period 1.
        for (int ban = 1; ban <= 3; ++ban) school.lesson(1, ban, ban, 1, 1);
        school.lesson(2, 1, 1, 2, 2).lesson(2, 1, 2, 2, 2);
        // The editor reads the file only here, so a test that changes tables afterwards must call
        // load again.
        editor.load(db());
    }
    store::Database& db() { return school.db(); }
    // Collects the first column of every row the query returns, as text, in the query's order.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        auto st = db().prepare(sql);
        while (st.next()) out.push_back(st.text(0));
        return out;
    }
    // Returns the index of the course whose displayed text equals text, or -1 when none matches.
    int courseOf(const std::string& text) {
        for (int c = 0; c < static_cast<int>(editor.courses().size()); ++c)
            if (editor.courseText(c) == text) return c;
        return -1;
    }
    // Ticks the candidates shown as `texts`.
    void tick(const std::vector<std::string>& texts) {
        // A text that matches no candidate is skipped without failing. The ASSERT inside returns
        // only from this helper, so the calling test goes on after a refused tick, with the
        // failure recorded.
        for (const auto& t : texts)
            for (int e : editor.candidates()) {
                if (editor.entryText(e) == t) {
                    ASSERT_TRUE(editor.setTicked(e, true)) << t;
                }
            }
    }
    std::vector<std::string> groupTexts() {
        std::vector<std::string> out;
        for (int g = 0; g < static_cast<int>(editor.groups().size()); ++g) out.push_back(editor.groupText(g));
        return out;
    }
    std::vector<std::string> hebanColumn() {
        // Each entry reads "teacher/class:group"; for example, "2/1:7" is 乙's class 1 in group 7
        // as the fixture builds it.
        return column("SELECT teaid || '/' || banid || ':' || heban FROM renkebd ORDER BY teaid, banid");
    }
    std::vector<std::string> lessons() {
        // Each placed lesson reads "teacher/class", so a lesson sent to the parking area shows up
        // as a missing entry.
        return column("SELECT thetea || '/' || theban FROM kechenbd ORDER BY thetea, theban");
    }
};

TEST_F(HebanFixture, StepsShowCoursesClassesAndGroupsAsTheWindowLists) {
    ASSERT_EQ(editor.courses().size(), 2u);
    EXPECT_EQ(editor.courseText(0), "甲：语文");
    EXPECT_EQ(editor.courseText(1), "乙：数学");
    // The group read from the file is listed at load, with its member classes and each class's
    // period count in parentheses.
    EXPECT_EQ(groupTexts(), std::vector<std::string>{"乙：1班（3）、2班（3）"});
    editor.chooseCourse(courseOf("乙：数学"));
    EXPECT_TRUE(editor.candidates().empty()) << "members of a group are not offered again";
    editor.chooseCourse(courseOf("甲：语文"));
    std::vector<std::string> offered;
    for (int e : editor.candidates()) offered.push_back(editor.entryText(e));
    EXPECT_EQ(offered, (std::vector<std::string>{"1班（4）", "2班（4）", "3班（4）"}));
    EXPECT_EQ(editor.check(), "←勾选合班班级");
    tick({"1班（4）"});
    EXPECT_EQ(editor.check(), "←至少选两个班");
    // combine refuses with the same text that check() gives, and the group list keeps its single
    // entry.
    EXPECT_EQ(editor.combine().message(), "←至少选两个班");
    EXPECT_EQ(editor.groups().size(), 1u);
    tick({"3班（4）"});
    EXPECT_EQ(editor.check(), kHebanMayCombine);
    ASSERT_TRUE(editor.combine());
    EXPECT_TRUE(editor.ticked().empty());
    // Combining clears the ticks and appends the new group after the one read from the file.
    EXPECT_EQ(groupTexts(), (std::vector<std::string>{"乙：1班（3）、2班（3）", "甲：1班（4）、3班（4）"}));
    std::vector<std::string> left;
    for (int e : editor.candidates()) left.push_back(editor.entryText(e));
    // Classes taken into a group leave the candidate list, so only 2班 remains.
    EXPECT_EQ(left, std::vector<std::string>{"2班（4）"});
    editor.dissolve(1);
    // Dissolving group 1, the new one, gives its two classes back, so all three are offered again.
    EXPECT_EQ(editor.candidates().size(), 3u);
}

TEST_F(HebanFixture, StoreRenumbersAndParksOnlyTheNewGroupsLessons) {
    editor.chooseCourse(courseOf("甲：语文"));
    tick({"1班（4）", "2班（4）"});
    ASSERT_TRUE(editor.combine());
    // A failed Result means nothing was written; on success, the value says whether placed lessons
    // were parked.
    const Result<bool> parked = editor.store(db());
    ASSERT_TRUE(parked) << parked.message();
    EXPECT_TRUE(*parked);
    // The group read as 7 becomes 1, the new one 2.
    EXPECT_EQ(hebanColumn(), (std::vector<std::string>{"1/1:2", "1/2:2", "1/3:0", "2/1:1", "2/2:1"}));
    // 甲's lessons in classes 1 and 2 went; 甲's class 3 and 乙's group stayed.
    EXPECT_EQ(lessons(), (std::vector<std::string>{"1/3", "2/1", "2/2"}));
}

TEST_F(HebanFixture, StoringWithoutChangesKeepsEveryLessonAndSaysNothing) {
    // With nothing changed, store still renumbers group 7 to 1, yet reports false because no
    // lesson was parked.
    const Result<bool> parked = editor.store(db());
    ASSERT_TRUE(parked) << parked.message();
    EXPECT_FALSE(*parked);
    EXPECT_EQ(hebanColumn(), (std::vector<std::string>{"1/1:0", "1/2:0", "1/3:0", "2/1:1", "2/2:1"}));
    EXPECT_EQ(lessons().size(), 5u);
}

// 乙's two lessons share a slot; once the group is dissolved the repair sends
// both to the parking area, and that is said too.
TEST_F(HebanFixture, DissolvingAPlacedGroupParksItsLessonsThroughTheRepair) {
    // Group 0 is 乙's group from the file; dissolving it changes only the editor until store writes
    // it.
    editor.dissolve(0);
    const Result<bool> parked = editor.store(db());
    ASSERT_TRUE(parked) << parked.message();
    EXPECT_TRUE(*parked);
    EXPECT_EQ(hebanColumn(), (std::vector<std::string>{"1/1:0", "1/2:0", "1/3:0", "2/1:0", "2/2:0"}));
    EXPECT_EQ(lessons(), (std::vector<std::string>{"1/1", "1/2", "1/3"}));
}

TEST_F(HebanFixture, ANewGroupWithoutPlacedLessonsParksNothing) {
    // With 甲's placed lessons deleted and the editor reloaded, the new group has nothing to park.
    db().exec("DELETE FROM kechenbd WHERE thetea=1");
    editor.load(db());
    editor.chooseCourse(courseOf("甲：语文"));
    tick({"2班（4）", "3班（4）"});
    ASSERT_TRUE(editor.combine());
    const Result<bool> parked = editor.store(db());
    ASSERT_TRUE(parked);
    EXPECT_FALSE(*parked);
    // The group from the file becomes 1 and the new one 2, the same numbering as when lessons were
    // placed.
    EXPECT_EQ(hebanColumn(), (std::vector<std::string>{"1/1:0", "1/2:2", "1/3:2", "2/1:1", "2/2:1"}));
    EXPECT_EQ(lessons(), (std::vector<std::string>{"2/1", "2/2"}));
}

TEST_F(HebanFixture, ALoneMemberReadFromTheFileBecomesPlainAndTheRepairIsReported) {
    // This puts 甲's class 3 alone in group 3, a group of one member.
    db().exec("UPDATE renkebd SET heban=3 WHERE teaid=1 AND banid=3");
    // 乙's group with unequal periods: the repair dissolves it.
    db().exec("UPDATE renkebd SET jieshu=20 WHERE teaid=2 AND banid=2");
    editor.load(db());
    // Both the lone group 3 and 乙's group 7 are listed, so load itself drops neither.
    ASSERT_EQ(editor.groups().size(), 2u);
    const Result<bool> parked = editor.store(db());
    ASSERT_TRUE(parked);
    EXPECT_TRUE(*parked);
    // Both groups end ungrouped, so no row keeps a nonzero heban, and true reports the repair's
    // changes.
    EXPECT_EQ(db().queryInt("SELECT count(*) FROM renkebd WHERE heban<>0"), 0);
}

TEST_F(HebanFixture, CheckHebanReleasesOnlyGroupsOfOneMember) {
    // These create two single-member groups, 3 and 4, next to the two-member group 7.
    db().exec("UPDATE renkebd SET heban=3 WHERE teaid=1 AND banid=1");
    db().exec("UPDATE renkebd SET heban=4 WHERE teaid=1 AND banid=3");
    EXPECT_TRUE(CheckHeban(db()));
    // Only the lone members are released; group 7 keeps its number, so CheckHeban does not
    // renumber.
    EXPECT_EQ(hebanColumn(), (std::vector<std::string>{"1/1:0", "1/2:0", "1/3:0", "2/1:7", "2/2:7"}));
    // A second call finds nothing to release and returns false, so the value tells whether the
    // call changed the file.
    EXPECT_FALSE(CheckHeban(db()));
}

TEST_F(HebanFixture, AFailureMidStoreLeavesEveryTableAsItWas) {
    editor.chooseCourse(courseOf("甲：语文"));
    tick({"1班（4）", "2班（4）", "3班（4）"});
    ASSERT_TRUE(editor.combine());
    // The trigger aborts every delete from kechenbd. Combining all three of 甲's classes must park
    // their placed lessons, so store fails part-way.
    db().execScript("CREATE TRIGGER no_parking BEFORE DELETE ON kechenbd BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // The dump is taken after the trigger exists, so both dumps include it and only data changes
    // could differ.
    const std::string before = test::dumpTables(db());
    const Result<bool> parked = editor.store(db());
    ASSERT_FALSE(parked);
    // rfind with position 0 checks only that the message begins with the fixed text; the
    // database's reason may follow it.
    EXPECT_EQ(parked.message().rfind("保存失败，数据没有改动。", 0), 0u) << parked.message();
    EXPECT_EQ(test::dumpTables(db()), before);
}

TEST(HebanLimit, AFiftyFirstTickIsRefusedAndTheFiftyStay) {
    TempHome home;
    SchoolBuilder school(home.path("s.kvx"));
    std::vector<std::string> classes;
    // 51 classes give one candidate more than the 50 that may be ticked.
    for (int i = 1; i <= 51; ++i) classes.push_back(std::to_string(i) + "班");
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("高一", classes).subject("体育", 20).teacher("甲");
    // Every class has 甲 for 2 periods of 体育, so all 51 pass the same checks and only the count can
    // refuse one.
    for (int ban = 1; ban <= 51; ++ban) school.assign(1, ban, 1, 20);
    HebanEditor editor;
    editor.load(school.db());
    editor.chooseCourse(0);
    const std::vector<int> offered = editor.candidates();
    ASSERT_EQ(offered.size(), 51u);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(editor.setTicked(offered[i], true));
    // The 51st tick fails with kHebanTooMany, and the ticked set stays as it was.
    const Status st = editor.setTicked(offered[50], true);
    EXPECT_EQ(st.message(), kHebanTooMany);
    EXPECT_EQ(editor.ticked().size(), 50u);
    EXPECT_FALSE(editor.isTicked(offered[50]));
    // Room again once one is unticked; fifty make a group.
    ASSERT_TRUE(editor.setTicked(offered[0], false));
    ASSERT_TRUE(editor.setTicked(offered[50], true));
    EXPECT_EQ(editor.check(), kHebanMayCombine);
    ASSERT_TRUE(editor.combine());
    ASSERT_TRUE(editor.store(school.db()));
    // The only group is numbered 1, and each of the fifty ticked classes carries that number.
    EXPECT_EQ(school.db().queryInt("SELECT count(*) FROM renkebd WHERE heban=1"), 50);
}

}  // namespace
}  // namespace karvela::model
