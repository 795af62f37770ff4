// The login window at start: the recent files, the countdown that opens the
// last file, the user part with its password check, and cancelling.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <optional>

#include "app/data_context.h"
#include "app/data_file_panel.h"
#include "ui_base/ini_settings.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "session/data_file_manager.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/file_ops.h"
#include "store/history_copies.h"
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

// A real double click: press and release, then the double-click press.
void doubleClickRow(QTreeWidget* list, int row) {
    // The point is the centre of the row's rectangle in viewport coordinates, because a tree
    // widget's items take their mouse events on its viewport and not on the widget itself.
    const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
    // The single click gives the press and release that come before a double click, so the row is
    // also selected the way a user's first click would select it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

// QTEST_MAIN runs each private slot below as one test, in the order they are declared; each test
// builds its own TempHome, so nothing carries over between them.
class LoginWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startCountsDownAndOpensTheLastFile();
    void aClickStopsTheCountdownAndEnterLogsIn();
    void missingFilesAreListedAndNotOpened();
    void twoUsersAskForThePassword();
    void cancellingTheLoginAtStartEndsTheProgram();
    void fileCommands();
};

// Drives the whole start through app::startApplication, whose callback gets the login window; the
// callback's bool tells whether the login went through, and app is null when it did not.
void LoginWindowTest::startCountsDownAndOpensTheLastFile() {
    TempHome home;
    const QString file = test::schoolWithUsers(home, "s.kvx");
    // The recent list holds only this file, so it is the last file that the countdown opens.
    test::writeRecentFiles({file});
    auto owned = std::make_unique<ScriptedPrompter>();
    // The raw pointer is taken before ownership moves into startApplication, so the test can still
    // ask for unscripted prompts at the end.
    ScriptedPrompter* prompter = owned.get();

    QStringList shown;
    // waitedForZero starts true and is ANDed on every tick, so a single tick where the window had
    // stopped counting or already had a result turns it false.
    bool selectedFirst = false, textShown = false, waitedForZero = true;
    auto app = app::startApplication({}, std::move(owned), [&](FrmLogin& login) {
        login.show();
        auto* timer = login.findChild<QTimer*>("tmrCountdown");
        // Waits for the countdown timer to start after show; if it never starts, the callback
        // returns false before it reads any label.
        if (!QTest::qWaitFor([&] { return timer->isActive(); })) return false;
        selectedFirst = login.panel()->selectedRow() == 0;
        textShown = child<QLabel>(login, "lblCountdownText")->isVisible() &&
                    child<QLabel>(login, "lblCountdownText")->text() == "秒后自动登录上次数据...";
        // The first reading is taken before any tick, so three ticks give four readings: "3", "2",
        // "1", "0".
        shown << child<QLabel>(login, "lblCountdown")->text();
        for (int i = 0; i < 3; ++i) {
            waitedForZero = waitedForZero && login.countingDown() && login.result() == 0;
            // The tick is called directly instead of waiting on the timer, so no real seconds
            // pass; the third tick reaches zero, which should accept and hide the dialog.
            login.countdownTick();
            shown << child<QLabel>(login, "lblCountdown")->text();
        }
        return QTest::qWaitFor([&] { return login.result() == QDialog::Accepted && !login.isVisible(); });
    });
    QVERIFY(app);
    QCOMPARE(shown, QStringList({"3", "2", "1", "0"}));
    QVERIFY(selectedFirst);
    QVERIFY(textShown);
    QVERIFY(waitedForZero);
    QVERIFY(app->session->isOpen());
    QCOMPARE(QString::fromStdString(app->session->currentFile()), file);
    QCOMPARE(child<QLabel>(*app->window, "lblUser")->text(), QString("默认用户（操作员）"));
    QCOMPARE(child<QLabel>(*app->window, "lblDataFile")->text(), file);
    // The open made the automatic history copy and wrote the recent files.
    QCOMPARE(store::HistoryCopies::list(file.toStdString()).size(), std::size_t(1));
    QCOMPARE(karvela::ui_base::LoadIni().recentFiles.value(0), file);
    // No prompt came up that the script had no answer for.
    QCOMPARE(prompter->unscripted(), 0);
}

void LoginWindowTest::aClickStopsTheCountdownAndEnterLogsIn() {
    TempHome home;
    const QString file = test::schoolWithUsers(home, "s.kvx");
    // The fixture gives a context whose recent list is {file}, so a Start-mode login begins
    // counting down once it is shown.
    DataContextFixture l(home, {file});
    FrmLogin login(FrmLogin::Mode::Start, l.context);
    login.show();
    QVERIFY(QTest::qWaitFor([&] { return login.countingDown(); }));
    auto* list = login.panel()->list();
    // Clicking row 0 on the viewport both selects the row and stops the countdown.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QVERIFY(!login.countingDown());
    QVERIFY(!child<QLabel>(login, "lblCountdown")->isVisible());
    QCOMPARE(child<QPushButton>(login, "btnLogin")->text(), QString("登录(Enter跳过)"));
    // Stopping the countdown opens nothing; only the Enter key below logs in.
    QVERIFY(!l.session.isOpen());
    // Enter logs into the selected file.
    QTest::keyClick(&login, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return login.result() == QDialog::Accepted; }));
    QCOMPARE(QString::fromStdString(l.session.currentFile()), file);
}

// The missing path is first in the recent list, and with it first, the window shows the list but
// runs no countdown.
void LoginWindowTest::missingFilesAreListedAndNotOpened() {
    TempHome home;
    const QString missing = QString::fromStdString(home.path("gone.kvx"));
    const QString file = test::schoolWithUsers(home, "s.kvx");
    DataContextFixture l(home, {missing, file});
    FrmLogin login(FrmLogin::Mode::Start, l.context);
    login.show();
    QCoreApplication::processEvents();
    QVERIFY(!login.countingDown());
    auto* list = login.panel()->list();
    QCOMPARE(list->topLevelItemCount(), 2);
    // Column 0 holds the 1-based row number, column 1 the path, and column 2 a status text that
    // stays empty for a file that exists.
    QCOMPARE(list->topLevelItem(0)->text(0), QString("1"));
    QCOMPARE(list->topLevelItem(0)->text(1), missing);
    QCOMPARE(list->topLevelItem(0)->text(2), QString("文件未找到"));
    QCOMPARE(list->topLevelItem(1)->text(2), QString());
    // Double-clicking a missing file opens nothing; the login button says why.
    doubleClickRow(list, 0);
    QVERIFY(!l.session.isOpen());
    // The double click on the missing row brings up no prompt at all; only the login button
    // explains.
    QVERIFY(l.prompter.records().empty());
    login.panel()->selectRow(0);
    child<QPushButton>(login, "btnLogin")->click();
    // The message quotes the missing path in full.
    QCOMPARE(l.prompter.last(), "文件 \"" + missing.toStdString() + "\" 不存在");
    QVERIFY(!l.session.isOpen());
    // Nothing selected.
    login.panel()->list()->clearSelection();
    // With no row selected, the login button asks for a selection instead of opening anything.
    child<QPushButton>(login, "btnLogin")->click();
    QCOMPARE(l.prompter.last(), std::string("请选择要登录的数据文件"));
    // An existing file opens on double click.
    doubleClickRow(list, 1);
    QVERIFY(QTest::qWaitFor([&] { return login.result() == QDialog::Accepted; }));
    QCOMPARE(QString::fromStdString(l.session.currentFile()), file);
}

void LoginWindowTest::twoUsersAskForThePassword() {
    TempHome home;
    // Each user entry gives a name, a password and a number; the second user is checked below to
    // come back as a Viewer.
    const QString file = test::schoolWithUsers(home, "s.kvx", {{"王老师", "wang-pw", 1}, {"李老师", "li-pw", 2}});
    DataContextFixture l(home, {file});
    FrmLogin login(FrmLogin::Mode::Start, l.context);
    login.show();
    // The countdown is stopped first, so the timer cannot log in while the test clicks.
    login.stopCountdown();
    // With two users, the login button shows the user page instead of opening the file.
    child<QPushButton>(login, "btnLogin")->click();
    QVERIFY(child<QWidget>(login, "pnlUserPage")->isVisible());
    auto* users = child<QComboBox>(login, "cbbUser");
    QCOMPARE(users->count(), 2);
    QCOMPARE(users->currentText(), QString("王老师"));
    auto* password = child<QLineEdit>(login, "edtPassword");
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    struct Attempt {
        int user;
        const char* typed;
    } wrong[] = {{0, "li-pw"}, {1, "wang-pw"}, {1, ""}};
    for (const auto& a : wrong) {
        users->setCurrentIndex(a.user);
        QTest::keyClicks(password, a.typed);
        child<QPushButton>(login, "btnUserLogin")->click();
        QCOMPARE(l.prompter.last(), std::string("密码错误。"));
        QVERIFY(login.isVisible());
        // The field is cleared after every failure, so the next keyClicks starts from empty text.
        QVERIFY(password->text().isEmpty());
    }
    users->setCurrentIndex(1);
    QTest::keyClicks(password, "li-pw");
    // The check runs under a wait cursor, with the window's events going on.
    std::optional<Qt::CursorShape> cursorDuringCheck;
    // A zero-delay single shot fires only once the event loop runs, which happens during the
    // check; it records the override cursor shape, and if the check never processed events
    // cursorDuringCheck stays empty and the comparison below fails.
    QTimer::singleShot(0, &login, [&] {
        if (const QCursor* c = QApplication::overrideCursor()) cursorDuringCheck = c->shape();
    });
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(cursorDuringCheck, std::optional<Qt::CursorShape>(Qt::WaitCursor));
    // The wait cursor is removed again once the check has finished.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(l.session.user.name, std::string("李老师"));
    QCOMPARE(l.session.user.type, session::UserType::Viewer);
    QVERIFY(password->text().isEmpty());
}

// The callback returns whether the login was accepted; cancelling the user page makes it false,
// and startApplication then gives back no app.
void LoginWindowTest::cancellingTheLoginAtStartEndsTheProgram() {
    TempHome home;
    const QString file = test::schoolWithUsers(home, "s.kvx", {{"王老师", "wang-pw", 1}, {"李老师", "li-pw", 2}});
    test::writeRecentFiles({file});
    bool askedForPassword = false;
    auto app = app::startApplication({}, std::make_unique<ScriptedPrompter>(), [&](FrmLogin& login) {
        login.show();
        login.stopCountdown();
        // btnLoginClick is called directly; with two users it opens the user page and does not log
        // in.
        login.btnLoginClick();
        askedForPassword = child<QWidget>(login, "pnlUserPage")->isVisible();
        child<QPushButton>(login, "btnUserCancel")->click();
        return login.result() == QDialog::Accepted;
    });
    QVERIFY(askedForPassword);
    QVERIFY(!app);
    // The file it had opened rests signed again.
    QCOMPARE(store::readHeaderKind(file.toStdString()), store::HeaderKind::Signed);
}

void LoginWindowTest::fileCommands() {
    TempHome home;
    const QString a = test::schoolWithUsers(home, "a.kvx"), b = test::schoolWithUsers(home, "b.kvx");
    DataContextFixture l(home, {a, b});
    FrmLogin login(FrmLogin::Mode::Start, l.context);
    login.show();
    login.stopCountdown();
    auto* list = login.panel()->list();

    // The emergency file is refused.
    l.prompter.answerFile(home.path(session::kEmergencyFileName));
    child<QPushButton>(login, "btnBrowse")->click();
    QCOMPARE(l.prompter.last(), std::string(session::kEmergencyRefusalLogin));
    QVERIFY(!l.session.isOpen());

    // "复制(&C)" copies the selected file beside it, selected afterwards.
    login.panel()->selectRow(1);
    l.prompter.answerText("b2");
    child<QPushButton>(login, "btnCopy")->click();
    const QString copy = QString::fromStdString(home.path("b2.kvx"));
    QVERIFY(QFileInfo::exists(copy));
    QCOMPARE(login.panel()->selectedPath(), copy);
    // The list grows from two entries to three, and the new copy becomes the selected row.
    QCOMPARE(list->topLevelItemCount(), 3);
    // The recent files went to info.ini at once.
    QCOMPARE(karvela::ui_base::LoadIni().recentFiles.size(), 3);

    // "移除该文件记录" on the selection.
    login.panel()->selectPath(b);
    // The list's context-menu action drops only the list entry; the file itself stays on disk.
    list->findChild<QAction*>("mniRemoveEntry")->trigger();
    QCOMPARE(list->topLevelItemCount(), 2);
    QVERIFY(QFileInfo::exists(b));

    // "清除文件列表(&D)" asks first.
    l.prompter.answer(Button::No);
    child<QPushButton>(login, "btnClearList")->click();
    QCOMPARE(list->topLevelItemCount(), 2);
    l.prompter.answer(Button::Yes);
    child<QPushButton>(login, "btnClearList")->click();
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(l.prompter.records().back().title, std::string("清空文件列表（打开过的历史记录）"));
    // After clearing, the settings file no longer has a as its first recent file.
    QVERIFY(karvela::ui_base::LoadIni().recentFiles.value(0) != a);

    // "浏览(&O)..." opens the chosen file.
    l.prompter.answerFile(a.toStdString());
    child<QPushButton>(login, "btnBrowse")->click();
    QVERIFY(QTest::qWaitFor([&] { return login.result() == QDialog::Accepted; }));
    QCOMPARE(QString::fromStdString(l.session.currentFile()), a);
    QCOMPARE(l.prompter.unscripted(), 0);
}

QTEST_MAIN(LoginWindowTest)
#include "login_window_test.moc"
