// The home page's data commands: the data-management window ("管理"), "打开" and
// "备份", and what a viewer may not do.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/data_file_panel.h"
#include "ui_base/desktop.h"
#include "ui_base/ini_settings.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "session/data_file_manager.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/history_copies.h"
#include "support/bad_files.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"
#include "support/ui/controls.h"
#include "support/ui/modal.h"

using namespace karvela;
using app::FrmLogin;
using store::HeaderKind;
using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

using test::child;
using test::click;
using test::DataContextFixture;
using test::FileManagerSpy;

namespace {

// Reads the header kind straight from disk. Throughout these tests a file the session has open
// reads as HeaderKind::Sqlite, and one it has let go reads as HeaderKind::Signed.
HeaderKind header(const QString& f) { return store::readHeaderKind(f.toStdString()); }

}  // namespace

// Slots are declared here and defined below.
class DataManageTest : public QObject {
    Q_OBJECT
private slots:
    void theWindowLetsTheFileGoWhileShown();
    void switchingToAFileWithUsers();
    void aFailedSwitchReturnsToTheCurrentFile();
    void aLoginCancelledAfterASwitchEndsTheProgram();
    void openButton();
    // QtTest calls this _data slot first, then runs the slot that follows once per row it adds,
    // handing the columns to QFETCH.
    void openingAFileThatDoesNotOpenKeepsTheCurrentOne_data();
    void openingAFileThatDoesNotOpenKeepsTheCurrentOne();
    void backupButton();
    void aViewerCannotSaveClearOrBackUp();
};

// While the management window is up, the session is closed and a is already signed on disk. After
// 关闭 the session has reopened a and its header is back to Sqlite.
void DataManageTest::theWindowLetsTheFileGoWhileShown() {
    TempHome home;
    const QString a = test::schoolWithUsers(home, "a.kvx");
    ScriptedPrompter* prompter = nullptr;
    auto app = test::startLoggedIn({a}, prompter);
    QVERIFY(app);
    bool restedWhileShown = false;
    QString title, loginCaption, closeCaption;
    // The handler runs while the dialog is still shown. It copies what it sees into locals that
    // are checked after click returns, when the dialog is gone.
    test::whenModal([&](QDialog* d) {
        title = d->windowTitle();
        restedWhileShown = !app->session->isOpen() && header(a) == HeaderKind::Signed;
        loginCaption = child<QPushButton>(*d, "btnLogin")->text();
        closeCaption = child<QPushButton>(*d, "btnCancel")->text();
        click(*d, "btnCancel");
    });
    click(*app->window, "btnDataManage");
    QCOMPARE(title, QString("管理数据"));
    QCOMPARE(loginCaption, QString("登录(Enter ←┘)"));
    QCOMPARE(closeCaption, QString("关闭"));
    QVERIFY(restedWhileShown);
    QVERIFY(app->session->isOpen());
    QCOMPARE(header(a), HeaderKind::Sqlite);
    // "登录(Enter ←┘)" on the current file only closes the window.
    test::whenModal([&](QDialog* d) { click(*d, "btnLogin"); });
    click(*app->window, "btnDataManage");
    QVERIFY(app->session->isOpen());
    // Logging in on the file already open keeps the same path current.
    QCOMPARE(QString::fromStdString(app->session->currentFile()), a);
    QCOMPARE(prompter->unscripted(), 0);
}

void DataManageTest::switchingToAFileWithUsers() {
    TempHome home;
    const QString a = test::schoolWithUsers(home, "a.kvx");
    const QString b = test::schoolWithUsers(home, "b.kvx", {{"教务处", "jwc-pw", 2}});
    ScriptedPrompter* prompter = nullptr;
    auto app = test::startLoggedIn({a, b}, prompter);
    QVERIFY(app);
    // 登录 on another file moves the login window to its user step, where the password is typed and
    // btnUserLogin completes the switch.
    test::whenModal([&](QDialog* d) {
        auto& login = static_cast<FrmLogin&>(*d);
        login.panel()->selectPath(b);
        click(login, "btnLogin");
        QTest::keyClicks(child<QLineEdit>(login, "edtPassword"), "jwc-pw");
        click(login, "btnUserLogin");
    });
    click(*app->window, "btnDataManage");
    QCOMPARE(QString::fromStdString(app->session->currentFile()), b);
    QCOMPARE(header(a), HeaderKind::Signed);
    QCOMPARE(child<QLabel>(*app->window, "lblDataFile")->text(), b);
    // The only user of a file is an operator.
    QCOMPARE(child<QLabel>(*app->window, "lblUser")->text(), QString("教务处（操作员）"));
    QVERIFY(app->window->windowTitle().endsWith("(" + b + ")"));
    // The switched-to file moves to the front of the recent-files list.
    QCOMPARE(karvela::ui_base::LoadIni().recentFiles.value(0), b);
    QCOMPARE(prompter->unscripted(), 0);
}

// bad begins with the 16-byte SQLite header string followed by 3000 filler bytes, so it looks like
// a database but is reported as damaged.
void DataManageTest::aFailedSwitchReturnsToTheCurrentFile() {
    TempHome home;
    const QString a = test::schoolWithUsers(home, "a.kvx");
    const QString bad = QString::fromStdString(home.path("bad.kvx"));
    test::writeFileBytes(bad.toStdString(), std::string("SQLite format 3\0", 16) + std::string(3000, 'x'));
    ScriptedPrompter* prompter = nullptr;
    auto app = test::startLoggedIn({a, bad}, prompter);
    QVERIFY(app);
    bool stayed = false;
    test::whenModal([&](QDialog* d) {
        auto& login = static_cast<FrmLogin&>(*d);
        login.panel()->selectPath(bad);
        click(login, "btnLogin");
        // Read right after 登录: a failed switch leaves the login window open instead of closing it.
        stayed = login.isVisible();
        click(login, "btnCancel");
    });
    click(*app->window, "btnDataManage");
    QVERIFY(stayed);
    // The message is the damage text and session::kReturnToPrevious joined by one newline.
    QVERIFY(prompter->saw(store::openFailureText(store::OpenFailure::Damaged, bad.toStdString()) + "\n" +
                          session::kReturnToPrevious));
    QVERIFY(app->session->isOpen());
    QCOMPARE(QString::fromStdString(app->session->currentFile()), a);
    // forcedExit stays false, so the failed switch did not end the program.
    QVERIFY(!app->window->forcedExit);
}

// b has two users, so after the switch the login stops at the user step. Cancelling there leaves
// no file open: both files are signed and the window closes without the usual exit question.
void DataManageTest::aLoginCancelledAfterASwitchEndsTheProgram() {
    TempHome home;
    const QString a = test::schoolWithUsers(home, "a.kvx");
    const QString b = test::schoolWithUsers(home, "b.kvx", {{"甲", "1", 1}, {"乙", "2", 1}});
    ScriptedPrompter* prompter = nullptr;
    auto app = test::startLoggedIn({a, b}, prompter);
    QVERIFY(app);
    // The window is shown first so that isVisible() being false afterwards means it was closed.
    app->window->show();
    test::whenModal([&](QDialog* d) {
        auto& login = static_cast<FrmLogin&>(*d);
        login.panel()->selectPath(b);
        click(login, "btnLogin");
        click(login, "btnUserCancel");
    });
    click(*app->window, "btnDataManage");
    // The program ends without asking "确定要退出Karvela吗？".
    QVERIFY(app->window->forcedExit);
    QVERIFY(!app->window->isVisible());
    QVERIFY(!prompter->saw("确定要退出Karvela吗？"));
    QVERIFY(!app->session->isOpen());
    QCOMPARE(header(a), HeaderKind::Signed);
    QCOMPARE(header(b), HeaderKind::Signed);
}

// Three answers are scripted in turn. The emergency file is refused with its own message. The
// current file changes nothing and stays Sqlite. Only b is actually opened, and it leads the
// recent list ahead of a.
void DataManageTest::openButton() {
    TempHome home;
    const QString a = test::schoolWithUsers(home, "a.kvx");
    const QString b = test::schoolWithUsers(home, "b.kvx");
    ScriptedPrompter* prompter = nullptr;
    auto app = test::startLoggedIn({a}, prompter);
    QVERIFY(app);
    // The emergency file, then the current file: nothing happens.
    prompter->answerFile(home.path(session::kEmergencyFileName));
    click(*app->window, "btnOpen");
    QCOMPARE(prompter->last(), std::string(session::kEmergencyRefusalOpen));
    prompter->answerFile(a.toStdString());
    click(*app->window, "btnOpen");
    QCOMPARE(QString::fromStdString(app->session->currentFile()), a);
    QCOMPARE(header(a), HeaderKind::Sqlite);
    // Another file: opened, the default user logs in at once, the file left is signed.
    prompter->answerFile(b.toStdString());
    click(*app->window, "btnOpen");
    QCOMPARE(QString::fromStdString(app->session->currentFile()), b);
    QCOMPARE(header(a), HeaderKind::Signed);
    QCOMPARE(child<QLabel>(*app->window, "lblDataFile")->text(), b);
    QCOMPARE(karvela::ui_base::LoadIni().recentFiles, QStringList({b, a}));
    QVERIFY(!app->window->forcedExit);
    QCOMPARE(prompter->unscripted(), 0);
}

// Three kinds of damage times two routes give six rows, named for example "truncated to half
// (打开)".
void DataManageTest::openingAFileThatDoesNotOpenKeepsTheCurrentOne_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("throughDataManage");
    for (const bool manage : {false, true}) {
        const char* via = manage ? " (管理)" : " (打开)";
        for (const char* damage : {"truncated to half", "garbage after the header", "a table without a column"})
            QTest::newRow((std::string(damage) + via).c_str()) << QString(damage) << manage;
    }
}

// "打开" and "管理" alike: a file that does not open is refused with one message
// saying why, the file that was open stays the current one, the program goes
// on, and the list marks the file.
void DataManageTest::openingAFileThatDoesNotOpenKeepsTheCurrentOne() {
    // Each row damages a copy of a standard school in one way. It then tries to reach it through
    // 管理 or 打开 and checks that a is still open and shown, and that one message was given.
    QFETCH(QString, damage);
    QFETCH(bool, throughDataManage);
    TempHome home;
    const QString a = test::schoolWithUsers(home, "a.kvx");
    const std::string bad = home.path("学校 2024.kvx");
    {
        SchoolBuilder b(bad);
        b.standardSchool();
        // This damage is made through SQL while building. The expected reason below names exactly
        // this table and column.
        if (damage == "a table without a column") b.db().execScript("ALTER TABLE userbd DROP COLUMN usertype");
        b.finish();
    }
    const std::string whole = test::readFileBytes(bad);
    // Keeps whole.size() / 2 bytes; for example, a 4096-byte file becomes 2048 bytes.
    if (damage == "truncated to half") test::writeFileBytes(bad, whole.substr(0, whole.size() / 2));
    // The first 100 bytes are kept and the rest are overwritten with as many copies of one byte,
    // so the size is unchanged. This relies on the built file being longer than 100 bytes.
    if (damage == "garbage after the header")
        test::writeFileBytes(bad, whole.substr(0, 100) + std::string(whole.size() - 100, '\x5a'));
    // The column case has its own wording, while both byte-level damages share the Damaged text.
    const std::string reason = damage == "a table without a column"
                                   ? "数据文件中表 userbd 缺少字段 usertype，不是完整的Karvela数据文件。"
                                   : store::openFailureText(store::OpenFailure::Damaged, bad);
    ScriptedPrompter* prompter = nullptr;
    auto app = test::startLoggedIn({a, QString::fromStdString(bad)}, prompter);
    QVERIFY(app);
    app->window->show();
    // Startup prompts are dropped so that the records below hold only what this open attempt
    // produced.
    prompter->clear();
    QString note;
    if (throughDataManage) {
        test::whenModal([&](QDialog* d) {
            auto& login = static_cast<FrmLogin&>(*d);
            login.panel()->selectPath(QString::fromStdString(bad));
            click(login, "btnLogin");
            // Rows are matched on the exact path in column 1, and the note is read from column 2
            // of the first match.
            const auto items = login.panel()->list()->findItems(QString::fromStdString(bad), Qt::MatchExactly, 1);
            if (!items.isEmpty()) note = items.front()->text(2);
            click(login, "btnCancel");
        });
        click(*app->window, "btnDataManage");
    } else {
        prompter->answerFile(bad);
        click(*app->window, "btnOpen");
    }
    // Only Inform records count, and exactly one is expected: the reason followed by
    // kReturnToPrevious.
    std::vector<std::string> messages;
    for (const auto& r : prompter->records())
        if (r.kind == test::PromptRecord::Inform) messages.push_back(r.text);
    QCOMPARE(messages, std::vector<std::string>{reason + "\n" + session::kReturnToPrevious});
    QVERIFY(!app->window->forcedExit);
    QVERIFY(app->window->isVisible());
    QVERIFY(app->session->isOpen());
    QCOMPARE(QString::fromStdString(app->session->currentFile()), a);
    QCOMPARE(child<QLabel>(*app->window, "lblDataFile")->text(), a);
    QCOMPARE(karvela::ui_base::LoadIni().recentFiles.value(0), a);
    if (throughDataManage) QCOMPARE(note, QString(session::kNoteDamaged));
    // No history copy of the file that did not open, and nothing left of one.
    QVERIFY(store::HistoryCopies::list(bad).empty());
    QVERIFY(test::ourTemporaryFiles(home.dir()).empty());
    QCOMPARE(prompter->unscripted(), 0);
}

// The answer has no extension, so the backup lands at dest with ".kvx" added. It is shown once and
// signed on disk, while the session keeps a open.
void DataManageTest::backupButton() {
    TempHome home;
    const QString a = test::schoolWithUsers(home, "a.kvx");
    ScriptedPrompter* prompter = nullptr;
    auto app = test::startLoggedIn({a}, prompter);
    QVERIFY(app);
    FileManagerSpy spy;
    const QString dest = QString::fromStdString(home.path("周五备份.kvx"));
    prompter->answerFile(home.path("周五备份"));
    click(*app->window, "btnBackup");
    QCOMPARE(prompter->last(), std::string("备份成功。"));
    QCOMPARE(spy.shown, QStringList{dest});
    QCOMPARE(header(dest), HeaderKind::Signed);
    QVERIFY(app->session->isOpen());
    // The current file as the target: nothing at all.
    prompter->clear();
    prompter->answerFile(a.toStdString());
    click(*app->window, "btnBackup");
    // With a itself as the target there is only one prompt record and no new file-manager entry,
    // and a stays Sqlite because it was never let go.
    QCOMPARE(prompter->records().size(), std::size_t(1));
    QCOMPARE(spy.shown.size(), 1);
    QCOMPARE(header(a), HeaderKind::Sqlite);
}

// The login callback picks the second user, 看客 with password k, so the session runs as a viewer.
void DataManageTest::aViewerCannotSaveClearOrBackUp() {
    TempHome home;
    const QString a = test::schoolWithUsers(home, "a.kvx", {{"王老师", "w", 1}, {"看客", "k", 2}});
    ScriptedPrompter* prompter = nullptr;
    // Seeds the recent-files list with a before the application starts.
    test::writeRecentFiles({a});
    auto owned = std::make_unique<ScriptedPrompter>();
    prompter = owned.get();
    auto app = app::startApplication({}, std::move(owned), [](FrmLogin& login) {
        login.show();
        login.btnLoginClick();
        child<QComboBox>(login, "cbbUser")->setCurrentIndex(1);
        child<QLineEdit>(login, "edtPassword")->setText("k");
        login.btnUserLoginClick();
        return login.result() == QDialog::Accepted;
    });
    QVERIFY(app);
    QCOMPARE(child<QLabel>(*app->window, "lblUser")->text(), QString("看客（浏览者）"));
    const std::string refusal = session::kViewerRefusal;

    click(*app->window, "btnClear1");
    QCOMPARE(prompter->last(), refusal);
    // jibd still has its 2 rows, so the refused clear deleted nothing.
    QCOMPARE(app->session->db()->rowCount("jibd"), int64_t(2));
    click(*app->window, "btnClear6");
    QCOMPARE(prompter->last(), refusal);

    app->window->enterStep(1);
    prompter->clear();
    // Marking the data dirty gives the save something to do. It stays dirty afterwards because the
    // save was refused.
    app->session->markDirty();
    // "保存" is off for a viewer; the save behind it (Ctrl+S) still refuses.
    QVERIFY(!child<QPushButton>(*app->window, "btnSave")->isEnabled());
    app->window->btnSaveClick();
    QCOMPARE(prompter->texts(), std::vector<std::string>{refusal});
    QVERIFY(app->session->dataDirty());
    // Clears the dirty flag that the refused save left set, then leaves the step through the back
    // action.
    app->session->markSaved();
    app->window->actFormBackExecute();

    click(*app->window, "btnBackup");
    // Backup has its own refusal text, distinct from kViewerRefusal.
    QCOMPARE(prompter->last(), std::string(session::kViewerBackupRefusal));
    QCOMPARE(prompter->unscripted(), 0);
}

QTEST_MAIN(DataManageTest)
#include "data_manage_test.moc"
