// karvela-cli new / check / --version as a school's IT person runs them.
#include <gtest/gtest.h>

#include "store/data_file.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::readFileBytes;
using test::runCli;
using test::TempHome;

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

TEST(CliDataFile, CheckRefusesWhatIsNotADataFileAndLeavesItAlone) {
    TempHome home;
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty.kvx", "", "不是Karvela的数据库文件"},
        {"notes.kvx", "a text file\n", "不是Karvela的数据库文件"},
        {"damaged.kvx",
         std::string(store::DataFileSignature.begin(), store::DataFileSignature.end()) + std::string(9000, '\1'),
         "要打开的数据文件可能正在使用中。(4)"},
    };
    for (const auto& c : cases) {
        const std::string f = home.path(c.name);
        test::writeFileBytes(f, c.bytes);
        auto r = runCli({"check", f});
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(readFileBytes(f), c.bytes) << c.name;
    }
    auto missing = runCli({"check", home.path("missing.kvx")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("不存在"), std::string::npos);
}

TEST(CliDataFile, Version) {
    auto r = runCli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "13.9.0.8\n");
}

}  // namespace
}  // namespace karvela
