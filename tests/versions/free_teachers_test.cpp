// The free-teacher query, the substitution tool (ChnTea) and the distribution
// table on real data files: who is free or busy, the filters, one undo step per
// substitution with its ad-hoc assignment, the combined-lesson rule, and counts
// that include second halves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/workbook.h"
#include "versions/free_teachers.h"
#include "versions/temporary_timetables.h"
#include "versions_fixture.h"

namespace karvela::versions {
namespace {

using test::SchoolBuilder;
using test::VersionsFixture;
using timetable::kHalfFree;
using timetable::kNone;

// The small school plus 李老师's second half (first half empty) in 1班 on Wednesday 1.
void withSecondHalf(SchoolBuilder& b) {
    // The extra lesson leaves teacher 2 with a first half that is empty on Wednesday 1 but still
    // occupied by a second half. The QueryTable cases for slot 31 depend on this.
    test::smallSchool(b);
    b.lesson(3, 1, 1, 2, 2, 2);
}

// SetUp loads the teacher data into the model before the permanent timetable is loaded into a
// fresh state, and asserts that the load succeeded. Every Query test therefore starts from the
// unedited timetable.
class Query : public ::testing::Test, public VersionsFixture {
protected:
    void SetUp() override {
        open(withSecondHalf);
        model::actLoadTeaDataExecute(db(), m());
        ASSERT_TRUE(fresh().LoadKeChenData(db()));
    }
    // Each mark value is used as a click count. A query built without the tool flag cycles a slot
    // one click at a time, and three clicks bring it back to unselected. So {11, kFree} means
    // "click Monday 1 as often as it takes to reach the free mark".
    std::vector<int> run(const std::vector<std::pair<int, int>>& marks) {
        FreeQuery q = FreeQuery::forSlots(state->S());
        for (auto [J, v] : marks)
            for (int i = 0; i < v; ++i) q.toggle(J);
        // Undo position 0 is the timetable as loaded. The substitution tests pass AtdoNum() here
        // instead.
        return ReShowTea(*state, 0, q);
    }
};

struct QueryCase {
    const char* what;
    std::vector<std::pair<int, int>> weekdayPeriodMark;  // weekday * 10 + period, mark
    // Teacher ids in the order ReShowTea returns them. An empty list means nobody meets every
    // selected slot.
    std::vector<int> teachers;
};

class QueryTable : public Query, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryTable, ListsTheTeachersMeetingEverySelectedSlot) {
    std::vector<std::pair<int, int>> marks;
    // A code such as 31 splits into weekday 3 and period 1. This only works while periods stay
    // below 10.
    for (auto [wp, v] : GetParam().weekdayPeriodMark) marks.push_back({slot(wp / 10, wp % 10), v});
    EXPECT_EQ(run(marks), GetParam().teachers) << GetParam().what;
}

// Every selected slot must hold at once. Monday 1 free gives {3, 4}, Monday 1 busy gives {1, 2},
// and adding Tuesday 1 busy to Monday 1 free leaves only 3. With nothing selected the list is
// empty, not every teacher.
INSTANTIATE_TEST_SUITE_P(
    Marks, QueryTable,
    ::testing::Values(QueryCase{"nothing selected", {}, {}},
                      QueryCase{"free on Monday 1", {{11, kFree}}, {3, 4}},
                      QueryCase{"busy on Monday 1", {{11, kBusy}}, {1, 2}},
                      QueryCase{"a first position -2 is not free", {{31, kFree}}, {1, 3, 4}},
                      QueryCase{"a first position -2 counts as busy", {{31, kBusy}}, {2}},
                      QueryCase{"free and busy together", {{11, kFree}, {21, kBusy}}, {3}},
                      QueryCase{"three clicks return to unselected", {{11, 3}}, {}},
                      QueryCase{"free everywhere selected", {{11, kFree}, {12, kFree}, {31, kFree}}, {3, 4}}));

TEST_F(Query, TheToolTogglesAndTheWhyNamesTheSlot) {
    // The second argument makes toggle alternate between free and unselected, so the third toggle
    // marks Monday 1 free again before whyNotListed is asked.
    FreeQuery q = FreeQuery::forSlots(state->S(), true);
    const int J = slot(1, 1);
    q.toggle(J);
    EXPECT_EQ(q.JieVar[J], kFree);
    q.toggle(J);
    EXPECT_EQ(q.JieVar[J], kUnselected) << "the tool only toggles";
    q.toggle(J);
    EXPECT_EQ(whyNotListed(*state, 0, q, 1), "王老师在星期一第1节有课。");
    // Teacher 3 is listed for this slot, so there is no reason to give.
    EXPECT_EQ(whyNotListed(*state, 0, q, 3), "");
    q.clear();
    EXPECT_FALSE(q.anySelected());
    // Slot 0 and S()+1 lie just outside the slots the query accepts. Toggling them leaves nothing
    // selected.
    q.toggle(0);
    q.toggle(state->S() + 1);
    EXPECT_FALSE(q.anySelected()) << "slots outside the week are ignored";
}

struct FilterCase {
    const char* what;
    // These drive onlyKe, setOnlyJi and setOnlyBan in that order.
    bool ke, ji, ban;
    std::vector<int> teachers;
};

class Filters : public Query, public ::testing::WithParamInterface<FilterCase> {};

// 2班 shown, Monday 1 selected (李老师 数学): 张 and 赵 are free there.
TEST_P(Filters, KeepOnlyTeachersOfTheLessonsSubjectGradeOrClass) {
    FreeQuery q = FreeQuery::forSlots(state->S(), true);
    q.shownId = 2;
    q.toggle(slot(1, 1));
    // onlyKe is set directly, while the grade and class flags go through their setters because the
    // setters keep those two exclusive.
    q.onlyKe = GetParam().ke;
    q.setOnlyJi(GetParam().ji);
    q.setOnlyBan(GetParam().ban);
    EXPECT_EQ(ReShowTea(*state, 0, q), GetParam().teachers) << GetParam().what;
}

// Each filter narrows the free list {3, 4}. Two filters together keep only teachers who pass both,
// so teacher 4 (same subject) and teacher 3 (same grade) each drop out of the combined case.
INSTANTIATE_TEST_SUITE_P(Filters, Filters,
                         ::testing::Values(FilterCase{"none", false, false, false, {3, 4}},
                                           FilterCase{"同科: 赵 teaches 数学", true, false, false, {4}},
                                           FilterCase{"同级: 张 teaches 1班 of 初一", false, true, false, {3}},
                                           FilterCase{"同班: nobody else teaches 2班", false, false, true, {}},
                                           FilterCase{"同科 and 同级 together", true, true, false, {}}));

// Whichever of the two setters is called last with true wins and clears the other. Setting one to
// false leaves both off.
TEST_F(Query, SameGradeAndSameClassExcludeEachOther) {
    FreeQuery q = FreeQuery::forSlots(state->S(), true);
    q.setOnlyJi(true);
    q.setOnlyBan(true);
    EXPECT_FALSE(q.onlyJi);
    EXPECT_TRUE(q.onlyBan);
    q.setOnlyJi(true);
    EXPECT_FALSE(q.onlyBan);
    q.setOnlyJi(false);
    EXPECT_FALSE(q.onlyJi || q.onlyBan);
}

TEST_F(Query, TheQueryReadsTheTimetableInForceThatDay) {
    // 赵老师 takes 王老师's Monday 1 in 1班 from 09-01 to 09-05.
    task(1, "代课", 0, "2026-09-01", "2026-09-05");
    // Task 1 puts teacher 4 into 1班's Monday 1 in place of teacher 1.
    change(1, 1, 1, 1, 4, 1);
    ASSERT_TRUE(loadInForce(db(), m(), *state, "2026-09-03"));
    // On 09-03 the task is in force: teacher 1 is freed and teacher 4 is busy, so the list changes
    // from {3, 4} to {1, 3}.
    EXPECT_EQ(run({{slot(1, 1), kFree}}), (std::vector<int>{1, 3}));
    // 09-06 is after the task ends, so the permanent timetable's list returns.
    ASSERT_TRUE(loadInForce(db(), m(), *state, "2026-09-06"));
    EXPECT_EQ(run({{slot(1, 1), kFree}}), (std::vector<int>{3, 4}));
}

// ---- substitution ----------------------------------------------------------------------------

class Substitute : public ::testing::Test, public VersionsFixture {
protected:
    // A new task over the permanent timetable, as "开始调代课" opens it.
    void openNewTask() {
        // The model is loaded with an empty task list, so the state opened below starts from the
        // permanent timetable on 2026-09-01.
        loadModelForTasks(db(), m(), {});
        installParentLoader(fresh());
        ASSERT_TRUE(state->LoadKeChenData(db(), 1, {}, "2026-09-01"));
    }
};

TEST_F(Substitute, TwoPeriodsInAnotherSubjectShareOneAdHocAssignmentInOneUndoStep) {
    open();
    openNewTask();
    auto& s = *state;
    const int mon1 = slot(1, 1), mon2 = slot(1, 2);
    // These are the assignments that occupied 1班's Monday 1 and Monday 2 before the substitution.
    // Both should end with no placed lessons.
    const int wang = m().BTKtoRenkeid(1, 1, 1), li = m().BTKtoRenkeid(1, 2, 2);
    FreeQuery q = FreeQuery::forSlots(s.S(), true);
    q.shownId = 1;  // 1班
    q.toggle(mon1);
    q.toggle(mon2);
    ASSERT_EQ(ReShowTea(s, s.AtdoNum(), q), (std::vector<int>{3, 4}));
    const int before = s.AtdoNum();
    // Teacher 4 takes both selected slots with subject 3. That replaces the lessons of two
    // different teachers in one call.
    const Substitution done = ChnTea(s, q, 4, 3);  // 赵老师, "改为:英语"
    EXPECT_TRUE(done.skipped.empty()) << done.skipped.front();
    EXPECT_EQ(done.placed, (std::vector<int>{mon1, mon2}));
    EXPECT_EQ(s.AtdoNum(), before + 1) << "one undo step";
    ASSERT_EQ(s.checkInvariants(), "");
    const int r = s.first(1, mon1);
    // Indexes from RenKeNum upward hold assignments created on the fly. A teacher without a
    // matching assignment gets one there.
    EXPECT_GE(r, m().RenKeNum) << "赵老师 has no 英语 in 1班: an ad-hoc assignment";
    EXPECT_EQ(s.first(1, mon2), r);
    EXPECT_EQ(s.second(1, mon1), kNone);
    // Both slots share the one new assignment, so its placed count is 20. The chain test shows 10
    // for a single slot.
    EXPECT_EQ(s.placed(r), 20);
    EXPECT_EQ(s.teacherFirst(4, mon1), r);
    EXPECT_EQ(s.teacherFirst(1, mon1), kNone);
    EXPECT_EQ(s.teacherFirst(2, mon2), kNone);
    EXPECT_EQ(s.placed(wang), 0);
    EXPECT_EQ(s.placed(li), 0);
    EXPECT_EQ(s.changedClasses(), std::vector<int>{1});
    // Teachers 1 and 2 each lost a lesson and teacher 4 gained two, so all three count as changed.
    EXPECT_EQ(s.changedTeachers(), (std::vector<int>{1, 2, 4}));

    // Stored like the temporary save, and loaded back the same.
    ASSERT_TRUE(s.actSaveKbExecute(db(), "2026-09-01 09:00:00"));
    const int id = s.temporary().TmpKbId;
    // Only the two changed periods are stored. Each row carries the substitute's teacher id and
    // subject id.
    EXPECT_EQ(db().queryText("SELECT group_concat(thejie || ':' || thetea || ':' || theke, ' ') FROM kechenbd_tmp"
                             " WHERE tmpkbid=?1",
                             id)
                  .value_or(""),
              "1:4:3 2:4:3");
    // The saved task is reopened in a fresh state to check that the stored rows rebuild the same
    // shared assignment.
    auto& again = fresh();
    ASSERT_TRUE(openTask(db(), m(), again, id, "2026-09-01"));
    EXPECT_EQ(teacherAt(0, 1, 1, 1), "赵老师");
    EXPECT_EQ(again.placed(again.first(1, mon2)), 20);

    // Undo returns to the state before.
    auto& s2 = *state;
    FreeQuery q2 = q;
    ChnTea(s2, q2, 3, 0);
    // Undo reports the view the step was made in. Here that is class view 1 (shownId 1), as the
    // teacher view test below gets kTeacherCode + 2.
    EXPECT_EQ(s2.undo(), timetable::kClassCode + 1);
    EXPECT_EQ(teacherAt(s2.AtdoNum(), 1, 1, 1), "赵老师");
}

TEST_F(Substitute, TheTeacherViewKeepsEachLessonsSubjectAndClass) {
    open();
    openNewTask();
    auto& s = *state;
    FreeQuery q = FreeQuery::forSlots(s.S(), true);
    // In the teacher view, shownId names a teacher, and the selected slots are that teacher's
    // lessons, whatever class they are in.
    q.teacherView = true;
    q.shownId = 2;  // 李老师: 2班 on Monday 1, 1班 on Monday 2
    q.toggle(slot(1, 1));
    q.toggle(slot(1, 2));
    q.toggle(slot(1, 3));  // 李老师 has nothing there
    const Substitution done = ChnTea(s, q, 3, 0);  // 张老师
    EXPECT_EQ(done.placed, (std::vector<int>{slot(1, 1), slot(1, 2)}));
    EXPECT_EQ(done.skipped, std::vector<std::string>{"星期一第3节没有课，不能代课。"});
    ASSERT_EQ(s.checkInvariants(), "");
    // Each replacement keeps the class and subject of teacher 2's lesson in that slot. Only the
    // teacher becomes 3.
    for (auto [b, J] : {std::pair{2, slot(1, 1)}, std::pair{1, slot(1, 2)}}) {
        const int r = s.first(b, J);
        ASSERT_GE(r, 0);
        EXPECT_EQ(m().RenkeTea[r], 3);
        EXPECT_EQ(m().RenkeBan[r], b);
        EXPECT_EQ(m().RenkeKe[r], 2) << "the subject is kept";
    }
    EXPECT_EQ(s.teacherFirst(2, slot(1, 1)), kNone);
    EXPECT_EQ(s.UndoKbId(s.AtdoNum()), timetable::kTeacherCode + 2);
}

// 王老师 teaches 语文 to 1班 and 2班 as one combined lesson on Monday 1;
// 1班's Monday 3 is the fixed "班会".
void combinedSchool(SchoolBuilder& b) {
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    b.subject("语文", 50, "语").subject("数学", 50, "数").teacher("王老师", "王").teacher("李老师", "李");
    b.teacher("张老师", "张");
    // Both classes get a subject-1 assignment for teacher 1. The two Monday 1 lessons for classes
    // 1 and 2 form the combined lesson.
    b.assign(1, 1, 1, 50, 1).assign(1, 2, 1, 50, 1).assign(2, 1, 2, 50);
    b.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 1, 1).lesson(1, 2, 1, 2, 2);
    b.fixedFree(1, 1, 3, "班会");
}

TEST_F(Substitute, ACombinedLessonAndAFixedPeriodAreSkippedWithAMessage) {
    open(combinedSchool);
    openNewTask();
    auto& s = *state;
    const int mon1 = slot(1, 1), mon2 = slot(1, 2), mon3 = slot(1, 3);
    FreeQuery q = FreeQuery::forSlots(s.S(), true);
    q.shownId = 1;
    for (int J : {mon1, mon2, mon3}) q.toggle(J);
    // Of the three selected slots, only Monday 2 is an ordinary lesson. The combined slot and the
    // fixed period are each reported instead of placed.
    const Substitution done = ChnTea(s, q, 3, 1);
    EXPECT_EQ(done.placed, std::vector<int>{mon2});
    EXPECT_EQ(done.skipped,
              (std::vector<std::string>{"星期一第1节是合班课，不能代课。", "星期一第3节在1班中被设为班会，不能代课。"}));
    ASSERT_EQ(s.checkInvariants(), "");
    // The group stays whole, in both classes and with its teacher.
    for (int b : {1, 2}) EXPECT_EQ(teacherAt(s.AtdoNum(), b, 1, 1), "王老师") << b;
    // Teacher 1 still holds Monday 1, so the combined lesson was left intact rather than split.
    EXPECT_GE(s.teacherFirst(1, mon1), 0);
    EXPECT_EQ(teacherAt(s.AtdoNum(), 1, 1, 2), "张老师");
}

TEST_F(Substitute, ABusySubstituteIsSkippedAndNothingIsLost) {
    open();
    openNewTask();
    auto& s = *state;
    FreeQuery q = FreeQuery::forSlots(s.S(), true);
    q.shownId = 1;
    q.toggle(slot(1, 1));
    // 李老师 teaches 2班 on Monday 1: the query would not list him.
    const Substitution done = ChnTea(s, q, 2, 0);
    EXPECT_TRUE(done.placed.empty());
    EXPECT_EQ(done.skipped, std::vector<std::string>{"李老师在星期一第1节有课。"});
    EXPECT_EQ(teacherAt(s.AtdoNum(), 1, 1, 1), "王老师");
    EXPECT_EQ(s.checkInvariants(), "");
}

// ---- distribution ----------------------------------------------------------------------------

// 王老师 on Monday 1, 2 and 3 (1班, 2班, 1班); 李老师 also in a second half
// only (Wednesday 1); 英语 only in a second half on Thursday 2 besides Tuesday 1.
void distributionSchool(SchoolBuilder& b) {
    withSecondHalf(b);
    // These calls give teacher 1 three Monday lessons and give subject 3 a second half on Thursday
    // 2. The counts below are traced from these calls.
    b.lesson(1, 2, 2, 1, 1).lesson(1, 3, 1, 1, 1).lesson(4, 2, 3, 3, 3, 2);
}

TEST(Distribution, CountsEachSlotOnceWhenEitherHalfHoldsALesson) {
    VersionsFixture f;
    f.open(distributionSchool);
    model::actLoadTeaDataExecute(f.db(), f.m());
    auto& s = f.fresh();
    ASSERT_TRUE(s.LoadKeChenData(f.db()));
    const Distribution d = distribution(s, 0);
    // Two leading columns, seven period columns and five weekday columns: columns 2 to 8 are
    // periods 1 to 7, and 9 to 13 are Monday to Friday.
    ASSERT_EQ(d.columns.size(), 2u + 7u + 5u);
    EXPECT_EQ(d.columns[1], "合计");
    EXPECT_EQ(d.columns[2], "第1节");
    EXPECT_EQ(d.columns[9], "星期一");
    ASSERT_EQ(d.teachers.size(), 4u);
    const DistributionRow& wang = d.teachers[0];
    EXPECT_EQ(wang.total, 3);
    EXPECT_EQ(wang.periods, (std::vector<int>{1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(wang.days, (std::vector<int>{3, 0, 0, 0, 0}));
    const DistributionRow& li = d.teachers[1];
    // A slot counts once when either half holds a lesson, so the Wednesday second half adds 1 even
    // though the first half is empty.
    EXPECT_EQ(li.total, 3) << "Monday 1, Monday 2 and the second half on Wednesday 1";
    EXPECT_EQ(li.days, (std::vector<int>{2, 0, 1, 0, 0}));
    ASSERT_EQ(d.subjects.size(), 3u);
    EXPECT_EQ(d.subjects[0].total, 3) << "语文";
    EXPECT_EQ(d.subjects[1].total, 3) << "数学, a class slot each";
    EXPECT_EQ(d.subjects[2].name, "英语");
    EXPECT_EQ(d.subjects[2].total, 2) << "the second half on Thursday counts";
    EXPECT_EQ(d.subjects[2].periods, (std::vector<int>{1, 1, 0, 0, 0, 0, 0}));
    // A teacher with no lessons keeps a row with zero counts rather than being dropped.
    EXPECT_EQ(d.teachers[3].total, 0);

    spreadsheet::Workbook book;
    fillDistributionSheet(book, d);
    const auto& sheet = book.sheet(0);
    // Sheet cells are 1-based, and row 1 is the header. So d.columns[1] lands in column 2, and
    // teacher rows start at row 2.
    EXPECT_EQ(sheet.value(1, 2).text(), "合计");
    EXPECT_EQ(sheet.value(2, 1).text(), "王老师");
    EXPECT_EQ(sheet.value(2, 2).number(), 3);
    // Column 6 is d.columns[5], period 4, where teacher 1's count is 0.
    EXPECT_TRUE(sheet.value(2, 6).isEmpty()) << "a zero count is an empty cell";
    // Four teacher rows start at row 2, so subject rows start at row 6, and the third subject is
    // on row 8.
    EXPECT_EQ(sheet.value(2 + 4 + 2, 1).text(), "英语");
    EXPECT_EQ(countText(0), "");
    EXPECT_EQ(countText(12), "12");
}

TEST(FreeList, NamesEachTeachersAmountAndAssignments) {
    VersionsFixture f;
    f.open();
    model::actLoadTeaDataExecute(f.db(), f.m());
    spreadsheet::Workbook book;
    // Only teachers 3 and 4 are listed, in the order given.
    fillFreeListSheet(book, f.m(), {3, 4});
    const auto& sheet = book.sheet(0);
    EXPECT_EQ(sheet.value(1, 1).text(), "姓名");
    EXPECT_EQ(sheet.value(1, 3).text(), "任课");
    EXPECT_EQ(sheet.value(2, 1).text(), "张老师");
    // The amount is the sum of the teacher's assignments: 4 + 4 for teacher 3.
    EXPECT_EQ(sheet.value(2, 2).number(), 8);
    EXPECT_EQ(sheet.value(2, 3).text(), "1班【英语】4节");
    EXPECT_EQ(sheet.value(2, 4).text(), "3班【英语】4节");
    EXPECT_EQ(sheet.value(3, 3).text(), "3班【数学】5节");
    // Teacher 4 has one assignment, so the next column is empty.
    EXPECT_TRUE(sheet.value(3, 4).isEmpty());
}

}  // namespace
}  // namespace karvela::versions
