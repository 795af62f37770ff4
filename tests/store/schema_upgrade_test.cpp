// The schema upgrade: what it creates, that it runs exactly once, and that the
// relations cascade the way the editors rely on.
#include <gtest/gtest.h>

#include "store/data_file.h"
#include "store/database.h"
#include "store/schema.h"
#include "common/text.h"
#include "support/temp_home.h"

namespace karvela::store {
namespace {

using test::TempHome;

std::unique_ptr<Database> freshBase(const std::string& path) {
    auto db = Database::open(path, Database::Mode::ReadWriteCreate);
    EXPECT_TRUE(db.isOk());
    EXPECT_TRUE(createBaseSchema(**db));
    return std::move(*db);
}

TEST(SchemaUpgrade, BringsTheBaseSchemaToTheCurrentLayout) {
    TempHome home;
    auto db = freshBase(home.path("a.kvx"));
    int step = 0;
    ASSERT_TRUE(upgradeSchema(*db, step));
    for (const char* t : {"kechenbd_list", "kechenbd_tmp", "roombd", "JianKao_List", "JianKao_Room", "JianKao_Ruler",
                          "JianKao_RulerTeaIsPai", "JianKao_RulerXorKe", "JianKao_SelJiKe", "JianKao_SelRoom",
                          "JianKao_Tea", "Z_Tea", "Z_Kemu", "Z_TeaMD", "Z_KemuMD", "KemuNearBd", "KemuXorBd",
                          "KemuColor"})
        EXPECT_TRUE(db->tableExists(t)) << t;
    const std::pair<const char*, const char*> columns[] = {
        {"kechenbd", "ishalf"},        {"kechenbd", "difid"},       {"kechenbd_list", "parentid"},
        {"kemubd", "roomid"},          {"kemubd", "kemuqz"},        {"kemubd", "jdyz"},
        {"timebd", "JieName"},         {"JianKao_SelRoom", "TeaNum"}, {"PrintSetting", "FontBold1"},
        {"PrintSetting", "FontItalicAll2"}, {"publictimebd", "timetxt"}, {"JianKao_RulerTeaIsPai", "jieshu"}};
    for (const auto& [table, column] : columns) EXPECT_TRUE(db->columnExists(table, column)) << table << "." << column;
    EXPECT_EQ(db->queryText("SELECT setVar FROM setting WHERE setName='场室'").value_or(""), "显示");
    EXPECT_EQ(db->queryText("PRAGMA foreign_key_check").value_or(""), "");
    EXPECT_EQ(step, upgrade_marker::kSubjectColours);
}

TEST(SchemaUpgrade, AnUpToDateFileExecutesNoDdlAndStaysTheSame) {
    TempHome home;
    auto db = freshBase(home.path("a.kvx"));
    int step = 0;
    ASSERT_TRUE(upgradeSchema(*db, step));
    db->execScript("INSERT INTO setting VALUES('x', 'y')");
    const int64_t version = db->schemaVersion();
    const int64_t settings = db->rowCount("setting");
    ASSERT_TRUE(upgradeSchema(*db, step));
    ASSERT_TRUE(upgradeSchema(*db, step));
    EXPECT_EQ(db->schemaVersion(), version);
    EXPECT_EQ(db->rowCount("setting"), settings);  // "场室" is inserted only with roombd
}

TEST(SchemaUpgrade, OldPeriodCountsBecomeTenthsExactlyOnce) {
    TempHome home;
    auto db = freshBase(home.path("old.kvx"));
    // An older file stored whole periods in a narrower column.
    db->execScript(
        "DROP TABLE kemujieshu;"
        "CREATE TABLE kemujieshu(kemuid integer REFERENCES kemubd(kemuid) ON UPDATE CASCADE ON DELETE CASCADE,"
        " banid integer REFERENCES banbd(banid) ON UPDATE CASCADE ON DELETE CASCADE, jieshu byte);"
        "INSERT INTO jibd VALUES(1, '初一'); INSERT INTO banbd VALUES(1, '1班', 1, 0);"
        "INSERT INTO kemubd VALUES(1, '语文', '语', 0, 0); INSERT INTO teabd VALUES(1, '王', '王', 0);"
        "INSERT INTO kemujieshu VALUES(1, 1, 5); INSERT INTO renkebd VALUES(0, 1, 1, 1, 4, 0);");
    int step = 0;
    ASSERT_TRUE(upgradeSchema(*db, step));
    EXPECT_EQ(db->queryInt("SELECT jieshu FROM kemujieshu"), 50);
    EXPECT_EQ(db->queryInt("SELECT jieshu FROM renkebd"), 40);
    EXPECT_TRUE(equalsNoCase(db->columnType("kemujieshu", "jieshu"), "integer"));
    ASSERT_TRUE(upgradeSchema(*db, step));
    EXPECT_EQ(db->queryInt("SELECT jieshu FROM kemujieshu"), 50);
    EXPECT_EQ(db->queryInt("SELECT jieshu FROM renkebd"), 40);
    // The rebuilt table still cascades.
    db->execScript("DELETE FROM banbd");
    EXPECT_EQ(db->rowCount("kemujieshu"), 0);
}

TEST(SchemaUpgrade, RelationsCascadeRenumberingAndDeletes) {
    TempHome home;
    auto db = freshBase(home.path("a.kvx"));
    int step = 0;
    ASSERT_TRUE(upgradeSchema(*db, step));
    db->execScript(
        "INSERT INTO daybd VALUES(1, '星期一');"
        "INSERT INTO jibd VALUES(1, '初一'); INSERT INTO banbd VALUES(1, '1班', 1, 0);"
        "INSERT INTO kemubd(kemuid, kemuname) VALUES(1, '语文'); INSERT INTO teabd VALUES(1, '王', '王', 0);"
        "INSERT INTO teabd VALUES(2, '李', '李', 0);"
        "INSERT INTO teaman VALUES(1, 1); INSERT INTO teawife VALUES(1, 2);"
        "INSERT INTO kechenbd(kechenid, theday, thejie, theban, thetea, theke) VALUES(1, 1, 1, 1, 1, 1);"
        "INSERT INTO kechenbd_list(tmpkbid, tmpkbname) VALUES(1, '代课');"
        "INSERT INTO kechenbd_tmp VALUES(1, 1, 1, 1, 1, 1, 0, 1);"
        "INSERT INTO Z_Tea VALUES(1, '组'); INSERT INTO Z_TeaMD VALUES(1, 2);");
    // Renumbering a teacher carries every reference with it.
    db->execScript("UPDATE teabd SET teaid=teaid+1000");
    EXPECT_EQ(db->queryInt("SELECT thetea FROM kechenbd"), 1001);
    EXPECT_EQ(db->queryInt("SELECT thetea FROM kechenbd_tmp"), 1001);
    EXPECT_EQ(db->queryInt("SELECT man FROM teaman"), 1001);
    EXPECT_EQ(db->queryInt("SELECT wife FROM teawife"), 1002);
    EXPECT_EQ(db->queryInt("SELECT TeaId FROM Z_TeaMD"), 1002);
    // The lessons carry a running number of their own.
    EXPECT_GT(db->queryInt("SELECT difid FROM kechenbd"), 0);
    // Deleting a grade empties its classes and everything that hangs on them.
    db->execScript("DELETE FROM jibd");
    EXPECT_EQ(db->rowCount("banbd"), 0);
    EXPECT_EQ(db->rowCount("kechenbd"), 0);
    EXPECT_EQ(db->rowCount("kechenbd_tmp"), 0);
    EXPECT_EQ(db->rowCount("kechenbd_list"), 1);
    db->execScript("DELETE FROM teabd");
    EXPECT_EQ(db->rowCount("teaman") + db->rowCount("teawife") + db->rowCount("Z_TeaMD"), 0);
}

TEST(SchemaUpgrade, TeacherPairsThatPointNowhereKeepTheirTableAsItWas) {
    TempHome home;
    auto db = freshBase(home.path("a.kvx"));
    db->execScript("INSERT INTO teaman VALUES(1, 99)");
    int step = 0;
    ASSERT_TRUE(upgradeSchema(*db, step));
    EXPECT_EQ(db->rowCount("teaman"), 1);
    EXPECT_EQ(db->queryInt("SELECT count(*) FROM pragma_foreign_key_list('teaman')"), 0);
    EXPECT_EQ(db->queryInt("SELECT count(*) FROM pragma_foreign_key_list('teawife')"), 1);
}

TEST(SchemaUpgrade, AFileWithoutTheBaseTablesFailsAtTheStepThatNeedsThem) {
    TempHome home;
    auto db = Database::open(home.path("plain.db"), Database::Mode::ReadWriteCreate);
    ASSERT_TRUE(db.isOk());
    (*db)->execScript("CREATE TABLE something(x)");
    int step = 0;
    Status st = upgradeSchema(**db, step);
    EXPECT_FALSE(st);
    EXPECT_EQ(step, upgrade_marker::kKemujieshuOpened);
    // Nothing of the upgrade stays behind.
    EXPECT_FALSE((*db)->tableExists("kechenbd_list"));
}

TEST(SchemaUpgrade, TheBaseTablesAndTheirColumnsAreChecked) {
    struct Case {
        const char* change;
        const char* refusal;  // "" when the file passes
    };
    const Case cases[] = {
        {"DROP TABLE PrintSetting", "数据文件中缺少表 PrintSetting，不是完整的Karvela数据文件。"},
        {"ALTER TABLE kechenbd RENAME COLUMN theban TO theclass", "数据文件中表 kechenbd 缺少字段 theban，不是完整的Karvela数据文件。"},
        {"ALTER TABLE userbd DROP COLUMN usertype", "数据文件中表 userbd 缺少字段 usertype，不是完整的Karvela数据文件。"},
        {"DROP TABLE setting; CREATE VIEW setting AS SELECT 1 AS setName, 2 AS setVar", "数据文件中缺少表 setting，不是完整的Karvela数据文件。"},
        // Names differ only in case, as older files have them; extra columns are the file's own.
        {"ALTER TABLE daybd RENAME TO d; ALTER TABLE d RENAME TO DAYBD; ALTER TABLE DAYBD RENAME COLUMN dayname TO DayName", ""},
        {"ALTER TABLE teabd ADD COLUMN phone text", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        TempHome home;
        auto db = freshBase(home.path("a.kvx"));
        db->execScript("PRAGMA foreign_keys=OFF");
        db->execScript(c.change);
        const std::string schemaBefore = *db->queryText("SELECT group_concat(sql, ';') FROM sqlite_schema");
        int step = 0;
        Status st = upgradeSchema(*db, step);
        if (*c.refusal) {
            ASSERT_FALSE(st);
            EXPECT_EQ(st.message(), c.refusal);
            EXPECT_EQ(*db->queryText("SELECT group_concat(sql, ';') FROM sqlite_schema"), schemaBefore);
        } else {
            EXPECT_TRUE(st) << st.message();
        }
    }
}


// The condition tables of an older file: 0 (and empty text) meant "none" and
// becomes NULL; a row naming a subject, class or teacher that is not there goes;
// the tables then cascade like every other relation. A second upgrade changes
// nothing.
TEST(SchemaUpgrade, ConditionRowsGetRelationsKeepingNoneAndDroppingOrphans) {
    TempHome home;
    auto db = freshBase(home.path("old.kvx"));
    db->execScript(
        "INSERT INTO jibd VALUES(1, '初一'); INSERT INTO banbd VALUES(1, '1班', 1, 0), (2, '2班', 1, 0);"
        "INSERT INTO kemubd(kemuid, kemuname) VALUES(1, '语文'), (2, '数学');"
        "INSERT INTO teabd VALUES(1, '王', '王', 0), (2, '李', '李', 0);"
        "INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES"
        " (1, 1, 0, 0, 1, 1000),"       // 语文 in every class
        " (2, 0, 0, 2, 2, -1),"         // 李
        " (3, 2, 2, NULL, 101, 1002),"  // 数学 in 2班
        " (4, 9, 0, 0, 1, 1),"          // a subject that is not there
        " (5, 1, 7, 0, 1, 1),"          // a class that is not there
        " (6, 0, 0, 8, 1, 1),"          // a teacher who is not there
        " (7, '', '', 1, 3, 1);"        // 王, written with empty texts
        "INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES"
        " (1, 2, 0, 0, 0, -2), (2, 0, 0, 1, 5, 1000), (3, 0, 0, -1, 5, 1000);");
    int step = 0;
    ASSERT_TRUE(upgradeSchema(*db, step));
    const char* jie = "SELECT group_concat(OptId || ':' || ifnull(KeId, '-') || '/' || ifnull(BanId, '-') || '/' ||"
                      " ifnull(TeaId, '-'), ' ') FROM (SELECT * FROM PaiOptJie ORDER BY OptId)";
    const char* day = "SELECT group_concat(OptId || ':' || ifnull(KeId, '-') || '/' || ifnull(BanId, '-') || '/' ||"
                      " ifnull(TeaId, '-'), ' ') FROM (SELECT * FROM PaiOptDay ORDER BY OptId)";
    EXPECT_EQ(db->queryText(jie).value_or(""), "1:1/-/- 2:-/-/2 3:2/2/- 7:-/-/1");
    EXPECT_EQ(db->queryText(day).value_or(""), "1:2/-/- 2:-/-/1");
    const std::pair<const char*, const char*> layouts[] = {{"PaiOptJie", "OptId,KeId,BanId,TeaId,theJie,theNum"},
                                                           {"PaiOptDay", "OptId,KeId,BanId,TeaId,theDay,theNum"}};
    for (const auto& [table, columns] : layouts) {
        EXPECT_EQ(db->queryInt("SELECT count(*) FROM pragma_foreign_key_list(?1) WHERE on_update='CASCADE' AND"
                               " on_delete='CASCADE' AND \"table\" IN ('kemubd', 'banbd', 'teabd')",
                               table),
                  3)
            << table;
        // The other columns and their order are kept.
        EXPECT_EQ(db->queryText("SELECT group_concat(name, ',') FROM pragma_table_info(?1)", table).value_or(""),
                  columns);
    }
    EXPECT_EQ(db->queryText("PRAGMA foreign_key_check").value_or(""), "");

    // Idempotent: nothing changes on the next open.
    const int64_t version = db->schemaVersion();
    const std::string rows = db->queryText(jie).value_or("") + db->queryText(day).value_or("");
    ASSERT_TRUE(upgradeSchema(*db, step));
    EXPECT_EQ(db->schemaVersion(), version);
    EXPECT_EQ(db->queryText(jie).value_or("") + db->queryText(day).value_or(""), rows);

    // Renumbering carries the rows, deleting removes them; "none" stays none.
    db->execScript("UPDATE teabd SET teaid=teaid+10; UPDATE banbd SET banid=banid+10");
    EXPECT_EQ(db->queryText(jie).value_or(""), "1:1/-/- 2:-/-/12 3:2/12/- 7:-/-/11");
    db->execScript("DELETE FROM kemubd WHERE kemuid=1; DELETE FROM teabd WHERE teaid=11");
    EXPECT_EQ(db->queryText(jie).value_or(""), "2:-/-/12 3:2/12/-");
    EXPECT_EQ(db->queryText(day).value_or(""), "1:2/-/-");
    // A row naming a teacher who is not there cannot be written any more.
    EXPECT_THROW(db->exec("INSERT INTO PaiOptDay(OptId, TeaId) VALUES(9, 99)"), DatabaseError);
}

// A failure while the condition tables are rebuilt takes every change of the
// upgrade back, the first table's rebuild and the second's cleaning included.
TEST(SchemaUpgrade, ConditionRowsStayAsTheyWereWhenTheUpgradeFails) {
    TempHome home;
    auto db = freshBase(home.path("old.kvx"));
    db->execScript(
        "INSERT INTO jibd VALUES(1, '初一'); INSERT INTO banbd VALUES(1, '1班', 1, 0);"
        "INSERT INTO kemubd(kemuid, kemuname) VALUES(1, '语文');"
        "INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(1, 1, 0, 0, 1, 1), (2, 5, 0, 0, 1, 1);"
        "INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(1, 1, 0, 0, 1, 1), (2, 5, 0, 0, 1, 1);"
        // The name the rebuild of PaiOptDay needs is taken.
        "CREATE TABLE PaiOptDay_upgrade_new(x)");
    const std::string before = *db->queryText("SELECT group_concat(sql, ';') FROM sqlite_schema");
    int step = 0;
    EXPECT_FALSE(upgradeSchema(*db, step));
    EXPECT_EQ(*db->queryText("SELECT group_concat(sql, ';') FROM sqlite_schema"), before);
    for (const char* table : {"PaiOptJie", "PaiOptDay"})
        EXPECT_EQ(db->queryText(std::string("SELECT group_concat(OptId || ':' || KeId || BanId || TeaId, ' ') FROM ") +
                                table)
                      .value_or(""),
                  "1:100 2:500")
            << table;
}

}  // namespace
}  // namespace karvela::store
