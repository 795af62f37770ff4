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

// The limits of the empty password's hash.
constexpr unsigned long long kEmptyOpsLimit = crypto_pwhash_argon2id_OPSLIMIT_MIN;
constexpr std::size_t kEmptyMemLimit = crypto_pwhash_argon2id_MEMLIMIT_MIN;

// crypto_pwhash_str_* want a NUL-terminated string of at most STRBYTES.
struct HashBuffer {
    char text[crypto_pwhash_STRBYTES] = {};
    explicit HashBuffer(std::string_view stored) { stored.copy(text, stored.size()); }
};
}  // namespace

Result<std::string> hashPassword(std::string_view plain) {
    initSodium();
    const bool empty = plain.empty();
    const unsigned long long ops = empty ? kEmptyOpsLimit : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const std::size_t mem = empty ? kEmptyMemLimit : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, plain.data(), plain.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return refuse("内存不足，无法保存密码。");
    return std::string(out);
}

bool isPasswordHash(std::string_view stored) {
    return stored.size() < crypto_pwhash_STRBYTES && stored.substr(0, 10) == crypto_pwhash_argon2id_STRPREFIX;
}

bool verifyPassword(std::string_view stored, std::string_view plain) {
    if (!isPasswordHash(stored)) return false;
    initSodium();
    const HashBuffer buffer(stored);
    return crypto_pwhash_str_verify(buffer.text, plain.data(), plain.size()) == 0;
}

bool isEmptyPasswordHash(std::string_view stored) {
    if (!isPasswordHash(stored)) return false;
    initSodium();
    const HashBuffer buffer(stored);
    // 0: made with exactly these limits; anything else is not the empty password's hash.
    if (crypto_pwhash_str_needs_rehash(buffer.text, kEmptyOpsLimit, kEmptyMemLimit) != 0) return false;
    return crypto_pwhash_str_verify(buffer.text, "", 0) == 0;
}

void wipePassword(std::string& plain) {
    if (!plain.empty()) sodium_memzero(plain.data(), plain.size());
    plain.clear();
}

}  // namespace karvela::store
