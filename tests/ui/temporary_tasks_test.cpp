// The window "开始临时调代课" in the real program, driven offscreen: refused
// without a timetable; the list, the tree and their texts; renaming, cloning,
// deleting and deleting all with their questions; a viewer refused every change;
// a new task started, changed, dated and saved in the timetable tab, found again
// from the list after "退回"; the tree's clicks, hover panel and double click.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/main_window.h"
#include "session/session.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/table_dump.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"
#include "timetable/timetable_state.h"
#include "timetable/ui/timetable_tab.h"
#include "versions/ui/frm_new_tmp_kb.h"
#include "versions/ui/task_tree_view.h"

using namespace karvela;
using karvela::test::AppFixture;
using karvela::test::SchoolBuilder;
using karvela::timetable::ui::TimetableTab;
using karvela::ui_base::TabId;
using karvela::versions::ui::FrmNewTmpKb;

namespace {

// Finds a descendant of `w` by object name and type, searching the whole subtree. A missing
// control stops the run with qFatal instead of returning null, so callers can use the result
// directly.
template <typename T>
T* child(QObject* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

// Monday to Friday, 4 + 3 periods; 初一 1班 2班; 王 teaches 语文, 李 数学 in both.
// Stored: Monday 1 1班 王语文, Monday 2 1班 李数学, Monday 1 2班 李数学.
// `tasks` writes kechenbd_list rows "id|name|from|to|parent" (dates may be empty).
QString tasksFile(AppFixture& f, bool withTimetable, const QStringList& tasks = {}, const std::string& more = {}) {
    // The builder writes its data file under the fixture's home folder. `finish()` returns the
    // path that each test hands to `f.start`.
    SchoolBuilder b(f.home.path("tasks.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    b.subject("语文", 50, "语").subject("数学", 50, "数");
    b.teacher("王老师", "王").teacher("李老师", "李").teacher("张老师", "张");
    b.assign(1, 1, 1, 50).assign(2, 1, 2, 50).assign(1, 2, 1, 50).assign(2, 2, 2, 50);
    // The three stored lessons are written only when `withTimetable` is set. Without them the
    // entry button refuses to open the window, which refusedWithoutTimetable relies on.
    if (withTimetable) b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2).lesson(1, 1, 2, 2, 2);
    for (const QString& t : tasks) {
        // Each entry must keep all five fields. Empty dates stay as empty fields between the bars,
        // so "3|调课3|||1" gives id 3, name 调课3, two empty dates and parent 1.
        const QStringList c = t.split('|');
        // An empty date stays an empty string. Any other date gets a midnight time appended, so
        // "2026-09-01" becomes "2026-09-01 00:00:00".
        auto date = [](const QString& d) { return d.isEmpty() ? std::string() : (d + " 00:00:00").toStdString(); };
        // chntime is the same for every row, so every task shows 2026年8月20日 as its change date in
        // the list and in the tree's hover text.
        b.db().exec(
            "INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid)"
            " VALUES(?1, ?2, ?3, ?4, '2026-08-20 09:30:00', ?5)",
            c[0].toInt(), c[1].toStdString(), date(c[2]), date(c[3]), c[4].toInt());
    }
    // The extra script runs after the task rows are inserted, so it can add kechenbd_tmp rows for
    // a task or change other tables such as banbd.
    if (!more.empty()) b.db().execScript(more);
    return QString::fromStdString(b.finish());
}

// Opens the window from the home page and runs `body` on it; the window is
// closed afterwards unless `body` closed it. False when it did not open.
bool withTasks(AppFixture& f, const std::function<void(FrmNewTmpKb*)>& body) {
    bool ran = false;
    // The handler is registered before the click because the window is shown as a dialog from
    // inside that click. `body` runs while the click is still in progress.
    test::whenModal([&](QDialog* d) {
        // A dialog of another type is still closed below, but `ran` stays false for it.
        auto* w = qobject_cast<FrmNewTmpKb*>(d);
        if (w) {
            body(w);
            ran = true;
        }
        // `body` may already have closed the window, for example by opening a task or pressing 返回.
        // Only a window that is still showing is rejected.
        if (d->isVisible()) d->reject();
    });
    QTest::mouseClick(f.window().homeEntryButton(app::HomeEntry::TemporaryTimetables), Qt::LeftButton);
    return ran;
}

// Collects the text of every column of top-level row `r`, which must be an existing row.
QStringList row(QTreeWidget* list, int r) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c) out << list->topLevelItem(r)->text(c);
    return out;
}

// Dumps every task as "id:name:parent;" in id order, with a null parent written as 0. For
// kThreeTasks this gives "1:调课1:0;3:调课3:1;4:调课4:3;".
std::string names(store::Database& db) {
    std::string out;
    auto st = db.prepare("SELECT tmpkbid || ':' || tmpkbname || ':' || ifnull(parentid, 0) FROM kechenbd_list ORDER BY tmpkbid");
    while (st.next()) out += st.text(0) + ";";
    return out;
}

// The three tasks form a chain: 1 builds on the permanent timetable, 3 on 1, and 4 on 3. Id 2 is
// left free, so the list's first column, a row number from 1 to 3, differs from the task id that
// selectedTask reports.
const QStringList kThreeTasks = {"1|调课1|2026-09-01|2026-09-30|0", "3|调课3|||1", "4|调课4|2026-10-08|2026-10-09|3"};

}  // namespace

// Each slot builds its own AppFixture and data file, so no state carries over from one slot to the
// next.
class TemporaryTasksTest : public QObject {
    Q_OBJECT
private slots:
    // No lessons are stored here, so the click shows exactly one message, opens no window and
    // leaves the home page in view.
    void refusedWithoutTimetable() {
        AppFixture f;
        QVERIFY(f.start(tasksFile(f, false)));
        f.window().show();
        QTest::mouseClick(f.window().homeEntryButton(app::HomeEntry::TemporaryTimetables), Qt::LeftButton);
        QCOMPARE(f.prompter().texts(), std::vector<std::string>{"课程表未排，不能调代课。"});
        QCOMPARE(f.window().visibleTab(), TabId::Home);
    }

    void listTreeTextsAndEnabling() {
        AppFixture f;
        QVERIFY(f.start(tasksFile(f, true, kThreeTasks)));
        f.window().show();
        const bool ran = withTasks(f, [&](FrmNewTmpKb* w) {
            QCOMPARE(w->windowTitle(), QString("开始临时调代课"));
            const struct {
                const char* name;
                const char* text;
            } buttons[] = {{"btnNew", "开始调代课"}, {"btnOpen", "打开"}, {"btnReName", "改名"}, {"btnCopy", "克隆"},
                           {"btnDel", "删除"},       {"btnDelAll", "全删"}, {"btnHelp", "帮助"},   {"btnClose", "返回"}};
            for (const auto& b : buttons) QCOMPARE(child<QPushButton>(w, b.name)->text(), QString(b.text));
            QCOMPARE(child<QAction>(w, "mniNew1")->text(), QString("以\"原始课表\"为基础"));
            QCOMPARE(child<QAction>(w, "mniNew2")->text(), QString("以\"所选任务\"为基础"));
            QCOMPARE(child<QRadioButton>(w, "rb1")->text(), QString("显示流程图表"));
            QCOMPARE(child<QLabel>(w, "lblNote")->text(),
                     QString("说明:\n1.临时调代课保存后，不会影响原始课表；\n2.如果保存了调课结果，并设置了调代期限，调代变动可自动计入工作量。"));

            // The list: every column of every task; the base is the parent's name.
            QTreeWidget* lv = w->list();
            // Rows follow task id: row 0 is task 1, row 1 is task 3, row 2 is task 4. The period
            // column is empty for task 3, which has no dates.
            QCOMPARE(lv->topLevelItemCount(), 3);
            QCOMPARE(row(lv, 0), (QStringList{"1", "调课1", "2026年9月1日～9月30日", "2026年8月20日", "原始课表"}));
            QCOMPARE(row(lv, 1), (QStringList{"2", "调课3", "", "2026年8月20日", "调课1"}));
            QCOMPARE(row(lv, 2), (QStringList{"3", "调课4", "2026年10月8日～10月9日", "2026年8月20日", "调课3"}));
            // No task was open: the last row is selected, in the tree too.
            QCOMPARE(w->selectedTask(), 4);
            QCOMPARE(w->tree()->selected(), 4);
            // The tree shows all three on one row after the permanent timetable.
            QCOMPARE(int(w->tree()->layout().boxes.size()), 4);
            QCOMPARE(w->tree()->layout().rows, 1);
            // Choosing rb2 swaps the views: the list shows and the tree's scroll area hides.
            child<QRadioButton>(w, "rb2")->setChecked(true);
            QVERIFY(lv->isVisible());
            QVERIFY(!child<QScrollArea>(w, "scrlbx1")->isVisible());

            // Enabling: the task commands need a selected task; "全删" some task.
            const char* needTask[] = {"btnOpen", "btnReName", "btnCopy", "btnDel"};
            for (const char* b : needTask) QVERIFY2(child<QPushButton>(w, b)->isEnabled(), b);
            QVERIFY(child<QAction>(w, "mniNew2")->isEnabled());
            // selectTask(0) leaves nothing selected. The four task buttons and mniNew2 disable,
            // while mniNew1 and 全删 stay enabled because they need no selection.
            w->selectTask(0);
            for (const char* b : needTask) QVERIFY2(!child<QPushButton>(w, b)->isEnabled(), b);
            QVERIFY(!child<QAction>(w, "mniNew2")->isEnabled());
            QVERIFY(child<QAction>(w, "mniNew1")->isEnabled());
            QVERIFY(child<QPushButton>(w, "btnDelAll")->isEnabled());
            // Opening with nothing selected only prompts; the window stays open.
            w->openSelected();
            QCOMPARE(f.prompter().last(), std::string("请选择要打开的调代课任务。"));
            QVERIFY(w->isVisible());

            // The status line explains the button under the mouse.
            const struct {
                const char* name;
                const char* status;
            } tips[] = {{"btnNew", "新建一个调代课任务，以原始课程表或原有任务为基础，进行调课。"},
                        {"btnOpen", "打开一个历史调代课任务，可继续调课、修改课表名称、修改期限。"},
                        {"btnCopy", "克隆一个与正选择着的任务一模一样的调代任务。"},
                        {"btnDel", "删除正选择着的调代课任务。"},
                        {"btnClose", "返回主界面。"},
                        {"btnDelAll", "临时调代课，不会影响原始课表，设置调代期限后可以计算工作量。"}};
            // Each Enter event puts the button's own text on the status line, and the matching
            // Leave puts back the default text.
            QLabel* status = w->statusLine();
            for (const auto& t : tips) {
                QEvent enter(QEvent::Enter);
                QApplication::sendEvent(child<QPushButton>(w, t.name), &enter);
                QCOMPARE(status->text(), QString(t.status));
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(child<QPushButton>(w, t.name), &leave);
                QCOMPARE(status->text(), QString(versions::ui::kDefaultTaskStatus));
            }
            // The list's viewport has its own hint, separate from the buttons'.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(lv->viewport(), &enter);
            QCOMPARE(status->text(), QString("双击任务名称，可以打开调课任务。"));
        });
        QVERIFY(ran);
        // The window was closed by withTasks' reject, which leaves the home page in view.
        QCOMPARE(f.window().visibleTab(), TabId::Home);
    }

    // The extra rows give task 1 two kechenbd_tmp rows, one of them with a NULL teacher and
    // lesson. The clone must copy both.
    void renameCloneDeleteAndDeleteAll() {
        AppFixture f;
        QVERIFY(f.start(tasksFile(f, true, kThreeTasks,
                                  "INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, tmpkbid)"
                                  " VALUES(1, 2, 1, 1, 1, 1, 1), (2, 1, 1, 1, NULL, NULL, 1);")));
        f.window().show();
        store::Database& db = *f.session().db();
        const bool ran = withTasks(f, [&](FrmNewTmpKb* w) {
            QTreeWidget* lv = w->list();
            // "改名": cancelled, empty and unchanged answers change nothing.
            w->selectTask(1);
            const std::string before = names(db);
            // Three answers are tried in turn: a cancelled prompt (nullopt), an empty name and the
            // unchanged name. Each leaves the stored names exactly as they were.
            for (std::optional<std::string> answer : {std::optional<std::string>(), std::optional<std::string>(""),
                                                      std::optional<std::string>("调课1")}) {
                f.prompter().answerText(answer);
                QTest::mouseClick(child<QPushButton>(w, "btnReName"), Qt::LeftButton);
                QCOMPARE(names(db), before);
            }
            // After the loop, the last record is the rename question itself, so its kind, title
            // and text can be checked.
            const auto& asked = f.prompter().records().back();
            QCOMPARE(asked.kind, test::PromptRecord::AskText);
            QCOMPARE(asked.title, std::string("重命名"));
            QCOMPARE(asked.text, std::string("调课任务名称："));
            f.prompter().answerText("周三运动会");
            QTest::mouseClick(child<QPushButton>(w, "btnReName"), Qt::LeftButton);
            // Task 1 is row 0. Task 3 in row 1 has parent 1, so its base column shows the new
            // name.
            QCOMPARE(row(lv, 0)[1], QString("周三运动会"));
            QCOMPARE(row(lv, 1)[4], QString("周三运动会"));  // the child's base follows
            QCOMPARE(w->selectedTask(), 1);

            // "克隆": ids 1, 3 and 4 in use, so the clone is 2, with period, parent and rows.
            QTest::mouseClick(child<QPushButton>(w, "btnCopy"), Qt::LeftButton);
            QCOMPARE(w->selectedTask(), 2);
            QCOMPARE(lv->topLevelItemCount(), 4);
            // The clone sits in row 1 because rows follow task id. It takes the name plus " 副本",
            // task 1's period, and parent 0, shown as 原始课表.
            QCOMPARE(row(lv, 1), (QStringList{"2", "周三运动会 副本", "2026年9月1日～9月30日", "2026年8月20日", "原始课表"}));
            QCOMPARE(int(db.queryInt("SELECT count(*) FROM kechenbd_tmp WHERE tmpkbid=2")), 2);

            // "删除": Cancel is preselected and keeps the task.
            w->selectTask(3);
            // Answers are queued before the click; the prompter hands them out as the questions
            // come.
            f.prompter().answer(Button::Cancel);
            QTest::mouseClick(child<QPushButton>(w, "btnDel"), Qt::LeftButton);
            const auto& question = f.prompter().records().back();
            QCOMPARE(question.title, std::string("删除调课任务"));
            QCOMPARE(question.text, std::string("确定要删除该调课任务吗？"));
            QCOMPARE(question.defaultButton, Button::Cancel);
            QCOMPARE(lv->topLevelItemCount(), 4);
            // OK: its child 4 builds on the permanent timetable now; the row
            // that took its place is selected.
            f.prompter().answer(Button::Ok);
            QTest::mouseClick(child<QPushButton>(w, "btnDel"), Qt::LeftButton);
            // Task 4's parent became 0 when task 3 was deleted, as the ":0" after 调课4 shows.
            QCOMPARE(names(db), std::string("1:周三运动会:0;2:周三运动会 副本:0;4:调课4:0;"));
            QCOMPARE(lv->topLevelItemCount(), 3);
            QCOMPARE(w->selectedTask(), 4);
            QCOMPARE(row(lv, 2)[4], QString("原始课表"));
            // Deleting the last row selects the one before.
            f.prompter().answer(Button::Ok);
            // Task 4 is now the last row. Deleting it moves the selection to task 2 in the row
            // before.
            QTest::mouseClick(child<QPushButton>(w, "btnDel"), Qt::LeftButton);
            QCOMPARE(w->selectedTask(), 2);

            // "全删": two questions, No preselected in both; any No keeps everything.
            for (int yes = 0; yes < 2; ++yes) {
                f.prompter().clear();
                if (yes) f.prompter().answer(Button::Yes);
                f.prompter().answer(Button::No);
                QTest::mouseClick(child<QPushButton>(w, "btnDelAll"), Qt::LeftButton);
                QCOMPARE(lv->topLevelItemCount(), 2);
            }
            const auto& records = f.prompter().records();
            QCOMPARE(int(records.size()), 2);
            QCOMPARE(records[0].title, std::string("清除数据"));
            QCOMPARE(records[0].text, std::string("确认要清除所有临时调课数据吗？"));
            QCOMPARE(records[1].title, std::string("请慎重"));
            QCOMPARE(records[1].text, std::string("若未备份，清除后是不可恢复的，真的要清除吗？"));
            for (const auto& r : records) QCOMPARE(r.defaultButton, Button::No);
            // Two Yes answers empty both tables. With no task left, 全删 disables and the tree draws
            // no box at all, not even the permanent timetable's.
            f.prompter().answer(Button::Yes).answer(Button::Yes);
            QTest::mouseClick(child<QPushButton>(w, "btnDelAll"), Qt::LeftButton);
            QCOMPARE(lv->topLevelItemCount(), 0);
            QCOMPARE(int(db.rowCount("kechenbd_list") + db.rowCount("kechenbd_tmp")), 0);
            QVERIFY(!child<QPushButton>(w, "btnDelAll")->isEnabled());
            QCOMPARE(w->tree()->layout().boxes.size(), std::size_t(0));
        });
        QVERIFY(ran);
    }

    void aViewerIsRefusedEveryChange() {
        AppFixture f;
        QVERIFY(f.start(tasksFile(f, true, kThreeTasks)));
        f.window().show();
        // The user becomes a viewer after the file is loaded but before the window opens. The dump
        // of every table taken next must be unchanged at the end.
        f.session().user.type = session::UserType::Viewer;
        const std::string before = test::dumpTables(*f.session().db());
        const bool ran = withTasks(f, [&](FrmNewTmpKb* w) {
            const std::function<void()> commands[] = {
                [w] { child<QAction>(w, "mniNew1")->trigger(); },
                [w] { child<QAction>(w, "mniNew2")->trigger(); },
                [w] { QTest::mouseClick(child<QPushButton>(w, "btnReName"), Qt::LeftButton); },
                [w] { QTest::mouseClick(child<QPushButton>(w, "btnCopy"), Qt::LeftButton); },
                [w] { QTest::mouseClick(child<QPushButton>(w, "btnDel"), Qt::LeftButton); },
                [w] { QTest::mouseClick(child<QPushButton>(w, "btnDelAll"), Qt::LeftButton); },
            };
            int n = 0;
            for (const auto& command : commands) {
                f.prompter().clear();
                command();
                // Each command must show exactly the viewer refusal and nothing else. `n` names
                // the failing command in the message.
                QVERIFY2(f.prompter().texts() == std::vector<std::string>{session::kViewerRefusal},
                         qPrintable(QString::number(n)));
                QVERIFY(w->isVisible());
                ++n;
            }
            // KbOpenMode stays 0, as on the home page; starting a task sets it to 1, as
            // startSaveAndReopenATask shows.
            QCOMPARE(f.session().view().KbOpenMode, 0);
        });
        QVERIFY(ran);
        QCOMPARE(test::dumpTables(*f.session().db()), before);
        QCOMPARE(f.window().visibleTab(), TabId::Home);
    }

    // A task started from the permanent timetable, changed, dated and saved;
    // "退回" brings the window back, where the task is listed and opens again
    // with its change and its dates; a second task is derived from it.
    void startSaveAndReopenATask() {
        AppFixture f;
        // 1班 is locked in the permanent timetable; a task is never locked.
        QVERIFY(f.start(tasksFile(f, true, {"1|调课1|||0"}, "UPDATE banbd SET islock=1 WHERE banid=1;")));
        auto& w = f.window();
        w.show();
        // The first try is answered Cancel to the question about existing tasks, asked because
        // task 1 exists, so the home page stays.
        f.prompter().answer(Button::Cancel);
        QVERIFY(withTasks(f, [&](FrmNewTmpKb* d) { child<QAction>(d, "mniNew1")->trigger(); }));
        QCOMPARE(f.prompter().records().back().text, std::string("已存在调课记录，您确定要重新从“原始课表”调起吗？"));
        QCOMPARE(w.visibleTab(), TabId::Home);
        f.prompter().answer(Button::Ok);
        // With Ok the timetable tab opens in task mode: the period panel and change list show, the
        // default name is filled in, and nothing is marked modified.
        QVERIFY(withTasks(f, [&](FrmNewTmpKb* d) { child<QAction>(d, "mniNew1")->trigger(); }));
        QCOMPARE(w.visibleTab(), TabId::Kb);
        auto* tab = qobject_cast<TimetableTab*>(w.tabPage(TabId::Kb));
        QVERIFY(child<QWidget>(tab, "pnlTmpKbTime")->isVisible());
        QCOMPARE(child<QLineEdit>(tab, "edtChnName")->text(), QString("未命名调代任务"));
        QVERIFY(child<QCheckBox>(tab, "chkShowChn")->isChecked());
        QVERIFY(child<QListWidget>(tab, "lvChnKe")->isVisible());
        QVERIFY(!f.session().dataDirty());
        timetable::TimetableState& s = *f.session().timetable();
        QCOMPARE(s.KbOpenMode(), 1);
        QVERIFY(!s.BanLocked(1));

        // "寻找教师代课" opens the free-teacher window in its substitution mode.
        QString opened;
        // Catches the window that btnChnMode opens, records its title and closes it.
        test::whenModal([&](QDialog* d) {
            opened = d->windowTitle();
            d->reject();
        });
        QTest::mouseClick(child<QPushButton>(tab, "btnChnMode"), Qt::LeftButton);
        QCOMPARE(opened, QString("临时代课"));
        QVERIFY(!f.session().dataDirty());
        // It calls whatever hook is set.
        int asked = 0;
        tab->setFindSubstituteHook([&] { ++asked; });
        QTest::mouseClick(child<QPushButton>(tab, "btnChnMode"), Qt::LeftButton);
        QCOMPARE(asked, 1);

        // 王's Monday 语文 of 1班 moves to Tuesday 3.
        const model::SchoolModel& m = f.session().model();
        const int mon1 = m.slotOf(1, 1), tue3 = m.slotOf(2, 3);
        // `r` is the lesson at class 1's Monday period 1. It must exist, since the stored
        // timetable puts 王's 语文 there.
        const int32_t r = s.first(1, mon1);
        QVERIFY(r >= 0);
        // undoStep is called before the state changes. ClearJie then empties Monday 1, placeLesson
        // puts `r` at Tuesday 3, and finishEdit is given both slots.
        s.undoStep(timetable::kClassCode + 1);
        s.ClearJie(1, 1, mon1, 0);
        QVERIFY(s.placeLesson(r, tue3, 0));
        s.finishEdit({mon1, tue3}, {1}, {1});
        // The period stays in order whichever end moves (both start today).
        auto* from = child<QDateEdit>(tab, "dtpTmpKbFrom");
        auto* to = child<QDateEdit>(tab, "dtpTmpKbTo");
        const QDate today = QDate::currentDate(), start = today.addDays(3), end = today.addDays(8);
        // The dates are relative to today and both ends start at today. Setting the end to today−5
        // drags the start back to today−5. Setting the start to today+3, after that end, drags the
        // end to today+3. The end is then moved to today+8 and the start stays.
        to->setDate(today.addDays(-5));  // before the start: the start follows
        QCOMPARE(from->date(), today.addDays(-5));
        from->setDate(start);  // after the end: the end follows
        QCOMPARE(to->date(), start);
        to->setDate(end);
        QCOMPARE(from->date(), start);
        // This matches the list's format: a start of 2026-09-01 and an end of 2026-09-30 read
        // 2026年9月1日～9月30日, as in row 0 of listTreeTextsAndEnabling.
        const QString period = QString("%1年%2月%3日～%4月%5日")
                                   .arg(start.year())
                                   .arg(start.month())
                                   .arg(start.day())
                                   .arg(end.month())
                                   .arg(end.day());
        child<QLineEdit>(tab, "edtChnName")->setText("王老师外出");
        w.btnSaveClick();
        QVERIFY(f.prompter().saw("保存完成。"));
        store::Database& db = *f.session().db();
        // The saved task takes id 2 and parent 0 because it was started from the permanent
        // timetable.
        QCOMPARE(names(db), std::string("1:调课1:0;2:王老师外出:0;"));

        // "退回": the window comes back with the saved task selected; it opens again.
        int reopened = 0;
        // 退回 opens the task window again. This handler checks it and presses 打开, which closes the
        // window and reloads task 2 into the tab.
        test::whenModal([&](QDialog* d) {
            auto* tasks = qobject_cast<FrmNewTmpKb*>(d);
            QVERIFY(tasks);
            ++reopened;
            QCOMPARE(tasks->selectedTask(), 2);
            // Row 1 holds task 2, and column 2 is its period text.
            QCOMPARE(row(tasks->list(), 1)[2], period);
            QTest::mouseClick(child<QPushButton>(tasks, "btnOpen"), Qt::LeftButton);
        });
        w.btnCancelClick();
        QCOMPARE(reopened, 1);
        QCOMPARE(w.visibleTab(), TabId::Kb);
        timetable::TimetableState& again = *f.session().timetable();
        QCOMPARE(again.temporary().TmpKbId, 2);
        QCOMPARE(again.first(1, tue3), r);
        QCOMPARE(again.first(1, mon1), timetable::kNone);
        QCOMPARE(again.Renke_B(1, tue3), timetable::kNone);  // the base is the permanent timetable
        QCOMPARE(child<QLineEdit>(tab, "edtChnName")->text(), QString("王老师外出"));
        QCOMPARE(from->date(), start);
        QCOMPARE(to->date(), end);
        QVERIFY(child<QCheckBox>(tab, "chkChnTime")->isChecked());
        // In class 1 the moved slot shows imgChnTea. Monday 1 is empty, and Monday 2, which was
        // untouched, shows the normal picture.
        tab->showClass(1);
        QCOMPARE(tab->grid()->cellPicture(tue3), timetable::Picture::imgChnTea);
        QCOMPARE(tab->grid()->cellText(mon1), QString());  // emptied: an empty cell
        QCOMPARE(tab->grid()->cellPicture(m.slotOf(1, 2)), timetable::Picture::imgNor);
        auto* changed = child<QListWidget>(tab, "lvChnKe");
        // The change list names the class first, then the teacher.
        QCOMPARE(changed->count(), 2);
        QCOMPARE(changed->item(0)->text(), QString("1班"));
        QCOMPARE(changed->item(1)->text(), QString("王老师"));

        // A task derived from it lists nothing changed against its parent.
        test::whenModal([&](QDialog* d) {
            auto* tasks = qobject_cast<FrmNewTmpKb*>(d);
            QVERIFY(tasks);
            tasks->selectTask(2);
            child<QAction>(tasks, "mniNew2")->trigger();
        });
        w.btnCancelClick();
        QCOMPARE(w.visibleTab(), TabId::Kb);
        QCOMPARE(f.session().timetable()->temporary().ParentKbID, 2);
        QCOMPARE(f.session().timetable()->first(1, tue3), r);
        QCOMPARE(changed->count(), 0);
        // Unticking chkChnTime saves the task without a period. ifnull makes a null begintime read
        // as an empty string.
        child<QCheckBox>(tab, "chkChnTime")->setChecked(false);
        w.btnSaveClick();
        // The new task takes id 3, the default name, and parent 2.
        QCOMPARE(names(db), std::string("1:调课1:0;2:王老师外出:0;3:未命名调代任务:2;"));
        QCOMPARE(db.queryText("SELECT ifnull(begintime, '') FROM kechenbd_list WHERE tmpkbid=3").value_or("?"),
                 std::string(""));

        // Leaving the window ("返回") stays on the home page; step 6 is the permanent timetable again.
        test::whenModal([](QDialog* d) { QTest::mouseClick(child<QPushButton>(d, "btnClose"), Qt::LeftButton); });
        w.btnCancelClick();
        QCOMPARE(w.visibleTab(), TabId::Home);
        QCOMPARE(f.session().view().KbOpenMode, 0);
        // Step 6 loads the permanent timetable. The save touched only the task, so class 1 is
        // locked and `r` is back at Monday 1.
        w.enterStep(6);
        QVERIFY(!child<QWidget>(tab, "pnlTmpKbTime")->isVisible());
        QVERIFY(f.session().timetable()->BanLocked(1));
        QCOMPARE(f.session().timetable()->first(1, mon1), r);
    }

    void treeClicksHoverAndDoubleClick() {
        AppFixture f;
        // Tasks 2 and 3 both build on task 1, so the tree branches after task 1.
        QVERIFY(f.start(tasksFile(f, true, {"1|调课1|2026-09-01|2026-09-30|0", "2|调课2|||1", "3|调课3|2026-09-07|2026-09-08|1"})));
        auto& w = f.window();
        w.show();
        QVERIFY(withTasks(f, [&](FrmNewTmpKb* d) {
            versions::ui::TaskTreeView* tree = d->tree();
            QVERIFY(tree->isVisible());
            // 2 beside 1, 3 on the row below.
            const QRect one = tree->iconRect(1), two = tree->iconRect(2), three = tree->iconRect(3);
            QCOMPARE(two.top(), one.top());
            QVERIFY(two.left() > one.left());
            QVERIFY(three.top() > one.top());
            QCOMPARE(three.left(), two.left());

            QTest::mouseClick(tree, Qt::LeftButton, {}, two.center());
            QCOMPARE(d->selectedTask(), 2);
            QCOMPARE(tree->selected(), 2);
            // The empty background clears the selection.
            QTest::mouseClick(tree, Qt::LeftButton, {}, QPoint(two.right() + 30, three.bottom() + 40));
            QCOMPARE(d->selectedTask(), 0);
            QCOMPARE(tree->selected(), 0);
            QVERIFY(!child<QPushButton>(d, "btnOpen")->isEnabled());

            // The mouse moving over the tree, as the window system delivers it.
            auto moveTo = [tree](QPoint at) {
                QMouseEvent move(QEvent::MouseMove, at, tree->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(tree, &move);
            };
            moveTo(three.center());
            QVERIFY(tree->hint()->isVisible());
            QCOMPARE(tree->hovered(), 3);
            // The hint shows task 3's period and its change date.
            QCOMPARE(tree->hint()->text(), QString("期限:2026年9月7日～9月8日\n修改:2026年8月20日"));
            moveTo(QPoint(three.right() + 40, three.bottom() + 45));
            QVERIFY(!tree->hint()->isVisible());
            QCOMPARE(tree->hovered(), 0);

            // Double clicking task 3 opens it and closes the window, so withTasks has nothing left
            // to reject.
            QTest::mouseDClick(tree, Qt::LeftButton, {}, three.center());
        }));
        QCOMPARE(w.visibleTab(), TabId::Kb);
        QCOMPARE(f.session().timetable()->temporary().TmpKbId, 3);
        QCOMPARE(f.session().timetable()->temporary().ParentKbID, 1);
        // 退回 opens the task window again; rejecting it leaves the home page in view.
        test::whenModal([](QDialog* d) { d->reject(); });
        w.btnCancelClick();
        QCOMPARE(w.visibleTab(), TabId::Home);
    }
};

QTEST_MAIN(TemporaryTasksTest)
#include "temporary_tasks_test.moc"
