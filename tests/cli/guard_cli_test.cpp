// The open-file guard as karvela-cli meets it, and the commands that only read
// a data file leaving it byte for byte as they found it.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "store/data_file.h"
#include "store/database.h"
#include "store/file_lock.h"
#include "store/file_ops.h"
#include "store/schema.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using namespace std::chrono_literals;
using store::DataFileLock;
using test::readFileBytes;
using test::runCli;
using test::SchoolBuilder;
using test::TempHome;

// The refusal text every guarded command must put on stderr. Tests look for it as a substring, so
// it has to match what the CLI prints exactly.
constexpr const char* kInUse = "要打开的数据文件可能正在使用中。";

// The bytes and the modification time of a file: what "left alone" means.
struct Snapshot {
    // The whole file content is compared, so a single changed byte fails the check.
    std::string bytes;
    // Value-initialized, so if stat fails the snapshot still holds a defined zero time rather than
    // garbage.
    timespec mtime{};
};

// Reads the bytes and stats the file. A failed stat is recorded as a non-fatal failure naming the
// path, and the snapshot is still returned with a zero mtime, so the caller's loop keeps going.
Snapshot snapshotOf(const std::string& path) {
    Snapshot s;
    s.bytes = readFileBytes(path);
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    s.mtime = st.st_mtim;
    return s;
}

// Takes a fresh snapshot and compares it with before: the bytes, then the seconds and nanoseconds
// of the mtime. A rewrite with identical bytes is still caught by a moved mtime. EXPECT_TRUE on
// the bytes keeps a failure from printing two whole binary files.
void expectUnchanged(const Snapshot& before, const std::string& path, const std::string& what) {
    const Snapshot after = snapshotOf(path);
    EXPECT_TRUE(after.bytes == before.bytes) << what << ": the bytes changed";
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec) << what;
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec) << what;
}

// A finished school with one lesson and one user named 教务. The read-only test expects "users" to
// list that name, "verify" to report 1 lesson and "check" to count 18 renkebd rows.
std::string scheduledSchool(TempHome& home, const std::string& name) {
    SchoolBuilder b(home.path(name));
    b.standardSchool().lesson(1, 1, 1, 1, 1).user("教务", "", 1);
    return b.finish();
}

// One command line to try against a guarded file.
struct CliCase {
    // Label used in failure messages and to name the per-case destination file.
    const char* what;
    std::vector<std::string> args;  // "%F" stands for the data file, "%D" for a destination
    // Text fed to the command's stdin; only the user-add case supplies a line.
    std::string input;
};

// Replaces only arguments that equal "%F" or "%D" exactly; other text, even text containing them,
// passes through. For example, {"backup","%F","%D"} with s.kvx and backup-copy.kvx becomes
// {"backup", s.kvx, backup-copy.kvx}.
std::vector<std::string> expand(const std::vector<std::string>& args, const std::string& file,
                                const std::string& dest) {
    std::vector<std::string> out;
    for (const auto& a : args) out.push_back(a == "%F" ? file : a == "%D" ? dest : a);
    return out;
}

// A function-local static, built once on first call and returned by reference. It mixes reading
// commands (check, users, verify, dump, backup) with writing ones, so the guard is exercised on
// both paths.
const std::vector<CliCase>& everyCommandThatOpensAFile() {
    static const std::vector<CliCase> cases = {
        {"schedule", {"schedule", "%F", "--seed", "1"}, ""},
        {"user-add", {"user-add", "%F", "乙", "--viewer"}, "pw\n"},
        {"check", {"check", "%F"}, ""},
        {"users", {"users", "%F"}, ""},
        {"verify", {"verify", "%F"}, ""},
        {"dump", {"dump", "%F", "--json"}, ""},
        {"backup", {"backup", "%F", "%D"}, ""},
        {"move", {"move", "%F", "--class", "1", "--from", "1:1", "--to", "2:2"}, ""},
        {"swap", {"swap", "%F", "--class", "1", "1:1", "2:2", "--yes"}, ""},
        {"lock", {"lock", "%F", "--all"}, ""},
    };
    return cases;
}

// With the file held exclusively, each case must exit 2, print the in-use message, and leave the
// data file's bytes and mtime alone. It must also create no destination file and no "-journal"
// file.
TEST(GuardCli, AFileTheProgramHoldsIsRefusedAndLeftAlone) {
    TempHome home;
    const std::string file = scheduledSchool(home, "s.kvx");
    // The running program holds its file exclusively, as the session does.
    DataFileLock program;
    // Taken in this test process before any command starts. It is held until `program` leaves
    // scope at the end of the test, so every case runs against the same held lock.
    ASSERT_TRUE(program.acquire(file, DataFileLock::Kind::Exclusive));
    // Taken once after locking. Every case is compared to this same snapshot, so a change made by
    // one command also fails each later case.
    const Snapshot before = snapshotOf(file);
    for (const auto& c : everyCommandThatOpensAFile()) {
        // A distinct destination per case, so a copy left by one command cannot hide or be blamed
        // on another.
        const std::string dest = home.path(std::string(c.what) + "-copy.kvx");
        const auto r = runCli(expand(c.args, file, dest), c.input);
        EXPECT_EQ(r.exitCode, 2) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(kInUse), std::string::npos) << c.what << ": " << r.err;
        // The message stands alone, without a step number after it.
        const auto at = r.err.find(kInUse);
        // The character right after the message must not be "(". If the message ends stderr,
        // compare sees an empty substring and still returns nonzero. The at check runs first so
        // compare is never called with npos.
        EXPECT_TRUE(at != std::string::npos && r.err.compare(at + std::strlen(kInUse), 1, "(") != 0)
            << c.what << ": " << r.err;
        expectUnchanged(before, file, c.what);
        EXPECT_FALSE(store::fileExists(dest)) << c.what;
        // No journal file may appear beside the data file either.
        EXPECT_FALSE(store::fileExists(file + "-journal")) << c.what;
    }
}

// A writer is refused while the lock stays held, but goes ahead when the lock is released during
// its wait.
TEST(GuardCli, ASecondWriterWaitsBrieflyThenRefuses) {
    TempHome home;
    const std::string file = scheduledSchool(home, "s.kvx");
    DataFileLock firstWriter;
    ASSERT_TRUE(firstWriter.acquire(file, DataFileLock::Kind::Exclusive));
    const Snapshot before = snapshotOf(file);

    // Held all along: refused before any work.
    auto refused = runCli({"user-add", file, "乙", "--viewer"}, "pw\n");
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_NE(refused.err.find(kInUse), std::string::npos) << refused.err;
    expectUnchanged(before, file, "second writer");

    // Let go within the wait: the second writer goes ahead.
    std::thread letGo([&] {
        // Released from a second thread because runCli blocks this thread until the command exits.
        // The waiting run passes only if the command's wait outlasts these 300 ms.
        std::this_thread::sleep_for(300ms);
        firstWriter.release();
    });
    auto waited = runCli({"user-add", file, "乙", "--viewer"}, "pw\n");
    // Joined before the asserts and before scope ends. The lambda holds firstWriter by reference,
    // and a joinable std::thread must not be destroyed.
    letGo.join();
    EXPECT_EQ(waited.exitCode, 0) << waited.err;
    // The CLI reads the stored form; uncrypMDB rewrites the file in place so Database::open can
    // read it. This comes only after all byte checks.
    ASSERT_TRUE(store::uncrypMDB(file));
    auto db = store::Database::open(file);
    ASSERT_TRUE(db);
    // Two rows: the builder's 教务 plus the one added by the waited run. This also shows the refused
    // first attempt added nothing.
    EXPECT_EQ((*db)->rowCount("userbd"), 2);
}

// A shared lock lets reading commands through with exit 0, while a writing command is still
// refused.
TEST(GuardCli, ReadersShareAFile) {
    TempHome home;
    const std::string file = scheduledSchool(home, "s.kvx");
    DataFileLock reader;
    ASSERT_TRUE(reader.acquire(file, DataFileLock::Kind::Shared));
    EXPECT_EQ(runCli({"check", file}).exitCode, 0);
    // Backup counts as a reader here: it copies the file while the shared lock is held.
    EXPECT_EQ(runCli({"backup", file, home.path("b.kvx")}).exitCode, 0);
    // A writer is not let in while somebody reads.
    const auto writer = runCli({"user-add", file, "乙", "--viewer"}, "pw\n");
    // The reader is never released, so the writer's wait runs out and it exits 2.
    EXPECT_EQ(writer.exitCode, 2);
    EXPECT_NE(writer.err.find(kInUse), std::string::npos) << writer.err;
}

// A file made before the current layout: the read-only commands upgrade a copy.
std::string fileNeedingUpgrade(TempHome& home) {
    const std::string path = home.path("old.kvx");
    {
        // Scoped so the database is closed before encrypMDB rewrites the file.
        auto db = store::Database::open(path, store::Database::Mode::ReadWriteCreate);
        EXPECT_TRUE(db);
        // Only the base schema is created, so kechenbd_list is absent; the last check of the
        // read-only test relies on that. The script adds one row to each table, giving check
        // "renkebd":1 and dump "任课 1 项".
        EXPECT_TRUE(store::createBaseSchema(**db));
        (*db)->execScript(
            "INSERT INTO jibd VALUES(1, '初一'); INSERT INTO banbd VALUES(1, '1班', 1, 0);"
            "INSERT INTO kemubd VALUES(1, '语文', '语', 0, 0); INSERT INTO teabd VALUES(1, '王', '王', 0);"
            "INSERT INTO renkebd VALUES(0, 1, 1, 1, 40, 0);");
    }
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(store::encrypMDB(path));
    return path;
}

// Each reading command, on a current file, an old-layout file, a spreadsheet or an oversized file,
// must exit 0 and print its expected text. It must also leave its input untouched, with no journal
// beside it.
TEST(ReadOnlyCli, ReadingCommandsLeaveTheFileByteForByte) {
    TempHome home;
    const std::string school = scheduledSchool(home, "s.kvx");
    const std::string old = fileNeedingUpgrade(home);
    const std::string sheet = home.path("sheet.xlsx");
    // A copy in the temp home, so the sheet command's input is a file this test snapshots. The
    // data path is joined to the macro at compile time.
    test::writeFileBytes(sheet, readFileBytes(KARVELA_TEST_DATA_DIR "/spreadsheets/sample-openpyxl.xlsx"));
    // Above the size an open compacts: only a writer holding the file may.
    const std::string big = home.path("big.kvx");
    // Adding exactly kCompactThresholdBytes zero bytes puts the size above the threshold by the
    // whole school file, whatever the threshold is. The leading bytes stay those of the school
    // file, so the expected outputs match it.
    test::writeFileBytes(big, readFileBytes(school) + std::string(store::kCompactThresholdBytes, '\0'));
    // file is the path whose snapshot is compared; for backup that is the source, not the copy.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string file;
        std::string expectOut;
    } cases[] = {
        {"check, signed", {"check", school, "--json"}, school, "\"renkebd\":18"},
        {"check, needs upgrade", {"check", old, "--json"}, old, "\"renkebd\":1"},
        {"users, signed", {"users", school}, school, "教务"},
        {"users, needs upgrade", {"users", old}, old, "默认用户"},
        {"verify, signed", {"verify", school}, school, "课程表检查通过：1 个课节。"},
        {"verify, needs upgrade", {"verify", old}, old, "课程表检查通过：0 个课节。"},
        {"sheet", {"sheet", sheet}, sheet, "format: xlsx"},
        {"dump, signed", {"dump", school, "--json"}, school, "\"use_rooms\""},
        {"dump, needs upgrade", {"dump", old}, old, "任课 1 项"},
        {"check, above the compaction size", {"check", big, "--json"}, big, "\"renkebd\":18"},
        {"verify, above the compaction size", {"verify", big}, big, "课程表检查通过：1 个课节。"},
        {"users, above the compaction size", {"users", big}, big, "教务"},
        {"backup, above the compaction size", {"backup", big, home.path("big-copy.kvx")}, big, ""},
    };
    for (const auto& c : cases) {
        // Taken per case just before the run, so a change is blamed on the case that made it.
        const Snapshot before = snapshotOf(c.file);
        const auto r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
        // An empty expectOut always matches (find("") is 0), so backup is judged only on exit code
        // and the untouched source.
        EXPECT_NE(r.out.find(c.expectOut), std::string::npos) << c.what << ": " << r.out;
        expectUnchanged(before, c.file, c.what);
        EXPECT_FALSE(store::fileExists(c.file + "-journal")) << c.what;
    }
    // The old file still needs its upgrade: nothing was written to it.
    ASSERT_TRUE(store::uncrypMDB(old));
    auto db = store::Database::open(old, store::Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    // The base schema lacks this table, so its absence shows no upgrade was written to the file.
    EXPECT_FALSE((*db)->tableExists("kechenbd_list"));
}

}  // namespace
}  // namespace karvela
