// Whole runs on the generated samples: full valid timetables over many seeds,
// reproducible runs, stored results.
#include <gtest/gtest.h>

#include "common/text.h"
#include "engine/evaluator.h"
#include "engine/save_pai.h"
#include "engine/schedule_run.h"
#include "engine_fixture.h"
#include "sample/sample_school.h"
#include "timetable/stored_timetable_check.h"

namespace karvela::engine {
namespace {

using test::TempHome;

// A clock that advances one millisecond per call: runs replay exactly.
std::function<int64_t()> tickingClock() {
    // A shared counter makes every copy of this clock advance together, starting at 1 on each
    // fresh call.
    auto now = std::make_shared<int64_t>(0);
    return [now] { return ++*now; };
}

TEST(Runs, ManySeedsGiveFullValidTimetables) {
    TempHome home;
    ASSERT_TRUE(sample::createSampleSchool(home.path("s.kvx"), sample::SampleSize::Small, 4));
    test::LoadedSchool school = test::openSchool(home.path("s.kvx"));
    const Problem p = school.problem();
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        RunOptions o;
        // Odd seeds use algorithm 1 and even seeds algorithm 2. Strength cycles 1, 2, 3, 0, and
        // the self-check runs on seeds 1, 5, 9 and 13.
        o.PaiAlgo = seed % 2 ? 1 : 2;
        o.PaiStrength = static_cast<int>(seed % 4);
        ScheduleRun run(p, o, seed);
        run.setStopTime(-1);
        run.setSelfCheck(seed % 4 == 1);
        const RunResult r = run.run();
        ASSERT_EQ(r.end, RunEnd::Completed);
        EXPECT_EQ(r.selfCheckFailure, "") << "seed " << seed;
        // Every run must place the whole need.
        EXPECT_EQ(r.placedTotal, p.NeedTotal) << "seed " << seed;
        // From strength 1 on every run ends clean; the lightest may leave a wish unmet.
        if (o.PaiStrength >= 1) {
            EXPECT_EQ(r.evaluation.ViolCount, 0) << "seed " << seed;
            EXPECT_GE(r.reachedZeroMs, 0);
        }
        // Saving with the options writes the report. Its first line states the run's need in
        // tenths through formatTenths and says all were placed.
        auto saved = SavePai(*school.db, p, r.state, &o);
        ASSERT_TRUE(saved) << saved.message();
        EXPECT_EQ(saved->front(), "进行排课总节数：" + formatTenths(static_cast<int>(p.RunNeedTotal)) + "，全部排完。");
        // The independent check finds no hard breach, and as many condition
        // breaches as the run counted violations.
        auto checked = timetable::checkStoredTimetable(*school.db);
        ASSERT_TRUE(checked);
        EXPECT_TRUE(checked->hard.empty()) << "seed " << seed << ": " << (checked->hard.empty() ? "" : checked->hard.front());
        EXPECT_EQ(checked->conditionCount(), r.evaluation.ViolCount) << "seed " << seed;
        EXPECT_EQ(checked->conditions.empty(), r.evaluation.ViolCount == 0) << "seed " << seed;
    }
}

TEST(Runs, TheSameSeedStoresTheSameTimetable) {
    TempHome home;
    ASSERT_TRUE(sample::createSampleSchool(home.path("s.kvx"), sample::SampleSize::Small, 6));
    test::LoadedSchool school = test::openSchool(home.path("s.kvx"));
    const Problem p = school.problem();
    // Each algorithm must replay its seed exactly.
    for (int algo : {1, 2}) {
        RunOptions o;
        o.PaiAlgo = algo;
        std::vector<std::string> stored[2];
        for (auto& rows : stored) {
            ScheduleRun run(p, o, 77);
            run.setClock(tickingClock());
            run.setStopTime(200);
            const RunResult r = run.run();
            ASSERT_TRUE(SavePai(*school.db, p, r.state));
            rows = test::storedRows(*school.db);
        }
        EXPECT_EQ(stored[0], stored[1]) << "algo " << algo;
        // A neighbouring seed must change the stored rows, or the equality above would prove
        // nothing.
        ScheduleRun other(p, o, 78);
        other.setClock(tickingClock());
        other.setStopTime(200);
        ASSERT_TRUE(SavePai(*school.db, p, other.run().state));
        EXPECT_NE(test::storedRows(*school.db), stored[0]) << "another seed, another timetable";
    }
}

TEST(Runs, TheMediumSampleIsPlacedInFull) {
    TempHome home;
    ASSERT_TRUE(sample::createSampleSchool(home.path("m.kvx"), sample::SampleSize::Medium, 1));
    test::LoadedSchool school = test::openSchool(home.path("m.kvx"));
    const Problem p = school.problem();
    // No stop time is set. The cancel below is what ends the run once its goal is met.
    ScheduleRun run(p, RunOptions{}, 1);
    // Stop at the first moment the state is complete and clean.
    std::atomic<bool> cancel{false};
    run.setCancelFlag(&cancel);
    run.setImprovementListener([&](const Improvement& i) {
        // The listener cancels at the first report that is complete and has no violation, so the
        // test does not wait for the full stop rule.
        if (i.violations == 0 && i.placed == p.NeedTotal) cancel = true;
    });
    const RunResult r = run.run();
    EXPECT_EQ(r.placedTotal, p.NeedTotal);
    // A non-negative reachedZeroMs shows the run recorded when it reached zero violations.
    EXPECT_GE(r.reachedZeroMs, 0);
    EXPECT_EQ(r.evaluation.ViolCount, 0);
    EXPECT_EQ(countRunTeacherClashes(p, r.state), 0);
}

// Tight samples fill every class slot and close much of each teacher's week:
// the first phase leaves lessons out, and the completion step brings them back.
TEST(Runs, TightSamplesEndCompleteWithNoViolation) {
    struct Case {
        sample::SampleSize size;
        uint64_t seed;
        int algo;
    } cases[] = {
        {sample::SampleSize::Small, 1, 1},  {sample::SampleSize::Small, 2, 2},  {sample::SampleSize::Small, 3, 1},
        {sample::SampleSize::Small, 4, 2},  {sample::SampleSize::Medium, 1, 2}, {sample::SampleSize::Medium, 2, 2},
    };
    // This sums what each first phase left unplaced, across all cases.
    int64_t leftOut = 0;
    for (const Case& c : cases) {
        TempHome home;
        ASSERT_TRUE(sample::createSampleSchool(home.path("t.kvx"), c.size, c.seed, sample::SampleKind::Tight));
        test::LoadedSchool school = test::openSchool(home.path("t.kvx"));
        const Problem p = school.problem();
        RunOptions o;
        o.PaiAlgo = c.algo;
        // Even the lightest strength must end with no violation on these samples.
        o.PaiStrength = 0;
        ScheduleRun run(p, o, c.seed);
        run.setStopTime(-1);
        run.setSelfCheck(c.size == sample::SampleSize::Small);
        const RunResult r = run.run();
        const std::string what = "seed " + std::to_string(c.seed) + ", edition " + std::to_string(c.algo);
        ASSERT_EQ(r.end, RunEnd::Completed) << what;
        EXPECT_EQ(r.selfCheckFailure, "") << what;
        EXPECT_EQ(r.placedTotal, p.NeedTotal) << what;
        EXPECT_EQ(r.evaluation.ViolCount, 0) << what;
        EXPECT_GE(r.reachedZeroMs, 0) << what;
        leftOut += r.missingAfterFirstPhase;
        ASSERT_TRUE(SavePai(*school.db, p, r.state, &o));
        auto checked = timetable::checkStoredTimetable(*school.db);
        ASSERT_TRUE(checked);
        // The message shows the first hard breach if there is one, and otherwise the first
        // condition breach.
        EXPECT_TRUE(checked->ok()) << what << ": "
                                   << (checked->hard.empty() ? checked->conditions.empty() ? "" : checked->conditions.front().text
                                                             : checked->hard.front());
    }
    // At least one case must leave lessons to the completion step; otherwise these cases never
    // exercise it.
    EXPECT_GT(leftOut, 0) << "some first phase left lessons out";
}

}  // namespace
}  // namespace karvela::engine
