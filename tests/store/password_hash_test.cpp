// Password hashes: what userbd.password holds instead of the password.
#include <gtest/gtest.h>
#include <sodium.h>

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

// An Argon2id hash of `plain` made with the given limits, as another program
// (or another choice of limits) would store it.
std::string hashWithLimits(const std::string& plain, unsigned long long ops, std::size_t mem) {
    char out[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str_alg(out, plain.data(), plain.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13), 0);
    return out;
}

// Whether a user has no password is read from the hash without a full Argon2id
// run: only hashPassword's hash of the empty password says so.
TEST(PasswordHash, TheEmptyPasswordIsToldFromItsHash) {
    ASSERT_NE(sodium_init(), -1);
    const unsigned long long minOps = crypto_pwhash_argon2id_OPSLIMIT_MIN;
    const std::size_t minMem = crypto_pwhash_argon2id_MEMLIMIT_MIN;
    struct Case {
        const char* what;
        std::string stored;
        bool empty;
    } cases[] = {
        {"the empty password", *hashPassword(""), true},
        {"a password", *hashPassword("x"), false},
        {"a password of one space", *hashPassword(" "), false},
        {"the empty password with the interactive limits",
         hashWithLimits("", crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE), false},
        {"a password with the minimum limits", hashWithLimits("x", minOps, minMem), false},
        {"not a hash", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isEmptyPasswordHash(c.stored), c.empty) << c.what;
    // Every one of them still checks as a password does.
    EXPECT_TRUE(verifyPassword(cases[3].stored, ""));
    EXPECT_TRUE(verifyPassword(cases[4].stored, "x"));
    EXPECT_FALSE(verifyPassword(cases[4].stored, ""));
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
