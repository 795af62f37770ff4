/*
 * Runs the "开始临时调代课" window. The static open() checks that a timetable exists before showing it
 * modally. The constructor builds the buttons, the two views of the same task list and the signal
 * wiring. rebuild() reloads tasks_ from the database and refills both views, and selectTask() is
 * the one place that moves the selection across both views and the buttons. The commands ask their
 * questions, call tables_ for any change and refill the list. Choosing a task goes through
 * chooseTask(), which writes the choice into the session's view settings before accept().
 */
#include "versions/ui/frm_new_tmp_kb.h"

#include <QAction>
#include <algorithm>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "session/session.h"
#include "store/database.h"
#include "ui_base/app_paths.h"
#include "ui_base/desktop.h"
#include "versions/task_tree.h"
#include "versions/ui/task_tree_view.h"

namespace karvela::versions::ui {

namespace {

// Turns a std::string into a QString for the item texts.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The data roles on column 0 of each lvKb row that hold the task id and its parent id;
// selectedTask() and selectTask() read the id back from here rather than from the row number.
constexpr int kIdRole = Qt::UserRole, kParentRole = Qt::UserRole + 1;

}  // namespace

bool FrmNewTmpKb::open(session::Session& session, QWidget* parent) {
    // Without a database there is nothing to list, so the window is not opened and open() reports
    // false as if nothing were chosen.
    if (!session.db()) return false;
    try {
        if (session.db()->rowCount("kechenbd") == 0) {
            session.prompter().inform("提示", kNoTimetableForTasks);
            return false;
        }
    } catch (const std::exception& e) {
        // A failing row count is shown as an error and also counts as "nothing chosen".
        session.prompter().inform("提示", e.what(), Severity::Error);
        return false;
    }
    FrmNewTmpKb dialog(session, parent);
    return dialog.exec() == QDialog::Accepted;
}

FrmNewTmpKb::FrmNewTmpKb(session::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), tables_(session) {
    setObjectName("FrmNewTmpKb");
    setWindowTitle("开始临时调代课");

    auto* top = new QHBoxLayout;
    // Every top-row button gets the dialog as event filter so eventFilter() can put its hint in
    // the status line. Auto-default is off so that Enter does not press a button.
    auto button = [this, top](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->installEventFilter(this);
        top->addWidget(b);
    };
    button(btnNew_, "btnNew", "开始调代课");
    newMenu_ = new QMenu(btnNew_);
    newMenu_->setObjectName("pmNew");
    mniNew1_ = newMenu_->addAction("以\"原始课表\"为基础");
    mniNew1_->setObjectName("mniNew1");
    mniNew2_ = newMenu_->addAction("以\"所选任务\"为基础");
    mniNew2_->setObjectName("mniNew2");
    // With the menu attached, btnNew only drops down its two items; it is not connected to a
    // command of its own.
    btnNew_->setMenu(newMenu_);
    button(btnOpen_, "btnOpen", "打开");
    button(btnReName_, "btnReName", "改名");
    button(btnCopy_, "btnCopy", "克隆");
    button(btnDel_, "btnDel", "删除");
    button(btnDelAll_, "btnDelAll", "全删");
    top->addStretch(1);
    rb1_ = new QRadioButton("显示流程图表", this);
    rb1_->setObjectName("rb1");
    rb2_ = new QRadioButton("显示详细表格", this);
    rb2_->setObjectName("rb2");
    top->addWidget(rb1_);
    top->addWidget(rb2_);
    top->addSpacing(12);
    button(btnHelp_, "btnHelp", "帮助");
    button(btnClose_, "btnClose", "返回");

    views_ = new QStackedWidget(this);
    scrlbx1_ = new QScrollArea(views_);
    scrlbx1_->setObjectName("scrlbx1");
    // The scroll area keeps the tree view at its own size and scrolls it instead of shrinking it
    // to fit.
    scrlbx1_->setWidgetResizable(false);
    scrlbx1_->setBackgroundRole(QPalette::Base);
    tree_ = new TaskTreeView(scrlbx1_);
    tree_->installEventFilter(this);
    scrlbx1_->setWidget(tree_);
    lvKb_ = new QTreeWidget(views_);
    lvKb_->setObjectName("lvKb");
    lvKb_->setRootIsDecorated(false);
    lvKb_->setUniformRowHeights(true);
    lvKb_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvKb_->setHeaderLabels({"序号", "调代任务名称", "调代期限", "上次修改时间", "调代基础"});
    lvKb_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lvKb_->header()->setStretchLastSection(true);
    // The filter goes on the viewport because the mouse enters and leaves the viewport, not the
    // tree widget around it.
    lvKb_->viewport()->installEventFilter(this);
    views_->addWidget(scrlbx1_);
    views_->addWidget(lvKb_);

    auto* note = new QLabel("说明:\n1.临时调代课保存后，不会影响原始课表；\n2.如果保存了调课结果，并设置了调代期限，调代变动可自动计入工作量。",
                            this);
    note->setObjectName("lblNote");
    note->setStyleSheet("color: #305080;");
    status_ = new QLabel(kDefaultTaskStatus, this);
    status_->setObjectName("stbStatus");
    status_->setFrameShape(QFrame::StyledPanel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(views_, 1);
    layout->addWidget(note);
    layout->addWidget(status_);
    resize(860, 560);

    connect(mniNew1_, &QAction::triggered, this, &FrmNewTmpKb::newFromOriginal);
    connect(mniNew2_, &QAction::triggered, this, &FrmNewTmpKb::newFromSelected);
    connect(btnOpen_, &QPushButton::clicked, this, &FrmNewTmpKb::openSelected);
    connect(btnReName_, &QPushButton::clicked, this, &FrmNewTmpKb::renameSelected);
    connect(btnCopy_, &QPushButton::clicked, this, &FrmNewTmpKb::cloneSelected);
    connect(btnDel_, &QPushButton::clicked, this, &FrmNewTmpKb::deleteSelected);
    connect(btnDelAll_, &QPushButton::clicked, this, &FrmNewTmpKb::deleteAll);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp_, &QPushButton::clicked, this, [this] {
        const QString page = ui_base::AppPaths::helpDir() + "/tmpkb.html";
        if (!QFileInfo::exists(page)) {
            session_.prompter().inform("提示", "此页面暂无帮助说明。");
            return;
        }
        ui_base::openUrl(QUrl::fromLocalFile(page));
    });
    // rb1 and rb2 share a parent and are auto-exclusive, so this one connection covers both:
    // checking rb2 unchecks rb1 and shows the table.
    connect(rb1_, &QRadioButton::toggled, this, [this](bool on) { showView(on); });
    // While rebuild() or selectTask() fill or select rows, filling_ mutes this handler. Otherwise
    // it mirrors a click in the table into the tree view and the buttons.
    connect(lvKb_, &QTreeWidget::currentItemChanged, this, [this] {
        if (filling_) return;
        tree_->setSelected(selectedTask());
        updateButtons();
    });
    connect(lvKb_, &QTreeWidget::itemDoubleClicked, this, [this] { openSelected(); });
    // Selection and double clicks in the tree view are routed through selectTask(), so the table
    // row follows and the buttons update.
    connect(tree_, &TaskTreeView::clicked, this, [this](int id) { selectTask(id); });
    connect(tree_, &TaskTreeView::doubleClicked, this, [this](int id) {
        selectTask(id);
        openSelected();
    });

    // Checking rb1 emits toggled(true), which shows the tree before the first rebuild. The first
    // selection is the task the view settings last named.
    rb1_->setChecked(true);
    rebuild(session_.view().TmpKbId);
}

// The cast gives the two pointer types of the conditional a common type.
void FrmNewTmpKb::showView(bool asTree) { views_->setCurrentWidget(asTree ? static_cast<QWidget*>(scrlbx1_) : lvKb_); }

void FrmNewTmpKb::rebuild(int id) {
    tasks_.clear();
    try {
        // tasks_ was cleared before the read, so a failing read leaves both views empty and the
        // error shown.
        tasks_ = listTasks(*session_.db());
    } catch (const std::exception& e) {
        session_.prompter().inform("提示", e.what(), Severity::Error);
    }
    filling_ = true;
    lvKb_->clear();
    // Finds the parent's name for the "调代基础" column; a parent id not in the list also shows as
    // "原始课表".
    auto nameOf = [this](int parent) -> std::string {
        for (const TaskInfo& t : tasks_)
            if (t.id == parent) return t.name;
        return "原始课表";
    };
    int n = 0;
    for (const TaskInfo& t : tasks_) {
        auto* item = new QTreeWidgetItem(lvKb_);
        // The "序号" column is the position in listTasks() order (1, 2, 3, …), not the task id.
        item->setText(0, QString::number(++n));
        item->setText(1, q(t.name));
        item->setText(2, q(periodText(t)));
        item->setText(3, q(dayText(t.changed)));
        item->setText(4, q(t.parent < 1 ? std::string("原始课表") : nameOf(t.parent)));
        item->setData(0, kIdRole, t.id);
        item->setData(0, kParentRole, t.parent);
    }
    tree_->setTasks(tasks_);
    filling_ = false;
    // The task that was open, else the last row.
    if (id < 1 || std::none_of(tasks_.begin(), tasks_.end(), [id](const TaskInfo& t) { return t.id == id; }))
        id = tasks_.empty() ? 0 : tasks_.back().id;
    // An id of 0 or one not listed falls back to the last task, or to 0 when the list is empty.
    // For example, if tasks 5, 7 and 9 are listed and id is 3, then 9 is selected.
    selectTask(id);
}

int FrmNewTmpKb::selectedTask() const {
    QTreeWidgetItem* item = lvKb_->currentItem();
    // A current item that is not selected counts as no selection. Every command checks for an id
    // below 1 before acting.
    return item && item->isSelected() ? item->data(0, kIdRole).toInt() : 0;
}

void FrmNewTmpKb::selectTask(int id) {
    filling_ = true;
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < lvKb_->topLevelItemCount(); ++i)
        if (lvKb_->topLevelItem(i)->data(0, kIdRole).toInt() == id) found = lvKb_->topLevelItem(i);
    if (found) {
        lvKb_->setCurrentItem(found);
        lvKb_->scrollToItem(found);
    } else {
        lvKb_->setCurrentItem(nullptr);
        lvKb_->clearSelection();
    }
    filling_ = false;
    // The tree is set here directly because filling_ kept the table's change handler from doing
    // it. An id not found clears the tree's selection as well.
    tree_->setSelected(found ? id : 0);
    updateButtons();
}

void FrmNewTmpKb::updateButtons() {
    const bool chosen = selectedTask() > 0;
    // Everything that acts on one task needs a selection; "全删" needs only some task listed, and
    // "以原始课表为基础" is always available.
    for (QPushButton* b : {btnOpen_, btnCopy_, btnDel_, btnReName_}) b->setEnabled(chosen);
    mniNew2_->setEnabled(chosen);
    btnDelAll_->setEnabled(!tasks_.empty());
}

void FrmNewTmpKb::chooseTask(int id, int parent) {
    session::ViewSettings& view = session_.view();
    // An id of 0 means a new task. The parent is the task it starts from, with 0 meaning the
    // original timetable. The caller reads these settings after the Accepted result.
    view.KbOpenMode = 1;
    view.TmpKbId = id;
    view.ParentKbID = parent;
    accept();
}

void FrmNewTmpKb::newFromOriginal() {
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    // The question is only asked when tasks already exist; Cancel keeps the window open.
    if (!tasks_.empty() &&
        session_.prompter().ask("新建调课任务", "已存在调课记录，您确定要重新从“原始课表”调起吗？",
                                {Button::Ok, Button::Cancel}, Button::Ok) != Button::Ok)
        return;
    chooseTask(0, 0);
}

void FrmNewTmpKb::newFromSelected() {
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    const int parent = selectedTask();
    if (parent < 1) return;
    chooseTask(0, parent);
}

void FrmNewTmpKb::openSelected() {
    const int id = selectedTask();
    if (id < 1) {
        session_.prompter().inform("提示", "请选择要打开的调代课任务。");
        return;
    }
    int parent = 0;
    for (const TaskInfo& t : tasks_)
        if (t.id == id) parent = t.parent;
    chooseTask(id, parent);
}

void FrmNewTmpKb::renameSelected() {
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    const int id = selectedTask();
    if (id < 1) return;
    std::string current;
    for (const TaskInfo& t : tasks_)
        if (t.id == id) current = t.name;
    const auto name = session_.prompter().askText("重命名", "调课任务名称：", current);
    // An empty optional means the user cancelled the name dialog.
    if (!name) return;
    Result<bool> renamed = tables_.rename(id, *name);
    if (!showIfRefused(session_.prompter(), renamed.status())) return;
    // The list is refilled only when the core reports the rename as done; a refusal was already
    // shown by showIfRefused().
    if (*renamed) rebuild(id);
}

void FrmNewTmpKb::cloneSelected() {
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    const int id = selectedTask();
    if (id < 1) return;
    Result<int> clone = tables_.clone(id);
    if (!showIfRefused(session_.prompter(), clone.status())) return;
    // The clone is selected once the list is refilled.
    rebuild(*clone);
}

void FrmNewTmpKb::deleteSelected() {
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    const int id = selectedTask();
    if (id < 1) return;
    if (session_.prompter().ask("删除调课任务", "确定要删除该调课任务吗？", {Button::Ok, Button::Cancel},
                                Button::Cancel) != Button::Ok)
        return;
    // The row that takes its place, or the one before when it was the last.
    const int row = lvKb_->indexOfTopLevelItem(lvKb_->currentItem());
    if (!showIfRefused(session_.prompter(), tables_.remove(id))) return;
    rebuild(0);
    const int rows = lvKb_->topLevelItemCount();
    // rebuild(0) has selected the last row, so the selection is moved back to the old index,
    // clamped to the new count. For example, deleting index 3 of 4 rows leaves 3 rows and selects
    // index min(3, 2) = 2, the row before.
    selectTask(rows == 0 ? 0 : lvKb_->topLevelItem(std::min(row, rows - 1))->data(0, kIdRole).toInt());
}

void FrmNewTmpKb::deleteAll() {
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    Prompter& p = session_.prompter();
    // Two separate confirmations are needed before every task is removed; declining either one
    // removes nothing.
    if (!p.askYesNo("清除数据", "确认要清除所有临时调课数据吗？")) return;
    if (!p.askYesNo("请慎重", "若未备份，清除后是不可恢复的，真的要清除吗？")) return;
    if (!showIfRefused(p, tables_.removeAll())) return;
    rebuild(0);
}

bool FrmNewTmpKb::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        const char* text = kDefaultTaskStatus;
        if (watched == btnNew_) text = "新建一个调代课任务，以原始课程表或原有任务为基础，进行调课。";
        else if (watched == btnOpen_) text = "打开一个历史调代课任务，可继续调课、修改课表名称、修改期限。";
        else if (watched == btnCopy_) text = "克隆一个与正选择着的任务一模一样的调代任务。";
        else if (watched == btnDel_) text = "删除正选择着的调代课任务。";
        else if (watched == btnClose_) text = "返回主界面。";
        else if (watched == tree_ || watched == lvKb_->viewport()) text = "双击任务名称，可以打开调课任务。";
        // Widgets with no hint of their own, such as "改名", "全删" and "帮助", show the default status
        // text.
        status_->setText(text);
    } else if (event->type() == QEvent::Leave) {
        status_->setText(kDefaultTaskStatus);
    }
    // The event is passed on rather than consumed, so the watched widgets still get their enter
    // and leave events.
    return QDialog::eventFilter(watched, event);
}

}  // namespace karvela::versions::ui
