/*
 * Two dialogs over a GroupEditor. GroupsDialog lists the groups in a combo box and, for the chosen
 * group, shows non-members and members side by side. Each change first checks the session's modify
 * permission, runs one editor operation, shows a refused status and refills both lists.
 * GroupNamesDialog edits a copy of the name list in a table: takeNames pulls the typed names into
 * list_ before each add, delete or move. Only save hands the rows to the editor, and GroupsDialog
 * reloads afterwards whether or not names were saved.
 */
#include "model/editors/ui/groups_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include "common/prompter.h"
#include "model/editors/group_sheet.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"
#include "ui_base/app_paths.h"
#include "ui_base/dialog_parts.h"
#include "ui_base/workbook_save.h"

namespace karvela::model::ui {

namespace {

// autoDefault off, so Enter does not press whichever button last had focus.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Each item carries its member id in UserRole, which selectedIds reads back.
void fill(QListWidget* list, const std::vector<GroupMember>& members) {
    list->clear();
    for (const auto& m : members) {
        auto* item = new QListWidgetItem(QString::fromStdString(m.name), list);
        item->setData(Qt::UserRole, m.id);
    }
}

}  // namespace

// ---- the window "教师分组" / "科目分组" ---------------------------------------------------

GroupsDialog::GroupsDialog(session::Session& session, GroupKind kind, QWidget* parent)
    : QDialog(parent), session_(session), editor_(*session.db(), kind) {
    setObjectName("FrmGroups");
    setWindowTitle(QString::fromStdString(groupWindowTitle(kind)));
    const QString word = QString::fromStdString(groupTables(kind).word);
    resize(560, 460);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("分组：", this));
    groups_ = new QComboBox(this);
    groups_->setObjectName("cbGroup");
    groups_->setMinimumContentsLength(16);
    top->addWidget(groups_, 1);
    auto* names = button(this, "btnNames", "组名称...");
    top->addWidget(names);
    layout->addLayout(top);

    auto* lists = new QGridLayout;
    outsideLabel_ = new QLabel(this);
    insideLabel_ = new QLabel(this);
    outside_ = new QListWidget(this);
    outside_->setObjectName("lstOutside");
    inside_ = new QListWidget(this);
    inside_->setObjectName("lstInside");
    for (QListWidget* l : {outside_, inside_}) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* middle = new QVBoxLayout;
    auto* add = button(this, "btnAdd", "添加 >");
    auto* addAll = button(this, "btnAddAll", "全部添加 >>");
    auto* remove = button(this, "btnRemove", "< 移除");
    auto* clear = button(this, "btnClear", "<< 清空");
    middle->addStretch();
    for (QPushButton* b : {add, addAll, remove, clear}) middle->addWidget(b);
    middle->addStretch();
    lists->addWidget(outsideLabel_, 0, 0);
    lists->addWidget(insideLabel_, 0, 2);
    lists->addWidget(outside_, 1, 0);
    lists->addLayout(middle, 1, 1);
    lists->addWidget(inside_, 1, 2);
    layout->addLayout(lists, 1);
    outsideLabel_->setText("未加入本组的" + word + "：");
    insideLabel_->setText("本组" + word + "：");

    auto* bottom = new QHBoxLayout;
    auto* exportButton = button(this, "btnExport", "导出...");
    auto* importButton = button(this, "btnImport", "导入...");
    auto* close = button(this, "btnClose", "关闭");
    bottom->addWidget(exportButton);
    bottom->addWidget(importButton);
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // Refills the lists when the user picks a group. reload blocks this signal while it rebuilds
    // the combo and then calls fillLists once itself.
    connect(groups_, &QComboBox::currentIndexChanged, this, [this] { fillLists(); });
    connect(names, &QPushButton::clicked, this, &GroupsDialog::editNames);
    connect(add, &QPushButton::clicked, this, &GroupsDialog::addSelected);
    connect(addAll, &QPushButton::clicked, this, &GroupsDialog::addAll);
    connect(remove, &QPushButton::clicked, this, &GroupsDialog::removeSelected);
    connect(clear, &QPushButton::clicked, this, &GroupsDialog::clearGroup);
    connect(outside_, &QListWidget::itemDoubleClicked, this, &GroupsDialog::addSelected);
    connect(inside_, &QListWidget::itemDoubleClicked, this, &GroupsDialog::removeSelected);
    connect(exportButton, &QPushButton::clicked, this, &GroupsDialog::exportGroups);
    connect(importButton, &QPushButton::clicked, this, &GroupsDialog::importGroups);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

// 0 when nothing is chosen; fillLists treats any id of 0 or less as no group and shows two empty
// lists.
int GroupsDialog::currentGroupId() const {
    return groups_->currentIndex() < 0 ? 0 : groups_->currentData().toInt();
}

// The selection is kept by group id, not by row, so a group that changed place stays chosen. If
// its id is gone, the first group is chosen, or none when the list is empty. A load error is
// reported, and the combo keeps whatever was added before the error.
void GroupsDialog::reload() {
    const int keep = currentGroupId();
    QSignalBlocker block(groups_);
    groups_->clear();
    try {
        for (const Group& g : editor_.groups()) groups_->addItem(QString::fromStdString(g.name), g.id);
    } catch (const std::exception& e) {
        session_.prompter().inform("提示", e.what(), Severity::Error);
    }
    const int at = groups_->findData(keep);
    groups_->setCurrentIndex(at >= 0 ? at : (groups_->count() > 0 ? 0 : -1));
    fillLists();
}

void GroupsDialog::fillLists() {
    const int id = currentGroupId();
    try {
        fill(outside_, id > 0 ? editor_.nonMembers(id) : std::vector<GroupMember>{});
        fill(inside_, id > 0 ? editor_.members(id) : std::vector<GroupMember>{});
    } catch (const std::exception& e) {
        session_.prompter().inform("提示", e.what(), Severity::Error);
    }
}

// True when the session allows changes; otherwise the refusal has been shown.
bool GroupsDialog::mayChange() { return showIfRefused(session_.prompter(), session_.canModify()); }

// Ids are collected in list order from every selected row.
std::vector<int> GroupsDialog::selectedIds(QListWidget* list) const {
    std::vector<int> ids;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->isSelected()) ids.push_back(list->item(r)->data(Qt::UserRole).toInt());
    return ids;
}

// The lists are refilled after every operation, whether the editor refused or not.
void GroupsDialog::finish(const Status& st) {
    showIfRefused(session_.prompter(), st);
    fillLists();
}

void GroupsDialog::addSelected() {
    if (mayChange()) finish(editor_.addMembers(currentGroupId(), selectedIds(outside_)));
}

void GroupsDialog::addAll() {
    if (mayChange()) finish(editor_.addAll(currentGroupId()));
}

void GroupsDialog::removeSelected() {
    if (mayChange()) finish(editor_.removeMembers(currentGroupId(), selectedIds(inside_)));
}

void GroupsDialog::clearGroup() {
    if (mayChange()) finish(editor_.clear(currentGroupId()));
}

// reload runs after both OK and cancel, so the combo always matches the stored names.
void GroupsDialog::editNames() {
    if (!mayChange()) return;
    GroupNamesDialog names(editor_, session_.prompter(), this);
    names.exec();
    reload();
}

// A failure while building the workbook is reported with the support line, and nothing is written.
// The file goes to the home folder under a name built from the kind and the current time.
void GroupsDialog::exportGroups() {
    Prompter& prompter = session_.prompter();
    spreadsheet::Workbook book;
    try {
        fillGroupWorkbook(book, editor_.kind(), groupExportRows(*session_.db(), editor_.kind()));
    } catch (const std::exception&) {
        prompter.inform("提示", std::string("导出Excel程序出错，") + kSpreadsheetSupportLine, Severity::Error);
        return;
    }
    const QString path =
        ui_base::AppPaths::inHome(QString::fromStdString(groupExportFileName(editor_.kind(), std::time(nullptr))));
    ui_base::saveWorkbookAndShow(book, path, prompter, "提示", kGroupExportFailed);
}

// Only an existing file is read. Replacing existing groups needs an explicit OK, with Cancel as
// the default. The report text is shown on success, the refused status otherwise, and the groups
// are reloaded in both cases.
void GroupsDialog::importGroups() {
    if (!mayChange()) return;
    Prompter& prompter = session_.prompter();
    const auto file = prompter.chooseFile("从EXCEL或WPS导入分组", spreadsheet::kOpenFilter, false);
    if (!file || !QFileInfo(QString::fromStdString(*file)).isFile()) return;
    try {
        if (editor_.hasGroups() &&
            prompter.ask("提示", groupReplaceQuestion(editor_.kind()), {Button::Ok, Button::Cancel}, Button::Cancel) !=
                Button::Ok)
            return;
    } catch (const std::exception& e) {
        prompter.inform("提示", e.what(), Severity::Error);
        return;
    }
    auto report = importGroupsFromFile(*session_.db(), editor_.kind(), *file);
    if (report) prompter.inform("提示", report->text(editor_.kind()));
    else showIfRefused(prompter, report.status());
    reload();
}

// ---- the window "组名称" -------------------------------------------------------------

GroupNamesDialog::GroupNamesDialog(GroupEditor& editor, Prompter& prompter, QWidget* parent)
    : QDialog(parent), editor_(editor), prompter_(prompter) {
    setObjectName("FrmGroupNames");
    setWindowTitle("组名称");
    resize(380, 420);
    try {
        // A load failure is reported, and the dialog still opens on list_ as it stands.
        list_ = editor_.nameList();
    } catch (const std::exception& e) {
        prompter_.inform("提示", e.what(), Severity::Error);
    }
    auto* layout = new QHBoxLayout(this);
    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName("sgGroupNames");
    table_->setHorizontalHeaderLabels({"序号", "组名称"});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(table_, 1);
    auto* side = new QVBoxLayout;
    auto* add = button(this, "btnAddGroup", "添加");
    auto* del = button(this, "btnDeleteGroup", "删除");
    auto* up = button(this, "btnUp", "上移");
    auto* down = button(this, "btnDown", "下移");
    for (QPushButton* b : {add, del, up, down}) side->addWidget(b);
    side->addStretch();
    auto* buttons = ui_base::okCancelButtons(this);
    buttons->setOrientation(Qt::Vertical);
    side->addWidget(buttons);
    layout->addLayout(side);

    // takeNames runs first because showRows rebuilds every cell, which would lose text typed but
    // not yet taken. The new row's name cell is opened for editing.
    connect(add, &QPushButton::clicked, this, [this] {
        takeNames();
        const int row = list_.add();
        showRows(row);
        table_->editItem(table_->item(row, 1));
    });
    // The row read before the change becomes current again, clamped to the new end: removing row 4
    // of 5 leaves 4 rows and selects row 3.
    connect(del, &QPushButton::clicked, this, [this] {
        const int row = takeNames();
        if (list_.remove(row)) showRows(std::min(row, list_.size() - 1));
    });
    // The moved row stays selected at its new place when move accepts the step.
    auto moveBy = [this](int by) {
        const int row = takeNames();
        if (list_.move(row, by)) showRows(row + by);
    };
    connect(up, &QPushButton::clicked, this, [moveBy] { moveBy(-1); });
    connect(down, &QPushButton::clicked, this, [moveBy] { moveBy(1); });
    connect(buttons, &QDialogButtonBox::accepted, this, &GroupNamesDialog::save);
    showRows(list_.size() > 0 ? 0 : -1);
}

// Rebuilds every cell from list_. Numbers are 1-based and lack ItemIsEditable, so only the name
// column can be edited.
void GroupNamesDialog::showRows(int selectRow) {
    table_->setRowCount(list_.size());
    for (int r = 0; r < list_.size(); ++r) {
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table_->setItem(r, 0, number);
        table_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(list_.rows()[r].name)));
    }
    if (selectRow >= 0 && selectRow < list_.size()) table_->setCurrentCell(selectRow, 1);
}

int GroupNamesDialog::takeNames() {
    // The row is read before the current item is cleared, since clearing it also resets
    // currentRow. Every row's name is copied, changed or not.
    const int row = table_->currentRow();
    table_->setCurrentItem(nullptr);  // commits a cell still being edited
    for (int r = 0; r < list_.size(); ++r) list_.rename(r, table_->item(r, 1)->text().toStdString());
    return row;
}

// Connected to accepted instead of accept, so the dialog stays open when saveNames refuses the
// names.
void GroupNamesDialog::save() {
    takeNames();
    if (showIfRefused(prompter_, editor_.saveNames(list_.rows()))) accept();
}

}  // namespace karvela::model::ui
