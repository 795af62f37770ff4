// The two optimisations: stop rules, moves confirmed by the full evaluation,
// combined lessons and classes outside the run.
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "engine/optimiser_2025.h"
#include "engine/run_context.h"
#include "engine/save_pai.h"
#include "engine/schedule_run.h"
#include "sample/sample_school.h"
#include "engine_fixture.h"

namespace karvela::engine {
namespace {

using test::SchoolBuilder;
using test::TempHome;

TEST(Optimisation, The2025StopVotes) {
    const StrengthConstants zero = strengthConstants(0);  // StopTime 20 s, StopGain 1000, StopRatio 50
    struct Case {
        const char* name;
        int64_t elapsed, viol, score, checkViol, checkScore, moves, accepted;
        bool vote;
    } cases[] = {
        {"flat score and mostly failing moves", 20001, 0, 100050, 0, 100000, 5000, 100, true},
        {"the same at 20 s: too early", 20000, 0, 100050, 0, 100000, 5000, 100, false},
        {"flat score, moves still succeeding", 20001, 0, 100050, 0, 100000, 4999, 100, false},
        {"score growing", 20001, 0, 100200, 0, 100000, 5000, 100, false},
        {"violations went down", 20001, 3, 100050, 4, 100000, 5000, 100, false},
        {"nothing improved", 20001, 2, 99000, 2, 100000, 100, 100, true},
        {"almost every move fails", 20001, 0, 200000, 5, 100000, 50000, 100, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stopVote(zero, c.elapsed, zero.StopTime, {c.viol, c.score}, c.checkViol, c.checkScore, c.moves,
                           c.accepted),
                  c.vote)
            << c.name;
}

TEST(Optimisation, BeforeStopTimeOnlyThePassLimitOrACancelEndsThe2025Edition) {
    TempHome home;
    ASSERT_TRUE(sample::createSampleSchool(home.path("s.kvx"), sample::SampleSize::Small, 1));
    test::LoadedSchool school = test::openSchool(home.path("s.kvx"));
    const Problem p = school.problem();
    RunOptions o;
    o.PaiStrength = 0;
    ScheduleRun run(p, o, 5);
    run.setClock([] { return int64_t{20000}; });
    const RunResult r = run.run();
    EXPECT_EQ(r.end, RunEnd::Completed);
    EXPECT_FALSE(r.stoppedByVotes);
    EXPECT_GE(r.accepted, 100) << "stop checks took place";
}

TEST(Optimisation, MovesTheQuickTestAcceptsAreUndoneWhenTheFullOneCountsMore) {
    // Paired teachers teach most periods of a short week: the quick evaluation,
    // which does not see pairs, accepts moves that clash them.
    TempHome home;
    SchoolBuilder b(home.path("p.kvx"));
    b.weekdays({1, 2, 3}).periods(3, 2, 0).grade("初一", {"1班", "2班", "3班", "4班"});
    b.subject("语文", 40).subject("数学", 40).subject("英语", 30);
    b.teacher("王老师").teacher("李老师").teacher("张老师").teacher("赵老师");
    for (int bn = 1; bn <= 4; ++bn) b.assign(bn <= 2 ? 1 : 2, bn, 1, 40).assign(bn <= 2 ? 3 : 4, bn, 2, 40);
    for (int bn = 1; bn <= 4; ++bn) b.assign(bn <= 2 ? 2 : 1, bn, 3, 30);
    b.db().exec("INSERT INTO teaman(wmid, man) VALUES(1, 1)");
    b.db().exec("INSERT INTO teawife(wmid, wife) VALUES(1, 2)");
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);
    int64_t worse = 0;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        ScheduleRun run(p, RunOptions{}, seed);
        run.setStopTime(-1);
        run.setSelfCheck(true);
        EvalResult firstPhase{-1, 0};
        int64_t lastViolations = INT64_MAX;
        run.setImprovementListener([&](const Improvement& i) {
            if (firstPhase.ViolCount < 0) firstPhase = {i.violations, i.score};
            EXPECT_LE(i.violations, lastViolations);
            lastViolations = i.violations;
        });
        const RunResult r = run.run();
        EXPECT_EQ(r.selfCheckFailure, "") << "seed " << seed;
        EXPECT_LE(r.evaluation.ViolCount, firstPhase.ViolCount);
        worse += r.rejectedByFull;
    }
    EXPECT_GT(worse, 0) << "no move was ever undone by the full evaluation";
}

// The small sample with classes 3 and 4 kept from an earlier run.
TEST(Optimisation, LessonsOfClassesOutsideTheRunNeverMove) {
    TempHome home;
    ASSERT_TRUE(sample::createSampleSchool(home.path("s.kvx"), sample::SampleSize::Small, 3));
    test::LoadedSchool school = test::openSchool(home.path("s.kvx"));
    {
        const Problem all = school.problem();
        ScheduleRun first(all, RunOptions{}, 1);
        first.setStopTime(-1);
        const RunResult r = first.run();
        ASSERT_TRUE(SavePai(*school.db, all, r.state));
    }
    const auto kept = test::storedRows(*school.db, "WHERE theban IN (3, 4)");
    ASSERT_FALSE(kept.empty());
    const Problem p = school.problem({1, 2});
    // The teachers of classes 1 and 2 also teach 3 and 4, half lessons included.
    for (int round = 0; round < 8; ++round) {
        const int algo = 1 + round % 2;
        RunOptions o;
        o.PaiAlgo = algo;
        ScheduleRun run(p, o, 7 + round);
        run.setStopTime(-1);
        run.setSelfCheck(true);
        const RunResult r = run.run();
        EXPECT_EQ(r.selfCheckFailure, "") << "algo " << algo;
        for (int c = 1; c <= p.NCells; ++c)
            if (!p.inRun(p.classOfCell(c))) {
                ASSERT_EQ(r.state.rAtCell[c], p.initial.rAtCell[c]) << "cell " << c;
                ASSERT_EQ(r.state.r2AtCell[c], p.initial.r2AtCell[c]) << "cell " << c;
            }
        ASSERT_TRUE(SavePai(*school.db, p, r.state));
        EXPECT_EQ(test::storedRows(*school.db, "WHERE theban IN (3, 4)"), kept);
    }
}

TEST(Optimisation, AHalfLessonMoveNeverSwapsTheHalvesOfAKeptClass) {
    // One period a day; 书法 and 心理 are half periods. At slot 2:
    //   class 1 (moved):  (-2, 心理 of 郑)       the only cell with a free half
    //   class 2 (kept):   (书法 of 钱, 心理 of 孙)  钱 is the moved lesson's teacher
    //   class 3:          (心理 of 郑, -2)        so class 1's halves cannot swap
    // The only way to free 钱's first half is swapping class 2's cell, which is kept.
    TempHome home;
    SchoolBuilder b(home.path("k.kvx"));
    b.weekdays({1}).periods(3, 0, 0).grade("初一", {"1班", "2班", "3班"});
    b.subject("书法", 5).subject("心理", 5).teacher("钱老师").teacher("郑老师").teacher("孙老师");
    b.assign(1, 1, 1, 5).assign(1, 2, 1, 5).assign(2, 1, 2, 5).assign(2, 3, 2, 5).assign(3, 2, 2, 5);
    b.lesson(1, 2, 2, 1, 1, 1).lesson(1, 2, 2, 3, 2, 2);
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m, {1, 3});
    const int moved = test::assignmentOf(p, 1, 1, 1), y = test::assignmentOf(p, 1, 2, 2),
              blocker = test::assignmentOf(p, 3, 2, 2);
    RunContext ctx(p, RunOptions{}, 1);
    test::putHalf(p, ctx.state, moved, 1, 1);
    test::putHalf(p, ctx.state, y, 2, 2);
    test::putHalf(p, ctx.state, blocker, 2, 1);
    ctx.state.recountPaied(p);
    ctx.elapsedMs = [] { return int64_t{0}; };
    ctx.acceptEvaluation(ctx.evaluator.testEEA(ctx.state));
    ctx.best.Score = 0;  // the acceptance test lets any move through that adds no violation
    Optimiser2025 optimiser(ctx);
    const PlacementState before = ctx.state;
    const int result = optimiser.PaiChn2024(moved, p.cellOf(1, 1), 3, 0);
    for (int J = 1; J <= p.S; ++J) {
        EXPECT_EQ(ctx.state.rAtCell[p.cellOf(2, J)], before.rAtCell[p.cellOf(2, J)]) << "slot " << J;
        EXPECT_EQ(ctx.state.r2AtCell[p.cellOf(2, J)], before.r2AtCell[p.cellOf(2, J)]) << "slot " << J;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(test::lessonsOf(p, ctx.state), test::lessonsOf(p, before)) << "a failed move changes nothing";
    EXPECT_EQ(countRunTeacherClashes(p, ctx.state), 0);
}

TEST(Optimisation, The2025EditionMovesACombinedLessonInTheWayAsAUnit) {
    // One day of three periods; 体育 of classes 1 and 2 is one combined group of 甲,
    // "不排" in period 2; 语文 (乙) may not stand in period 2 either:
    //   slot        1          2         3
    //   class 1   体育 甲    数学 丁    语文 乙     <- 语文 moves: only to 1
    //   class 2   体育 甲    英语 丙      ·
    // The move succeeds only when the group leaves period 1 in both classes.
    TempHome home;
    SchoolBuilder b(home.path("g.kvx"));
    b.weekdays({1}).periods(3, 0, 0).grade("初一", {"1班", "2班"});
    b.subject("体育", 10).subject("语文", 10).subject("英语", 10).subject("数学", 10);
    b.teacher("甲").teacher("乙").teacher("丙").teacher("丁");
    b.assign(1, 1, 1, 10, 1).assign(1, 2, 1, 10, 1).assign(2, 1, 2, 10).assign(3, 2, 3, 10).assign(4, 1, 4, 10);
    b.subjectPreference(1, 0, 1, 2, 3).teacherPreference(2, 1, 2, 3);
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);
    const int g1 = test::assignmentOf(p, 1, 1, 1), g2 = test::assignmentOf(p, 2, 1, 1);
    const int chinese = test::assignmentOf(p, 1, 2, 2), math = test::assignmentOf(p, 1, 4, 4),
              english = test::assignmentOf(p, 2, 3, 3);
    int groupMoved = 0;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        RunContext ctx(p, RunOptions{}, seed);
        ctx.elapsedMs = [] { return int64_t{0}; };
        test::putFull(p, ctx.state, g1, 1);
        test::putFull(p, ctx.state, g2, 1);
        test::putFull(p, ctx.state, math, 2);
        test::putFull(p, ctx.state, english, 2);
        test::putFull(p, ctx.state, chinese, 3);
        ctx.state.recountPaied(p);
        ctx.acceptEvaluation(ctx.evaluator.testEEA(ctx.state));
        // Every slot weighs the same, and the acceptance test lets any move through.
        std::fill(ctx.steerGood.begin(), ctx.steerGood.end(), 1);
        ctx.steerGood[0] = p.NCells;
        std::fill(ctx.steerPref.begin(), ctx.steerPref.end(), 0);
        ctx.best = {1000, 0};
        Optimiser2025 optimiser(ctx);
        EXPECT_EQ(optimiser.PaiChn2024(chinese, p.cellOf(1, 3), 0, 0), 1) << "seed " << seed;
        const PlacementState& s = ctx.state;
        EXPECT_EQ(checkInvariants(p, s), "");
        EXPECT_EQ(countRunTeacherClashes(p, s), 0);
        EXPECT_EQ(s.rAtCell[p.cellOf(1, 2)], math);
        EXPECT_EQ(s.rAtCell[p.cellOf(2, 2)], english);
        for (int J = 1; J <= p.S; ++J)
            EXPECT_EQ(s.rAtCell[p.cellOf(1, J)] == g1, s.rAtCell[p.cellOf(2, J)] == g2) << "seed " << seed << ", slot " << J;
        if (s.rAtCell[p.cellOf(1, 1)] == chinese) {
            ++groupMoved;
            EXPECT_EQ(s.rAtCell[p.cellOf(1, 3)], g1);
            EXPECT_EQ(s.rAtCell[p.cellOf(2, 3)], g2);
            EXPECT_EQ(s.rAtCell[p.cellOf(2, 1)], kEmpty);
        }
    }
    EXPECT_GT(groupMoved, 0) << "the group left period 1 in both classes";
}

TEST(Optimisation, The2021EditionEndsInAConflictWhenNothingCanMove) {
    TempHome home;
    SchoolBuilder b(home.path("e.kvx"));
    b.standardSchool();
    b.grade("初三", {"1班"});  // class 7 has no assignments at all
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m, {7});
    RunOptions o;
    o.PaiAlgo = 2;
    ScheduleRun run(p, o, 1);
    const RunResult r = run.run();
    EXPECT_EQ(r.end, RunEnd::Conflict);
    EXPECT_EQ(cancelledReportLines(true).front(), "预设条件冲突太严重或过于严格，请先检查错误预设。");
}

TEST(Optimisation, ACancelledRunReportsCancelled) {
    TempHome home;
    ASSERT_TRUE(sample::createSampleSchool(home.path("s.kvx"), sample::SampleSize::Small, 1));
    test::LoadedSchool school = test::openSchool(home.path("s.kvx"));
    const Problem p = school.problem();
    std::atomic<bool> cancel{true};
    for (int algo : {1, 2}) {
        RunOptions o;
        o.PaiAlgo = algo;
        ScheduleRun run(p, o, 1);
        run.setCancelFlag(&cancel);
        EXPECT_EQ(run.run().end, RunEnd::Cancelled);
    }
    EXPECT_EQ(cancelledReportLines(false), std::vector<std::string>{"中途取消排课"});
}

}  // namespace
}  // namespace karvela::engine
