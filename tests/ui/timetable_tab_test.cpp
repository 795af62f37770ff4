// Step 6 in the real main window: the tab "课程表" on a scheduled small sample.
// The class, teacher and room views the grid draws are the ones karvela-cli
// prints for the same file; the pickers, the view buttons, the page history
// (前页/后页, F3/F4) and leaving ("退回") free the timetable state.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "engine/ui/pai_tab.h"
#include "sample/sample_school.h"
#include "session/session.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/ui/app_fixture.h"
#include "timetable/ui/timetable_tab.h"

using namespace karvela;
using karvela::test::AppFixture;
using karvela::timetable::ui::TimetableTab;
using karvela::ui_base::TabId;

namespace {

template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

std::string cliFile(AppFixture& f) { return f.home.path("cli.kvx"); }

// The small sample, scheduled the way `karvela-cli schedule` stores a run.
std::string scheduledSample(AppFixture& f) {
    const std::string path = f.home.path("s.kvx");
    auto made = sample::createSampleSchool(path, sample::SampleSize::Small, 3);
    if (!made) qFatal("sample: %s", made.message().c_str());
    const auto run = test::runCli({"schedule", path, "--seed", "1", "--stop-time-ms", "-1"});
    if (run.exitCode != 0) qFatal("schedule: %s", run.err.c_str());
    // karvela-cli reads a copy: the window holds the file open.
    std::filesystem::copy_file(path, cliFile(f));
    return path;
}

TimetableTab* enterTab(AppFixture& f) {
    auto& w = f.window();
    w.show();
    w.enterStep(6);
    auto* tab = qobject_cast<TimetableTab*>(w.tabPage(TabId::Kb));
    if (!tab || w.visibleTab() != TabId::Kb) qFatal("the timetable tab did not open");
    return tab;
}

// The view karvela-cli prints for `which` ("--class", "--teacher", "--room") and `id`.
test::JsonValue cliView(const std::string& file, const char* which, const std::string& id) {
    const auto out = test::runCli({"timetable", file, which, id, "--json"});
    if (out.exitCode != 0) qFatal("timetable %s %s: %s", which, id.c_str(), out.err.c_str());
    return test::parseJson(out.out);
}

// The grid shows exactly the texts, the corner and the chips of the printed view.
void compareWithCli(TimetableTab* tab, const test::JsonValue& cli) {
    auto* grid = tab->grid();
    const auto& cells = cli.at("slots");
    QCOMPARE(std::size_t(grid->slotCount()), cells.size());
    QVERIFY(cells.size() > 0);
    for (std::size_t i = 0; i < cells.size(); ++i)
        QCOMPARE(grid->cellText(int(i) + 1), QString::fromStdString(cells.at(i).at("text").string()));
    QCOMPARE(grid->cornerText(), QString::fromStdString(cli.at("corner").string()));
    QCOMPARE(QString::fromStdString(tab->view().name), QString::fromStdString(cli.at("name").string()));
    if (cli.has("temporary")) QCOMPARE(tab->view().chips.size(), cli.at("temporary").size());
}

}  // namespace

class TimetableTabTest : public QObject {
    Q_OBJECT
private slots:
    // Every class and teacher the pickers offer, and the first room, drawn as
    // karvela-cli prints them; the view buttons show the picker of their kind.
    void thePickersShowTheViewsKarvelaCliPrints() {
        AppFixture f;
        const std::string file = scheduledSample(f);
        QVERIFY(f.start(QString::fromStdString(file)));
        TimetableTab* tab = enterTab(f);
        QVERIFY(tab->state() && tab->state()->loaded());
        auto* cbbBan = child<QComboBox>(tab, "cbbBan");
        auto* cbbTea = child<QComboBox>(tab, "cbbTea");
        auto* cbbRoom = child<QComboBox>(tab, "cbbRoom");
        QVERIFY(cbbBan->count() >= 2);
        QVERIFY(cbbTea->count() >= 2);
        // Entering shows the first class.
        QVERIFY(cbbBan->isVisible());
        QCOMPARE(tab->view().kind, timetable::ViewKind::Class);
        QCOMPARE(tab->view().id, cbbBan->itemData(0).toInt());

        // Chosen in the picker; the last first, so that a view left over from
        // entering cannot pass.
        for (int i = cbbBan->count() - 1; i >= 0; --i) {
            cbbBan->setCurrentIndex(i);
            const int id = cbbBan->itemData(i).toInt();
            QCOMPARE(tab->view().id, id);
            compareWithCli(tab, cliView(cliFile(f), "--class", std::to_string(id)));
            if (QTest::currentTestFailed()) return;
        }
        QTest::mouseClick(child<QPushButton>(tab, "btnTeaKb"), Qt::LeftButton);
        QVERIFY(cbbTea->isVisible());
        QVERIFY(!cbbBan->isVisible());
        QCOMPARE(tab->view().kind, timetable::ViewKind::Teacher);
        QCOMPARE(child<QCheckBox>(tab, "chkShowTea")->text(), QString("显示班级"));
        for (int i = cbbTea->count() - 1; i >= 0; --i) {
            cbbTea->setCurrentIndex(i);
            const int id = cbbTea->itemData(i).toInt();
            QCOMPARE(tab->view().id, id);
            compareWithCli(tab, cliView(cliFile(f), "--teacher", std::to_string(id)));
            if (QTest::currentTestFailed()) return;
        }
        QTest::mouseClick(child<QPushButton>(tab, "btnRoomKb"), Qt::LeftButton);
        QVERIFY(cbbRoom->isVisible());
        QCOMPARE(tab->view().kind, timetable::ViewKind::Room);
        QVERIFY(!child<QWidget>(tab, "gbTmpKe")->isVisible());
        if (cbbRoom->count() > 0) {
            compareWithCli(tab, cliView(cliFile(f), "--room", cbbRoom->currentText().toStdString()));
        } else {
            // No rooms: an empty grid, every slot shown and blank.
            QCOMPARE(tab->grid()->slotCount(), f.session().model().SlotCount());
            for (int J = 1; J <= tab->grid()->slotCount(); ++J) QVERIFY(tab->grid()->cellText(J).isEmpty());
        }
        QTest::mouseClick(child<QPushButton>(tab, "btnBanKb"), Qt::LeftButton);
        QCOMPARE(child<QComboBox>(tab, "cbbBan")->isVisible(), true);
        QCOMPARE(tab->view().kind, timetable::ViewKind::Class);
    }

    // 前页/后页 through the pages shown, by button and by F3/F4; a room view is
    // no page; a page chosen from the middle follows the page shown.
    void pagesGoBackAndForth() {
        AppFixture f;
        const std::string file = scheduledSample(f);
        QVERIFY(f.start(QString::fromStdString(file)));
        TimetableTab* tab = enterTab(f);
        auto* cbbBan = child<QComboBox>(tab, "cbbBan");
        auto* cbbTea = child<QComboBox>(tab, "cbbTea");
        auto* prev = child<QPushButton>(tab, "btnPrevPage");
        auto* next = child<QPushButton>(tab, "btnNextPage");
        const int b1 = cbbBan->itemData(0).toInt(), b2 = cbbBan->itemData(1).toInt();
        const int t1 = cbbTea->itemData(1).toInt();
        QVERIFY(!prev->isEnabled());
        QVERIFY(!next->isEnabled());
        cbbBan->setCurrentIndex(1);
        QTest::mouseClick(child<QPushButton>(tab, "btnTeaKb"), Qt::LeftButton);
        cbbTea->setCurrentIndex(1);
        QTest::mouseClick(child<QPushButton>(tab, "btnRoomKb"), Qt::LeftButton);

        using timetable::ViewKind;
        struct Page {
            ViewKind kind;
            int id;
        };
        auto shows = [&](Page p) { return tab->view().kind == p.kind && tab->view().id == p.id; };
        // The room view is not a page: 前页 goes to the teacher's page before it.
        const Page teacher0{ViewKind::Teacher, cbbTea->itemData(0).toInt()};
        const Page pages[] = {{ViewKind::Class, b1}, {ViewKind::Class, b2}, teacher0, {ViewKind::Teacher, t1}};
        QVERIFY(prev->isEnabled());
        QVERIFY(!next->isEnabled());
        for (int i = 2; i >= 0; --i) {
            QTest::mouseClick(prev, Qt::LeftButton);
            QVERIFY2(shows(pages[i]), qPrintable(QString("page %1").arg(i)));
        }
        QVERIFY(!prev->isEnabled());
        QCOMPARE(cbbBan->currentData().toInt(), b1);
        QVERIFY(cbbBan->isVisible());
        compareWithCli(tab, cliView(cliFile(f), "--class", std::to_string(b1)));
        auto& w = f.window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A shortcut clicks its button after the button's press animation.
        QTest::keyClick(&w, Qt::Key_F4);
        QTRY_VERIFY(shows(pages[1]));
        QTest::keyClick(&w, Qt::Key_F4);
        QTRY_VERIFY(shows(pages[2]));
        QVERIFY(cbbTea->isVisible());
        QTest::keyClick(&w, Qt::Key_F3);
        QTRY_VERIFY(shows(pages[1]));
        // A page chosen from the middle of the history is recorded after the one shown.
        cbbBan->setCurrentIndex(0);
        QVERIFY(shows(pages[0]));
        QTest::mouseClick(prev, Qt::LeftButton);
        QVERIFY(shows(pages[1]));
    }

    // 显示科目 and 显示教师 change the texts and are kept in the settings; leaving
    // without a change asks nothing and frees the state; entering again shows
    // the page last shown.
    void optionsLeavingAndComingBack() {
        AppFixture f;
        const std::string file = scheduledSample(f);
        QVERIFY(f.start(QString::fromStdString(file)));
        TimetableTab* tab = enterTab(f);
        auto* cbbBan = child<QComboBox>(tab, "cbbBan");
        cbbBan->setCurrentIndex(1);
        const auto cli = cliView(cliFile(f), "--class", cbbBan->currentData().toString().toStdString());
        compareWithCli(tab, cli);
        // A full lesson shows the subject above the teacher; each option drops its line.
        int J = 0;
        const auto& cells = cli.at("slots");
        for (std::size_t i = 0; i < cells.size() && J == 0; ++i)
            if (!cells.at(i).at("first").isNull() && cells.at(i).at("second").isNull() && !cells.at(i).at("fixed").boolean())
                J = int(i) + 1;
        QVERIFY(J > 0);
        const QString both = tab->grid()->cellText(J);
        const QString teacher = QString::fromStdString(cells.at(std::size_t(J) - 1).at("first").at("teacher").string());
        QVERIFY(both.endsWith("（" + teacher + "）"));
        const QString subject = both.section('\n', 0, 0);
        QVERIFY(!subject.isEmpty());
        struct Case {
            bool showKe, showOther;
            QString text;
        };
        for (const Case& c : {Case{false, true, teacher}, Case{true, false, subject}, Case{false, false, QString()},
                              Case{true, true, both}}) {
            child<QCheckBox>(tab, "chkShowKe")->setChecked(c.showKe);
            child<QCheckBox>(tab, "chkShowTea")->setChecked(c.showOther);
            QCOMPARE(tab->grid()->cellText(J), c.text);
            QCOMPARE(f.window().ini().show1, int(c.showKe));
            QCOMPARE(f.window().ini().show2, int(c.showOther));
        }

        // 每天一行: slot 2 (first day, second period) moves from (period, day) to (day, period).
        auto* grid = tab->grid();
        const QRect asColumn = grid->cellRect(2);
        QVERIFY(!asColumn.isEmpty());
        child<QRadioButton>(tab, "rbDayRow")->setChecked(true);
        QVERIFY(grid->cellRect(2).top() < asColumn.top());
        QVERIFY(grid->cellRect(2).left() > asColumn.left());
        child<QRadioButton>(tab, "rbDayCol")->setChecked(true);
        QCOMPARE(grid->cellRect(2), asColumn);

        f.prompter().clear();
        QTest::mouseClick(child<QPushButton>(&f.window(), "btnCancel"), Qt::LeftButton);
        QCOMPARE(f.window().visibleTab(), TabId::Home);
        QVERIFY(f.prompter().records().empty());
        QVERIFY(tab->state() == nullptr);
        QCOMPARE(tab->grid()->slotCount(), 0);

        f.window().enterStep(6);
        QVERIFY(tab->state() && tab->state()->loaded());
        QCOMPARE(cbbBan->currentIndex(), 1);
        compareWithCli(tab, cli);
    }

    // The run report's "打开课程表(&O)" leaves step 5 for step 6 on the class view
    // of the first class, also when a teacher was shown last.
    void theRunReportOpensTheClassView() {
        AppFixture f;
        const std::string file = scheduledSample(f);
        QVERIFY(f.start(QString::fromStdString(file)));
        TimetableTab* tab = enterTab(f);
        QTest::mouseClick(child<QPushButton>(tab, "btnTeaKb"), Qt::LeftButton);
        QCOMPARE(tab->view().kind, timetable::ViewKind::Teacher);
        auto& w = f.window();
        w.btnCancelClick();
        w.enterStep(5);
        auto* pai = qobject_cast<engine::ui::PaiTab*>(w.tabPage(TabId::Pai));
        QVERIFY(pai && w.visibleTab() == TabId::Pai);
        QVERIFY(pai->openTimetable);
        QVERIFY(pai->openTimetable());
        QCOMPARE(w.visibleTab(), TabId::Kb);
        QCOMPARE(tab->view().kind, timetable::ViewKind::Class);
        auto* cbbBan = child<QComboBox>(tab, "cbbBan");
        QVERIFY(cbbBan->isVisible());
        QCOMPARE(tab->view().id, cbbBan->itemData(0).toInt());
        compareWithCli(tab, cliView(cliFile(f), "--class", cbbBan->itemData(0).toString().toStdString()));
    }
};

QTEST_MAIN(TimetableTabTest)
#include "timetable_tab_test.moc"
