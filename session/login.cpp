/*
 * Lists the users of the open data file and checks a chosen user's password into the session's
 * User. readUsers must run first: it fills users_, which logIn indexes, and decides whether the
 * default login applies. logIn wipes the password buffer before every return, matched or not.
 */
#include "session/login.h"

#include <optional>

#include "session/session.h"
#include "store/database.h"
#include "store/password_hash.h"

namespace karvela::session {

Status Login::readUsers() {
    users_.clear();
    // Reset before any early return, so a failed read leaves no users and no default login.
    defaultApplies_ = false;
    if (!session_.isOpen()) return refuse("没有打开的数据文件。");
    try {
        store::UserStore store(*session_.db());
        // Plain passwords still stored are hashed before the list is read; a failure there ends
        // the read.
        auto hashed = store.hashPlainPasswords();
        if (!hashed) return hashed.status();
        users_ = store.list();
        session_.userCount = static_cast<int>(users_.size());
        // The default login applies with no users, or with one user of the default name and an
        // empty password.
        defaultApplies_ = users_.empty() || (users_.size() == 1 && users_[0].name == kDefaultUserName &&
                                             store.hasEmptyPassword(users_[0].id));
    } catch (const store::DatabaseError& e) {
        return refuse(e.what());
    }
    return Status::ok();
}

void Login::logInDefault() {
    session_.user = User{};
    // With no users the id is 0.
    session_.user.id = users_.empty() ? 0 : users_[0].id;
}

Status Login::logIn(int index, std::string& password, const CheckRunner& run) {
    if (index < 0 || index >= static_cast<int>(users_.size())) {
        store::wipePassword(password);
        return refuse("请选择用户。");
    }
    const store::UserRow& row = users_[static_cast<std::size_t>(index)];
    std::optional<std::string> stored;
    try {
        // A read failure leaves no stored hash, which is answered as a wrong password.
        if (session_.isOpen()) stored = store::UserStore(*session_.db()).storedHash(row.id);
    } catch (const store::DatabaseError&) {
        stored.reset();
    }
    bool matches = false;
    if (stored) {
        const auto compare = [&] { return store::verifyPassword(*stored, password); };
        // run, when given, executes the comparison; otherwise it runs here.
        matches = run ? run(compare) : compare();
    }
    store::wipePassword(password);
    if (!matches) return refuse("密码错误。");
    session_.user.id = row.id;
    session_.user.name = row.name;
    // A sole user is always an Operator, even when its row says viewer; otherwise only kViewer
    // rows become Viewer.
    session_.user.type = users_.size() == 1 || row.type != store::UserStore::kViewer ? UserType::Operator
                                                                                     : UserType::Viewer;
    return Status::ok();
}

}  // namespace karvela::session
