// Password hashes: what userbd.password holds instead of the password.
#include <gtest/gtest.h>

#include "store/password_hash.h"

namespace karvela::store {
namespace {

TEST(PasswordHash, VerifiesOnlyTheRightPasswordAndNeverHoldsIt) {
    struct Case {
        const char* password;
        const char* wrong;
    } cases[] = {{"Geheim-42", "geheim-42"}, {"", " "}, {"密码一二三", "密码一二"}, {"a\"b'c;--", "a\"b'c;"}};
    for (const auto& c : cases) {
        auto hash = hashPassword(c.password);
        ASSERT_TRUE(hash) << hash.message();
        EXPECT_TRUE(isPasswordHash(*hash));
        EXPECT_TRUE(verifyPassword(*hash, c.password)) << c.password;
        EXPECT_FALSE(verifyPassword(*hash, c.wrong)) << c.password;
        if (*c.password) {
            EXPECT_EQ(hash->find(c.password), std::string::npos);
        }
    }
}

TEST(PasswordHash, EachHashHasItsOwnSalt) {
    auto a = hashPassword("same");
    auto b = hashPassword("same");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(verifyPassword(*a, "same"));
    EXPECT_TRUE(verifyPassword(*b, "same"));
}

TEST(PasswordHash, AValueThatIsNotAHashNeverMatches) {
    // A password stored as typed must not let its own text in.
    for (const char* stored : {"secret", "", "$argon2i$v=19$m=4096,t=3,p=1$abc$def", "$argon2id$garbage"}) {
        EXPECT_FALSE(verifyPassword(stored, stored)) << stored;
        EXPECT_FALSE(verifyPassword(stored, "")) << stored;
    }
    EXPECT_FALSE(isPasswordHash("secret"));
    EXPECT_FALSE(isPasswordHash(""));
}

TEST(PasswordHash, WipeEmptiesTheBuffer) {
    std::string plain = "Geheim-42";
    const char* data = plain.data();
    wipePassword(plain);
    EXPECT_TRUE(plain.empty());
    // The characters were overwritten in place (small-string buffer stays valid).
    EXPECT_EQ(std::string(data, 9), std::string(9, '\0'));
}

}  // namespace
}  // namespace karvela::store
