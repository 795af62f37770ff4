// Ids with gaps: the open gives grades, classes, subjects and teachers the ids
// 1..n again, every table that names them follows, and the model and the
// engine are sized by the number of rows, not by the largest id.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/problem.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "session/session.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela::store {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// Every row that names a grade, class, subject or teacher, with the ids
// replaced by names: the same before and after a renumbering.
std::vector<std::string> namedRows(Database& db) {
    // This is an open subquery that turns a class id into grade name plus class name. Each query
    // appends the column holding the id and ")" to close it, so rows compare by names, which
    // survive renumbering.
    const char* kClass = "(SELECT j.jiname || b.banname FROM banbd b JOIN jibd j ON j.jiid=b.jiid WHERE b.banid=";
    const std::string queries[] = {
        std::string("SELECT 'class', ") + kClass + "x.banid) FROM banbd x",
        std::string("SELECT 'weekly', k.kemuname, ") + kClass + "x.banid), x.jieshu FROM kemujieshu x JOIN kemubd k ON k.kemuid=x.kemuid",
        std::string("SELECT 'assign', t.teaname, k.kemuname, ") + kClass +
            "x.banid), x.jieshu FROM renkebd x JOIN teabd t ON t.teaid=x.teaid JOIN kemubd k ON k.kemuid=x.keid",
        std::string("SELECT 'lesson', x.theday, x.thejie, t.teaname, k.kemuname, ") + kClass +
            "x.theban) FROM kechenbd x JOIN teabd t ON t.teaid=x.thetea JOIN kemubd k ON k.kemuid=x.theke",
        std::string("SELECT 'fixed', x.gudinname, x.theday, x.thejie, ") + kClass + "x.theban) FROM gudinbd x",
        std::string("SELECT 'subject pref', k.kemuname, ") + kClass +
            "x.banid), x.theday, x.thejie, x.teshu FROM teshuke x JOIN kemubd k ON k.kemuid=x.kemuid",
        "SELECT 'teacher pref', t.teaname, x.theday, x.thejie FROM teshutea x JOIN teabd t ON t.teaid=x.teaid",
        std::string("SELECT 'period cond', (SELECT kemuname FROM kemubd WHERE kemuid=x.KeId), ") + kClass +
            "x.BanId), (SELECT teaname FROM teabd WHERE teaid=x.TeaId), x.theJie, x.theNum FROM PaiOptJie x",
        std::string("SELECT 'day cond', (SELECT kemuname FROM kemubd WHERE kemuid=x.KeId), ") + kClass +
            "x.BanId), (SELECT teaname FROM teabd WHERE teaid=x.TeaId), x.theDay, x.theNum FROM PaiOptDay x",
        "SELECT 'pair', a.teaname, b.teaname FROM teaman m JOIN teawife w ON m.wmid=w.wmid"
        " JOIN teabd a ON a.teaid=m.man JOIN teabd b ON b.teaid=w.wife",
        "SELECT 'near', k.kemuname, x.NearId FROM KemuNearBd x JOIN kemubd k ON k.kemuid=x.KemuId",
        "SELECT 'apart', k.kemuname, x.XorId FROM KemuXorBd x JOIN kemubd k ON k.kemuid=x.KemuId",
    };
    std::vector<std::string> rows;
    for (const std::string& q : queries) {
        auto st = db.prepare(q);
        while (st.next()) {
            std::string row;
            // NULL prints as "∅" so that it differs from empty text, and "|" after each column
            // keeps neighbouring values from running together.
            for (int c = 0; c < st.columnCount(); ++c) row += (st.isNull(c) ? "∅" : st.text(c)) + "|";
            rows.push_back(row);
        }
    }
    // Sorting removes any dependence on row order, which can change when ids do.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The standard school with something in every table that names an id.
void fill(SchoolBuilder& b) {
    b.standardSchool();
    b.lesson(1, 1, 6, 1, 1).lesson(1, 2, 6, 2, 2).lesson(2, 1, 1, 3, 3).lesson(3, 4, 4, 2, 2);
    b.fixedFree(6, 5, 7, "班会").fixedFree(2, 5, 7, "班会");
    b.subjectPreference(2, 6, 1, 3, 2).subjectPreference(3, 0, 4, 1, 3).teacherPreference(1, 2, 2, 1);
    Database& db = b.db();
    db.execScript(
        "INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(1, 2, 6, NULL, 1, -2), (2, NULL, NULL, 3, 101, 1003);"
        "INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(1, 3, NULL, NULL, 0, -2), (2, NULL, NULL, 1, 5, 1000);"
        "INSERT INTO teaman(wmid, man) VALUES(1, 1); INSERT INTO teawife(wmid, wife) VALUES(1, 3);"
        "INSERT INTO KemuNearBd(KemuId, NearId) VALUES(1, 1), (3, 2);"
        "INSERT INTO KemuXorBd(KemuId, XorId) VALUES(2, 1), (3, 2);");
}

// One key change: in `table`, rows whose `key` equals `from` get `to`.
struct Move {
    const char* table;
    const char* key;
    int from, to;
};

struct Case {
    const char* name;
    std::vector<Move> moves;
};

// Moves an id the way a file with gaps would hold it: the relations cascade,
// the condition tables (which have none) are updated as their editor would.
void move(Database& db, const Move& m) {
    // The key is changed in the owning table. Rows in tables with foreign keys follow through
    // their cascades, as the comment above says.
    db.exec(std::string("UPDATE ") + m.table + " SET " + m.key + "=?1 WHERE " + m.key + "=?2", m.to, m.from);
    // Only classes, subjects and teachers appear in the condition tables. A grade move returns
    // after the key update.
    const char* column = std::string(m.table) == "banbd" ? "BanId" : std::string(m.table) == "kemubd" ? "KeId"
                         : std::string(m.table) == "teabd" ? "TeaId" : nullptr;
    if (!column) return;
    for (const char* t : {"PaiOptJie", "PaiOptDay"})
        db.exec(std::string("UPDATE ") + t + " SET " + column + "=?1 WHERE " + column + "=?2", m.to, m.from);
}

class IdRenumbering : public ::testing::TestWithParam<Case> {};

TEST_P(IdRenumbering, TheOpenRenumbersAndEverythingFollows) {
    TempHome home;
    SchoolBuilder b(home.path("gaps.kvx"));
    fill(b);
    // Both the named rows and the model are taken before any move, so they serve as the reference
    // a correct renumbering must reproduce.
    const std::vector<std::string> before = namedRows(b.db());
    model::SchoolModel original;
    model::actLoadTeaDataExecute(b.db(), original, false);
    for (const Move& m : GetParam().moves) move(b.db(), m);
    // An empty foreign_key_check shows the moves left no dangling reference before the file is
    // finished.
    ASSERT_EQ(b.db().queryText("PRAGMA foreign_key_check").value_or(""), "");
    const std::string file = b.finish();

    test::ScriptedPrompter prompter;
    session::Session s(prompter, home.dir());
    ASSERT_EQ(s.loadDataFile(file), file) << prompter.last();
    Database& db = *s.db();
    for (const char* table : {"jibd", "banbd", "kemubd", "teabd"}) {
        const std::string key = std::string(table) == "jibd"     ? "jiid"
                                : std::string(table) == "banbd"  ? "banid"
                                : std::string(table) == "kemubd" ? "kemuid"
                                                                 : "teaid";
        // The keys are unique. So a minimum of 1 and a maximum equal to the row count together
        // mean the ids are exactly 1..n with no gaps.
        EXPECT_EQ(db.queryInt("SELECT min(" + key + ") FROM " + table), 1) << table;
        EXPECT_EQ(db.queryInt("SELECT max(" + key + ") FROM " + table), db.rowCount(table)) << table;
    }
    EXPECT_EQ(namedRows(db), before);
    EXPECT_EQ(db.queryText("PRAGMA foreign_key_check").value_or(""), "");

    // The model and the problem are as large as the school, and nothing was dropped.
    model::SchoolModel m;
    model::actLoadTeaDataExecute(db, m, false);
    EXPECT_EQ(m.MaxBanID, 6);
    // Sized by the count plus one, 7 for 6 classes, rather than by the largest id such as 200001.
    EXPECT_EQ(m.BanName.size(), 7u);
    EXPECT_EQ(m.MaxJiID, 2);
    EXPECT_EQ(m.KemuJieshu.extent(1), 7u);
    EXPECT_EQ(m.RenKeNum, original.RenKeNum);
    // The classes keep their grades; renumbered classes run by grade.
    const bool classesMoved = std::any_of(GetParam().moves.begin(), GetParam().moves.end(),
                                          [](const Move& mv) { return std::string(mv.table) == "banbd"; });
    // Class ids may be reassigned, so the classes are compared as sorted sets of grade name plus
    // class name.
    std::vector<std::string> names, originalNames;
    for (int b = 1; b <= 6; ++b) {
        names.push_back(m.JiName[m.BanInJi[b]] + m.BanName[b]);
        originalNames.push_back(original.JiName[original.BanInJi[b]] + original.BanName[b]);
        // After a class move, the new ids are handed out grade by grade, so each class's grade is
        // at least the one before it.
        if (classesMoved && b > 1) {
            EXPECT_LE(m.BanInJi[b - 1], m.BanInJi[b]);
        }
    }
    std::sort(names.begin(), names.end());
    std::sort(originalNames.begin(), originalNames.end());
    EXPECT_EQ(names, originalNames);
    EXPECT_EQ(m.GudinKe.extent(0), 7u);
    auto problem = engine::assembleProblem(db, m, {});
    ASSERT_TRUE(problem) << problem.message();
    // 6 × 5 × 7 = 210 cells: the factor 6 is the class count, not the largest id of the file
    // before the open.
    EXPECT_EQ(problem->NCells, 6 * 5 * 7);
    EXPECT_EQ(problem->MaxBanID, 6);
    EXPECT_EQ(problem->conditions.KeJieMax.extent(0), 7u);
}

// Each case's moves run in order before the file is finished. The case name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Gaps, IdRenumbering,
    ::testing::Values(Case{"last_class_20000", {{"banbd", "banid", 6, 20000}}},
                      Case{"first_classes_far_apart", {{"banbd", "banid", 1, 200000}, {"banbd", "banid", 3, 70000}}},
                      Case{"grade", {{"jibd", "jiid", 1, 900}}},
                      Case{"subject_past_500", {{"kemubd", "kemuid", 2, 4000}}},
                      Case{"teachers_past_1000", {{"teabd", "teaid", 1, 5000}, {"teabd", "teaid", 3, 1001}}},
                      Case{"all_four", {{"banbd", "banid", 6, 9000}, {"jibd", "jiid", 2, 77}, {"kemubd", "kemuid", 1, 600},
                                        {"teabd", "teaid", 2, 3000}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A class whose id is 0 or negative cannot be renumbered: 0 means "every class"
// in the condition tables. The upgrade refuses and changes nothing.
TEST(IdRenumberingRefusal, AnIdThatIsNotPositiveIsRefused) {
    TempHome home;
    SchoolBuilder b(home.path("zero.kvx"));
    fill(b);
    b.db().execScript("UPDATE banbd SET banid=0 WHERE banid=4");
    const std::vector<std::string> before = namedRows(b.db());
    int step = 0;
    // The schema upgrade alone is called here. A failure must return the message below and leave
    // every row as it was.
    Status st = upgradeSchema(b.db(), step);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.message(), "数据文件中班级的编号有重复、空值或不是正整数，无法整理编号。");
    EXPECT_EQ(namedRows(b.db()), before);
    // Class 0 is still there, so the upgrade did not partly renumber before refusing.
    EXPECT_EQ(b.db().queryInt("SELECT count(*) FROM banbd WHERE banid=0"), 1);
}

// The engine runs on a school with a far class id (it used to size its cells by it).
TEST(IdRenumberingRefusal, ASchoolWithAFarClassIdSchedules) {
    TempHome home;
    SchoolBuilder b(home.path("far.kvx"));
    b.standardSchool();
    b.db().execScript("UPDATE banbd SET banid=200000 WHERE banid=6");
    const std::string file = b.finish();
    // The scheduling runs through the command-line tool on the file with class id 200000. It must
    // exit 0, and the result must pass "verify".
    const auto run = test::runCli({"schedule", file, "--seed", "3", "--stop-time-ms", "-1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto verified = test::runCli({"verify", file});
    EXPECT_EQ(verified.exitCode, 0) << verified.out;
    auto db = Database::open(file, Database::Mode::ReadOnlyAtRest);
    ASSERT_TRUE(db);
    // After the run, the largest class id is 6 and class 6, the former 200000, holds 14 lessons.
    // So the file was renumbered, and the schedule was written under the new id.
    EXPECT_EQ((*db)->queryInt("SELECT max(banid) FROM banbd"), 6);
    EXPECT_EQ((*db)->queryInt("SELECT count(*) FROM kechenbd WHERE theban=6"), 14);
}

}  // namespace
}  // namespace karvela::store
