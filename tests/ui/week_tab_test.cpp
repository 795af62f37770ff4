// The tab "2.课节" in the real main window: days, period counts, free periods by
// click and menu for a scope, period times, a public activity, the layout and
// zoom; saved, left and entered again.
#include "model/editors/ui/week_tab.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

#include "model/editors/editor_save.h"
#include "model/editors/ui/week_grid_model.h"
#include "session/session.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/window_driver.h"

using karvela::ui_base::TabId;
using karvela::model::ui::WeekGridModel;
using karvela::model::ui::WeekTab;
using karvela::test::AppFixture;
using karvela::test::SchoolBuilder;
using karvela::test::WindowDriver;

class WeekTabTest : public QObject {
    Q_OBJECT
private:
    // Fetches the page registered under TabId::KeJie and casts it to WeekTab; qobject_cast yields
    // null if that page is of any other type, so every helper below relies on the page being a
    // WeekTab.
    static WeekTab* tab(AppFixture& f) { return qobject_cast<WeekTab*>(f.window().tabPage(karvela::ui_base::TabId::KeJie)); }
    // Asks the model for the cell by weekday and period through slotIndex rather than by row and
    // column, so the same call stays valid after btnDirection swaps days and periods between rows
    // and columns.
    static QString slotText(AppFixture& f, int weekday, int period) {
        return tab(f)->gridModel()->slotIndex(weekday, period).data().toString();
    }
    // Matches the label exactly at any depth of the tvBanGudin tree, so a grade and a class can
    // both be chosen by name; the grid then shows the slots of that scope. QVERIFY here records a
    // failure and returns from this helper only.
    static void chooseScope(AppFixture& f, const QString& name) {
        auto* tree = f.window().findChild<QTreeWidget*>("tvBanGudin");
        const auto items = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!items.isEmpty());
        tree->setCurrentItem(items.front());
    }
    // Aims at the centre of the cell's visual rectangle. The right button emits the view's
    // context-menu signal with that point instead of pressing the mouse, so a menu handler must
    // already be armed with onNextMenu before the call.
    static void clickSlot(AppFixture& f, int weekday, int period, Qt::MouseButton button = Qt::LeftButton) {
        auto* grid = f.window().findChild<QTableView*>("gdKeJie");
        const QModelIndex index = tab(f)->gridModel()->slotIndex(weekday, period);
        QVERIFY(index.isValid());
        const QPoint at = grid->visualRect(index).center();
        if (button == Qt::RightButton)
            emit grid->customContextMenuRequested(at);
        else
            QTest::mouseClick(grid->viewport(), button, {}, at);
    }

private slots:
    // Builds a school of two grades and three classes, edits every part of the tab, saves, goes
    // back to the home page, and then enters step 2 again so that each check after re-entry proves
    // an edit was stored and reloaded.
    void settingUpTheWeekAndComingBack() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        builder.grade("初一", {"初一1班", "初一2班"}).grade("初二", {"初二1班"});
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();

        ui.click("btnStep2");
        QCOMPARE(f.window().visibleTab(), karvela::ui_base::TabId::KeJie);
        // chkDay1 to chkDay7 stand for weekdays 1 to 7, and only 1 to 5 start ticked.
        for (int w = 1; w <= 7; ++w)
            QCOMPARE(ui.find<QCheckBox>(qPrintable(QString("chkDay%1").arg(w)))->isChecked(), w <= 5);
        auto* evening = ui.find<QSpinBox>("edtJie3");
        QCOMPARE(ui.find<QSpinBox>("edtJie1")->value(), 3);
        QCOMPARE(evening->value(), 2);

        // Saturday joins; the evening goes, through the arrows only.
        QTest::mouseClick(ui.find<QCheckBox>("chkDay6"), Qt::LeftButton);
        // A single tick marks the session dirty at once, well before any save.
        QVERIFY(f.session().dataDirty());
        evening->setFocus();
        // The typed "7" leaves the box at 2, so the value moves only by stepping; the two Down
        // presses then take it from 2 to 0.
        QTest::keyClicks(evening, "7");
        QCOMPARE(evening->value(), 2);
        QTest::keyClick(evening, Qt::Key_Down);
        QTest::keyClick(evening, Qt::Key_Down);
        QCOMPARE(evening->value(), 0);
        // One heading row plus six period rows, and two leading columns plus six day columns now
        // that Saturday is ticked.
        QCOMPARE(tab(f)->gridModel()->rowCount(), 1 + 6);
        QCOMPARE(tab(f)->gridModel()->columnCount(), 2 + 6);

        // A click frees Monday period 1 for the whole school.
        clickSlot(f, 1, 1);
        QCOMPARE(slotText(f, 1, 1), QString("无课"));
        // One class gets "自习" on Tuesday period 2 through the cell menu.
        chooseScope(f, "初一2班");
        // The handler is armed before the right click that opens the menu, and it picks the entry
        // by its text.
        WindowDriver::onNextMenu([](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "自习")); });
        clickSlot(f, 2, 2, Qt::RightButton);
        QCOMPARE(slotText(f, 2, 2), QString("自习"));
        // A grade gets a label of its own.
        chooseScope(f, "初二");
        // The scripted text is the answer to the prompt that "其它名称..." opens, and it becomes the
        // slot's label.
        prompter.answerText("班会");
        WindowDriver::onNextMenu([](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "其它名称...")); });
        clickSlot(f, 3, 3, Qt::RightButton);
        QCOMPARE(slotText(f, 3, 3), QString("班会"));
        // Back at the whole school, only 初一2班 has 自习 on Tuesday period 2, so that cell shows
        // 各班不一样.
        chooseScope(f, "全校");
        QCOMPARE(slotText(f, 2, 2), QString("各班不一样"));

        // The first period's time, and a public activity after period 2.
        WindowDriver::onNextDialog([](QDialog* dialog) {
            auto* table = dialog->findChild<QTableWidget*>("sgJieTime");
            // One table row per period: six, the same count as the grid's period rows.
            QCOMPARE(table->rowCount(), 6);
            table->item(0, 1)->setText("8:00-8:45");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        ui.click("btnJieTime");
        WindowDriver::onNextDialog([](QDialog* dialog) {
            // Index 2 of cbbGap places the activity after period 2; the grid gains one row for it
            // (1 + 6 + 1).
            dialog->findChild<QComboBox*>("cbbGap")->setCurrentIndex(2);
            dialog->findChild<QLineEdit*>("edtPublicName")->setText("课间操");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        });
        ui.click("btnPublicTime");
        QCOMPARE(tab(f)->gridModel()->rowCount(), 1 + 6 + 1);

        ui.click("btnZoomIn");
        // The zoom step is kept in the ini as KjWindowSize, and one click here reaches 3.
        QCOMPARE(f.app->ini->KjWindowSize, 3);
        ui.screenshot("tab2_week");
        ui.click("btnDirection");
        // After the swap there are two heading rows plus one row for each of the six days.
        QCOMPARE(tab(f)->gridModel()->rowCount(), 2 + 6);  // now a row per day
        ui.screenshot("tab2_week_days_as_rows");

        ui.click("btnSave");
        QCOMPARE(prompter.last(), std::string("保存完成"));
        // KbDayLayout 2 is the layout chosen with btnDirection, now read from the saved data.
        QCOMPARE(f.session().view().KbDayLayout, 2);  // the views follow the saved layout
        ui.click("btnCancel");
        QCOMPARE(f.window().visibleTab(), karvela::ui_base::TabId::Home);
        // btnStep3 is enabled once step 2 has been saved.
        QVERIFY(ui.find<QToolButton>("btnStep3")->isEnabled());

        ui.click("btnStep2");
        QVERIFY(ui.find<QCheckBox>("chkDay6")->isChecked());
        QCOMPARE(ui.find<QSpinBox>("edtJie3")->value(), 0);
        QCOMPARE(tab(f)->gridModel()->rowCount(), 2 + 6);
        QCOMPARE(slotText(f, 1, 1), QString("无课"));
        QCOMPARE(slotText(f, 2, 2), QString("各班不一样"));
        chooseScope(f, "初二1班");
        // 初二1班 is the only class of 初二, so it shows the label that was set for the whole grade.
        QCOMPARE(slotText(f, 3, 3), QString("班会"));
        // periodTime counts from 1, and the range typed with a hyphen is stored with ～ between the
        // two times.
        QCOMPARE(tab(f)->editor().periodTime(1), std::string("8:00～8:45"));
        // publicName(2) finds the activity by the period it follows.
        QCOMPARE(tab(f)->editor().publicName(2), std::string("课间操"));
        // theDay counts the school days, six once Saturday was ticked.
        QCOMPARE(f.session().model().theDay, 6);
        // Zero means that every prompt shown during the run had a scripted answer.
        QCOMPARE(prompter.unscripted(), 0);
    }

    // The builder's fixed free slot makes the two classes differ at day 5 period 7, as the first
    // check shows; a click there must ask before clearing it for all classes.
    void differingClassesAreAskedAboutInTheWindowToo() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        builder.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"初一1班", "初一2班"});
        builder.fixedFree(2, 5, 7, "劳动");
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        ui.click("btnStep2");
        QCOMPARE(slotText(f, 5, 7), QString("各班不一样"));
        // A click on text clears it for the scope, after asking; "取消" keeps it.
        f.prompter().answer(karvela::Button::Cancel);
        clickSlot(f, 5, 7);
        QCOMPARE(f.prompter().last(), std::string("各个班在这节课上的设置不完全一样，真的要全设置为有课"));
        // With 取消 the question is shown but the slot keeps its text and the session stays clean.
        QCOMPARE(slotText(f, 5, 7), QString("各班不一样"));
        QVERIFY(!f.session().dataDirty());
        f.prompter().answer(karvela::Button::Ok);
        clickSlot(f, 5, 7);
        // With 确定 the slot is cleared for the scope and shows empty text.
        QCOMPARE(slotText(f, 5, 7), QString(""));
        QVERIFY(f.session().dataDirty());
        // Ctrl+S saves the visible tab.
        QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.prompter().last(), std::string("保存完成"));
        // After the save gudinbd has no rows, so the cleared slot was its only row.
        QCOMPARE(f.session().db()->rowCount("gudinbd"), 0);
    }

    // Unticking a day that holds placed lessons asks before the save; "取消"
    // (the default) saves nothing and keeps the change on screen, "确定" saves.
    void aSaveThatRemovesPlacedLessonsAsksFirst() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        builder.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"初一1班", "初一2班"});
        builder.subject("语文", 50, "语").teacher("王老师", "王").assign(1, 1, 1, 50).assign(1, 2, 1, 50);
        for (int c = 1; c <= 2; ++c)
            for (int d = 1; d <= 5; ++d) builder.lesson(d, 1 + c, c, 1, 1);
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();
        ui.click("btnStep2");
        QTest::mouseClick(ui.find<QCheckBox>("chkDay5"), Qt::LeftButton);
        QVERIFY(f.session().dataDirty());

        // The count 2 is the lessons that unticking Friday removes, one for each class.
        const std::string question = karvela::model::lessonsRemovedQuestion(2);
        prompter.clear();
        prompter.answer(karvela::Button::Cancel);
        ui.click("btnSave");
        // Only the question appears; no 保存完成 follows because the save stopped.
        QCOMPARE(prompter.texts(), std::vector<std::string>{question});
        QCOMPARE(prompter.records().front().defaultButton, karvela::Button::Cancel);
        // Both tables keep their rows (10 lessons, 5 days), while the unticked box and the
        // modified editor show the change is still pending.
        QCOMPARE(f.session().db()->rowCount("kechenbd"), 10);
        QCOMPARE(f.session().db()->rowCount("daybd"), 5);
        QVERIFY(f.session().dataDirty());
        QVERIFY(!ui.find<QCheckBox>("chkDay5")->isChecked());
        QVERIFY(tab(f)->editor().modified());

        prompter.clear();
        prompter.answer(karvela::Button::Ok);
        QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);
        // The question comes first and 保存完成 follows once it is answered with 确定.
        QCOMPARE(prompter.texts(), (std::vector<std::string>{question, "保存完成"}));
        // The save drops Friday's two lessons (10 to 8) and its day row (5 to 4), and leaves the
        // session clean.
        QCOMPARE(f.session().db()->rowCount("kechenbd"), 8);
        QCOMPARE(f.session().db()->rowCount("daybd"), 4);
        QVERIFY(!f.session().dataDirty());
    }

    // Starts from two and two periods over five days, reshapes the week three ways, and undoes
    // each step, checking that the model never resets and that the freed slot follows every
    // change.
    void aNewShapeOfTheWeekMovesRowsAndColumnsAndCtrlZTakesItBack() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        builder.weekdays({1, 2, 3, 4, 5}).periods(2, 2, 0).grade("初一", {"初一1班"});
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        ui.click("btnStep2");
        auto* model = tab(f)->gridModel();
        auto* grid = ui.find<QTableView>("gdKeJie");
        // The tester checks the model's consistency after each change, and the spy counts resets
        // so the end of the test can prove that no change was signalled as a reset.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QCOMPARE(model->rowCount(), 5);  // headings and 4 periods
        QCOMPARE(model->columnCount(), 7);

        // Day 2 period 3 is freed first so that its text can be followed through the changes of
        // shape.
        clickSlot(f, 2, 3);
        QCOMPARE(slotText(f, 2, 3), QString("无课"));
        ui.find<QCheckBox>("chkDay6")->click();
        QCOMPARE(model->columnCount(), 8);
        ui.find<QSpinBox>("edtJie1")->stepUp();
        // Stepping edtJie1 up one period adds a single row, and the freed slot keeps 无课 at the
        // same weekday and period.
        QCOMPARE(model->rowCount(), 6);
        QCOMPARE(slotText(f, 2, 3), QString("无课"));
        ui.click("btnDirection");
        // Now two heading rows plus six days as rows, and one leading column plus five periods as
        // columns.
        QCOMPARE(model->rowCount(), 8);
        QCOMPARE(model->columnCount(), 6);
        QCOMPARE(slotText(f, 2, 3), QString("无课"));
        // Row 2 carries Monday's heading, so two rows come before the first day.
        QCOMPARE(model->cellAt(model->index(2, 0)).kind, WeekGridModel::Cell::DayHeading);  // Monday's row

        // Back step by step; the controls follow.
        grid->setFocus();
        // Three undos take back the direction, the added period and Saturday in reverse order, and
        // the controls show the old values again.
        for (int i = 0; i < 3; ++i) QTest::keySequence(grid, QKeySequence::Undo);
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->columnCount(), 7);
        QVERIFY(!ui.find<QCheckBox>("chkDay6")->isChecked());
        QCOMPARE(ui.find<QSpinBox>("edtJie1")->value(), 2);
        QCOMPARE(slotText(f, 2, 3), QString("无课"));
        // The fourth undo takes back the click itself, leaving the slot empty.
        QTest::keySequence(grid, QKeySequence::Undo);
        QCOMPARE(slotText(f, 2, 3), QString(""));
        QCOMPARE(resets.count(), 0);
        // Index 0 means all four edits were on the tab's own undo stack and none of them remains.
        QCOMPARE(tab(f)->undoStack()->index(), 0);
    }
};

QTEST_MAIN(WeekTabTest)
#include "week_tab_test.moc"
