// A process killed at any moment of a save or of an open leaves a file that
// opens and holds either the old or the new contents of every table, never a
// mix. The kills come at random moments across the measured length of the
// operation, many times over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>

#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using store::Database;
using test::readFileBytes;
using test::SchoolBuilder;
using test::TempHome;
using test::writeFileBytes;

// Every user table's rows, each row rendered as text, sorted.
using Snapshot = std::map<std::string, std::vector<std::string>>;

// Lists user tables, leaving out SQLite's internal ones. Each row is rendered as columns joined by
// "|", with NULL as "∅" so it differs from empty text. Rows are sorted so the comparison ignores
// physical row order, which renumbering changes.
Snapshot snapshot(Database& db) {
    Snapshot snap;
    std::vector<std::string> tables;
    auto list = db.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
    while (list.next()) tables.push_back(list.text(0));
    for (const auto& t : tables) {
        // The table name comes from the catalogue and is quoted before being put into SQL.
        auto rows = db.prepare("SELECT * FROM " + store::quoteIdentifier(t));
        auto& out = snap[t];
        while (rows.next()) {
            std::string row;
            for (int c = 0; c < rows.columnCount(); ++c) row += (rows.isNull(c) ? "∅" : rows.text(c)) + "|";
            out.push_back(row);
        }
        std::sort(out.begin(), out.end());
    }
    return snap;
}

// Opens the file directly, so it must already carry the SQLite header.
Snapshot snapshotOf(const std::string& path) {
    auto db = Database::open(path);
    EXPECT_TRUE(db.isOk()) << db.message();
    return snapshot(**db);
}

// Runs `work` in a child process and kills it after `delay`; returns whether the
// child finished on its own before the kill.
bool runAndKill(const std::function<void()>& work, std::chrono::microseconds delay) {
    pid_t child = ::fork();
    if (child == 0) {
        // Only the child runs work. _exit then skips the exit handlers and stdio buffers copied
        // from the test process.
        work();
        ::_exit(0);
    }
    // Splits microseconds into seconds and nanoseconds: 1500000 us gives 1 s and 500000000 ns.
    timespec ts{static_cast<time_t>(delay.count() / 1000000), static_cast<long>((delay.count() % 1000000) * 1000)};
    ::nanosleep(&ts, nullptr);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // True only when the child exited normally before the kill; a killed child reports a signal
    // instead.
    return WIFEXITED(status);
}

std::chrono::microseconds measure(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

void fillSchool(SchoolBuilder& b) {
    b.standardSchool();
    // One transaction for the bulk inserts. The modulo arguments cycle over small id ranges.
    b.db().execScript("BEGIN");
    for (int i = 0; i < 1200; ++i) b.lesson(1 + i % 5, 1 + i % 7, 1 + i % 6, 1 + i % 3, 1 + i % 3);
    for (int c = 1; c <= 6; ++c) b.fixedFree(c, 5, 7, "班会");
    b.db().execScript("COMMIT");
}

// A save as the editors make it: renumber every class through the cascades
// (ids 1..n again, in reverse order), drop one subject's periods, and rewrite
// the lessons.
void save(const std::string& path) {
    auto db = Database::open(path);
    // Every change sits in one transaction, so a kill before the commit must roll back completely.
    Status st = (*db)->transaction([&] {
        (*db)->execScript("UPDATE banbd SET banid=banid+10000");
        (*db)->execScript("UPDATE banbd SET banid=10007-banid");
        (*db)->execScript("DELETE FROM kemujieshu WHERE kemuid=3");
        (*db)->execScript("DELETE FROM kechenbd");
        auto ins = (*db)->prepare(
            "INSERT INTO kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf)"
            " VALUES(?1, ?2, ?3, ?4, 2, 2, 0, 0)");
        for (int i = 0; i < 1500; ++i) {
            ins.bindAll(i, 1 + i % 5, 1 + i % 7, 1 + i % 6).run();
            ins.reset();
        }
    });
    // A failed save ends the child with status 3 instead of returning normally.
    if (!st) ::_exit(3);
}

TEST(CrashSafety, AKilledSaveLeavesTheOldOrTheNewContents) {
    TempHome home;
    SchoolBuilder b(home.path("fixture.kvx"));
    fillSchool(b);
    const std::string fixture = b.finish();
    // Unsigned so snapshotOf and the byte copies below read it as SQLite.
    ASSERT_TRUE(store::uncrypMDB(fixture));
    const std::string original = readFileBytes(fixture);
    const Snapshot before = snapshotOf(fixture);

    const std::string work = home.path("work.kvx");
    writeFileBytes(work, original);
    const auto duration = measure([&] { save(work); });
    const Snapshot after = snapshotOf(work);
    // Guards against a save that changes nothing, which would make every round pass trivially.
    ASSERT_NE(before, after);

    // A fixed seed makes the kill moments repeat from run to run.
    std::mt19937 rng(20261213);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 40; ++round) {
        writeFileBytes(work, original);
        // Removes a journal left by the previous round's kill, so it cannot be applied to the
        // fresh copy.
        store::removeFile(work + "-journal");
        // Delays reach twice the measured length, so some kills land after the child has already
        // finished.
        std::uniform_int_distribution<int64_t> pick(0, duration.count() * 2);
        runAndKill([&] { save(work); }, std::chrono::microseconds(pick(rng)));

        test::ScriptedPrompter p;
        session::Session s(p, home.dir());
        // loadDataFile returns the path on success; p.last() shows what the session prompted
        // otherwise.
        ASSERT_EQ(s.loadDataFile(work), work) << "round " << round << ": " << p.last();
        const Snapshot now = snapshot(*s.db());
        // An empty foreign_key_check means the cascaded renumbering left no dangling references.
        EXPECT_EQ(s.db()->queryText("PRAGMA foreign_key_check").value_or(""), "");
        const bool isOld = now == before, isNew = now == after;
        EXPECT_TRUE(isOld || isNew) << "round " << round << " left a mix of old and new rows";
        sawOld += isOld;
        sawNew += isNew;
        s.closeDataFile();
        ASSERT_TRUE(store::uncrypMDB(work));
    }
    std::printf("killed saves (%lld us each): %d left the old contents, %d the new\n",
                static_cast<long long>(duration.count()), sawOld, sawNew);
}

TEST(CrashSafety, AKilledOpenUpgradesTheFileExactlyOnceAfterwards) {
    TempHome home;
    std::string fixture;
    {
        SchoolBuilder b(home.path("old.kvx"));
        fillSchool(b);
        // An older file: whole periods in a narrower column.
        b.db().setForeignKeys(false);
        // Stores period counts divided by ten, as the older format does. The open must upgrade
        // them back.
        b.db().execScript(
            "BEGIN;"
            "CREATE TABLE k2(kemuid integer REFERENCES kemubd(kemuid) ON UPDATE CASCADE ON DELETE CASCADE,"
            " banid integer REFERENCES banbd(banid) ON UPDATE CASCADE ON DELETE CASCADE, jieshu byte);"
            "INSERT INTO k2 SELECT kemuid, banid, jieshu/10 FROM kemujieshu;"
            "DROP TABLE kemujieshu; ALTER TABLE k2 RENAME TO kemujieshu;"
            "UPDATE renkebd SET jieshu=jieshu/10;"
            "COMMIT;");
        fixture = b.finish();
    }
    const std::string original = readFileBytes(fixture);
    const std::string work = home.path("work.kvx");
    auto open = [&] {
        test::ScriptedPrompter p;
        session::Session s(p, home.dir());
        if (s.loadDataFile(work).empty()) ::_exit(3);
        s.closeDataFile();
    };
    writeFileBytes(work, original);
    const auto duration = measure(open);
    // Unsigns the file left by the uninterrupted open, so its upgraded contents can be read
    // directly.
    const Snapshot upgraded = snapshotOf([&] {
        EXPECT_TRUE(store::uncrypMDB(work));
        return work;
    }());

    std::mt19937 rng(7);
    for (int round = 0; round < 30; ++round) {
        writeFileBytes(work, original);
        store::removeFile(work + "-journal");
        std::uniform_int_distribution<int64_t> pick(0, duration.count() * 2);
        runAndKill(open, std::chrono::microseconds(pick(rng)));

        test::ScriptedPrompter p;
        session::Session s(p, home.dir());
        ASSERT_EQ(s.loadDataFile(work), work) << "round " << round << ": " << p.last();
        // After a kill at any moment, the next open must give exactly the upgraded contents:
        // neither the old counts nor counts upgraded twice.
        EXPECT_EQ(snapshot(*s.db()), upgraded) << "round " << round;
        // The period totals of the six classes after the upgrade.
        EXPECT_EQ(s.db()->queryInt("SELECT sum(jieshu) FROM kemujieshu"), 6 * (50 + 50 + 40));
        EXPECT_EQ(s.db()->queryText("PRAGMA foreign_key_check").value_or(""), "");
        s.closeDataFile();
    }
}

}  // namespace
}  // namespace karvela
