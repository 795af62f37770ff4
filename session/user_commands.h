// UserCommands: the user menu of the home page ("切换用户", "修改密码",
// "建立新用户", "删除用户") on the logged-in user of the open file. The checks
// made before a window opens return the refusal for the caller to show; the
// commands themselves tell the user their outcome through the Prompter and
// answer true when they did what was asked. Passwords given to them are wiped
// before they return.
#pragma once

#include <string>

#include "session/session.h"

namespace karvela::session {

class UserCommands {
public:
    explicit UserCommands(Session& session) : session_(session) {}

    // "切换用户": refused ("未发现有其它用户，无需切换。") when the file has fewer
    // than two users.
    Status canSwitchUser();

    // "修改密码": `oldPassword` must be the logged-in user's password ("原始密码错误。")
    // and the two new entries must match ("再输入的新密码不相符。"). The default
    // user of a file without users gets a "默认用户" row holding the new password.
    bool changePassword(std::string& oldPassword, std::string& newPassword, std::string& repeated);

    // "建立新用户": viewers are refused before the window opens.
    Status mayCreateUser() const { return session_.canModify(); }
    // Appends a user: name required ("用户名未填写"), the passwords must match
    // ("再输入的密码与第一次输入的密码不相同。"); "新建用户完成".
    bool createUser(const std::string& name, std::string& password, std::string& repeated, UserType type);

    // "删除用户": refused for the only user, asks, deletes the logged-in user and
    // says "删除完成，重新登录。"; true when the caller must show the login window.
    bool deleteCurrentUser();

private:
    Session& session_;
};

}  // namespace karvela::session
