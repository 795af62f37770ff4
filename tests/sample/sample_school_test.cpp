// The sample schools: every witness is a full timetable without violations, the
// same seed gives the same school, and a sample never overwrites a file. Tight
// samples fill the week and close a good part of every teacher's slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <tuple>

#include "common/text.h"
#include "engine/evaluator.h"
#include "engine/engine_fixture.h"
#include "sample/sample_school.h"
#include "timetable/stored_timetable_check.h"

namespace karvela::sample {
namespace {

using test::TempHome;
using namespace karvela::engine;

// Stores the witness as the school's timetable: it passes the independent
// check, and as a placement state it holds every lesson with no violation.
void expectWitnessHolds(test::LoadedSchool& school, const sample::SampleSchool& made) {
    // Stores the witness in kechenbd in one transaction, with teshu 0; a full lesson (ishalf 0) is
    // written as NULL and a half lesson as its half number, 1 or 2.
    ASSERT_TRUE(school.db->transaction([&] {
        for (const sample::SampleLesson& l : made.witness)
            school.db->exec("INSERT INTO kechenbd(theday, thejie, theban, thetea, theke, teshu, ishalf)"
                            " VALUES(?1, ?2, ?3, ?4, ?5, 0, ?6)",
                            l.theday, l.thejie, l.theban, l.thetea, l.theke,
                            l.ishalf ? std::optional<int64_t>(l.ishalf) : std::nullopt);
    }));
    // Checks the rows as they are now stored, without going through the placement engine.
    auto checked = timetable::checkStoredTimetable(*school.db);
    ASSERT_TRUE(checked);
    // Reports the first hard error if there is one, otherwise the first condition's text,
    // otherwise nothing.
    EXPECT_TRUE(checked->ok()) << (!checked->hard.empty()        ? checked->hard.front()
                                   : !checked->conditions.empty() ? checked->conditions.front().text
                                                                  : "");
    const Problem p = school.problem();
    // The problem's total demand must equal the generator's own weekly figure, in tenths of a
    // period.
    EXPECT_EQ(p.NeedTotal, made.weeklyTenths);
    PlacementState s;
    // Starts from an empty placement state sized for this problem.
    s.reset(p);
    for (const sample::SampleLesson& l : made.witness) {
        // Finds the assignment for this class, teacher and subject, then the slot for this weekday
        // (mapped through WeektoDay) and period.
        const int r = test::assignmentOf(p, l.theban, l.thetea, l.theke);
        const int J = p.slotOf(p.WeektoDay[l.theday], l.thejie);
        // An ishalf of 0 is a whole lesson; 1 or 2 places that half of the slot.
        if (l.ishalf == 0)
            test::putFull(p, s, r, J);
        else
            test::putHalf(p, s, r, J, l.ishalf);
    }
    // The recounted placed total must match NeedTotal, so no lesson of the demand is left out.
    EXPECT_EQ(s.recountPaied(p), p.NeedTotal);
    // An empty string means the state's invariants hold.
    EXPECT_EQ(checkInvariants(p, s), "");
    Evaluator ev(p, RunOptions{});
    // Evaluates with default run options; the witness must break no condition.
    EXPECT_EQ(ev.testEEA(s).ViolCount, 0);
}

TEST(Samples, EveryWitnessPlacesEveryLessonWithNoViolation) {
    // Uses seed 1 for each of the three sizes, so the feature checks below hold at every size.
    for (sample::SampleSize size : {sample::SampleSize::Small, sample::SampleSize::Medium, sample::SampleSize::Large}) {
        TempHome home;
        auto made = sample::createSampleSchool(home.path("w.kvx"), size, 1);
        ASSERT_TRUE(made) << made.message();
        // Every generated lesson must be kept in the witness.
        EXPECT_EQ(made->droppedLessons, 0);
        test::LoadedSchool school = test::openSchool(home.path("w.kvx"));
        expectWitnessHolds(school, *made);
        // The sample has something of every kind.
        EXPECT_GT(made->combinedGroups, 0);
        EXPECT_GT(school.db->rowCount("PaiOptJie"), 0);
        EXPECT_GT(school.db->rowCount("PaiOptDay"), 0);
        EXPECT_GT(school.db->rowCount("teaman"), 0);
        // Each size is expected to carry exactly two subject pairs of each of these two kinds.
        EXPECT_EQ(school.db->rowCount("KemuXorBd"), 2);
        EXPECT_EQ(school.db->rowCount("KemuNearBd"), 2);
        EXPECT_GT(school.db->queryInt("SELECT count(*) FROM teshutea WHERE teshu=3"), 0);
        EXPECT_GT(school.db->queryInt("SELECT count(*) FROM teshuke WHERE teshu=2"), 0);
        EXPECT_GT(school.db->queryInt("SELECT count(*) FROM kemubd WHERE lianpai>0"), 0);
        EXPECT_GT(school.db->queryInt("SELECT count(*) FROM kemubd WHERE roomid>0"), 0);
        // jieshu is in tenths, so a value ending in 5 holds a half period.
        EXPECT_GT(school.db->queryInt("SELECT count(*) FROM renkebd WHERE jieshu % 10 = 5"), 0);
        EXPECT_GT(school.db->rowCount("gudinbd"), 0);
    }
}

TEST(Samples, TheSameSeedGivesTheSameSchool) {
    // Builds seed 9 twice and seed 10 once for each kind, so equality and difference can both be
    // checked.
    for (sample::SampleKind kind : {sample::SampleKind::Ordinary, sample::SampleKind::Tight}) {
        TempHome home;
        ASSERT_TRUE(sample::createSampleSchool(home.path("a.kvx"), sample::SampleSize::Medium, 9, kind));
        ASSERT_TRUE(sample::createSampleSchool(home.path("b.kvx"), sample::SampleSize::Medium, 9, kind));
        ASSERT_TRUE(sample::createSampleSchool(home.path("c.kvx"), sample::SampleSize::Medium, 10, kind));
        // a.kvx already exists, so this must fail whatever the size and seed; a.kvx keeps its
        // seed-9 school for the comparisons below.
        EXPECT_FALSE(sample::createSampleSchool(home.path("a.kvx"), sample::SampleSize::Small, 1, kind));  // never over a file
        test::LoadedSchool a = test::openSchool(home.path("a.kvx")), b = test::openSchool(home.path("b.kvx")),
                           c = test::openSchool(home.path("c.kvx"));
        for (const char* table : {"renkebd", "teabd", "PaiOptJie", "PaiOptDay", "teshuke", "teshutea"})
            EXPECT_EQ(a.db->rowCount(table), b.db->rowCount(table)) << table;
        // Flattens assignments (in difid order), teacher names and teacher slot rules into one
        // string, so two schools compare in a single check.
        auto dump = [](store::Database& db) {
            std::string out;
            auto st = db.prepare("SELECT teaid, banid, keid, jieshu, heban FROM renkebd ORDER BY difid");
            while (st.next())
                for (int i = 0; i < 5; ++i) out += std::to_string(st.integer(i)) + ",";
            auto names = db.prepare("SELECT teaname FROM teabd ORDER BY teaid");
            while (names.next()) out += names.text(0);
            auto never = db.prepare("SELECT teaid, theday, thejie, teshu FROM teshutea ORDER BY teaid, theday, thejie");
            while (never.next())
                for (int i = 0; i < 4; ++i) out += std::to_string(never.integer(i)) + ",";
            return out;
        };
        EXPECT_EQ(dump(*a.db), dump(*b.db));
        // Seed 10 must give a different string, so the dump really depends on the seed.
        EXPECT_NE(dump(*a.db), dump(*c.db)) << "another seed, another school";
    }
}

// Tight samples of each size over a few seeds: the witness holds, nearly every
// class slot open for lessons is used, every teacher has 20-40 % of the open
// slots as "不排", most subjects are held to one lesson a day, and there are
// combined groups and half lessons.
struct TightCase {
    sample::SampleSize size;
    uint64_t seed;
};

// gtest calls this to print the parameter in failure messages, instead of raw bytes.
void PrintTo(const TightCase& c, std::ostream* os) {
    *os << (c.size == SampleSize::Small ? "small" : c.size == SampleSize::Medium ? "medium" : "large") << " seed "
        << c.seed;
}

class TightSamples : public ::testing::TestWithParam<TightCase> {};

TEST_P(TightSamples, FillTheWeekAndCloseTeachersSlots) {
    TempHome home;
    auto made = sample::createSampleSchool(home.path("t.kvx"), GetParam().size, GetParam().seed, SampleKind::Tight);
    ASSERT_TRUE(made) << made.message();
    test::LoadedSchool school = test::openSchool(home.path("t.kvx"));
    expectWitnessHolds(school, *made);
    // The checks below read the stored school and assume the witness held, so a failure here stops
    // them from piling up.
    if (HasFailure()) return;

    // Read from the school as stored, not from the generator's own counts.
    const Problem p = school.problem();
    int openCells = 0;
    // Slots are numbered from 1, so index 0 is unused; a slot counts as open until some fixed cell
    // lies in it.
    std::vector<uint8_t> openSlot(p.S + 1, 1);
    for (int c = 1; c <= p.NCells; ++c) {
        if (!p.CellFixed[c])
            ++openCells;
        else
            openSlot[p.CellToJ[c]] = 0;
    }
    // Skips index 0. For example, with S = 20 and fixed cells in 2 distinct slots, openSlots is
    // 18.
    const int openSlots = static_cast<int>(std::count(openSlot.begin() + 1, openSlot.end(), 1));
    std::set<std::tuple<int, int, int>> used;
    // Distinct (class, day, period) cells, so the two halves of one split cell count only once.
    for (const sample::SampleLesson& l : made->witness) used.insert({l.theban, l.theday, l.thejie});
    // With 200 open cells, at least 196 must be used.
    EXPECT_GE(static_cast<double>(used.size()), 0.98 * openCells) << used.size() << " of " << openCells;
    EXPECT_EQ(made->filledCells, static_cast<int>(used.size()));
    EXPECT_EQ(made->classCells, openCells);

    // Each teacher's teshu=3 slots must lie between 20 % and 40 % of the open slots; with 20 open
    // slots that is 4 to 8. The small epsilons keep exact boundary values accepted.
    for (int t = 1; t <= p.TeaOldNum; ++t) {
        const int64_t never =
            school.db->queryInt("SELECT count(*) FROM teshutea WHERE teaid=?1 AND teshu=3", static_cast<int64_t>(t));
        EXPECT_GE(never, 0.2 * openSlots - 1e-9) << "teacher " << t;
        EXPECT_LE(never, 0.4 * openSlots + 1e-9) << "teacher " << t;
    }
    EXPECT_EQ(made->teacherNeverSlots, school.db->queryInt("SELECT count(*) FROM teshutea WHERE teshu=3"));

    const int64_t subjects = school.db->rowCount("kemubd");
    // Counts subjects that have a PaiOptDay rule for all classes (BanId NULL) and no particular
    // day (theDay NULL or 0), with theNum -1.
    const int64_t oncePerDay = school.db->queryInt(
        "SELECT count(DISTINCT KeId) FROM PaiOptDay WHERE KeId IS NOT NULL AND BanId IS NULL AND theNum=-1"
        " AND ifnull(theDay, 0)=0");
    // More than half the subjects: of 9 subjects, at least 5.
    EXPECT_GT(2 * oncePerDay, subjects) << oncePerDay << " of " << subjects;
    // Takes MaxJiID as the number of grades, as the failure message does.
    EXPECT_GT(made->combinedGroups, p.MaxJiID) << "more than one combined group a grade";
    EXPECT_GT(school.db->queryInt("SELECT count(*) FROM renkebd WHERE heban>0"), 0);
    EXPECT_GT(school.db->queryInt("SELECT count(*) FROM renkebd WHERE jieshu % 10 = 5"), 0);
}

INSTANTIATE_TEST_SUITE_P(SizesAndSeeds, TightSamples,
                         ::testing::Values(TightCase{SampleSize::Small, 1}, TightCase{SampleSize::Small, 2},
                                           TightCase{SampleSize::Small, 3}, TightCase{SampleSize::Medium, 1},
                                           TightCase{SampleSize::Medium, 2}, TightCase{SampleSize::Medium, 3},
                                           TightCase{SampleSize::Large, 1}, TightCase{SampleSize::Large, 2}),
                         [](const ::testing::TestParamInfo<TightCase>& info) {
                             // Builds names such as MediumSeed2; gtest needs each name to be
                             // unique and made of letters and digits.
                             const char* size = info.param.size == SampleSize::Small    ? "Small"
                                                : info.param.size == SampleSize::Medium ? "Medium"
                                                                                        : "Large";
                             return std::string(size) + "Seed" + std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace karvela::sample
