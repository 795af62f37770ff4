/*
 * A two-column tree lists the stored conditions, its hidden second column carrying each entry's
 * key, which every action reads back. reload rebuilds the tree from ConditionEditor::list and then
 * updates the buttons from the selection. Adding and editing both end in runDialog, which opens
 * FrmPaiOpt modally and, on acceptance, reloads, reselects the saved key and emits
 * conditionsChanged. Deleting removes all selected keys in one call and reloads whatever the
 * outcome.
 */
#include "conditions/ui/condition_list.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "conditions/ui/frm_pai_opt.h"
#include "session/session.h"

namespace karvela::conditions::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// The image of an entry by kind (0 period, 1 day, 2 teacher pair, 3 subject pair).
QIcon iconOf(const QStyle* style, ConditionKind kind) {
    // The default branch serves the subject pairs and any other kind.
    switch (kind) {
        case ConditionKind::Period: return style->standardIcon(QStyle::SP_FileDialogListView);
        case ConditionKind::Day: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
        case ConditionKind::TeacherPair: return style->standardIcon(QStyle::SP_DirHomeIcon);
        default: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    }
}
}  // namespace

ConditionList::ConditionList(session::Session& session, QWidget* parent) : QWidget(parent), session_(session) {
    setObjectName("pnlPaiItm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lvPaiItm_ = new QTreeWidget(this);
    lvPaiItm_->setObjectName("lvPaiItm");
    lvPaiItm_->setColumnCount(2);
    lvPaiItm_->setHeaderLabels({"自定义条件", ""});
    // The hidden column holds the key; keys(), editCondition, deleteConditions and runDialog match
    // entries by it.
    lvPaiItm_->setColumnHidden(1, true);
    lvPaiItm_->setRootIsDecorated(false);
    lvPaiItm_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With ActionsContextMenu the actions added below form the tree's right-click menu.
    lvPaiItm_->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(lvPaiItm_, 1);
    auto* row = new QHBoxLayout;
    btnAdd_ = new QPushButton("添加", this);
    btnAdd_->setObjectName("btnAddOpt");
    btnEdit_ = new QPushButton("编辑", this);
    btnEdit_->setObjectName("btnEditOpt");
    btnDel_ = new QPushButton("删除", this);
    btnDel_->setObjectName("btnDelOpt");
    for (auto* b : {btnAdd_, btnEdit_, btnDel_}) row->addWidget(b);
    row->addStretch();
    layout->addLayout(row);
    mniEdit_ = new QAction("编辑排课条件", lvPaiItm_);
    mniEdit_->setObjectName("mniEditOpt");
    mniDel_ = new QAction("删除排课条件", lvPaiItm_);
    mniDel_->setObjectName("mniDelOpt");
    lvPaiItm_->addAction(mniEdit_);
    lvPaiItm_->addAction(mniDel_);

    connect(btnAdd_, &QPushButton::clicked, this, &ConditionList::addCondition);
    connect(btnEdit_, &QPushButton::clicked, this, &ConditionList::editCondition);
    connect(mniEdit_, &QAction::triggered, this, &ConditionList::editCondition);
    connect(btnDel_, &QPushButton::clicked, this, &ConditionList::deleteConditions);
    connect(mniDel_, &QAction::triggered, this, &ConditionList::deleteConditions);
    connect(lvPaiItm_, &QTreeWidget::itemDoubleClicked, this, &ConditionList::editCondition);
    connect(lvPaiItm_, &QTreeWidget::itemSelectionChanged, this, &ConditionList::updateButtons);
    reload();
}

void ConditionList::reload() {
    lvPaiItm_->clear();
    // With no open file the list stays empty, and updateButtons still runs so the buttons disable.
    if (session_.isOpen()) {
        try {
            for (const ConditionEntry& e : ConditionEditor(session_).list()) {
                auto* item = new QTreeWidgetItem(lvPaiItm_, {q(e.caption), q(e.key)});
                item->setIcon(0, iconOf(style(), e.kind));
                item->setToolTip(0, q(e.caption));
            }
        } catch (const std::exception& e) {
            // A listing failure is shown as an error; items added before it stay in the tree.
            showIfRefused(session_.prompter(), refuse(e.what(), Severity::Error));
        }
    }
    updateButtons();
}

std::vector<std::string> ConditionList::keys() const {
    std::vector<std::string> out;
    for (int i = 0; i < lvPaiItm_->topLevelItemCount(); ++i)
        out.push_back(lvPaiItm_->topLevelItem(i)->text(1).toStdString());
    return out;
}

void ConditionList::updateButtons() {
    const bool selected = !lvPaiItm_->selectedItems().isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(btnEdit_), static_cast<QWidget*>(btnDel_)}) w->setEnabled(selected);
    mniEdit_->setEnabled(selected);
    mniDel_->setEnabled(selected);
}

void ConditionList::runDialog(const ConditionForm& form) {
    // A second request while the dialog is running is ignored.
    if (dialogOpen_) return;
    dialogOpen_ = true;
    FrmPaiOpt dialog(session_, form, window());
    // The hook sees the constructed dialog before exec shows it.
    if (beforeDialog) beforeDialog(dialog);
    const bool saved = dialog.exec() == QDialog::Accepted;
    // Cleared before the early return so a cancelled dialog does not block later ones.
    dialogOpen_ = false;
    if (!saved) return;
    reload();
    // Reselects the entry whose key equals the saved one; with no match nothing is made current.
    for (int i = 0; i < lvPaiItm_->topLevelItemCount(); ++i)
        if (lvPaiItm_->topLevelItem(i)->text(1).toStdString() == dialog.savedKey())
            lvPaiItm_->setCurrentItem(lvPaiItm_->topLevelItem(i));
    emit conditionsChanged();
}

void ConditionList::addCondition() {
    // A refusal from canModify is shown and nothing opens.
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    runDialog(ConditionForm{});
}

void ConditionList::editCondition() {
    // The current item counts only while selected; otherwise the first selected entry is edited,
    // and none selected does nothing.
    QTreeWidgetItem* item = lvPaiItm_->currentItem();
    if (!item || !item->isSelected()) {
        const auto selected = lvPaiItm_->selectedItems();
        if (selected.isEmpty()) return;
        item = selected.front();
    }
    auto form = ConditionEditor(session_).LoadPaiOpt(item->text(1).toStdString());
    // A failed load is shown and the list is rebuilt from the file instead of opening the dialog.
    if (!showIfRefused(session_.prompter(), form.isOk() ? Status::ok() : Status(form.refusal()))) {
        reload();
        return;
    }
    runDialog(*form);
}

void ConditionList::deleteConditions() {
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    std::vector<std::string> keys;
    for (int i = 0; i < lvPaiItm_->topLevelItemCount(); ++i)
        if (lvPaiItm_->topLevelItem(i)->isSelected()) keys.push_back(lvPaiItm_->topLevelItem(i)->text(1).toStdString());
    if (keys.empty()) return;
    // All selected keys go in one call; the list reloads even on failure, but the signal is sent
    // only on success.
    const Status st = ConditionEditor(session_).remove(keys);
    reload();
    if (!showIfRefused(session_.prompter(), st)) return;
    emit conditionsChanged();
}

}  // namespace karvela::conditions::ui
