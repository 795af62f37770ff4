// UserCommands: the user menu of the home page ("切换用户", "修改密码",
// "建立新用户", "删除用户") on the logged-in user of the open file. Each check and
// command returns its outcome for the caller to show: a refusal with its message
// and severity (none when the user cancelled), or ok, after which the caller
// shows the command's done text (kPasswordChanged, …). Passwords given to them
// are wiped before they return.
#pragma once

#include <string>

#include "session/session.h"

namespace karvela::session {

inline constexpr const char* kPasswordChanged = "密码修改完成";
inline constexpr const char* kUserCreated = "新建用户完成";
inline constexpr const char* kUserDeleted = "删除完成，重新登录。";

class UserCommands {
public:
    explicit UserCommands(Session& session) : session_(session) {}

    // "切换用户": refused ("未发现有其它用户，无需切换。") when the file has fewer
    // than two users.
    Status canSwitchUser();

    // "修改密码": `oldPassword` must be the logged-in user's password ("原始密码错误。")
    // and the two new entries must match ("再输入的新密码不相符。"), both warnings.
    // The default user of a file without users gets a "默认用户" row holding the
    // new password. A database failure is an error; nothing to show without a file.
    Status changePassword(std::string& oldPassword, std::string& newPassword, std::string& repeated);

    // "建立新用户": viewers are refused before the window opens.
    Status mayCreateUser() const { return session_.canModify(); }
    // Appends a user: viewers are refused (mayCreateUser), the name is required
    // ("用户名未填写"), the passwords must match ("再输入的密码与第一次输入的密码不相
    // 同。"). A database failure is an error. Done: kUserCreated.
    Status createUser(const std::string& name, std::string& password, std::string& repeated, UserType type);

    // "删除用户": refused for the only user ("这是唯一的用户，不能再删除了。", as
    // information), asks, deletes the logged-in user. Ok when it was deleted: the
    // caller says kUserDeleted and shows the login window.
    Status deleteCurrentUser();

private:
    Session& session_;
};

}  // namespace karvela::session
