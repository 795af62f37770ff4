// Several runs at once: the choice between runs, the kept run is the one a
// single run of its seed gives (the runs share nothing that changes), the same
// seed keeps the same timetable, a cancel stops every run, and the reports
// passed on never get worse.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <mutex>
#include <tuple>

#include "engine/parallel_run.h"
#include "engine/save_pai.h"
#include "engine_fixture.h"
#include "sample/sample_school.h"

namespace karvela::engine {
namespace {

using test::TempHome;

// A clock that advances one millisecond per call: runs replay exactly.
std::function<int64_t()> tickingClock() {
    // The count sits behind a shared_ptr so every copy of the returned function advances one
    // counter; each call to tickingClock starts a new count, so its first reading is 1.
    auto now = std::make_shared<int64_t>(0);
    return [now] { return ++*now; };
}

// One row of the choice table: betterRun must prefer a over b, and must not prefer b over a.
struct ChoiceCase {
    const char* why;
    RunStanding a, b;  // a is to be kept rather than b
};

// gtest uses PrintTo to show a parameter, so a failing case is named by its reason rather than its
// raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.why; }

class RunChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Checking both orders and a run against itself makes betterRun a strict order for each row: a
// wins, b never wins back, and equal standings give false.
TEST_P(RunChoice, TheKeptRunComesFirst) {
    const ChoiceCase& c = GetParam();
    EXPECT_TRUE(betterRun(c.a, c.b)) << c.why;
    EXPECT_FALSE(betterRun(c.b, c.a)) << c.why;
    EXPECT_FALSE(betterRun(c.a, c.a)) << "a run is not better than itself";
}

constexpr RunEnd kDone = RunEnd::Completed;
// In each row a wins on the key under test while every later key favours b. For example, in "fewer
// violations before a higher score", a has 1 violation and score 10, and b has 2 violations and
// score 99, so violations must be compared before score. In the last row neither run completed,
// and a still wins on missing (0 against 1).
INSTANTIATE_TEST_SUITE_P(
    Cases, RunChoice,
    ::testing::Values(
        // {end, seed, missing, violations, score}
        ChoiceCase{"a stored run before a cancelled one, however good", {kDone, 9, 30, 5, 10}, {RunEnd::Cancelled, 1, 0, 0, 99}},
        ChoiceCase{"a stored run before a conflict", {kDone, 9, 30, 5, 10}, {RunEnd::Conflict, 1, 0, 0, 99}},
        ChoiceCase{"complete before fewer violations", {kDone, 9, 0, 7, 10}, {kDone, 1, 10, 0, 99}},
        ChoiceCase{"fewer missing before fewer violations", {kDone, 9, 5, 7, 10}, {kDone, 1, 10, 0, 99}},
        ChoiceCase{"fewer violations before a higher score", {kDone, 9, 0, 1, 10}, {kDone, 1, 0, 2, 99}},
        ChoiceCase{"a higher score before a lower seed", {kDone, 9, 0, 0, 11}, {kDone, 1, 0, 0, 10}},
        ChoiceCase{"a negative score below zero", {kDone, 9, 0, 0, 0}, {kDone, 1, 0, 0, -5}},
        ChoiceCase{"all else equal, the lower seed", {kDone, 3, 0, 0, 10}, {kDone, 4, 0, 0, 10}},
        ChoiceCase{"two unstored runs by their numbers as stored ones", {RunEnd::Cancelled, 4, 0, 0, 9}, {RunEnd::Conflict, 3, 1, 0, 9}}));

// Run i uses seed + i and wraps past kMaxExactSeed to 0. For example, kMaxExactSeed - 1 plus 3
// gives 1, so the seeds cycle through 0..kMaxExactSeed. A start above that range just adds i.
TEST(RunSeeds, SeedsFollowOnAndWrapWithinTheExactRange) {
    const struct {
        uint64_t seed;
        int i;
        uint64_t expected;
    } cases[] = {
        {5, 0, 5}, {5, 3, 8}, {kMaxExactSeed, 0, kMaxExactSeed}, {kMaxExactSeed, 1, 0}, {kMaxExactSeed - 1, 3, 1},
        {kMaxExactSeed + 10, 2, kMaxExactSeed + 12},  // beyond the range: no wrap
    };
    for (const auto& c : cases) EXPECT_EQ(runSeed(c.seed, c.i), c.expected) << c.seed << " + " << c.i;
}

class ParallelRuns : public ::testing::Test {
protected:
    // ASSERT inside SetUp ends the test if the sample file cannot be made. The Problem is built
    // only after the school is loaded from that file.
    void SetUp() override {
        ASSERT_TRUE(sample::createSampleSchool(home.path("s.kvx"), sample::SampleSize::Small, 5));
        school = test::openSchool(home.path("s.kvx"));
        problem = std::make_unique<Problem>(school.problem());
    }
    TempHome home;
    test::LoadedSchool school;
    std::unique_ptr<Problem> problem;
};

TEST_F(ParallelRuns, TheKeptRunIsTheBestOfTheSingleRunsOfItsSeeds) {
    // Both algorithms must hold to the same rule.
    for (int algo : {1, 2}) {
        SCOPED_TRACE("algo " + std::to_string(algo));
        RunOptions o;
        o.PaiAlgo = algo;
        // Each seed alone, on this thread.
        std::vector<RunResult> alone;
        // These are the seeds that ParallelRun(…, 40, 3) hands its runs: runSeed(40, 0..2).
        for (uint64_t seed : {40, 41, 42}) {
            ScheduleRun run(*problem, o, seed);
            // With one millisecond per clock reading, stop time 300 ends a run after a fixed
            // number of readings, so the lone run and its parallel twin do the same work.
            run.setClock(tickingClock());
            run.setStopTime(300);
            alone.push_back(run.run());
        }
        // The winner is picked with the same betterRun the parallel run uses. A later run replaces
        // the current pick only if it is strictly better, so ties keep the lower seed.
        std::size_t expected = 0;
        for (std::size_t i = 1; i < alone.size(); ++i)
            if (betterRun(standingOf(alone[i]), standingOf(alone[expected]))) expected = i;

        ParallelRun runs(*problem, o, 40, 3);
        // The factory is passed, not one clock, so each run can count from zero as the lone runs
        // above did.
        runs.setClocks(tickingClock);
        runs.setStopTime(300);
        const ParallelRunResult r = runs.run();
        EXPECT_EQ(r.threads, 3);
        ASSERT_EQ(r.runs.size(), 3u);
        // r.runs is in seed order, so index i matches alone[i]; missing is need minus placed.
        for (std::size_t i = 0; i < alone.size(); ++i) {
            EXPECT_EQ(r.runs[i].seed, alone[i].seed);
            EXPECT_EQ(r.runs[i].violations, alone[i].evaluation.ViolCount) << "seed " << alone[i].seed;
            EXPECT_EQ(r.runs[i].score, alone[i].evaluation.Score) << "seed " << alone[i].seed;
            EXPECT_EQ(r.runs[i].missing, alone[i].runNeedTotal - alone[i].runPlacedTotal);
        }
        EXPECT_EQ(r.best.seed, alone[expected].seed);
        // The placed lessons are compared, not only the numbers, so the kept state must be the
        // lone run's own timetable.
        EXPECT_EQ(test::lessonsOf(*problem, r.best.state), test::lessonsOf(*problem, alone[expected].state));
        EXPECT_EQ(r.best.moves, alone[expected].moves);
    }
}

// Two runs are made from seed 77, and each saved result is read back from the database.
TEST_F(ParallelRuns, TheSameSeedStoresTheSameTimetable) {
    std::vector<std::string> stored[2];
    uint64_t winner[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        ParallelRun runs(*problem, RunOptions{}, 77, 2);
        runs.setClocks(tickingClock);
        runs.setStopTime(200);
        const ParallelRunResult r = runs.run();
        winner[i] = r.best.seed;
        ASSERT_TRUE(SavePai(*school.db, *problem, r.best.state));
        stored[i] = test::storedRows(*school.db);
    }
    EXPECT_EQ(stored[0], stored[1]);
    EXPECT_EQ(winner[0], winner[1]);
    // With two threads the winner can only be runSeed(77, 0) or runSeed(77, 1).
    EXPECT_TRUE(winner[0] == 77 || winner[0] == 78) << winner[0];
}

TEST_F(ParallelRuns, ACancelStopsEveryRun) {
    // Set before the start: no run goes on.
    {
        // The flag is set before the start, so no run gets as far as being stored, and the best
        // can only be a cancelled one.
        std::atomic<bool> cancel{true};
        ParallelRun runs(*problem, RunOptions{}, 1, 3);
        runs.setCancelFlag(&cancel);
        const ParallelRunResult r = runs.run();
        EXPECT_EQ(r.best.end, RunEnd::Cancelled);
        for (const RunStanding& s : r.runs) EXPECT_EQ(s.end, RunEnd::Cancelled) << "seed " << s.seed;
    }
    // Set while they work, at the first report of any run: each run, wherever
    // it is, ends at its next check instead of running to its stop rule.
    {
        std::atomic<bool> cancel{false};
        ParallelRun runs(*problem, RunOptions{}, 1, 3);
        runs.setCancelFlag(&cancel);
        // One hour of stop time means only the cancel can end these runs within the test.
        runs.setStopTime(3'600'000);
        // The first improvement from any run thread sets the atomic flag that every run checks.
        runs.setImprovementListener([&](const Improvement&) { cancel = true; });
        const ParallelRunResult r = runs.run();
        // This shows the listener fired, so the runs were stopped while working and not before
        // they started.
        EXPECT_TRUE(cancel.load());
        EXPECT_EQ(r.best.end, RunEnd::Cancelled);
        for (const RunStanding& s : r.runs) EXPECT_EQ(s.end, RunEnd::Cancelled) << "seed " << s.seed;
    }
}

TEST_F(ParallelRuns, ReportsNeverGetWorseAndEndOnTheKeptRun) {
    // The listener and the progress callback may be called from the run threads, so both take the
    // mutex before they touch shared data.
    std::mutex mutex;
    std::vector<Improvement> passed;
    int progressCalls = 0;
    ParallelRun runs(*problem, RunOptions{}, 11, 3);
    runs.setClocks(tickingClock);
    runs.setStopTime(300);
    runs.setImprovementListener([&](const Improvement& i) {
        std::lock_guard<std::mutex> lock(mutex);
        passed.push_back(i);
    });
    runs.setProgress([&](int, const std::string&) {
        std::lock_guard<std::mutex> lock(mutex);
        ++progressCalls;
    });
    const ParallelRunResult r = runs.run();
    ASSERT_FALSE(passed.empty());
    EXPECT_GT(progressCalls, 0);
    // Reports are ranked by more placed, then fewer violations, then higher score. Negating the
    // larger-is-better keys makes the tuple smaller when the report is better. For example, (-40,
    // 2, -10) ranks ahead of (-39, 0, -99).
    auto rank = [](const Improvement& i) { return std::make_tuple(-i.placed, i.violations, -i.score); };
    for (std::size_t i = 1; i < passed.size(); ++i)
        EXPECT_LT(rank(passed[i]), rank(passed[i - 1])) << "report " << i << " is no better than the one before";
    // The last report passed on must describe the kept run exactly.
    EXPECT_EQ(passed.back().placed, r.best.placedTotal);
    EXPECT_EQ(passed.back().violations, r.best.evaluation.ViolCount);
    EXPECT_EQ(passed.back().score, r.best.evaluation.Score);
}

}  // namespace
}  // namespace karvela::engine
