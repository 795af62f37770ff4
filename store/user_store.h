// UserStore: the users of one data file (table userbd). Ids run 1..n in table
// order after every addition; usertype 1 is an operator, 2 a viewer.
//
// The password column only ever receives hashes (store/password_hash.h); the
// plain text passes through these functions and is never written, logged or
// kept. Every change is one transaction.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace karvela::store {

class Database;

struct UserRow {
    int id = 0;
    std::string name;
    int type = 1;  // 1 operator, 2 viewer
};

class UserStore {
public:
    static constexpr int kOperator = 1;
    static constexpr int kViewer = 2;

    explicit UserStore(Database& db) : db_(db) {}

    // The users in table order (never their passwords).
    std::vector<UserRow> list();
    int count();

    // True when user `userId` exists and `plain` is its password.
    bool verify(int userId, std::string_view plain);

    // True when user `userId` exists and its password is empty. Cheap: it never
    // runs a full Argon2id (isEmptyPasswordHash).
    bool hasEmptyPassword(int userId);

    // The stored hash of user `userId`, for a check that runs away from this
    // connection's thread (verifyPassword); nullopt when there is no such user
    // or nothing is stored.
    std::optional<std::string> storedHash(int userId);

    // Whether `name` may be a user name: not empty ("用户名未填写"), well-formed
    // UTF-8 without control characters (a name is shown in lists, windows and JSON).
    static Status checkName(std::string_view name);

    // Appends a user with the hash of `password` (may be empty), then renumbers
    // all users 1..n in table order. `name` must pass checkName; `type` is 1 or 2.
    Status add(const std::string& name, std::string_view password, int type);

    // Stores the hash of `password` for user `userId`; refused when there is no
    // such user.
    Status setPassword(int userId, std::string_view password);

    // Deletes user `userId` (nothing when there is none).
    Status remove(int userId);

    // Replaces every password still held as typed (a file written by another
    // tool) by its hash. Returns how many were replaced.
    Result<int> hashPlainPasswords();

private:
    Database& db_;
};

}  // namespace karvela::store
