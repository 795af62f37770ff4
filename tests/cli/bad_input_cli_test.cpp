// karvela-cli against bad invocations and bad files, as a tester runs it: every
// refusal exits 2 with its reason on stderr and leaves the data file byte for
// byte and mode for mode as it was; nothing escapes as a crash; --json output is
// valid UTF-8 JSON whatever the file holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::readFileBytes;
using test::runCli;
using test::SchoolBuilder;
using test::TempHome;
using test::writeFileBytes;

// All 22 tables AFileMissingAnyBaseTableIsRefused drops, one file per table.
const char* const kBaseTables[] = {"daybd",   "jieshu",   "timebd",    "publictimebd", "gudinbd", "jibd",
                                   "banbd",   "kemubd",   "kemujieshu", "teabd",       "renkebd", "teshuke",
                                   "teshutea", "PaiOpt",  "PaiOptJie", "PaiOptDay",    "teaman",  "teawife",
                                   "kechenbd", "setting", "userbd",    "PrintSetting"};

// The defaulted == compares both fields, so a refused command that rewrote the same bytes but
// changed the permissions, or the reverse, still fails the comparison.
struct FileState {
    std::string bytes;
    mode_t mode = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const std::string& path) {
    struct stat st {};
    // A file that cannot be stat'ed yields an empty state, which differs from any earlier state
    // that had content.
    if (::stat(path.c_str(), &st) != 0) return {};
    return {readFileBytes(path), st.st_mode};
}

// Replaces the placeholders FILE, NEW (a file that must not appear) and DEST.
std::vector<std::string> expand(std::vector<std::string> args, const std::string& file, const std::string& fresh,
                                const std::string& dest) {
    // Only an argument that equals a placeholder exactly is replaced; the vector is taken by
    // value, so the caller's template stays intact.
    for (auto& a : args) {
        if (a == "FILE") a = file;
        else if (a == "NEW") a = fresh;
        else if (a == "DEST") a = dest;
    }
    return args;
}

// Arguments joined by single spaces, for SCOPED_TRACE labels.
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

// Changes a data file with SQL as another tool would (foreign keys off, so a
// dropped table cascades nothing), then signs it again.
void alter(const std::string& path, const std::string& sql) {
    // The file is turned into plain SQLite first and signed again at the end, so the CLI sees a
    // correctly signed file whose only fault is the schema change.
    ASSERT_TRUE(store::uncrypMDB(path));
    {
        // The inner block closes the connection before encrypMDB rewrites the file.
        auto db = store::Database::open(path);
        ASSERT_TRUE(db) << db.message();
        (*db)->execScript("PRAGMA foreign_keys=OFF");
        (*db)->execScript(sql);
    }
    ASSERT_TRUE(store::encrypMDB(path));
}

// True when `text` is one JSON object in strictly valid UTF-8 (Python's decoder,
// which also refuses NaN and Infinity here).
bool strictJsonObject(const TempHome& home, const std::string& text) {
    const std::string file = home.path("json-output.txt");
    writeFileBytes(file, text);
    // The script exits 3 on NaN or Infinity, 4 when the top value is not an object, and fails on a
    // strict UTF-8 decode error or bad JSON; stderr is discarded, so only the exit status counts.
    const std::string command =
        "python3 -c 'import json,sys\n"
        "def bad(c): sys.exit(3)\n"
        "v = json.loads(sys.stdin.buffer.read().decode(\"utf-8\", \"strict\"), parse_constant=bad)\n"
        "sys.exit(0 if isinstance(v, dict) else 4)' < '" +
        file + "' 2>/dev/null";
    // std::system returns 0 only when the script exits 0, so a missing python3 also reads as
    // false.
    return std::system(command.c_str()) == 0;
}

// The returned path comes from finish(), and callers use it as the data file.
std::string standardSchool(const std::string& path) {
    SchoolBuilder b(path);
    b.standardSchool();
    return b.finish();
}

struct BadRun {
    std::vector<std::string> args;
    std::string said;  // part of what stderr must say
};

// Each bad invocation must exit 2, name its cause on stderr, leave the file's bytes and mode
// unchanged, and create neither the NEW nor the DEST path.
TEST(CliBadInput, BadInvocationsAreRefusedAndChangeNothing) {
    TempHome home;
    const std::string file = standardSchool(home.path("s.kvx"));
    ::chmod(file.c_str(), 0640);
    // Neither path is ever created by the test itself, so their appearance means a command wrote
    // something before refusing.
    const std::string fresh = home.path("new.kvx"), dest = home.path("copy.kvx");
    // Taken after the chmod to 0640, so a command that resets permissions changes the state.
    const FileState before = stateOf(file);
    // 2147483648 is one past the largest int; 4294967297 is 2^32 + 1, which cut to 32 bits becomes
    // 1, an existing class. For seeds, 9007199254740992 is 2^53, one past the largest accepted
    // seed used in the next test. For stop time, 86400001 is one millisecond past a day of
    // 86400000 ms.
    const std::vector<BadRun> runs = {
        // Class ids: unknown, beyond int, wrapping round to an existing class, empty items.
        {{"schedule", "FILE", "--classes", "999"}, "999"},
        {{"schedule", "FILE", "--classes", "2,999"}, "999"},
        {{"schedule", "FILE", "--classes", "2147483648"}, "2147483648"},
        {{"schedule", "FILE", "--classes", "4294967297"}, "4294967297"},
        {{"schedule", "FILE", "--classes", "0"}, "--classes"},
        {{"schedule", "FILE", "--classes", "-1"}, "--classes"},
        {{"schedule", "FILE", "--classes", ""}, "--classes"},
        {{"schedule", "FILE", "--classes", "1,,2"}, "--classes"},
        {{"schedule", "FILE", "--classes", "1,"}, "--classes"},
        // Seeds: one range for schedule and sample.
        {{"schedule", "FILE", "--seed", "-1"}, "--seed"},
        {{"schedule", "FILE", "--seed", "18446744073709551615"}, "--seed"},
        {{"schedule", "FILE", "--seed", "9007199254740992"}, "--seed"},
        {{"schedule", "FILE", "--seed", "1e3"}, "--seed"},
        {{"schedule", "FILE", "--seed", "+7"}, "--seed"},
        {{"sample", "NEW", "--size", "small", "--seed", "-1"}, "--seed"},
        {{"sample", "NEW", "--size", "small", "--seed", "18446744073709551615"}, "--seed"},
        {{"sample", "NEW", "--size", "small", "--seed", " 5"}, "--seed"},
        // Strength and stop time: only -1 below zero.
        {{"schedule", "FILE", "--strength", "4"}, "--strength"},
        {{"schedule", "FILE", "--strength", "-1"}, "--strength"},
        {{"schedule", "FILE", "--stop-time-ms", "-2"}, "--stop-time-ms"},
        {{"schedule", "FILE", "--stop-time-ms", "86400001"}, "--stop-time-ms"},
        {{"schedule", "FILE", "--stop-time-ms", "1.5"}, "--stop-time-ms"},
        // Options: missing values, unknown, given twice, a value where none is taken.
        {{"schedule", "FILE", "--seed"}, "--seed needs a value"},
        {{"schedule", "FILE", "--seed", "1", "--seed", "2"}, "--seed is given more than once"},
        {{"schedule", "FILE", "--sed", "1"}, "unknown option --sed"},
        {{"schedule", "FILE", "--json=yes"}, "--json takes no value"},
        {{"check", "FILE", "--jsn"}, "unknown option --jsn"},
        {{"verify", "FILE", "--strict"}, "unknown option --strict"},
        {{"users", "FILE", "--json", "--json"}, "more than once"},
        {{"backup", "FILE", "DEST", "--force"}, "unknown option --force"},
        {{"new", "NEW", "--json"}, "unknown option --json"},
        // User names a list, a window or JSON cannot show.
        {{"user-add", "FILE", "甲\x01", "--viewer"}, "用户名中含有不能使用的字符"},
        {{"user-add", "FILE", "A\nB", "--viewer"}, "用户名中含有不能使用的字符"},
        {{"user-add", "FILE", "\xff\xfe", "--operator"}, "用户名中含有不能使用的字符"},
        {{"user-add", "FILE", "\xc0\xaf", "--operator"}, "用户名中含有不能使用的字符"},
        {{"user-add", "FILE", "\xed\xa0\x80", "--operator"}, "用户名中含有不能使用的字符"},
        {{"user-add", "FILE", "王\xe8\x80", "--operator"}, "用户名中含有不能使用的字符"},
    };
    for (const auto& run : runs) {
        const auto args = expand(run.args, file, fresh, dest);
        SCOPED_TRACE(joined(args));
        // "pw\n" on stdin answers any password prompt, so a refusal cannot come from a missing
        // password.
        const auto r = runCli(args, "pw\n");
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(run.said), std::string::npos) << r.err;
        EXPECT_TRUE(stateOf(file) == before);
        EXPECT_FALSE(store::fileExists(fresh));
        EXPECT_FALSE(store::fileExists(dest));
    }
}

// Each range at its accepted edge in one run: the top seed given in the --seed= form, stop time
// -1, strength 0 and class 6.
TEST(CliBadInput, TheEdgesOfEveryRangeAreAccepted) {
    TempHome home;
    const std::string file = standardSchool(home.path("s.kvx"));
    const auto run = runCli({"schedule", file, "--seed=9007199254740991", "--stop-time-ms", "-1", "--strength", "0",
                             "--classes", "6", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The seed must come back digit for digit, so it is never rounded through a floating-point
    // value.
    EXPECT_NE(run.out.find("\"seed\":9007199254740991"), std::string::npos) << run.out;
    EXPECT_TRUE(strictJsonObject(home, run.out)) << run.out;
    // The timetable just stored must pass verify.
    EXPECT_EQ(runCli({"verify", file}).exitCode, 0);
    // A run without a seed reports one that can be given back.
    const auto clock = runCli({"schedule", file, "--stop-time-ms", "0", "--json"});
    ASSERT_EQ(clock.exitCode, 0) << clock.err;
    const auto at = clock.out.find("\"seed\":");
    ASSERT_NE(at, std::string::npos);
    // The seed is read from after "seed": to the next comma, so it must not be the last member of
    // the object.
    const std::string seed = clock.out.substr(at + 7, clock.out.find(',', at) - at - 7);
    // A seed chosen by the program must itself fall inside the range --seed accepts.
    EXPECT_EQ(runCli({"schedule", file, "--seed", seed, "--stop-time-ms", "0"}).exitCode, 0) << seed;
    // sample accepts the same top seed as schedule.
    EXPECT_EQ(runCli({"sample", home.path("t.kvx"), "--size", "small", "--seed", "9007199254740991"}).exitCode, 0);
}

// Each command is run on a path that does not exist and on a folder; both must exit 2 with a
// message that quotes the path.
TEST(CliBadInput, MissingFilesAndFoldersAreNamed) {
    TempHome home;
    const std::string missing = home.path("missing.kvx");
    const std::string folder = home.path("folder.kvx");
    // The folder carries the data file extension, so only its kind tells it apart from a file.
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::vector<std::vector<std::string>> commands = {
        {"check", "FILE"}, {"schedule", "FILE"}, {"verify", "FILE"},  {"users", "FILE"},
        {"backup", "FILE", "DEST"}, {"user-add", "FILE", "甲", "--viewer"},
        {"timetable", "FILE", "--class", "1"}, {"timetable", "FILE", "--check"}};
    for (const auto& command : commands) {
        for (const auto& [path, said] : {std::pair{missing, "文件 \"" + missing + "\" 不存在"},
                                         std::pair{folder, "\"" + folder + "\" 是一个文件夹"}}) {
            // These commands take no NEW path, so the empty string is never used.
            const auto args = expand(command, path, "", home.path("copy.kvx"));
            SCOPED_TRACE(joined(args));
            const auto r = runCli(args, "pw\n");
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
            EXPECT_FALSE(store::fileExists(home.path("copy.kvx")));
        }
    }
    // No command, user-add included, may create the missing file.
    EXPECT_FALSE(store::fileExists(missing));
}

// Every command that takes a data file, on files that are not sound data files.
const std::vector<std::vector<std::string>> kFileCommands = {
    {"check", "FILE", "--json"}, {"schedule", "FILE", "--seed", "1"}, {"verify", "FILE", "--json"},
    {"users", "FILE", "--json"}, {"backup", "FILE", "DEST"},          {"user-add", "FILE", "甲", "--viewer"},
    {"timetable", "FILE", "--check", "--json"}};

// One kind of damaged data file; backupSays is checked only for the backup command.
struct BadFile {
    const char* name;
    // Makes the bad file from a copy of the standard school at `path`.
    void (*make)(const std::string& path);
    const char* backupSays;  // what backup, which checks the source itself, names
};

// Every damaged file against every command in kFileCommands: exit 2, a non-empty stderr, nothing
// on stdout even with --json, the file unchanged and no DEST created.
TEST(CliBadInput, BadFilesAreRefusedByEveryCommandAndLeftAlone) {
    TempHome home;
    // The sound file is read once as bytes; each case rewrites bad.kvx from them, so no case sees
    // another's damage.
    const std::string school = readFileBytes(standardSchool(home.path("school.kvx")));
    const std::vector<BadFile> files = {
        {"a plain SQLite file",
         [](const std::string& p) {
             ::unlink(p.c_str());
             // The copy is unlinked first so that ReadWriteCreate makes a new unsigned database
             // instead of opening the signed copy.
             auto db = store::Database::open(p, store::Database::Mode::ReadWriteCreate);
             (*db)->execScript("CREATE TABLE notes(x text); INSERT INTO notes VALUES('hello');");
         },
         "缺少表 daybd"},
        {"a renamed column", [](const std::string& p) { alter(p, "ALTER TABLE renkebd RENAME COLUMN jieshu TO hours"); },
         "表 renkebd 缺少字段 jieshu"},
        {"a dropped column", [](const std::string& p) { alter(p, "ALTER TABLE teabd DROP COLUMN teaname2"); },
         "表 teabd 缺少字段 teaname2"},
        {"a view in place of a table",
         [](const std::string& p) { alter(p, "DROP TABLE userbd; CREATE VIEW userbd AS SELECT 1 AS userid"); },
         "缺少表 userbd"},
        {"a truncated file",
         [](const std::string& p) { writeFileBytes(p, readFileBytes(p).substr(0, 3000)); }, "不完整"},
    };
    for (const auto& bad : files) {
        for (const auto& command : kFileCommands) {
            const std::string file = home.path("bad.kvx"), dest = home.path("copy.kvx");
            writeFileBytes(file, school);
            // The mode is set after make, because make may have created the file anew.
            bad.make(file);
            ::chmod(file.c_str(), 0640);
            const FileState before = stateOf(file);
            const auto args = expand(command, file, "", dest);
            SCOPED_TRACE(std::string(bad.name) + ": " + joined(args));
            const auto r = runCli(args, "pw\n");
            EXPECT_EQ(r.exitCode, 2) << r.err;
            EXPECT_FALSE(r.err.empty());
            EXPECT_TRUE(r.out.empty()) << r.out;
            // Only backup's reason is compared, because it checks the source itself.
            if (command[0] == std::string("backup")) {
                EXPECT_NE(r.err.find(bad.backupSays), std::string::npos) << r.err;
            }
            EXPECT_TRUE(stateOf(file) == before);
            EXPECT_FALSE(store::fileExists(dest));
        }
    }
}

// One file per dropped table, refused by each of four commands that run without stdin; before is
// taken once per table, so a change made by an earlier command also fails the later commands'
// checks.
TEST(CliBadInput, AFileMissingAnyBaseTableIsRefused) {
    TempHome home;
    const std::string school = readFileBytes(standardSchool(home.path("school.kvx")));
    const std::vector<std::vector<std::string>> commands = {
        {"check", "FILE"}, {"schedule", "FILE", "--seed", "1"}, {"verify", "FILE"}, {"backup", "FILE", "DEST"}};
    for (const char* table : kBaseTables) {
        const std::string file = home.path("bad.kvx"), dest = home.path("copy.kvx");
        writeFileBytes(file, school);
        // alter switches foreign keys off, so dropping one table leaves the others as they were.
        alter(file, std::string("DROP TABLE ") + table);
        const FileState before = stateOf(file);
        for (const auto& command : commands) {
            const auto args = expand(command, file, "", dest);
            SCOPED_TRACE(joined(args));
            const auto r = runCli(args);
            EXPECT_EQ(r.exitCode, 2) << r.err;
            if (command[0] == std::string("backup")) {
                // The full-width comma after the name keeps a message about PaiOptJie from
                // matching the expectation for PaiOpt.
                EXPECT_NE(r.err.find(std::string("缺少表 ") + table + "，"), std::string::npos) << r.err;
            }
            EXPECT_TRUE(stateOf(file) == before);
            // The signature header alter put back must still be there after each refusal.
            EXPECT_EQ(store::readHeaderKind(file), store::HeaderKind::Signed);
            EXPECT_FALSE(store::fileExists(dest));
        }
    }
}

TEST(CliBadInput, AReadOnlyFileIsReadWithoutBeingChanged) {
    TempHome home;
    // The folder is open to the unprivileged user, the file readable only.
    ASSERT_EQ(::chmod(home.dir().c_str(), 0777), 0);
    const std::string file = standardSchool(home.path("s.kvx"));
    // The file is readable by everyone and writable by no one.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const FileState before = stateOf(file);
    const std::string dest = home.path("copy.kvx");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"backup", file, dest}, {"check", file}, {"verify", file}, {"users", file}}) {
        SCOPED_TRACE(joined(args));
        // The command runs as an unprivileged user, so only read access to the file and write
        // access to the folder are available, and each command must still exit 0.
        const auto r = test::runCliUnprivileged(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(stateOf(file) == before);
    }
    // A backup from a read-only source still produces a signed copy that check accepts.
    EXPECT_EQ(store::readHeaderKind(dest), store::HeaderKind::Signed);
    EXPECT_EQ(runCli({"check", dest}).exitCode, 0);
}

TEST(CliBadInput, JsonIsValidUtf8WhateverTheFileHolds) {
    TempHome home;
    // A file name with bytes that are not UTF-8 and a control character, and a
    // user name written by another tool with the same.
    const std::string file = home.path("\xff\xfe学校\x01\"q\\.kvx");
    {
        SchoolBuilder b(file);
        b.standardSchool();
        b.finish();
    }
    // The name goes in as raw bytes cast to TEXT, so SQLite stores it unchecked and it never
    // passes through checkName.
    alter(file, "INSERT INTO userbd(userid, username, password, usertype)"
                " VALUES(1, CAST(X'E78E8BFF0109C0AF7F' AS TEXT), '', 1)");
    // The backup destination, and the NEW path below, also carry raw bytes in their names, so any
    // path echoed in JSON goes through the same escaping.
    const std::string dest = home.path("\xc3\x28" "备份.kvx");
    const std::vector<std::vector<std::string>> runs = {
        {"users", "FILE", "--json"},  {"check", "FILE", "--json"},
        {"schedule", "FILE", "--seed", "2", "--stop-time-ms", "-1", "--json"},
        {"verify", "FILE", "--json"}, {"backup", "FILE", "DEST", "--json"},
        {"sample", "NEW", "--size", "small", "--json"}};
    for (const auto& run : runs) {
        const auto args = expand(run, file, home.path("\xe4\xb8.kvx"), dest);
        SCOPED_TRACE(joined(args));
        const auto r = runCli(args);
        // Each command must succeed and print output that strictJsonObject accepts.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(strictJsonObject(home, r.out)) << r.out;
    }
    // The user's name: 王, then U+FFFD for each stray byte, escapes for the controls.
    const auto users = runCli({"users", file, "--json"});
    EXPECT_NE(users.out.find("\"name\":\"王\xEF\xBF\xBD\\u0001\\t\xEF\xBF\xBD\xEF\xBF\xBD\\u007f\""),
              std::string::npos)
        << users.out;
}

}  // namespace
}  // namespace karvela
