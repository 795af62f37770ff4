// Step 4 in the real main window: the assignment grid "4.教师2" (teacher menu with
// its find box, the replace question, copy mode, "修改任课节数", the teacher window)
// and the teacher list "4.教师" (names with the Tab rule, drags from "剩余任课" with
// "节数", batch assignment, combining by drag, deleting), switching between them,
// saving, leaving and entering again; a viewer sees both read-only.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <functional>
#include <memory>

#include "model/editors/ui/remaining_model.h"
#include "model/editors/ui/teacher_assignments_model.h"
#include "model/editors/ui/teacher_grid_model.h"
#include "model/editors/ui/teacher_grid_tab.h"
#include "model/editors/ui/teacher_list_model.h"
#include "model/editors/ui/teacher_list_tab.h"
#include "model/editors/ui/teacher_list_window.h"
#include "model/editors/ui/teacher_table_view.h"
#include "model/editors/ui/teacher_work.h"
#include "session/session.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"
#include "support/ui/window_driver.h"

using karvela::Button;
using karvela::model::ui::RemainingModel;
using karvela::model::ui::TeacherGridModel;
using karvela::model::ui::TeacherGridTab;
using karvela::model::ui::TeacherListModel;
using karvela::model::ui::TeacherListTab;
using karvela::model::ui::TeacherListWindow;
using karvela::test::AppFixture;
using karvela::test::SchoolBuilder;
using karvela::test::WindowDriver;
using karvela::ui_base::TabId;
using Kind = TeacherListModel::ColumnKind;

class TeacherTabsTest : public QObject {
    Q_OBJECT
private:
    static TeacherGridTab* gridTab(AppFixture& f) { return qobject_cast<TeacherGridTab*>(f.window().tabPage(TabId::Tea2)); }
    static TeacherListTab* listTab(AppFixture& f) { return qobject_cast<TeacherListTab*>(f.window().tabPage(TabId::Tea)); }
    // 初一 with two classes, 语文 5 and 数学 4 periods, 美术 only in 2班; three teachers, nothing assigned.
    static QString school(AppFixture& f) {
        SchoolBuilder b(f.home.path("school.kvx"));
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
        b.subject("语文", 50).subject("数学", 40).subject("美术", 0);
        b.db().exec("INSERT INTO kemujieshu(kemuid, banid, jieshu) VALUES(3, 2, 10)");
        b.teacher("王老师").teacher("李老师").teacher("张三");
        b.db().exec("INSERT INTO Z_Tea(ZId, ZMC) VALUES(1, '语文组')");
        b.db().exec("INSERT INTO Z_TeaMD(ZId, TeaId) VALUES(1, 1), (1, 3)");
        return QString::fromStdString(b.finish());
    }
    // Clicks a grid cell and runs `inMenu` on the teacher menu it opens.
    static void clickCell(QTableView* grid, int banid, int kemuid, std::function<void(QMenu*)> inMenu) {
        WindowDriver::onNextMenu(std::move(inMenu));
        const QModelIndex index = grid->model()->index(banid - 1, kemuid - 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    static QString cell(QTableView* grid, int banid, int kemuid) {
        return grid->model()->index(banid - 1, kemuid - 1).data().toString();
    }
    static QListWidgetItem* pickerItem(QMenu* menu, const QString& name) {
        auto* list = menu->findChild<QListWidget*>("lstSelTea");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(name)) return list->item(i);
        return nullptr;
    }
    static std::string query(AppFixture& f, const char* sql) {
        return f.session().db()->queryText(sql).value_or("");
    }

private slots:
    void assigningInTheGridWithTheMenuCopyModeAndTheSplitWindow() {
        AppFixture f;
        QVERIFY(f.start(school(f)));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();
        ui.click("btnStep4");
        QCOMPARE(f.window().visibleTab(), TabId::Tea2);
        auto* grid = ui.find<QTableView>("sgRenke");
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(grid->model(), &QAbstractItemModel::dataChanged);
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QString("数学"));
        QCOMPARE(grid->model()->headerData(1, Qt::Vertical).toString(), QString("2班"));
        // 美术 has no periods in 1班: the cell cannot be clicked.
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 2)) & Qt::ItemIsEnabled));

        // The find box takes pinyin initials; Enter takes the first teacher shown.
        clickCell(grid, 1, 1, [](QMenu* menu) {
            auto* find = menu->findChild<QLineEdit*>("edtSelTea");
            QTest::keyClicks(find, "zs");
            QVERIFY(pickerItem(menu, "王老师")->isHidden());
            QVERIFY(!pickerItem(menu, "张三")->isHidden());
            QTest::keyClick(find, Qt::Key_Return);
        });
        QCOMPARE(cell(grid, 1, 1), QString("张三,5"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).value<QModelIndex>(), grid->model()->index(0, 0));
        QCOMPARE(ui.find<QLabel>("lblTeaSum")->text(), QString("张三  共5节:[1班<语文>5节]"));
        QCOMPARE(grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
                 TeacherGridModel::colourOf(karvela::model::CellState::Complete));

        // A second teacher on the full cell asks whether to replace; "取消" keeps it.
        prompter.answer(Button::Cancel);
        clickCell(grid, 1, 1, [](QMenu* menu) {
            emit menu->findChild<QListWidget*>("lstSelTea")->itemClicked(pickerItem(menu, "李老师"));
        });
        QCOMPARE(prompter.last(), std::string("任课节数已分配，无需再添加。\r\n是否替换"));
        QCOMPARE(cell(grid, 1, 1), QString("张三,5"));

        // Copy mode: 张三 pasted into 数学 of both classes, then a right click ends it.
        ui.activate();
        clickCell(grid, 1, 1, [](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "复制此格教师")); });
        auto* hint = ui.find<QLabel>("lblCopyHint");
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QString("复制：张三（点击鼠标左键粘贴，右键取消）"));
        for (int b : {1, 2}) {
            const QModelIndex index = grid->model()->index(b - 1, 1);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        }
        QCOMPARE(cell(grid, 1, 2), QString("张三,4"));
        QCOMPARE(cell(grid, 2, 2), QString("张三,4"));
        emit grid->customContextMenuRequested({});
        QVERIFY(!hint->isVisible());

        // 李老师 on 2班 语文, replaced by 王老师 ("确定"), who keeps 3 periods in the split window.
        auto choose = [](const char* name) {
            return [name](QMenu* menu) {
                emit menu->findChild<QListWidget*>("lstSelTea")->itemClicked(pickerItem(menu, name));
            };
        };
        clickCell(grid, 2, 1, choose("李老师"));
        prompter.answer(Button::Ok);
        clickCell(grid, 2, 1, choose("王老师"));
        QCOMPARE(prompter.last(), std::string("任课节数已分配，无需再添加。\r\n是否替换"));
        QCOMPARE(cell(grid, 2, 1), QString("王老师,5"));
        karvela::test::whenModal([](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("修改任课节数"));
            dialog->findChild<QTableWidget*>("sgJieshu")->item(0, 1)->setText("3");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        clickCell(grid, 2, 1, [](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "修改任课节数...")); });
        QCOMPARE(cell(grid, 2, 1), QString("王老师,3"));

        // Clearing a cell; the teacher window from the menu.
        clickCell(grid, 2, 2, [](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "清除此格任课")); });
        QCOMPARE(cell(grid, 2, 2), QString());
        clickCell(grid, 2, 2, [](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "教师名单...")); });
        QVERIFY(gridTab(f)->teacherWindow()->isVisible());
        QCOMPARE(resets.count(), 0);
        QVERIFY(f.session().dataDirty());
        QCOMPARE(prompter.unscripted(), 0);
    }

    void theGridSplitsACellAndSavesWhatTheListShows() {
        AppFixture f;
        QVERIFY(f.start(school(f)));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();
        ui.click("btnStep4");
        auto* grid = ui.find<QTableView>("sgRenke");
        auto* tab = gridTab(f);

        tab->chooseTeacher(1, 2, 1);  // 李老师 on 2班 语文
        QCOMPARE(cell(grid, 2, 1), QString("李老师,5"));
        prompter.answer(Button::Ok);
        tab->chooseTeacher(0, 2, 1);  // 王老师 replaces him
        QCOMPARE(cell(grid, 2, 1), QString("王老师,5"));
        tab->chooseTeacher(1, 2, 2);

        // The split window: a sum above the weekly periods is refused and the window
        // stays; then 3 and 2.3 (2.5) are taken, with "显示节数" off afterwards.
        karvela::test::whenModal([&](QDialog* dialog) {
            auto* table = dialog->findChild<QTableWidget*>("sgJieshu");
            QCOMPARE(table->rowCount(), 1);
            QCOMPARE(table->item(0, 0)->text(), QString("王老师"));
            table->item(0, 1)->setText("6");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            QCOMPARE(prompter.last(), std::string("设置了6节，超过了2班\"语文\"的节数(5节)"));
            table->item(0, 1)->setText("2.3");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        tab->openSplit(2, 1);
        QCOMPARE(cell(grid, 2, 1), QString("王老师,2.5"));
        QCOMPARE(grid->model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
                 TeacherGridModel::colourOf(karvela::model::CellState::Incomplete));
        tab->chooseTeacher(2, 2, 1);  // 张三 takes what is left
        QCOMPARE(cell(grid, 2, 1), QString("王老师,2.5\n张三,2.5"));
        // The empty cell has nothing to split.
        tab->openSplit(1, 2);
        QCOMPARE(prompter.last(), std::string("未填充教师，没必要修改。"));
        ui.find<QCheckBox>("chkShowJie")->setChecked(false);
        QCOMPARE(cell(grid, 2, 1), QString("王老师\n张三"));
        QCOMPARE(f.window().ini().ShowJie, 0);

        // Ctrl+Z takes the last assignment back.
        ui.activate();
        grid->setFocus();
        QTest::keySequence(grid, QKeySequence::Undo);
        QCOMPARE(cell(grid, 2, 1), QString("王老师"));
        QTest::keySequence(grid, QKeySequence::Redo);
        ui.screenshot("tab4_grid");

        // The list view shows the same work.
        ui.click("btnToTeaList");
        QCOMPARE(f.window().visibleTab(), TabId::Tea);
        auto* lvTea = ui.find<QTableView>("lvTea");
        const int summary = listTab(f)->teacherModel()->columnOf(Kind::Summary);
        QCOMPARE(lvTea->model()->index(0, summary).data().toString(), QString("共2.5节:[2班<语文>2.5节]"));
        QCOMPARE(lvTea->model()->index(1, summary).data().toString(), QString("共4节:[2班<数学>4节]"));
        QVERIFY(f.session().dataDirty());

        ui.click("btnSave");
        QCOMPARE(prompter.last(), std::string("保存完成"));
        QCOMPARE(query(f, "SELECT group_concat(teaid || ':' || banid || ':' || keid || ':' || jieshu, ' ') FROM"
                          " (SELECT * FROM renkebd ORDER BY teaid, banid, keid)"),
                 std::string("1:2:1:25 2:2:2:40 3:2:1:25"));
        ui.click("btnCancel");
        QCOMPARE(f.window().visibleTab(), TabId::Home);
        QVERIFY(ui.find<QToolButton>("btnStep5")->isEnabled());
        ui.click("btnStep4");
        QCOMPARE(f.window().visibleTab(), TabId::Tea2);
        QCOMPARE(cell(grid, 2, 1), QString("王老师\n张三"));
        QCOMPARE(prompter.unscripted(), 0);
    }

    void theTeacherListAssignsByDragAndByBatchAndCombinesClasses() {
        AppFixture f;
        QVERIFY(f.start(school(f)));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();
        ui.click("btnStep4");
        ui.click("btnToTeaList");
        auto* tab = listTab(f);
        auto* lvTea = ui.find<karvela::model::ui::TeacherTableView>("lvTea");
        auto* teachers = tab->teacherModel();
        auto* remaining = tab->remainingModel();
        auto* own = tab->assignmentsModel();
        // (The teachers' model is not given a tester: its "序号" column numbers the
        // rows, which the tester's checks of moved data do not allow for.)
        QAbstractItemModelTester t2(remaining, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t3(own, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy remainingResets(remaining, &QAbstractItemModel::modelReset);
        QCOMPARE(remaining->rowCount(), 5);  // 语文 and 数学 of both classes, 美术 of 2班
        // The preference window is plugged in: its button and column show.
        QVERIFY(ui.find<QPushButton>("btnTeshu2")->isVisible());
        QVERIFY(!lvTea->isColumnHidden(teachers->columnOf(Kind::Preferences)));

        // A new teacher: name, Tab to the short name, Tab to the next row's name.
        ui.click("btnAddTea");
        QCOMPARE(teachers->rowCount(), 4);
        auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(name);
        name->insert("赵六");
        QTest::keyClick(name, Qt::Key_Tab);
        QCOMPARE(lvTea->currentIndex().column(), teachers->columnOf(Kind::ShortName));
        QTest::keyClicks(QApplication::focusWidget(), "Z6");
        lvTea->setCurrentIndex(teachers->index(2, teachers->columnOf(Kind::ShortName)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(lvTea->currentIndex(), teachers->index(3, teachers->columnOf(Kind::Name)));
        QCOMPARE(teachers->index(3, teachers->columnOf(Kind::ShortName)).data().toString(), QString("Z6"));

        // 1班 语文 dragged onto the new teacher: 3 of 5 periods.
        auto dropOn = [&](int row, std::initializer_list<int> remainingRows) {
            QModelIndexList picked;
            for (int r : remainingRows) picked << remaining->index(r, 0);
            std::unique_ptr<QMimeData> dragged(remaining->mimeData(picked));
            teachers->dropMimeData(dragged.get(), Qt::CopyAction, -1, -1, teachers->index(row, 0));
        };
        prompter.answerText("3");
        dropOn(3, {0});
        QCOMPARE(prompter.records().back().title, std::string("节数"));
        QCOMPARE(prompter.records().back().text, std::string("1班“语文”剩余5节，分配给赵六的节数："));
        QCOMPARE(remaining->index(0, 2).data().toString(), QString("2"));
        QCOMPARE(ui.find<QLabel>("lblRenkeTitle")->text(), QString("任课情况（已分配3节）"));
        QCOMPARE(own->rowCount(), 1);
        // More than is left is refused.
        prompter.answerText("2.5");
        dropOn(3, {0});
        QCOMPARE(prompter.last(), std::string("节数不能超过剩余节数（2节）。"));

        // Batch: without a teacher first the question; then 2班 语文 and 2班 数学 to 王老师.
        lvTea->setCurrentIndex({});
        ui.click("btnBatchRenke");
        QCOMPARE(prompter.last(), std::string("请选择教师进行添加任课。"));
        tab->selectRow(0);
        auto* lvRemain = ui.find<QTableView>("lvRemain");
        lvRemain->selectionModel()->select(remaining->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        lvRemain->selectionModel()->select(remaining->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(remaining->index(2, 1).data().toString(), QString("语文"));
        ui.click("btnBatchRenke");
        QCOMPARE(teachers->index(0, teachers->columnOf(Kind::Summary)).data().toString(),
                 QString("共9节:[2班<语文>5节] ...   "));
        QCOMPARE(remaining->rowCount(), 3);
        QCOMPARE(remainingResets.count(), 0);

        // 1班 数学 too, then 1班 and 2班 数学 combined by dropping one on the other.
        prompter.answerText("4");
        dropOn(0, {1});
        tab->selectRow(0);
        QCOMPARE(own->rowCount(), 3);
        auto rowOf = [&](const QString& cls, const QString& subject) {
            for (int r = 0; r < own->rowCount(); ++r)
                if (own->index(r, 0).data().toString() == cls && own->index(r, 1).data().toString() == subject) return r;
            return -1;
        };
        // 语文 (5) onto 数学 (4) is refused.
        std::unique_ptr<QMimeData> wrong(own->mimeData({own->index(rowOf("2班", "语文"), 0)}));
        own->dropMimeData(wrong.get(), Qt::MoveAction, -1, -1, own->index(rowOf("1班", "数学"), 0));
        QCOMPARE(prompter.last(), std::string("非同一科目"));
        std::unique_ptr<QMimeData> math(own->mimeData({own->index(rowOf("2班", "数学"), 0)}));
        own->dropMimeData(math.get(), Qt::MoveAction, -1, -1, own->index(rowOf("1班", "数学"), 0));
        QCOMPARE(own->index(rowOf("1班", "数学"), 3).data().toString(), QString("合班"));
        QCOMPARE(own->index(rowOf("2班", "数学"), 3).data().toString(), QString("合班"));
        QCOMPARE(ui.find<QPushButton>("btnHeban")->text(), QString("取消合班"));
        ui.screenshot("tab4_list");

        // The group menu of the short names works here too.
        WindowDriver::onNextMenu([](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "=姓名首字")); });
        emit lvTea->horizontalHeader()->sectionClicked(teachers->columnOf(Kind::ShortName));
        QCOMPARE(teachers->index(1, teachers->columnOf(Kind::ShortName)).data().toString(), QString("李"));
        ui.activate();

        // 李老师 goes; saved and read back in the grid and the list.
        tab->selectRow(1);
        ui.click("btnDelTea");
        QCOMPARE(teachers->rowCount(), 3);
        ui.click("btnSave");
        QCOMPARE(prompter.last(), std::string("保存完成"));
        QCOMPARE(query(f, "SELECT group_concat(teaid || teaname || teaname2, ' ') FROM (SELECT * FROM teabd ORDER BY teaid)"),
                 std::string("1王老师王 2张三张 3赵六赵"));
        QCOMPARE(query(f, "SELECT group_concat(teaid || ':' || banid || ':' || keid || ':' || jieshu || ':' || heban, ' ')"
                          " FROM (SELECT * FROM renkebd ORDER BY teaid, keid, banid)"),
                 std::string("1:2:1:50:0 1:1:2:40:1 1:2:2:40:1 3:1:1:30:0"));
        ui.click("btnCancel");
        ui.click("btnStep4");
        auto* grid = ui.find<QTableView>("sgRenke");
        QCOMPARE(cell(grid, 1, 2), QString("王老师,4"));
        QCOMPARE(cell(grid, 1, 1), QString("赵六,3"));
        QCOMPARE(prompter.unscripted(), 0);
    }

    void theTeacherWindowChoosesTicksByGroupAndShowsAFailedNameCheck() {
        AppFixture f;
        QVERIFY(f.start(school(f)));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();
        ui.click("btnStep4");
        auto* grid = ui.find<QTableView>("sgRenke");
        ui.click("btnTeaList");
        auto* window = gridTab(f)->teacherWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("教师名单"));
        auto* model = window->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("序号<双击>"));
        QCOMPARE(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("  已任课  >>>"));

        // A double click on a number chooses the teacher for the grid's current cell.
        grid->setCurrentIndex(grid->model()->index(0, 1));
        emit window->table()->doubleClicked(model->index(2, 0));
        QCOMPARE(cell(grid, 1, 2), QString("张三,4"));
        QCOMPARE(model->index(2, 2).data().toString(), QString("共4节:[1班<数学>4节]"));

        // Group ticks.
        WindowDriver::onNextMenu([](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "选择\"语文组\"的成员")); });
        QTest::mouseClick(window->findChild<QPushButton*>("btnTeaGroup"), Qt::LeftButton);
        QCOMPARE(gridTab(f)->work().editor().tickedRows(), (std::vector<int>{0, 2}));
        QCOMPARE(model->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // A teacher added without a name: the save names the row and shows it maximised.
        QTest::mouseClick(window->findChild<QPushButton*>("btnAddTea2"), Qt::LeftButton);
        window->table()->setCurrentIndex(model->index(0, 0));
        window->close();
        ui.activate();
        ui.click("btnSave");
        QCOMPARE(prompter.last(), std::string("第4行教师名字空白未填\n（如果是空行请删除，否则请先填写完整）"));
        QVERIFY(window->isVisible());
        QVERIFY(window->isMaximized());
        QCOMPARE(window->currentRow(), 3);
        QVERIFY(f.session().dataDirty());
        QCOMPARE(f.session().db()->rowCount("renkebd"), 0);

        // Leaving closes the window.
        prompter.answer(Button::NoSave);
        ui.activate();
        ui.click("btnCancel");
        QVERIFY(!window->isVisible());
        QCOMPARE(prompter.unscripted(), 0);
    }

    void theTeachersOwnListFollowsEditsMadeInTheGrid() {
        AppFixture f;
        QVERIFY(f.start(school(f)));
        WindowDriver ui(f.window());
        ui.click("btnStep4");
        auto* tab = gridTab(f);
        auto* own = listTab(f)->assignmentsModel();
        QAbstractItemModelTester tester(own, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto rows = [&] {
            QStringList out;
            for (int r = 0; r < own->rowCount(); ++r)
                out << own->index(r, 0).data().toString() + ":" + own->index(r, 2).data().toString();
            return out;
        };
        tab->chooseTeacher(0, 1, 1);
        tab->chooseTeacher(0, 2, 1);
        QCOMPARE(rows(), QStringList({"1班:5", "2班:5"}));
        // 李老师 replaces him in 1班 (his entry is reused), keeps 3.5 of it, and he takes the rest.
        f.prompter().answer(Button::Ok);
        tab->chooseTeacher(1, 1, 1);
        QCOMPARE(rows(), QStringList({"2班:5"}));
        QVERIFY(tab->work().editor().applySplit(1, 1, {"3.5"}).isOk());
        tab->chooseTeacher(0, 1, 1);
        ui.click("btnToTeaList");
        QCOMPARE(own->teacher(), 1);
        QCOMPARE(rows(), QStringList({"2班:5", "1班:1.5"}));
        QCOMPARE(ui.find<QLabel>("lblRenkeTitle")->text(), QString("任课情况（已分配6.5节）"));
    }

    void aViewerSeesBothViewsReadOnly() {
        AppFixture f;
        QVERIFY(f.start(school(f)));
        f.session().user.type = karvela::session::UserType::Viewer;
        WindowDriver ui(f.window());
        ui.click("btnStep4");
        auto* grid = ui.find<QTableView>("sgRenke");
        // A click opens no menu and changes nothing.
        const QModelIndex index = grid->model()->index(0, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        QCOMPARE(cell(grid, 1, 1), QString());
        QVERIFY(!f.session().dataDirty());
        ui.click("btnToTeaList");
        QVERIFY(!ui.find<QPushButton>("btnAddTea")->isEnabled());
        QVERIFY(!ui.find<QPushButton>("btnBatchRenke")->isEnabled());
        auto* teachers = listTab(f)->teacherModel();
        QVERIFY(!(teachers->flags(teachers->index(0, teachers->columnOf(Kind::Name))) & Qt::ItemIsEditable));
        // Even a save reached another way is refused with the viewer's message.
        QVERIFY(!listTab(f)->save());
        QCOMPARE(f.prompter().last(), std::string("以“浏览者”身份登陆时不能修改数据。"));
    }
};

QTEST_MAIN(TeacherTabsTest)
#include "teacher_tabs_test.moc"
