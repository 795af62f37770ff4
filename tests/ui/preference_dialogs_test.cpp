// The preference windows driven offscreen: teshuForm behind "设置..." of the
// subject and the teacher tab (a click cycle, the scope tree, "确定" into the
// tab, the tab's save into the file), FrmYuPai2 from the preset panel (ticks,
// the question on "设置不同", "保存(&S)" and the log), "全清", FrmYuPai "课程预排"
// from the home page, and the refusals for viewers.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "conditions/ui/frm_yupai.h"
#include "conditions/ui/frm_yupai2.h"
#include "conditions/ui/preference_grid.h"
#include "conditions/ui/preset_panel.h"
#include "conditions/ui/teshu_form.h"
#include "model/editors/ui/teacher_grid_tab.h"
#include "model/editors/ui/teacher_work.h"
#include "session/session.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"
#include "support/ui/window_driver.h"

using namespace karvela;
using karvela::conditions::ui::PreferenceGrid;
using karvela::test::AppFixture;
using karvela::test::WindowDriver;

namespace {

// Builds the standard school into "预设.kvx" under the fixture's home folder, optionally adding two
// extra users, and returns what finish() yields, which every test hands to start() as the file to
// open.
std::string school(AppFixture& f, bool withViewer = false) {
    test::SchoolBuilder b(f.home.path("预设.kvx"));
    b.standardSchool();
    if (withViewer) b.user("教务", "jw", 1).user("看客", "kk", 2);
    return b.finish();
}

// Steps the prepared statement to its end and collects column 0 of each row as text, so a query
// with no rows gives an empty list.
QStringList rowsOf(store::Database& db, const char* sql) {
    QStringList out;
    auto st = db.prepare(sql);
    while (st.next()) out << QString::fromStdString(st.text(0));
    return out;
}
// Flattens each teshuke row to "kemuid,banid,theday,thejie,teshu" with a null banid written as
// NULL, and sorts so the expected lists compare in a fixed order; the tests expect NULL where a
// slot was set for the whole school, e.g. "1,NULL,3,2,2".
QStringList subjectRows(AppFixture& f) {
    return rowsOf(*f.session().db(),
                  "SELECT kemuid || ',' || ifnull(banid, 'NULL') || ',' || theday || ',' || thejie || ',' || teshu"
                  " FROM teshuke ORDER BY kemuid, theday, thejie, banid");
}
// Same flattening for teshutea as "teaid,theday,thejie,teshu", sorted by teacher, then day, then
// period.
QStringList teacherRows(AppFixture& f) {
    return rowsOf(*f.session().db(),
                  "SELECT teaid || ',' || theday || ',' || thejie || ',' || teshu FROM teshutea ORDER BY teaid, theday, thejie");
}

// Clicks cell (d, p) of a preference grid as a user does.
void clickCell(PreferenceGrid* grid, int d, int p) {
    // Grid rows are periods and columns are days, both 1-based here, so clickCell(grid, 5, 7) hits
    // item(6, 4). A real mouse click on the viewport goes through the grid's own click handling
    // rather than setting the text.
    const QRect r = grid->visualItemRect(grid->item(p - 1, d - 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// Matches exactly at any depth and takes the first hit in tree order, so a class name shared by
// grades, such as "1班", picks the earliest grade's class.
void chooseTreeItem(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!found.isEmpty());
    tree->setCurrentItem(found.front());
}

// Sets the check state on the item directly instead of clicking it, so only the list's
// item-changed handling runs.
void tick(QListWidget* list, const QString& text, bool on = true) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    found.front()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// True when any prompt recorded so far had exactly this text; earlier prompts count too, since
// nothing is removed from the records.
bool asked(test::ScriptedPrompter& p, const std::string& text) {
    for (const auto& r : p.records())
        if (r.text == text) return true;
    return false;
}

// With $KARVELA_SCREENSHOT_DIR set, saves a picture of a dialog there.
void screenshot(QWidget* w, const QString& name) {
    // Does nothing unless the variable is set; mkpath creates any missing folders before grab()
    // renders the widget to a PNG.
    const QString dir = qEnvironmentVariable("KARVELA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

// The exact message counted in the viewer test; a prompt with any other wording is not counted.
constexpr const char* kViewerRefusal = "以“浏览者”身份登陆时不能修改数据。";

}  // namespace

class PreferenceDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void theSubjectTabsWindowCyclesLevelsPerScopeAndTheTabStoresThem() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(school(f))));
        WindowDriver ui(f.window());
        ui.click("btnStep3");
        auto* lvKe = ui.find<QTableView>("lvKe");
        // Row 0, column 1 of the subject list picks the subject the window opens for; the title
        // check below expects 语文.
        lvKe->setCurrentIndex(lvKe->model()->index(0, 1));
        bool ran = false;
        // whenModal runs the handler once the next modal dialog opens inside the click at 149;
        // `ran` proves that it did.
        test::whenModal([&](QDialog* d) {
            ran = true;
            QCOMPARE(d->objectName(), QString("teshuForm"));
            QCOMPARE(d->windowTitle(), QString("语文 课节预设"));
            auto* grid = d->findChild<PreferenceGrid*>();
            auto* tree = d->findChild<QTreeWidget*>("tvBan");
            QCOMPARE(grid->columnCount(), 5);
            QCOMPARE(grid->rowCount(), 7);
            // The cycle on Monday period 1 for the whole school.
            const QStringList cycle = {"尽量排", "一定排", "不排", "", "尽量排", "一定排"};
            for (const QString& text : cycle) {
                clickCell(grid, 1, 1);
                QCOMPARE(grid->cellText(1, 1), text);
            }
            // A grade shows the school's level; one class set to 不排 makes the school differ.
            chooseTreeItem(tree, "初二");
            QCOMPARE(grid->cellText(1, 1), QString("一定排"));
            // chooseTreeItem takes the first "1班", so this click sets only that class to 不排 and
            // the school cell turns to 各班不同.
            chooseTreeItem(tree, "1班");  // the first match is 初一's
            clickCell(grid, 1, 1);
            QCOMPARE(grid->cellText(1, 1), QString("不排"));
            chooseTreeItem(tree, "全校");
            QCOMPARE(grid->cellText(1, 1), QString("各班不同"));
            // A click on "各班不同" sets 自动 for every class.
            clickCell(grid, 1, 1);
            QCOMPARE(grid->cellText(1, 1), QString(""));
            // The context menu sets a level directly: 不排 on Tuesday period 3 for grade 2.
            chooseTreeItem(tree, "初二");
            // The menu for day 2, period 3 sets 不排 for 初二 only, which again leaves the school cell
            // mixed.
            QMenu* menu = grid->buildMenu(2, 3);
            WindowDriver::triggerMenuEntry(menu, "不排");
            QCOMPARE(grid->cellText(2, 3), QString("不排"));
            chooseTreeItem(tree, "全校");
            QCOMPARE(grid->cellText(2, 3), QString("各班不同"));
            // Two clicks on day 3, period 2 for the school: empty → 尽量排 → 一定排.
            clickCell(grid, 3, 2);
            clickCell(grid, 3, 2);
            QCOMPARE(grid->cellText(3, 2), QString("一定排"));
            screenshot(d, "teshu-form-subject-1024x768");
            QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        ui.click("btnTeshuset");
        QVERIFY(ran);
        QVERIFY(subjectRows(f).isEmpty());  // only the tab's save stores them
        ui.click("btnSave");
        // Trace: 不排 on day 2, period 3 for 初二 becomes three class rows (4, 5, 6) with level 3, and
        // the school's 一定排 on day 3, period 2 becomes one NULL-class row with level 2. Monday
        // period 1 was cleared to empty, so it has no row.
        QCOMPARE(subjectRows(f), (QStringList{"1,4,2,3,3", "1,5,2,3,3", "1,6,2,3,3", "1,NULL,3,2,2"}));
    }

    void theTeacherTabsWindowSetsEveryTickedTeacher() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(school(f))));
        WindowDriver ui(f.window());
        ui.click("btnStep4");
        ui.click("btnToTeaList");
        // The teacher list tab's work object holds the tick state the window reads; rows 0 and 2
        // are ticked before it opens.
        auto* work = &qobject_cast<model::ui::TeacherGridTab*>(f.window().tabPage(ui_base::TabId::Tea2))->work();
        work->editor().setTicked(0, true);
        work->editor().setTicked(2, true);
        bool ran = false;
        test::whenModal([&](QDialog* d) {
            ran = true;
            QCOMPARE(d->windowTitle(), QString("多名教师统一课节预设"));
            // In teacher mode the window has no class tree.
            QVERIFY(!d->findChild<QTreeWidget*>("tvBan"));
            auto* grid = d->findChild<PreferenceGrid*>();
            // Three clicks from empty reach 不排 on Friday, period 7, and the single click at 175
            // gives Monday period 2 尽量排.
            clickCell(grid, 5, 7);
            clickCell(grid, 5, 7);
            clickCell(grid, 5, 7);
            QCOMPARE(grid->cellText(5, 7), QString("不排"));
            clickCell(grid, 1, 2);
            screenshot(d, "teshu-form-teachers-1024x768");
            QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        ui.click("btnTeshu2");
        QVERIFY(ran);
        // Row 0 was ticked and shows 有预设; row 1 was not and still shows "...".
        QCOMPARE(QString::fromStdString(work->editor().TeshuStr_Tea(0)), QString("有预设"));
        QCOMPARE(QString::fromStdString(work->editor().TeshuStr_Tea(1)), QString("..."));
        // With 李老师 ticked beside 王老师 the two differ there: 设置不同.
        work->editor().setTicked(2, false);
        work->editor().setTicked(1, true);
        // Rows 0 and 1 now differ on Friday period 7, so the cell shows 设置不同. Cancel keeps row 1
        // unchanged.
        test::whenModal([&](QDialog* d) {
            auto* grid = d->findChild<PreferenceGrid*>();
            QCOMPARE(grid->cellText(5, 7), QString("设置不同"));
            QTest::mouseClick(d->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        });
        ui.click("btnTeshu2");
        ui.click("btnSave");
        // Teachers 1 and 3 come from ticked rows 0 and 2: level 1 (尽量排) on day 1, period 2 and
        // level 3 (不排) on day 5, period 7.
        QCOMPARE(teacherRows(f), (QStringList{"1,1,2,1", "1,5,7,3", "3,1,2,1", "3,5,7,3"}));
    }

    // The teacher tab's save stores preferences too: one that leaves 王老师 (30
    // periods) only 28 free slots stands, and says so; the save before it, which
    // takes one slot, says nothing.
    void aTabSaveThatMakesPreferencesImpossibleWarnsAndStands() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(school(f))));
        WindowDriver ui(f.window());
        ui.click("btnStep4");
        ui.click("btnToTeaList");
        auto* work = &qobject_cast<model::ui::TeacherGridTab*>(f.window().tabPage(ui_base::TabId::Tea2))->work();
        work->editor().setTicked(0, true);
        // The inner handler captures the period bounds by reference. That holds because whenModal
        // fires inside the ui.click call made within this same lambda.
        auto forbid = [&](int firstPeriod, int lastPeriod) {
            test::whenModal([&](QDialog* d) {
                auto* grid = d->findChild<PreferenceGrid*>();
                for (int p = firstPeriod; p <= lastPeriod; ++p)
                    for (int click = 0; click < 3; ++click) clickCell(grid, 1, p);
                QCOMPARE(grid->cellText(1, lastPeriod), QString("不排"));
                QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
            });
            ui.click("btnTeshu2");
        };
        forbid(1, 1);
        f.prompter().clear();
        ui.click("btnSave");
        QCOMPARE(teacherRows(f), (QStringList{"1,1,1,3"}));
        // rfind(..., 0) != 0 means the text does not start with "已保存。", so saving one forbidden
        // slot raises no such warning.
        for (const auto& r : f.prompter().records()) QVERIFY2(r.text.rfind("已保存。", 0) != 0, r.text.c_str());
        // Periods 2 to 7 join period 1, so all seven Monday periods are forbidden and seven rows
        // are stored.
        forbid(2, 7);
        ui.click("btnSave");
        QCOMPARE(teacherRows(f).size(), 7);
        const QString warning = QString::fromStdString(f.prompter().last());
        QVERIFY2(warning.startsWith("已保存。") && warning.contains("王老师"), qPrintable(warning));
    }

    void thePresetPanelsDialogAsksBeforeClearingADifferingSlotAndStores() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(school(f))));
        conditions::ui::PresetPanel panel(f.session());
        // A fresh school logs 没有预设 under both headings.
        QCOMPARE(panel.logLines(), (QStringList{"————————科目预设————————", "没有预设", "　", "————————教师预设————————",
                                                "没有预设", "　"}));
        bool ran = false;
        test::whenModal([&](QDialog* d) {
            ran = true;
            auto* dlg = qobject_cast<conditions::ui::FrmYuPai2*>(d);
            QVERIFY(dlg);
            auto* grid = dlg->grid();
            // Until a class and a subject are ticked, the grid shows this hint instead of levels.
            QCOMPARE(grid->cellText(1, 1), QString("请选择好左边的班级、科目后才可以设置"));
            tick(d->findChild<QListWidget*>("lvSelBan"), "初一1班");
            tick(d->findChild<QListWidget*>("lvSelKe"), "数学");
            // The button label counts the ticked subjects: one here.
            QCOMPARE(d->findChild<QPushButton*>("btnAuto")->text(), QString("所选1科恢复为自动"));
            clickCell(grid, 2, 2);
            QCOMPARE(grid->cellText(2, 2), QString("尽量排"));
            tick(d->findChild<QListWidget*>("lvSelBan"), "初一2班");
            // Ticking 初一2班, which has no level there, makes the slot differ.
            QCOMPARE(grid->cellText(2, 2), QString("设置不同"));
            // "No" keeps the slot; "Yes" clears it for every ticked class.
            f.prompter().answer(Button::No);
            clickCell(grid, 2, 2);
            QCOMPARE(grid->cellText(2, 2), QString("设置不同"));
            f.prompter().answer(Button::Yes);
            clickCell(grid, 2, 2);
            QCOMPARE(grid->cellText(2, 2), QString(""));
            clickCell(grid, 2, 2);
            clickCell(grid, 2, 2);
            QCOMPARE(grid->cellText(2, 2), QString("一定排"));
            // The teachers' tab: a teacher found by pinyin initials is picked alone.
            d->findChild<QTabWidget*>("pcSel")->setCurrentIndex(1);
            QCOMPARE(grid->cellText(1, 1), QString("请选择左边的教师后才可以设置"));
            auto* find = d->findChild<QLineEdit*>("edtFind");
            // Return runs the search for the initials "zls". Only teacher id 3 ends up checked.
            find->setText("zls");
            QTest::keyClick(find, Qt::Key_Return);
            QCOMPARE(dlg->checkedTeachers(), std::vector<int>{3});
            QCOMPARE(d->findChild<QPushButton*>("btnAuto")->text(), QString("所选1人恢复为自动"));
            // Three clicks set 不排 on Wednesday, period 1 for that teacher.
            clickCell(grid, 3, 1);
            clickCell(grid, 3, 1);
            clickCell(grid, 3, 1);
            d->findChild<QTabWidget*>("pcSel")->setCurrentIndex(0);
            screenshot(d, "presets-subjects-1024x768");
            d->findChild<QTabWidget*>("pcSel")->setCurrentIndex(1);
            screenshot(d, "presets-teachers-1024x768");
            QTest::mouseClick(d->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
        });
        // SpeedButton1 opens the FrmYuPai2 dialog handled above.
        QTest::mouseClick(panel.findChild<QPushButton*>("SpeedButton1"), Qt::LeftButton);
        QVERIFY(ran);
        QVERIFY(asked(f.prompter(), "这节课各班科预设不同。继续将会清空此节预设为自动。确定这么做吗？"));
        // Subject 2 (数学) for classes 1 and 2 on day 2, period 2, at level 2 (一定排); teacher 3 on
        // day 3, period 1, at level 3 (不排).
        QCOMPARE(subjectRows(f), (QStringList{"2,1,2,2,2", "2,2,2,2,2"}));
        QCOMPARE(teacherRows(f), (QStringList{"3,3,1,3"}));
        // The panel is shown offscreen with no layout around it, so it is given a size before the
        // screenshot.
        panel.resize(420, 500);
        screenshot(&panel, "preset-panel-1024x768");
        QCOMPARE(panel.logLines(),
                 (QStringList{"————————科目预设————————", "　预设：星期二 第2节设为“一定排”", "　班级：初一1班、初一2班",
                              "　科目：数学", " ", "————————教师预设————————", "　预设：星期三 第1节设为“不排”",
                              "　教师：张老师", " "}));
        // "全清": "No" keeps everything, "Yes" clears both tables.
        f.prompter().answer(Button::No);
        // With No, nothing is cleared and the one teacher row remains. With Yes, both tables are
        // emptied and the log goes back to 没有预设.
        QTest::mouseClick(panel.findChild<QPushButton*>("btnClearSet"), Qt::LeftButton);
        QCOMPARE(teacherRows(f).size(), 1);
        f.prompter().answer(Button::Yes);
        QTest::mouseClick(panel.findChild<QPushButton*>("btnClearSet"), Qt::LeftButton);
        QVERIFY(subjectRows(f).isEmpty());
        QVERIFY(teacherRows(f).isEmpty());
        QCOMPARE(panel.logLines().at(1), QString("没有预设"));
    }

    void thePrePlacementWindowStoresAWholeSchoolSlotOnce() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(school(f))));
        WindowDriver ui(f.window());
        bool ran = false;
        test::whenModal([&](QDialog* d) {
            ran = true;
            auto* dlg = qobject_cast<conditions::ui::FrmYuPai*>(d);
            QVERIFY(dlg);
            QCOMPARE(d->windowTitle(), QString("课程预排"));
            std::vector<std::vector<uint8_t>> offered;
            // The hook stands in for the level picker. It records the levels offered and returns
            // one level per subject index: {0, 2, 0, 3} gives 语文 (index 1) 一定排 and 英语 (index 3)
            // 不排, as the cell text below shows.
            dlg->chooseLevels = [&](const std::vector<uint8_t>& levels) {
                offered.push_back(levels);
                return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{0, 2, 0, 3});
            };
            auto* grid = dlg->grid();
            clickCell(grid, 1, 1);
            QCOMPARE(grid->cellText(1, 1), QString("多科预设\n语文一定排\n英语不排"));
            // One click asks the picker exactly once.
            QCOMPARE(offered.size(), std::size_t(1));
            // A class set differently: the school refuses "设置..." until the slot is cleared.
            chooseTreeItem(d->findChild<QTreeWidget*>("tv1"), "初一");
            dlg->chooseLevels = [](const std::vector<uint8_t>&) {
                return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{0, 1, 0, 0});
            };
            clickCell(grid, 1, 1);
            QCOMPARE(grid->cellText(1, 1), QString("语文尽量排"));
            chooseTreeItem(d->findChild<QTreeWidget*>("tv1"), "全校");
            QCOMPARE(grid->cellText(1, 1), QString("各班不同"));
            clickCell(grid, 1, 1);
            QVERIFY(asked(f.prompter(), "各班原有设置并不完全一样，除非[清空此节]，否则不能统一预排。"));
            WindowDriver::triggerMenuEntry(grid->buildMenu(1, 1), "清空此节");
            QCOMPARE(grid->cellText(1, 1), QString(""));
            dlg->chooseLevels = [](const std::vector<uint8_t>&) {
                return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{0, 0, 2, 0});
            };
            // {0, 0, 2, 0} puts 数学一定排 on day 4, period 2 for the school. Copy and paste carry it
            // to day 5, period 3.
            clickCell(grid, 4, 2);
            WindowDriver::triggerMenuEntry(grid->buildMenu(4, 2), "复制此节");
            WindowDriver::triggerMenuEntry(grid->buildMenu(5, 3), "粘贴至此");
            QCOMPARE(grid->cellText(5, 3), QString("数学一定排"));
            dlg->chooseLevels = [](const std::vector<uint8_t>&) {
                return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{0, 2, 0, 3});
            };
            // 初二 gets a Monday period 1 setting that is cleared again at 345 before 确定. That
            // leaves only the two whole-school 数学 slots: one NULL-class row each, with level 2.
            chooseTreeItem(d->findChild<QTreeWidget*>("tv1"), "初二");
            clickCell(grid, 1, 1);
            chooseTreeItem(d->findChild<QTreeWidget*>("tv1"), "全校");
            screenshot(d, "pre-placement-1024x768");
            chooseTreeItem(d->findChild<QTreeWidget*>("tv1"), "初二");
            WindowDriver::triggerMenuEntry(grid->buildMenu(1, 1), "清空此节");
            QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(f.window().homeEntryButton(app::HomeEntry::PrePlacement), Qt::LeftButton);
        QVERIFY(ran);
        QCOMPARE(subjectRows(f), (QStringList{"2,NULL,4,2,2", "2,NULL,5,3,2"}));
    }

    void viewersAreRefusedEveryChange() {
        AppFixture f;
        const std::string file = school(f, true);
        // Logs in as the added user with login "kk", for whom the tests expect every change to be
        // refused.
        QVERIFY(f.start(QString::fromStdString(file), test::logInAs(1, "kk")));
        conditions::ui::PresetPanel panel(f.session());
        // Each of the two clicks produces one refusal prompt, so the count is 2.
        QTest::mouseClick(panel.findChild<QPushButton*>("SpeedButton1"), Qt::LeftButton);
        QTest::mouseClick(panel.findChild<QPushButton*>("btnClearSet"), Qt::LeftButton);
        int refusals = 0;
        for (const auto& r : f.prompter().records()) refusals += r.text == kViewerRefusal;
        QCOMPARE(refusals, 2);
        // The pre-placement window opens for looking, but "确定" is refused.
        test::whenModal([&](QDialog* d) {
            auto* dlg = qobject_cast<conditions::ui::FrmYuPai*>(d);
            dlg->chooseLevels = [](const std::vector<uint8_t>&) {
                return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{0, 2, 0, 0});
            };
            clickCell(dlg->grid(), 1, 1);
            // save() reports failure and the window adds exactly one more refusal, bringing the
            // count to 3. No row reaches teshuke.
            QVERIFY(!dlg->save());
            d->reject();
        });
        QTest::mouseClick(f.window().homeEntryButton(app::HomeEntry::PrePlacement), Qt::LeftButton);
        refusals = 0;
        for (const auto& r : f.prompter().records()) refusals += r.text == kViewerRefusal;
        QCOMPARE(refusals, 3);
        QVERIFY(subjectRows(f).isEmpty());
    }

    void thePrePlacementEntryNeedsWeeklyPeriods() {
        AppFixture f;
        test::SchoolBuilder b(f.home.path("空.kvx"));
        // Builds a minimal school, then empties kemujieshu before finishing the file. The home
        // entry therefore stops with the setup message instead of opening the window.
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"}).subject("语文", 0);
        b.db().exec("DELETE FROM kemujieshu");
        QVERIFY(f.start(QString::fromStdString(b.finish())));
        QTest::mouseClick(f.window().homeEntryButton(app::HomeEntry::PrePlacement), Qt::LeftButton);
        QVERIFY(asked(f.prompter(), "必须将班级、课时、科目设置好之后，才能进行预排"));
    }
};

// QTEST_MAIN supplies main() for the offscreen run. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(PreferenceDialogsTest)
#include "preference_dialogs_test.moc"
