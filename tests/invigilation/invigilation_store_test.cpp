// PlanStore on a real data file: what a save writes is what a load reads back,
// the rows it writes, the list, rename, clone, delete, bounded values from a
// hand-edited file, and a failing save that leaves the stored plan whole.
#include <gtest/gtest.h>

#include "invigilation/plan_store.h"
#include "invigilation_fixture.h"
#include "store/database.h"

namespace karvela::invigilation {
namespace {

using test::InvigilationSchool;
using test::kDay;

// Counts one plan's rows in a table; JianKao_SelRoom is queried through JianKaoId, the others
// through JianKaoID.
int64_t rows(store::Database& db, const std::string& table, int id) {
    const std::string key = table == "JianKao_SelRoom" ? "JianKaoId" : "JianKaoID";
    return db.queryInt("SELECT COUNT(*) FROM " + table + " WHERE " + key + "=?", id);
}

InvigilationPlan richPlan(const InvigilationSchool& s) {
    InvigilationPlan p = s.plan();
    // Teachers in two cells, one marked cell, an exam ending at noon, nine rule values, one avoid
    // entry and two presets, so every part of a save has something to write.
    p.setPositions(1, 1, 2, {4, 6, 0});
    p.setPositions(1, 1, 1, {5, 0, 0});
    p.markCell(2, 3, 3);
    p.exam(1, 2).to = kNoon;  // 12:00 must come back exactly
    p.rules = {4, 0, 1, 1, 0, 1, 0, 1, 1};
    p.avoid[4] = true;
    p.preset[2] = 0;
    p.preset[3] = 2;
    return p;
}

// On an empty store the first save gives id 1; load must then return every part that richPlan set.
TEST(InvigilationStore, SaveThenLoadKeepsEverything) {
    InvigilationSchool s;
    PlanStore store(s.builder.db());
    InvigilationPlan p = richPlan(s);
    ASSERT_TRUE(store.save(p, "期中考试", kDay).isOk());
    EXPECT_EQ(p.id, 1);
    auto back = store.load(s.m, p.id);
    ASSERT_TRUE(back.isOk()) << back.message();
    const InvigilationPlan& q = *back;
    EXPECT_EQ(q.name, "期中考试");
    EXPECT_EQ(q.rules, p.rules);
    ASSERT_EQ(q.roomCount(), 3);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(q.room(r).name, p.room(r).name);
        EXPECT_EQ(q.room(r).defaultNeed, p.room(r).defaultNeed);
        for (int g = 1; g <= 2; ++g) EXPECT_EQ(q.need(g, r), p.need(g, r)) << g << "," << r;
    }
    for (int g = 1; g <= 2; ++g)
        for (int k = 1; k <= 4; ++k) {
            SCOPED_TRACE(std::to_string(g) + "," + std::to_string(k));
            EXPECT_EQ(q.exam(g, k).has, p.exam(g, k).has);
            // Date and times are compared only for exams the plan has.
            if (!p.exam(g, k).has) continue;
            EXPECT_EQ(q.exam(g, k).date, p.exam(g, k).date);
            EXPECT_EQ(q.exam(g, k).from, p.exam(g, k).from);
            EXPECT_EQ(q.exam(g, k).to, p.exam(g, k).to);
        }
    EXPECT_EQ(q.storedCells(), p.storedCells());
    EXPECT_TRUE(q.isMarked(2, 3, 3));
    EXPECT_EQ(q.preset, p.preset);
    EXPECT_EQ(q.avoid, p.avoid);
    EXPECT_EQ(q.counts(), p.counts());
}

TEST(InvigilationStore, RowsWrittenByASave) {
    InvigilationSchool s;
    auto& db = s.builder.db();
    PlanStore store(db);
    InvigilationPlan p = richPlan(s);
    ASSERT_TRUE(store.save(p, "期中考试", kDay).isOk());
    // Automatic teachers have no preset row, preset 0 has one.
    EXPECT_EQ(rows(db, "JianKao_RulerTeaIsPai", 1), 2);
    // Teacher 2's preset 0 is stored as jieshu 0, and no saved row sets ispai.
    EXPECT_EQ(db.queryInt("SELECT jieshu FROM JianKao_RulerTeaIsPai WHERE teaid=2"), 0);
    EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM JianKao_RulerTeaIsPai WHERE ispai IS NOT NULL"), 0);
    // One rule row for each of the nine values.
    EXPECT_EQ(rows(db, "JianKao_Ruler", 1), 9);
    // A marked cell is one row without a teacher; an empty cell has none.
    EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM JianKao_Tea WHERE IsNoPai=1 AND TeaID IS NULL"), 1);
    // Four rows: teachers 4 and 6 in one cell, 5 in another, and the marked cell.
    EXPECT_EQ(rows(db, "JianKao_Tea", 1), 4);
    // Exams numbered 1.. in grade, then subject order.
    auto st = db.prepare("SELECT SelJiKeId, jiid, kemuid FROM JianKao_SelJiKe ORDER BY SelJiKeId");
    std::vector<std::tuple<int, int, int>> exams;
    while (st.next())
        exams.emplace_back(static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)),
                           static_cast<int>(st.integer(2)));
    const std::vector<std::tuple<int, int, int>> expected = {{1, 1, 1}, {2, 1, 2}, {3, 2, 1}, {4, 2, 2}, {5, 2, 3}};
    EXPECT_EQ(exams, expected);
    // Saving again renumbers from 1 under the same id and keeps the creation date.
    db.exec("UPDATE JianKao_List SET CrtTime='2020-01-01'");
    // An empty name is accepted for a plan that already has an id.
    ASSERT_TRUE(store.save(p, "", kDay + 3).isOk());
    EXPECT_EQ(db.queryInt("SELECT MIN(SelJiKeId) FROM JianKao_SelJiKe"), 1);
    EXPECT_EQ(db.queryText("SELECT CrtTime FROM JianKao_List WHERE JianKaoID=1"), "2020-01-01");
    EXPECT_EQ(db.queryText("SELECT ChnTime FROM JianKao_List WHERE JianKaoID=1"), dateText(kDay + 3));
    // Still four: the resave replaces the plan's rows rather than adding to them.
    EXPECT_EQ(rows(db, "JianKao_Tea", 1), 4);
}

TEST(InvigilationStore, NewPlanWithoutNameWritesNothingAndIdsFillGaps) {
    InvigilationSchool s;
    auto& db = s.builder.db();
    PlanStore store(db);
    InvigilationPlan p = s.plan();
    // A new plan needs a name: without one the save is cancelled, not failed, and no list row is
    // written.
    Status refused = store.save(p, "", kDay);
    EXPECT_TRUE(refused.cancelled());
    EXPECT_EQ(db.rowCount("JianKao_List"), 0);
    for (const char* name : {"一", "二", "三"}) {
        InvigilationPlan q = s.plan();
        ASSERT_TRUE(store.save(q, name, kDay).isOk());
    }
    // Removing 2 leaves a gap that freeId offers before 4.
    ASSERT_TRUE(store.remove(2).isOk());
    EXPECT_EQ(store.freeId(), 2);
    InvigilationPlan q = s.plan();
    // Plan 四 has the earliest creation date, kDay - 5, so the list puts it first though its id is
    // 2; 一 and 三 share kDay.
    ASSERT_TRUE(store.save(q, "四", kDay - 5).isOk());
    EXPECT_EQ(q.id, 2);
    // Listed by creation date: the newest id was created first.
    std::vector<std::string> names;
    for (const auto& row : store.list()) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"四", "一", "三"}));
}

TEST(InvigilationStore, CloneDropsPresetsKeepsTheRestAndDeleteCascades) {
    InvigilationSchool s;
    auto& db = s.builder.db();
    PlanStore store(db);
    InvigilationPlan p = richPlan(s);
    ASSERT_TRUE(store.save(p, "期末", kDay).isOk());
    // A stored "does not invigilate" marker travels with a clone.
    db.exec("INSERT INTO JianKao_RulerTeaIsPai(teaid, ispai, JianKaoID) VALUES(6, 1, 1)");
    // The clone takes the first free id, 2, the name with 副本 appended, and the given day as its
    // creation date.
    auto id = store.clone(1, kDay + 7);
    ASSERT_TRUE(id.isOk()) << id.message();
    EXPECT_EQ(*id, 2);
    EXPECT_EQ(db.queryText("SELECT JianKaoName FROM JianKao_List WHERE JianKaoID=2"), "期末 副本");
    EXPECT_EQ(db.queryText("SELECT CrtTime FROM JianKao_List WHERE JianKaoID=2"), dateText(kDay + 7));
    auto c = store.load(s.m, 2);
    ASSERT_TRUE(c.isOk());
    EXPECT_EQ(c->storedCells(), p.storedCells());
    EXPECT_EQ(c->rules, p.rules);
    EXPECT_EQ(c->avoid, p.avoid);
    EXPECT_EQ(c->preset[3], -1);  // presets are not copied
    EXPECT_EQ(c->preset[2], -1);
    EXPECT_EQ(c->preset[6], 0);   // ispai = 1 without a preset loads as 0
    EXPECT_EQ(c->isPai[6], 1);
    EXPECT_EQ(c->availableTeachers(), 5);

    // Removing plan 1 clears its rows from all seven tables while the clone still loads; a second
    // remove or a clone of the removed id fails.
    ASSERT_TRUE(store.remove(1).isOk());
    for (const char* t : {"JianKao_Room", "JianKao_Ruler", "JianKao_RulerTeaIsPai", "JianKao_RulerXorKe",
                          "JianKao_SelJiKe", "JianKao_SelRoom", "JianKao_Tea"})
        EXPECT_EQ(rows(db, t, 1), 0) << t;
    EXPECT_TRUE(store.load(s.m, 2).isOk());
    EXPECT_FALSE(store.remove(1).isOk());
    EXPECT_FALSE(store.clone(1, kDay).isOk());
}

// find tries the text as an id first: "1" is plan 1, while "12", with no plan 12, falls back to
// the name; after a rename the old name finds nothing, and an empty name is refused.
TEST(InvigilationStore, RenameAndFindByIdOrName) {
    InvigilationSchool s;
    PlanStore store(s.builder.db());
    InvigilationPlan p = s.plan();
    ASSERT_TRUE(store.save(p, "月考", kDay).isOk());
    ASSERT_TRUE(store.rename(1, "12").isOk());
    EXPECT_EQ(*store.find("1"), 1);
    EXPECT_EQ(*store.find("12"), 1);  // no plan 12: found by name
    EXPECT_FALSE(store.rename(1, "").isOk());
    EXPECT_FALSE(store.find("月考").isOk());
    InvigilationPlan q = s.plan();
    ASSERT_TRUE(store.save(q, "12", kDay).isOk());
    EXPECT_FALSE(store.find("12").isOk());  // two plans of that name
}

// Each hand-edited value is pulled into range on load: a need of 9 and a default of 7 become 3, -2
// becomes 0, a row for room 4, which does not exist, is ignored, and a rule value of 9 becomes 5.
TEST(InvigilationStore, ValuesFromAHandEditedFileAreBounded) {
    InvigilationSchool s;
    auto& db = s.builder.db();
    PlanStore store(db);
    InvigilationPlan p = s.plan();
    p.setPositions(1, 1, 2, {4, 6, 0});
    ASSERT_TRUE(store.save(p, "x", kDay).isOk());
    db.exec("UPDATE JianKao_SelRoom SET TeaNum=9 WHERE RoomID=1");
    db.exec("UPDATE JianKao_Room SET TeaNum=7 WHERE RoomID=1");
    db.exec("INSERT INTO JianKao_SelRoom(jiid, RoomID, JianKaoId, TeaNum) VALUES(1, 4, 1, 1)");
    db.exec("INSERT INTO JianKao_SelRoom(jiid, RoomID, JianKaoId, TeaNum) VALUES(1, 3, 1, -2)");
    db.exec("UPDATE JianKao_Ruler SET RulerVar=9 WHERE RulerID=0");
    // A fourth teacher in a cell replaces the third.
    for (int t : {1, 2, 3}) db.exec("INSERT INTO JianKao_Tea(SelJiKeId, RoomId, TeaID, JianKaoID) VALUES(1, 2, ?, 1)", t);
    auto q = store.load(s.m, 1);
    ASSERT_TRUE(q.isOk());
    EXPECT_EQ(q->need(1, 1), 3);
    EXPECT_EQ(q->room(1).defaultNeed, 3);
    EXPECT_EQ(q->need(1, 3), 0);
    EXPECT_EQ(q->roomCount(), 3);
    EXPECT_EQ(q->rules[0], 5);
    EXPECT_EQ(q->positions(1, 1, 2), (Positions{4, 6, 3}));
}

// A trigger that aborts inserting the marked cell's row makes the save fail part way; the stored
// cells, rules and change date must be as before, and the trigger's text must reach the message.
TEST(InvigilationStore, AFailingSaveLeavesTheStoredPlanWhole) {
    InvigilationSchool s;
    auto& db = s.builder.db();
    PlanStore store(db);
    InvigilationPlan p = richPlan(s);
    ASSERT_TRUE(store.save(p, "期中", kDay).isOk());
    db.execScript(
        "CREATE TRIGGER no_marks BEFORE INSERT ON JianKao_Tea WHEN NEW.IsNoPai=1 "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The changed rule and cell would show if any part of the failed save stayed.
    InvigilationPlan changed = p;
    changed.rules[1] = 0;
    changed.setPositions(1, 1, 1, {6, 0, 0});
    Status st = store.save(changed, "", kDay + 1);
    ASSERT_FALSE(st.isOk());
    EXPECT_NE(st.message().find("disk full"), std::string::npos);
    auto back = store.load(s.m, 1);
    ASSERT_TRUE(back.isOk());
    EXPECT_EQ(back->storedCells(), p.storedCells());
    EXPECT_EQ(back->rules, p.rules);
    EXPECT_EQ(db.queryText("SELECT ChnTime FROM JianKao_List"), dateText(kDay));
}

}  // namespace
}  // namespace karvela::invigilation
