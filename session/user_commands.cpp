/*
 * Carries out the user menu commands on the open session's file through store::UserStore,
 * answering each with a Status from refuse, cancelledByUser or Status::ok. Each command first
 * checks that a file is open and then opens a UserStore on session_.db(). changePassword,
 * createUser and deleteCurrentUser turn a store::DatabaseError into an error refusal. After a
 * change they copy the new user count, and where needed the new id, back into session_ so that the
 * session matches the stored table.
 */
#include "session/user_commands.h"

#include "session/login.h"
#include "store/database.h"
#include "store/password_hash.h"
#include "store/user_store.h"

namespace karvela::session {

namespace {
// Scrubs the referenced strings with store::wipePassword when it leaves scope, so declaring it
// first covers every return path, caught exceptions included; c is skipped when null.
struct Wipe {
    std::string& a;
    std::string& b;
    std::string* c = nullptr;
    ~Wipe() {
        store::wipePassword(a);
        store::wipePassword(b);
        if (c) store::wipePassword(*c);
    }
};
}  // namespace

Status UserCommands::canSwitchUser() {
    if (!session_.isOpen()) return refuse("没有打开的数据文件。", Severity::Information);
    int users = 0;
    try {
        // A database failure leaves users at 0, so it ends in the same refusal as a file with one
        // user.
        users = store::UserStore(*session_.db()).count();
    } catch (const store::DatabaseError&) {
    }
    if (users < 2) return refuse("未发现有其它用户，无需切换。", Severity::Information);
    return Status::ok();
}

Status UserCommands::changePassword(std::string& oldPassword, std::string& newPassword, std::string& repeated) {
    // Declared before the first check so every return wipes the passwords; the wipe runs after the
    // returned Status is built, so the comparisons below still see the entries.
    Wipe wipe{newPassword, repeated, &oldPassword};
    if (!session_.isOpen()) return cancelledByUser();
    try {
        store::UserStore users(*session_.db());
        // The implicit default user has the empty password and no row yet.
        const bool implicitDefault = users.count() == 0;
        const bool oldMatches = implicitDefault ? oldPassword.empty() : users.verify(session_.user.id, oldPassword);
        if (!oldMatches) return refuse("原始密码错误。");
        if (newPassword != repeated) return refuse("再输入的新密码不相符。");
        // For the implicit default user the new password becomes a new operator row named
        // kDefaultUserName rather than an update.
        Status st = implicitDefault ? users.add(kDefaultUserName, newPassword, store::UserStore::kOperator)
                                    : users.setPassword(session_.user.id, newPassword);
        if (!st) return refuse(st.message(), Severity::Error);
        // The session then points at id 1 and counts one user, matching the row just added.
        if (implicitDefault) {
            session_.user.id = 1;
            session_.userCount = 1;
        }
    } catch (const store::DatabaseError& e) {
        return refuse(e.what(), Severity::Error);
    }
    return Status::ok();
}

Status UserCommands::createUser(const std::string& name, std::string& password, std::string& repeated,
                                UserType type) {
    Wipe wipe{password, repeated};
    if (!session_.isOpen()) return cancelledByUser();
    KARVELA_TRY(mayCreateUser());
    if (name.empty()) return refuse("用户名未填写");
    KARVELA_TRY(store::UserStore::checkName(name));
    if (password != repeated) return refuse("再输入的密码与第一次输入的密码不相同。");
    try {
        store::UserStore users(*session_.db());
        // Renumbering keeps the table order, so the logged-in user's new id is its
        // position in that order.
        int position = -1;
        // The position is read before add: if the logged-in user is third in this list, it ends
        // with id 3; if it is not found, the id stays as it was.
        const auto before = users.list();
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i].id == session_.user.id) position = static_cast<int>(i);
        Status st = users.add(name, password, type == UserType::Viewer ? store::UserStore::kViewer
                                                                       : store::UserStore::kOperator);
        if (!st) return refuse(st.message(), Severity::Error);
        session_.userCount = users.count();
        if (position >= 0) session_.user.id = position + 1;
    } catch (const store::DatabaseError& e) {
        return refuse(e.what(), Severity::Error);
    }
    return Status::ok();
}

Status UserCommands::deleteCurrentUser() {
    Prompter& p = session_.prompter();
    if (!session_.isOpen()) return cancelledByUser();
    try {
        store::UserStore users(*session_.db());
        // The count is checked before asking, so the only user is refused without a prompt, and
        // declining the prompt counts as a cancel.
        if (users.count() < 2) return refuse("这是唯一的用户，不能再删除了。", Severity::Information);
        if (!p.askOkCancel("删除用户", "确认要删除该用户吗？")) return cancelledByUser();
        if (Status st = users.remove(session_.user.id); !st) return refuse(st.message(), Severity::Error);
        session_.userCount = users.count();
    } catch (const store::DatabaseError& e) {
        return refuse(e.what(), Severity::Error);
    }
    return Status::ok();
}

}  // namespace karvela::session
