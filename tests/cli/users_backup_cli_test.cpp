// karvela-cli users, user-add and backup, run as the real program.
#include <gtest/gtest.h>

#include "store/data_file.h"
#include "store/database.h"
#include "store/user_store.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::readFileBytes;
using test::runCli;
using test::SchoolBuilder;
using test::TempHome;

TEST(UsersCli, AddedPasswordsAreNowhereInTheFile) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    const std::string file = b.finish();

    // runCli's second argument is fed to standard input as the password; this one ends with a
    // newline and the next one does not.
    EXPECT_EQ(runCli({"user-add", file, "教务处", "--operator"}, "Quokka-Passwort-5521\n").exitCode, 0);
    EXPECT_EQ(runCli({"user-add", file, "王老师", "--viewer"}, "Wombat-Passwort-8830").exitCode, 0);
    // The raw file bytes must contain neither password in plain text, and the file stays in the
    // signed form.
    const std::string bytes = readFileBytes(file);
    EXPECT_EQ(bytes.find("Quokka-Passwort-5521"), std::string::npos);
    EXPECT_EQ(bytes.find("Wombat-Passwort-8830"), std::string::npos);
    EXPECT_EQ(store::readHeaderKind(file), store::HeaderKind::Signed);

    const auto users = runCli({"users", file, "--json"});
    ASSERT_EQ(users.exitCode, 0);
    // The exact JSON lists the users by id in the order added, and here defaultUserLogsIn is
    // false.
    EXPECT_EQ(users.out,
              "{\"file\":\"" + file +
                  "\",\"users\":[{\"id\":1,\"name\":\"教务处\",\"type\":\"operator\"},"
                  "{\"id\":2,\"name\":\"王老师\",\"type\":\"viewer\"}],\"defaultUserLogsIn\":false}\n");
    // The listing must not contain the word argon2 anywhere.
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
    // A file with no users. Each refused call gets "pw\n" on stdin, so only the arguments can
    // cause exit 2: no role, both roles, no name, an empty name, no file, a missing file.
    const std::string file = b.finish();
    const std::vector<std::vector<std::string>> refused = {
        {"user-add", file, "甲"},
        {"user-add", file, "甲", "--viewer", "--operator"},
        {"user-add", file, "--viewer"},
        {"user-add", file, "", "--viewer"},
        {"users"},
        {"user-add", home.path("missing.kvx"), "甲", "--viewer"},
    };
    for (const auto& args : refused) EXPECT_EQ(runCli(args, "pw\n").exitCode, 2) << args.size();
    // With no users added, the text listing mentions 默认用户.
    const auto users = runCli({"users", file});
    EXPECT_EQ(users.exitCode, 0);
    EXPECT_NE(users.out.find("默认用户"), std::string::npos);
}

TEST(BackupCli, WritesASignedConsistentCopy) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    const std::string file = b.finish();
    const std::string before = readFileBytes(file);
    const std::string dest = home.path("备份 1.kvx");
    // Backs up to a path containing a space; the source must stay unchanged, and the copy must be
    // signed and readable after uncrypMDB.
    EXPECT_EQ(runCli({"backup", file, dest}).exitCode, 0);
    EXPECT_EQ(readFileBytes(file), before);
    EXPECT_EQ(store::readHeaderKind(dest), store::HeaderKind::Signed);
    ASSERT_TRUE(store::uncrypMDB(dest));
    {
        auto db = store::Database::open(dest, store::Database::Mode::ReadOnly);
        ASSERT_TRUE(db);
        // The copy holds all 18 renkebd rows that standardSchool stores.
        EXPECT_EQ((*db)->rowCount("renkebd"), 18);
    }
    const std::string notes = home.path("notes.txt");
    test::writeFileBytes(notes, "not a data file");
    // Backing a file up onto itself, backing up a file that is not a data file, and backing up a
    // missing file all exit 2, and the source stays untouched.
    EXPECT_EQ(runCli({"backup", file, file}).exitCode, 2);
    EXPECT_EQ(readFileBytes(file), before);
    EXPECT_EQ(runCli({"backup", notes, home.path("x.kvx")}).exitCode, 2);
    EXPECT_EQ(runCli({"backup", home.path("missing.kvx"), home.path("x.kvx")}).exitCode, 2);
}

}  // namespace
}  // namespace karvela
