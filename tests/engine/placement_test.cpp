// Lesson placement: the slot test, half lessons and their partners, combined
// lessons, blocked slots, the displacement chain's slot list and the first phase.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/evaluator.h"
#include "engine/placer.h"
#include "engine_fixture.h"

namespace karvela::engine {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// Two classes; 王老师 teaches 体育 to both as one combined group and 语文 to class 1.
struct CombinedSchool {
    TempHome home;
    SchoolBuilder b{home.path("c.kvx")};
    model::SchoolModel m;
    std::unique_ptr<Problem> p;
    CombinedSchool() {
        // This builds three classes. The assignment amounts are in tenths of a period: 30 is three
        // lessons and 40 is four. The last argument of assign(teacher, class, subject, amount,
        // group) joins class 1 and class 2 体育 into one group.
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班", "3班"});
        b.subject("体育", 30).subject("语文", 40).teacher("王老师").teacher("李老师");
        b.assign(1, 1, 1, 30, 1).assign(1, 2, 1, 30, 1).assign(1, 1, 2, 40);
        b.assign(2, 2, 2, 40).assign(2, 3, 2, 40).assign(2, 3, 1, 30);
        m = test::loadModel(b);
        p = std::make_unique<Problem>(test::problemOf(b, m));
    }
};

TEST(Placement, SlotTestByTheTeachersSituation) {
    CombinedSchool s;
    const Problem& p = *s.p;
    Evaluator ev(p, RunOptions{});
    Rng rng(1);
    Placer placer(p, ev, rng);
    // assignmentOf takes (class, teacher, subject), in the reverse order from assign.
    const int R = test::assignmentOf(p, 1, 1, 1);       // 体育 of class 1, combined
    const int member = test::assignmentOf(p, 2, 1, 1);  // 体育 of class 2, same group
    const int other = test::assignmentOf(p, 1, 1, 2);   // 语文 of class 1, same teacher
    const int third = test::assignmentOf(p, 3, 2, 2);
    const int J = p.slotOf(2, 2);
    // Each case gives the two half occupants t1 and t2 of the cell and the code simJiePaiOk must
    // return for R at slot J.
    struct Case {
        const char* name;
        int t1, t2, expected;
    } cases[] = {
        {"free", kEmpty, kEmpty, 1},
        {"a full lesson of another assignment", other, kEmpty, 2},
        {"a full lesson of the same group", member, kEmpty, 1},
        {"both halves taken", other, third, 2},
        {"only the second half free", other, kHalfEmpty, 3},
        {"only the second half free, the same group", member, kHalfEmpty, 1},
        {"only the first half free", kHalfEmpty, other, 4},
        {"only the first half free, the same group", kHalfEmpty, member, 1},
        {"both halves empty but split", kHalfEmpty, kHalfEmpty, 2},
        {"the teacher already teaches R there", R, kEmpty, 0},
        {"R in the second position", kHalfEmpty, R, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(placer.simJiePaiOk(R, J, c.t1, c.t2), c.expected) << c.name;
}

TEST(Placement, CombinedLessonsStandInEveryMemberClassAtTheSameSlots) {
    CombinedSchool s;
    const Problem& p = *s.p;
    // Each seed must give the same guarantee, not just one lucky draw.
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        Evaluator ev(p, RunOptions{});
        Rng rng(seed);
        Placer placer(p, ev, rng);
        PlacementState state = p.initial;
        // firstPhase returns 0 here, as it does when every lesson is placed (see the loose-school
        // test below).
        EXPECT_EQ(placer.firstPhase(state, nullptr, {}), 0);
        const int r1 = test::assignmentOf(p, 1, 1, 1), r2 = test::assignmentOf(p, 2, 1, 1);
        std::set<int> slots1, slots2;
        for (int J = 1; J <= p.S; ++J) {
            if (state.rAtCell[p.cellOf(1, J)] == r1) slots1.insert(J);
            if (state.rAtCell[p.cellOf(2, J)] == r2) slots2.insert(J);
        }
        // 30 tenths is three lessons, and class 2's combined 体育 must sit in exactly those slots.
        // checkInvariants reports any breach as text, and empty means none.
        EXPECT_EQ(slots1.size(), 3u) << "seed " << seed;
        EXPECT_EQ(slots1, slots2) << "seed " << seed;
        EXPECT_EQ(checkInvariants(p, state), "");
        EXPECT_EQ(countRunTeacherClashes(p, state), 0) << "seed " << seed;
    }
}

TEST(Placement, FourAndAHalfPeriodsAreFourFullLessonsAndAHalfSharingItsCell) {
    TempHome home;
    SchoolBuilder b(home.path("h.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(3, 2, 0).grade("一年级", {"1班", "2班"});
    b.subject("语文", 45).subject("书法", 5).subject("数学", 40);
    b.teacher("王老师").teacher("李老师").teacher("张老师");
    // Each class needs 45 tenths of 语文 and 5 tenths of 书法. The only way to meet this is four full
    // 语文 cells plus one cell whose halves hold 语文 and 书法.
    for (int bn = 1; bn <= 2; ++bn) b.assign(1, bn, 1, 45).assign(2, bn, 2, 5).assign(3, bn, 3, 40);
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        Evaluator ev(p, RunOptions{});
        Rng rng(seed);
        Placer placer(p, ev, rng);
        PlacementState state = p.initial;
        ASSERT_EQ(placer.firstPhase(state, nullptr, {}), 0) << "seed " << seed;
        for (int bn = 1; bn <= 2; ++bn) {
            const int yuwen = test::assignmentOf(p, bn, 1, 1), shufa = test::assignmentOf(p, bn, 2, 2);
            int full = 0, halves = 0, shared = 0;
            for (int J = 1; J <= p.S; ++J) {
                const int c = p.cellOf(bn, J);
                if (state.rAtCell[c] == yuwen && state.r2AtCell[c] == kEmpty) ++full;
                // pos 0 reads rAtCell as this half and r2AtCell as its partner, and pos 1 reads
                // the reverse, so a 语文 half counts in either position.
                for (int pos = 0; pos < 2; ++pos) {
                    const int x = pos == 0 ? state.rAtCell[c] : state.r2AtCell[c];
                    const int y = pos == 0 ? state.r2AtCell[c] : state.rAtCell[c];
                    // A cell whose partner is kEmpty is a full lesson, so it is not counted as a
                    // half.
                    if (x == yuwen && y != kEmpty) {
                        ++halves;
                        if (y == shufa) ++shared;
                    }
                }
            }
            EXPECT_EQ(full, 4) << "seed " << seed;
            EXPECT_EQ(halves, 1) << "seed " << seed;
            EXPECT_EQ(shared, 1) << "seed " << seed;
            // Paied is kept in tenths: four full lessons (40) plus one half (5).
            EXPECT_EQ(state.Paied[yuwen], 45);
        }
        EXPECT_EQ(countRunTeacherClashes(p, state), 0);
    }
}

TEST(Placement, FixedFreePeriodsAndNeverSlotsStayEmpty) {
    TempHome home;
    SchoolBuilder b(home.path("n.kvx"));
    b.standardSchool();
    auto& db = b.db();
    // 班会 is fixed into day 5, period 7 of every class.
    for (int bn = 1; bn <= 6; ++bn) b.fixedFree(bn, 5, 7, "班会");
    // With a NULL banid, the teshuke rows put subject 1 under teshu 3 at period 1 of days 1 and 2
    // in every class. The teshutea rows do the same for teacher 2 on day 3, periods 2 and 3.
    db.exec("INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(1, NULL, 1, 1, 3)");
    db.exec("INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(1, NULL, 2, 1, 3)");
    db.exec("INSERT INTO teshutea(teaid, theday, thejie, teshu) VALUES(2, 3, 2, 3)");
    db.exec("INSERT INTO teshutea(teaid, theday, thejie, teshu) VALUES(2, 3, 3, 3)");
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        Evaluator ev(p, RunOptions{});
        Rng rng(seed);
        Placer placer(p, ev, rng);
        PlacementState state = p.initial;
        // The result is not checked. Only what lands in the restricted cells matters.
        placer.firstPhase(state, nullptr, {});
        for (int bn = 1; bn <= 6; ++bn) {
            EXPECT_EQ(state.rAtCell[p.cellAt(bn, 5, 7)], kEmpty);
            for (int d : {1, 2}) {
                const int x = state.rAtCell[p.cellAt(bn, d, 1)];
                // A negative entry is taken as no lesson; any lesson there must be of another
                // subject or teacher.
                EXPECT_TRUE(x < 0 || p.RenkeKe[x] != 1) << "语文 in a 不排 slot";
            }
            for (int pe : {2, 3}) {
                const int x = state.rAtCell[p.cellAt(bn, 3, pe)];
                EXPECT_TRUE(x < 0 || p.RenkeTea[x] != 2) << "数学 teacher in a 不排 slot";
            }
        }
        EXPECT_EQ(countRunTeacherClashes(p, state), 0);
    }
}

// Class 1 of the standard school with every cell taken.
struct FullClass {
    TempHome home;
    SchoolBuilder b{home.path("f.kvx")};
    model::SchoolModel m;
    std::unique_ptr<Problem> p;
    FullClass() {
        // Two days of two periods give 4 slots for 50 tenths of lessons. Assignment indices 0, 1
        // and 2 are 语文, 数学 and 英语.
        b.weekdays({1, 2}).periods(2, 0, 0).grade("一年级", {"1班"});
        b.subject("语文", 20).subject("数学", 20).subject("英语", 10);
        b.teacher("王老师").teacher("李老师").teacher("张老师");
        b.assign(1, 1, 1, 20).assign(2, 1, 2, 20).assign(3, 1, 3, 10);
        m = test::loadModel(b);
        p = std::make_unique<Problem>(test::problemOf(b, m));
    }
};

TEST(Placement, WithNoFreeSlotInTheClassNothingIsDrawn) {
    FullClass f;
    const Problem& p = *f.p;
    PlacementState s;
    s.reset(p);
    for (int J = 1; J <= 2; ++J) test::putFull(p, s, 0, J);
    for (int J = 3; J <= 4; ++J) test::putFull(p, s, 1, J);
    Evaluator ev(p, RunOptions{});
    Rng rng(9), untouched(9);
    Placer placer(p, ev, rng);
    // A chain depth of 2 would allow displacement, yet a class with every cell full leaves nothing
    // to displace into.
    placer.PaiDepth = 2;
    // The slot list is indexed 1..S with index 0 unused; all zeros lists no slot.
    std::vector<int32_t> notJ(p.S + 1, 0);
    const auto before = s.rAtCell;
    EXPECT_EQ(placer.PaiRenke(s.rAtCell.data(), s.r2AtCell.data(), 2, notJ.data(), 0), kNotPossible);
    // The rng and untouched streams start from the same seed, so equal next values prove PaiRenke
    // drew no random number before refusing.
    EXPECT_EQ(rng.next(), untouched.next());
    EXPECT_EQ(s.rAtCell, before);
}

TEST(Placement, AChainThroughAClassWhoseSlotsAreAllListedIsCutOff) {
    FullClass f;
    const Problem& p = *f.p;
    PlacementState s;
    s.reset(p);
    test::putFull(p, s, 0, 1);
    test::putFull(p, s, 1, 2);
    test::putFull(p, s, 1, 3);  // slot 4 stays free
    Evaluator ev(p, RunOptions{});
    Rng rng(3);
    Placer placer(p, ev, rng);
    placer.PaiDepth = 1;
    std::vector<int32_t> all(p.S + 1, 0), none(p.S + 1, 0);
    // all[J] = J puts every slot on the list of slots the chain may not use.
    for (int J = 1; J <= p.S; ++J) all[J] = J;
    // 英语 into slot 1: 语文 must go elsewhere, but every slot is on the list.
    PlacementState tried = s;
    // The failed chain must leave the copy untouched, so a cut leaves no half-made move behind.
    EXPECT_EQ(placer.rToJie(tried.rAtCell.data(), tried.r2AtCell.data(), 2, kEmpty, 1, all.data(), 0), kChainCut);
    EXPECT_EQ(tried.rAtCell, s.rAtCell);
    // With an empty list 语文 moves to the free slot 4.
    EXPECT_EQ(placer.rToJie(s.rAtCell.data(), s.r2AtCell.data(), 2, kEmpty, 1, none.data(), 0), kPlaced);
    // Assignment 2 (英语) now holds slot 1, and the displaced assignment 0 (语文) sits in the freed
    // slot 4.
    EXPECT_EQ(s.rAtCell[p.cellOf(1, 1)], 2);
    EXPECT_EQ(s.rAtCell[p.cellOf(1, 4)], 0);
    // At the deepest level an occupied cell is refused.
    placer.PaiDepth = 0;
    // With PaiDepth 0 no displacement is allowed, so placing 数学 on the occupied slot 1 is refused
    // outright.
    EXPECT_EQ(placer.rToJie(s.rAtCell.data(), s.r2AtCell.data(), 1, kEmpty, 1, none.data(), 0), kNotPossible);
}

TEST(Placement, TheFirstPhasePlacesALooseSchoolCompletely) {
    TempHome home;
    SchoolBuilder b(home.path("l.kvx"));
    b.standardSchool();
    const model::SchoolModel m = test::loadModel(b);
    // Only classes 1–4 are in the run, so the assignments of the other classes must stay at Paied
    // 0.
    const Problem p = test::problemOf(b, m, {1, 2, 3, 4});
    Evaluator ev(p, RunOptions{});
    Rng rng(11);
    Placer placer(p, ev, rng);
    PlacementState state = p.initial;
    std::vector<int> percents;
    EXPECT_EQ(placer.firstPhase(state, nullptr, [&](int percent, const std::string& label) {
        percents.push_back(percent);
        EXPECT_EQ(label, std::to_string(percent) + "%   正在预算课程空间及位置...");
    }), 0);
    for (int r = 0; r < p.RenKeNum; ++r) EXPECT_EQ(state.Paied[r], p.inRun(p.RenkeBan[r]) ? p.RenkeJieshu[r] : 0);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    ASSERT_FALSE(percents.empty());
    // The last reported value is RunNeedTotal * 10 / NeedTotal in integer division. For example,
    // 300 of 450 tenths gives 6.
    EXPECT_EQ(percents.back(), static_cast<int>(p.RunNeedTotal * 10 / p.NeedTotal));
    EXPECT_EQ(countRunTeacherClashes(p, state), 0);
}

}  // namespace
}  // namespace karvela::engine
