// Substitution tasks on a real data file: ids, cloning, renaming, deleting with
// re-based children, the viewer refusals; a task opened over its ancestor chain
// (missing parents and loops included); the timetable in force on a date.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/table_dump.h"
#include "versions/temporary_timetables.h"
#include "versions_fixture.h"

namespace karvela::versions {
namespace {

using test::VersionsFixture;
using timetable::kNone;

// Both tables, every column, in a fixed order.
std::string taskTables(store::Database& db) {
    // NULLs print as '~' or '-' so they differ from empty text. Comparing two dumps shows whether
    // anything at all was written to either task table.
    std::string out;
    auto list = db.prepare(
        "SELECT tmpkbid || '|' || ifnull(tmpkbname, '~') || '|' || ifnull(begintime, '~') || '|' ||"
        " ifnull(endtime, '~') || '|' || ifnull(chntime, '~') || '|' || ifnull(parentid, '~')"
        " FROM kechenbd_list ORDER BY tmpkbid");
    while (list.next()) out += list.text(0) + ";";
    out += "#";
    auto rows = db.prepare(
        "SELECT tmpkbid || ':' || kechenid || ',' || theday || ',' || thejie || ',' || theban || ',' ||"
        " ifnull(thetea, '-') || ',' || ifnull(theke, '-') || ',' || ifnull(ishalf, '-')"
        " FROM kechenbd_tmp ORDER BY tmpkbid, kechenid");
    while (rows.next()) out += rows.text(0) + ";";
    return out;
}

// Rows of one task as kechenid, day, period, class, teacher, subject and half flag, in kechenid
// order.
std::string rowsOf(store::Database& db, int id) {
    std::string out;
    auto rows = db.prepare(
        "SELECT kechenid || ',' || theday || ',' || thejie || ',' || theban || ',' || ifnull(thetea, '-') || ',' ||"
        " ifnull(theke, '-') || ',' || ifnull(ishalf, '-') FROM kechenbd_tmp WHERE tmpkbid=?1 ORDER BY kechenid");
    rows.bind(1, id);
    while (rows.next()) out += rows.text(0) + ";";
    return out;
}

class Tasks : public ::testing::Test, public VersionsFixture {
protected:
    void SetUp() override { open(); }
};

// ---- ids ------------------------------------------------------------------------------------

struct IdCase {
    std::vector<int> stored;
    int expected;
};

class FirstFreeId : public Tasks, public ::testing::WithParamInterface<IdCase> {};

TEST_P(FirstFreeId, NewTasksAndClonesTakeTheSmallestUnusedId) {
    // The listed ids are stored first. The gaps among them decide the expected id: {1, 3} gives 2,
    // {2, 3} gives 1, and {1, 2, 4, 5} gives 3.
    for (int id : GetParam().stored) task(id, "任务" + std::to_string(id));
    TemporaryTimetables tasks(*session);
    // A clone of the last stored task (or a new one when there is none) and a new task.
    if (!GetParam().stored.empty()) {
        auto clone = tasks.clone(GetParam().stored.back());
        ASSERT_TRUE(clone) << clone.message();
        EXPECT_EQ(*clone, GetParam().expected);
        // The clone is removed so that create sees the same gaps and must return the same id.
        ASSERT_TRUE(tasks.remove(*clone));
    }
    NewTask t;
    t.name = "新任务";
    auto made = tasks.create(t);
    ASSERT_TRUE(made) << made.message();
    EXPECT_EQ(*made, GetParam().expected);
    EXPECT_EQ(db().queryText("SELECT tmpkbname FROM kechenbd_list WHERE tmpkbid=?1", *made).value_or(""), "新任务");
}

INSTANTIATE_TEST_SUITE_P(Ids, FirstFreeId,
                         ::testing::Values(IdCase{{}, 1}, IdCase{{1, 3}, 2}, IdCase{{1, 2}, 3}, IdCase{{2, 3}, 1},
                                           IdCase{{1, 2, 4, 5}, 3}));

TEST_F(Tasks, ACloneCopiesPeriodParentAndRowsUnderANewName) {
    task(1, "基础");
    task(3, "调课1", 1, "2026-09-01", "2026-09-30");
    change(3, 1, 1, 1, 3, 1);
    change(3, 1, 2, 1, 0, 0);
    // The seventh argument is stored in ishalf, as the third dumped row shows.
    change(3, 2, 3, 2, 1, 1, 1);
    TemporaryTimetables tasks(*session);
    auto n = tasks.clone(3);
    ASSERT_TRUE(n) << n.message();
    // Ids 1 and 3 are taken, so the clone gets 2. listTasks is in id order, which puts the copy
    // before the original.
    ASSERT_EQ(*n, 2);
    auto list = listTasks(db());
    ASSERT_EQ(list.size(), 3u);
    const TaskInfo& copy = list[1];
    const TaskInfo& original = list[2];
    EXPECT_EQ(copy.name, "调课1 副本");
    EXPECT_EQ(copy.from, "2026-09-01");
    EXPECT_EQ(copy.to, "2026-09-30");
    EXPECT_EQ(copy.parent, 1);
    EXPECT_EQ(copy.changed, original.changed);
    EXPECT_EQ(copy.rows, 3);
    EXPECT_EQ(rowsOf(db(), 2), rowsOf(db(), 3));
    // Teacher 0 and subject 0 in change are stored as NULL, shown as '-' in the second row.
    EXPECT_EQ(rowsOf(db(), 3), "1,1,1,1,3,1,-;2,1,2,1,-,-,-;3,2,3,2,1,1,1;");
}

TEST_F(Tasks, RenameChangesOnlyAnotherNonEmptyName) {
    task(1, "第三周");
    TemporaryTimetables tasks(*session);
    const std::string before = taskTables(db());
    for (const std::string same : {"", "第三周"}) {
        auto r = tasks.rename(1, same);
        ASSERT_TRUE(r) << r.message();
        // rename reports whether it changed anything. An empty name and the current name both
        // return false and leave the tables as they were.
        EXPECT_FALSE(*r) << "'" << same << "'";
        EXPECT_EQ(taskTables(db()), before);
    }
    auto r = tasks.rename(1, "第四周");
    ASSERT_TRUE(r) << r.message();
    EXPECT_TRUE(*r);
    EXPECT_EQ(listTasks(db())[0].name, "第四周");
    EXPECT_FALSE(tasks.rename(1, std::string(51, 'x'))) << "at most 50 characters";
}

TEST_F(Tasks, DeletingATaskDropsItsRowsAndReBasesItsChildren) {
    task(1, "父");
    task(2, "子", 1);
    task(3, "孙", 2);
    task(4, "另一个子", 1);
    change(1, 1, 1, 1, 3, 1);
    change(2, 1, 3, 1, 1, 1);
    change(4, 1, 4, 2, 1, 1);
    TemporaryTimetables tasks(*session);
    // Children of task 1 are moved onto the permanent timetable (parent 0), while task 3 keeps
    // parent 2. List order by id makes list[0] task 2, list[1] task 3 and list[2] task 4.
    ASSERT_TRUE(tasks.remove(1));
    const auto list = listTasks(db());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, 2);
    EXPECT_EQ(list[0].parent, 0) << "a child now builds on the permanent timetable";
    EXPECT_EQ(list[1].parent, 2) << "a grandchild keeps its parent";
    EXPECT_EQ(list[2].parent, 0);
    EXPECT_EQ(db().queryInt("SELECT count(*) FROM kechenbd_tmp WHERE tmpkbid=1"), 0);
    EXPECT_EQ(rowsOf(db(), 2), "1,1,3,1,1,1,-;") << "the children's rows stay as they were";
    EXPECT_EQ(rowsOf(db(), 4), "1,1,4,2,1,1,-;");

    ASSERT_TRUE(tasks.removeAll());
    EXPECT_EQ(db().rowCount("kechenbd_list"), 0);
    EXPECT_EQ(db().rowCount("kechenbd_tmp"), 0);
    // kechenbd holds the permanent timetable. removeAll clears only the two task tables.
    EXPECT_EQ(db().rowCount("kechenbd"), 4) << "the permanent timetable is never touched";
}

TEST_F(Tasks, ViewersAreRefusedEveryChangeAndNothingIsWritten) {
    task(1, "代课", 0, "2026-09-01", "2026-09-02");
    change(1, 1, 1, 1, 3, 1);
    session->user.type = session::UserType::Viewer;
    TemporaryTimetables tasks(*session);
    const std::string before = taskTables(db());
    // Each operation returns a Status; create, rename and clone return it through status(). Every
    // one must fail with the viewer message and write nothing.
    const std::vector<std::pair<const char*, std::function<Status()>>> operations = {
        {"new", [&] { return tasks.create({}).status(); }},
        {"rename", [&] { return tasks.rename(1, "新名").status(); }},
        {"clone", [&] { return tasks.clone(1).status(); }},
        {"delete", [&] { return tasks.remove(1); }},
        {"delete all", [&] { return tasks.removeAll(); }},
    };
    for (const auto& [name, run] : operations) {
        const Status st = run();
        EXPECT_FALSE(st) << name;
        EXPECT_EQ(st.message(), session::kViewerRefusal) << name;
        EXPECT_EQ(taskTables(db()), before) << name;
    }
}

TEST_F(Tasks, BadInputIsRefusedWithItsReasonAndNothingWritten) {
    task(1, "代课");
    TemporaryTimetables tasks(*session);
    const std::string before = taskTables(db());
    auto made = [&](const std::string& from, const std::string& to, int parent = 0) {
        NewTask t;
        t.from = from;
        t.to = to;
        t.parent = parent;
        return tasks.create(t).message();
    };
    EXPECT_EQ(made("2026-09-30", "2026-09-01"), "起始日期不能晚于结束日期。");
    EXPECT_EQ(made("2026-02-30", "2026-03-01"), "日期应写成“年-月-日”，如 2026-09-01。");
    EXPECT_EQ(made("2026-9-1", "2026-09-02"), "日期应写成“年-月-日”，如 2026-09-01。");
    // With the end date empty, the missing-pair message comes back instead of the date-format
    // message.
    EXPECT_EQ(made("2026-09-01", ""), "调代期限要同时填写起始和结束日期。");
    EXPECT_EQ(made("", "", 7), "调代课任务 7 不存在。");
    EXPECT_EQ(tasks.rename(7, "x").message(), "调代课任务 7 不存在。");
    // 0 stands for the permanent timetable, so it is never a task that clone can copy.
    EXPECT_EQ(tasks.clone(0).message(), "调代课任务 0 不存在。");
    EXPECT_EQ(tasks.remove(2).message(), "调代课任务 2 不存在。");
    EXPECT_EQ(taskTables(db()), before);
    // A leap day is a date.
    EXPECT_TRUE(tasks.create({.name = "闰日", .parent = 0, .from = "2028-02-29", .to = "2028-02-29", .now = ""}));
}

// ---- chains -------------------------------------------------------------------------------

TEST_F(Tasks, AChildsChangesAreMeasuredAgainstItsParentsState) {
    // The parent gives 1班's Monday 1 to 张老师 (no such assignment: an ad-hoc one);
    // the child empties Monday 2.
    task(1, "父");
    change(1, 1, 1, 1, 3, 1);
    task(2, "子", 1);
    change(2, 1, 2, 1, 0, 0);
    auto& s = fresh();
    // Opening task 2 puts its parent's rows into the base and the child's own rows on top of it.
    ASSERT_TRUE(openTask(db(), m(), s, 2, "2026-09-01"));
    ASSERT_EQ(s.checkInvariants(), "");
    const int r = s.Renke_B(1, slot(1, 1));
    ASSERT_GE(r, m().RenKeNum) << "the parent's substitute is in the base, as an ad-hoc assignment";
    EXPECT_EQ(m().RenkeTea[r], 3);
    EXPECT_EQ(s.Renke_T(3, slot(1, 1)), r);
    EXPECT_EQ(s.Renke_T(1, slot(1, 1)), kNone);
    // One slot of the ad-hoc assignment, counted as 10.
    EXPECT_EQ(s.Paied(r), 10);
    // Only the child's own row differs from the base, which already includes the parent's change.
    const auto changes = changesAgainstBase(s);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].classId, 1);
    EXPECT_EQ(changes[0].J, slot(1, 2));
    EXPECT_EQ(changes[0].after, kNone);
    EXPECT_EQ(s.changedClasses(), std::vector<int>{1});
    EXPECT_EQ(s.changedTeachers(), std::vector<int>{2}) << "王 and 张 changed in the parent, not here";

    // Saved again unchanged, the child stores exactly its own row.
    ASSERT_TRUE(s.actSaveKbExecute(db(), "2026-09-02 08:00:00"));
    // The parent's row stays out of the child's stored rows.
    EXPECT_EQ(rowsOf(db(), 2), "1,1,2,1,-,-,-;");
}

TEST_F(Tasks, AMissingParentContributesNothing) {
    // Parent 9 has no task row, so the chain is empty and the base is the permanent timetable.
    task(2, "孤儿", 9);
    change(2, 1, 2, 1, 0, 0);
    auto& s = fresh();
    ASSERT_TRUE(openTask(db(), m(), s, 2, "2026-09-01"));
    EXPECT_TRUE(ancestorsOf(db(), 2).empty());
    EXPECT_EQ(teacherAt(0, 1, 1, 1), "王老师");
    EXPECT_EQ(s.Renke_B(1, slot(1, 2)), m().BTKtoRenkeid(1, 2, 2));
    // The child's own row empties Monday 2 even though its base still holds the regular assignment
    // there.
    EXPECT_EQ(s.first(1, slot(1, 2)), kNone);
}

TEST_F(Tasks, AParentLoopEndsTheChain) {
    task(1, "甲", 2);
    task(2, "乙", 1);
    task(3, "丙", 3);  // its own parent
    change(1, 1, 1, 1, 3, 1);
    change(2, 1, 2, 1, 0, 0);
    // The walk stops at the first id it has already met. So each task in the two-task loop has the
    // other as its only ancestor, and a task that is its own parent has none.
    EXPECT_EQ(ancestorsOf(db(), 1), std::vector<int>{2});
    EXPECT_EQ(ancestorsOf(db(), 2), std::vector<int>{1});
    EXPECT_TRUE(ancestorsOf(db(), 3).empty());
    auto& s = fresh();
    ASSERT_TRUE(openTask(db(), m(), s, 1, "2026-09-01"));
    EXPECT_EQ(s.Renke_B(1, slot(1, 2)), kNone) << "乙 is the base";
    // Task 2 forms the base and empties Monday 2. Task 1's substitution is applied on top, so it
    // shows in the current timetable only.
    EXPECT_EQ(s.Renke_B(1, slot(1, 1)), m().BTKtoRenkeid(1, 1, 1)) << "甲's own row is not in its base";
    EXPECT_EQ(teacherAt(s.AtdoNum(), 1, 1, 1), "张老师");
    auto& again = fresh();
    // A self-parented task still opens.
    EXPECT_TRUE(openTask(db(), m(), again, 3, "2026-09-01"));
}

TEST_F(Tasks, OpeningAnUnknownTaskIsRefused) {
    auto& s = fresh();
    const Status st = openTask(db(), m(), s, 4, "2026-09-01");
    EXPECT_EQ(st.message(), "调代课任务 4 不存在。");
    // After a refusal the state stays unloaded.
    EXPECT_FALSE(s.loaded());
}

TEST_F(Tasks, EveryRowOfALongChainFindsAnAdHocIndex) {
    // More distinct substitutes than the usual free area of RenKeNum entries.
    task(1, "多");
    int rows = 0;
    // 5 weekdays × 7 periods × 3 classes is 105 slots. Skipping the three listed slots in every
    // class leaves 96 rows.
    for (int w = 1; w <= 5; ++w)
        for (int p = 1; p <= 7; ++p)
            for (int b = 1; b <= 3; ++b) {
                // Every subject by a teacher who has no assignment for it there:
                // 赵老师 in 1班, 张老师 in 2班, 王老师 in 3班 (nine ad-hoc ones).
                const int t = b == 1 ? 4 : b == 2 ? 3 : 1, k = 1 + (w + p) % 3;
                if ((w == 1 && p <= 2) || (w == 2 && p == 1)) continue;
                change(1, w, p, b, t, k);
                ++rows;
            }
    ASSERT_GT(rows, 2 * 7);
    auto& s = fresh();
    ASSERT_TRUE(openTask(db(), m(), s, 1, "2026-09-01"));
    EXPECT_EQ(s.ignoredRows(), 0);
    // Nothing lost: saving again stores the same number of rows.
    ASSERT_TRUE(s.actSaveKbExecute(db(), "2026-09-02 08:00:00"));
    // Only rows with a subject are counted, and every stored change here has one.
    EXPECT_EQ(db().queryInt("SELECT count(*) FROM kechenbd_tmp WHERE tmpkbid=1 AND theke IS NOT NULL"), rows);
}

// ---- the timetable in force on a date -------------------------------------------------------

struct DateCase {
    const char* date;
    const char* teacher;  // of 1班 Monday 1 in force that day
    const char* why;
};

class InForce : public Tasks, public ::testing::WithParamInterface<DateCase> {
protected:
    void SetUp() override {
        // Tasks are created out of id order. The ordering below is therefore by start date: task 2
        // starts later and wins over task 1 on 09-05 to 09-08.
        Tasks::SetUp();
        // 1: 张 from 09-01 to 09-10; 2: 赵 from 09-05 (later start wins, lower id);
        // 3: undated, 赵; 4: a child of 5 that covers 09-20 while 5 does not.
        task(2, "后开始", 0, "2026-09-05", "2026-09-08");
        change(2, 1, 1, 1, 4, 1);
        task(1, "先开始", 0, "2026-09-01", "2026-09-10");
        change(1, 1, 1, 1, 3, 1);
        task(3, "无期限");
        change(3, 1, 1, 1, 4, 1);
        task(5, "祖先", 0, "2026-10-01", "2026-10-05");
        change(5, 1, 1, 1, 3, 2);
        // Task 4 covers only 09-20, a date its parent 5 does not cover.
        task(4, "只有子", 5, "2026-09-20", "2026-09-20");
        change(4, 1, 3, 1, 3, 3);
    }
};

TEST_P(InForce, TheTasksWhosePeriodCoversTheDateApplyInOrderOfStart) {
    const DateCase& c = GetParam();
    auto& s = fresh();
    ASSERT_TRUE(loadInForce(db(), m(), s, c.date));
    ASSERT_EQ(s.checkInvariants(), "");
    EXPECT_EQ(teacherAt(0, 1, 1, 1), c.teacher) << c.why;
    // The base stays the permanent timetable.
    EXPECT_EQ(s.Renke_B(1, slot(1, 1)), m().BTKtoRenkeid(1, 1, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Dates, InForce,
    ::testing::Values(DateCase{"2026-08-31", "王老师", "before every task"},
                      DateCase{"2026-09-01", "张老师", "a task starting on the date counts that day"},
                      DateCase{"2026-09-05", "赵老师", "two tasks on one slot: the later start wins"},
                      DateCase{"2026-09-08", "赵老师", "a task ending on the date counts that day"},
                      DateCase{"2026-09-09", "张老师", "the later one ended"},
                      DateCase{"2026-09-11", "王老师", "outside every period; the undated task never counts"},
                      DateCase{"2026-10-03", "张老师", "the ancestor covers the date on its own"}));

TEST_F(InForce, AnAncestorNotCoveringTheDateDoesNotApply) {
    auto& s = fresh();
    ASSERT_TRUE(loadInForce(db(), m(), s, "2026-09-20"));
    // Only the child is in force that day. Its ancestor is not pulled in, unlike when a task is
    // opened.
    EXPECT_EQ(tasksInForce(db(), "2026-09-20"), std::vector<int>{4});
    EXPECT_EQ(teacherAt(0, 1, 1, 1), "王老师") << "祖先's row is not in force";
    EXPECT_EQ(teacherAt(0, 1, 1, 3), "张老师") << "the child's own row is";
    // Month 13 is not a date, so loading fails.
    EXPECT_FALSE(loadInForce(db(), m(), s, "2026-13-01"));
}

}  // namespace
}  // namespace karvela::versions
