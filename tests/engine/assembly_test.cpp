// Assembling a run's problem: cell tables, the run's classes, kept lessons,
// combined lessons crossing the run boundary, the fixed part of the slot test
// and the totals.
#include <gtest/gtest.h>

#include "engine/placer.h"
#include "engine/problem.h"
#include "engine_fixture.h"

namespace karvela::engine {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// Cells are numbered from 1, class by class: slot J of class bn is cell (bn - 1) * S + J. So cell
// 35 is class 1's last slot and cell 36 is class 2's first. S = 5 days * 7 periods.
TEST(Assembly, CellTablesFollowClassDayAndPeriod) {
    TempHome home;
    SchoolBuilder b(home.path("a.kvx"));
    b.standardSchool();  // Monday to Friday, 4 + 3 periods, 6 classes
    b.fixedFree(2, 3, 5, "班会");
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);
    EXPECT_EQ(p.S, 35);
    EXPECT_EQ(p.NCells, 6 * 35);
    EXPECT_EQ(p.CellToJ[35], 35);
    EXPECT_EQ(p.CellToJ[36], 1);
    // Class 2, Wednesday, period 5 (the first afternoon period): slot 19, cell 35 + 19.
    EXPECT_EQ(p.cellAt(2, 3, 5), 35 + 19);
    // Slot 19 = (3 - 1) * 7 + 5 maps back to day 3 and period 5, and to noon value 2, the
    // afternoon part of the day.
    EXPECT_EQ(p.JieToDay[19], 3);
    EXPECT_EQ(p.JieToPeriod[19], 5);
    EXPECT_EQ(p.JieToNoon[19], 2);
    EXPECT_TRUE(p.CellFixed[p.cellAt(2, 3, 5)]);
    // Amounts are in tenths of a period: 210 cells of 10 each, less the 10 of the one fixed free
    // cell.
    EXPECT_EQ(p.SpaceTotal, 6 * 35 * 10 - 10);
    // Each class of the standard school needs 140 tenths. With no classes chosen the run covers
    // all six, so its need equals the school's.
    EXPECT_EQ(p.NeedTotal, 6 * 140);
    EXPECT_EQ(p.RunNeedTotal, p.NeedTotal);
}

TEST(Assembly, NoClassChosenSchedulesEveryClass) {
    TempHome home;
    SchoolBuilder b(home.path("a.kvx"));
    b.standardSchool();
    const model::SchoolModel m = test::loadModel(b);
    // An empty choice and a choice naming only numbers that are no class (0 and 99) both fall back
    // to scheduling all six classes.
    for (const std::vector<int>& chosen : {std::vector<int>{}, std::vector<int>{0, 99}}) {
        const Problem p = test::problemOf(b, m, chosen);
        for (int bn = 1; bn <= 6; ++bn) EXPECT_TRUE(p.inRun(bn));
    }
    const Problem some = test::problemOf(b, m, {2, 5});
    // Only the chosen classes are in the run, and the run's need counts just their 2 * 140 tenths.
    for (int bn = 1; bn <= 6; ++bn) EXPECT_EQ(some.inRun(bn), bn == 2 || bn == 5);
    EXPECT_EQ(some.RunNeedTotal, 2 * 140);
}

TEST(Assembly, ClassesOutsideTheRunKeepTheirStoredLessons) {
    TempHome home;
    SchoolBuilder b(home.path("a.kvx"));
    b.standardSchool();
    b.subject("书法", 5).subject("心理", 5);  // subjects 4 and 5, half a period each
    // Arguments as used here are assign(teacher, class, subject, tenths) and lesson(day, period,
    // class, teacher, subject, half). With no half given, a lesson is a full lesson; 1 marks the
    // first half and 2 the second.
    b.teacher("赵老师").assign(4, 1, 4, 5).assign(4, 1, 5, 5).assign(4, 2, 4, 5);
    b.lesson(1, 1, 1, 1, 1);      // class 1 Monday 1: 语文, full
    b.lesson(1, 2, 1, 4, 4, 1);   // Monday 2: 书法 first half
    b.lesson(1, 2, 1, 4, 5, 2);   // Monday 2: 心理 second half
    b.lesson(2, 3, 1, 4, 4, 2);   // Tuesday 3: a lone second half (书法 again: over its amount)
    b.lesson(1, 3, 1, 2, 3);      // 数学 taught by 英语's teacher: no such assignment, skipped
    b.lesson(1, 4, 1, 1, 1, 7);   // an unknown half marker: skipped
    b.lesson(1, 1, 2, 1, 1);      // class 2 is scheduled: its stored lessons are not kept
    const model::SchoolModel m = test::loadModel(b);
    // Class 1 alone is left out, so only its stored lessons are read into the initial state.
    const Problem p = test::problemOf(b, m, {2, 3, 4, 5, 6});
    const PlacementState& s = p.initial;
    const int yuwen = test::assignmentOf(p, 1, 1, 1), shufa = test::assignmentOf(p, 1, 4, 4),
              xinli = test::assignmentOf(p, 1, 4, 5);
    EXPECT_EQ(s.rAtCell[p.cellAt(1, 1, 1)], yuwen);
    EXPECT_EQ(s.r2AtCell[p.cellAt(1, 1, 1)], kEmpty);
    EXPECT_EQ(s.rAtCell[p.cellAt(1, 1, 2)], shufa);
    EXPECT_EQ(s.r2AtCell[p.cellAt(1, 1, 2)], xinli);
    // A second half with no first half leaves the first-half position marked kHalfEmpty rather
    // than kEmpty.
    EXPECT_EQ(s.rAtCell[p.cellAt(1, 2, 3)], kHalfEmpty);
    EXPECT_EQ(s.r2AtCell[p.cellAt(1, 2, 3)], shufa);
    EXPECT_EQ(s.rAtCell[p.cellAt(1, 1, 3)], kEmpty);
    EXPECT_EQ(s.rAtCell[p.cellAt(1, 1, 4)], kEmpty);
    EXPECT_EQ(s.rAtCell[p.cellAt(2, 1, 1)], kEmpty);
    // Paied sums the tenths placed: 语文 10, 书法 5 + 5 = 10 even though that is over its amount of 5,
    // and 心理 5, for 25 in all.
    EXPECT_EQ(s.Paied[yuwen], 10);
    EXPECT_EQ(s.Paied[shufa], 10);
    EXPECT_EQ(s.Paied[xinli], 5);
    EXPECT_EQ(p.PlacedTotal, 25);
    // An empty string from checkInvariants is what the test takes as a consistent state.
    EXPECT_EQ(checkInvariants(p, s), "");
}

TEST(Assembly, ACombinedLessonOfAKeptClassIsFixedInTheScheduledMembersWhereAllowed) {
    TempHome home;
    SchoolBuilder b(home.path("a.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班", "3班"});
    b.subject("体育", 20).teacher("孙老师");
    // The fifth argument puts all three 体育 assignments in combined group 1.
    for (int bn = 1; bn <= 3; ++bn) b.assign(1, bn, 1, 20, 1);
    b.lesson(1, 1, 1, 1, 1);  // class 1 keeps 体育 on Monday 1 and Tuesday 2
    b.lesson(2, 2, 1, 1, 1);
    b.fixedFree(3, 2, 2, "班会");  // class 3 is not free on Tuesday 2
    const model::SchoolModel m = test::loadModel(b);
    // Classes 2 and 3 are scheduled while class 1 is kept. Class 1's stored 体育 lessons are
    // therefore copied into the scheduled members' cells, except where that member's slot is a
    // fixed free period.
    const Problem p = test::problemOf(b, m, {2, 3});
    const int r2 = test::assignmentOf(p, 2, 1, 1), r3 = test::assignmentOf(p, 3, 1, 1);
    const int monday1 = p.slotOf(1, 1), tuesday2 = p.slotOf(2, 2);
    EXPECT_EQ(p.initial.rAtCell[p.cellOf(2, monday1)], r2);
    EXPECT_EQ(p.initial.rAtCell[p.cellOf(2, tuesday2)], r2);
    EXPECT_EQ(p.initial.rAtCell[p.cellOf(3, monday1)], r3);
    EXPECT_EQ(p.initial.rAtCell[p.cellOf(3, tuesday2)], kEmpty);
    // r2 gets both copied lessons (20 tenths); r3 gets only Monday 1 (10), because its Tuesday 2
    // is fixed free.
    EXPECT_EQ(p.initial.Paied[r2], 20);
    EXPECT_EQ(p.initial.Paied[r3], 10);
    // The flag is indexed by group number and is set for group 1, whose members include a kept
    // class.
    EXPECT_TRUE(p.HebanTouchesKept[1]);
}

TEST(Assembly, TheFixedPartOfTheSlotTest) {
    TempHome home;
    SchoolBuilder b(home.path("a.kvx"));
    b.standardSchool();
    auto& db = b.db();
    b.fixedFree(1, 1, 1, "升旗");
    db.exec("INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(1, 1, 1, 2, 3)");     // 语文 class 1 Mon 2
    db.exec("INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(2, NULL, 2, 1, 3)");  // 数学 everywhere Tue 1
    db.exec("INSERT INTO teshutea(teaid, theday, thejie, teshu) VALUES(3, 1, 3, 3)");                // 英语 teacher Mon 3
    db.exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(1, 1, NULL, NULL, 7, 1000)");
    db.exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(2, NULL, NULL, 2, 102, 1000)");
    db.exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(1, 3, 1, NULL, 5, 1000)");
    db.exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(3, 3, 1, NULL, 4, -1)");  // a maximum: allowed
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m, {1, 2, 3, 4, 5});
    // b, t and k are class, teacher and subject as passed to assignmentOf; weekday and period are
    // turned into a slot with slotOf.
    struct Case {
        const char* name;
        int b, t, k, weekday, period;
        bool forbidden;
    } cases[] = {
        {"fixed free period", 1, 2, 2, 1, 1, true},
        {"subject 不排 in its class", 1, 1, 1, 1, 2, true},
        {"subject 不排 in another class", 2, 1, 1, 1, 2, false},
        {"whole-school subject 不排", 4, 2, 2, 2, 1, true},
        {"teacher 不排", 5, 3, 3, 1, 3, true},
        {"never at period 7", 3, 1, 1, 4, 7, true},
        {"teacher never in the afternoon", 3, 2, 2, 3, 6, true},
        {"teacher free in the morning", 3, 2, 2, 3, 4, false},
        {"never on Friday", 1, 3, 3, 5, 2, true},
        {"never on Friday, another day", 1, 3, 3, 4, 2, false},
        {"a maximum forbids nothing", 1, 3, 3, 3, 4, false},
        {"class outside the run", 6, 1, 1, 3, 3, true},
    };
    // The placer is built from the problem, an evaluator over it and a seeded generator. Only its
    // slot test is used here.
    Evaluator ev(p, RunOptions{});
    Rng rng(1);
    Placer placer(p, ev, rng);
    for (const Case& c : cases) {
        const int r = test::assignmentOf(p, c.b, c.t, c.k);
        const int J = p.slotOf(c.weekday, c.period);
        // simJiePaiOk gives 0 for a forbidden slot and 1 for an allowed one; its two trailing
        // arguments are both kEmpty here.
        EXPECT_EQ(placer.simJiePaiOk(r, J, kEmpty, kEmpty), c.forbidden ? 0 : 1) << c.name;
    }
}

}  // namespace
}  // namespace karvela::engine
