// karvela-cli users, user-add and backup, run as the real program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "store/data_file.h"
#include "store/database.h"
#include "store/user_store.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::readFileBytes;
using test::SchoolBuilder;
using test::TempHome;

struct CliRun {
    int status;
    std::string out;
};

// Runs karvela-cli with `args` (already quoted), feeding `input` to its stdin.
CliRun cli(const std::string& args, const std::string& input = "") {
    const std::string command = "printf '%s' '" + input + "' | '" + KARVELA_CLI_PATH + "' " + args + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    CliRun r{-1, ""};
    if (!pipe) return r;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string q(const std::string& s) { return "'" + s + "'"; }

TEST(UsersCli, AddedPasswordsAreNowhereInTheFile) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    const std::string file = b.finish();

    EXPECT_EQ(cli("user-add " + q(file) + " 教务处 --operator", "Quokka-Passwort-5521\n").status, 0);
    EXPECT_EQ(cli("user-add " + q(file) + " 王老师 --viewer", "Wombat-Passwort-8830").status, 0);
    const std::string bytes = readFileBytes(file);
    EXPECT_EQ(bytes.find("Quokka-Passwort-5521"), std::string::npos);
    EXPECT_EQ(bytes.find("Wombat-Passwort-8830"), std::string::npos);
    EXPECT_EQ(store::readHeaderKind(file), store::HeaderKind::Signed);

    const CliRun users = cli("users " + q(file) + " --json");
    ASSERT_EQ(users.status, 0);
    EXPECT_EQ(users.out,
              "{\"file\":\"" + file +
                  "\",\"users\":[{\"id\":1,\"name\":\"教务处\",\"type\":\"operator\"},"
                  "{\"id\":2,\"name\":\"王老师\",\"type\":\"viewer\"}],\"defaultUserLogsIn\":false}\n");
    EXPECT_EQ(users.out.find("argon2"), std::string::npos);

    // The passwords work: the one from stdin, without its line end.
    ASSERT_TRUE(store::uncrypMDB(file));
    auto db = store::Database::open(file);
    ASSERT_TRUE(db);
    store::UserStore store(**db);
    EXPECT_TRUE(store.verify(1, "Quokka-Passwort-5521"));
    EXPECT_TRUE(store.verify(2, "Wombat-Passwort-8830"));
}

TEST(UsersCli, RefusesBadArguments) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    const std::string file = b.finish();
    for (const std::string& args : std::vector<std::string>{"user-add " + q(file) + " 甲", "user-add " + q(file) + " 甲 --viewer --operator",
                                   "user-add " + q(file) + " --viewer", std::string("users"),
                                   "user-add " + q(home.path("missing.kvx")) + " 甲 --viewer"})
        EXPECT_EQ(cli(args, "pw\n").status, 2) << args;
    const CliRun users = cli("users " + q(file));
    EXPECT_EQ(users.status, 0);
    EXPECT_NE(users.out.find("默认用户"), std::string::npos);
}

TEST(BackupCli, WritesASignedConsistentCopy) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    const std::string file = b.finish();
    const std::string before = readFileBytes(file);
    const std::string dest = home.path("备份 1.kvx");
    EXPECT_EQ(cli("backup " + q(file) + " " + q(dest)).status, 0);
    EXPECT_EQ(readFileBytes(file), before);
    EXPECT_EQ(store::readHeaderKind(dest), store::HeaderKind::Signed);
    ASSERT_TRUE(store::uncrypMDB(dest));
    {
        auto db = store::Database::open(dest, store::Database::Mode::ReadOnly);
        ASSERT_TRUE(db);
        EXPECT_EQ((*db)->rowCount("renkebd"), 18);
    }
    const std::string notes = home.path("notes.txt");
    test::writeFileBytes(notes, "not a data file");
    EXPECT_EQ(cli("backup " + q(file) + " " + q(file)).status, 2);
    EXPECT_EQ(readFileBytes(file), before);
    EXPECT_EQ(cli("backup " + q(notes) + " " + q(home.path("x.kvx"))).status, 2);
    EXPECT_EQ(cli("backup " + q(home.path("missing.kvx")) + " " + q(home.path("x.kvx"))).status, 2);
}

}  // namespace
}  // namespace karvela
