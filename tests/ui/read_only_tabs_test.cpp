// The editing tabs as a viewer sees them, in the real main window after a real
// login: nothing in a tab edits (the same clicks and keys that edit for an
// operator change nothing), "保存" is off with a line saying why, and Ctrl+S is
// still refused. Logging in as an operator gives the editing back.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>

#include "model/editors/ui/class_list_model.h"
#include "model/editors/ui/subject_grid_model.h"
#include "model/editors/ui/subject_tab.h"
#include "model/editors/ui/week_grid_model.h"
#include "model/editors/ui/week_tab.h"
#include "session/session.h"
#include "support/ui/app_fixture.h"
#include "support/ui/controls.h"
#include "support/ui/window_driver.h"

using namespace karvela;
using test::AppFixture;
using test::WindowDriver;
using ui_base::TabId;

namespace {

// What a user does to change the data on each tab: rename the first class,
// click a period of the week grid, type a number of periods into the first
// subject's first grade.
void tryToEdit(int step, app::MainWindow& w, WindowDriver& ui) {
    if (step == 1) {
        auto* tree = ui.find<QTreeView>("lvBanji");
        auto* model = qobject_cast<model::ui::ClassListModel*>(tree->model());
        const QModelIndex first = model->classIndex({0, 0});
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(first).center());
        QTest::keyClick(tree, Qt::Key_F2);
        QTest::keyClicks(QApplication::focusWidget(), "X");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else if (step == 2) {
        auto* tab = qobject_cast<model::ui::WeekTab*>(w.tabPage(TabId::KeJie));
        auto* grid = ui.find<QTableView>("gdKeJie");
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QModelIndex index = grid->model()->index(r, c);
                if (tab->gridModel()->cellAt(index).kind != model::ui::WeekGridModel::Cell::Slot) continue;
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
                return;
            }
        QFAIL("the week grid has no period to click");
    } else {
        auto* tab = qobject_cast<model::ui::SubjectTab*>(w.tabPage(TabId::Kemu));
        auto* view = ui.find<QTableView>("lvKe");
        int column = -1;
        for (int c = 0; c < tab->gridModel()->columnCount() && column < 0; ++c)
            if (tab->gridModel()->column(c).kind == model::ui::SubjectGridModel::ColumnKind::Grade) column = c;
        QVERIFY(column >= 0);
        const QModelIndex cell = tab->gridModel()->index(0, column);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::keyClicks(QApplication::focusWidget(), "9");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QCoreApplication::processEvents();  // a view commits an edit on its next turn
}

}  // namespace

class ReadOnlyTabsTest : public QObject {
    Q_OBJECT
private slots:
    void aViewerSeesTheTabsButCannotEdit_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("command");     // a control that edits
        QTest::addColumn<QStringList>("views");   // the views whose cells are edited in place
        QTest::newRow("1.班级") << 1 << int(TabId::Ban) << "btnAddJi" << QStringList{"lvBanji"};
        QTest::newRow("2.课节") << 2 << int(TabId::KeJie) << "chkDay1" << QStringList{};
        QTest::newRow("3.科目") << 3 << int(TabId::Kemu) << "btnAddKe" << QStringList{"lvKe", "lvKe_Ban"};
    }

    void aViewerSeesTheTabsButCannotEdit() {
        QFETCH(int, step);
        QFETCH(int, tab);
        QFETCH(QString, command);
        QFETCH(QStringList, views);
        AppFixture f;
        const QString file = test::schoolWithUsers(f.home, "s.kvx", {{"教务", "jw", 1}, {"看客", "kk", 2}});
        QVERIFY(f.start(file, test::logInAs(1, "kk")));
        QCOMPARE(f.session().user.type, session::UserType::Viewer);
        auto& w = f.window();
        WindowDriver ui(w);
        const QString stepButton = QString("btnStep%1").arg(step);

        ui.click(stepButton.toUtf8().constData());
        QCOMPARE(int(w.visibleTab()), tab);
        auto* save = ui.find<QPushButton>("btnSave");
        auto* why = ui.find<QLabel>("lblReadOnly");
        QVERIFY(save->isVisible());
        QVERIFY(!save->isEnabled());
        QVERIFY(why->isVisible());
        QCOMPARE(why->text(), QString(session::kViewerRefusal));
        QWidget* page = w.tabPage(TabId(tab));
        for (const QString& name : views) {
            auto* view = page->findChild<QAbstractItemView*>(name);
            QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
            QCOMPARE(view->dragDropMode(), QAbstractItemView::NoDragDrop);
        }
        QVERIFY(!page->findChild<QWidget*>(command)->isEnabled());
        tryToEdit(step, w, ui);
        QVERIFY(!f.session().dataDirty());
        QCOMPARE(page->findChild<QUndoStack*>()->count(), 0);
        // The refusal at saving stays behind the disabled button.
        ui.activate();
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.prompter().last(), std::string(session::kViewerRefusal));
        ui.click("btnCancel");
        QCOMPARE(w.visibleTab(), TabId::Home);
        QVERIFY(!why->isVisible());

        // The same tab for an operator: the same clicks and keys edit.
        f.session().user.type = session::UserType::Operator;
        ui.click(stepButton.toUtf8().constData());
        QVERIFY(save->isEnabled());
        QVERIFY(!why->isVisible());
        QVERIFY(page->findChild<QWidget*>(command)->isEnabled());
        for (const QString& name : views)
            QVERIFY(page->findChild<QAbstractItemView*>(name)->editTriggers() != QAbstractItemView::NoEditTriggers);
        tryToEdit(step, w, ui);
        QVERIFY(f.session().dataDirty());
        f.prompter().answer(Button::NoSave);
        ui.click("btnCancel");
        QCOMPARE(w.visibleTab(), TabId::Home);
    }
};

QTEST_MAIN(ReadOnlyTabsTest)
#include "read_only_tabs_test.moc"
