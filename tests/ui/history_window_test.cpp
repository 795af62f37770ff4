// The history window: the copies of a file, opening one as temporary data and
// what happens to it afterwards, deleting copies, and the number kept.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <sys/stat.h>
#include <utime.h>

#include "app/data_context.h"
#include "app/data_file_panel.h"
#include "app/history_window.h"
#include "ui_base/ini_settings.h"
#include "app/login_window.h"
#include "app/main_window.h"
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
using app::FrmHistoryBack;
using app::FrmLogin;
using store::HistoryCopies;
using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

using test::child;
using test::click;
using test::DataContextFixture;
using test::FileManagerSpy;

namespace {

// `n` history copies of `file`, written a day apart ending `daysAgo` days ago.
std::vector<std::string> copiesOf(const std::string& file, int n, int daysAgo = 1) {
    // Paths are pushed oldest first, so index 0 is always the oldest copy and the last index is
    // the newest.
    std::vector<std::string> paths;
    const std::time_t now = std::time(nullptr);
    for (int i = 0; i < n; ++i) {
        // Spaces the copies one day apart, ending daysAgo days back. For n = 2 and daysAgo = 1: i
        // = 0 gives now − 2 days and i = 1 gives now − 1 day.
        const std::time_t t = now - (daysAgo + n - 1 - i) * 86400;
        // The copy's name is derived from the source file and the time t, so each copy gets its
        // own name.
        const std::string p = HistoryCopies::copyNameFor(file, t);
        // A failed copy stops the whole run, because every later check depends on these files
        // existing.
        if (!store::copyDataFile(file, p)) qFatal("cannot copy");
        // Sets both access and modification time to t, so the file's times agree with the time in
        // its name.
        utimbuf times{t, t};
        ::utime(p.c_str(), &times);
        paths.push_back(p);
    }
    return paths;
}

}  // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void openingACopyAsTemporaryDataAndThrowingItAway();
    void keepingTemporaryDataUnderANewName();
    void deletingCopies();
    void theNumberOfCopiesKept();
};

void HistoryWindowTest::openingACopyAsTemporaryDataAndThrowingItAway() {
    // TempHome gives each test its own home folder, so copies and settings from other tests can't
    // leak in.
    TempHome home;
    const std::string a = test::schoolWithUsers(home, "a.kvx").toStdString();
    ::mkdir(HistoryCopies::folderFor(a).c_str(), 0755);
    // Two copies, made two days ago and one day ago.
    const auto old = copiesOf(a, 2);
    ScriptedPrompter* prompter = nullptr;
    // The prompter pointer is filled in by startLoggedIn, and the checks after closing go through
    // it.
    auto app = test::startLoggedIn({QString::fromStdString(a)}, prompter);
    QVERIFY(app);
    app->window->show();
    // The start made a third copy, the newest.
    QCOMPARE(HistoryCopies::list(a).size(), std::size_t(3));

    QStringList rows, times;
    QString source;
    // Each handler is registered before the click that opens its modal dialog. That click blocks
    // until the dialog closes, so a handler registered afterwards would never run.
    test::whenModal([&](QDialog* manage) {
        auto& login = static_cast<FrmLogin&>(*manage);
        // The later check on source expects this row to be file a.
        login.panel()->selectRow(0);
        test::whenModal([&](QDialog* history) {
            source = child<QLabel>(*history, "lblSource")->text();
            auto* list = child<QTreeWidget>(*history, "lvHistory");
            // Column 2 holds the copy's path and column 1 its time.
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                rows << list->topLevelItem(i)->text(2);
                times << list->topLevelItem(i)->text(1);
            }
            // Rows are listed newest first, so row 2 is old[0], the oldest copy.
            list->setCurrentItem(list->topLevelItem(2));
            click(*history, "btnOpenCopy");
        });
        login.panel()->list()->findChild<QAction*>("mniShowHistory")->trigger();
    });
    // This opens the data-management dialog and returns only after both nested handlers have run.
    click(*app->window, "btnDataManage");

    QCOMPARE(source, "源文件:" + QString::fromStdString(a));
    QCOMPARE(rows.size(), 3);
    // Row 0 is the copy made by the start, so the older copies follow it in reverse order of age.
    QCOMPARE(rows.value(1), QString::fromStdString(old[1]));
    QCOMPARE(rows.value(2), QString::fromStdString(old[0]));
    // The times are compared as text. With the fixed 19-character length checked below, descending
    // text means newest first.
    QVERIFY(times.value(0) > times.value(1) && times.value(1) > times.value(2));
    QCOMPARE(times.value(2).size(), 19);

    // The oldest copy is open as temporary data, under its "(~~~~" name.
    const std::string temp = home.path("a(~~~~" + times.value(2).replace(':', '.').toStdString() + ").kvx");
    QCOMPARE(app->session->currentFile(), temp);
    QVERIFY(app->session->temporaryData());
    QVERIFY(child<QLabel>(*app->window, "lblTempData")->isVisible());
    // The source file keeps its signed header, and opening a copy adds no further copy.
    QCOMPARE(store::readHeaderKind(a), store::HeaderKind::Signed);
    QCOMPARE(HistoryCopies::list(a).size(), std::size_t(3));

    // Closing asks about the temporary data; "否" throws it away.
    prompter->clear();
    prompter->answer(Button::No);
    QVERIFY(app->window->close());
    QCOMPARE(prompter->records().front().title, std::string("保存临时数据吗"));
    QVERIFY(!store::fileExists(temp));
    // The thrown-away temporary file must not stay in the recent list, and file a is put back in
    // first place.
    QVERIFY(!karvela::ui_base::LoadIni().recentFiles.contains(QString::fromStdString(temp)));
    QCOMPARE(karvela::ui_base::LoadIni().recentFiles.value(0), QString::fromStdString(a));
    QVERIFY(store::fileExists(old[0]));
    // Zero unscripted prompts means no question appeared beyond the one answered.
    QCOMPARE(prompter->unscripted(), 0);
}

void HistoryWindowTest::keepingTemporaryDataUnderANewName() {
    TempHome home;
    const std::string a = test::schoolWithUsers(home, "a.kvx").toStdString();
    ::mkdir(HistoryCopies::folderFor(a).c_str(), 0755);
    const auto old = copiesOf(a, 1);
    // This drives the login dialog over a bare data context, with no main window.
    DataContextFixture c(home);
    c.session.recentFiles.putFirst(a);
    FrmLogin login(FrmLogin::Mode::Start, c.context);
    login.show();
    login.stopCountdown();
    // "浏览其他..": a copy picked anywhere opens beside its folder under its own name.
    test::whenModal([&](QDialog* history) {
        // This answers the file question that "浏览其他.." asks.
        c.prompter.answerFile(old[0]);
        click(*history, "btnBrowseOther");
    });
    login.panel()->list()->findChild<QAction*>("mniShowHistory")->trigger();
    // The login dialog accepts only after the picked copy has been opened.
    QVERIFY(QTest::qWaitFor([&] { return login.result() == QDialog::Accepted; }));
    const std::string temp = HistoryCopies::browsedTemporaryName(old[0]);
    QCOMPARE(c.session.currentFile(), temp);
    QVERIFY(c.session.temporaryData());

    // "是": saved under the name the user picks, the temporary file removed.
    c.prompter.answer(Button::Yes).answerFile(home.path("留下"));
    QCOMPARE(c.context.backups().saveHistoryBack(), session::TemporaryDataChoice::Kept);
    QVERIFY(!store::fileExists(temp));
    QCOMPARE(store::readHeaderKind(home.path("留下.kvx")), store::HeaderKind::Signed);
    QCOMPARE(karvela::ui_base::LoadIni().recentFiles.value(0), QString::fromStdString(home.path("留下.kvx")));
    QCOMPARE(c.prompter.unscripted(), 0);
}

void HistoryWindowTest::deletingCopies() {
    TempHome home;
    const std::string a = test::schoolWithUsers(home, "a.kvx").toStdString();
    ::mkdir(HistoryCopies::folderFor(a).c_str(), 0755);
    // copies[2] is the newest and becomes the list's top row.
    const auto copies = copiesOf(a, 3);
    DataContextFixture c(home);
    FrmHistoryBack window(c.context, QString::fromStdString(a));
    auto* list = child<QTreeWidget>(window, "lvHistory");
    QCOMPARE(list->topLevelItemCount(), 3);
    list->setCurrentItem(list->topLevelItem(0));
    // Deleting the top row removes the newest copy from disk as well as from the list.
    click(window, "btnDeleteCopy");
    QVERIFY(!store::fileExists(copies[2]));
    QCOMPARE(list->topLevelItemCount(), 2);

    // "取消" on the clear question leaves both the list and the files untouched.
    c.prompter.answer(Button::Cancel);
    click(window, "btnClearCopies");
    QCOMPARE(c.prompter.records().back().title, std::string("确定清空所有镜像吗？"));
    QCOMPARE(list->topLevelItemCount(), 2);
    c.prompter.answer(Button::Ok);
    click(window, "btnClearCopies");
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(HistoryCopies::list(a).empty());
    // With no rows left there is nothing to open. Only the history copies go: the source file
    // itself stays.
    QVERIFY(!child<QPushButton>(window, "btnOpenCopy")->isEnabled());
    QVERIFY(store::fileExists(a));
}

void HistoryWindowTest::theNumberOfCopiesKept() {
    TempHome home;
    const std::string a = test::schoolWithUsers(home, "a.kvx").toStdString();
    ::mkdir(HistoryCopies::folderFor(a).c_str(), 0755);
    copiesOf(a, 12);
    DataContextFixture c(home);
    FrmHistoryBack window(c.context, QString::fromStdString(a));
    // All 12 copies are listed while the setting is at its default of 100.
    QCOMPARE(child<QTreeWidget>(window, "lvHistory")->topLevelItemCount(), 12);
    std::vector<std::string> seen;
    test::whenModal([&](QDialog* setting) {
        auto* number = child<QLineEdit>(*setting, "edtNum");
        // Each of these is refused with its own message and the setting window stays open: "zehn"
        // is not a number, 9 is below 10 and 501 is above 500.
        for (const char* typed : {"zehn", "9", "501"}) {
            number->setText(typed);
            click(*setting, "btnOk");
            seen.push_back(c.prompter.last());
        }
        // 10 is the smallest count accepted, and it closes the window.
        number->setText("10");
        click(*setting, "btnOk");
    });
    click(window, "btnSetting");
    QCOMPARE(seen, (std::vector<std::string>{"请输入有效的数字", "备份数量多一些，这样才可以起到备份的作用（不要小于10）",
                                             "数量不要大于500，以免浪费磁盘空间"}));
    // The accepted count is written both to the settings file and to the live context.
    QCOMPARE(karvela::ui_base::LoadIni().autoBackNum, 10);
    QCOMPARE(c.context.backups().autoBackNum, 10);
    // The list shows at most that many.
    QCOMPARE(child<QTreeWidget>(window, "lvHistory")->topLevelItemCount(), 10);
}

QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
