// Login: who works on the open data file. A file without users, or whose only
// user is "默认用户" with an empty password, is used by the default user with
// operator rights; otherwise a user picks a name and gives its password. A file
// with a single user always gives it operator rights.
//
// The password is checked against its stored hash and wiped from the caller's
// buffer at once; the session keeps only the user's id, name and type. A login
// runs one full Argon2id comparison, the one of the typed password: whether
// "默认用户" has the empty password is told from its hash without one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "store/user_store.h"

namespace karvela::session {

class Session;

inline constexpr const char* kDefaultUserName = "默认用户";

class Login {
public:
    explicit Login(Session& session) : session_(session) {}

    // Reads the users of the open file (a password still held as typed is hashed
    // first) and sets the session's user count. Refused when no file is open.
    Status readUsers();

    // The users read, in table order: the names the user part lists.
    const std::vector<store::UserRow>& users() const { return users_; }

    // True when the default user logs in at once (no users, or exactly one named
    // "默认用户" with an empty password).
    bool defaultUserApplies() const { return defaultApplies_; }

    // Logs the default user in: "默认用户", operator.
    void logInDefault();

    // Runs a password comparison and hands back its answer. The comparison
    // needs no database and may run on any thread; a window runs it on a worker
    // thread and keeps painting meanwhile.
    using CheckRunner = std::function<bool(const std::function<bool()>& compare)>;

    // Logs users()[index] in when `password` is its password; `password` is wiped
    // either way. The comparison runs through `run` (on this thread without one).
    // Refusals: "请选择用户。", "密码错误。".
    Status logIn(int index, std::string& password, const CheckRunner& run = {});

private:
    Session& session_;
    std::vector<store::UserRow> users_;
    bool defaultApplies_ = false;
};

}  // namespace karvela::session
