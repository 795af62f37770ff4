// Whole runs on the generated samples: feasible witnesses, full valid
// timetables over many seeds, reproducible runs, stored results.
#include <gtest/gtest.h>

#include "common/text.h"
#include "engine/evaluator.h"
#include "engine/sample_school.h"
#include "engine/save_pai.h"
#include "engine/schedule_run.h"
#include "engine_fixture.h"
#include "timetable/stored_timetable_check.h"

namespace karvela::engine {
namespace {

using test::TempHome;

// A clock that advances one millisecond per call: runs replay exactly.
std::function<int64_t()> tickingClock() {
    auto now = std::make_shared<int64_t>(0);
    return [now] { return ++*now; };
}

TEST(Samples, EveryWitnessPlacesEveryLessonWithNoViolation) {
    for (SampleSize size : {SampleSize::Small, SampleSize::Medium, SampleSize::Large}) {
        TempHome home;
        auto made = createSampleSchool(home.path("w.kvx"), size, 1);
        ASSERT_TRUE(made) << made.message();
        EXPECT_EQ(made->droppedLessons, 0);
        test::LoadedSchool school = test::openSchool(home.path("w.kvx"));
        // The witness stored as the timetable passes the independent check ...
        ASSERT_TRUE(school.db->transaction([&] {
            for (const SampleLesson& l : made->witness)
                school.db->exec("INSERT INTO kechenbd(theday, thejie, theban, thetea, theke, teshu, ishalf)"
                                " VALUES(?1, ?2, ?3, ?4, ?5, 0, ?6)",
                                l.theday, l.thejie, l.theban, l.thetea, l.theke,
                                l.ishalf ? std::optional<int64_t>(l.ishalf) : std::nullopt);
        }));
        auto checked = timetable::checkStoredTimetable(*school.db);
        ASSERT_TRUE(checked);
        EXPECT_TRUE(checked->ok()) << (checked->problems.empty() ? "" : checked->problems.front());
        // ... and, as a placement state, holds every lesson with no violation.
        const Problem p = school.problem();
        EXPECT_EQ(p.NeedTotal, made->weeklyTenths);
        PlacementState s;
        s.reset(p);
        for (const SampleLesson& l : made->witness) {
            const int r = test::assignmentOf(p, l.theban, l.thetea, l.theke);
            const int J = p.slotOf(p.WeektoDay[l.theday], l.thejie);
            if (l.ishalf == 0)
                test::putFull(p, s, r, J);
            else
                test::putHalf(p, s, r, J, l.ishalf);
        }
        EXPECT_EQ(s.recountPaied(p), p.NeedTotal);
        EXPECT_EQ(checkInvariants(p, s), "");
        Evaluator ev(p, RunOptions{});
        EXPECT_EQ(ev.testEEA(s).ViolCount, 0);
        // The sample has something of every kind.
        EXPECT_GT(made->combinedGroups, 0);
        EXPECT_GT(school.db->rowCount("PaiOptJie"), 0);
        EXPECT_GT(school.db->rowCount("PaiOptDay"), 0);
        EXPECT_GT(school.db->rowCount("teaman"), 0);
        EXPECT_EQ(school.db->rowCount("KemuXorBd"), 2);
        EXPECT_EQ(school.db->rowCount("KemuNearBd"), 2);
        EXPECT_GT(school.db->queryInt("SELECT count(*) FROM teshutea WHERE teshu=3"), 0);
        EXPECT_GT(school.db->queryInt("SELECT count(*) FROM teshuke WHERE teshu=2"), 0);
        EXPECT_GT(school.db->queryInt("SELECT count(*) FROM kemubd WHERE lianpai>0"), 0);
        EXPECT_GT(school.db->queryInt("SELECT count(*) FROM kemubd WHERE roomid>0"), 0);
        EXPECT_GT(school.db->queryInt("SELECT count(*) FROM renkebd WHERE jieshu % 10 = 5"), 0);
        EXPECT_GT(school.db->rowCount("gudinbd"), 0);
    }
}

TEST(Samples, TheSameSeedGivesTheSameSchool) {
    TempHome home;
    ASSERT_TRUE(createSampleSchool(home.path("a.kvx"), SampleSize::Medium, 9));
    ASSERT_TRUE(createSampleSchool(home.path("b.kvx"), SampleSize::Medium, 9));
    EXPECT_FALSE(createSampleSchool(home.path("a.kvx"), SampleSize::Small, 1));  // never over a file
    test::LoadedSchool a = test::openSchool(home.path("a.kvx")), b = test::openSchool(home.path("b.kvx"));
    for (const char* table : {"renkebd", "teabd", "PaiOptJie", "PaiOptDay", "teshuke", "teshutea"})
        EXPECT_EQ(a.db->rowCount(table), b.db->rowCount(table)) << table;
    auto dump = [](store::Database& db) {
        std::string out;
        auto st = db.prepare("SELECT teaid, banid, keid, jieshu, heban FROM renkebd ORDER BY difid");
        while (st.next())
            for (int i = 0; i < 5; ++i) out += std::to_string(st.integer(i)) + ",";
        auto names = db.prepare("SELECT teaname FROM teabd ORDER BY teaid");
        while (names.next()) out += names.text(0);
        return out;
    };
    EXPECT_EQ(dump(*a.db), dump(*b.db));
}

TEST(Runs, ManySeedsGiveFullValidTimetables) {
    TempHome home;
    ASSERT_TRUE(createSampleSchool(home.path("s.kvx"), SampleSize::Small, 4));
    test::LoadedSchool school = test::openSchool(home.path("s.kvx"));
    const Problem p = school.problem();
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        RunOptions o;
        o.PaiAlgo = seed % 2 ? 1 : 2;
        o.PaiStrength = static_cast<int>(seed % 4);
        ScheduleRun run(p, o, seed);
        run.setStopTime(-1);
        run.setSelfCheck(seed % 4 == 1);
        const RunResult r = run.run();
        ASSERT_EQ(r.end, RunEnd::Completed);
        EXPECT_EQ(r.selfCheckFailure, "") << "seed " << seed;
        EXPECT_EQ(r.placedTotal, p.NeedTotal) << "seed " << seed;
        // From strength 1 on every run ends clean; the lightest may leave a wish unmet.
        if (o.PaiStrength >= 1) {
            EXPECT_EQ(r.evaluation.ViolCount, 0) << "seed " << seed;
            EXPECT_GE(r.reachedZeroMs, 0);
        }
        auto saved = SavePai(*school.db, p, r.state, &o);
        ASSERT_TRUE(saved) << saved.message();
        EXPECT_EQ(saved->front(), "进行排课总节数：" + formatTenths(static_cast<int>(p.RunNeedTotal)) + "，全部排完。");
        auto checked = timetable::checkStoredTimetable(*school.db);
        ASSERT_TRUE(checked);
        EXPECT_TRUE(checked->ok()) << "seed " << seed << ": " << (checked->ok() ? "" : checked->problems.front());
    }
}

TEST(Runs, TheSameSeedStoresTheSameTimetable) {
    TempHome home;
    ASSERT_TRUE(createSampleSchool(home.path("s.kvx"), SampleSize::Small, 6));
    test::LoadedSchool school = test::openSchool(home.path("s.kvx"));
    const Problem p = school.problem();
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
        ScheduleRun other(p, o, 78);
        other.setClock(tickingClock());
        other.setStopTime(200);
        ASSERT_TRUE(SavePai(*school.db, p, other.run().state));
        EXPECT_NE(test::storedRows(*school.db), stored[0]) << "another seed, another timetable";
    }
}

TEST(Runs, TheMediumSampleIsPlacedInFull) {
    TempHome home;
    ASSERT_TRUE(createSampleSchool(home.path("m.kvx"), SampleSize::Medium, 1));
    test::LoadedSchool school = test::openSchool(home.path("m.kvx"));
    const Problem p = school.problem();
    ScheduleRun run(p, RunOptions{}, 1);
    // Stop at the first moment the state is complete and clean.
    std::atomic<bool> cancel{false};
    run.setCancelFlag(&cancel);
    run.setImprovementListener([&](const Improvement& i) {
        if (i.violations == 0 && i.placed == p.NeedTotal) cancel = true;
    });
    const RunResult r = run.run();
    EXPECT_EQ(r.placedTotal, p.NeedTotal);
    EXPECT_GE(r.reachedZeroMs, 0);
    EXPECT_EQ(r.evaluation.ViolCount, 0);
    EXPECT_EQ(countRunTeacherClashes(p, r.state), 0);
}

}  // namespace
}  // namespace karvela::engine
