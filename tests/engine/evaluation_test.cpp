// The evaluation: the quick variant against the full one, and the edge cases of
// its steps (double periods, lunch break, "一定排", teacher pairs, rooms, count
// conditions, subject pairs, same pace in a grade).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/evaluator.h"
#include "engine/random.h"
#include "sample/sample_school.h"
#include "engine_fixture.h"

namespace karvela::engine {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// The teacher-pair term counted straight from the cells: every slot where both
// teachers of a pair teach, once from each side.
int64_t pairClashes(const Problem& p, const PlacementState& s) {
    // A teacher counts as teaching at slot J when any class's cell there holds one of their
    // assignments, in either half. Negative entries such as kEmpty fail the x >= 0 test and are
    // skipped.
    auto teaches = [&](int t, int J) {
        for (int b = 1; b <= p.MaxBanID; ++b) {
            const int c = p.cellOf(b, J);
            for (int x : {s.rAtCell[c], s.r2AtCell[c]})
                if (x >= 0 && p.RenkeTea[x] == t) return true;
        }
        return false;
    };
    // Only teachers whose TeaPair entry is above zero take part. The sum adds one per slot where
    // both partners teach, however many lessons each has there.
    int64_t n = 0;
    for (int t = 1; t <= p.TeaOldNum; ++t) {
        const int u = p.conditions.TeaPair[t];
        if (u <= 0) continue;
        for (int J = 1; J <= p.S; ++J) n += teaches(t, J) && teaches(u, J);
    }
    return n;
}

// A random state of legal cells: full lessons, split cells and lone halves of
// the class's own assignments, some cells left empty.
PlacementState randomState(const Problem& p, Rng& rng) {
    PlacementState s;
    s.reset(p);
    for (int c = 1; c <= p.NCells; ++c) {
        const int b = p.classOfCell(c);
        // The class's assignments are the slice of BanRenkeList from BanRenkeStart[b] up to
        // BanRenkeStart[b + 1]. A class with none keeps its cells empty, so any() never draws from
        // an empty range.
        const int n = p.BanRenkeStart[b + 1] - p.BanRenkeStart[b];
        if (n == 0) continue;
        auto any = [&] { return p.BanRenkeList[p.BanRenkeStart[b] + static_cast<int>(rng.below(n))]; };
        // There are six equal outcomes: 0 leaves the cell empty, 1 and 2 write a lone half, and 3
        // fills both halves with two independent draws. Outcomes 4 and 5 take the default branch
        // and write a full lesson, so a third of cells get one.
        switch (rng.below(6)) {
            case 0: break;
            case 1: putFirstHalf(s.rAtCell.data(), s.r2AtCell.data(), c, any()); break;
            case 2: putSecondHalf(s.rAtCell.data(), s.r2AtCell.data(), c, any()); break;
            case 3:
                s.rAtCell[c] = any();
                s.r2AtCell[c] = any();
                break;
            default: s.rAtCell[c] = any();
        }
    }
    // The writes above go straight to the cell arrays. recountPaied runs once after all of them,
    // so what it derives matches the final cells before checkInvariants sees the state.
    s.recountPaied(p);
    return s;
}

TEST(Evaluation, QuickEqualsFullWithoutTheTeacherPairTermOnRandomStates) {
    TempHome home;
    // The assert on TeaPair only requires entries beyond index 0, since teachers are numbered from
    // 1.
    ASSERT_TRUE(sample::createSampleSchool(home.path("s.kvx"), sample::SampleSize::Small, 5));
    test::LoadedSchool school = test::openSchool(home.path("s.kvx"));
    const Problem p = school.problem();
    ASSERT_GT(p.conditions.TeaPair.size(), 1u);
    Rng rng(42);
    int withClashes = 0;
    for (int round = 0; round < 48; ++round) {
        // Every combination of the modes over the rounds.
        RunOptions o;
        // The four cycles multiply to 2 * 3 * 3 * 2 = 36 combinations, so 48 rounds reach each
        // one, and rounds 36 to 47 repeat the first twelve. Round 23, for example, gives JdyzMode
        // 2, NoonMode 1 + (11 % 3) = 3, LianMode 1 + (3 % 3) = 1 and LunchMode 1 + (1 % 2) = 2.
        o.JdyzMode = 1 + round % 2;
        o.NoonMode = 1 + (round / 2) % 3;
        o.LianMode = 1 + (round / 6) % 3;
        o.LunchMode = 1 + (round / 18) % 2;
        Evaluator ev(p, o);
        for (int i = 0; i < 4; ++i) {
            const PlacementState s = randomState(p, rng);
            ASSERT_EQ(checkInvariants(p, s), "");
            const EvalResult full = ev.testEEA(s);
            const EvalResult quick = ev.testEEA_sim(s);
            const int64_t clashes = pairClashes(p, s);
            withClashes += clashes > 0;
            // The quick variant is expected to leave out exactly the teacher-pair term: the
            // violation counts differ by pairClashes, and the scores match.
            EXPECT_EQ(quick.ViolCount, full.ViolCount - clashes) << "round " << round;
            EXPECT_EQ(quick.Score, full.Score) << "round " << round;
        }
    }
    // At least 11 of the 192 random states must contain a pair clash, so the subtraction above is
    // not always a subtraction of zero.
    EXPECT_GT(withClashes, 10);
}

TEST(Evaluation, RepeatedEvaluationsLeaveNothingBehind) {
    TempHome home;
    ASSERT_TRUE(sample::createSampleSchool(home.path("s.kvx"), sample::SampleSize::Small, 2));
    test::LoadedSchool school = test::openSchool(home.path("s.kvx"));
    const Problem p = school.problem();
    Rng rng(7);
    // y is evaluated in between with both variants. If any evaluator state survived a call, the
    // second result for x would differ from the first.
    const PlacementState x = randomState(p, rng), y = randomState(p, rng);
    Evaluator ev(p, RunOptions{});
    const EvalResult first = ev.testEEA(x);
    // auto drops any reference, so these are copies that later evaluations cannot overwrite.
    const auto bad = ev.CellBad(), good = ev.CellGood(), pref = ev.SlotPref();
    ev.testEEA(y);
    ev.testEEA_sim(y);
    EXPECT_EQ(ev.testEEA(x), first);
    EXPECT_EQ(ev.CellBad(), bad);
    EXPECT_EQ(ev.CellGood(), good);
    EXPECT_EQ(ev.SlotPref(), pref);
    // The steering arrays keep their promises: CellGood[0] is the sum, SlotPref is not negative.
    int64_t sum = 0;
    // Cells are numbered from 1, which leaves index 0 to hold the total.
    for (int c = 1; c <= p.NCells; ++c) sum += good[c];
    EXPECT_EQ(good[0], sum);
    // Equality with 0 asks for more than non-negativity: at least one entry must be exactly zero.
    EXPECT_EQ(*std::min_element(pref.begin(), pref.end()), 0);
}

// One class, one subject: the evaluations of a state under a given option.
struct OneClass {
    TempHome home;
    std::unique_ptr<SchoolBuilder> b;
    model::SchoolModel m;
    std::unique_ptr<Problem> p;
    // tenths sets both the subject and the assignment load. The tests place 60 as six lessons, 40
    // as four and 20 as two. lianpai is written to every kemubd row.
    OneClass(int mor, int aft, int tenths, int lianpai) {
        b = std::make_unique<SchoolBuilder>(home.path("o.kvx"));
        b->weekdays({1, 2, 3, 4, 5}).periods(mor, aft, 0).grade("一年级", {"1班"});
        b->subject("语文", tenths).teacher("王老师").assign(1, 1, 1, tenths);
        b->db().exec("UPDATE kemubd SET lianpai=?1", lianpai);
    }
    // Each call loads the model and assembles the problem anew. Both are kept as members, so the
    // returned reference stays valid until the next call.
    const Problem& problem() {
        m = test::loadModel(*b);
        p = std::make_unique<Problem>(test::problemOf(*b, m));
        return *p;
    }
};

TEST(Evaluation, MoreDoublePeriodsThanWanted) {
    OneClass school(4, 3, 60, 2);
    const Problem& p = school.problem();
    PlacementState s;
    s.reset(p);
    // Three doubles: Monday, Tuesday and Wednesday, periods 1 and 2.
    for (int d = 1; d <= 3; ++d)
        for (int pe = 1; pe <= 2; ++pe) test::putFull(p, s, 0, p.slotOf(d, pe));
    s.recountPaied(p);
    // A fresh evaluator is built per LianMode, all on the same state, with mode 1 as the baseline.
    auto eval = [&](int lianMode) {
        RunOptions o;
        o.LianMode = lianMode;
        Evaluator ev(p, o);
        return ev.testEEA(s);
    };
    const EvalResult none = eval(1), apart = eval(2), together = eval(3);
    // These are three doubles against lianpai 2. Mode 2 adds one violation, and mode 3 adds none
    // but raises the score.
    EXPECT_EQ(apart.ViolCount, none.ViolCount + 1);
    EXPECT_EQ(together.ViolCount, none.ViolCount);
    EXPECT_GT(together.Score, none.Score);
    // With LianMode 2 the cells of every double are marked.
    RunOptions o;
    o.LianMode = 2;
    Evaluator ev(p, o);
    ev.testEEA(s);
    Evaluator plain(p, RunOptions{});
    plain.testEEA(s);
    // Each of the six cells in the doubles carries exactly one more CellBad under mode 2 than
    // under default options.
    for (int d = 1; d <= 3; ++d)
        for (int pe = 1; pe <= 2; ++pe) {
            const int c = p.cellAt(1, d, pe);
            EXPECT_EQ(ev.CellBad()[c], plain.CellBad()[c] + 1) << "day " << d << " period " << pe;
        }
}

TEST(Evaluation, FewerDoublePeriodsThanWantedCountEverySingleLesson) {
    OneClass school(4, 3, 40, 1);
    const Problem& p = school.problem();
    PlacementState s;
    s.reset(p);
    // Monday 4 and Tuesday 5 are neighbours in the week but not in one half-day.
    for (auto [d, pe] : {std::pair{1, 4}, {2, 5}, {3, 1}, {4, 3}}) test::putFull(p, s, 0, p.slotOf(d, pe));
    Evaluator ev(p, RunOptions{});
    const EvalResult singles = ev.testEEA(s);
    // Move Thursday's lesson next to Wednesday's: one double, no single counted.
    s.rAtCell[p.cellAt(1, 4, 3)] = kEmpty;
    test::putFull(p, s, 0, p.slotOf(3, 2));
    const EvalResult paired = ev.testEEA(s);
    // With lianpai 1 and no double, each of the four singles counts one violation. Once the double
    // exists none count, so the difference is 4 - 0.
    EXPECT_EQ(singles.ViolCount - paired.ViolCount, 4);
}

TEST(Evaluation, LunchBreakNeedsBothAMorningAndAnAfternoon) {
    // Both lessons sit at Monday periods 2 and 3. With 2 + 2 periods they end the morning and open
    // the afternoon, which costs one violation under LunchMode 2. With 0 + 4 or 4 + 0 they fall in
    // one half-day and cost nothing.
    for (auto [mor, aft, expected] : {std::tuple{2, 2, 1}, {0, 4, 0}, {4, 0, 0}}) {
        // lianpai 0 keeps the double-period term out of the comparison.
        OneClass school(mor, aft, 20, 0);
        const Problem& p = school.problem();
        PlacementState s;
        s.reset(p);
        test::putFull(p, s, 0, p.slotOf(1, 2));
        test::putFull(p, s, 0, p.slotOf(1, 3));
        RunOptions lunch;
        lunch.LunchMode = 2;
        Evaluator withLunch(p, lunch), without(p, RunOptions{});
        EXPECT_EQ(withLunch.testEEA(s).ViolCount - without.testEEA(s).ViolCount, expected)
            << mor << "+" << aft << " periods";
    }
}

TEST(Evaluation, EveryAssignmentTestsAMustSlotOfItsSubjectSeparately) {
    TempHome home;
    SchoolBuilder b(home.path("m.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("一年级", {"1班"});
    b.subject("语文", 60).teacher("王老师").teacher("李老师").assign(1, 1, 1, 30).assign(2, 1, 1, 30);
    // A teshuke row with teshu 2 for 语文 of class 1 at Monday period 1; both assignments of that
    // subject are measured against it.
    b.db().exec("INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(1, 1, 1, 1, 2)");
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);
    const int wang = test::assignmentOf(p, 1, 1, 1), li = test::assignmentOf(p, 1, 2, 1);
    PlacementState s;
    s.reset(p);
    test::putFull(p, s, li, p.slotOf(2, 1));
    Evaluator ev(p, RunOptions{});
    const EvalResult neither = ev.testEEA(s);
    // SlotPref holds one row of p.S entries per assignment, indexed r * S + J. While 王老师's lesson
    // is unplaced, Monday 1 is rated WMust / 10 above Monday 2 for it.
    EXPECT_EQ(ev.SlotPref()[static_cast<std::size_t>(wang) * p.S + p.slotOf(1, 1)] -
                  ev.SlotPref()[static_cast<std::size_t>(wang) * p.S + p.slotOf(1, 2)],
              WMust / 10);
    test::putFull(p, s, wang, p.slotOf(1, 1));
    const EvalResult one = ev.testEEA(s);
    EXPECT_EQ(neither.ViolCount - one.ViolCount, 1);  // 李老师's assignment still misses it
    EXPECT_GE(one.ViolCount, 1);
    // The met slot holds its lesson firmly: CellGood grew by WMust before the final step doubled it.
    const int met = p.cellAt(1, 1, 1);
    EXPECT_GE(ev.CellGood()[met], roundDiv(2 * WMust, ev.CellBad()[met] + 1));
    // The cell of 李老师's lesson meets no must slot, so it stays under a tenth of the bonus.
    EXPECT_LT(ev.CellGood()[p.cellAt(1, 2, 1)], WMust / 10);
}

TEST(Evaluation, PairedTeachersInOneSlotCountTwiceInTheFullEvaluationOnly) {
    TempHome home;
    SchoolBuilder b(home.path("t.kvx"));
    b.standardSchool();
    // Rows with the same wmid in teaman and teawife pair teacher 1 with teacher 2.
    b.db().exec("INSERT INTO teaman(wmid, man) VALUES(1, 1)");
    b.db().exec("INSERT INTO teawife(wmid, wife) VALUES(1, 2)");
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);
    PlacementState s;
    s.reset(p);
    // 语文 of class 1 (teacher 1) is placed at Monday 1 and 数学 of class 2 (teacher 2) at Monday 2.
    // The pair is apart, so both variants agree.
    test::putFull(p, s, test::assignmentOf(p, 1, 1, 1), p.slotOf(1, 1));
    test::putFull(p, s, test::assignmentOf(p, 2, 2, 2), p.slotOf(1, 2));
    Evaluator ev(p, RunOptions{});
    const EvalResult apart = ev.testEEA(s);
    EXPECT_EQ(ev.testEEA_sim(s), apart);
    // Now 数学 of class 2 at the same slot as 语文 of class 1.
    s.rAtCell[p.cellAt(2, 1, 2)] = kEmpty;
    test::putFull(p, s, test::assignmentOf(p, 2, 2, 2), p.slotOf(1, 1));
    const EvalResult clash = ev.testEEA(s);
    const EvalResult quick = ev.testEEA_sim(s);
    // One shared slot costs two violations, once from each teacher's side, and only the full
    // evaluation counts them. Both cells are also marked bad.
    EXPECT_EQ(clash.ViolCount - quick.ViolCount, 2);
    EXPECT_GE(ev.CellBad()[p.cellAt(1, 1, 1)], 1);
    EXPECT_GE(ev.CellBad()[p.cellAt(2, 1, 1)], 1);
}

TEST(Evaluation, AFullRoomCountsItsExcessAndLowersTheSlotForItsSubjects) {
    TempHome home;
    SchoolBuilder b(home.path("r.kvx"));
    b.standardSchool();
    // Room 1 has roomnum 1, and the three 英语 lessons below share it in one slot.
    b.db().exec("INSERT INTO roombd(roomid, roomname, roomnum, roomsize) VALUES(1, '操场', 1, 1)");
    b.db().exec("UPDATE kemubd SET roomid=1 WHERE kemuid=3");  // 英语 needs the room
    const model::SchoolModel m = test::loadModel(b);
    ASSERT_TRUE(m.UseRooms);
    const Problem p = test::problemOf(b, m);
    PlacementState s;
    s.reset(p);
    const int J = p.slotOf(2, 3);
    for (int bn = 1; bn <= 3; ++bn) test::putFull(p, s, test::assignmentOf(p, bn, 3, 3), J);
    Evaluator ev(p, RunOptions{});
    const EvalResult crowded = ev.testEEA(s);
    const std::vector<int32_t> pref = ev.SlotPref();
    const int r4 = test::assignmentOf(p, 4, 3, 3), r4yuwen = test::assignmentOf(p, 4, 1, 1);
    const auto at = [&](int r, int slot) { return pref[static_cast<std::size_t>(r) * p.S + slot]; };
    // For class 4's unplaced 英语, Tuesday 4 is rated exactly WStep above the crowded Tuesday 3. Its
    // 语文, which needs no room, rates both slots alike.
    EXPECT_EQ(at(r4, p.slotOf(2, 4)) - at(r4, J), WStep);
    EXPECT_EQ(at(r4yuwen, p.slotOf(2, 4)), at(r4yuwen, J));
    EXPECT_EQ(*std::min_element(pref.begin(), pref.end()), 0);
    // One lesson in the room fits it.
    for (int bn = 2; bn <= 3; ++bn) s.rAtCell[p.cellOf(bn, J)] = kEmpty;
    for (int bn = 2; bn <= 3; ++bn) test::putFull(p, s, test::assignmentOf(p, bn, 3, 3), p.slotOf(bn + 2, 1));
    // Classes 2 and 3 move to Thursday 1 and Friday 1, leaving one lesson in the room. Going from
    // three lessons to one removes two violations.
    EXPECT_EQ(crowded.ViolCount - ev.testEEA(s).ViolCount, 2);
}

TEST(Evaluation, WithoutRoomsTheSubjectsPerSlotLimitCountsInstead) {
    for (const char* setting : {"显示", "不显示"}) {
        TempHome home;
        SchoolBuilder b(home.path("x.kvx"));
        b.standardSchool();
        // The 场室 setting is the only difference between the two passes.
        b.db().exec("UPDATE setting SET setVar=?1 WHERE setName='场室'", setting);
        b.db().exec("UPDATE kemubd SET maxjie=1 WHERE kemuid=3");  // at most one class with 英语 per slot
        const model::SchoolModel m = test::loadModel(b);
        const Problem p = test::problemOf(b, m);
        PlacementState s;
        s.reset(p);
        for (int bn = 1; bn <= 3; ++bn) test::putFull(p, s, test::assignmentOf(p, bn, 3, 3), p.slotOf(1, 1));
        Evaluator ev(p, RunOptions{});
        const int64_t crowded = ev.testEEA(s).ViolCount;
        for (int bn = 2; bn <= 3; ++bn) s.rAtCell[p.cellAt(bn, 1, 1)] = kEmpty;
        // Three 英语 lessons share one slot against maxjie 1. With 显示, removing two of them changes
        // nothing; with 不显示, it removes the two counted as excess.
        EXPECT_EQ(crowded - ev.testEEA(s).ViolCount, std::string(setting) == "显示" ? 0 : 2) << setting;
    }
}

// Each case is one count-condition row plus the class 1 lessons that test it. table picks
// PaiOptJie or PaiOptDay, and the expected number is the difference from the same state without
// the row.
struct CountCase {
    const char* name;
    const char* table;  // "Jie" or "Day"
    int place, theNum;  // theJie or theDay
    std::vector<std::pair<int, int>> lessons;  // (weekday, period) of 语文 in class 1
    int violations;
};

TEST(Evaluation, CountConditionsCountWhatIsMissingOrTooMuch) {
    // Each missing or surplus lesson counts one. For at least 2 every day with Monday 1, Tuesday 3
    // and Tuesday 5, Monday is one short, Tuesday is met and Wednesday to Friday are two short
    // each: 1 + 0 + 2 + 2 + 2 = 7. Jie rows count over the whole week: periods 1 to 3 on three
    // days make three morning lessons, one more than exactly 2.
    const std::vector<CountCase> cases = {
        {"at most 1 on Monday, 3 there", "Day", 1, -1, {{1, 1}, {1, 3}, {1, 5}}, 2},
        {"at most 1 on Monday, 1 there", "Day", 1, -1, {{1, 1}, {2, 3}, {3, 5}}, 0},
        {"at least 2 every day, 1 on Monday", "Day", 0, 1002, {{1, 1}, {2, 3}, {2, 5}}, 1 + 0 + 2 + 2 + 2},
        {"at least 3 at period 2, 1 there", "Jie", 2, 1003, {{1, 2}, {2, 3}, {3, 4}}, 2},
        {"exactly 2 in the morning, 3 there", "Jie", 101, 2, {{1, 1}, {2, 2}, {3, 3}}, 1},
        {"exactly 2 in the morning, 1 there", "Jie", 101, 2, {{1, 1}, {2, 6}, {3, 6}}, 1},
        {"never in the afternoon is no count", "Jie", 102, 1000, {{1, 5}}, 0},
    };
    for (const CountCase& c : cases) {
        TempHome home;
        SchoolBuilder b(home.path("c.kvx"));
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("一年级", {"1班", "2班"});
        // Class 2 also has 语文 of the same teacher, so the row's BanId 1 has to single out class 1.
        b.subject("语文", 30).teacher("王老师").assign(1, 1, 1, 30).assign(1, 2, 1, 30);
        // The model and problem from before the INSERT are the baseline that the final difference
        // is taken against.
        const model::SchoolModel before = test::loadModel(b);
        const Problem plain = test::problemOf(b, before);
        b.db().exec(std::string("INSERT INTO PaiOpt") + c.table + "(OptId, KeId, BanId, TeaId, the" + c.table +
                        ", theNum) VALUES(1, 1, 1, NULL, ?1, ?2)",
                    c.place, c.theNum);
        const model::SchoolModel m = test::loadModel(b);
        const Problem p = test::problemOf(b, m);
        PlacementState s;
        s.reset(p);
        for (auto [w, pe] : c.lessons) test::putFull(p, s, 0, p.slotOf(w, pe));
        Evaluator ev(p, RunOptions{}), evPlain(plain, RunOptions{});
        EXPECT_EQ(ev.testEEA(s).ViolCount - evPlain.testEEA(s).ViolCount, c.violations) << c.name;
    }
}

TEST(Evaluation, SubjectPairsOnOneDayAndNeighbours) {
    TempHome home;
    SchoolBuilder b(home.path("p.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("一年级", {"1班"});
    b.subject("音乐", 20).subject("美术", 20).subject("体育", 20).subject("数学", 20);
    b.teacher("甲").teacher("乙").teacher("丙").teacher("丁");
    for (int k = 1; k <= 4; ++k) b.assign(k, 1, k, 20);
    b.db().exec("INSERT INTO KemuXorBd(KemuId, XorId) VALUES(1, 1)");
    b.db().exec("INSERT INTO KemuXorBd(KemuId, XorId) VALUES(2, 2)");
    b.db().exec("INSERT INTO KemuNearBd(KemuId, NearId) VALUES(3, 1)");
    b.db().exec("INSERT INTO KemuNearBd(KemuId, NearId) VALUES(4, 2)");
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, int>> lessons;  // (subject, weekday, period)
        int violations;
    } cases[] = {
        {"apart", {{1, 1, 1}, {2, 2, 1}, {3, 1, 3}, {4, 2, 3}}, 0},
        {"音乐 and 美术 on Monday", {{1, 1, 1}, {2, 1, 6}}, 1},
        {"twice 音乐 and 美术 on Monday", {{1, 1, 1}, {1, 1, 2}, {2, 1, 6}}, 2},
        {"体育 directly before 数学", {{3, 2, 2}, {4, 2, 3}}, 1},
        {"数学 directly before 体育", {{4, 2, 2}, {3, 2, 3}}, 0},
        {"体育 last in the morning, 数学 first in the afternoon", {{3, 2, 4}, {4, 2, 5}}, 0},
    };
    Evaluator ev(p, RunOptions{});
    PlacementState empty;
    empty.reset(p);
    // The empty state's count is subtracted, so only terms created by the placed lessons remain.
    const int64_t base = ev.testEEA(empty).ViolCount;
    for (const Case& c : cases) {
        PlacementState s;
        s.reset(p);
        // Each subject k is placed through teacher k's assignment in class 1, and nothing else is
        // in the state.
        for (auto [k, w, pe] : c.lessons) test::putFull(p, s, test::assignmentOf(p, 1, k, k), p.slotOf(w, pe));
        // The spread and the other terms do not count violations here; only the pairs do.
        EXPECT_EQ(ev.testEEA(s).ViolCount - base, c.violations) << c.name;
    }
}

TEST(Evaluation, SamePaceInAGradeComparesCumulativeCountsDayByDay) {
    TempHome home;
    SchoolBuilder b(home.path("j.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("一年级", {"1班", "2班"});
    b.subject("数学", 30).teacher("王老师").assign(1, 1, 1, 30).assign(1, 2, 1, 30);
    b.db().exec("UPDATE kemubd SET jdyz=1");
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);
    RunOptions strict;
    // jdyz is set on the only subject, and JdyzMode 2 is compared against a default-options
    // evaluator.
    strict.JdyzMode = 2;
    Evaluator ev(p, strict);
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> class1, class2;  // (weekday, period)
        int violations;
    } cases[] = {
        {"same days", {{1, 1}, {2, 1}, {3, 1}}, {{1, 2}, {2, 2}, {3, 2}}, 0},
        {"one day behind by one", {{1, 1}, {2, 1}, {3, 1}}, {{2, 2}, {3, 2}, {4, 2}}, 0},
        {"two ahead after Monday", {{1, 1}, {1, 2}, {2, 1}}, {{2, 3}, {3, 3}, {4, 3}}, 1},
    };
    // For the third case, class 1's cumulative counts after each day are 2, 3, 3, 3, 3 against
    // class 2's 0, 1, 2, 3, 3, and one violation is expected. In the second case, 1, 2, 3, 3, 3
    // against 0, 1, 2, 3, 3 never differs by more than one.
    for (const Case& c : cases) {
        PlacementState s;
        s.reset(p);
        // Assignment 0 is class 1's 数学 and assignment 1 is class 2's.
        for (auto [w, pe] : c.class1) test::putFull(p, s, 0, p.slotOf(w, pe));
        for (auto [w, pe] : c.class2) test::putFull(p, s, 1, p.slotOf(w, pe));
        Evaluator lenient(p, RunOptions{});
        EXPECT_EQ(ev.testEEA(s).ViolCount - lenient.testEEA(s).ViolCount, c.violations) << c.name;
    }
}

TEST(Evaluation, RoundingHalvesToEven) {
    // Ties go to the even neighbour for both signs: 5/2 gives 2, 7/2 gives 4, -5/2 gives -2, -7/2
    // gives -4 and 25/10 gives 2. Other values round to nearest, so 2/3 gives 1 and 1/3 gives 0.
    const std::tuple<int64_t, int64_t, int64_t> cases[] = {{5, 2, 2},  {7, 2, 4},  {1, 3, 0},  {2, 3, 1},
                                                            {-5, 2, -2}, {-7, 2, -4}, {0, 5, 0}, {25, 10, 2}};
    for (auto [num, den, expected] : cases) EXPECT_EQ(roundDiv(num, den), expected) << num << "/" << den;
}

}  // namespace
}  // namespace karvela::engine
