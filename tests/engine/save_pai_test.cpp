// Storing a run's result: the rows of kechenbd, the cleared locks, the option
// rows, the report, and nothing written when the save fails.
#include <gtest/gtest.h>

#include <ctime>

#include "common/text.h"
#include "engine/save_pai.h"
#include "engine_fixture.h"
#include "store/school_rows.h"

namespace karvela::engine {
namespace {

using test::SchoolBuilder;
using test::TempHome;

struct Stored {
    TempHome home;
    SchoolBuilder b{home.path("s.kvx")};
    model::SchoolModel m;
    std::unique_ptr<Problem> p;
    Stored() {
        b.standardSchool();
        // Teacher 4 teaches class 1 two half-period subjects of 5 tenths each.
        b.subject("书法", 5).subject("心理", 5).teacher("赵老师").assign(4, 1, 4, 5).assign(4, 1, 5, 5);
        // Class 2 and teacher 3 start locked, and one lesson is stored whose row has teshu 4. The
        // save must clear the locks and keep that teshu on the slot.
        b.db().exec("UPDATE banbd SET islock=1 WHERE banid=2");
        b.db().exec("UPDATE teabd SET islock=1 WHERE teaid=3");
        b.lesson(1, 1, 1, 1, 1);  // a stored lesson whose slot carries teshu 4
        b.db().exec("UPDATE kechenbd SET teshu=4");
        m = test::loadModel(b);
        p = std::make_unique<Problem>(test::problemOf(b, m));
    }
};

TEST(SavePai, RowsLocksOptionsAndTheAllPlacedReport) {
    Stored st;
    const Problem& p = *st.p;
    PlacementState s;
    s.reset(p);
    // Class 1 gets everything: 5 语文, 5 数学, 4 英语 and the two halves in one cell.
    int J = 1;
    for (auto [t, k, n] : {std::tuple{1, 1, 5}, {2, 2, 5}, {3, 3, 4}})
        for (int i = 0; i < n; ++i) test::putFull(p, s, test::assignmentOf(p, 1, t, k), J++);
    test::putHalf(p, s, test::assignmentOf(p, 1, 4, 4), J, 1);
    test::putHalf(p, s, test::assignmentOf(p, 1, 4, 5), J, 2);
    // recountPaied brings Paied in line with the cells filled by hand above.
    s.recountPaied(p);
    // The problem covers class 1 only, so the report counts 5 + 5 + 4 + 0.5 + 0.5 = 15 periods.
    const Problem one = test::problemOf(st.b, st.m, {1});
    RunOptions o;
    o.NoonMode = 2;
    o.LunchMode = 2;
    // This old row must be removed; PaiOpt ends up holding only the rows written from the options.
    st.b.db().exec("INSERT INTO PaiOpt(PaiItm, ItmVar) VALUES(9, 9)");
    store::writeSetting(st.b.db(), store::kLastRunSetting, "2020-01-01 08:00:00");
    const std::string before = localDateTimeText(std::time(nullptr));
    auto saved = SavePai(st.b.db(), one, s, &o);
    const std::string after = localDateTimeText(std::time(nullptr));
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(*saved, std::vector<std::string>{"进行排课总节数：15，全部排完。"});
    auto& db = st.b.db();
    // 14 full rows and 2 half rows replace the old stored lesson. Ids restart from 1, so the
    // highest id is 16.
    EXPECT_EQ(db.rowCount("kechenbd"), 16);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM kechenbd WHERE ishalf IS NULL"), 14);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM kechenbd WHERE ishalf=1 AND theke=4 AND thejie=1 AND theday=3"), 1);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM kechenbd WHERE ishalf=2 AND theke=5 AND thejie=1 AND theday=3"), 1);
    // Day 1, period 1 still carries teshu 4 from the lesson that was there before.
    EXPECT_EQ(db.queryInt("SELECT teshu FROM kechenbd WHERE theday=1 AND thejie=1"), 4);
    EXPECT_EQ(db.queryInt("SELECT max(kechenid) FROM kechenbd"), 16);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM banbd WHERE islock<>0"), 0);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM teabd WHERE islock<>0"), 0);
    EXPECT_EQ(db.queryText("SELECT group_concat(PaiItm || ':' || ItmVar, ' ') FROM PaiOpt").value_or(""),
              "2:1 3:2 4:1 5:2");
    // The time of this run replaces the one before (local time text sorts as time does).
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM setting WHERE setName=?1", store::kLastRunSetting), 1);
    const std::string stored =
        db.queryText("SELECT setVar FROM setting WHERE setName=?1", store::kLastRunSetting).value_or("");
    EXPECT_LE(before, stored);
    EXPECT_LE(stored, after);
}

TEST(SavePai, MissingAndSurplusLessonsAreListed) {
    Stored st;
    const Problem one = test::problemOf(st.b, st.m, {1});
    PlacementState s;
    s.reset(one);
    const int yuwen = test::assignmentOf(one, 1, 1, 1), shufa = test::assignmentOf(one, 1, 4, 4);
    // Six 语文 against five needed is one too many; the report shows this as -1.
    for (int J = 1; J <= 6; ++J) test::putFull(one, s, yuwen, J);  // one too many
    test::putFull(one, s, shufa, 7);                              // a whole period of a half-period subject
    // Seven periods are placed: six of 语文 and a whole one of 书法. 书法 is over by 0.5 and 心理 is short
    // by 0.5.
    const std::vector<std::string> expected = {
        "进行排课总节数：15节；已排总节数：7节。",
        "",
        "一些课节软件不知如何取舍，强制排进可能会影响排课质量。",
        "暂放于暂放区。请打开课程表人工定夺后再手工拖上去。",
        "",
        "1班语文(王老师)有-1节排出。",
        "1班数学(李老师)有5节未排。",
        "1班英语(张老师)有4节未排。",
        "1班书法(赵老师)有-0.5节排出。",
        "1班心理(赵老师)有0.5节未排。",
    };
    EXPECT_EQ(runReportLines(one, s), expected);
}

TEST(SavePai, AFailingSaveLeavesTheFileAsItWas) {
    Stored st;
    auto& db = st.b.db();
    // The trigger aborts every insert for class 3, which part of the way through the save.
    db.execScript("CREATE TRIGGER refuse BEFORE INSERT ON kechenbd WHEN NEW.theban = 3 BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const Problem& p = *st.p;
    PlacementState s;
    s.reset(p);
    test::putFull(p, s, test::assignmentOf(p, 1, 1, 1), 2);
    test::putFull(p, s, test::assignmentOf(p, 3, 1, 1), 3);
    RunOptions o;
    auto saved = SavePai(db, p, s, &o);
    EXPECT_FALSE(saved);
    EXPECT_NE(saved.message().find("disk full"), std::string::npos);
    // The old lesson row, the lock on class 2, the empty PaiOpt and the missing last-run setting
    // all survive. The save is undone as a whole, not partly applied.
    EXPECT_EQ(test::storedRows(db), (std::vector<std::string>{"1,1,1,1,1,0"}));
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM banbd WHERE islock=1"), 1);
    EXPECT_EQ(db.rowCount("PaiOpt"), 0);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM setting WHERE setName=?1", store::kLastRunSetting), 0);
}

TEST(SavePai, ElapsedTimeInTheShortestForm) {
    // Milliseconds become seconds without trailing zeros: 12500 gives 12.5, 3000 gives 3 and 45
    // gives 0.045.
    EXPECT_EQ(elapsedLine(12500), "用时：12.5秒");
    EXPECT_EQ(elapsedLine(3000), "用时：3秒");
    EXPECT_EQ(elapsedLine(45), "用时：0.045秒");
}

}  // namespace
}  // namespace karvela::engine
