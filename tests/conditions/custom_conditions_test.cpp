// The custom conditions as counting tables: the encodings of the stored counts,
// places, whole-school rows and pairs.
#include <gtest/gtest.h>

#include "conditions/custom_conditions.h"
#include "engine/engine_fixture.h"

namespace karvela::conditions {
namespace {

using test::SchoolBuilder;
using test::TempHome;

struct JieCase {
    const char* name;
    int theJie, theNum;
    // Expected: which table (0 min, 1 max, 2 fix), place (0 period, 1 half-day), index, value; -1 = nothing written.
    int table, place, index, value;
};

TEST(CustomConditions, PeriodAndHalfDayCountsAreDecodedIntoTheirTables) {
    const JieCase cases[] = {
        {"never at period 2", 2, 1000, 2, 0, 2, -1},
        {"at least 3 at period 1", 1, 1003, 0, 0, 1, 3},
        {"at most 2 at period 4", 4, -2, 1, 0, 4, 2},
        {"exactly 2 at period 3", 3, 2, 2, 0, 3, 2},
        {"at least 1 in the afternoon", 102, 1001, 0, 1, 2, 1},
        {"never in the morning", 101, 1000, 2, 1, 1, -1},
        {"a period beyond the day is ignored", 8, -1, -1, 0, 0, 0},
        {"exactly 0 sets nothing", 2, 0, -1, 0, 0, 0},
    };
    for (const JieCase& c : cases) {
        TempHome home;
        SchoolBuilder b(home.path("c.kvx"));
        b.standardSchool();  // 4 + 3 periods
        b.db().exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(1, 2, 3, NULL, ?1, ?2)",
                    c.theJie, c.theNum);
        b.db().exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(2, NULL, NULL, 1, ?1, ?2)",
                    c.theJie, c.theNum);
        const model::SchoolModel m = test::loadModel(b);
        const CustomConditions cc = LoadMyPaiOpt(b.db(), m);
        const model::Grid<int32_t, 3>* ke[2][3] = {{&cc.KeJieMin, &cc.KeJieMax, &cc.KeJieFix},
                                                    {&cc.KeNoonMin, &cc.KeNoonMax, &cc.KeNoonFix}};
        const model::Grid<int32_t, 2>* tea[2][3] = {{&cc.TeaJieMin, &cc.TeaJieMax, &cc.TeaJieFix},
                                                     {&cc.TeaNoonMin, &cc.TeaNoonMax, &cc.TeaNoonFix}};
        // Every entry of every table is 0 except the expected one (for class 3, subject 2 and teacher 1).
        for (int place = 0; place < 2; ++place)
            for (int table = 0; table < 3; ++table) {
                const int xs = static_cast<int>(ke[place][table]->extent(2));
                for (int x = 0; x < xs; ++x) {
                    const bool hit = table == c.table && place == c.place && x == c.index;
                    EXPECT_EQ((*ke[place][table])(3, 2, x), hit ? c.value : 0) << c.name << " table " << table << " x " << x;
                    EXPECT_EQ((*tea[place][table])(1, x), hit ? c.value : 0) << c.name << " teacher table " << table;
                    EXPECT_EQ((*ke[place][table])(2, 2, x), 0) << c.name << ": another class";
                }
            }
    }
}

TEST(CustomConditions, DayRulesWithoutADayCoverTheWholeWeekAndWholeSchoolRowsOverrideClassRows) {
    TempHome home;
    SchoolBuilder b(home.path("c.kvx"));
    b.standardSchool();
    auto& db = b.db();
    // Every day at most 2 of subject 1 in class 2; class 2 also has its own row for Monday.
    db.exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(1, 1, 2, NULL, 1, -4)");
    db.exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(2, 1, NULL, NULL, NULL, -2)");
    // Tuesday exactly 1 of subject 3 in class 4 only.
    db.exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(3, 3, 4, NULL, 2, 1)");
    // A teacher never on Friday; a row naming nothing is ignored.
    db.exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(4, NULL, NULL, 2, 5, 1000)");
    db.exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(5, NULL, NULL, NULL, 3, -1)");
    const model::SchoolModel m = test::loadModel(b);
    const CustomConditions c = LoadMyPaiOpt(db, m);
    for (int bn = 1; bn <= 6; ++bn)
        for (int w = 1; w <= 7; ++w) EXPECT_EQ(c.KeDayMax(bn, 1, w), 2) << "class " << bn << " weekday " << w;
    EXPECT_EQ(c.KeDayFix(4, 3, 2), 1);
    EXPECT_EQ(c.KeDayFix(3, 3, 2), 0);
    EXPECT_EQ(c.TeaDayFix(2, 5), -1);
    EXPECT_EQ(c.TeaDayFix(2, 4), 0);
    for (int t = 1; t <= 3; ++t) EXPECT_EQ(c.TeaDayMax(t, 3), 0);
}

TEST(CustomConditions, TeacherPairsAndSubjectPairs) {
    TempHome home;
    SchoolBuilder b(home.path("c.kvx"));
    b.standardSchool().subject("音乐", 10).subject("美术", 10);  // subjects 4 and 5
    auto& db = b.db();
    db.exec("INSERT INTO teaman(wmid, man) VALUES(1, 1)");
    db.exec("INSERT INTO teawife(wmid, wife) VALUES(1, 3)");
    // Same-day pairs: (4, 5) at ids 1, 2; (1, 2) at 5, 6; id 3 lost its partner.
    for (auto [k, id] : {std::pair{4, 1}, {5, 2}, {2, 3}, {1, 5}, {2, 6}})
        db.exec("INSERT INTO KemuXorBd(KemuId, XorId) VALUES(?1, ?2)", k, id);
    db.exec("INSERT INTO KemuNearBd(KemuId, NearId) VALUES(3, 1)");
    db.exec("INSERT INTO KemuNearBd(KemuId, NearId) VALUES(1, 2)");
    const model::SchoolModel m = test::loadModel(b);
    const CustomConditions c = LoadMyPaiOpt(db, m);
    EXPECT_EQ(c.TeaPair[1], 3);
    EXPECT_EQ(c.TeaPair[3], 1);
    EXPECT_EQ(c.TeaPair[2], 0);
    // Five rows: six entries, two pairs, the lost partner leaves zeros at the end.
    EXPECT_EQ(c.KemuXorPairs, (std::vector<int>{0, 4, 5, 1, 2, 0}));
    EXPECT_EQ(c.KemuNearPairs, (std::vector<int>{0, 3, 1}));
}

}  // namespace
}  // namespace karvela::conditions
