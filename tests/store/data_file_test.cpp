// The identity block, compaction and consistent copies of data files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "store/file_lock.h"
#include "support/bad_files.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::store {
namespace {

using test::readFileBytes;
using test::TempHome;
using test::writeFileBytes;

TEST(DataFile, FreshFileIsSignedAndOpensAfterUnsigning) {
    TempHome home;
    const std::string f = home.path("x.kvx");
    ASSERT_TRUE(createFreshDataFile(f));
    EXPECT_EQ(readHeaderKind(f), HeaderKind::Signed);
    // The signature takes the place of SQLite's 16-byte header string.
    EXPECT_EQ(readFileBytes(f).substr(0, 16), std::string(DataFileSignature.begin(), DataFileSignature.end()));
    EXPECT_TRUE(checkMDB(f));
    // Signed, SQLite refuses it: no other database tool takes it for its own.
    EXPECT_FALSE(Database::open(f).isOk());
    ASSERT_TRUE(uncrypMDB(f));
    auto db = Database::open(f);
    ASSERT_TRUE(db.isOk()) << db.message();
    EXPECT_TRUE((*db)->tableExists("kechenbd_list"));
    // A fresh file is filled with its default tables and settings, not just created empty.
    EXPECT_EQ((*db)->queryText("SELECT setVar FROM setting WHERE setName='场室'").value_or(""), "显示");
    // Creating over an existing file is refused.
    EXPECT_FALSE(createFreshDataFile(f));
}

TEST(DataFile, SignatureSwapTouchesOnlyTheFirst16Bytes) {
    TempHome home;
    const std::string f = home.path("x.kvx");
    ASSERT_TRUE(createFreshDataFile(f));
    const std::string before = readFileBytes(f);
    ASSERT_TRUE(uncrypMDB(f));
    const std::string after = readFileBytes(f);
    ASSERT_EQ(before.size(), after.size());
    // Unsigning writes SQLite's own header, and every later byte is unchanged.
    EXPECT_EQ(after.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(before.substr(16), after.substr(16));
    ASSERT_TRUE(encrypMDB(f));
    // Signing again restores the original bytes exactly.
    EXPECT_EQ(readFileBytes(f), before);
    // A missing file is left alone.
    EXPECT_TRUE(encrypMDB(home.path("missing.kvx")));
    EXPECT_FALSE(fileExists(home.path("missing.kvx")));
}

TEST(DataFile, CheckMdbRecognisesOnlyTheTwoHeaders) {
    TempHome home;
    struct Case {
        const char* name;
        std::string bytes;
        bool expected;
    } cases[] = {
        {"empty", "", false},
        {"short", "SQLite format", false},
        {"text", "hello, this is a text file and not a database\n", false},
        {"sqlite header", std::string("SQLite format 3\0rest", 20), true},
        {"signature", std::string(DataFileSignature.begin(), DataFileSignature.end()).append("garbage"), true},
    };
    for (const auto& c : cases) {
        const std::string f = home.path(c.name);
        writeFileBytes(f, c.bytes);
        EXPECT_EQ(checkMDB(f), c.expected) << c.name;
    }
    EXPECT_FALSE(checkMDB(home.path("does-not-exist")));
}

// A file with free pages that only a compaction gives back (SQLite header).
std::string fileWithFreePages(TempHome& home, const std::string& name) {
    test::SchoolBuilder b(home.path(name));
    b.standardSchool();
    b.db().execScript("CREATE TABLE filler(x)");
    auto ins = b.db().prepare("INSERT INTO filler VALUES(randomblob(4000))");
    for (int i = 0; i < 500; ++i) {
        ins.run();
        ins.reset();
    }
    b.db().execScript("DELETE FROM filler");
    const std::string f = b.finish();
    EXPECT_TRUE(uncrypMDB(f));
    return f;
}

// Returns 0 when stat fails. Compaction swaps in a new file, so the inode shows whether it ran.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Only the holder of the exclusive lock compacts, and only while no other
// connection has the file open: anyone else would go on with the old inode.
TEST(DataFile, CompactionRunsOnlyUnderTheExclusiveLockWithNoOtherConnection) {
    enum class Holder { Exclusive, Shared, None, OtherFile, ExclusiveWithReader };
    const struct {
        const char* what;
        Holder holder;
        bool compacts;
    } cases[] = {
        {"exclusive lock", Holder::Exclusive, true},
        {"shared lock (a reader)", Holder::Shared, false},
        {"no lock", Holder::None, false},
        {"a lock on another file", Holder::OtherFile, false},
        {"exclusive lock, another connection reading", Holder::ExclusiveWithReader, false},
    };
    for (const auto& c : cases) {
        TempHome home;
        const std::string f = fileWithFreePages(home, "big.kvx");
        const std::string before = readFileBytes(f);
        const ino_t inode = inodeOf(f);
        DataFileLock lock;
        const std::string other = home.path("other.kvx");
        writeFileBytes(other, "x");
        // With Holder::None, locked stays ok and the lock is never acquired.
        Status locked = Status::ok();
        if (c.holder == Holder::Exclusive || c.holder == Holder::ExclusiveWithReader)
            locked = lock.acquire(f, DataFileLock::Kind::Exclusive);
        else if (c.holder == Holder::Shared)
            locked = lock.acquire(f, DataFileLock::Kind::Shared);
        else if (c.holder == Holder::OtherFile)
            locked = lock.acquire(other, DataFileLock::Kind::Exclusive);
        ASSERT_TRUE(locked) << c.what;
        std::unique_ptr<Database> reader;
        if (c.holder == Holder::ExclusiveWithReader) {
            auto opened = Database::open(f, Database::Mode::ReadOnly);
            ASSERT_TRUE(opened);
            reader = std::move(*opened);
            // The open read transaction keeps the reader's connection on the file while compactKvx
            // runs.
            reader->execScript("BEGIN; SELECT count(*) FROM banbd;");
        }
        EXPECT_EQ(compactKvx(f, lock), c.compacts) << c.what;
        if (reader) reader->execScript("COMMIT");
        reader.reset();
        EXPECT_EQ(inodeOf(f) != inode, c.compacts) << c.what;
        // Whether compaction runs or not, no temporary file may be left behind.
        EXPECT_TRUE(test::ourTemporaryFiles(home.dir()).empty()) << c.what;
        if (!c.compacts) {
            EXPECT_TRUE(readFileBytes(f) == before) << c.what;
            continue;
        }
        // Compaction must give back most of the freed pages: under a quarter of the old size.
        EXPECT_LT(fileSize(f), static_cast<int64_t>(before.size()) / 4);
        // The lock must still cover the path after the file behind it was replaced.
        EXPECT_TRUE(lock.guards(f));
        auto db = Database::open(f);
        ASSERT_TRUE(db.isOk());
        EXPECT_EQ((*db)->rowCount("banbd"), 6);
        EXPECT_EQ((*db)->queryText("PRAGMA integrity_check").value_or(""), "ok");
    }
}

TEST(DataFile, CompactIgnoresFailuresAndLeavesNothingBehind) {
    TempHome home;
    const std::string f = home.path("garbage.kvx");
    // A recognised header followed by junk is not a database, so compaction fails and leaves the
    // bytes as they were.
    const std::string bytes = std::string("SQLite format 3\0", 16) + std::string(5000, 'x');
    writeFileBytes(f, bytes);
    DataFileLock lock;
    ASSERT_TRUE(lock.acquire(f, DataFileLock::Kind::Exclusive));
    EXPECT_FALSE(compactKvx(f, lock));
    EXPECT_EQ(readFileBytes(f), bytes);
    EXPECT_TRUE(test::ourTemporaryFiles(home.dir()).empty());
}

TEST(DataFile, StaleTemporaryFilesOfEndedProcessesOnly) {
    TempHome home;
    const auto [dead, live] = test::leaveTemporaryFiles(home.dir());
    // Only files of ended processes are removed, and the count returned equals how many were.
    EXPECT_EQ(removeStaleTemporaryFiles(home.dir()), static_cast<int>(dead.size()));
    for (const auto& name : dead) EXPECT_FALSE(fileExists(home.path(name))) << name;
    for (const auto& name : live) EXPECT_TRUE(fileExists(home.path(name))) << name;
    EXPECT_EQ(removeStaleTemporaryFiles(home.path("no-such-folder")), 0);
}

TEST(DataFile, AFailingCopyLeavesNoTemporaryFile) {
    TempHome home;
    test::SchoolBuilder b(home.path("src.kvx"));
    b.standardSchool();
    const std::string src = b.finish();
    // The rename over a folder fails once the copy is written.
    const std::string dest = home.path("dest.kvx");
    // The destination is a folder, so the final rename fails after the copy has been written.
    ASSERT_EQ(::mkdir(dest.c_str(), 0755), 0);
    EXPECT_FALSE(copyDataFile(src, dest));
    EXPECT_TRUE(test::ourTemporaryFiles(home.dir()).empty());
}

TEST(DataFile, CopyOfAClosedSignedFileIsSignedAndLeavesTheSourceAlone) {
    TempHome home;
    test::SchoolBuilder b(home.path("src.kvx"));
    b.standardSchool();
    const std::string src = b.finish();
    const std::string before = readFileBytes(src);
    ASSERT_TRUE(copyDataFile(src, home.path("copy.kvx")));
    EXPECT_EQ(readFileBytes(src), before);
    EXPECT_EQ(readHeaderKind(home.path("copy.kvx")), HeaderKind::Signed);
    ASSERT_TRUE(uncrypMDB(home.path("copy.kvx")));
    auto db = Database::open(home.path("copy.kvx"));
    ASSERT_TRUE(db.isOk());
    EXPECT_EQ((*db)->rowCount("renkebd"), 18);
}

TEST(DataFile, ReadingIntoMemoryNeverWritesTheFile) {
    TempHome home;
    test::SchoolBuilder b(home.path("src.kvx"));
    b.standardSchool();
    const std::string signedFile = b.finish();
    const std::string plainFile = home.path("plain.kvx");
    ASSERT_TRUE(copyDataFile(signedFile, plainFile));
    ASSERT_TRUE(uncrypMDB(plainFile));
    // Both a signed and a plain file must open into memory.
    for (const std::string& f : {signedFile, plainFile}) {
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        const std::string before = readFileBytes(f);
        auto copy = readDataFileIntoMemory(f);
        ASSERT_TRUE(copy) << f << ": " << copy.message();
        EXPECT_EQ((*copy)->rowCount("renkebd"), 18);
        // The copy is a database of its own: changing it leaves the file alone.
        (*copy)->execScript("DELETE FROM renkebd");
        // Closes the in-memory copy before the file is checked.
        copy->reset();
        struct stat after {};
        ASSERT_EQ(::stat(f.c_str(), &after), 0);
        EXPECT_EQ(readFileBytes(f), before) << f;
        // An unchanged modification time shows the file was not rewritten, even with the same
        // bytes.
        EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    }
    const std::string damaged = home.path("damaged.kvx");
    // A signature followed by junk is not a database, so it is refused, as is a missing file.
    writeFileBytes(damaged, std::string(DataFileSignature.begin(), DataFileSignature.end()) + std::string(9000, '\1'));
    EXPECT_FALSE(readDataFileIntoMemory(damaged));
    EXPECT_FALSE(readDataFileIntoMemory(home.path("missing.kvx")));
}

}  // namespace
}  // namespace karvela::store
