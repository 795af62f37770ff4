// The sample schools: every witness is a full timetable without violations, the
// same seed gives the same school, and a sample never overwrites a file.
#include <gtest/gtest.h>

#include "common/text.h"
#include "engine/evaluator.h"
#include "engine/engine_fixture.h"
#include "sample/sample_school.h"
#include "timetable/stored_timetable_check.h"

namespace karvela::sample {
namespace {

using test::TempHome;
using namespace karvela::engine;

TEST(Samples, EveryWitnessPlacesEveryLessonWithNoViolation) {
    for (sample::SampleSize size : {sample::SampleSize::Small, sample::SampleSize::Medium, sample::SampleSize::Large}) {
        TempHome home;
        auto made = sample::createSampleSchool(home.path("w.kvx"), size, 1);
        ASSERT_TRUE(made) << made.message();
        EXPECT_EQ(made->droppedLessons, 0);
        test::LoadedSchool school = test::openSchool(home.path("w.kvx"));
        // The witness stored as the timetable passes the independent check ...
        ASSERT_TRUE(school.db->transaction([&] {
            for (const sample::SampleLesson& l : made->witness)
                school.db->exec("INSERT INTO kechenbd(theday, thejie, theban, thetea, theke, teshu, ishalf)"
                                " VALUES(?1, ?2, ?3, ?4, ?5, 0, ?6)",
                                l.theday, l.thejie, l.theban, l.thetea, l.theke,
                                l.ishalf ? std::optional<int64_t>(l.ishalf) : std::nullopt);
        }));
        auto checked = timetable::checkStoredTimetable(*school.db);
        ASSERT_TRUE(checked);
        EXPECT_TRUE(checked->ok()) << (!checked->hard.empty()        ? checked->hard.front()
                                       : !checked->conditions.empty() ? checked->conditions.front().text
                                                                      : "");
        // ... and, as a placement state, holds every lesson with no violation.
        const Problem p = school.problem();
        EXPECT_EQ(p.NeedTotal, made->weeklyTenths);
        PlacementState s;
        s.reset(p);
        for (const sample::SampleLesson& l : made->witness) {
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
    ASSERT_TRUE(sample::createSampleSchool(home.path("a.kvx"), sample::SampleSize::Medium, 9));
    ASSERT_TRUE(sample::createSampleSchool(home.path("b.kvx"), sample::SampleSize::Medium, 9));
    EXPECT_FALSE(sample::createSampleSchool(home.path("a.kvx"), sample::SampleSize::Small, 1));  // never over a file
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

}  // namespace
}  // namespace karvela::sample
