/*
 * Widget listing the recent data files from DataFileManager, with buttons and a context menu that
 * call the manager and then rebuild the list. Each row keeps its full path under Qt::UserRole and
 * whether the file exists under UserRole+1; selection lookups and double clicks read these values,
 * not the displayed text. The panel never opens a file itself: it emits openRequested or
 * historyRequested for its owner, and interacted on any click so the owner can stop a countdown.
 */
#include "app/data_file_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QAction>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/data_context.h"
#include "ui_base/desktop.h"
#include "session/data_file_manager.h"
#include "session/session.h"

namespace karvela::app {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

DataFilePanel::DataFilePanel(DataContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName("pnlDataFiles");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    list_ = new QTreeWidget(this);
    list_->setObjectName("lvFiles");
    list_->setHeaderLabels({"序号", "数据文件列表 (双击登录)", "备注"});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The number and note columns fit their content, and the path column takes the remaining
    // width.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // The filter is installed on the viewport, because that is where mouse presses on the rows
    // arrive.
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const char* name, const char* caption, void (DataFilePanel::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Not auto-default, so Enter reaches the owning dialog's default button instead of these.
        b->setAutoDefault(false);
        // interacted is connected before the button's own slot, so it is emitted first.
        connect(b, &QPushButton::clicked, this, &DataFilePanel::interacted);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    addButton("btnNew", "新建(&N)", &DataFilePanel::btnNewClick);
    addButton("btnBrowse", "浏览(&O)...", &DataFilePanel::btnBrowseClick);
    addButton("btnCopy", "复制(&C)", &DataFilePanel::btnCopyClick);
    addButton("btnClearList", "清除文件列表(&D)", &DataFilePanel::btnClearListClick);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        emit interacted();
        // A missing file cannot be opened.
        if (item && item->data(0, Qt::UserRole + 1).toBool()) emit openRequested(item->data(0, Qt::UserRole).toString());
    });
    installMenu();
    refresh();
}

bool DataFilePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) emit interacted();
    // The event is passed on unchanged; the filter only observes presses.
    return QWidget::eventFilter(watched, event);
}

void DataFilePanel::refresh() {
    // The selection is remembered by path, because clear() deletes every item and row numbers can
    // shift.
    const QString keep = selectedPath();
    list_->clear();
    int n = 0;
    for (const auto& e : context_.files().entries()) {
        auto* item = new QTreeWidgetItem(list_);
        // Rows are numbered from 1 in the manager's order.
        item->setText(0, QString::number(++n));
        item->setText(1, q(e.path));
        item->setText(2, q(e.note));
        item->setToolTip(1, q(e.path));
        item->setData(0, Qt::UserRole, q(e.path));
        item->setData(0, Qt::UserRole + 1, e.exists);
        // A row that carries a note gets its note column drawn in red.
        if (!e.note.empty()) item->setForeground(2, QColor(0xb0, 0x3a, 0x2e));
    }
    if (!keep.isEmpty()) selectPath(keep);
}

QString DataFilePanel::selectedPath() const {
    auto* item = list_->currentItem();
    // currentItem can stay set while nothing is selected, so both are checked. An empty string
    // means no selection.
    return item && item->isSelected() ? item->data(0, Qt::UserRole).toString() : QString();
}

int DataFilePanel::selectedRow() const {
    auto* item = list_->currentItem();
    return item && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
}

void DataFilePanel::selectRow(int row) {
    if (auto* item = list_->topLevelItem(row)) {
        list_->setCurrentItem(item);
        item->setSelected(true);
    }
}

void DataFilePanel::selectPath(const QString& path) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->data(0, Qt::UserRole).toString() == path) return selectRow(i);
}

void DataFilePanel::btnNewClick() {
    const Result<std::string> path = context_.files().newFile();
    // Any refusal is shown, but the list is rebuilt either way, and the new file is selected only
    // on success.
    showIfRefused(context_.session().prompter(), path.status());
    refresh();
    if (path) selectPath(q(*path));
}

void DataFilePanel::btnBrowseClick() {
    const Result<std::string> path = context_.files().chooseDataFile(session::kEmergencyRefusalLogin);
    // showIfRefused returns true when nothing was refused, so only a real choice is passed on to
    // the owner.
    if (showIfRefused(context_.session().prompter(), path.status())) emit openRequested(q(*path));
}

void DataFilePanel::btnCopyClick() {
    // With no selection, an empty path is passed to copyFile, and the returned status decides what
    // is shown.
    const Result<std::string> path = context_.files().copyFile(selectedPath().toStdString());
    showIfRefused(context_.session().prompter(), path.status());
    refresh();
    if (path) selectPath(q(*path));
}

void DataFilePanel::btnClearListClick() {
    if (context_.files().clearList()) refresh();
}

void DataFilePanel::installMenu() {
    // The menu's commands live on the list (its context menu), acting on the selection.
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto add = [this](const char* name, const char* caption) {
        auto* a = new QAction(caption, list_);
        a->setObjectName(name);
        list_->addAction(a);
        return a;
    };
    QAction* showDir = add("mniShowDir", "显示该文件目录");
    QAction* remove = add("mniRemoveEntry", "移除该文件记录");
    QAction* history = add("mniShowHistory", "显示自动备份镜像...");
    connect(showDir, &QAction::triggered, this, [this] {
        emit interacted();
        if (!selectedPath().isEmpty()) ui_base::showInFileManager(selectedPath());
    });
    connect(remove, &QAction::triggered, this, [this] {
        emit interacted();
        if (selectedPath().isEmpty()) return;
        context_.files().removeEntry(selectedPath().toStdString());
        refresh();
    });
    connect(history, &QAction::triggered, this, [this] {
        emit interacted();
        // With nothing selected, the history of the session's current file is shown instead. If
        // that path is also empty, nothing is emitted.
        const QString file = selectedPath().isEmpty() ? q(context_.session().currentFile()) : selectedPath();
        if (!file.isEmpty()) emit historyRequested(file);
    });
}

}  // namespace karvela::app
