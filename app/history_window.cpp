/*
 * Dialog listing the history copies of one data file, taken from HistoryCopies::list and capped by
 * the Backups copy limit. Each row stores the copy path under Qt::UserRole and its write time
 * under kTimeRole. Delete and clear remove files and rebuild the list. Open and browse fill
 * chosenCopy_ and temporaryPath_ and accept, leaving the actual opening to the caller. The
 * settings button can change the limit, after which the list is read again.
 */
#include "app/history_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/auto_back_dialog.h"
#include "app/data_context.h"
#include "ui_base/elided_label.h"
#include "session/session.h"
#include "store/file_ops.h"
#include "store/history_copies.h"

namespace karvela::app {

using store::HistoryCopies;

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
// Role that holds each copy's write time, which is needed later to name the temporary file.
constexpr int kTimeRole = Qt::UserRole + 1;
}  // namespace

FrmHistoryBack::FrmHistoryBack(DataContext& context, const QString& dataFile, QWidget* parent)
    : QDialog(parent), context_(context), dataFile_(dataFile) {
    setObjectName("FrmHistoryBack");
    setWindowTitle("自动备份镜像列表");
    resize(720, 420);
    auto* layout = new QVBoxLayout(this);
    // A long path is shortened in the middle (the whole path in its tip) rather
    // than widening the window past a small screen.
    auto* source = new ui_base::ElidedLabel(this);
    source->setText("源文件:" + dataFile);
    source->setToolTip(dataFile);
    source->setObjectName("lblSource");
    layout->addWidget(source);

    list_ = new QTreeWidget(this);
    list_->setObjectName("lvHistory");
    list_->setHeaderLabels({"序号", "镜像创建时间", "镜像文件"});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const char* name, const char* caption, void (FrmHistoryBack::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        // updateButtons finds these buttons again by object name, so the names set here must stay
        // in step with it.
        return b;
    };
    addButton("btnOpenCopy", "打开镜像", &FrmHistoryBack::btnOpenCopyClick);
    addButton("btnDeleteCopy", "删除镜像", &FrmHistoryBack::btnDeleteCopyClick);
    addButton("btnClearCopies", "清空所有镜像", &FrmHistoryBack::btnClearCopiesClick);
    addButton("btnBrowseOther", "浏览其他..", &FrmHistoryBack::btnBrowseOtherClick);
    addButton("btnSetting", "设置", &FrmHistoryBack::btnSettingClick);
    buttons->addStretch();
    auto* close = new QPushButton("关闭", this);
    close->setObjectName("btnClose");
    // Close rejects, so chosenCopy_ and temporaryPath_ stay empty for the caller.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // A double click does the same as the open button.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &FrmHistoryBack::btnOpenCopyClick);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &FrmHistoryBack::updateButtons);
    refresh();
}

void FrmHistoryBack::refresh() {
    list_->clear();
    int n = 0;
    // The copy limit is passed in, so at most that many copies are listed.
    const auto copies = HistoryCopies::list(dataFile_.toStdString(), context_.backups().autoBackNum);
    for (const auto& c : copies) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::number(++n));
        item->setText(1, q(HistoryCopies::formatTime(c.written)));
        item->setText(2, q(c.path));
        item->setToolTip(2, q(c.path));
        item->setData(0, Qt::UserRole, q(c.path));
        item->setData(0, kTimeRole, static_cast<qlonglong>(c.written));
    }
    // The first row is selected so open and delete work at once. With no rows, updateButtons
    // disables all three action buttons.
    if (list_->topLevelItemCount() > 0) {
        list_->setCurrentItem(list_->topLevelItem(0));
        list_->topLevelItem(0)->setSelected(true);
    }
    updateButtons();
}

QString FrmHistoryBack::selectedCopy() const {
    auto* item = list_->currentItem();
    return item && item->isSelected() ? item->data(0, Qt::UserRole).toString() : QString();
}

void FrmHistoryBack::updateButtons() {
    const bool selected = !selectedCopy().isEmpty();
    findChild<QPushButton*>("btnOpenCopy")->setEnabled(selected);
    findChild<QPushButton*>("btnDeleteCopy")->setEnabled(selected);
    findChild<QPushButton*>("btnClearCopies")->setEnabled(list_->topLevelItemCount() > 0);
}

void FrmHistoryBack::btnOpenCopyClick() {
    auto* item = list_->currentItem();
    if (!item || !item->isSelected()) return;
    chosenCopy_ = item->data(0, Qt::UserRole).toString();
    // The time was stored as a qlonglong and is turned back into a time_t to build the temporary
    // name.
    const auto written = static_cast<std::time_t>(item->data(0, kTimeRole).toLongLong());
    temporaryPath_ = q(HistoryCopies::temporaryNameFor(dataFile_.toStdString(), written));
    accept();
}

void FrmHistoryBack::btnDeleteCopyClick() {
    const QString copy = selectedCopy();
    if (copy.isEmpty()) return;
    // The file is removed without asking, and the list is then read again.
    store::removeFile(copy.toStdString());
    refresh();
}

void FrmHistoryBack::btnClearCopiesClick() {
    if (list_->topLevelItemCount() == 0) return;
    const Button answer = context_.session().prompter().ask(
        "确定清空所有镜像吗？", "确定清空该文件的所有自动备份镜像吗？\r\n（清空列表同时会删除镜像文件。数据无价，请慎重）",
        {Button::Ok, Button::Cancel}, Button::Cancel);
    if (answer != Button::Ok) return;
    // Only the copies shown in the list are removed, and the list is then read again.
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        store::removeFile(list_->topLevelItem(i)->data(0, Qt::UserRole).toString().toStdString());
    refresh();
}

void FrmHistoryBack::btnBrowseOtherClick() {
    auto chosen = context_.session().prompter().chooseFile(
        "打开其他自动备份镜像...", "排课自动备份镜像 (*.backkvx)", false,
        HistoryCopies::folderFor(dataFile_.toStdString()));
    // A cancelled or empty choice leaves the window open.
    if (!chosen || chosen->empty()) return;
    chosenCopy_ = q(*chosen);
    // A browsed copy's temporary name is built from the chosen path alone, not from a stored row
    // time.
    temporaryPath_ = q(HistoryCopies::browsedTemporaryName(*chosen));
    accept();
}

void FrmHistoryBack::btnSettingClick() {
    FrmAutoBackNum dialog(context_, this);
    // Only an accepted change re-reads the list, which the new limit can lengthen or shorten.
    if (dialog.exec() == QDialog::Accepted) refresh();
}

}  // namespace karvela::app
