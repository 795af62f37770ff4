// The completion step: lessons that the first phase cannot place (chains of
// three moves, through combined groups and half lessons), broken "at most"
// counts, the no-worse rule, cancel and replay.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <map>
#include <set>
#include <tuple>

#include "engine/completion.h"
#include "engine/placer.h"
#include "engine/run_context.h"
#include "engine/schedule_run.h"
#include "engine_fixture.h"
#include "sample/sample_school.h"

namespace karvela::engine {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// A clock that advances one millisecond per call: a step replays exactly.
std::function<int64_t()> tickingClock() {
    auto now = std::make_shared<int64_t>(0);
    return [now] { return ++*now; };
}

// ---- a missing lesson that needs a chain of three moves -------------------------------
//
// One day of four periods; 甲 teaches 数学 in every class. The state the first
// phase is left with (· a free cell):
//
//   slot        1        2        3        4
//   class 1   数学 甲   英语 乙   英语 乙    ·       missing: 语文 丙 (or two half lessons)
//   class 2   英语 丁    ·       英语 丁   数学 甲
//   class 3   英语 戊   数学 甲    ·       英语 戊
//   class 4   英语 己    ·       英语 己   数学 甲   (only with the combined group: 数学 of 2 and 4)
//
// 丙 (and 庚, the other half) may teach only in period 1; 数学 of class 1 is
// "不排" in periods 2 and 3, 数学 of class 2 in 1 and 3; 乙 never teaches in 4.
// The only way: 语文 takes 1, 数学 of class 1 goes to 4, 甲's lesson there
// (class 2, or the group of 2 and 4) to 2, and 甲's lesson of class 3 to 3.
struct ChainCase {
    const char* name;
    bool combined;  // 数学 of classes 2 and 4 is one combined group
    bool halves;    // the missing lesson is a pair of half lessons (书法 丙, 心理 庚)
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class CompletionChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(CompletionChain, PlacesWhatTheFirstPhaseCannot) {
    const ChainCase& k = GetParam();
    TempHome home;
    SchoolBuilder b(home.path("chain.kvx"));
    b.weekdays({1}).periods(4, 0, 0);
    if (k.combined)
        b.grade("初一", {"1班", "2班", "3班", "4班"});
    else
        b.grade("初一", {"1班", "2班", "3班"});
    b.subject("语文", 10).subject("数学", 10).subject("英语", 20).subject("书法", 5).subject("心理", 5);
    for (const char* name : {"甲", "乙", "丙", "丁", "戊", "己", "庚"}) b.teacher(name);
    if (k.halves)
        b.assign(3, 1, 4, 5).assign(7, 1, 5, 5);
    else
        b.assign(3, 1, 1, 10);
    b.assign(1, 1, 2, 10).assign(2, 1, 3, 20);
    b.assign(1, 2, 2, 10, k.combined ? 1 : 0).assign(4, 2, 3, 20);
    b.assign(1, 3, 2, 10).assign(5, 3, 3, 20);
    if (k.combined) b.assign(1, 4, 2, 10, 1).assign(6, 4, 3, 20);
    for (int period : {2, 3, 4}) b.teacherPreference(3, 1, period, 3).teacherPreference(7, 1, period, 3);
    b.subjectPreference(2, 1, 1, 2, 3).subjectPreference(2, 1, 1, 3, 3);
    b.subjectPreference(2, 2, 1, 1, 3).subjectPreference(2, 2, 1, 3, 3);
    b.teacherPreference(2, 1, 4, 3);
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);

    const int missing = k.halves ? test::assignmentOf(p, 1, 3, 4) : test::assignmentOf(p, 1, 3, 1);
    const int a = test::assignmentOf(p, 1, 1, 2), bLesson = test::assignmentOf(p, 2, 1, 2),
              c = test::assignmentOf(p, 3, 1, 2);
    PlacementState start = p.initial;
    test::putFull(p, start, a, 1);
    test::putFull(p, start, test::assignmentOf(p, 1, 2, 3), 2);
    test::putFull(p, start, test::assignmentOf(p, 1, 2, 3), 3);
    test::putFull(p, start, test::assignmentOf(p, 2, 4, 3), 1);
    test::putFull(p, start, test::assignmentOf(p, 2, 4, 3), 3);
    test::putFull(p, start, bLesson, 4);
    test::putFull(p, start, test::assignmentOf(p, 3, 5, 3), 1);
    test::putFull(p, start, c, 2);
    test::putFull(p, start, test::assignmentOf(p, 3, 5, 3), 4);
    if (k.combined) {
        test::putFull(p, start, test::assignmentOf(p, 4, 6, 3), 1);
        test::putFull(p, start, test::assignmentOf(p, 4, 6, 3), 3);
        test::putFull(p, start, test::assignmentOf(p, 4, 1, 2), 4);
    }
    start.recountPaied(p);
    ASSERT_EQ(checkInvariants(p, start), "");
    ASSERT_EQ(countRunTeacherClashes(p, start), 0);

    // The first phase's deepest try (displacement depth 2) cannot place it, whatever the draws.
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        RunContext ctx(p, RunOptions{}, seed);
        PlacementState tried = start;
        ctx.placer.PaiDepth = 2;
        const std::vector<int32_t> noSlots(p.S + 1, 0);
        EXPECT_NE(ctx.placer.PaiRenke(tried.rAtCell.data(), tried.r2AtCell.data(), missing, noSlots.data(), 0), kPlaced)
            << "seed " << seed;
    }

    for (uint64_t seed = 1; seed <= 5; ++seed) {
        RunContext ctx(p, RunOptions{}, seed);
        ctx.elapsedMs = tickingClock();
        ctx.state = start;
        Completion completion(ctx);
        ASSERT_TRUE(completion.needed());
        const CompletionOutcome out = completion.run(100000);
        EXPECT_TRUE(out.ran && out.kept) << "seed " << seed;
        EXPECT_EQ(out.missingBefore, 10);
        EXPECT_EQ(out.missingAfter, 0) << "seed " << seed;
        EXPECT_EQ(out.forcedPlacements, 0) << "the chain itself finds the way";
        EXPECT_EQ(completion.checkState(), "");
        EXPECT_EQ(countRunTeacherClashes(p, ctx.state), 0);
        EXPECT_EQ(out.after, ctx.evaluator.testEEA(ctx.state));
        EXPECT_EQ(out.after.ViolCount, 0);
        const PlacementState& s = ctx.state;
        if (k.halves) {  // the two halves share period 1, in either order
            const std::set<int> halves{s.rAtCell[p.cellOf(1, 1)], s.r2AtCell[p.cellOf(1, 1)]};
            EXPECT_EQ(halves, (std::set<int>{missing, test::assignmentOf(p, 1, 7, 5)}));
        } else {
            EXPECT_EQ(s.rAtCell[p.cellOf(1, 1)], missing);
        }
        EXPECT_EQ(s.rAtCell[p.cellOf(1, 4)], a);
        EXPECT_EQ(s.rAtCell[p.cellOf(2, 2)], bLesson);
        if (k.combined) {
            EXPECT_EQ(s.rAtCell[p.cellOf(4, 2)], test::assignmentOf(p, 4, 1, 2));
        }
        EXPECT_NE(s.rAtCell[p.cellOf(3, 2)], c);
        EXPECT_FALSE(completion.needed()) << "nothing left to do";
    }
}

INSTANTIATE_TEST_SUITE_P(Completion, CompletionChain,
                         ::testing::Values(ChainCase{"full_lessons", false, false},
                                           ChainCase{"through_a_combined_group", true, false},
                                           ChainCase{"a_half_lesson_pair", false, true},
                                           ChainCase{"a_half_lesson_pair_through_a_combined_group", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- breaches the step repairs ---------------------------------------------------------
//
// One class (two for the teacher pair), two days of two morning periods: slots
// 1 and 2 on day 1, 3 and 4 on day 2. Each case states a rule and a full state
// breaking it; the step must take the state to no violation at all.
struct Lesson {
    int b, t, k, J;
};
struct RepairCase {
    const char* name;
    int classes;
    void (*rule)(SchoolBuilder&);
    std::vector<Lesson> start;
};

void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

class CompletionRepair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(CompletionRepair, TakesTheStateToNoViolation) {
    const RepairCase& k = GetParam();
    TempHome home;
    SchoolBuilder b(home.path("repair.kvx"));
    b.weekdays({1, 2}).periods(2, 0, 0).grade("初一", k.classes == 1 ? std::vector<std::string>{"1班"}
                                                                      : std::vector<std::string>{"1班", "2班"});
    b.subject("语文", 20).subject("数学", 20).subject("英语", 20).subject("物理", 20);
    for (const char* name : {"甲", "乙", "丙", "丁"}) b.teacher(name);
    // Assignments as the start state uses them, two lessons each at most.
    std::map<std::tuple<int, int, int>, int> amount;
    for (const Lesson& l : k.start) amount[{l.b, l.t, l.k}] += 10;
    for (const auto& [key, tenths] : amount) b.assign(std::get<1>(key), std::get<0>(key), std::get<2>(key), tenths);
    k.rule(b);
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);
    PlacementState start = p.initial;
    for (const Lesson& l : k.start) test::putFull(p, start, test::assignmentOf(p, l.b, l.t, l.k), l.J);
    start.recountPaied(p);
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        RunContext ctx(p, RunOptions{}, seed);
        ctx.elapsedMs = tickingClock();
        ctx.state = start;
        Completion completion(ctx);
        ASSERT_TRUE(completion.needed());
        const CompletionOutcome out = completion.run(100000);
        EXPECT_GT(out.before.ViolCount, 0) << "the start state breaks the rule";
        EXPECT_TRUE(out.kept);
        EXPECT_EQ(out.missingAfter, 0);
        EXPECT_EQ(out.after.ViolCount, 0) << "seed " << seed;
        EXPECT_EQ(out.after, ctx.evaluator.testEEA(ctx.state));
        EXPECT_EQ(completion.checkState(), "");
        EXPECT_FALSE(completion.needed());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Completion, CompletionRepair,
    ::testing::Values(
        // 数学 at most once a day, both on day 1.
        RepairCase{"an_at_most_count", 1,
                   [](SchoolBuilder& b) {
                       b.db().exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) "
                                   "VALUES(1, 2, NULL, NULL, 0, -1)");
                   },
                   {{1, 1, 2, 1}, {1, 1, 2, 2}, {1, 2, 1, 3}, {1, 3, 3, 4}}},
        // 甲 and 乙 never teach at the same time; both teach in slot 1.
        RepairCase{"a_teacher_pair", 2,
                   [](SchoolBuilder& b) {
                       b.db().exec("INSERT INTO teaman(wmid, man) VALUES(1, 1)");
                       b.db().exec("INSERT INTO teawife(wmid, wife) VALUES(1, 2)");
                   },
                   {{1, 1, 1, 1}, {1, 1, 1, 3}, {1, 3, 2, 2}, {1, 3, 2, 4},
                    {2, 2, 3, 1}, {2, 2, 3, 4}, {2, 4, 4, 2}, {2, 4, 4, 3}}},
        // 语文 and 数学 on different days; they share both.
        RepairCase{"subjects_kept_apart", 1,
                   [](SchoolBuilder& b) {
                       b.db().exec("INSERT INTO KemuXorBd(KemuId, XorId) VALUES(1, 1)");
                       b.db().exec("INSERT INTO KemuXorBd(KemuId, XorId) VALUES(2, 2)");
                   },
                   {{1, 1, 1, 1}, {1, 2, 2, 2}, {1, 1, 1, 3}, {1, 2, 2, 4}}},
        // 语文 never directly before 数学.
        RepairCase{"a_forbidden_neighbour", 1,
                   [](SchoolBuilder& b) {
                       b.db().exec("INSERT INTO KemuNearBd(KemuId, NearId) VALUES(1, 1)");
                       b.db().exec("INSERT INTO KemuNearBd(KemuId, NearId) VALUES(2, 2)");
                   },
                   {{1, 1, 1, 1}, {1, 2, 2, 2}, {1, 3, 3, 3}, {1, 3, 3, 4}}},
        // 数学 wants one double period; its two lessons stand apart.
        RepairCase{"a_double_period", 1,
                   [](SchoolBuilder& b) { b.db().exec("UPDATE kemubd SET lianpai=1 WHERE kemuid=2"); },
                   {{1, 2, 2, 1}, {1, 1, 1, 2}, {1, 2, 2, 3}, {1, 1, 1, 4}}},
        // 语文 "一定排" in slot 3 (day 2, period 1), where 数学 stands.
        RepairCase{"a_must_slot", 1, [](SchoolBuilder& b) { b.subjectPreference(1, 1, 2, 1, 2); },
                   {{1, 1, 1, 1}, {1, 2, 2, 2}, {1, 2, 2, 3}, {1, 1, 1, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Completion, WhenTheRulesCannotAllBeKeptEveryLessonIsPlacedAnyway) {
    // 语文 and 数学 on different days, but 数学 has three of the four periods:
    // the missing 语文 can stand only by sharing a day with 数学.
    TempHome home;
    SchoolBuilder b(home.path("fallback.kvx"));
    b.weekdays({1, 2}).periods(2, 0, 0).grade("初一", {"1班"});
    b.subject("语文", 10).subject("数学", 30).teacher("甲").teacher("乙");
    b.assign(1, 1, 1, 10).assign(2, 1, 2, 30);
    b.db().exec("INSERT INTO KemuXorBd(KemuId, XorId) VALUES(1, 1)");
    b.db().exec("INSERT INTO KemuXorBd(KemuId, XorId) VALUES(2, 2)");
    const model::SchoolModel m = test::loadModel(b);
    const Problem p = test::problemOf(b, m);
    const int math = test::assignmentOf(p, 1, 2, 2);
    RunContext ctx(p, RunOptions{}, 1);
    ctx.elapsedMs = tickingClock();
    for (int J : {1, 2, 3}) test::putFull(p, ctx.state, math, J);
    ctx.state.recountPaied(p);
    Completion completion(ctx);
    const CompletionOutcome out = completion.run(100000);
    EXPECT_EQ(out.missingBefore, 10);
    EXPECT_EQ(out.missingAfter, 0);
    EXPECT_TRUE(out.kept);
    EXPECT_GT(out.after.ViolCount, 0) << "a lesson placed outweighs a violation";
    EXPECT_EQ(completion.checkState(), "");
}

// ---- the no-worse rule and cancel ----------------------------------------------------------

// One class, one day of two periods: 数学 (甲) and 语文 (乙) may both stand only
// in period 1, and 数学 "一定排" there. Whichever is placed, the other is
// missing; evicting 数学 adds a violation.
struct Contested {
    TempHome home;
    SchoolBuilder b{home.path("contested.kvx")};
    model::SchoolModel m;
    std::unique_ptr<Problem> p;
    PlacementState start;
    Contested() {
        b.weekdays({1}).periods(2, 0, 0).grade("初一", {"1班"});
        b.subject("数学", 10).subject("语文", 10).subject("英语", 10);
        b.teacher("甲").teacher("乙").teacher("丙");
        b.assign(1, 1, 1, 10).assign(2, 1, 2, 10).assign(3, 1, 3, 10);
        b.subjectPreference(1, 1, 1, 2, 3).teacherPreference(2, 1, 2, 3);
        b.subjectPreference(1, 1, 1, 1, 2);
        m = test::loadModel(b);
        p = std::make_unique<Problem>(test::problemOf(b, m));
        start = p->initial;
        test::putFull(*p, start, test::assignmentOf(*p, 1, 1, 1), 1);
        test::putFull(*p, start, test::assignmentOf(*p, 1, 3, 3), 2);
        start.recountPaied(*p);
    }
};

TEST(Completion, AStateItCannotImproveIsReturnedUnchanged) {
    Contested s;
    const Problem& p = *s.p;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        RunContext ctx(p, RunOptions{}, seed);
        ctx.elapsedMs = tickingClock();
        ctx.state = s.start;
        Completion completion(ctx);
        ASSERT_TRUE(completion.needed());
        const CompletionOutcome out = completion.run(100000);
        EXPECT_TRUE(out.ran);
        EXPECT_GT(out.forcedPlacements, 0) << "it did evict, and undid it";
        EXPECT_FALSE(out.kept);
        EXPECT_EQ(out.missingAfter, out.missingBefore);
        EXPECT_EQ(out.after, out.before);
        EXPECT_EQ(test::lessonsOf(p, ctx.state), test::lessonsOf(p, s.start)) << "seed " << seed;
        EXPECT_EQ(ctx.state.Paied, s.start.Paied);
        EXPECT_EQ(completion.checkState(), "");
    }
}

// The medium sample after its first phase, with every fifth full lesson (not
// combined) taken out again: plenty for the step to do.
struct Gapped {
    TempHome home;
    std::unique_ptr<test::LoadedSchool> school;
    std::unique_ptr<Problem> p;
    PlacementState start;
    Gapped() {
        EXPECT_TRUE(sample::createSampleSchool(home.path("m.kvx"), sample::SampleSize::Medium, 2));
        school = std::make_unique<test::LoadedSchool>(test::openSchool(home.path("m.kvx")));
        p = std::make_unique<Problem>(school->problem());
        RunContext ctx(*p, RunOptions{}, 11);
        ctx.placer.firstPhase(ctx.state, nullptr, {});
        start = ctx.state;
        int seen = 0;
        for (int c = 1; c <= p->NCells; ++c) {
            const int x = start.rAtCell[c];
            if (x < 0 || start.r2AtCell[c] != kEmpty || p->combined(x) || ++seen % 5 != 0) continue;
            clearCell(start.rAtCell.data(), start.r2AtCell.data(), c);
        }
        start.recountPaied(*p);
    }
};

TEST(Completion, ACancelMidStepRestoresTheState) {
    Gapped g;
    const Problem& p = *g.p;
    std::atomic<bool> cancel{false};
    RunContext ctx(p, RunOptions{}, 5);
    ctx.cancel = &cancel;
    // The flag goes up while the step is under way: at its fortieth look at the clock.
    auto calls = std::make_shared<int>(0);
    ctx.elapsedMs = [&cancel, calls] {
        if (++*calls == 40) cancel.store(true);
        return int64_t{*calls};
    };
    ctx.state = g.start;
    Completion completion(ctx);
    const CompletionOutcome out = completion.run(100000);
    EXPECT_TRUE(out.cancelled);
    EXPECT_GE(*calls, 40);
    EXPECT_FALSE(out.kept);
    EXPECT_EQ(ctx.state.rAtCell, g.start.rAtCell);
    EXPECT_EQ(ctx.state.r2AtCell, g.start.r2AtCell);
    EXPECT_EQ(ctx.state.Paied, g.start.Paied);
    EXPECT_EQ(completion.checkState(), "");
}

TEST(Completion, TheSameSeedGivesTheSameState) {
    Gapped g;
    const Problem& p = *g.p;
    auto complete = [&](uint64_t seed) {
        RunContext ctx(p, RunOptions{}, seed);
        ctx.elapsedMs = tickingClock();
        ctx.selfCheck = true;
        ctx.state = g.start;
        Completion completion(ctx);
        const CompletionOutcome out = completion.run(1000000);
        EXPECT_EQ(ctx.selfCheckFailure, "");
        EXPECT_TRUE(out.kept);
        EXPECT_LT(out.missingAfter, out.missingBefore);
        return ctx.state;
    };
    const PlacementState first = complete(21);
    const PlacementState again = complete(21);
    EXPECT_EQ(first.rAtCell, again.rAtCell);
    EXPECT_EQ(first.r2AtCell, again.r2AtCell);
    EXPECT_NE(complete(22).rAtCell, first.rAtCell) << "another seed, another state";
}

// ---- in a whole run ---------------------------------------------------------------------------

TEST(Completion, ACancelDuringTheStepCancelsTheRun) {
    Contested s;
    std::atomic<bool> cancel{false};
    ScheduleRun run(*s.p, RunOptions{}, 1);
    run.setCancelFlag(&cancel);
    bool seen = false;
    run.setProgress([&](int, const std::string& label) {
        if (label.find("正在补排未排课程") != std::string::npos) {
            seen = true;
            cancel.store(true);
        }
    });
    const RunResult r = run.run();
    EXPECT_TRUE(seen);
    EXPECT_EQ(r.end, RunEnd::Cancelled);
}

TEST(Completion, ARunReportsWhatTheStepDid) {
    Contested s;
    ScheduleRun run(*s.p, RunOptions{}, 1);
    run.setStopTime(-1);
    run.setClock(tickingClock());
    const RunResult r = run.run();
    ASSERT_EQ(r.end, RunEnd::Completed);
    EXPECT_EQ(r.missingAfterFirstPhase, 10);
    EXPECT_GT(r.forcedPlacements, 0);
    EXPECT_GT(r.completionMs, 0);
    EXPECT_EQ(r.runPlacedTotal, 20) << "one of the two contested lessons stays out";
    EXPECT_EQ(r.reachedZeroMs, -1);
}

}  // namespace
}  // namespace karvela::engine
