// The user menu of the home page: switching users, changing the password,
// creating and deleting users, and the user label.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/data_commands.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "session/session.h"
#include "store/database.h"
#include "store/user_store.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"
#include "support/ui/controls.h"
#include "support/ui/modal.h"

using namespace karvela;
using app::FrmLogin;
using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

using test::child;
using test::click;
using test::DataContextFixture;
using test::FileManagerSpy;

namespace {

// Builds a school file with the given users in a temporary home, lists it as the only recent file,
// then starts the application and drives its login window. Members are destroyed in reverse order,
// so the application goes before the temporary home.
struct Started {
    TempHome home;
    // Not owned: the application takes ownership of the prompter through `owned`, and this pointer
    // is only valid while `app` lives.
    ScriptedPrompter* prompter = nullptr;
    std::unique_ptr<app::Application> app;
    std::string file;

    // Starts on a file with `users`, logged in as users[loginAs] (or the default user).
    Started(const std::vector<std::tuple<std::string, std::string, int>>& users, int loginAs = 0) {
        SchoolBuilder b(home.path("s.kvx"));
        b.standardSchool();
        // Each tuple is name, password and user type. The label shows type 1 as 操作员 and type 2 as
        // 浏览者.
        for (const auto& [n, p, t] : users) b.user(n, p, t);
        file = b.finish();
        // Recorded as the only recent file, so the started application finds this file.
        test::writeRecentFiles({QString::fromStdString(file)});
        auto owned = std::make_unique<ScriptedPrompter>();
        prompter = owned.get();
        // The password of the user chosen by `loginAs`. With no users it stays empty and is never
        // typed, because the user page branch below is skipped.
        const std::string password = users.empty() ? "" : std::get<1>(users[static_cast<std::size_t>(loginAs)]);
        // The callback runs inside startApplication while these locals still exist. It returns
        // whether the login dialog was accepted.
        app = app::startApplication({}, std::move(owned), [&](FrmLogin& login) {
            login.show();
            login.btnLoginClick();
            // The user page is filled in only when users were added and the page is shown. With
            // the default user alone, the first click has to be enough.
            if (!users.empty() && child<QWidget>(login, "pnlUserPage")->isVisible()) {
                child<QComboBox>(login, "cbbUser")->setCurrentIndex(loginAs);
                child<QLineEdit>(login, "edtPassword")->setText(QString::fromStdString(password));
                login.btnUserLoginClick();
            }
            // Waits for acceptance with qWaitFor's default timeout and returns false if it never
            // comes.
            return QTest::qWaitFor([&] { return login.result() == QDialog::Accepted; });
        });
        // `app` is null when the start failed. Each test checks this with QVERIFY(s.app) straight
        // away.
        if (app) app->window->show();
    }
    // Looks up a menu action by its object name and gives null if there is none.
    QAction* item(const char* name) { return app->commands->userMenu()->findChild<QAction*>(name); }
    QString userLabel() { return child<QLabel>(*app->window, "lblUser")->text(); }
    // Builds a fresh store over the session's open database on every call, so each read sees the
    // current rows.
    store::UserStore users() { return store::UserStore(*app->session->db()); }
};

}  // namespace

class UserMenuTest : public QObject {
    Q_OBJECT
private slots:
    void theMenu();
    void switchingUsers();
    void changingThePassword();
    void creatingUsers();
    void aRefusedNewUserPutsTheCursorWhereTypingStartsAgain();
    void deletingTheUserAndCancellingTheNewLogin();
};

void UserMenuTest::theMenu() {
    // No users added, so only the default user exists.
    Started s({});
    QVERIFY(s.app);
    QStringList captions;
    for (QAction* a : s.app->commands->userMenu()->actions()) captions << a->text();
    QCOMPARE(captions, QStringList({"切换用户", "修改密码", "建立新用户", "删除用户"}));
    // A click on the user label opens it.
    auto* label = child<QLabel>(*s.app->window, "lblUser");
    QTest::mouseClick(label, Qt::LeftButton);
    // The menu appears through event processing, so the test waits for it. It is hidden again
    // before the actions are triggered directly.
    QVERIFY(QTest::qWaitFor([&] { return s.app->commands->userMenu()->isVisible(); }));
    s.app->commands->userMenu()->hide();
    // One (default) user: nothing to switch to, nothing to delete.
    s.item("mniSwitchUser")->trigger();
    // last() is the text of the most recent message the prompter received.
    QCOMPARE(s.prompter->last(), std::string("未发现有其它用户，无需切换。"));
    s.item("mniDeleteUser")->trigger();
    QCOMPARE(s.prompter->last(), std::string("这是唯一的用户，不能再删除了。"));
}

void UserMenuTest::switchingUsers() {
    // Logged in as the first user (loginAs defaults to 0), an operator with password "wang".
    Started s({{"王老师", "wang", 1}, {"看客", "kk", 2}});
    QVERIFY(s.app);
    QCOMPARE(s.userLabel(), QString("王老师（操作员）"));
    // The handler runs when the next modal dialog opens. Here that is the switch dialog, where
    // index 1 selects the second added user and types that user's password.
    test::whenModal([&](QDialog* d) {
        child<QComboBox>(*d, "cbbUser")->setCurrentIndex(1);
        child<QLineEdit>(*d, "edtPassword")->setText("kk");
        click(*d, "btnUserLogin");
    });
    s.item("mniSwitchUser")->trigger();
    QCOMPARE(s.userLabel(), QString("看客（浏览者）"));
    // Cancelling a switch keeps the current login.
    test::whenModal([&](QDialog* d) { click(*d, "btnUserCancel"); });
    s.item("mniSwitchUser")->trigger();
    QCOMPARE(s.userLabel(), QString("看客（浏览者）"));
    QVERIFY(s.app->window->isVisible());
}

void UserMenuTest::changingThePassword() {
    // Logged in as user 1, with password "alt". "li" is the other user's password, so the first
    // try below fails on the old password.
    Started s({{"王老师", "alt", 1}, {"李老师", "li", 1}});
    QVERIFY(s.app);
    std::vector<std::string> seen;
    std::vector<Severity> severities;
    bool stayedOpen = false;
    test::whenModal([&](QDialog* d) {
        // Each try fills all three fields and clicks OK. It then records the message and its
        // severity so the two refusals and the final success can be compared in order.
        auto set = [&](const char* old, const char* fresh, const char* again) {
            child<QLineEdit>(*d, "edtOldPass")->setText(old);
            child<QLineEdit>(*d, "edtNewPass")->setText(fresh);
            child<QLineEdit>(*d, "edtNewPass2")->setText(again);
            click(*d, "btnOk");
            seen.push_back(s.prompter->last());
            severities.push_back(s.prompter->records().back().severity);
        };
        set("li", "neu", "neu");
        set("alt", "neu", "neu2");
        // Checked before the last try closes the dialog: a refusal keeps the dialog open and
        // empties the new password field.
        stayedOpen = d->isVisible() && child<QLineEdit>(*d, "edtNewPass")->text().isEmpty();
        set("alt", "neu", "neu");
    });
    s.item("mniChangePass")->trigger();
    QVERIFY(stayedOpen);
    QCOMPARE(seen, (std::vector<std::string>{"原始密码错误。", "再输入的新密码不相符。", "密码修改完成"}));
    // The refusals come back from the command as warnings; the window shows them as such.
    QCOMPARE(severities, (std::vector<Severity>{Severity::Warning, Severity::Warning, Severity::Information}));
    // Ids follow the order users were added. User 1 now accepts only "neu", and user 2 keeps "li".
    QVERIFY(s.users().verify(1, "neu"));
    QVERIFY(!s.users().verify(1, "alt"));
    QVERIFY(s.users().verify(2, "li"));
}

void UserMenuTest::creatingUsers() {
    // loginAs 1 logs in as the type 2 user, which the menu treats as a viewer.
    Started s({{"王老师", "w", 1}, {"看客", "k", 2}}, 1);
    QVERIFY(s.app);
    // A viewer gets no window.
    s.item("mniNewUser")->trigger();
    QCOMPARE(s.prompter->last(), std::string(session::kViewerRefusal));

    // Raises the session's user to operator directly, without a new login, so the same session may
    // open the dialog.
    s.app->session->user.type = session::UserType::Operator;
    std::vector<std::string> seen;
    QString title;
    test::whenModal([&](QDialog* d) {
        title = d->windowTitle();
        auto fill = [&](const char* name, const char* p1, const char* p2) {
            child<QLineEdit>(*d, "edtUserName")->setText(name);
            child<QLineEdit>(*d, "edtPass")->setText(p1);
            child<QLineEdit>(*d, "edtPass2")->setText(p2);
            click(*d, "btnOk");
            seen.push_back(s.prompter->last());
        };
        // Three tries in order: an empty name is refused, then differing passwords are refused,
        // then a viewer with matching passwords is accepted.
        fill("", "x", "x");
        fill("赵老师", "x", "y");
        child<QRadioButton>(*d, "rbViewer")->setChecked(true);
        fill("赵老师", "zhao", "zhao");
    });
    s.item("mniNewUser")->trigger();
    QCOMPARE(title, QString("新建用户"));
    QCOMPARE(seen, (std::vector<std::string>{"用户名未填写", "再输入的密码与第一次输入的密码不相同。", "新建用户完成"}));
    // The new user is the third row and gets id 3. The session's user count follows it to 3.
    const auto rows = s.users().list();
    QCOMPARE(rows.size(), std::size_t(3));
    QCOMPARE(rows[2].name, std::string("赵老师"));
    QCOMPARE(rows[2].type, store::UserStore::kViewer);
    QVERIFY(s.users().verify(3, "zhao"));
    QCOMPARE(s.app->session->userCount, 3);
}

// Enter in the second password field sends the form; after a refusal both
// password fields are empty and the cursor waits where typing starts again.
void UserMenuTest::aRefusedNewUserPutsTheCursorWhereTypingStartsAgain() {
    // One operator is logged in. Both cases are refused, so the user count must stay at 1.
    Started s({{"王老师", "w", 1}});
    QVERIFY(s.app);
    // For each case: the field contents, the message expected, and the object name of the field
    // that should hold the cursor afterwards.
    struct Case {
        const char* name;
        const char* password;
        const char* repeated;
        const char* message;
        const char* focus;
    } cases[] = {
        {"赵老师", "zhao", "zhoa", "再输入的密码与第一次输入的密码不相同。", "edtPass"},
        {"", "zhao", "zhao", "用户名未填写", "edtUserName"},
    };
    // Failures are collected because a QVERIFY inside the handler would only return from the
    // lambda. They are reported after the dialog closes.
    std::vector<std::string> failures;
    test::whenModal([&](QDialog* d) {
        // Key presses and focus checks need the dialog to be the active window, so a failed
        // activation is recorded as well.
        d->activateWindow();
        if (!QTest::qWaitForWindowActive(d)) failures.push_back("the dialog could not be activated");
        for (const auto& c : cases) {
            auto* pass2 = child<QLineEdit>(*d, "edtPass2");
            child<QLineEdit>(*d, "edtUserName")->setText(QString::fromUtf8(c.name));
            child<QLineEdit>(*d, "edtPass")->setText(c.password);
            pass2->setText(c.repeated);
            pass2->setFocus();
            // Counting records before the key press lets the wait notice a new message even when
            // its text repeats an earlier one.
            const std::size_t before = s.prompter->records().size();
            // Return pressed in the second password field sends the form.
            QTest::keyClick(pass2, Qt::Key_Return);
            if (!QTest::qWaitFor([&] { return s.prompter->records().size() > before; }))
                failures.push_back(std::string(c.message) + ": nothing was said");
            else if (s.prompter->last() != c.message)
                failures.push_back(std::string(c.message) + ": said " + s.prompter->last());
            if (d->focusWidget() != child<QLineEdit>(*d, c.focus))
                failures.push_back(std::string(c.message) + ": the cursor is in " +
                                   (d->focusWidget() ? d->focusWidget()->objectName().toStdString() : "nothing"));
            if (!child<QLineEdit>(*d, "edtPass")->text().isEmpty() || !pass2->text().isEmpty())
                failures.push_back(std::string(c.message) + ": a password field kept its text");
        }
        // Cancel closes the dialog without creating anyone.
        click(*d, "btnCancel");
    });
    s.item("mniNewUser")->trigger();
    for (const auto& failure : failures) qWarning("%s", failure.c_str());
    QVERIFY(failures.empty());
    QCOMPARE(s.users().count(), 1);
}

void UserMenuTest::deletingTheUserAndCancellingTheNewLogin() {
    Started s({{"王老师", "w", 1}, {"李老师", "l", 1}});
    QVERIFY(s.app);
    // "取消" on the question keeps everything.
    s.prompter->answer(Button::Cancel);
    s.item("mniDeleteUser")->trigger();
    QCOMPARE(s.users().count(), 2);

    // Ok confirms deleting the logged-in user, which leads to a fresh login dialog that the
    // handler below cancels.
    s.prompter->answer(Button::Ok);
    bool loginShown = false;
    QStringList offered;
    test::whenModal([&](QDialog* d) {
        // A title of 登录 identifies the fresh login dialog. Its user list must offer only the user
        // who is left.
        loginShown = d->windowTitle() == "登录";
        auto* users = child<QComboBox>(*d, "cbbUser");
        for (int i = 0; i < users->count(); ++i) offered << users->itemText(i);
        click(*d, "btnUserCancel");
    });
    s.item("mniDeleteUser")->trigger();
    QCOMPARE(s.prompter->last(), std::string("删除完成，重新登录。"));
    QVERIFY(loginShown);
    QCOMPARE(offered, QStringList{"李老师"});
    // Nobody logged in: the program ends without asking.
    QVERIFY(s.app->window->forcedExit);
    QVERIFY(!s.app->window->isVisible());
    QVERIFY(!s.app->session->isOpen());
    QCOMPARE(s.prompter->unscripted(), 0);
}

QTEST_MAIN(UserMenuTest)
#include "user_menu_test.moc"
