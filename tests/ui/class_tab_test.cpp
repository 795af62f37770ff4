// The tab "1.班级" in the real main window: entering the step, editing grades
// and classes, saving, leaving and coming back, and the save question of "退回".
#include "model/editors/ui/class_tab.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <memory>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>

#include "session/session.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/window_driver.h"

using karvela::ui_base::TabId;
using karvela::model::ui::ClassTab;
using karvela::test::AppFixture;
using karvela::test::SchoolBuilder;
using karvela::test::WindowDriver;

class ClassTabTest : public QObject {
    Q_OBJECT
private:
    // Looks up the page for tab Ban and casts it; the callers use the result directly.
    static ClassTab* tab(AppFixture& f) { return qobject_cast<ClassTab*>(f.window().tabPage(karvela::ui_base::TabId::Ban)); }
    // Flattens the two-level model: grades are read through EditRole, which gives the bare name,
    // since the displayed text adds a class count such as "初一（3班）"; classes follow with two
    // leading spaces.
    static QStringList shownTree(AppFixture& f) {
        QStringList out;
        auto* model = f.window().findChild<QTreeView*>("lvBanji")->model();
        for (int g = 0; g < model->rowCount(); ++g) {
            const QModelIndex grade = model->index(g, 0);
            out << grade.data(Qt::EditRole).toString();
            for (int c = 0; c < model->rowCount(grade); ++c) out << "  " + model->index(c, 0, grade).data().toString();
        }
        return out;
    }

private slots:
    void fromAnEmptyFileToSavedClassesAndBack() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();

        ui.click("btnStep1");
        QCOMPARE(f.window().visibleTab(), karvela::ui_base::TabId::Ban);
        // Step 2 stays disabled until classes have been saved; it is enabled after the save and
        // the return home below.
        QVERIFY(!ui.find<QToolButton>("btnStep2")->isEnabled());
        QVERIFY(shownTree(f).isEmpty());

        // A new grade opens its name for typing.
        ui.click("btnAddJi");
        // Adding a grade leaves its line editor focused, so the editor is taken from the focus
        // widget.
        auto* nameEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(nameEditor);
        nameEditor->insert("初一");  // typed through an input method: QTest types ASCII only
        QTest::keyClick(nameEditor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view commits an edit on its next turn
        QVERIFY(f.session().dataDirty());

        // Two more classes, asked through the prompter.
        auto* addClass = ui.find<QMenu>("pmAddBan");
        // Emitting aboutToShow fills the menu's entries without popping the menu up, so an entry
        // can be triggered directly.
        emit addClass->aboutToShow();
        // Queued before the trigger because the count is asked modally; "2" added to the one class
        // already made gives three.
        prompter.answerText("2");
        QVERIFY(WindowDriver::triggerMenuEntry(addClass, "至：初一"));
        QCOMPARE(prompter.records().back().title, std::string("增加班级至→初一"));
        QCOMPARE(prompter.records().back().text, std::string("班数：1+"));

        // Names from the rule "年级名+(+班序+)班".
        WindowDriver::onNextDialog([](QDialog* dialog) {
            dialog->findChild<QLineEdit*>("edtText1")->setText("(");
            dialog->findChild<QLineEdit*>("edtText2")->setText(")班");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        ui.click("btnFillBan");
        QCOMPARE(shownTree(f), QStringList({"初一", "  初一(1)班", "  初一(2)班", "  初一(3)班"}));
        QCOMPARE(ui.find<QLabel>("lblBanTitle")->text(), QString("     班级管理（共3班）"));
        ui.screenshot("tab1_classes");

        ui.click("btnSave");
        QCOMPARE(prompter.last(), std::string("保存完成"));
        // A successful save clears the dirty flag.
        QVERIFY(!f.session().dataDirty());
        ui.click("btnCancel");
        QCOMPARE(f.window().visibleTab(), karvela::ui_base::TabId::Home);
        QVERIFY(ui.find<QToolButton>("btnStep2")->isEnabled());

        ui.click("btnStep1");
        QCOMPARE(shownTree(f), QStringList({"初一", "  初一(1)班", "  初一(2)班", "  初一(3)班"}));
        // These values are read after leaving and re-entering the step, so they come back through
        // the saved file.
        QCOMPARE(f.session().model().MaxBanID, 3);
        // Zero unscripted prompts means every question in the test met a queued answer.
        QCOMPARE(prompter.unscripted(), 0);
    }

    void leavingWithUnsavedChangesAsksFirst() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        builder.grade("初一", {"初一1班", "初一2班"});
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();
        auto* tree = ui.find<QTreeView>("lvBanji");
        // Selects the first class under the first grade, then deletes it with the tab's button.
        auto deleteFirstClass = [&] {
            tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
            ui.click("btnDelBan");
        };

        ui.click("btnStep1");
        deleteFirstClass();
        QVERIFY(f.session().dataDirty());
        // "取消(&C)" stays on the tab with the change.
        prompter.answer(karvela::Button::Cancel);
        ui.click("btnCancel");
        QCOMPARE(prompter.last(), std::string("已修改过，是否保存？"));
        QCOMPARE(f.window().visibleTab(), karvela::ui_base::TabId::Ban);
        // Cancel keeps the unsaved edit in the tree.
        QCOMPARE(shownTree(f), QStringList({"初一", "  初一2班"}));
        // "不保存(&N)" leaves and the file keeps both classes.
        prompter.answer(karvela::Button::NoSave);
        ui.click("btnCancel");
        QCOMPARE(f.window().visibleTab(), karvela::ui_base::TabId::Home);
        ui.click("btnStep1");
        // Leaving without saving dropped the edit, so the file's two classes reappear.
        QCOMPARE(shownTree(f), QStringList({"初一", "  初一1班", "  初一2班"}));

        // A viewer may edit but not save.
        deleteFirstClass();
        // The user type is switched in the session directly and set back to Operator after the
        // refused save.
        f.session().user.type = karvela::session::UserType::Viewer;
        ui.click("btnSave");
        QCOMPARE(prompter.last(), std::string("以“浏览者”身份登陆时不能修改数据。"));
        // A refused save leaves the data dirty.
        QVERIFY(f.session().dataDirty());
        f.session().user.type = karvela::session::UserType::Operator;

        // "保存(&S)" saves, then leaves.
        prompter.answer(karvela::Button::Save);
        ui.click("btnCancel");
        // saw searches all records, since the save message need not be the last one when leaving.
        QVERIFY(prompter.saw("保存完成"));
        QCOMPARE(f.window().visibleTab(), karvela::ui_base::TabId::Home);
        // The remaining class now has number 1 and BanName[1] holds it.
        QCOMPARE(f.session().model().MaxBanID, 1);
        QCOMPARE(f.session().model().BanName[1], std::string("初一2班"));
        QCOMPARE(prompter.unscripted(), 0);
    }

    void aDroppedClassMovesToItsNewPlaceAndGrade() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        builder.grade("初一", {"A", "B"}).grade("初二", {"C"});
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        ui.click("btnStep1");
        auto* tree = ui.find<QTreeView>("lvBanji");
        auto* model = tree->model();
        // What the view hands over when C is dragged in front of A.
        const QModelIndex c = model->index(0, 0, model->index(1, 0));
        std::unique_ptr<QMimeData> dragged(model->mimeData({c}));
        // Dropping at row 0 under grade 0 places C in front of A.
        QVERIFY(model->canDropMimeData(dragged.get(), Qt::MoveAction, 0, 0, model->index(0, 0)));
        QVERIFY(model->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, model->index(0, 0)));
        QCOMPARE(shownTree(f), QStringList({"初一", "  C", "  A", "  B"}));
        // The current item follows the moved class.
        QCOMPARE(tree->currentIndex().data().toString(), QString("C"));
        QVERIFY(f.session().dataDirty());
        // Between two grades is no place for a class.
        std::unique_ptr<QMimeData> again(model->mimeData({model->index(1, 0, model->index(0, 0))}));
        // An invalid parent means top level, so row 1 there is the gap between two grades, which
        // takes no class.
        QVERIFY(!model->canDropMimeData(again.get(), Qt::MoveAction, 1, 0, QModelIndex()));
        ui.click("btnSave");
        QCOMPARE(f.prompter().last(), std::string("保存完成"));
        // C was saved first, in the place the drop gave it.
        QCOMPARE(QString::fromStdString(f.session().model().BanName[1]), QString("C"));
    }

    void aDropIsANarrowChangeThatCtrlZTakesBack() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        builder.grade("初一", {"A", "B"}).grade("初二", {"C"}).grade("初三", {"D"});
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        ui.click("btnStep1");
        auto* tree = ui.find<QTreeView>("lvBanji");
        auto* model = tree->model();
        // Checks every signal against the model's state as it goes.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // These spies count the signals; resets staying at zero shows each step changes only the
        // rows it touches.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy moves(model, &QAbstractItemModel::rowsMoved);
        QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        const QStringList before = shownTree(f);

        // C dropped in front of A: 初二 is left empty and goes.
        std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(0, 0, model->index(1, 0))}));
        QVERIFY(model->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, model->index(0, 0)));
        const QStringList moved{"初一", "  C", "  A", "  B", "初三", "  D"};
        QCOMPARE(shownTree(f), moved);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(moves.count(), 1);
        // The one removal is grade 初二, left empty by the drop.
        QCOMPARE(removals.count(), 1);
        QVERIFY(changes.count() > 0);  // the grades' class counts
        // The displayed grade text carries the new count of three classes.
        QCOMPARE(model->index(0, 0).data().toString(), QString("初一（3班）"));
        // The drop is one step on the tab's undo stack.
        QCOMPARE(tab(f)->undoStack()->count(), 1);

        // Ctrl+Z brings 初二 and C back, Ctrl+Y does the drop again; nothing starts afresh.
        tree->setFocus();
        QTest::keySequence(tree, QKeySequence::Undo);
        QCOMPARE(shownTree(f), before);
        // Undo inserts 初二 again and moves C back, so one insert and a second move.
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(moves.count(), 2);
        // The restored grade comes back expanded, showing C.
        QVERIFY(tree->isExpanded(model->index(1, 0)));
        // The dropped class stays the current item, back in its grade.
        QCOMPARE(tree->currentIndex(), model->index(0, 0, model->index(1, 0)));
        QTest::keySequence(tree, QKeySequence::Redo);
        QCOMPARE(shownTree(f), moved);
        QCOMPARE(resets.count(), 0);
        // After redo the current item is C again, first under 初一.
        QCOMPARE(tree->currentIndex(), model->index(0, 0, model->index(0, 0)));

        // Other commands are steps too; the save empties the stack.
        tree->setCurrentIndex(model->index(0, 0, model->index(0, 0)));
        ui.click("btnDelBan");
        QCOMPARE(shownTree(f), QStringList({"初一", "  A", "  B", "初三", "  D"}));
        QTest::keySequence(tree, QKeySequence::Undo);
        QCOMPARE(shownTree(f), moved);
        QCOMPARE(resets.count(), 0);
        ui.click("btnSave");
        QCOMPARE(f.prompter().last(), std::string("保存完成"));
        // Saving empties the undo stack but keeps the tree as it was.
        QCOMPARE(tab(f)->undoStack()->count(), 0);
        QCOMPARE(shownTree(f), moved);
    }

    void aRefusedSaveOpensTheEntryToCorrect() {
        AppFixture f;
        SchoolBuilder builder(f.home.path("school.kvx"));
        builder.grade("初一", {"初一1班"});
        QVERIFY(f.start(QString::fromStdString(builder.finish())));
        WindowDriver ui(f.window());
        ui.click("btnStep1");
        ui.click("btnAddJi");
        // Escape cancels the name edit and leaves the new grade without a name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // leave it unnamed
        ui.click("btnSave");
        QCOMPARE(f.prompter().last(), std::string("请填好年级名称"));
        QVERIFY(f.session().dataDirty());
        QCOMPARE(f.window().visibleTab(), karvela::ui_base::TabId::Ban);
        auto* tree = ui.find<QTreeView>("lvBanji");
        // The refused save selects the unnamed grade, row 1, and reopens its editor for typing.
        QCOMPARE(tree->currentIndex(), tree->model()->index(1, 0));
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        // The unnamed grade stays in the editor next to 初一; nothing was dropped.
        QCOMPARE(tab(f)->editor().grades().size(), std::size_t(2));
    }
};

QTEST_MAIN(ClassTabTest)
#include "class_tab_test.moc"
