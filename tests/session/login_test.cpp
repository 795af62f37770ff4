// Who logs in: the default user rules, passwords checked against their hashes,
// the single user's operator rights, and the user commands of the home page.
#include <gtest/gtest.h>
#include <sodium.h>

#include "session/login.h"
#include "session/session.h"
#include "session/user_commands.h"
#include "store/database.h"
#include "store/user_store.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela::session {
namespace {

using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

// The type is the stored number; in these tests 1 logs in as an operator and 2 as a viewer.
struct UserSpec {
    std::string name;
    std::string password;
    int type;
};

// A data file with `users`, opened in `session`.
void openWithUsers(TempHome& home, Session& session, const std::vector<UserSpec>& users) {
    // Always builds s.kvx, so each home holds only one such file.
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    for (const auto& u : users) b.user(u.name, u.password, u.type);
    // Because ASSERT in a void helper returns only from the helper, a failed load does not stop
    // the calling test.
    ASSERT_FALSE(session.loadDataFile(b.finish()).empty());
}

// The default user logs in only when there are no users at all, or when the sole user is 默认用户 with
// an empty password, whatever its type.
TEST(Login, DefaultUserRules) {
    struct Case {
        const char* what;
        std::vector<UserSpec> users;
        bool defaultLogsIn;
    } cases[] = {
        {"no users", {}, true},
        {"only 默认用户, empty password", {{"默认用户", "", 1}}, true},
        {"only 默认用户 as viewer, empty password", {{"默认用户", "", 2}}, true},
        {"only 默认用户, with a password", {{"默认用户", "x", 1}}, false},
        {"one other user, empty password", {{"张三", "", 1}}, false},
        {"默认用户 and another", {{"默认用户", "", 1}, {"张三", "", 2}}, false},
    };
    for (const auto& c : cases) {
        TempHome home;
        ScriptedPrompter prompter;
        Session session(prompter, home.dir());
        openWithUsers(home, session, c.users);
        Login login(session);
        ASSERT_TRUE(login.readUsers());
        EXPECT_EQ(login.defaultUserApplies(), c.defaultLogsIn) << c.what;
        EXPECT_EQ(session.userCount, static_cast<int>(c.users.size())) << c.what;
        if (c.defaultLogsIn) {
            // Starting as a viewer shows that logInDefault itself makes the user an operator.
            session.user.type = UserType::Viewer;
            login.logInDefault();
            EXPECT_EQ(session.user.name, "默认用户") << c.what;
            EXPECT_EQ(session.user.type, UserType::Operator) << c.what;
            // The id is 0 when no user row exists and 1 when the single 默认用户 row is there.
            EXPECT_EQ(session.user.id, c.users.empty() ? 0 : 1) << c.what;
        }
    }
}

// Deciding whether "默认用户" goes straight in runs no full comparison: only the
// empty password's own hash form lets it in. One that holds the empty password
// with the full limits (stored by another program) gets the password page,
// where the empty password is still accepted.
TEST(Login, TheDefaultUserIsToldFromItsHashAlone) {
    TempHome home;
    ScriptedPrompter prompter;
    Session session(prompter, home.dir());
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool().user("默认用户", "", 1);
    // sodium_init returns -1 on failure and 0 or 1 otherwise.
    ASSERT_NE(sodium_init(), -1);
    char out[crypto_pwhash_STRBYTES];
    // Hashes the empty password with libsodium's interactive Argon2id limits into a NUL-terminated
    // string. It is then stored as the user's password, replacing the one the builder wrote.
    ASSERT_EQ(crypto_pwhash_str_alg(out, "", 0, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                                    crypto_pwhash_ALG_ARGON2ID13),
              0);
    b.db().exec("UPDATE userbd SET password=?1", std::string(out));
    ASSERT_FALSE(session.loadDataFile(b.finish()).empty());
    Login login(session);
    ASSERT_TRUE(login.readUsers());
    EXPECT_FALSE(login.defaultUserApplies());
    std::string empty;
    int comparisons = 0;
    // logIn hands the password comparison to this callback; counting its calls shows that exactly
    // one comparison runs, and it accepts the empty password.
    ASSERT_TRUE(login.logIn(0, empty, [&](const std::function<bool()>& compare) {
        ++comparisons;
        return compare();
    }));
    EXPECT_EQ(comparisons, 1);
    EXPECT_EQ(session.user.name, "默认用户");
}

TEST(Login, PasswordIsCheckedAndWiped) {
    TempHome home;
    ScriptedPrompter prompter;
    Session session(prompter, home.dir());
    openWithUsers(home, session, {{"王老师", "wang-123", 1}, {"李老师", "", 2}});
    Login login(session);
    ASSERT_TRUE(login.readUsers());
    ASSERT_EQ(login.users().size(), 2u);

    // Indexes -1 and 2 fall outside the two users and are refused before any password check. A
    // near miss, an empty password, and the right password for the other user are all refused, and
    // only the last case succeeds.
    struct Case {
        int index;
        std::string password;
        const char* refusal;  // "" when the login succeeds
    } cases[] = {
        {-1, "wang-123", "请选择用户。"}, {2, "", "请选择用户。"},       {0, "wang-12", "密码错误。"},
        {0, "", "密码错误。"},            {1, "wang-123", "密码错误。"}, {0, "wang-123", ""},
    };
    for (auto& c : cases) {
        std::string typed = c.password;
        // logIn takes the typed password by reference and empties it whether it succeeds or not.
        Status st = login.logIn(c.index, typed);
        EXPECT_EQ(st.message(), c.refusal) << c.index << " " << c.password;
        EXPECT_TRUE(typed.empty()) << "the typed password is not kept";
    }
    EXPECT_EQ(session.user.name, "王老师");
    EXPECT_EQ(session.user.type, UserType::Operator);
    std::string empty;
    // With two users the stored type is kept, so 李老师 logs in as a viewer, unlike the single-user
    // case below.
    ASSERT_TRUE(login.logIn(1, empty));
    EXPECT_EQ(session.user.name, "李老师");
    EXPECT_EQ(session.user.id, 2);
    EXPECT_EQ(session.user.type, UserType::Viewer);
}

TEST(Login, ASingleUserIsAlwaysAnOperator) {
    TempHome home;
    ScriptedPrompter prompter;
    Session session(prompter, home.dir());
    openWithUsers(home, session, {{"看客", "pw", 2}});
    Login login(session);
    ASSERT_TRUE(login.readUsers());
    EXPECT_FALSE(login.defaultUserApplies());
    std::string pw = "pw";
    // Although the only user is stored as a viewer, logging in gives operator rights.
    ASSERT_TRUE(login.logIn(0, pw));
    EXPECT_EQ(session.user.type, UserType::Operator);
}

TEST(UserCommands, SwitchNeedsAnotherUser) {
    TempHome home;
    ScriptedPrompter prompter;
    Session session(prompter, home.dir());
    openWithUsers(home, session, {{"甲", "", 1}});
    UserCommands commands(session);
    // With one user, canSwitchUser returns a refusal carrying this message; after a second user is
    // created it succeeds.
    EXPECT_EQ(commands.canSwitchUser().message(), "未发现有其它用户，无需切换。");
    std::string a = "p", b = "p";
    ASSERT_TRUE(commands.createUser("乙", a, b, UserType::Viewer));
    EXPECT_TRUE(commands.canSwitchUser());
}

TEST(UserCommands, ChangePassword) {
    TempHome home;
    ScriptedPrompter prompter;
    Session session(prompter, home.dir());
    openWithUsers(home, session, {{"甲", "alt", 1}, {"乙", "b", 2}});
    session.user = {1, "甲", UserType::Operator};
    UserCommands commands(session);
    struct Case {
        std::string old, fresh, repeated;
        // Cases run in order on the same store. The repeated password differs only by a trailing
        // space, and after the successful change "alt" is no longer the old password.
        const char* message;
        bool done;
    } cases[] = {
        {"b", "neu", "neu", "原始密码错误。", false},
        {"alt", "neu", "neu ", "再输入的新密码不相符。", false},
        {"alt", "neu", "neu", "", true},
        {"alt", "x", "x", "原始密码错误。", false},
    };
    for (auto& c : cases) {
        const Status changed = commands.changePassword(c.old, c.fresh, c.repeated);
        EXPECT_EQ(changed.isOk(), c.done) << c.message;
        EXPECT_EQ(changed.message(), c.message);
        // All three strings are emptied after every call, including refused ones.
        EXPECT_TRUE(c.old.empty() && c.fresh.empty() && c.repeated.empty());
    }
    // Every outcome comes back in the Status; nothing is shown through the prompter.
    EXPECT_TRUE(prompter.records().empty());
    store::UserStore users(*session.db());
    EXPECT_TRUE(users.verify(1, "neu"));
    EXPECT_TRUE(users.verify(2, "b"));
}

TEST(UserCommands, TheImplicitDefaultUserGetsARowWhenItSetsAPassword) {
    TempHome home;
    ScriptedPrompter prompter;
    Session session(prompter, home.dir());
    openWithUsers(home, session, {});
    Login login(session);
    ASSERT_TRUE(login.readUsers());
    login.logInDefault();
    // The implicit default user has no row and an empty old password; setting a password adds a
    // 默认用户 row, so the next login asks for it.
    std::string old = "", fresh = "geheim", repeated = "geheim";
    ASSERT_TRUE(UserCommands(session).changePassword(old, fresh, repeated));
    // The next login asks for it.
    ASSERT_TRUE(login.readUsers());
    EXPECT_FALSE(login.defaultUserApplies());
    ASSERT_EQ(login.users().size(), 1u);
    EXPECT_EQ(login.users()[0].name, "默认用户");
    std::string typed = "geheim";
    EXPECT_TRUE(login.logIn(0, typed));
}

TEST(UserCommands, CreateUser) {
    TempHome home;
    ScriptedPrompter prompter;
    Session session(prompter, home.dir());
    openWithUsers(home, session, {{"甲", "", 1}, {"乙", "", 1}, {"丙", "", 1}});
    // 丙 is logged in; 乙 goes, so the renumbering moves 丙 from 3 to 2.
    ASSERT_TRUE(store::UserStore(*session.db()).remove(2));
    session.user = {3, "丙", UserType::Operator};
    UserCommands commands(session);
    struct Case {
        std::string name, password, repeated;
        const char* message;
        bool done;
    } cases[] = {
        {"", "a", "a", "用户名未填写", false},
        {"丁", "a", "b", "再输入的密码与第一次输入的密码不相同。", false},
        {"丁", "a", "a", "", true},
    };
    for (auto& c : cases) {
        const Status created = commands.createUser(c.name, c.password, c.repeated, UserType::Viewer);
        EXPECT_EQ(created.isOk(), c.done);
        EXPECT_EQ(created.message(), c.message);
    }
    EXPECT_TRUE(prompter.records().empty());
    // Adding 丁 to the two users left after the removal gives three.
    EXPECT_EQ(session.userCount, 3);
    // The session's user id follows the renumbered row, moving from 3 to 2.
    EXPECT_EQ(session.user.id, 2);
    const auto rows = store::UserStore(*session.db()).list();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].name, "丁");
    EXPECT_EQ(rows[2].type, store::UserStore::kViewer);

    session.user.type = UserType::Viewer;
    // A viewer is refused both when asking whether it may create a user and when creating one, so
    // the count stays at three.
    EXPECT_EQ(commands.mayCreateUser().message(), kViewerRefusal);
    std::string a = "x", b = "x";
    EXPECT_EQ(commands.createUser("戊", a, b, UserType::Operator).message(), kViewerRefusal);
    EXPECT_EQ(store::UserStore(*session.db()).count(), 3);
}

TEST(UserCommands, DeletingStopsAtTheLastUser) {
    TempHome home;
    ScriptedPrompter prompter;
    Session session(prompter, home.dir());
    openWithUsers(home, session, {{"甲", "", 1}, {"乙", "", 2}, {"丙", "", 1}});
    UserCommands commands(session);
    session.user = {2, "乙", UserType::Viewer};
    // Cancel leaves all three users; each later Ok answers the delete confirmation.
    prompter.answer(Button::Cancel);
    EXPECT_TRUE(commands.deleteCurrentUser().cancelled());
    EXPECT_EQ(store::UserStore(*session.db()).count(), 3);
    prompter.answer(Button::Ok);
    EXPECT_TRUE(commands.deleteCurrentUser());
    EXPECT_EQ(prompter.last(), "确认要删除该用户吗？");
    session.user = {1, "甲", UserType::Operator};
    prompter.answer(Button::Ok);
    EXPECT_TRUE(commands.deleteCurrentUser());
    EXPECT_EQ(session.userCount, 1);
    const auto left = store::UserStore(*session.db()).list();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "丙");
    session.user = {3, "丙", UserType::Operator};
    prompter.clear();
    // With 丙 the only user left, the delete is refused as information, without a question.
    const Status onlyUser = commands.deleteCurrentUser();
    EXPECT_FALSE(onlyUser);
    EXPECT_EQ(onlyUser.message(), "这是唯一的用户，不能再删除了。");
    EXPECT_EQ(onlyUser.severity(), Severity::Information);
    EXPECT_TRUE(prompter.records().empty());
    // Every question asked during the test had a scripted answer.
    EXPECT_EQ(prompter.unscripted(), 0);
}

}  // namespace
}  // namespace karvela::session
