// The tab "2.课节" in the real main window: days, period counts, free periods by
// click and menu for a scope, period times, a public activity, the layout and
// zoom; saved, left and entered again.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "model/editors/ui/week_grid_model.h"
#include "model/editors/ui/week_tab.h"
#include "session/session.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/temp_home.h"
#include "support/ui/app_harness.h"

using karvela::app::TabId;
using karvela::model::ui::WeekGridModel;
using karvela::model::ui::WeekTab;
using karvela::test::AppHarness;
using karvela::test::SchoolBuilder;
using karvela::test::TempHome;

class WeekTabTest : public QObject {
    Q_OBJECT
private:
    static WeekTab* tab(AppHarness& app) { return qobject_cast<WeekTab*>(app.window().tabPage(TabId::KeJie)); }
    static QString slotText(AppHarness& app, int weekday, int period) {
        return tab(app)->gridModel()->slotIndex(weekday, period).data().toString();
    }
    static void chooseScope(AppHarness& app, const QString& name) {
        auto* tree = app.find<QTreeWidget>("tvBanGudin");
        const auto items = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!items.isEmpty());
        tree->setCurrentItem(items.front());
    }
    static void clickSlot(AppHarness& app, int weekday, int period, Qt::MouseButton button = Qt::LeftButton) {
        auto* grid = app.find<QTableView>("gdKeJie");
        const QModelIndex index = tab(app)->gridModel()->slotIndex(weekday, period);
        QVERIFY(index.isValid());
        const QPoint at = grid->visualRect(index).center();
        if (button == Qt::RightButton)
            emit grid->customContextMenuRequested(at);
        else
            QTest::mouseClick(grid->viewport(), button, {}, at);
    }

private slots:
    void settingUpTheWeekAndComingBack() {
        TempHome home;
        SchoolBuilder builder(home.path("school.kvx"));
        builder.grade("初一", {"初一1班", "初一2班"}).grade("初二", {"初二1班"});
        AppHarness app(builder.finish());
        auto& prompter = app.prompter();

        app.click("btnStep2");
        QCOMPARE(app.window().visibleTab(), TabId::KeJie);
        for (int w = 1; w <= 7; ++w)
            QCOMPARE(app.find<QCheckBox>(qPrintable(QString("chkDay%1").arg(w)))->isChecked(), w <= 5);
        auto* evening = app.find<QSpinBox>("edtJie3");
        QCOMPARE(app.find<QSpinBox>("edtJie1")->value(), 3);
        QCOMPARE(evening->value(), 2);

        // Saturday joins; the evening goes, through the arrows only.
        QTest::mouseClick(app.find<QCheckBox>("chkDay6"), Qt::LeftButton);
        QVERIFY(app.session().DataDirty);
        evening->setFocus();
        QTest::keyClicks(evening, "7");
        QCOMPARE(evening->value(), 2);
        QTest::keyClick(evening, Qt::Key_Down);
        QTest::keyClick(evening, Qt::Key_Down);
        QCOMPARE(evening->value(), 0);
        QCOMPARE(tab(app)->gridModel()->rowCount(), 1 + 6);
        QCOMPARE(tab(app)->gridModel()->columnCount(), 2 + 6);

        // A click frees Monday period 1 for the whole school.
        clickSlot(app, 1, 1);
        QCOMPARE(slotText(app, 1, 1), QString("无课"));
        // One class gets "自习" on Tuesday period 2 through the cell menu.
        chooseScope(app, "初一2班");
        AppHarness::onNextMenu([](QMenu* menu) { QVERIFY(AppHarness::triggerMenuEntry(menu, "自习")); });
        clickSlot(app, 2, 2, Qt::RightButton);
        QCOMPARE(slotText(app, 2, 2), QString("自习"));
        // A grade gets a label of its own.
        chooseScope(app, "初二");
        prompter.answerText("班会");
        AppHarness::onNextMenu([](QMenu* menu) { QVERIFY(AppHarness::triggerMenuEntry(menu, "其它名称...")); });
        clickSlot(app, 3, 3, Qt::RightButton);
        QCOMPARE(slotText(app, 3, 3), QString("班会"));
        chooseScope(app, "全校");
        QCOMPARE(slotText(app, 2, 2), QString("各班不一样"));

        // The first period's time, and a public activity after period 2.
        AppHarness::onNextDialog([](QDialog* dialog) {
            auto* table = dialog->findChild<QTableWidget*>("sgJieTime");
            QCOMPARE(table->rowCount(), 6);
            table->item(0, 1)->setText("8:00-8:45");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        app.click("btnJieTime");
        AppHarness::onNextDialog([](QDialog* dialog) {
            dialog->findChild<QComboBox*>("cbbGap")->setCurrentIndex(2);
            dialog->findChild<QLineEdit*>("edtPublicName")->setText("课间操");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        });
        app.click("btnPublicTime");
        QCOMPARE(tab(app)->gridModel()->rowCount(), 1 + 6 + 1);

        app.click("btnZoomIn");
        QCOMPARE(app.ini().KjWindowSize, 3);
        app.screenshot("tab2_week");
        app.click("btnDirection");
        QCOMPARE(tab(app)->gridModel()->rowCount(), 2 + 6);  // now a row per day
        app.screenshot("tab2_week_days_as_rows");

        app.click("btnSave");
        QCOMPARE(prompter.last(), std::string("保存完成"));
        app.click("btnCancel");
        QCOMPARE(app.window().visibleTab(), TabId::Home);
        QVERIFY(app.find<QToolButton>("btnStep3")->isEnabled());

        app.click("btnStep2");
        QVERIFY(app.find<QCheckBox>("chkDay6")->isChecked());
        QCOMPARE(app.find<QSpinBox>("edtJie3")->value(), 0);
        QCOMPARE(tab(app)->gridModel()->rowCount(), 2 + 6);
        QCOMPARE(slotText(app, 1, 1), QString("无课"));
        QCOMPARE(slotText(app, 2, 2), QString("各班不一样"));
        chooseScope(app, "初二1班");
        QCOMPARE(slotText(app, 3, 3), QString("班会"));
        QCOMPARE(tab(app)->editor().periodTime(1), std::string("8:00～8:45"));
        QCOMPARE(tab(app)->editor().publicName(2), std::string("课间操"));
        QCOMPARE(app.session().model().theDay, 6);
        QCOMPARE(prompter.unscripted(), 0);
    }

    void differingClassesAreAskedAboutInTheWindowToo() {
        TempHome home;
        SchoolBuilder builder(home.path("school.kvx"));
        builder.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"初一1班", "初一2班"});
        builder.fixedFree(2, 5, 7, "劳动");
        AppHarness app(builder.finish());
        app.click("btnStep2");
        QCOMPARE(slotText(app, 5, 7), QString("各班不一样"));
        // A click on text clears it for the scope, after asking; "取消" keeps it.
        app.prompter().answer(karvela::Button::Cancel);
        clickSlot(app, 5, 7);
        QCOMPARE(app.prompter().last(), std::string("各个班在这节课上的设置不完全一样，真的要全设置为有课"));
        QCOMPARE(slotText(app, 5, 7), QString("各班不一样"));
        QVERIFY(!app.session().DataDirty);
        app.prompter().answer(karvela::Button::Ok);
        clickSlot(app, 5, 7);
        QCOMPARE(slotText(app, 5, 7), QString(""));
        QVERIFY(app.session().DataDirty);
        // Ctrl+S saves the visible tab.
        QTest::keyClick(&app.window(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(app.prompter().last(), std::string("保存完成"));
        QCOMPARE(app.session().db()->rowCount("gudinbd"), 0);
    }
};

QTEST_MAIN(WeekTabTest)
#include "week_tab_test.moc"
