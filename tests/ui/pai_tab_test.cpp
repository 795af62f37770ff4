// Step 5 in the real main window: the tab "5.自动排课" with its class list, grade
// menu, algorithm menu, strength and option buttons; runs on a small sample
// school driven by the start button (stored, cancelled by the second click,
// "重排一次", no class checked, left or closed while running); the same run as
// `karvela-cli schedule` stores the same rows; and the report "排课结果".
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>

#include "engine/ui/frm_paiend.h"
#include "engine/ui/pai_tab.h"
#include "sample/sample_school.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/table_dump.h"
#include "support/ui/app_fixture.h"
#include "support/ui/window_driver.h"

using namespace karvela;
using karvela::engine::ui::FrmPaiend;
using karvela::engine::ui::PaiTab;
using karvela::test::AppFixture;
using karvela::ui_base::TabId;

namespace {

constexpr int kRunWait = 180000;  // ms a run on the small sample may take on a busy machine

// Creates the small sample school under the fixture's home directory and returns its path. Any
// failure calls qFatal and stops the whole test binary, because no later step can work without the
// file. The default name means two calls in one fixture would write the same path, so the test
// that needs a second file copies this one instead.
std::string smallSample(AppFixture& f, const std::string& name = "s.kvx") {
    const std::string path = f.home.path(name);
    auto made = sample::createSampleSchool(path, sample::SampleSize::Small, 3);
    if (!made) qFatal("sample: %s", made.message().c_str());
    return path;
}

// Shows the main window, moves it to step 5 and returns the scheduling page. It calls qFatal if
// that page is not a PaiTab or is not the visible tab, so callers use the pointer without checking
// it.
PaiTab* enterTab(AppFixture& f) {
    auto& w = f.window();
    w.show();
    w.enterStep(5);
    auto* tab = qobject_cast<PaiTab*>(w.tabPage(TabId::Pai));
    if (!tab || w.visibleTab() != TabId::Pai) qFatal("the scheduling tab did not open");
    return tab;
}

// Looks up a control by object name anywhere below w. A miss calls qFatal with the name, so a
// renamed control stops the run with a readable message instead of a null dereference.
template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

// Acts on every report window that opens from now on (until `stop` is set), in
// order; counts them.
struct ReportWatch {
    // Count of reports handled so far. The number passed to act is this count after the increment,
    // so the first report gets 1.
    int seen = 0;
    // Each report's text in arrival order, so texts[0] is the first run's report.
    QStringList texts;
    // By default each report is rejected, so the modal window closes and later steps are not
    // blocked.
    std::function<void(FrmPaiend*, int)> act = [](FrmPaiend* d, int) { d->reject(); };
    // Polls every 10 ms from the main thread. Timers keep firing inside the modal dialog's own
    // event loop, so a report is seen while it is open.
    QTimer timer;
    ReportWatch() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<FrmPaiend*>(QApplication::activeModalWidget());
            // Returns without acting when no FrmPaiend is the active modal widget, when it is
            // hidden, or when it is already marked. The "watched" property makes a report that
            // stays open across many ticks count only once.
            if (!d || !d->isVisible() || d->property("watched").toBool()) return;
            d->setProperty("watched", true);
            texts << d->reportText();
            ++seen;
            // act runs inside the timer slot while the report's modal loop is active, so closing d
            // here ends that loop and lets the tab continue.
            act(d, seen);
        });
        timer.start();
    }
};

// The stored timetable, row by row in store order.
std::string timetableRows(store::Database& db) {
    // Joins each kechenbd row's columns with ',' and ends every row with ';', ordered by kechenid,
    // so equal tables give equal strings. ifnull makes a NULL ishalf and a stored 0 compare equal.
    // For example, a row with values 1,1,1,4,2,3,0 and a NULL ishalf gives "1,1,1,4,2,3,0,0;".
    std::string rows;
    auto st = db.prepare(
        "SELECT kechenid || ',' || theday || ',' || thejie || ',' || theban || ',' || thetea || ',' || theke || ','"
        " || teshu || ',' || ifnull(ishalf, 0) FROM kechenbd ORDER BY kechenid");
    while (st.next()) rows += st.text(0) + ";";
    return rows;
}

// Writes each PaiOpt row as "PaiItm=ItmVar;" in rowid order, so the rows (2,2) and (3,3) give
// "2=2;3=3;". Order matters to every comparison of this string.
std::string optionRows(store::Database& db) {
    std::string rows;
    auto st = db.prepare("SELECT PaiItm || '=' || ItmVar FROM PaiOpt ORDER BY rowid");
    while (st.next()) rows += st.text(0) + ";";
    return rows;
}

// Reads a closed, signed data file's timetable and options.
std::string restingRows(const std::string& path) {
    // A closed file must pass through uncrypMDB before it can be opened, and it gets encrypMDB
    // again afterwards. A failure returns "unreadable", which can never equal a real result,
    // because a real result always contains '|'.
    if (!store::uncrypMDB(path)) return "unreadable";
    std::string rows;
    {
        auto db = store::Database::open(path);
        if (!db) return "unreadable";
        rows = timetableRows(**db) + "|" + optionRows(**db);
    }
    (void)store::encrypMDB(path);
    return rows;
}

// One stored lesson, so that a run asks before it overwrites.
void storeOneLesson(store::Database& db) {
    // Copies the first renkebd row's banid, teaid and keid into kechenbd as kechenid 1, with
    // theday 1 and thejie 1. If renkebd has no row, nothing is inserted and a run would not ask
    // first.
    db.exec("INSERT INTO kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu)"
            " SELECT 1, 1, 1, banid, teaid, keid, 0 FROM renkebd LIMIT 1");
}

// Returns true only when all four panels are enabled. Tests use it to check that the lock a run
// puts on the panels has been lifted. A missing panel aborts through child.
bool panelsEnabled(PaiTab* tab) {
    for (const char* name : {"pnlTop", "pnl16", "pnlTiaojianYupai", "scrlbxPkItm"})
        if (!child<QWidget>(tab, name)->isEnabled()) return false;
    return true;
}

}  // namespace

// Each slot builds its own AppFixture, so no window, session or file is shared between tests. Each
// slot ending in _data feeds the slot of the same name without the suffix.
class PaiTabTest : public QObject {
    Q_OBJECT
private slots:
    void aRunStoresTheTimetableAndTheOptionsAndHomeShowsIt() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(smallSample(f))));
        store::Database& db = *f.session().db();
        // Rows the run must replace by exactly four: an unknown item, an odd value, none for 5.
        db.exec("DELETE FROM PaiOpt");
        db.exec("INSERT INTO PaiOpt(PaiItm, ItmVar) VALUES(2, 2), (3, 7), (4, 2), (8, 3)");
        auto& w = f.window();
        // isVisibleTo is checked relative to the home page, so it works before the window is shown
        // and while Home is not the current tab.
        QVERIFY(find<QLabel>(w, "lblNotScheduled")->isVisibleTo(w.tabPage(TabId::Home)));
        PaiTab* tab = enterTab(f);
        // These buttons follow the seeded rows. Item 3 with the value 7 shows the last button of
        // its group, rbP33, and item 5 with no row shows rbp51. The run then stores 3=3 and 5=1,
        // the values these buttons show, and drops item 8.
        QVERIFY(child<QRadioButton>(tab, "rbP22")->isChecked());
        QVERIFY(child<QRadioButton>(tab, "rbP33")->isChecked());
        QVERIFY(child<QRadioButton>(tab, "rbp42")->isChecked());
        QVERIFY(child<QRadioButton>(tab, "rbp51")->isChecked());
        auto* start = child<QPushButton>(tab, "btnStart");
        QCOMPARE(start->text(), QString("开始自动排课"));

        // Fixing the seed and the stop time makes the run repeatable. The command-line comparison
        // test below uses the same pair of settings.
        tab->setRunSeed(7);
        tab->setRunStopTime(-1);
        ReportWatch reports;
        QString captionDuringReport;
        bool panelsOnDuringReport = false;
        // Records the caption and the panel state while the report is up, which is after the run
        // has ended but before the report is closed.
        reports.act = [&](FrmPaiend* d, int) {
            captionDuringReport = start->text();
            panelsOnDuringReport = panelsEnabled(tab);
            d->reject();
        };
        // The click returns while the run goes on, so the checks up to the wait see the tab in the
        // middle of a run.
        QTest::mouseClick(start, Qt::LeftButton);
        // No timetable was stored: no question. The button is the cancel button now.
        QVERIFY(f.prompter().records().empty());
        QCOMPARE(start->text(), QString("取消"));
        QVERIFY(!child<QWidget>(tab, "pnl16")->isEnabled());
        QVERIFY(!child<QWidget>(tab, "pnlTop")->isEnabled());
        QVERIFY(!child<QWidget>(tab, "pnlTiaojianYupai")->isEnabled());
        QVERIFY(!child<QWidget>(tab, "scrlbxPkItm")->isEnabled());
        QVERIFY(tab->running());
        QTRY_COMPARE_WITH_TIMEOUT(reports.seen, 1, kRunWait);

        // After a run the caption is "开始排课", not the first caption "开始自动排课", so the two captions
        // must not be compared with each other.
        QCOMPARE(captionDuringReport, QString("开始排课"));
        QVERIFY(panelsOnDuringReport);
        QVERIFY(child<QLabel>(tab, "lblLoad")->text().isEmpty());
        const QStringList lines = reports.texts[0].split('\n');
        QVERIFY2(lines.first().startsWith("进行排课总节数："), qPrintable(reports.texts[0]));
        // The report begins with the total-count line and ends with the timing line "用时：…秒".
        QVERIFY2(lines.last().startsWith("用时：") && lines.last().endsWith("秒"), qPrintable(lines.last()));
        QVERIFY(!timetableRows(db).empty());
        QCOMPARE(optionRows(db), std::string("2=2;3=3;4=2;5=1;"));
        QVERIFY(f.prompter().records().empty());

        // Home shows a timetable now.
        QTest::mouseClick(find<QPushButton>(w, "btnCancel"), Qt::LeftButton);
        QCOMPARE(w.visibleTab(), TabId::Home);
        QVERIFY(!find<QLabel>(w, "lblNotScheduled")->isVisible());
        QVERIFY(find<QPushButton>(w, "btnClear6")->isVisible());
        QVERIFY(f.session().home.HasTimetable);
    }

    void theSecondClickCancelsAndNothingIsStored() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(smallSample(f))));
        store::Database& db = *f.session().db();
        // The stored lesson makes the run ask first, and the Ok answer queued below lets it go
        // ahead. The dump is taken before the tab opens, so any write by the tab or the run would
        // show.
        storeOneLesson(db);
        const std::string before = test::dumpTables(db);
        PaiTab* tab = enterTab(f);
        // A run that only ends by its cancel.
        tab->setRunStopTime(3'600'000);
        ReportWatch reports;
        f.prompter().answer(Button::Ok);
        auto* start = child<QPushButton>(tab, "btnStart");
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(tab->running());
        QCOMPARE(start->text(), QString("取消"));
        // A second click on the same button while a run is under way cancels the run.
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reports.seen, 1, kRunWait);

        const auto& asked = f.prompter().records();
        // Only one question was asked. The cancelling click asks nothing.
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].title, std::string("是否重新排课"));
        QCOMPARE(asked[0].text, std::string("重新自动排课，将会自动覆盖之前的排好课程表，确定吗？"));
        QVERIFY((asked[0].buttons == std::vector<Button>{Button::Ok, Button::Cancel}));
        // The question offers Ok and Cancel, with Cancel as the default button.
        QCOMPARE(asked[0].defaultButton, Button::Cancel);
        const QStringList lines = reports.texts[0].split('\n');
        // A cancelled run reports just two lines: "中途取消排课" and the time.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString("中途取消排课"));
        QVERIFY(lines[1].startsWith("用时：") && lines[1].endsWith("秒"));
        // The whole dump is unchanged, so a cancelled run writes nothing, and the lesson stored
        // before it is kept.
        QCOMPARE(test::dumpTables(db), before);
        QCOMPARE(start->text(), QString("开始排课"));
        QVERIFY(panelsEnabled(tab));
        // shpPaiLoad goes back to width 0 once the run ends.
        QCOMPARE(child<QWidget>(tab, "shpPaiLoad")->width(), 0);
    }

    // The tab's menu item "开始排课" (mniStartPai1) does what btnStart does: it
    // asks first when a timetable is stored, a cancelled question starts
    // nothing, and while a run is under way it cancels it.
    void theMenuItemStartsAndCancelsAsTheButtonDoes() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(smallSample(f))));
        store::Database& db = *f.session().db();
        storeOneLesson(db);
        const std::string before = test::dumpTables(db);
        PaiTab* tab = enterTab(f);
        QAction* item = tab->startAction();
        QVERIFY(item);
        QCOMPARE(item->objectName(), QString("mniStartPai1"));
        QCOMPARE(item->text(), QString("开始排课"));
        // The item is in the tab's own action list, not only in a menu.
        QVERIFY(tab->actions().contains(item));
        // A Cancel answer to the question must leave the run unstarted and the tables unchanged.
        f.prompter().answer(Button::Cancel);
        item->trigger();
        QVERIFY(!tab->running());
        QCOMPARE(f.prompter().records().size(), size_t(1));
        QCOMPARE(f.prompter().records()[0].title, std::string("是否重新排课"));
        QCOMPARE(test::dumpTables(db), before);

        tab->setRunStopTime(3'600'000);
        ReportWatch reports;
        f.prompter().answer(Button::Ok);
        item->trigger();
        QVERIFY(tab->running());
        QCOMPARE(child<QPushButton>(tab, "btnStart")->text(), QString("取消"));
        // Triggering the item while a run is under way cancels it, just as the second button click
        // does.
        item->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(reports.seen, 1, kRunWait);
        QVERIFY(reports.texts[0].startsWith("中途取消排课"));
        QCOMPARE(test::dumpTables(db), before);
    }

    // A click on lblJdyz ("设置...") leaves for the subjects (step 3), where
    // "需要同级进度一致" is ticked.
    void theJdyzLabelOpensTheSubjects() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(smallSample(f))));
        PaiTab* tab = enterTab(f);
        // Leaving for step 3 asks no question.
        QTest::mouseClick(child<QLabel>(tab, "lblJdyz"), Qt::LeftButton);
        QCOMPARE(f.window().visibleTab(), TabId::Kemu);
        QVERIFY(f.prompter().records().empty());
    }

    void aStoredTimetableIsKeptWhenTheQuestionIsCancelled() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(smallSample(f))));
        store::Database& db = *f.session().db();
        storeOneLesson(db);
        const std::string before = test::dumpTables(db);
        PaiTab* tab = enterTab(f);
        // Answering Cancel keeps the stored lesson. There is no run, the panels stay enabled, and
        // the dump is unchanged.
        f.prompter().answer(Button::Cancel);
        QTest::mouseClick(child<QPushButton>(tab, "btnStart"), Qt::LeftButton);
        QVERIFY(!tab->running());
        QVERIFY(panelsEnabled(tab));
        QCOMPARE(f.prompter().records().size(), size_t(1));
        QCOMPARE(test::dumpTables(db), before);
    }

    // "重排一次" starts again from the first step: the timetable the first run
    // stored makes it ask; the answer decides whether a second run comes.
    void runAgainAsksAgain_data() {
        // The answer is carried as an int and cast back to Button when it is queued.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("reportsExpected");
        // With Ok: first report, "重排一次", the question, Ok, a second run and a second report. With
        // Cancel, the question ends it after one report.
        QTest::newRow("确定: a second run") << int(Button::Ok) << 2;
        QTest::newRow("取消: no second run") << int(Button::Cancel) << 1;
    }
    // The first run finds kechenbd empty and asks nothing, so the single recorded question comes
    // from "重排一次".
    void runAgainAsksAgain() {
        QFETCH(int, answer);
        QFETCH(int, reportsExpected);
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(smallSample(f))));
        PaiTab* tab = enterTab(f);
        tab->setRunSeed(3);
        tab->setRunStopTime(-1);
        ReportWatch reports;
        // The first report clicks btnRePai, which sets RePai and hides the report. Every later
        // report is rejected, so the sequence ends.
        reports.act = [](FrmPaiend* d, int n) {
            if (n == 1)
                child<QPushButton>(d, "btnRePai")->click();
            else
                d->reject();
        };
        // The answer is queued before the first click, but only the question after "重排一次" uses it.
        f.prompter().answer(Button(answer));
        QTest::mouseClick(child<QPushButton>(tab, "btnStart"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reports.seen, reportsExpected, kRunWait);
        // Waits until no run is under way and no modal window is open, then waits 50 ms more and
        // counts again, so a late extra report would fail the test.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->running() && !QApplication::activeModalWidget(), kRunWait);
        QTest::qWait(50);
        QCOMPARE(reports.seen, reportsExpected);
        QCOMPARE(f.prompter().records().size(), size_t(1));
        QCOMPARE(f.prompter().records()[0].title, std::string("是否重新排课"));
        // Either way a timetable is stored, at least the one from the first run.
        QVERIFY(!timetableRows(*f.session().db()).empty());
    }

    void theClassListGradeMenuAndNoClassCheckedSchedulesAll() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(smallSample(f))));
        store::Database& db = *f.session().db();
        PaiTab* tab = enterTab(f);
        auto* list = child<QListWidget>(tab, "lvPaiBan");
        const int classes = static_cast<int>(db.rowCount("banbd"));
        // One row for each banbd row, plus "全校" at index 0. Every row starts checked.
        QCOMPARE(list->count(), classes + 1);
        QCOMPARE(list->item(0)->text(), QString("全校"));
        for (int i = 0; i < list->count(); ++i) QCOMPARE(list->item(i)->checkState(), Qt::Checked);

        // A click on a class caption, well right of its check box, unchecks it and 全校.
        const QRect second = list->visualItemRect(list->item(2));
        // 40 px right of row 2's left edge lands on the caption, not the box. Row 2 is the second
        // class, because row 0 is "全校".
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(second.left() + 40, second.center().y()));
        QCOMPARE(list->item(2)->checkState(), Qt::Unchecked);
        QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
        // Unchecking one class clears "全校" and leaves classes - 1 chosen.
        QCOMPARE(tab->chosenClasses().size(), size_t(classes - 1));

        // A grade entry checks that grade's classes only.
        QMenu* grades = tab->gradeMenu();
        QAction* firstGrade = grades->findChild<QAction*>("MnSelZ1001");
        QVERIFY(firstGrade);
        firstGrade->trigger();
        std::vector<int> gradeOne;
        {
            auto st = db.prepare("SELECT banid FROM banbd WHERE jiid=1 ORDER BY banid");
            while (st.next()) gradeOne.push_back(static_cast<int>(st.integer(0)));
        }
        QVERIFY(!gradeOne.empty());
        // The chosen ids must equal grade one's banids in ascending order. The class unchecked
        // earlier in another grade does not remain chosen.
        QCOMPARE(tab->chosenClasses(), gradeOne);

        // "不选", then a run: every class is scheduled.
        QAction* none = nullptr;
        // "不选" is found by its text among the grade menu's actions.
        for (QAction* a : grades->actions())
            if (a->text() == "不选") none = a;
        QVERIFY(none);
        none->trigger();
        for (int i = 0; i < list->count(); ++i) QCOMPARE(list->item(i)->checkState(), Qt::Unchecked);
        QVERIFY(tab->chosenClasses().empty());
        tab->setRunSeed(5);
        tab->setRunStopTime(-1);
        ReportWatch reports;
        QTest::mouseClick(child<QPushButton>(tab, "btnStart"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reports.seen, 1, kRunWait);
        // Even with nothing checked, the run covers every class: the number of distinct theban
        // equals the number of banbd rows, and the report says "全部排完".
        QCOMPARE(db.queryInt("SELECT count(DISTINCT theban) FROM kechenbd"), int64_t(classes));
        QVERIFY2(reports.texts[0].contains("全部排完"), qPrintable(reports.texts[0]));
    }

    // With the seed and the stop time fixed, the tab and `karvela-cli schedule`
    // make the same runs and store the same rows.
    void theTabStoresWhatTheCommandLineStores() {
        AppFixture f;
        const std::string file = smallSample(f);
        const std::string copy = f.home.path("copy.kvx");
        // The command-line run works on a copy, so the app opens the untouched original and both
        // start from the same data.
        QVERIFY(QFile::copy(QString::fromStdString(file), QString::fromStdString(copy)));
        const auto cli = test::runCli({"schedule", copy, "--seed", "9", "--stop-time-ms", "-1"});
        QVERIFY2(cli.exitCode == 0, cli.err.c_str());

        QVERIFY(f.start(QString::fromStdString(file)));
        PaiTab* tab = enterTab(f);
        tab->setRunSeed(9);
        tab->setRunStopTime(-1);
        ReportWatch reports;
        QTest::mouseClick(child<QPushButton>(tab, "btnStart"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reports.seen, 1, kRunWait);
        store::Database& db = *f.session().db();
        // Joined the same way as restingRows, so the two strings compare directly. Equal strings
        // mean the same lessons and the same options in the same order.
        const std::string stored = timetableRows(db) + "|" + optionRows(db);
        QVERIFY(!timetableRows(db).empty());
        QCOMPARE(stored, restingRows(copy));
        // The report says what the command printed, the time aside.
        QStringList cliLines = QString::fromStdString(cli.out).trimmed().split('\n');
        QStringList tabLines = reports.texts[0].split('\n');
        cliLines.removeLast();
        tabLines.removeLast();
        QCOMPARE(tabLines, cliLines);
    }

    // The capacity check runs before the run and shows what no timetable can
    // meet; the run still starts.
    void theCapacityCheckIsShownBeforeTheRunWhichStillStarts() {
        AppFixture f;
        test::SchoolBuilder builder(f.home.path("over.kvx"));
        // 王老师 teaches 语文 in six classes (30 periods) and may not teach on Monday.
        builder.standardSchool();
        // The expected finding follows from these numbers: 5 days × 7 periods = 35 slots, minus
        // the 7 blocked ones gives 28, and 28 is fewer than the 30 needed.
        for (int p = 1; p <= 7; ++p) builder.teacherPreference(1, 1, p, 3);
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        PaiTab* tab = enterTab(f);
        auto* log = child<QPlainTextEdit>(tab, "redtPrecheck");
        // The check's log is hidden until a run starts. It shows right after the click while the
        // run is under way, and a timetable is still stored afterwards.
        QVERIFY(!log->isVisibleTo(tab));
        tab->setRunSeed(3);
        tab->setRunStopTime(0);
        ReportWatch reports;
        QTest::mouseClick(child<QPushButton>(tab, "btnStart"), Qt::LeftButton);
        QVERIFY(tab->running());
        QVERIFY(log->isVisibleTo(tab));
        QCOMPARE(log->toPlainText(), QString("排课前检查：以下情况无论怎样排都不能满足\n"
                                             "教师“王老师”需排30节，可排时段28个（5天×7节−7个不排）"));
        QTRY_COMPARE_WITH_TIMEOUT(reports.seen, 1, kRunWait);
        QVERIFY(!timetableRows(*f.session().db()).empty());
    }

    void aSchoolThatFitsShowsNoCapacityFinding() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(smallSample(f))));
        PaiTab* tab = enterTab(f);
        tab->setRunSeed(3);
        tab->setRunStopTime(0);
        ReportWatch reports;
        QTest::mouseClick(child<QPushButton>(tab, "btnStart"), Qt::LeftButton);
        QVERIFY(tab->running());
        // A school that fits leaves the log hidden while the run is under way.
        QVERIFY(!child<QPlainTextEdit>(tab, "redtPrecheck")->isVisibleTo(tab));
        QTRY_COMPARE_WITH_TIMEOUT(reports.seen, 1, kRunWait);
    }

    void aViewerIsRefused() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(smallSample(f))));
        const std::string before = test::dumpTables(*f.session().db());
        // The user type is set after the file opens and before the tab is entered. The click then
        // shows kViewerRefusal, starts nothing and writes nothing.
        f.session().user.type = session::UserType::Viewer;
        PaiTab* tab = enterTab(f);
        QTest::mouseClick(child<QPushButton>(tab, "btnStart"), Qt::LeftButton);
        QCOMPARE(f.prompter().last(), std::string(session::kViewerRefusal));
        QVERIFY(!tab->running());
        QVERIFY(panelsEnabled(tab));
        QCOMPARE(test::dumpTables(*f.session().db()), before);
    }

    // "退回", closing the window and opening another file during a run cancel it
    // and wait for the worker: nothing is stored.
    void leavingDuringARunStoresNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("退回") << "back";
        QTest::newRow("关闭窗口") << "close";
        // "stop" calls stopBackgroundWork directly.
        QTest::newRow("打开另一个文件") << "stop";
    }
    void leavingDuringARunStoresNothing() {
        QFETCH(QString, how);
        AppFixture f;
        const std::string file = smallSample(f);
        QVERIFY(f.start(QString::fromStdString(file)));
        store::Database& db = *f.session().db();
        const std::string before = timetableRows(db) + "|" + optionRows(db);
        PaiTab* tab = enterTab(f);
        // The one-hour stop time keeps the run going until the leaving step ends it. The 100 ms
        // wait lets the worker start first.
        tab->setRunStopTime(3'600'000);
        QTest::mouseClick(child<QPushButton>(tab, "btnStart"), Qt::LeftButton);
        QVERIFY(tab->running());
        QTest::qWait(100);
        auto& w = f.window();
        if (how == "back") {
            QTest::mouseClick(find<QPushButton>(w, "btnCancel"), Qt::LeftButton);
            QCOMPARE(w.visibleTab(), TabId::Home);
        } else if (how == "close") {
            // Closing asks a question, which is answered Ok. After the close the session is shut,
            // so the check below reads the file at rest instead of db.
            f.prompter().answer(Button::Ok);
            QVERIFY(w.close());
            QVERIFY(!f.session().isOpen());
        } else {
            // What the window does before another file opens.
            w.stopBackgroundWork();
        }
        // The checks that follow run at once, with no wait, so leaving must end the run before
        // control returns.
        QVERIFY(!tab->running());
        QCOMPARE(child<QPushButton>(tab, "btnStart")->text(), QString("开始排课"));
        QVERIFY(panelsEnabled(tab));
        // A late end of the cancelled run shows no report and stores nothing.
        QTest::qWait(100);
        // Another 100 ms, and still no report window.
        QVERIFY(!QApplication::activeModalWidget());
        if (how == "close") {
            QCOMPARE(restingRows(file), before);
        } else {
            QCOMPARE(timetableRows(db) + "|" + optionRows(db), before);
        }
    }

    // The run options, the algorithm and the strength as the tab shows them.
    void optionButtonsFromTheStoredRows_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("no rows: the first of each group") << "" << QStringList{"rbP21", "rbP31", "rbp41", "rbp51"};
        // Each row string is placed after "VALUES", so "(2,2),(3,2)" becomes a single insert of
        // several rows. An empty string inserts nothing.
        QTest::newRow("second choices") << "(2,2),(3,2),(4,2),(5,2)"
                                        << QStringList{"rbP22", "rbP32", "rbp42", "rbp52"};
        QTest::newRow("other values: the last of each group")
            << "(2,0),(3,9),(4,-1),(5,3)" << QStringList{"rbP22", "rbP33", "rbp43", "rbp52"};
    }
    void optionButtonsFromTheStoredRows() {
        QFETCH(QString, rows);
        QFETCH(QStringList, checked);
        AppFixture f;
        std::string file;
        {
            test::SchoolBuilder b(f.home.path("s.kvx"));
            b.standardSchool();
            b.db().exec("DELETE FROM PaiOpt");
            if (!rows.isEmpty()) b.db().exec(("INSERT INTO PaiOpt(PaiItm, ItmVar) VALUES" + rows).toStdString());
            file = b.finish();
        }
        QVERIFY(f.start(QString::fromStdString(file)));
        PaiTab* tab = enterTab(f);
        for (const QString& name : checked)
            QVERIFY2(child<QRadioButton>(tab, name.toUtf8().constData())->isChecked(), qPrintable(name));
    }

    void theJdyzLabelAlgorithmAndStrength() {
        AppFixture f;
        std::string file;
        {
            test::SchoolBuilder b(f.home.path("s.kvx"));
            b.standardSchool();
            file = b.finish();
        }
        QVERIFY(f.start(QString::fromStdString(file)));
        PaiTab* tab = enterTab(f);
        auto* jdyz = child<QLabel>(tab, "lblJdyz");
        QCOMPARE(jdyz->text(), QString("科目\"同级进度一致\"（没有课程需一致）  设置..."));
        // With no subject marked jdyz, rbP21 and rbP22 are disabled.
        QVERIFY(!child<QRadioButton>(tab, "rbP21")->isEnabled());
        QVERIFY(!child<QRadioButton>(tab, "rbP22")->isEnabled());
        QCOMPARE(child<QLabel>(tab, "lblPaikeAi")->text(), QString("算法:2025版"));
        QCOMPARE(child<QSlider>(tab, "TrackBar_SetPai")->value(), 1);

        // Two subjects keep pace; the old algorithm and strength 4 are chosen.
        f.session().db()->exec("UPDATE kemubd SET jdyz=1 WHERE kemuid IN (1, 2)");
        QAction* old = nullptr;
        for (QAction* a : tab->algorithmMenu()->actions())
            if (a->text() == "老版本排课算法 ") old = a;
        QVERIFY(old);
        old->trigger();
        QCOMPARE(child<QLabel>(tab, "lblPaikeAi")->text(), QString("算法:2021版"));
        child<QSlider>(tab, "TrackBar_SetPai")->setValue(3);
        // The choice is kept in the window's ini (AiVer 2, AiClass 3) and in chosenOptions
        // (PaiAlgo 2, PaiStrength 3). The old algorithm is 2 and its label reads "2021版".
        QCOMPARE(f.window().ini().AiVer, 2);
        QCOMPARE(f.window().ini().AiClass, 3);
        QCOMPARE(tab->chosenOptions().PaiAlgo, 2);
        QCOMPARE(tab->chosenOptions().PaiStrength, 3);

        // Leaving and entering again recounts the jdyz subjects, enables rbP21, and keeps the
        // chosen algorithm and strength.
        f.window().btnCancelClick();
        tab = enterTab(f);
        QCOMPARE(jdyz->text(), QString("科目\"同级进度一致\"（有2个科目）  设置..."));
        QVERIFY(child<QRadioButton>(tab, "rbP21")->isEnabled());
        QCOMPARE(child<QLabel>(tab, "lblPaikeAi")->text(), QString("算法:2021版"));
        QCOMPARE(child<QSlider>(tab, "TrackBar_SetPai")->value(), 3);
        // The menu shows the current algorithm checked.
        tab->algorithmMenu()->popup(QPoint(0, 0));
        QVERIFY(old->isChecked());
        tab->algorithmMenu()->close();
    }

    void theReportWindow() {
        test::ScriptedPrompter prompter;
        FrmPaiend report(prompter);
        // showReport takes lines, and the text shows them joined with '\n'.
        report.showReport({"进行排课总节数：100，全部排完。", "用时：1.5秒"});
        report.show();
        QVERIFY(QTest::qWaitForWindowExposed(&report));
        QCOMPARE(report.windowTitle(), QString("排课结果"));
        QCOMPARE(report.size(), QSize(FrmPaiend::kClientWidth, FrmPaiend::kClientHeight));
        auto* text = child<QTextEdit>(&report, "redt1");
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(text->toPlainText(), QString("进行排课总节数：100，全部排完。\n用时：1.5秒"));

        // "复制" only with a selection; Ctrl+A selects everything, Ctrl+C copies it.
        QVERIFY(!report.copyAction()->isEnabled());
        text->setFocus();
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(report.copyAction()->isEnabled());
        QApplication::clipboard()->clear();
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), text->toPlainText());
        QCOMPARE(report.selectAllAction()->text(), QString("全选"));
        QCOMPARE(report.copyAction()->text(), QString("复制"));

        // No timetable tab yet: the button says so and the report stays.
        QTest::mouseClick(child<QPushButton>(&report, "btnOpenKb"), Qt::LeftButton);
        QCOMPARE(prompter.last(), std::string("此功能尚未完成。"));
        QVERIFY(report.isVisible());
        int opened = 0;
        // The callback counts its calls and returns true. A true result closes the report without
        // setting RePai.
        report.openTimetable = [&] { return ++opened > 0; };
        QTest::mouseClick(child<QPushButton>(&report, "btnOpenKb"), Qt::LeftButton);
        QCOMPARE(opened, 1);
        QVERIFY(!report.isVisible());
        QVERIFY(!report.RePai);

        report.show();
        QTest::mouseClick(child<QPushButton>(&report, "btnRePai"), Qt::LeftButton);
        QVERIFY(report.RePai);
        QVERIFY(!report.isVisible());
        // showReport clears RePai, so a report window that is reused starts each report with RePai
        // false.
        report.showReport({});
        QVERIFY(!report.RePai);
    }

private:
    template <typename T>
    static T* find(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(name);
        if (!c) qFatal("no control %s", name);
        return c;
    }
};

// QTEST_MAIN creates the QApplication and runs the slots. The moc include is needed because this
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PaiTabTest)
#include "pai_tab_test.moc"
