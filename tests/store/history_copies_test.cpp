// Automatic history copies: names, listing, the copy itself and pruning.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "store/history_copies.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::store {
namespace {

using test::readFileBytes;
using test::SchoolBuilder;
using test::TempHome;
using test::writeFileBytes;

// Builds a time_t from local calendar fields, the same zone the copy names are written in.
// tm_isdst = -1 lets mktime decide daylight saving by itself. For example, (2024, 3, 5, 8, 7, 9)
// is 08:07:09 local time on 5 March 2024.
std::time_t localTime(int y, int mo, int d, int h, int mi, int s = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Sets both the access time and the modification time to t, so the write times of planted copies
// follow the times encoded in their names.
void setWritten(const std::string& path, std::time_t t) {
    utimbuf times{t, t};
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// Counts the rows of a table in a signed file without changing it. The file is copied to a
// ".probe" file, uncrypMDB is run on the probe, and the probe is opened read-only. Returns -1 if
// the open fails.
int64_t rows(const std::string& signedFile, const char* table) {
    const std::string probe = signedFile + ".probe";
    EXPECT_TRUE(copyFileDurably(signedFile, probe));
    EXPECT_TRUE(uncrypMDB(probe));
    auto db = Database::open(probe, Database::Mode::ReadOnly);
    int64_t n = db ? (*db)->rowCount(table) : -1;
    // Replacing the result with a refusal drops the open database before its file is removed.
    db = refuse("closed");
    removeFile(probe);
    return n;
}

// A copy name lives in the "_auto_back_history" subfolder, with no zero padding and no seconds,
// and two spaces between date and time. A temporary name sits beside the file, zero-padded and
// with seconds. For example, 08:07:09 on 5 March 2024 becomes "2024.3.5  8.7" and "2024-03-05
// 08.07.09".
TEST(HistoryCopies, NamesFollowTheFixedFormat) {
    struct Case {
        std::time_t when;
        const char* copy;
        const char* temporary;
    } cases[] = {
        {localTime(2024, 3, 5, 8, 7, 9), "/d/_auto_back_history/s.kvx ~ 2024.3.5  8.7.backkvx",
         "/d/s(~~~~2024-03-05 08.07.09).kvx"},
        {localTime(2024, 12, 31, 23, 59, 0), "/d/_auto_back_history/s.kvx ~ 2024.12.31  23.59.backkvx",
         "/d/s(~~~~2024-12-31 23.59.00).kvx"},
        {localTime(2025, 1, 1, 0, 0, 0), "/d/_auto_back_history/s.kvx ~ 2025.1.1  0.0.backkvx",
         "/d/s(~~~~2025-01-01 00.00.00).kvx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryCopies::copyNameFor("/d/s.kvx", c.when), c.copy);
        EXPECT_EQ(HistoryCopies::temporaryNameFor("/d/s.kvx", c.when), c.temporary);
    }
    // A browsed copy maps back to the data file's own folder, with ".kvx" in place of ".backkvx".
    EXPECT_EQ(HistoryCopies::browsedTemporaryName("/d/_auto_back_history/s.kvx ~ 2024.3.5  8.7.backkvx"),
              "/d/s.kvx ~ 2024.3.5  8.7.kvx");
    EXPECT_EQ(HistoryCopies::formatTime(localTime(2024, 3, 5, 8, 7, 9)), "2024-03-05 08:07:09");
    EXPECT_EQ(nameWithoutExtension("db"), "db");
    // Only the part after the last dot is removed, and a name with no dot comes back unchanged.
    EXPECT_EQ(nameWithoutExtension("a.b.kvx"), "a.b");
}

TEST(HistoryCopies, CopyIsSignedCompactAndLeavesTheSourceAlone) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    const std::string file = b.finish();
    const std::string before = readFileBytes(file);
    const std::time_t now = localTime(2024, 3, 5, 8, 7);
    // The limit of 100 is far above one copy, so no pruning takes part. The byte comparison then
    // shows the source was read only.
    ASSERT_TRUE(HistoryCopies::make(file, now, 100));
    EXPECT_EQ(readFileBytes(file), before);
    const std::string copy = HistoryCopies::copyNameFor(file, now);
    ASSERT_TRUE(fileExists(copy));
    EXPECT_EQ(readHeaderKind(copy), HeaderKind::Signed);
    EXPECT_EQ(rows(copy, "renkebd"), 18);
    // Nothing but the copy is left in the folder (no temporary files).
    EXPECT_EQ(HistoryCopies::list(file).size(), 1u);
}

// Copy names stop at the minute. So t and t+40 (08:07:01 and 08:07:41) give the same name, and the
// second copy replaces the first. t+60 (08:08:01) gives a new name and a second entry.
TEST(HistoryCopies, TheSameMinuteKeepsOneCopy) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    const std::string file = b.finish();
    const std::time_t t = localTime(2024, 3, 5, 8, 7, 1);
    ASSERT_TRUE(HistoryCopies::make(file, t, 100));
    ASSERT_TRUE(HistoryCopies::make(file, t + 40, 100));
    EXPECT_EQ(HistoryCopies::list(file).size(), 1u);
    ASSERT_TRUE(HistoryCopies::make(file, t + 60, 100));
    EXPECT_EQ(HistoryCopies::list(file).size(), 2u);
}

// Fills the history folder of `file` with `n` copies written an hour apart,
// oldest first; returns their paths in that order.
std::vector<std::string> oldCopies(const std::string& file, int n) {
    ::mkdir(HistoryCopies::folderFor(file).c_str(), 0755);
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
        // Copy i is written i hours after midnight on 1 September 2023, so every planted copy is
        // older than the 2024 copy that make adds.
        const std::time_t t = localTime(2023, 9, 1, 0, 0) + i * 3600;
        const std::string p = HistoryCopies::copyNameFor(file, t);
        writeFileBytes(p, "old copy " + std::to_string(i));
        setWritten(p, t);
        paths.push_back(p);
    }
    return paths;
}

TEST(HistoryCopies, PruningKeepsTheNewestUpToTheLimit) {
    struct Case {
        int existing;
        int limit;
        // The columns are: copies already there, the limit, and how many of the oldest should
        // vanish. make adds one copy and then keeps the newest up to the limit. For example, 14 +
        // 1 = 15 copies under a limit of 10 loses 5, 10 + 1 loses 1, and 9 + 1 loses none.
        int deletedOldest;
    } cases[] = {{10, 10, 1}, {9, 10, 0}, {14, 10, 5}, {0, 10, 0}};
    for (const auto& c : cases) {
        TempHome home;
        SchoolBuilder b(home.path("s.kvx"));
        const std::string file = b.finish();
        const auto old = oldCopies(file, c.existing);
        const std::time_t now = localTime(2024, 3, 5, 8, 7);
        ASSERT_TRUE(HistoryCopies::make(file, now, c.limit));
        const auto listed = HistoryCopies::list(file);
        EXPECT_EQ(static_cast<int>(listed.size()), std::min(c.existing + 1, c.limit)) << c.existing;
        // The listing is newest first, so its front must be the copy just made.
        EXPECT_EQ(listed.front().path, HistoryCopies::copyNameFor(file, now));
        // old is ordered oldest first, so exactly indexes below deletedOldest must be gone.
        for (int i = 0; i < c.existing; ++i) EXPECT_EQ(fileExists(old[i]), i >= c.deletedOldest) << c.existing << " " << i;
    }
}

TEST(HistoryCopies, OtherFilesCopiesAreNeitherListedNorPruned) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    const std::string file = b.finish();
    oldCopies(file, 10);
    // Copies of "s.kvx2" and "t.kvx" share the folder; "s.kvx" must leave them be.
    const auto others = oldCopies(home.path("s.kvx2"), 3);
    const auto third = oldCopies(home.path("t.kvx"), 2);
    // Ten copies are listed, not 15. Listing matches whole names, and "s.kvx2" copies begin with
    // the same characters as "s.kvx" copies.
    EXPECT_EQ(HistoryCopies::list(file).size(), 10u);
    ASSERT_TRUE(HistoryCopies::make(file, localTime(2024, 3, 5, 8, 7), 10));
    for (const auto& p : others) EXPECT_TRUE(fileExists(p)) << p;
    for (const auto& p : third) EXPECT_TRUE(fileExists(p)) << p;
    // Newest first, and the limit of the listing holds.
    const auto top3 = HistoryCopies::list(file, 3);
    ASSERT_EQ(top3.size(), 3u);
    // Strictly greater: the three listed copies were planted an hour apart, so no two share a
    // write time.
    EXPECT_GT(top3[0].written, top3[1].written);
    EXPECT_GT(top3[1].written, top3[2].written);
}

TEST(HistoryCopies, ACrashedFileIsCopiedAsItsLastCommittedState) {
    TempHome home;
    std::string file;
    {
        SchoolBuilder b(home.path("s.kvx"));
        b.standardSchool();
        file = b.finish();
    }
    // Leave the file the way a crash in the middle of a big save does: changed
    // pages in the file, the hot journal beside it.
    ASSERT_TRUE(uncrypMDB(file));
    const std::string crashed = home.path("crashed.kvx");
    {
        // With cache_size = 2, SQLite must spill changed pages into the main file before commit,
        // while the rollback journal keeps the original pages. The main file is then half-written
        // and the journal is "hot".
        auto db = Database::open(file);
        ASSERT_TRUE(db);
        (*db)->execScript("PRAGMA cache_size=2; BEGIN; DELETE FROM renkebd;"
                          "CREATE TABLE filler(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                          "WHERE i<400) INSERT INTO filler SELECT randomblob(1000) FROM n;");
        ASSERT_TRUE(fileExists(file + "-journal"));
        // Both files are copied while the transaction is still open, giving a pair equal to one
        // left by a crash at that moment.
        writeFileBytes(crashed, readFileBytes(file));
        writeFileBytes(crashed + "-journal", readFileBytes(file + "-journal"));
        (*db)->execScript("ROLLBACK");
    }
    {
        // The main file alone holds the half-written save: a plain copy of it would
        // not be the committed state (it does not even open).
        const std::string alone = home.path("alone.kvx");
        writeFileBytes(alone, readFileBytes(crashed));
        auto db = Database::open(alone, Database::Mode::ReadOnly);
        // Either the main file alone fails to open, or it shows the uncommitted table. Otherwise
        // the crash state would equal the committed one and the test would prove nothing.
        EXPECT_TRUE(!db || (*db)->tableExists("filler")) << "the crash left nothing to recover";
    }
    const std::time_t now = localTime(2024, 3, 5, 8, 7);
    ASSERT_TRUE(HistoryCopies::make(crashed, now, 100));
    const std::string copy = HistoryCopies::copyNameFor(crashed, now);
    EXPECT_EQ(rows(copy, "renkebd"), 18);
    // After make, no journal is left beside the crashed file. The copy holds the committed 18
    // rows, has no filler table and passes integrity_check.
    EXPECT_FALSE(fileExists(crashed + "-journal"));
    ASSERT_TRUE(uncrypMDB(copy));
    auto db = Database::open(copy, Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    EXPECT_FALSE((*db)->tableExists("filler"));
    EXPECT_EQ((*db)->queryText("PRAGMA integrity_check").value_or(""), "ok");
}

}  // namespace
}  // namespace karvela::store
