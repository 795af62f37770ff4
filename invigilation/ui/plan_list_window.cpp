/*
 * Lists the stored invigilation plans and opens the plan window for one of them. openInvigilation
 * reloads the school data, stops with a message when basic data is missing, and otherwise runs
 * FrmJianKaoList modally with the window setup callback. Opening or creating a plan hands that
 * callback on to FrmJianKaoAdd::open and then closes the list. Rows come from PlanStore with each
 * plan's id in a hidden column, which every command reads back. Changing commands first check
 * session.canModify() and report any refusal through showIfRefused.
 */
#include "invigilation/ui/plan_list_window.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "invigilation/plan_store.h"
#include "invigilation/ui/plan_window.h"
#include "invigilation/ui/sheet_dialogs.h"
#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "ui_base/app_paths.h"
#include "ui_base/desktop.h"

namespace karvela::invigilation::ui {

namespace {

// The hidden fifth column holds the plan id. Commands read it from there rather than using the row
// number.
constexpr int kIdColumn = 4;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The returned setup fills the window's import and export hooks. It captures session by reference,
// so the session must outlive every window it sets up. A completed import marks the window changed
// and rebuilds its grid.
PlanWindowSetup sheetDialogs(session::Session& session) {
    return [&session](FrmJianKaoAdd& window) {
        window.importData = [&session](FrmJianKaoAdd& w) {
            ImportDialog dialog(w.plan(), w.model(), session.prompter(), &w);
            QObject::connect(&dialog, &ImportDialog::imported, &w, [&w] {
                w.markChanged();
                w.createGrid();
            });
            dialog.exec();
        };
        window.exportData = [&session](FrmJianKaoAdd& w) {
            ExportDialog dialog(w.plan(), w.model(), session.prompter(), &w);
            dialog.exec();
        };
    };
}

void openInvigilation(session::Session& session, QWidget* parent, PlanWindowSetup setup) {
    store::Database* db = session.db();
    if (!db) return;
    model::SchoolModel& m = session.model();
    try {
        // The school data is read again on every opening. If the load throws, the error text is
        // shown and no list opens.
        model::actLoadTeaDataExecute(*db, m);
    } catch (const std::exception& e) {
        session.prompter().inform("提示", e.what(), Severity::Error);
        return;
    }
    // If any of these three counts is below 1, opening stops with kNeedBasicData.
    if (m.MaxBanID < 1 || m.KemuOldNum < 1 || m.RenKeNum < 1) {
        session.prompter().inform("提示", kNeedBasicData);
        return;
    }
    FrmJianKaoList list(session, parent);
    list.setupPlanWindow = std::move(setup);
    list.exec();
}

FrmJianKaoList::FrmJianKaoList(session::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), lv_(new QTreeWidget(this)), status_(new QLabel(this)), menu_(new QMenu(this)) {
    setObjectName("FrmJianKaoList");
    setWindowTitle("监考表");
    resize(640, 420);

    lv_->setObjectName("lvList");
    lv_->setColumnCount(5);
    lv_->setHeaderLabels({"序号", "监考表名称", "创建时间", "修改时间", "id"});
    lv_->setColumnHidden(kIdColumn, true);
    lv_->setRootIsDecorated(false);
    lv_->setAllColumnsShowFocus(true);
    lv_->setMouseTracking(true);
    lv_->viewport()->setMouseTracking(true);
    lv_->header()->resizeSection(0, 50);
    lv_->header()->resizeSection(1, 260);
    lv_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewport's enter, move and leave events drive the status line in eventFilter().
    lv_->viewport()->installEventFilter(this);
    connect(lv_, &QTreeWidget::itemSelectionChanged, this, &FrmJianKaoList::updateButtons);
    connect(lv_, &QTreeWidget::itemDoubleClicked, this, [this] { openPlan(); });
    connect(lv_, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { menu_->exec(lv_->viewport()->mapToGlobal(p)); });

    auto* buttons = new QVBoxLayout;
    // Each table row names a button, its slot, and whether it needs a selected row. Buttons that
    // need one are collected in rowButtons_ so updateButtons() can enable them together.
    const struct {
        const char* name;
        const char* text;
        void (FrmJianKaoList::*run)();
        bool needsRow;
    } commands[] = {{"btnNew", "新建监考表", &FrmJianKaoList::newPlan, false},
                    {"btnOpen", "打开", &FrmJianKaoList::openPlan, true},
                    {"btnRename", "改名", &FrmJianKaoList::renamePlan, true},
                    {"btnClone", "克隆", &FrmJianKaoList::clonePlan, true},
                    {"btnDelete", "删除", &FrmJianKaoList::deletePlan, true},
                    {"btnHelp", "帮助", &FrmJianKaoList::showHelp, false}};
    for (const auto& c : commands) {
        auto* b = new QPushButton(c.text, this);
        b->setObjectName(c.name);
        // Turning off autoDefault keeps a focused button from becoming the dialog's default for
        // the Enter key.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, c.run);
        buttons->addWidget(b);
        if (c.needsRow) rowButtons_ << b;
    }
    buttons->addStretch();
    auto* back = new QPushButton("返回", this);
    back->setObjectName("btnBack");
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(back);

    // The context menu repeats the row commands and the new command, but not help.
    const struct {
        const char* text;
        void (FrmJianKaoList::*run)();
        bool needsRow;
    } items[] = {{"新建", &FrmJianKaoList::newPlan, false},
                 {"打开", &FrmJianKaoList::openPlan, true},
                 {"改名", &FrmJianKaoList::renamePlan, true},
                 {"克隆", &FrmJianKaoList::clonePlan, true},
                 {"删除", &FrmJianKaoList::deletePlan, true}};
    for (const auto& it : items) {
        QAction* a = menu_->addAction(it.text);
        connect(a, &QAction::triggered, this, it.run);
        if (it.needsRow) rowActions_ << a;
    }

    status_->setObjectName("lblStatus");
    status_->setText(kListStatus);
    status_->setFrameShape(QFrame::StyledPanel);

    auto* body = new QHBoxLayout;
    body->addWidget(lv_, 1);
    body->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(body, 1);
    outer->addWidget(status_);

    reload();
}

// Rows are numbered from 1 in the order the store returns them. Without a database the list stays
// empty. Clearing the current item leaves the row commands disabled until a row is picked.
void FrmJianKaoList::reload() {
    lv_->clear();
    if (session_.db()) {
        PlanStore store(*session_.db());
        int n = 0;
        for (const PlanListRow& r : store.list()) {
            auto* item = new QTreeWidgetItem(
                lv_, {QString::number(++n), q(r.name), q(r.created), q(r.changed), QString::number(r.id)});
            (void)item;
        }
    }
    lv_->setCurrentItem(nullptr);
    updateButtons();
}

// Returns 0 for a row outside the list.
int FrmJianKaoList::planIdOf(int row) const {
    QTreeWidgetItem* item = lv_->topLevelItem(row);
    return item ? item->text(kIdColumn).toInt() : 0;
}

void FrmJianKaoList::updateButtons() {
    // A current item can also be unselected, so both conditions are required before row commands
    // are enabled.
    const bool row = lv_->currentItem() && lv_->currentItem()->isSelected();
    for (QPushButton* b : rowButtons_) b->setEnabled(row);
    for (QAction* a : rowActions_) a->setEnabled(row);
}

bool FrmJianKaoList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lv_->viewport()) {
        // While the mouse is over the rows, the status line shows a hint, or an empty-list hint
        // when there are no rows. Leaving restores the normal status. The event is still passed to
        // QDialog.
        if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)
            status_->setText(lv_->topLevelItemCount() == 0 ? kListEmptyHint : kListHint);
        else if (event->type() == QEvent::Leave)
            status_->setText(kListStatus);
    }
    return QDialog::eventFilter(watched, event);
}

void FrmJianKaoList::showPlan(int id, const QString& title) {
    // The plan window is parented to the list's own parent when it has one, because the list
    // closes right after through accept().
    FrmJianKaoAdd::open(session_, id, title, parentWidget() ? parentWidget() : this, setupPlanWindow);
    accept();
}

void FrmJianKaoList::newPlan() {
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    // Id 0 tells FrmJianKaoAdd::open to start a new plan.
    showPlan(0, "新建监考表");
}

void FrmJianKaoList::openPlan() {
    QTreeWidgetItem* item = lv_->currentItem();
    if (!item) return;
    showPlan(item->text(kIdColumn).toInt(), item->text(1));
}

void FrmJianKaoList::renamePlan() {
    QTreeWidgetItem* item = lv_->currentItem();
    if (!item || !session_.db()) return;
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    const std::string current = item->text(1).toStdString();
    const auto name = session_.prompter().askText("重命名", "监考表名称：", current);
    // A cancelled, empty or unchanged name does nothing. The row's text changes only after the
    // store has accepted the rename.
    if (!name || name->empty() || *name == current) return;
    PlanStore store(*session_.db());
    if (!showIfRefused(session_.prompter(), store.rename(item->text(kIdColumn).toInt(), *name))) return;
    item->setText(1, q(*name));
}

void FrmJianKaoList::clonePlan() {
    QTreeWidgetItem* item = lv_->currentItem();
    if (!item || !session_.db()) return;
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    PlanStore store(*session_.db());
    // The clone is stamped with today's day. Its temporary row is numbered one past the current
    // count and keeps the source's modification time.
    const int day = today();
    auto id = store.clone(item->text(kIdColumn).toInt(), day);
    if (!showIfRefused(session_.prompter(), id.status())) return;
    // Until the list is read again the new row reads the old name + "副本".
    auto* copy = new QTreeWidgetItem(lv_, {QString::number(lv_->topLevelItemCount() + 1), item->text(1) + "副本",
                                           q(dateText(day)), item->text(3), QString::number(*id)});
    lv_->setCurrentItem(copy);
    lv_->setFocus();
}

void FrmJianKaoList::deletePlan() {
    QTreeWidgetItem* item = lv_->currentItem();
    if (!item || !session_.db()) return;
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    // Asks for confirmation first, and removes the row only after the store has deleted the plan.
    // updateButtons() follows because the current item is gone.
    if (!session_.prompter().askOkCancel(kDeletePlanTitle, kDeletePlanQuestion)) return;
    PlanStore store(*session_.db());
    if (!showIfRefused(session_.prompter(), store.remove(item->text(kIdColumn).toInt()))) return;
    delete item;
    updateButtons();
}

void FrmJianKaoList::showHelp() {
    // Opens invigilation.html from the application's help folder as a local file URL.
    ui_base::openUrl(QUrl::fromLocalFile(ui_base::AppPaths::helpDir() + "/invigilation.html"));
}

}  // namespace karvela::invigilation::ui
