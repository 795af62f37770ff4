// Password hashes: what userbd.password holds. A password is never stored as
// typed: it is kept as an Argon2id hash string (libsodium's crypto_pwhash_str),
// which carries its own salt and parameters. Every password but the empty one
// gets the interactive limits. The empty password protects nothing (anyone can
// type it), so its hash gets the minimum limits: telling whether a user has a
// password then costs microseconds instead of a full Argon2id run, which the
// login would otherwise pay before it can even ask for the password. The plain
// text lives only in the caller's buffer, which wipePassword clears.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace karvela::store {

// The Argon2id hash string of `plain` (an empty password is allowed). Fails only
// when the system cannot give the memory the hash needs.
Result<std::string> hashPassword(std::string_view plain);

// True when `stored` is a hash string made by hashPassword and `plain` matches
// it. A value that is not such a hash never matches.
bool verifyPassword(std::string_view stored, std::string_view plain);

// True when `stored` has the form of an Argon2id hash string.
bool isPasswordHash(std::string_view stored);

// True when `stored` is hashPassword's hash of the empty password. Never runs
// Argon2id with more than the minimum limits: a hash with any other limits
// gives false at once, whatever password it holds.
bool isEmptyPasswordHash(std::string_view stored);

// Overwrites the characters of a plain password and empties the string.
void wipePassword(std::string& plain);

}  // namespace karvela::store
