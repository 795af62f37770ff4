// The tab "3.科目" in the real main window: subjects typed into the grid with
// their weekly periods per grade and per class, totals against capacity,
// short-name fill, Ctrl+S with a cell still open, the capacity question,
// weights; saved, left and entered again.
#include "model/editors/ui/subject_tab.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <memory>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include "model/editors/ui/subject_grid_model.h"
#include "model/editors/ui/subject_totals_model.h"
#include "session/session.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/window_driver.h"

using karvela::ui_base::TabId;
using karvela::model::ui::SubjectGridModel;
using karvela::model::ui::SubjectTab;
using karvela::model::ui::SubjectTotalsModel;
using karvela::test::AppFixture;
using karvela::test::SchoolBuilder;
using karvela::test::WindowDriver;
using Kind = SubjectGridModel::ColumnKind;

class SubjectTabTest : public QObject {
    Q_OBJECT
private:
    // Returns null rather than failing when the page for TabId::Kemu is not a SubjectTab, so
    // callers that dereference it depend on that page being the subject tab.
    static SubjectTab* tab(AppFixture& f) { return qobject_cast<SubjectTab*>(f.window().tabPage(karvela::ui_base::TabId::Kemu)); }
    // Scans every column for a Grade column carrying the given id and returns -1 when none
    // matches; the tests check the header of the first one found, so a wrong id shows up early
    // instead of as a bad cell read.
    static int gradeColumn(SubjectGridModel* model, int jiid) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->column(c).kind == Kind::Grade && model->column(c).id == jiid) return c;
        return -1;
    }
    // Clicks a cell (which opens its editor) and types ASCII text into it.
    static void typeInto(QTableView* view, int row, int column, const QString& text) {
        const QModelIndex index = view->model()->index(row, column);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        // The click is expected to have opened a line editor with focus; a QVERIFY failure here
        // returns only from this helper, so the calling test runs on after the failure has been
        // recorded.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, text);
    }
    // Presses Return on whatever widget has focus, so an editor must be open; the event turn that
    // follows lets the view write the value into the model before the next read.
    static void commit() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();  // the view commits an edit on its next turn
    }
    // Reads the display text through the view's own model, which is what the user sees rather than
    // the stored number.
    static QString cell(QTableView* view, int row, int column) {
        return view->model()->index(row, column).data().toString();
    }

private slots:
    void enteringSubjectsAndWeeklyPeriodsAndComingBack() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        builder.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
        builder.grade("初一", {"初一1班", "初一2班"}).grade("初二", {"初二1班"});
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();

        ui.click("btnStep3");
        QCOMPARE(f.window().visibleTab(), karvela::ui_base::TabId::Kemu);
        auto* lvKe = ui.find<QTableView>("lvKe");
        auto* grid = tab(f)->gridModel();
        // Grade ids follow the order the builder added the grades; the header check below confirms
        // that id 1 is 初一.
        const int grade1 = gradeColumn(grid, 1), grade2 = gradeColumn(grid, 2);
        QCOMPARE(grid->headerData(grade1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("初一"));

        // A new row opens its name; Tab walks on through the short name and the grades.
        ui.click("btnAddKe");
        auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(name);
        name->insert("语文");  // typed through an input method: QTest types ASCII only
        QTest::keyClick(name, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // leave the short name empty
        QTest::keyClicks(QApplication::focusWidget(), "5");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "4.3");
        // The editor already shows 4.5 for the typed 4.3, before anything is committed.
        QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QString("4.5"));
        commit();
        // Return commits the last editor, yet both grade cells hold their values, so the Tab key
        // committed the first one on its way.
        QCOMPARE(cell(lvKe, 0, grade1), QString("5"));
        QCOMPARE(cell(lvKe, 0, grade2), QString("4.5"));

        // Class by class: the second class of 初一 has 6.
        auto* grades = ui.find<QComboBox>("cbbKeBan");
        grades->setCurrentIndex(grades->findText("初一"));
        // setCurrentIndex does not emit activated, because QComboBox raises that signal only on
        // user interaction, so it is emitted by hand to mimic picking a grade.
        emit grades->activated(grades->currentIndex());
        auto* lvKeBan = ui.find<QTableView>("lvKe_Ban");
        QVERIFY(lvKeBan->isVisible());
        // The header check pins column 3 of the class grid to the second class before the test
        // types into it.
        QCOMPARE(lvKeBan->model()->headerData(3, Qt::Horizontal).toString(), QString("初一2班"));
        typeInto(lvKeBan, 0, 3, "6");
        commit();
        // When the classes of a grade differ, the grade cell lists their values joined by a comma,
        // here 5 for the first class and 6 for the second.
        QCOMPARE(cell(lvKe, 0, grade1), QString("5,6"));

        // A second subject that overfills 初一: its total turns red.
        ui.click("btnAddKe");
        qobject_cast<QLineEdit*>(QApplication::focusWidget())->insert("数学");
        commit();
        typeInto(lvKe, 1, grade1, "31");
        commit();
        auto* totals = ui.find<QTableView>("lvKeSum")->model();
        // Row 0 adds the subjects per class: 5+31=36 and 6+31=37. Row 1 holds the figure they are
        // measured against, and both sums exceed its 35.
        QCOMPARE(totals->index(0, grade1).data().toString(), QString("36,37"));
        QCOMPARE(totals->index(1, grade1).data().toString(), QString("35"));
        QCOMPARE(totals->index(0, grade1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        // For a total within its limit the model gives no foreground role at all, not just a
        // different colour.
        QVERIFY(!totals->index(0, grade2).data(Qt::ForegroundRole).isValid());

        // Short names from the header menu.
        WindowDriver::onNextMenu([](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "=全称首个字")); });
        emit lvKe->horizontalHeader()->sectionClicked(grid->columnOf(Kind::ShortName));
        QCOMPARE(cell(lvKe, 1, grid->columnOf(Kind::ShortName)), QString("数"));
        // Focus goes back to the main window once the menu has closed, so later clicks and keys
        // reach it.
        ui.activate();
        ui.screenshot("tab3_subjects");

        // Ctrl+S with a cell still being typed in: the cell counts, and the
        // overfilled grade is asked about first.
        typeInto(lvKe, 0, grid->columnOf(Kind::Lianpai), "1");
        // The answer is queued before the key press because the capacity question comes up while
        // the save is running.
        prompter.answer(karvela::Button::Ok);
        QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(prompter.saw("有的年级的节数合计超出了课时容量，这样会导致一些课无法排进去，确定要保存吗？"));
        QCOMPARE(prompter.last(), std::string("保存完成"));
        QVERIFY(!f.session().dataDirty());

        ui.click("btnCancel");
        QCOMPARE(f.window().visibleTab(), karvela::ui_base::TabId::Home);
        QVERIFY(ui.find<QToolButton>("btnStep4")->isEnabled());

        // The grid pointer taken before leaving is still used, so the test relies on the tab
        // keeping the same model object across leaving and entering.
        ui.click("btnStep3");
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(cell(lvKe, 0, grid->columnOf(Kind::Name)), QString("语文"));
        QCOMPARE(cell(lvKe, 0, grid->columnOf(Kind::ShortName)), QString("语"));
        QCOMPARE(cell(lvKe, 0, grade1), QString("5,6"));
        QCOMPARE(cell(lvKe, 0, grade2), QString("4.5"));
        QCOMPARE(cell(lvKe, 0, grid->columnOf(Kind::Lianpai)), QString("1"));
        QCOMPARE(cell(lvKe, 1, grade1), QString("31"));
        // The model keeps periods in tenths: the 6 typed for the second class of 初一 reads back as
        // 60, just as the weight 1.5 below is stored as 15.
        QCOMPARE(f.session().model().KemuJieshu(1, 2), 60);
        // Every prompt shown during the test had an answer scripted for it.
        QCOMPARE(prompter.unscripted(), 0);
    }

    void rowsRoomsAndWeights() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        builder.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"初一1班"});
        builder.subject("语文", 50).subject("数学", 50).subject("信息", 10).room("电脑室", 2, 50);
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        ui.click("btnStep3");
        auto* lvKe = ui.find<QTableView>("lvKe");
        auto* grid = tab(f)->gridModel();
        const int roomColumn = grid->columnOf(Kind::RoomLimit);

        // The room of 信息 is chosen from the rooms.
        QTest::mouseClick(lvKe->viewport(), Qt::LeftButton, {}, lvKe->visualRect(grid->index(2, roomColumn)).center());
        auto* rooms = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(rooms);
        QCOMPARE(rooms->itemText(0), QString("免限制"));
        rooms->setCurrentIndex(rooms->findText("电脑室"));
        QTest::keyClick(rooms, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(cell(lvKe, 2, roomColumn), QString("电脑室"));

        // 数学 dragged below the last row, 信息 to the top, 数学 deleted.
        std::unique_ptr<QMimeData> dragged(grid->mimeData({grid->index(1, 0)}));
        // Row -1 with an invalid parent drops the row after the last row, which leaves 语文, 信息, 数学.
        QVERIFY(grid->dropMimeData(dragged.get(), Qt::MoveAction, -1, 0, QModelIndex()));
        QCOMPARE(cell(lvKe, 2, grid->columnOf(Kind::Name)), QString("数学"));
        // After the move, row 1 is 信息 and row 2 is 数学.
        lvKe->setCurrentIndex(grid->index(1, 0));
        ui.click("btnKeTop");
        QCOMPARE(cell(lvKe, 0, grid->columnOf(Kind::Name)), QString("信息"));
        lvKe->setCurrentIndex(grid->index(2, 0));
        ui.click("btnDelKe");
        QCOMPARE(grid->rowCount(), 2);
        ui.click("btnSave");
        QCOMPARE(f.prompter().last(), std::string("保存完成"));
        auto& db = *f.session().db();
        const char* subjects =
            "SELECT group_concat(kemuname || ':' || maxjie || ':' || roomid, ' ') FROM"
            " (SELECT * FROM kemubd ORDER BY kemuid)";
        // 信息 comes first in kemuid order even though it was added third, so saving numbers the
        // subjects by their row order.
        QCOMPARE(db.queryText(subjects).value_or(""), std::string("信息:0:1 语文:0:0"));

        // The limit mode from the header menu renames the column.
        WindowDriver::onNextMenu(
            [](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "以设置“同科上限”实现场室限制")); });
        emit lvKe->horizontalHeader()->sectionClicked(roomColumn);
        // The new header text ends in an ideographic space.
        QCOMPARE(grid->headerData(roomColumn, Qt::Horizontal, Qt::DisplayRole).toString(), QString("同科上限　"));
        ui.activate();
        typeInto(lvKe, 0, roomColumn, "2");
        commit();
        ui.click("btnSave");
        // The limit is stored; the room stays in the file for a return to room mode.
        QCOMPARE(db.queryText(subjects).value_or(""), std::string("信息:2:1 语文:0:0"));

        // Weights are stored by their own window.
        WindowDriver::onNextDialog([](QDialog* dialog) {
            auto* table = dialog->findChild<QTableWidget*>("sgKemuQz");
            QCOMPARE(table->item(0, 0)->text(), QString("信息"));
            table->item(0, 1)->setText("1.5");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        ui.click("btnQz");
        QCOMPARE(db.queryInt("SELECT kemuqz FROM kemubd WHERE kemuid=1"), int64_t(15));
    }

    void editsAreNarrowChangesOfBothGridsAndTheTotalsAndCtrlZTakesThemBack() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        builder.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"初一1班", "初一2班"});
        builder.subject("语文", 50).subject("数学", 40).subject("信息", 10);
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        ui.click("btnStep3");
        // Shows the class grid of grade 1 directly, without going through the combo box.
        tab(f)->showClassesOf(1);
        auto* lvKe = ui.find<QTableView>("lvKe");
        auto* grid = tab(f)->gridModel();
        auto* classes = tab(f)->classGridModel();
        auto* totals = ui.find<QTableView>("lvKeSum")->model();
        // Each tester checks its model's invariants on every signal and reports any breach as a
        // QtTest failure.
        QAbstractItemModelTester gridTester(grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester classTester(classes, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester totalsTester(totals, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The reset spies are summed at the end to prove that every edit, undo and redo was
        // signalled as a narrow change.
        QSignalSpy resets(grid, &QAbstractItemModel::modelReset);
        QSignalSpy classResets(classes, &QAbstractItemModel::modelReset);
        QSignalSpy totalResets(totals, &QAbstractItemModel::modelReset);
        QSignalSpy moves(grid, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(grid, &QAbstractItemModel::dataChanged);
        QSignalSpy totalChanges(totals, &QAbstractItemModel::dataChanged);
        const int name = grid->columnOf(Kind::Name), grade = gradeColumn(grid, 1);
        auto names = [&] {
            QStringList out;
            for (int r = 0; r < grid->rowCount(); ++r) out << cell(lvKe, r, name);
            return out;
        };

        // 信息 dropped on 语文 takes its place; only "序号" of the rows in between changes.
        std::unique_ptr<QMimeData> dragged(grid->mimeData({grid->index(2, 0)}));
        // Dropping onto the index of 语文 puts 信息 in its place: one rowsMoved, and a single
        // dataChanged over column 0 for rows 0 to 2, which renumbers "序号".
        QVERIFY(grid->dropMimeData(dragged.get(), Qt::MoveAction, -1, 0, grid->index(0, name)));
        QCOMPARE(names(), QStringList({"信息", "语文", "数学"}));
        QCOMPARE(moves.count(), 1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).value<QModelIndex>(), grid->index(0, 0));
        QCOMPARE(changes.first().at(1).value<QModelIndex>(), grid->index(2, 0));
        QCOMPARE(cell(lvKe, 0, 0), QString("1"));

        // Periods typed for one class reach the grade cell, the class view and the totals.
        changes.clear();
        // After the move, row 1 is 语文 and column 3 is 初一2班.
        QVERIFY(classes->setData(classes->index(1, 3), "6", Qt::EditRole));  // 语文, 初一2班
        QCOMPARE(cell(lvKe, 1, grade), QString("5,6"));
        // Only the grade cell of 语文 is reported as changed on the grid, and the totals send
        // exactly one change.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).value<QModelIndex>(), grid->index(1, grade));
        QCOMPARE(totalChanges.count(), 1);
        // The first class stays at 10 and the second gains one period, which gives 11.
        QCOMPARE(totals->index(SubjectTotalsModel::Totals, grade).data().toString(), QString("10,11"));

        // Ctrl+Z takes the periods back, then the drop.
        lvKe->setFocus();
        // Undo works in reverse order: the first Ctrl+Z takes back the class periods in the grade
        // cell, the class grid and the totals, and the second takes back the drop.
        QTest::keySequence(lvKe, QKeySequence::Undo);
        QCOMPARE(cell(lvKe, 1, grade), QString("5"));
        QCOMPARE(classes->index(1, 3).data().toString(), QString("5"));
        QCOMPARE(totals->index(SubjectTotalsModel::Totals, grade).data().toString(), QString("10"));
        QTest::keySequence(lvKe, QKeySequence::Undo);
        QCOMPARE(names(), QStringList({"语文", "数学", "信息"}));
        QCOMPARE(moves.count(), 2);
        QTest::keySequence(lvKe, QKeySequence::Redo);
        QCOMPARE(names(), QStringList({"信息", "语文", "数学"}));
        QCOMPARE(resets.count() + classResets.count() + totalResets.count(), 0);

        // The save empties the stack and shows the grids afresh from the file.
        ui.click("btnSave");
        QCOMPARE(f.prompter().last(), std::string("保存完成"));
        // The save clears the undo stack, so no edit made before the save can be undone after it.
        QCOMPARE(tab(f)->undoStack()->count(), 0);
        QCOMPARE(names(), QStringList({"信息", "语文", "数学"}));
    }
};

// QTEST_MAIN supplies main, which creates the application and runs each private slot; the moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SubjectTabTest)
#include "subject_tab_test.moc"
