// What karvela-cli does with files it may not write, and what it leaves beside
// the files it writes: a read-only data file is read but never written (nor its
// mode changed), and our temporary files of ended runs are cleared away.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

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

std::string school(TempHome& home, const std::string& name) {
    test::SchoolBuilder b(home.path(name));
    b.standardSchool().lesson(1, 1, 1, 1, 1);
    return b.finish();
}

TEST(FileSafetyCli, AReadOnlyFileIsReadButNeverWritten) {
    TempHome home;
    const std::string f = school(home, "ro.kvx");
    const struct {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
    } cases[] = {
        {{"schedule", f, "--seed", "1"}, "", 2},
        {{"user-add", f, "乙", "--viewer"}, "pw\n", 2},
        {{"check", f}, "", 0},
        {{"verify", f}, "", 0},
        {{"users", f}, "", 0},
        {{"backup", f, home.path("copy.kvx")}, "", 0},
    };
    for (const mode_t mode : {0444, 0400}) {
        ::chmod(f.c_str(), mode);
        const std::string before = readFileBytes(f);
        for (const auto& c : cases) {
            const auto r = runCli(c.args, c.input);
            const std::string what = c.args[0] + ", mode " + std::to_string(mode);
            EXPECT_EQ(r.exitCode, c.exitCode) << what << ": " << r.err;
            if (c.exitCode == 2) {
                EXPECT_EQ(r.err, store::readOnlyFileText(f) + "\n") << what;
            }
            EXPECT_EQ(test::modeOf(f), mode) << what;
            EXPECT_TRUE(readFileBytes(f) == before) << what;
            EXPECT_FALSE(store::fileExists(f + "-journal")) << what;
        }
    }
    ::chmod(f.c_str(), 0644);
}

// A killed run leaves its temporary copy beside its destination; the next
// command that writes into that folder removes what ended runs left, and
// nothing of a live one.
TEST(FileSafetyCli, WritingCommandsClearTemporaryFilesOfEndedRuns) {
    const struct {
        const char* what;
        std::vector<std::string> args;  // "%F": a data file in the folder, "%D": a new file there
        std::string input;
    } cases[] = {
        {"backup", {"backup", "%F", "%D"}, ""},
        {"new", {"new", "%D"}, ""},
        {"schedule", {"schedule", "%F", "--seed", "1"}, ""},
        {"user-add", {"user-add", "%F", "乙", "--viewer"}, "pw\n"},
    };
    for (const auto& c : cases) {
        TempHome home;
        const std::string f = school(home, "s.kvx");
        auto [dead, live] = test::leaveTemporaryFiles(home.dir());
        std::vector<std::string> args;
        for (const auto& a : c.args) args.push_back(a == "%F" ? f : a == "%D" ? home.path("d.kvx") : a);
        const auto r = runCli(args, c.input);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
        std::sort(live.begin(), live.end());
        EXPECT_EQ(test::ourTemporaryFiles(home.dir()), live) << c.what;
    }
}

TEST(FileSafetyCli, AFailingBackupLeavesNothingAndSaysWhy) {
    TempHome home;
    const std::string f = school(home, "s.kvx");
    // A folder where the backup should land: the copy is written, the rename fails.
    const std::string dest = home.path("dest.kvx");
    ASSERT_EQ(::mkdir(dest.c_str(), 0755), 0);
    const auto r = runCli({"backup", f, dest});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "备份数据时出错，无法写入文件“" + dest + "”。\n");
    EXPECT_TRUE(test::ourTemporaryFiles(home.dir()).empty());
    // A destination folder that does not exist is no lock either.
    const auto nowhere = runCli({"backup", f, home.path("no-such-folder/b.kvx")});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_EQ(nowhere.err.find("可能是数据库正打开着"), std::string::npos) << nowhere.err;
}

}  // namespace
}  // namespace karvela
