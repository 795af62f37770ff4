// The program's start and the main window, driven offscreen: the home page on an
// empty file, entering and leaving a step, the save question, the close
// sequence, help, clears and the single-instance guard.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <optional>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QToolButton>

#include "ui_base/desktop.h"
#include "ui_base/ini_settings.h"
#include "store/data_file.h"
#include "store/database.h"
#include "app/home_summary.h"
#include "conditions/condition_editor.h"
#include "store/school_rows.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"

using namespace karvela;
using karvela::test::AppFixture;

// A tab's logic that records what the window asks of it.
struct RecordingTab : karvela::ui_base::EditorTab {
    // Each counter goes up once for every call that the window makes to the hook of the same name.
    int entered = 0, saved = 0, left = 0;
    // save() returns this flag, so a test can make a save fail and see how the window handles it.
    bool saveSucceeds = true;
    // Stays empty until setReadOnly is called, so a test can tell "never set" apart from false.
    std::optional<bool> readOnly;  // as the window last set it
    void enter() override { ++entered; }
    void setReadOnly(bool r) override { readOnly = r; }
    bool save() override {
        ++saved;
        return saveSucceeds;
    }
    void leave() override { ++left; }
    // The window shows this text in lblStatus when the tab is entered.
    QString statusTip() const override { return "提示：录入班级"; }
};

class MainWindowTest : public QObject {
    Q_OBJECT

    template <typename T>
    static T* find(app::MainWindow& w, const char* name) {
        // qFatal aborts the whole run, printing the name it looked for, so a renamed widget stops
        // the tests at once instead of crashing later on a null pointer.
        T* widget = w.findChild<T*>(name);
        if (!widget) qFatal("no widget %s", name);
        return widget;
    }

private slots:
    // Starting with no file named creates db.dat in the temporary home; on this empty file only
    // step 1 is enabled, and the clear buttons stay hidden.
    void homePageOnAnEmptyDefaultFile() {
        AppFixture f;
        QVERIFY(f.start());
        auto& w = f.window();
        w.show();
        const QString dbDat = QString::fromStdString(f.home.path("db.dat"));
        // The title ends with the full path of the open file in parentheses.
        QCOMPARE(w.windowTitle(), "Karvela13.9.0.8    (" + dbDat + ")");
        QVERIFY(find<QToolButton>(w, "btnStep1")->isEnabled());
        for (const char* step : {"btnStep2", "btnStep3", "btnStep4", "btnStep5", "btnStep6"})
            QVERIFY2(!find<QToolButton>(w, step)->isEnabled(), step);
        for (const char* clear : {"btnClear1", "btnClear2", "btnClear3", "btnClear4", "btnClear6"})
            QVERIFY2(!find<QPushButton>(w, clear)->isVisible(), clear);
        QVERIFY(find<QLabel>(w, "lblNotScheduled")->isVisible());
        QCOMPARE(find<QLabel>(w, "lblStatus")->text(), QString("说明：请设置班级。"));
        QCOMPARE(find<QLabel>(w, "lblUser")->text(), QString("默认用户（操作员）"));
        QVERIFY(find<QPushButton>(w, "btnClose")->isVisible());
        // On the home page Close is shown and Save is hidden; entering a step swaps them.
        QVERIFY(!find<QPushButton>(w, "btnSave")->isVisible());
        // The file was created from the base schema and is in use (SQLite header).
        QCOMPARE(store::readHeaderKind(f.home.path("db.dat")), store::HeaderKind::Sqlite);
        QVERIFY(f.prompter().records().empty());
    }

    void aSecondStartFromTheSameHomeEnds() {
        AppFixture first;
        QVERIFY(first.start());
        // The first fixture is still running from the same home, so a second start gives back no
        // app.
        auto second = app::startApplication({}, std::make_shared<test::ScriptedPrompter>());
        QVERIFY(!second);
        // The guard answered through its own prompter; check with one we keep.
        auto prompter = std::make_shared<test::ScriptedPrompter>();
        QVERIFY(!app::startApplication({}, prompter));
        QCOMPARE(prompter->last(), std::string("请勿重复运行！"));
    }

    void opensTheFileNamedOnTheCommandLineAndRemembersIt() {
        AppFixture f;
        std::string file;
        {
            // The builder lives only in this block, so it is destroyed before the app opens the
            // file that finish() returned.
            test::SchoolBuilder b(f.home.path("初二下学期.kvx"));
            b.standardSchool();
            file = b.finish();
        }
        QVERIFY(f.start(QString::fromStdString(file)));
        auto& w = f.window();
        w.show();
        for (const char* step : {"btnStep1", "btnStep2", "btnStep3", "btnStep4", "btnStep5", "btnStep6"})
            QVERIFY2(find<QToolButton>(w, step)->isEnabled(), step);
        QCOMPARE(find<QLabel>(w, "lblStatus")->text(), QString("说明：未排课，点击“开始排课”进行自动排课。"));
        // Files in the home folder are remembered by their bare name.
        const auto ini = karvela::ui_base::LoadIni();
        // LoadIni hands back the full path, while the raw ini key stores only the bare name,
        // because the file lies in the home folder.
        QCOMPARE(ini.recentFiles.value(0), QString::fromStdString(file));
        QSettings raw(karvela::ui_base::iniPath(), QSettings::IniFormat);
        QCOMPARE(raw.value("history_dat/file0").toString(), QString("初二下学期.kvx"));
    }

    void leavingAStepWithChangesAsksAboutSaving() {
        AppFixture f;
        QVERIFY(f.start());
        auto& w = f.window();
        w.show();
        // Entering step 1 shows the Ban tab and swaps Close for Save and Cancel; the file starts
        // out not dirty.
        QTest::mouseClick(find<QToolButton>(w, "btnStep1"), Qt::LeftButton);
        QCOMPARE(w.visibleTab(), karvela::ui_base::TabId::Ban);
        QVERIFY(find<QPushButton>(w, "btnSave")->isVisible());
        QVERIFY(find<QPushButton>(w, "btnCancel")->isVisible());
        QVERIFY(!find<QPushButton>(w, "btnClose")->isVisible());
        QVERIFY(!f.session().dataDirty());

        f.session().markDirty();
        // With changes, Cancel brings up the save question; answering Cancel keeps the step open.
        f.prompter().answer(Button::Cancel);
        QTest::mouseClick(find<QPushButton>(w, "btnCancel"), Qt::LeftButton);
        QCOMPARE(f.prompter().records().back().title, std::string("是否保存"));
        QCOMPARE(f.prompter().last(), std::string("已修改过，是否保存？"));
        QCOMPARE(w.visibleTab(), karvela::ui_base::TabId::Ban);

        // NoSave leaves to the home page and drops the dirty state without saving.
        f.prompter().answer(Button::NoSave);
        QTest::mouseClick(find<QPushButton>(w, "btnCancel"), Qt::LeftButton);
        QCOMPARE(w.visibleTab(), karvela::ui_base::TabId::Home);
        QVERIFY(!f.session().dataDirty());
        QVERIFY(find<QPushButton>(w, "btnClose")->isVisible());
    }

    void ctrlSSavesTheVisibleTabAndAFailedSaveStaysDirty() {
        AppFixture f;
        QVERIFY(f.start());
        auto& w = f.window();
        RecordingTab tab;
        // The RecordingTab is plugged in as the Ban tab's logic, so the window's calls on that
        // step land in its counters.
        w.setEditorTab(karvela::ui_base::TabId::Ban, new QWidget, &tab);
        w.show();
        w.activateWindow();
        // Key events go to the active window, so the test waits until it is active before sending
        // Ctrl+S.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(find<QToolButton>(w, "btnStep1"), Qt::LeftButton);
        QCOMPARE(tab.entered, 1);
        QCOMPARE(find<QLabel>(w, "lblStatus")->text(), QString("提示：录入班级"));
        QVERIFY(w.findChild<QWidget*>("tabBan")->isVisible());

        f.session().markDirty();
        // A save that returns false keeps the session dirty; the next, successful save clears it.
        tab.saveSucceeds = false;
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(tab.saved, 1);
        QVERIFY(f.session().dataDirty());
        tab.saveSucceeds = true;
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(tab.saved, 2);
        QVERIFY(!f.session().dataDirty());

        // A viewer is refused before the tab is asked.
        f.session().user.type = session::UserType::Viewer;
        f.session().markDirty();
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(tab.saved, 2);
        QCOMPARE(f.prompter().last(), std::string("以“浏览者”身份登陆时不能修改数据。"));

        // "Save" in the question saves, then leaves.
        f.session().user.type = session::UserType::Operator;
        // Answering Save to the leave question calls save() once more (3) and then leave() (1)
        // before the home page is shown.
        f.prompter().answer(Button::Save);
        QTest::mouseClick(find<QPushButton>(w, "btnCancel"), Qt::LeftButton);
        QCOMPARE(tab.saved, 3);
        QCOMPARE(tab.left, 1);
        QCOMPARE(w.visibleTab(), karvela::ui_base::TabId::Home);
    }

    void helpOpensThePageOfTheVisibleTab() {
        AppFixture f;
        QVERIFY(f.start());
        QUrl opened;
        // openUrl is swapped for a lambda that records the URL, and the saved function is put back
        // at the end of the test.
        auto saved = karvela::ui_base::desktop().openUrl;
        karvela::ui_base::desktop().openUrl = [&](const QUrl& url) { opened = url; };
        auto& w = f.window();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F1);
        // On the home page F1 opens index.html; after entering step 1 it opens 1.html instead.
        QCOMPARE(opened.fileName(), QString("index.html"));
        QVERIFY(QFileInfo::exists(opened.toLocalFile()));
        QTest::mouseClick(find<QToolButton>(w, "btnStep1"), Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(opened.fileName(), QString("1.html"));
        karvela::ui_base::desktop().openUrl = saved;
    }

    // Every step has its tab: no step says it is not built. A tab that plugs in
    // in place of a step's own makes the step enter it, read-only for a viewer.
    void aStepEntersTheTabPluggedIn_data() {
        // Each row pairs a step number with the TabId it should show; the TabId is stored as an
        // int.
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("tab");
        QTest::newRow("1.班级") << 1 << int(karvela::ui_base::TabId::Ban);
        QTest::newRow("6.课程表") << 6 << int(karvela::ui_base::TabId::Kb);
    }
    void aStepEntersTheTabPluggedIn() {
        QFETCH(int, step);
        QFETCH(int, tab);
        AppFixture f;
        std::string file;
        {
            test::SchoolBuilder b(f.home.path("s.kvx"));
            b.standardSchool();
            file = b.finish();
        }
        QVERIFY(f.start(QString::fromStdString(file)));
        auto& w = f.window();
        w.show();
        // All six steps report themselves built.
        for (int s = 1; s <= 6; ++s) QVERIFY2(w.stepBuilt(s), qPrintable(QString::number(s)));
        const QByteArray name = QString("btnStep%1").arg(step).toUtf8();
        auto* button = find<QToolButton>(w, name.constData());
        QVERIFY(button->isEnabled());
        // An empty tooltip marks a built step; an unbuilt entry carries kStepNotBuilt as its
        // tooltip instead.
        QVERIFY(button->toolTip().isEmpty());

        RecordingTab logic;
        w.setEditorTab(karvela::ui_base::TabId(tab), new QWidget, &logic);
        QVERIFY(button->toolTip().isEmpty());
        // The prompter is cleared so that the empty-records check after the click covers only that
        // click.
        f.prompter().clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(logic.entered, 1);
        QCOMPARE(int(w.visibleTab()), tab);
        QVERIFY(f.prompter().records().empty());
        // As an operator the tab is set writable, and Save is enabled.
        QCOMPARE(logic.readOnly, std::optional<bool>(false));
        QVERIFY(find<QPushButton>(w, "btnSave")->isEnabled());
        // The session was never marked dirty, so Cancel leaves without a save question and none is
        // scripted.
        QTest::mouseClick(find<QPushButton>(w, "btnCancel"), Qt::LeftButton);

        // Entering again as a viewer sets the tab read-only, disables Save and shows the viewer
        // refusal in lblReadOnly.
        f.session().user.type = session::UserType::Viewer;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(logic.entered, 2);
        QCOMPARE(logic.readOnly, std::optional<bool>(true));
        QVERIFY(!find<QPushButton>(w, "btnSave")->isEnabled());
        QCOMPARE(find<QLabel>(w, "lblReadOnly")->text(), QString(session::kViewerRefusal));
    }

    // Step 5 hosts the preset log and the custom condition list, and reads them
    // again each time it is entered.
    void theSchedulingTabHostsTheConditions() {
        AppFixture f;
        std::string file;
        {
            test::SchoolBuilder b(f.home.path("s.kvx"));
            b.standardSchool();
            file = b.finish();
        }
        QVERIFY(f.start(QString::fromStdString(file)));
        auto& w = f.window();
        w.show();
        auto* step5 = find<QToolButton>(w, "btnStep5");
        QTest::mouseClick(step5, Qt::LeftButton);
        // Step 5 shows the Pai tab, whose host holds the condition list and the preset log; the
        // standard school has no conditions yet.
        QCOMPARE(int(w.visibleTab()), int(karvela::ui_base::TabId::Pai));
        auto* host = w.findChild<QWidget*>("pnlTiaojianYupai");
        QVERIFY(host);
        auto* list = host->findChild<QTreeWidget*>("lvPaiItm");
        QVERIFY(list && list->isVisible());
        QVERIFY(host->findChild<QTextEdit*>("redtYupaiLog"));
        QCOMPARE(list->topLevelItemCount(), 0);
        QTest::mouseClick(find<QPushButton>(w, "btnCancel"), Qt::LeftButton);

        // A TeacherPair condition for teachers 1 and 2 is saved through ConditionEditor on the
        // session directly, not through the window.
        conditions::ConditionForm pair;
        pair.kind = conditions::ConditionKind::TeacherPair;
        pair.tea1 = 1;
        pair.tea2 = 2;
        QVERIFY(conditions::ConditionEditor(f.session()).save(pair));
        f.prompter().clear();
        // The list pointer taken earlier is reused: entering step 5 again refills that same widget
        // with the saved condition.
        QTest::mouseClick(step5, Qt::LeftButton);
        QCOMPARE(list->topLevelItemCount(), 1);
        QVERIFY(list->topLevelItem(0)->text(0).startsWith("教师互斥"));
    }

    // The further entries: one that has no window yet says so; one whose window
    // plugged in opens it, and the home page is read again afterwards.
    void furtherEntriesOpenTheirWindowOrSaySoNotBuilt() {
        AppFixture f;
        std::string file;
        {
            test::SchoolBuilder b(f.home.path("s.kvx"));
            b.standardSchool();
            file = b.finish();
        }
        QVERIFY(f.start(QString::fromStdString(file)));
        auto& w = f.window();
        w.show();
        int unbuilt = 0;
        // Walks every HomeEntry from 0 up to Invigilation; an entry with a tooltip is unbuilt, and
        // clicking it shows kStepNotBuilt.
        for (int e = 0; e <= int(app::HomeEntry::Invigilation); ++e) {
            QPushButton* b = w.homeEntryButton(app::HomeEntry(e));
            QVERIFY(b && b->isVisible());
            if (b->toolTip().isEmpty()) continue;
            ++unbuilt;
            QCOMPARE(b->toolTip(), QString(app::kStepNotBuilt));
            f.prompter().clear();
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(f.prompter().last(), std::string(app::kStepNotBuilt));
        }
        int opened = 0;
        // Plugging in a callback clears the entry's tooltip; clicking it then calls the callback
        // and shows no prompt.
        w.setHomeEntry(app::HomeEntry::Invigilation, [&] {
            ++opened;
            // What the window changed shows on the home page once it closes.
            f.session().db()->exec("delete from banbd");
        });
        QPushButton* b = w.homeEntryButton(app::HomeEntry::Invigilation);
        QVERIFY(b->toolTip().isEmpty());
        f.prompter().clear();
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(opened, 1);
        QVERIFY(f.prompter().records().empty());
        // Step 2 is disabled afterwards, which shows the home page was read again once the entry
        // returned.
        QVERIFY(!find<QToolButton>(w, "btnStep2")->isEnabled());
        Q_UNUSED(unbuilt);
    }

    void f1OnAPageWithoutAHelpPageSaysSo() {
        // A help folder that has the home page's help only.
        QTemporaryDir help;
        QFile index(QDir(help.path()).filePath("index.html"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // The page is left empty; only its existence counts for the lookup.
        index.close();
        qputenv("KARVELA_HELP_DIR", help.path().toUtf8());
        AppFixture f;
        QVERIFY(f.start());
        QUrl opened;
        auto saved = karvela::ui_base::desktop().openUrl;
        karvela::ui_base::desktop().openUrl = [&](const QUrl& url) { opened = url; };
        auto& w = f.window();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(opened.toLocalFile(), index.fileName());
        QVERIFY(f.prompter().records().empty());
        opened.clear();
        QTest::mouseClick(find<QToolButton>(w, "btnStep1"), Qt::LeftButton);
        // Step 1 has no 1.html here, so F1 opens nothing and shows kNoHelpPage instead.
        QTest::keyClick(&w, Qt::Key_F1);
        QVERIFY(opened.isEmpty());
        QCOMPARE(f.prompter().last(), std::string(app::kNoHelpPage));
        // The Help button behaves the same way, giving two records in all: one for F1 and one for
        // the button.
        QTest::mouseClick(find<QPushButton>(w, "btnHelp"), Qt::LeftButton);
        QVERIFY(opened.isEmpty());
        QCOMPARE(f.prompter().records().size(), std::size_t(2));
        karvela::ui_base::desktop().openUrl = saved;
        qunsetenv("KARVELA_HELP_DIR");
    }

    // The summary beside the steps follows the file; showing it moves nothing
    // else on the page, on the smallest screen the program is made for.
    void theHomePageSummarisesTheFile() {
        AppFixture f;
        std::string file;
        {
            test::SchoolBuilder b(f.home.path("s.kvx"));
            b.standardSchool().lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2).lesson(1, 3, 2, 3, 3, 1);
            // The last-run time is stored down to the second; the summary shows it to the minute,
            // so 10:05:59 appears as 10:05.
            store::writeSetting(b.db(), store::kLastRunSetting, "2026-03-02 10:05:59");
            file = b.finish();
        }
        QVERIFY(f.start(QString::fromStdString(file)));
        auto& w = f.window();
        // 1024×768 is the window size at which the layout is checked.
        w.resize(1024, 768);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* summary = find<app::HomeSummary>(w, "pnlSummary");
        QVERIFY(summary->isVisible());
        QCOMPARE(summary->lines(), QStringList({"班级：6个（2个年级）", "教师：3名", "每周课时：5天×7节＝35节",
                                               "已排课：2.5节（共84节）", "上次排课：2026-03-02 10:05"}));

        QWidget* home = w.tabPage(karvela::ui_base::TabId::Home);
        // Each widget's origin is mapped into the home page's coordinates, so positions can be
        // compared no matter how deeply the layouts nest.
        auto where = [&] {
            QList<QRect> places;
            for (const char* name : {"btnStep1", "btnStep6", "btnClear6", "lblDataFile", "btnOpen", "lblUser"}) {
                auto* widget = find<QWidget>(w, name);
                places << QRect(widget->mapTo(home, QPoint(0, 0)), widget->size());
            }
            return places;
        };
        const QList<QRect> withSummary = where();
        summary->hide();
        // Activating the layout recomputes the geometry at once, without waiting for the event
        // loop, so the positions read next are current.
        home->layout()->activate();
        QCOMPARE(where(), withSummary);
        summary->show();
        home->layout()->activate();

        // Clearing the timetable from the home page shows at once.
        f.prompter().answer(Button::Yes).answer(Button::Yes);
        QTest::mouseClick(find<QPushButton>(w, "btnClear6"), Qt::LeftButton);
        // The scheduled count drops to zero out of 84, while the last-run line stays the same.
        QCOMPARE(summary->lines().value(3), QString("已排课：0节（共84节）"));
        QCOMPARE(summary->lines().value(4), QString("上次排课：2026-03-02 10:05"));
    }

    void closingWithUnsavedChangesCanBeCancelled() {
        AppFixture f;
        QVERIFY(f.start());
        auto& w = f.window();
        w.show();
        QTest::mouseClick(find<QToolButton>(w, "btnStep1"), Qt::LeftButton);
        f.session().markDirty();
        f.prompter().answer(Button::Cancel);
        // Cancelling the save question makes close() return false; the window stays visible, no
        // close is in progress, and the header still reads as SQLite, so the file was not signed.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QVERIFY(!w.closingInProgress());
        QCOMPARE(store::readHeaderKind(f.home.path("db.dat")), store::HeaderKind::Sqlite);
    }

    void closingAsksThenSignsTheFileAndWritesTheSettings() {
        AppFixture f;
        QVERIFY(f.start());
        auto& w = f.window();
        w.show();
        // With no changes, closing asks only the exit question; Cancel keeps the window open, and
        // Ok closes it.
        f.prompter().answer(Button::Cancel);
        QVERIFY(!w.close());
        QCOMPARE(f.prompter().last(), std::string("确定要退出Karvela吗？"));
        f.prompter().answer(Button::Ok);
        QVERIFY(w.close());
        // After closing, the file is signed, and the settings file has the recent file by its bare
        // name together with the paper and Kebiao keys.
        QCOMPARE(store::readHeaderKind(f.home.path("db.dat")), store::HeaderKind::Signed);
        QSettings raw(karvela::ui_base::iniPath(), QSettings::IniFormat);
        QCOMPARE(raw.value("history_dat/file0").toString(), QString("db.dat"));
        QVERIFY(raw.contains("paper/papersideB"));
        QVERIFY(raw.contains("Kebiao/show1"));
    }

    void clearingClassesFromTheHomePage() {
        AppFixture f;
        std::string file;
        {
            test::SchoolBuilder b(f.home.path("s.kvx"));
            b.standardSchool();
            file = b.finish();
        }
        QVERIFY(f.start(QString::fromStdString(file)));
        auto& w = f.window();
        w.show();
        // Clearing classes asks two questions, both answered Yes; afterwards banbd is empty and
        // the page falls back to the empty-file state, with step 2 disabled.
        f.prompter().answer(Button::Yes).answer(Button::Yes);
        QTest::mouseClick(find<QPushButton>(w, "btnClear1"), Qt::LeftButton);
        QCOMPARE(f.prompter().last(), std::string("清除完成。"));
        QVERIFY(!find<QToolButton>(w, "btnStep2")->isEnabled());
        QCOMPARE(find<QLabel>(w, "lblStatus")->text(), QString("说明：请设置班级。"));
        QCOMPARE(f.session().db()->rowCount("banbd"), 0);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
