// karvela-cli new / check / --version as a school's IT person runs them.
#include <gtest/gtest.h>

#include "store/data_file.h"
#include "store/file_ops.h"
#include "support/bad_files.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::readFileBytes;
using test::runCli;
using test::TempHome;

// new must write a file whose header reads as Signed, and a second new to the same path must exit
// non-zero rather than replace it. check --json then reports an empty school: zero classes in
// banbd, HasClasses false and a note asking for classes to be set. The final readHeaderKind shows
// that checking leaves the file signed.
TEST(CliDataFile, NewWritesASignedFileAndCheckDescribesIt) {
    TempHome home;
    const std::string f = home.path("x.kvx");
    auto made = runCli({"new", f});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(store::readHeaderKind(f), store::HeaderKind::Signed);
    EXPECT_NE(runCli({"new", f}).exitCode, 0);  // never over an existing file

    auto checked = runCli({"check", f, "--json"});
    ASSERT_EQ(checked.exitCode, 0) << checked.err;
    EXPECT_NE(checked.out.find("\"banbd\":0"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("\"HasClasses\":false"), std::string::npos);
    EXPECT_NE(checked.out.find("说明：请设置班级。"), std::string::npos);
    EXPECT_EQ(store::readHeaderKind(f), store::HeaderKind::Signed);
}

// For the standard school, check must report 6 classes, 18 rows each in renkebd and kemujieshu,
// assignments present and no timetable; each field is matched as a substring of the JSON.
TEST(CliDataFile, CheckCountsTheRowsOfASchool) {
    TempHome home;
    test::SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    const std::string f = b.finish();
    auto checked = runCli({"check", f, "--json"});
    ASSERT_EQ(checked.exitCode, 0) << checked.err;
    for (const char* expected : {"\"banbd\":6", "\"renkebd\":18", "\"kemujieshu\":18", "\"HasAssignments\":true",
                                 "\"HasTimetable\":false"})
        EXPECT_NE(checked.out.find(expected), std::string::npos) << expected << " in " << checked.out;
}

// Every command that opens a data file names the same cause as the windows do,
// and leaves the file as it found it.
TEST(CliDataFile, ABadFileIsRefusedWithItsCauseAndLeftAlone) {
    // Each bad file is run through four commands, and each run must exit 2, print exactly
    // openFailureText for the file's cause plus a newline, and leave the mode, the bytes and the
    // absence of a "-journal" file as they were.
    TempHome home;
    for (const auto& bad : test::makeBadFiles(home)) {
        for (const char* command : {"check", "verify", "users", "schedule"}) {
            auto r = runCli({command, bad.path});
            const std::string what = std::string(command) + ", " + bad.name;
            EXPECT_EQ(r.exitCode, 2) << what;
            EXPECT_EQ(r.err, store::openFailureText(bad.cause, bad.path) + "\n") << what;
            EXPECT_EQ(test::modeOf(bad.path), bad.mode) << what;
            EXPECT_TRUE(test::bytesOf(bad) == bad.bytes) << what;
            EXPECT_FALSE(store::fileExists(bad.path + "-journal")) << what;
        }
    }
    // A path that does not exist is a separate case; only the word 不存在 is checked in its message.
    auto missing = runCli({"check", home.path("missing.kvx")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("不存在"), std::string::npos);
}

TEST(CliDataFile, Version) {
    auto r = runCli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // The version must match exactly, newline included, so any change to the version string breaks
    // this test.
    EXPECT_EQ(r.out, "13.9.0.8\n");
}

}  // namespace
}  // namespace karvela
