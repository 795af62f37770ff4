// The identity block, compaction and consistent copies of data files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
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
    EXPECT_EQ(readFileBytes(f).substr(0, 16), std::string(DataFileSignature.begin(), DataFileSignature.end()));
    EXPECT_TRUE(checkMDB(f));
    // Signed, SQLite refuses it: no other database tool takes it for its own.
    EXPECT_FALSE(Database::open(f).isOk());
    ASSERT_TRUE(uncrypMDB(f));
    auto db = Database::open(f);
    ASSERT_TRUE(db.isOk()) << db.message();
    EXPECT_TRUE((*db)->tableExists("kechenbd_list"));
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
    EXPECT_EQ(after.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(before.substr(16), after.substr(16));
    ASSERT_TRUE(encrypMDB(f));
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

TEST(DataFile, CompactShrinksAFileAndKeepsItsRows) {
    TempHome home;
    std::string f;
    {
        test::SchoolBuilder b(home.path("big.kvx"));
        b.standardSchool();
        // Fill, then delete: free pages that only a compaction gives back.
        b.db().execScript("CREATE TABLE filler(x)");
        auto ins = b.db().prepare("INSERT INTO filler VALUES(randomblob(4000))");
        for (int i = 0; i < 500; ++i) {
            ins.run();
            ins.reset();
        }
        b.db().execScript("DELETE FROM filler");
        f = b.finish();
    }
    ASSERT_TRUE(uncrypMDB(f));
    const int64_t before = fileSize(f);
    compactKvx(f);
    EXPECT_LT(fileSize(f), before / 4);
    EXPECT_FALSE(fileExists(home.path("db_temp.dat")));
    auto db = Database::open(f);
    ASSERT_TRUE(db.isOk());
    EXPECT_EQ((*db)->rowCount("banbd"), 6);
    EXPECT_EQ((*db)->queryText("PRAGMA integrity_check").value_or(""), "ok");
}

TEST(DataFile, CompactIgnoresFailures) {
    TempHome home;
    const std::string f = home.path("garbage.kvx");
    const std::string bytes = std::string("SQLite format 3\0", 16) + std::string(5000, 'x');
    writeFileBytes(f, bytes);
    compactKvx(f);
    EXPECT_EQ(readFileBytes(f), bytes);
    EXPECT_FALSE(fileExists(home.path("db_temp.dat")));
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
    for (const std::string& f : {signedFile, plainFile}) {
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        const std::string before = readFileBytes(f);
        auto copy = readDataFileIntoMemory(f);
        ASSERT_TRUE(copy) << f << ": " << copy.message();
        EXPECT_EQ((*copy)->rowCount("renkebd"), 18);
        // The copy is a database of its own: changing it leaves the file alone.
        (*copy)->execScript("DELETE FROM renkebd");
        copy->reset();
        struct stat after {};
        ASSERT_EQ(::stat(f.c_str(), &after), 0);
        EXPECT_EQ(readFileBytes(f), before) << f;
        EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    }
    const std::string damaged = home.path("damaged.kvx");
    writeFileBytes(damaged, std::string(DataFileSignature.begin(), DataFileSignature.end()) + std::string(9000, '\1'));
    EXPECT_FALSE(readDataFileIntoMemory(damaged));
    EXPECT_FALSE(readDataFileIntoMemory(home.path("missing.kvx")));
}

}  // namespace
}  // namespace karvela::store
