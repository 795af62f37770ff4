// Temporary timetables in the core: change rows over the permanent timetable,
// ad-hoc assignments for substitutes, the first free id, and what a save stores.
#include <gtest/gtest.h>

#include <vector>

#include "store/database.h"
#include "timetable/timetable_view.h"
#include "timetable_fixture.h"

namespace karvela::timetable {
namespace {

using test::LoadedTimetable;

// One class: 王老师 语文 and 李老师 数学; 张老师 teaches nothing in it. Two
// lessons stored, and three temporary timetables (ids 1, 2, 4) already.
void school(test::SchoolBuilder& b) {
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    b.subject("语文", 50).subject("数学", 50).teacher("王老师").teacher("李老师").teacher("张老师");
    b.assign(1, 1, 1, 50).assign(2, 1, 2, 50);
    b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2);
    for (int id : {1, 2, 4})
        b.db().exec("INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime) VALUES(?1, 'x', '', '')", id);
}

std::string tmpRows(store::Database& db, int id) {
    std::string out;
    auto st = db.prepare(
        "SELECT theday || ',' || thejie || ',' || theban || ',' || ifnull(thetea, '-') || ',' || ifnull(theke, '-') ||"
        " ',' || ifnull(ishalf, '-') FROM kechenbd_tmp WHERE tmpkbid=?1 ORDER BY kechenid");
    st.bind(1, id);
    while (st.next()) out += st.text(0) + ";";
    return out;
}

TEST(TemporaryTimetable, SubstituteSavedUnderTheFirstFreeIdAndLoadedBack) {
    LoadedTimetable t;
    school(t.b);
    t.b.db().exec("UPDATE banbd SET islock=1");
    TemporaryTimetable tmp;
    tmp.name = "周一代课";
    tmp.timed = false;
    t.load(1, tmp);
    EXPECT_FALSE(t.s->BanLocked(1)) << "a temporary timetable is never locked";
    const std::string permanent = t.b.db().queryText("SELECT group_concat(difid) FROM kechenbd").value_or("");
    // 张老师 takes 王老师's 语文 on Monday 1; Monday 2 is emptied; 语文 goes to Tuesday 1.
    const int J1 = t.slot(1, 1), J2 = t.slot(1, 2);
    t.s->undoStep(kClassCode + 1);
    t.s->ClearJie(1, 1, J1, 0);
    const int sub = t.s->adHocAssignment(1, 3, 1);
    ASSERT_GE(sub, t.m.RenKeNum);
    ASSERT_TRUE(t.s->placeLesson(sub, J1, 0));
    t.s->ClearJie(1, 1, J2, 0);
    ASSERT_TRUE(t.s->placeLesson(t.r(1, 1, 1), t.slot(2, 1), 1));
    ASSERT_EQ(t.s->checkInvariants(), "");
    const TimetableView v = ShowKeBiao_B(*t.s, 1, {});
    EXPECT_EQ(v.slots[J1 - 1].picture, Picture::imgChnTea);
    EXPECT_EQ(v.slots[J1 - 1].text, "语文\n（张老师）");
    EXPECT_EQ(v.slots[t.slot(1, 3) - 1].picture, Picture::imgNor);
    const std::string working = test::workingDump(*t.s);

    auto saved = t.s->actSaveKbExecute(t.b.db(), "2026-03-02 10:00:00");
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(*saved, "保存完成。");
    EXPECT_EQ(t.s->temporary().TmpKbId, 3);
    auto& db = t.b.db();
    EXPECT_EQ(db.queryText("SELECT tmpkbname || '|' || begintime || '|' || endtime || '|' || chntime || '|' || parentid"
                           " FROM kechenbd_list WHERE tmpkbid=3")
                  .value_or("none"),
              "周一代课|||2026-03-02 10:00:00|0");
    // Only what differs from the permanent timetable: the substitute, the emptied
    // slot, and the half lesson with its free half.
    EXPECT_EQ(tmpRows(db, 3), "1,1,1,3,1,-;1,2,1,-,-,-;2,1,1,1,1,1;2,1,1,-,-,2;");
    EXPECT_EQ(db.queryText("SELECT group_concat(difid) FROM kechenbd").value_or(""), permanent);
    EXPECT_EQ(db.queryInt("SELECT islock FROM banbd WHERE banid=1"), 1) << "locks are not stored in this mode";

    // Loading it again gives the same working state over the same base.
    tmp.TmpKbId = 3;
    t.load(1, tmp);
    EXPECT_EQ(t.s->temporary().name, "周一代课");
    EXPECT_FALSE(t.s->temporary().timed);
    EXPECT_EQ(test::workingDump(*t.s), working);
    EXPECT_EQ(t.s->Renke_B(1, J1), t.r(1, 1, 1));

    // A second save of the same one rewrites its rows under its id, with dates.
    t.s->temporary().timed = true;
    t.s->temporary().from = "2026-03-02";
    t.s->temporary().to = "2026-03-06";
    t.s->undoStep(kClassCode + 1);
    t.s->ClearJie(1, 1, t.slot(2, 1), 0);
    ASSERT_TRUE(t.s->actSaveKbExecute(db, "2026-03-03 09:00:00"));
    EXPECT_EQ(tmpRows(db, 3), "1,1,1,3,1,-;1,2,1,-,-,-;");
    EXPECT_EQ(db.queryText("SELECT begintime || '|' || endtime FROM kechenbd_list WHERE tmpkbid=3").value_or(""),
              "2026-03-02 00:00:00|2026-03-06 00:00:00");
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM kechenbd_list"), 4);
}

TEST(TemporaryTimetable, ATakenOutSubstituteFreesItsIndexWhenNoneIsLeft) {
    LoadedTimetable t;
    school(t.b);
    t.load(1, {});
    ASSERT_EQ(t.s->paiedLength(), 2 * t.m.RenKeNum);
    t.s->undoStep(kClassCode + 1);
    // Two ad-hoc indices, both used and placed.
    const int a = t.s->adHocAssignment(1, 3, 1), b = t.s->adHocAssignment(1, 3, 2);
    EXPECT_EQ(a, t.m.RenKeNum);
    EXPECT_EQ(b, t.m.RenKeNum + 1);
    EXPECT_EQ(t.s->adHocAssignment(1, 3, 1), a) << "the same class, teacher and subject share one";
    EXPECT_EQ(t.s->adHocAssignment(1, 1, 1), t.r(1, 1, 1)) << "a real assignment is itself";
    ASSERT_TRUE(t.s->placeLesson(a, t.slot(3, 1), 0));
    ASSERT_TRUE(t.s->placeLesson(b, t.slot(3, 2), 0));
    EXPECT_EQ(t.s->adHocAssignment(1, 1, 2), -1) << "every index holds a placed lesson";
    // Taking the substitute out leaves its index with nothing placed: it is freed and used again.
    t.s->ClearJie(1, 1, t.slot(3, 1), 0);
    EXPECT_EQ(t.s->adHocAssignment(1, 1, 2), a);
    EXPECT_EQ(t.m.BTKtoRenkeid(1, 3, 1), -1);
    EXPECT_EQ(t.m.RenkeTea[a], 1);
    EXPECT_EQ(t.m.RenkeKe[a], 2);
    EXPECT_EQ(t.s->checkInvariants(), "");
}

TEST(TemporaryTimetable, TheParentChainIsPartOfTheBaseAndNotStoredAgain) {
    LoadedTimetable t;
    school(t.b);
    // The parent (id 1) moved 数学 from Monday 2 to Monday 3; applied through the hook.
    t.b.db().exec("INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid)"
                  " VALUES(1, 1, 2, 1, NULL, NULL, NULL, 1), (2, 1, 3, 1, 2, 2, NULL, 1)");
    model::actLoadTeaDataExecute(t.b.db(), t.m, true);
    t.s = std::make_unique<TimetableState>(t.m);
    int calls = 0;
    t.s->setParentLoader([&](store::Database& db, TimetableState& s) {
        ++calls;
        auto st = db.prepare("SELECT theday, thejie, theban, thetea, theke, ishalf FROM kechenbd_tmp WHERE tmpkbid=1");
        while (st.next())
            s.applyChangeRow(static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)),
                             static_cast<int>(st.integer(2)), static_cast<int>(st.integer(3)),
                             static_cast<int>(st.integer(4)), static_cast<int>(st.integer(5)), true);
    });
    TemporaryTimetable child;
    child.ParentKbID = 1;
    ASSERT_TRUE(t.s->LoadKeChenData(t.b.db(), 1, child, "2026-03-02"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.s->Renke_B(1, t.slot(1, 2)), kNone);
    EXPECT_EQ(t.s->Renke_B(1, t.slot(1, 3)), t.r(1, 2, 2));
    EXPECT_EQ(t.s->first(1, t.slot(1, 3)), t.r(1, 2, 2));
    EXPECT_EQ(t.s->Paied(t.r(1, 2, 2)), 10);
    EXPECT_EQ(t.s->checkInvariants(), "");
    // Unchanged against that base, the child stores no rows, only its list entry.
    ASSERT_TRUE(t.s->actSaveKbExecute(t.b.db(), "2026-03-02 11:00:00"));
    EXPECT_EQ(t.s->temporary().TmpKbId, 3);
    EXPECT_EQ(tmpRows(t.b.db(), 3), "");
    EXPECT_EQ(t.b.db().queryInt("SELECT parentid FROM kechenbd_list WHERE tmpkbid=3"), 1);
    EXPECT_EQ(t.b.db().queryText("SELECT begintime FROM kechenbd_list WHERE tmpkbid=3").value_or(""),
              "2026-03-02 00:00:00");
    // The permanent timetable does not go through the hook.
    ASSERT_TRUE(t.s->LoadKeChenData(t.b.db(), 0, child));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.s->Renke_B(1, t.slot(1, 2)), t.r(1, 2, 2));
}

TEST(TemporaryTimetable, AChangeRowForABusyTeacherIsNotAppliedAndCounted) {
    LoadedTimetable t;
    t.b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).subject("语文", 50);
    t.b.teacher("王老师").assign(1, 1, 1, 50).assign(1, 2, 1, 50).lesson(1, 1, 1, 1, 1);
    t.b.db().exec("INSERT INTO kechenbd_list(tmpkbid, tmpkbname) VALUES(1, 'x')");
    t.b.db().setForeignKeys(false);  // Saturday is not a day of the week
    t.b.db().exec("INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid)"
                  " VALUES(1, 1, 1, 2, 1, 1, NULL, 1), (2, 1, 2, 2, 1, 1, NULL, 1), (3, 6, 1, 2, 1, 1, NULL, 1)");
    t.b.db().setForeignKeys(true);
    TemporaryTimetable tmp;
    tmp.TmpKbId = 1;
    t.load(1, tmp);
    EXPECT_EQ(t.s->ignoredRows(), 2) << "the busy teacher and Saturday";
    EXPECT_EQ(t.s->first(2, t.slot(1, 1)), kNone);
    EXPECT_EQ(t.s->first(2, t.slot(1, 2)), t.r(2, 1, 1));
    EXPECT_EQ(t.s->teacherFirst(1, t.slot(1, 1)), t.r(1, 1, 1));
}

}  // namespace
}  // namespace karvela::timetable
