#include "store/schema.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "store/database.h"

namespace karvela::store {

namespace {

constexpr const char* kCascade = " ON UPDATE CASCADE ON DELETE CASCADE";

// The base tables as the shipped starting file carries them: the columns and
// relations that the upgrade adds are deliberately absent, so that every new
// file goes through the upgrade like any older file does.
constexpr const char* kBaseSchema = R"SQL(
CREATE TABLE daybd(dayid integer PRIMARY KEY, dayname text(50));
CREATE TABLE jieshu(mor integer, aft integer, nig integer);
CREATE TABLE timebd(jieid integer, jietime text(50));
CREATE TABLE publictimebd(beforjie integer, timestr text(50));
CREATE TABLE jibd(jiid integer PRIMARY KEY, jiname text(100));
CREATE TABLE banbd(banid integer PRIMARY KEY, banname text(100),
  jiid integer CONSTRAINT banbd_jiid REFERENCES jibd(jiid) ON UPDATE CASCADE ON DELETE CASCADE,
  islock integer);
CREATE TABLE gudinbd(gudinid integer, gudinname text(50), theday integer, thejie integer,
  theban integer CONSTRAINT gudinbd_theban REFERENCES banbd(banid) ON UPDATE CASCADE ON DELETE CASCADE);
CREATE TABLE kemubd(kemuid integer PRIMARY KEY, kemuname text(100), kemuname2 text(50),
  maxjie integer, lianpai integer);
CREATE TABLE kemujieshu(
  kemuid integer CONSTRAINT kemujieshu_kemuid REFERENCES kemubd(kemuid) ON UPDATE CASCADE ON DELETE CASCADE,
  banid integer CONSTRAINT kemujieshu_banid REFERENCES banbd(banid) ON UPDATE CASCADE ON DELETE CASCADE,
  jieshu integer);
CREATE TABLE teabd(teaid integer PRIMARY KEY, teaname text(50), teaname2 text(50), islock integer);
CREATE TABLE renkebd(difid integer,
  teaid integer CONSTRAINT renkebd_teaid REFERENCES teabd(teaid) ON UPDATE CASCADE ON DELETE CASCADE,
  banid integer CONSTRAINT renkebd_banid REFERENCES banbd(banid) ON UPDATE CASCADE ON DELETE CASCADE,
  keid integer CONSTRAINT renkebd_keid REFERENCES kemubd(kemuid) ON UPDATE CASCADE ON DELETE CASCADE,
  jieshu integer, heban integer);
CREATE TABLE teshuke(
  kemuid integer CONSTRAINT teshuke_kemuid REFERENCES kemubd(kemuid) ON UPDATE CASCADE ON DELETE CASCADE,
  banid integer CONSTRAINT teshuke_banid REFERENCES banbd(banid) ON UPDATE CASCADE ON DELETE CASCADE,
  theday integer, thejie integer, teshu integer);
CREATE TABLE teshutea(
  teaid integer CONSTRAINT teshutea_teaid REFERENCES teabd(teaid) ON UPDATE CASCADE ON DELETE CASCADE,
  theday integer, thejie integer, teshu integer);
CREATE TABLE PaiOpt(PaiItm integer, ItmVar integer);
CREATE TABLE PaiOptJie(OptId integer, KeId integer, BanId integer, TeaId integer, theJie integer, theNum integer);
CREATE TABLE PaiOptDay(OptId integer, KeId integer, BanId integer, TeaId integer, theDay integer, theNum integer);
CREATE TABLE teaman(wmid integer, man integer);
CREATE TABLE teawife(wmid integer, wife integer);
CREATE TABLE kechenbd(kechenid integer,
  theday integer CONSTRAINT kechenbd_theday REFERENCES daybd(dayid) ON UPDATE CASCADE ON DELETE CASCADE,
  thejie integer,
  theban integer CONSTRAINT kechenbd_theban REFERENCES banbd(banid) ON UPDATE CASCADE ON DELETE CASCADE,
  thetea integer CONSTRAINT kechenbd_thetea REFERENCES teabd(teaid) ON UPDATE CASCADE ON DELETE CASCADE,
  theke integer CONSTRAINT kechenbd_theke REFERENCES kemubd(kemuid) ON UPDATE CASCADE ON DELETE CASCADE,
  teshu integer);
CREATE TABLE setting(setName text(50), setVar text(255));
CREATE TABLE userbd(userid integer, username text(50), password text(255), usertype integer);
CREATE TABLE PrintSetting(FontName1 text(50), FontName2 text(50), FontNameAll1 text(50), FontNameAll2 text(50),
  FontSize1 integer, FontSize2 integer, FontSizeAll1 integer, FontSizeAll2 integer,
  Paper text(10), PaperAll text(10), TimeHead text(50), BottomText text(50));
)SQL";

// ---- table rebuilds ------------------------------------------------------------
// SQLite cannot add a relation or change a column's type with ALTER TABLE; such a
// step rebuilds the table: create the new layout under a temporary name, copy the
// rows, drop the old table, rename. Foreign keys are off for the whole upgrade
// (it runs in one transaction), so dropping the old table cascades nothing.

struct ColumnDef {
    std::string name;
    std::string type;
    bool primaryKey = false;
};

struct ForeignKeyDef {
    std::string name;
    std::string column;
    std::string table;
    std::string refColumn;
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;
    std::vector<ForeignKeyDef> foreignKeys;
};

TableDef readTable(Database& db, const std::string& table) {
    TableDef def{table, {}, {}};
    auto cols = db.prepare("SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid");
    cols.bind(1, table);
    while (cols.next()) def.columns.push_back({cols.text(0), cols.text(1), cols.integer(2) > 0});
    if (def.columns.empty()) throw DatabaseError("no such table: " + table);
    auto fks = db.prepare("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?1) ORDER BY id, seq");
    fks.bind(1, table);
    // Relation names are not kept by SQLite's catalogue; rebuilt ones are named table_column.
    while (fks.next()) def.foreignKeys.push_back({table + "_" + fks.text(0), fks.text(0), fks.text(1), fks.text(2)});
    return def;
}

bool hasForeignKey(const TableDef& def, const std::string& column, const std::string& table) {
    for (const auto& fk : def.foreignKeys)
        if (equalsNoCase(fk.column, column) && equalsNoCase(fk.table, table)) return true;
    return false;
}

std::string createStatement(const TableDef& def, const std::string& name) {
    std::string sql = "CREATE TABLE " + quoteIdentifier(name) + "(";
    bool first = true;
    for (const auto& c : def.columns) {
        if (!first) sql += ", ";
        first = false;
        sql += quoteIdentifier(c.name) + " " + c.type;
        if (c.primaryKey) sql += equalsNoCase(c.type, "INTEGER") ? " PRIMARY KEY AUTOINCREMENT" : " PRIMARY KEY";
    }
    for (const auto& fk : def.foreignKeys) {
        sql += ", ";
        sql += "CONSTRAINT " + quoteIdentifier(fk.name) + " FOREIGN KEY(" + quoteIdentifier(fk.column) + ") REFERENCES " + quoteIdentifier(fk.table) + "(" +
               quoteIdentifier(fk.refColumn) + ")" + kCascade;
    }
    return sql + ")";
}

// Rebuilds `def.name` with the layout `def`; `selectList` gives the values of the
// new columns from the old table (in the new column order).
void rebuildTable(Database& db, const TableDef& def, const std::string& selectList) {
    const std::string temp = def.name + "_upgrade_new";
    db.execScript(createStatement(def, temp));
    std::string columns;
    for (const auto& c : def.columns) {
        if (!columns.empty()) columns += ", ";
        columns += quoteIdentifier(c.name);
    }
    db.execScript("INSERT INTO " + quoteIdentifier(temp) + "(" + columns + ") SELECT " + selectList + " FROM " +
                  quoteIdentifier(def.name));
    db.execScript("DROP TABLE " + quoteIdentifier(def.name));
    db.execScript("ALTER TABLE " + quoteIdentifier(temp) + " RENAME TO " + quoteIdentifier(def.name));
}

std::string plainSelectList(const TableDef& def) {
    std::string list;
    for (const auto& c : def.columns) {
        if (!list.empty()) list += ", ";
        list += quoteIdentifier(c.name);
    }
    return list;
}

// "Opening" a table the way the upgrade does: it must exist.
void requireTable(Database& db, const std::string& table) {
    if (!db.tableExists(table)) throw DatabaseError("no such table: " + table);
}

// Adds the relation `column` -> `refTable`(`refColumn`) to `table` unless it is
// there. Like the original ALTER ... ADD CONSTRAINT, it is not added when rows
// already break it (the caller ignores that case).
bool addRelation(Database& db, const std::string& table, const std::string& name, const std::string& column,
                 const std::string& refTable, const std::string& refColumn) {
    TableDef def = readTable(db, table);
    if (hasForeignKey(def, column, refTable)) return false;
    const std::string orphans = "SELECT count(*) FROM " + quoteIdentifier(table) + " WHERE " +
                                quoteIdentifier(column) + " IS NOT NULL AND " + quoteIdentifier(column) +
                                " NOT IN (SELECT " + quoteIdentifier(refColumn) + " FROM " +
                                quoteIdentifier(refTable) + ")";
    if (db.queryInt(orphans) > 0) return false;
    std::string select = plainSelectList(def);
    def.foreignKeys.push_back({name, column, refTable, refColumn});
    rebuildTable(db, def, select);
    return true;
}

std::string relation(const std::string& name, const std::string& column, const std::string& refTable,
                     const std::string& refColumn) {
    return "CONSTRAINT " + name + " FOREIGN KEY(" + column + ") REFERENCES " + refTable + "(" + refColumn + ")" +
           kCascade;
}

// A condition row names a subject (in a class, or every class) or a teacher;
// 0 or an empty text has always meant "none" (for a class: every class). Such
// values become NULL, the value a relation allows for "none"; rows naming an id
// that does not exist are deleted (they named nothing any reader could use);
// then the table is rebuilt with cascading relations, so that renumbering or
// deleting a subject, class or teacher carries or removes its conditions. A
// table that has the three relations is left as it is.
void addConditionRelations(Database& db, const std::string& table) {
    struct Ref {
        const char* column;
        const char* refTable;
        const char* refColumn;
    };
    static constexpr Ref refs[] = {{"KeId", "kemubd", "kemuid"}, {"BanId", "banbd", "banid"}, {"TeaId", "teabd", "teaid"}};
    if (!db.tableExists(table)) return;
    TableDef def = readTable(db, table);
    bool complete = true;
    for (const Ref& r : refs) {
        if (!db.columnExists(table, r.column) || !db.tableExists(r.refTable)) return;
        complete = complete && hasForeignKey(def, r.column, r.refTable);
    }
    if (complete) return;
    const std::string t = quoteIdentifier(table);
    for (const Ref& r : refs) {
        const std::string c = quoteIdentifier(r.column);
        db.execScript("UPDATE " + t + " SET " + c + "=NULL WHERE " + c + "=0 OR trim(CAST(" + c + " AS TEXT))=''");
    }
    for (const Ref& r : refs) {
        const std::string c = quoteIdentifier(r.column);
        db.execScript("DELETE FROM " + t + " WHERE " + c + " IS NOT NULL AND " + c + " NOT IN (SELECT " +
                      quoteIdentifier(r.refColumn) + " FROM " + quoteIdentifier(r.refTable) + ")");
    }
    const std::string select = plainSelectList(def);
    for (const Ref& r : refs)
        if (!hasForeignKey(def, r.column, r.refTable))
            def.foreignKeys.push_back({table + "_" + r.column, r.column, r.refTable, r.refColumn});
    rebuildTable(db, def, select);
}

bool isIntegerType(const std::string& type) { return equalsNoCase(type, "INTEGER") || equalsNoCase(type, "INT"); }

// ---- contiguous ids ------------------------------------------------------------
// Grades, classes, subjects and teachers are indexed by their ids in memory, so
// the ids must run 1..n (their editors save them so). A file whose ids have gaps
// is renumbered here: each id becomes its rank in the order the editor shows
// (classes by grade, then by id; the others by id), and every column that holds
// such an id follows. The upgrade runs with foreign keys off,
// so no cascade fires: the renumbering updates every declared reference itself
// (read from the catalogue, whatever its ON UPDATE action) and the references
// that carry no relation (the condition tables, the teacher pairs).

struct KeyTable {
    const char* table;
    const char* key;
    const char* order;  // the order the new ids follow
    const char* what;   // the kind of row, in the messages
    std::vector<std::pair<const char*, const char*>> undeclared;  // (table, column) without a relation
};

const std::vector<KeyTable>& keyTables() {
    static const std::vector<KeyTable> tables = {
        {"jibd", "jiid", "jiid", "年级", {}},
        // Classes run by grade, then by their old order (grades are renumbered first).
        {"banbd", "banid", "jiid, banid", "班级", {{"PaiOptJie", "BanId"}, {"PaiOptDay", "BanId"}}},
        {"kemubd",
         "kemuid",
         "kemuid",
         "科目",
         {{"PaiOptJie", "KeId"},
          {"PaiOptDay", "KeId"},
          {"KemuNearBd", "KemuId"},
          {"KemuXorBd", "KemuId"},
          {"KemuColor", "KemuId"},
          {"JianKao_RulerXorKe", "kemuid"}}},
        {"teabd",
         "teaid",
         "teaid",
         "教师",
         {{"PaiOptJie", "TeaId"}, {"PaiOptDay", "TeaId"}, {"teaman", "man"}, {"teawife", "wife"}}},
    };
    return tables;
}

// Every (table, column) that refers to `key` of `table`: the declared relations
// of every table, then the undeclared ones that exist in this file.
std::vector<std::pair<std::string, std::string>> referencesTo(Database& db, const KeyTable& key) {
    std::vector<std::pair<std::string, std::string>> refs;
    auto add = [&](const std::string& t, const std::string& c) {
        for (const auto& [t2, c2] : refs)
            if (equalsNoCase(t, t2) && equalsNoCase(c, c2)) return;
        refs.emplace_back(t, c);
    };
    std::vector<std::string> tables;
    {
        auto st = db.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
        while (st.next()) tables.push_back(st.text(0));
    }
    for (const std::string& t : tables) {
        auto fks = db.prepare("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?1)");
        fks.bind(1, t);
        while (fks.next())
            if (equalsNoCase(fks.text(1), key.table) && (fks.isNull(2) || equalsNoCase(fks.text(2), key.key)))
                add(t, fks.text(0));
    }
    for (const auto& [t, c] : key.undeclared)
        if (db.columnExists(t, c)) add(t, c);
    return refs;
}

void renumberKeys(Database& db, const KeyTable& key) {
    if (!db.tableExists(key.table)) return;
    const std::string table = quoteIdentifier(key.table), id = quoteIdentifier(key.key);
    const int64_t rows = db.queryInt("SELECT count(*) FROM " + table);
    const int64_t valid = db.queryInt("SELECT count(DISTINCT " + id + ") FROM " + table + " WHERE typeof(" + id +
                                      ")='integer' AND " + id + ">0");
    // 0 and empty ids mean "every class" or "none" in the tables that refer to
    // them, so such an id cannot be given a number without changing meaning.
    if (valid != rows)
        throw DatabaseError(std::string("数据文件中") + key.what + "的编号有重复、空值或不是正整数，无法整理编号。");
    // Ids that already run 1..n stay as they are, whatever their order.
    if (rows == 0 || db.queryInt("SELECT max(" + id + ") FROM " + table) == rows) return;

    db.execScript("DROP TABLE IF EXISTS temp.karvela_id_map");
    db.execScript("CREATE TEMP TABLE karvela_id_map(old integer PRIMARY KEY, new integer)");
    db.execScript("INSERT INTO temp.karvela_id_map(old, new) SELECT " + id + ", row_number() OVER (ORDER BY " + key.order +
                  ") FROM " + table);
    for (const auto& [t, c] : referencesTo(db, key)) {
        if (equalsNoCase(t, key.table)) continue;
        const std::string col = quoteIdentifier(c);
        db.execScript("UPDATE " + quoteIdentifier(t) + " SET " + col +
                      "=(SELECT new FROM temp.karvela_id_map WHERE old=" + quoteIdentifier(t) + "." + col + ") WHERE " +
                      col + " IN (SELECT old FROM temp.karvela_id_map WHERE old<>new)");
    }
    // Through the negatives, so that no new id meets an old one on its way.
    db.execScript("UPDATE " + table + " SET " + id + "=-" + id);
    db.execScript("UPDATE " + table + " SET " + id + "=(SELECT new FROM temp.karvela_id_map WHERE old=-" + table +
                  "." + id + ")");
    db.execScript("DROP TABLE temp.karvela_id_map");
}

// The tables and columns of kBaseSchema, read once from an in-memory database
// built from it, so the check never drifts from the schema itself.
struct BaseTable {
    std::string name;
    std::vector<std::string> columns;
};

const std::vector<BaseTable>& baseTables() {
    static const std::vector<BaseTable> tables = [] {
        std::vector<BaseTable> out;
        auto db = Database::open(":memory:", Database::Mode::ReadWriteCreate);
        if (!db) throw DatabaseError(db.message());
        (*db)->execScript(kBaseSchema);
        auto names = (*db)->prepare("SELECT name FROM sqlite_schema WHERE type='table' ORDER BY rowid");
        while (names.next()) out.push_back({names.text(0), {}});
        for (auto& t : out) {
            auto cols = (*db)->prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
            cols.bind(1, t.name);
            while (cols.next()) t.columns.push_back(cols.text(0));
        }
        return out;
    }();
    return tables;
}

}  // namespace

Status checkBaseTables(Database& db) {
    try {
        for (const BaseTable& table : baseTables()) {
            std::vector<std::string> present;
            auto cols = db.prepare(
                "SELECT name FROM pragma_table_info(?1) WHERE EXISTS(SELECT 1 FROM sqlite_schema"
                " WHERE type='table' AND name=?1 COLLATE NOCASE) ORDER BY cid");
            cols.bind(1, table.name);
            while (cols.next()) present.push_back(cols.text(0));
            if (present.empty())
                return refuse("数据文件中缺少表 " + table.name + "，不是完整的Karvela数据文件。");
            for (const auto& column : table.columns) {
                bool found = false;
                for (const auto& p : present) found = found || equalsNoCase(p, column);
                if (!found)
                    return refuse("数据文件中表 " + table.name + " 缺少字段 " + column +
                                  "，不是完整的Karvela数据文件。");
            }
        }
    } catch (const DatabaseError& e) {
        return refuse(e.what());
    }
    return Status::ok();
}

Status createBaseSchema(Database& db) {
    return db.transaction([&] { db.execScript(kBaseSchema); });
}

Status upgradeSchema(Database& db, int& loadStep) {
    using namespace upgrade_marker;
    // The base tables are checked where the upgrade first opens one of them.
    loadStep = kKemujieshuOpened;
    KARVELA_TRY(checkBaseTables(db));
    // Foreign keys cannot be switched inside a transaction; the rebuilds need them off.
    try {
        db.setForeignKeys(false);
    } catch (const DatabaseError& e) {
        return refuse(e.what());
    }
    Status st = db.transaction([&] {
        // 1, 2: the relations of the teacher pairs.
        if (db.tableExists("teaman") && db.tableExists("teabd"))
            addRelation(db, "teaman", "relation1001", "man", "teabd", "teaid");
        if (db.tableExists("teawife") && db.tableExists("teabd"))
            addRelation(db, "teawife", "relation1002", "wife", "teabd", "teaid");

        // 3: period counts in tenths.
        loadStep = kKemujieshuOpened;
        requireTable(db, "kemujieshu");
        TableDef kemujieshu = readTable(db, "kemujieshu");
        loadStep = kKemujieshuChecked;
        if (kemujieshu.columns.size() >= 3 && !isIntegerType(kemujieshu.columns[2].type)) {
            const std::string jieshuColumn = kemujieshu.columns[2].name;
            std::string select;
            for (std::size_t i = 0; i < kemujieshu.columns.size(); ++i) {
                if (!select.empty()) select += ", ";
                select += i == 2 ? "CAST(round(" + quoteIdentifier(jieshuColumn) + "*10) AS INTEGER)"
                                 : quoteIdentifier(kemujieshu.columns[i].name);
            }
            kemujieshu.columns[2].type = "integer";
            rebuildTable(db, kemujieshu, select);
            db.execScript("UPDATE renkebd SET jieshu=jieshu*10");
        }

        // 4: half lessons.
        loadStep = kKechenbdOpened;
        requireTable(db, "kechenbd");
        loadStep = kKechenbdChecked;
        if (!db.columnExists("kechenbd", "ishalf")) db.execScript("ALTER TABLE kechenbd ADD COLUMN ishalf integer");

        // 5, 6: temporary timetables.
        loadStep = kTemporaryTimetables;
        if (!db.tableExists("kechenbd_list")) {
            db.execScript(
                "CREATE TABLE kechenbd_list(tmpkbid integer PRIMARY KEY, tmpkbname text(50), begintime datetime,"
                " endtime datetime, chntime datetime, parentid integer)");
            db.execScript("CREATE TABLE kechenbd_tmp(kechenid integer, theday byte, thejie byte, theban integer,"
                          " thetea integer, theke integer, ishalf integer, tmpkbid integer, " +
                          relation("kechenbd_tmpDayId", "theDay", "daybd", "dayid") + ", " +
                          relation("kechenbd_tmpBanId", "theBan", "banbd", "banid") + ", " +
                          relation("kechenbd_tmpTeaId", "theTea", "teabd", "teaid") + ", " +
                          relation("kechenbd_tmpKeId", "theKe", "kemubd", "kemuid") + ", " +
                          relation("kechenbd_tmpkbid", "tmpkbid", "kechenbd_list", "tmpkbid") + ")");
        }
        if (!db.columnExists("kechenbd_list", "parentid"))
            db.execScript("ALTER TABLE kechenbd_list ADD COLUMN parentid integer");

        // 7: shared rooms; subjects are bound to rooms from now on.
        if (!db.columnExists("kemubd", "roomid")) {
            db.execScript("ALTER TABLE kemubd ADD COLUMN roomid integer");
            db.execScript("CREATE TABLE roombd(roomid integer, roomname text(50), roomnum integer, roomsize integer)");
            db.exec("INSERT INTO setting(setName, setVar) VALUES(?1, ?2)", "场室", "显示");
        }
        // 8, 9: period names, subject weights.
        if (!db.columnExists("timebd", "JieName")) db.execScript("ALTER TABLE timebd ADD COLUMN JieName text(255)");
        if (!db.columnExists("kemubd", "kemuqz")) db.execScript("ALTER TABLE kemubd ADD COLUMN kemuqz integer");

        // 10, 11: invigilation.
        loadStep = kInvigilation;
        if (!db.tableExists("JianKao_List")) {
            db.execScript(
                "CREATE TABLE JianKao_List(JianKaoID integer PRIMARY KEY, JianKaoName text(50), CrtTime datetime,"
                " ChnTime datetime)");
            db.execScript("CREATE TABLE JianKao_Room(RoomID integer, RoomName text(50), TeaNum integer,"
                          " JianKaoID integer, " +
                          relation("JianKao_Room_JianKaoID", "JianKaoID", "JianKao_List", "JianKaoID") + ")");
            db.execScript("CREATE TABLE JianKao_Ruler(RulerID integer, RulerVar integer, JianKaoID integer, " +
                          relation("JianKao_Ruler_JianKaoID", "JianKaoID", "JianKao_List", "JianKaoID") + ")");
            db.execScript("CREATE TABLE JianKao_RulerTeaIsPai(teaid integer, ispai integer, JianKaoID integer, " +
                          relation("JianKao_RulerTeaIsPai_JianKaoID", "JianKaoID", "JianKao_List", "JianKaoID") +
                          ", " + relation("JianKao_RulerTeaIsPai_TeaID", "teaid", "teabd", "teaid") + ")");
            db.execScript("CREATE TABLE JianKao_RulerXorKe(kemuid integer, JianKaoID integer, " +
                          relation("JianKao_RulerXorKe_JianKaoID", "JianKaoID", "JianKao_List", "JianKaoID") + ")");
            db.execScript(
                "CREATE TABLE JianKao_SelJiKe(SelJiKeId integer, jiid integer, kemuid integer, theDate datetime,"
                " FromTime datetime, ToTime datetime, JianKaoID integer, " +
                relation("JianKao_SelJiKe_JianKaoID", "JianKaoID", "JianKao_List", "JianKaoID") + ", " +
                relation("JianKao_SelJiKe_jiid", "jiid", "jibd", "jiid") + ", " +
                relation("JianKao_SelJiKe_kemuid", "kemuid", "kemubd", "kemuid") + ")");
            db.execScript("CREATE TABLE JianKao_SelRoom(jiid integer, RoomID integer, JianKaoId integer, " +
                          relation("JianKao_SelRoom_JianKaoID", "JianKaoId", "JianKao_List", "JianKaoID") + ", " +
                          relation("JianKao_SelRoom_jiid", "jiid", "jibd", "jiid") + ")");
            db.execScript(
                "CREATE TABLE JianKao_Tea(SelJiKeId integer, RoomId integer, TeaID integer, JianKaoID integer,"
                " IsNoPai integer, " +
                relation("JianKao_Tea_JianKaoID", "JianKaoID", "JianKao_List", "JianKaoID") + ", " +
                relation("JianKao_Tea_TeaID", "TeaID", "teabd", "teaid") + ")");
        }
        if (!db.columnExists("JianKao_SelRoom", "TeaNum")) {
            db.execScript("ALTER TABLE JianKao_SelRoom ADD COLUMN TeaNum integer");
            db.execScript(
                "UPDATE JianKao_SelRoom SET TeaNum=(SELECT JianKao_Room.TeaNum FROM JianKao_Room"
                " WHERE JianKao_Room.RoomId=JianKao_SelRoom.RoomId)"
                " WHERE EXISTS(SELECT 1 FROM JianKao_Room WHERE JianKao_Room.RoomId=JianKao_SelRoom.RoomId)");
        }

        // 12: teacher and subject groups.
        loadStep = kGroups;
        if (!db.tableExists("Z_Tea")) {
            db.execScript("CREATE TABLE Z_Tea(ZId integer PRIMARY KEY, ZMC text(50))");
            db.execScript("CREATE TABLE Z_Kemu(ZId integer PRIMARY KEY, ZMC text(50))");
            db.execScript("CREATE TABLE Z_TeaMD(ZId integer, TeaId integer, " +
                          relation("Z_Tea_TeaId", "TeaId", "teabd", "teaid") + ", " +
                          relation("Z_Tea_ZId", "ZId", "Z_Tea", "ZId") + ")");
            db.execScript("CREATE TABLE Z_KemuMD(ZId integer, KemuId integer, " +
                          relation("Z_Kemu_TeaId", "KemuId", "kemubd", "kemuid") + ", " +
                          relation("Z_Kemu_ZId", "ZId", "Z_Kemu", "ZId") + ")");
        }

        // 13: same pace in a grade.
        if (!db.columnExists("kemubd", "jdyz")) db.execScript("ALTER TABLE kemubd ADD COLUMN jdyz integer");

        // 14: a running number for every lesson (SQLite's autoincrement key).
        if (!db.columnExists("kechenbd", "difid")) {
            TableDef kechenbd = readTable(db, "kechenbd");
            std::string select = plainSelectList(kechenbd);
            kechenbd.columns.push_back({"difid", "INTEGER", true});
            rebuildTable(db, kechenbd, select + ", NULL");
        }

        // 15: adjacency conditions. TimeHead and BottomText were widened to 255
        // characters here; SQLite's text columns have no width, so nothing is to do.
        if (!db.tableExists("KemuNearBd"))
            db.execScript("CREATE TABLE KemuNearBd(KemuId integer, NearId integer, " +
                          relation("KemuNearBd_KemuId", "KemuId", "kemubd", "kemuid") + ")");

        // 16, 17: print styles, public activity times.
        if (!db.columnExists("PrintSetting", "FontBold1")) {
            for (const char* column : {"FontBold1", "FontBold2", "FontBoldAll1", "FontBoldAll2", "FontItalic1",
                                       "FontItalic2", "FontItalicAll1", "FontItalicAll2"})
                db.execScript(std::string("ALTER TABLE PrintSetting ADD COLUMN ") + column + " integer");
        }
        if (!db.columnExists("publictimebd", "timetxt"))
            db.execScript("ALTER TABLE publictimebd ADD COLUMN timetxt text(255)");

        // 18, 19: exclusion conditions, subject colours.
        if (!db.tableExists("KemuXorBd"))
            db.execScript("CREATE TABLE KemuXorBd(KemuId integer, XorId integer, " +
                          relation("KemuXorBd_KemuId", "KemuId", "kemubd", "kemuid") + ")");
        loadStep = kSubjectColours;
        if (!db.tableExists("KemuColor"))
            db.execScript("CREATE TABLE KemuColor(KemuId integer, KemuColor integer, " +
                          relation("KemuColor_KemuId", "KemuId", "kemubd", "kemuid") + ")");

        // 20: invigilation counts per teacher.
        if (!db.columnExists("JianKao_RulerTeaIsPai", "jieshu"))
            db.execScript("ALTER TABLE JianKao_RulerTeaIsPai ADD COLUMN jieshu integer");

        // Ids of grades, classes, subjects and teachers run 1..n.
        for (const KeyTable& key : keyTables()) renumberKeys(db, key);

        // Last: the condition tables get relations to the subjects, classes and
        // teachers they name, after the renumbering so the ids they keep are final.
        for (const char* table : {"PaiOptJie", "PaiOptDay"}) addConditionRelations(db, table);
    });
    try {
        db.setForeignKeys(true);
    } catch (const DatabaseError& e) {
        if (st) st = refuse(e.what());
    }
    return st;
}

}  // namespace karvela::store
