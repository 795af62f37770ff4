#include "store/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace karvela::store {

namespace {
void initSodium() {
    // sodium_init is safe to call more than once; below 0 the library cannot work.
    static const int rc = sodium_init();
    if (rc < 0) throw std::runtime_error("libsodium cannot be initialised");
}
}  // namespace

Result<std::string> hashPassword(std::string_view plain) {
    initSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, plain.data(), plain.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return refuse("内存不足，无法保存密码。");
    return std::string(out);
}

bool isPasswordHash(std::string_view stored) {
    return stored.size() < crypto_pwhash_STRBYTES && stored.substr(0, 10) == crypto_pwhash_argon2id_STRPREFIX;
}

bool verifyPassword(std::string_view stored, std::string_view plain) {
    if (!isPasswordHash(stored)) return false;
    initSodium();
    // crypto_pwhash_str_verify wants a NUL-terminated string of at most STRBYTES.
    char buffer[crypto_pwhash_STRBYTES] = {};
    stored.copy(buffer, stored.size());
    return crypto_pwhash_str_verify(buffer, plain.data(), plain.size()) == 0;
}

void wipePassword(std::string& plain) {
    if (!plain.empty()) sodium_memzero(plain.data(), plain.size());
    plain.clear();
}

}  // namespace karvela::store
