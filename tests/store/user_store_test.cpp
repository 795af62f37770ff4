// The users of a data file: ids 1..n in table order, passwords only as hashes.
#include <gtest/gtest.h>

#include "store/data_file.h"
#include "store/database.h"
#include "store/password_hash.h"
#include "store/user_store.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::store {
namespace {

using test::readFileBytes;
using test::SchoolBuilder;
using test::TempHome;

// Formats each listed user as "id:name" in list order, so one vector comparison checks both the
// ids and the order.
std::vector<std::string> names(UserStore& users) {
    std::vector<std::string> out;
    for (const auto& u : users.list()) out.push_back(std::to_string(u.id) + ":" + u.name);
    return out;
}

// After removing id 2 the list keeps the gap (1, 3). The next add renumbers the rows to 1..n in
// table order, so 丙 moves from 3 to 2 and the new user 丁 gets 3.
TEST(UserStore, AddRenumbersInTableOrderAfterADeletion) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    UserStore users(b.db());
    ASSERT_TRUE(users.add("甲", "1", UserStore::kOperator));
    ASSERT_TRUE(users.add("乙", "2", UserStore::kViewer));
    ASSERT_TRUE(users.add("丙", "3", UserStore::kOperator));
    ASSERT_TRUE(users.remove(2));
    EXPECT_EQ(names(users), (std::vector<std::string>{"1:甲", "3:丙"}));
    ASSERT_TRUE(users.add("丁", "4", UserStore::kViewer));
    EXPECT_EQ(names(users), (std::vector<std::string>{"1:甲", "2:丙", "3:丁"}));
    // Each password still belongs to its own user after the renumbering.
    EXPECT_TRUE(users.verify(2, "3"));
    // 丁's password verifies at its new id 3, while 丙's password no longer does, so the hashes
    // moved with their rows.
    EXPECT_TRUE(users.verify(3, "4"));
    EXPECT_FALSE(users.verify(3, "3"));
    // The third entry is 丁, added as a viewer, so the type stayed with the renamed row as well.
    EXPECT_EQ(users.list()[2].type, UserStore::kViewer);
    // An id with no row never verifies, even with an empty password.
    EXPECT_FALSE(users.verify(9, ""));
}

// Each refused call must leave the table untouched: an empty name gives its own message, a type
// value of 3 is refused, and setPassword on an id with no row fails; a count of 0 shows nothing
// partial was written.
TEST(UserStore, RefusesWhatCannotBeStored) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    UserStore users(b.db());
    EXPECT_EQ(users.add("", "x", UserStore::kOperator).message(), "用户名未填写");
    EXPECT_FALSE(users.add("甲", "x", 3));
    EXPECT_FALSE(users.setPassword(1, "x"));
    EXPECT_EQ(users.count(), 0);
}

TEST(UserStore, ChangedPasswordReplacesTheOldOne) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    // Seeds user 1 with password "alt" and type 1 before the store is opened.
    b.user("甲", "alt", 1);
    UserStore users(b.db());
    ASSERT_TRUE(users.setPassword(1, "neu"));
    EXPECT_TRUE(users.verify(1, "neu"));
    EXPECT_FALSE(users.verify(1, "alt"));
}

// Of the three seeded rows, hashPlainPasswords rewrites two and reports that count; every
// password, including the NULL one as the empty string, verifies afterwards.
TEST(UserStore, PasswordsStoredAsTypedAreHashedAndLeaveNoTrace) {
    TempHome home;
    std::string file;
    {
        SchoolBuilder b(home.path("s.kvx"));
        // Rows as another tool might have written them: plain text, NULL.
        b.user("甲", "schon-gehasht", 1);
        b.db().exec("INSERT INTO userbd(userid, username, password, usertype) VALUES(2, '乙', 'Klartext-Passwort-913', 1)");
        b.db().exec("INSERT INTO userbd(userid, username, password, usertype) VALUES(3, '丙', NULL, 2)");
        UserStore users(b.db());
        auto hashed = users.hashPlainPasswords();
        ASSERT_TRUE(hashed) << hashed.message();
        EXPECT_EQ(*hashed, 2);
        EXPECT_TRUE(users.verify(1, "schon-gehasht"));
        EXPECT_TRUE(users.verify(2, "Klartext-Passwort-913"));
        EXPECT_TRUE(users.verify(3, ""));
        // A second pass finds nothing left to hash and reports 0.
        EXPECT_EQ(*users.hashPlainPasswords(), 0);
        file = b.finish();
    }
    // The builder's scope has closed, so the search runs over the finished file's raw bytes,
    // journal effects included.
    EXPECT_EQ(readFileBytes(file).find("Klartext-Passwort-913"), std::string::npos);
}

// Both the first and the replaced password are absent from the file, while an argon2id-encoded
// hash string is present.
TEST(UserStore, APasswordNeverReachesTheFile) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    UserStore users(b.db());
    ASSERT_TRUE(users.add("甲", "Zebra-Passwort-7781", UserStore::kOperator));
    ASSERT_TRUE(users.setPassword(1, "Giraffe-Passwort-4410"));
    const std::string file = b.finish();
    const std::string bytes = readFileBytes(file);
    EXPECT_EQ(bytes.find("Zebra-Passwort-7781"), std::string::npos);
    EXPECT_EQ(bytes.find("Giraffe-Passwort-4410"), std::string::npos);
    EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);
}

}  // namespace
}  // namespace karvela::store
