/*
 * Builds and drives a non-modal teacher list dialog over the TeacherWork's shared editor. A button
 * bar with add, delete, a group tick menu and a find box sits above a TeacherTableView fed by a
 * TeacherListModel in window layout. Changes go through the editor and are then recorded with
 * work_.push, so they join the undo stack both views share. applyReadOnly pulls the read-only
 * state from TeacherWork; the constructor calls it last, and it must be called again whenever that
 * state changes. A double click on the number column emits chooseRequested with the row.
 */
#include "model/editors/ui/teacher_list_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/editors/ui/teacher_list_model.h"
#include "model/editors/ui/teacher_table_view.h"
#include "model/editors/ui/teacher_work.h"

namespace karvela::model::ui {

using Kind = TeacherListModel::ColumnKind;

TeacherListWindow::TeacherListWindow(TeacherWork& work, QWidget* parent) : QDialog(parent), work_(work) {
    setObjectName("frmTeaList");
    setWindowTitle("教师名单");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    btnAdd_ = new QPushButton("添加教师", this);
    btnAdd_->setObjectName("btnAddTea2");
    btnDel_ = new QPushButton("删除教师", this);
    btnDel_->setObjectName("btnDelTea2");
    auto* btnGroup = new QPushButton("分组选择◢", this);
    btnGroup->setObjectName("btnTeaGroup");
    edtFind_ = new QLineEdit(this);
    edtFind_->setObjectName("edtFindTea2");
    edtFind_->setPlaceholderText("名称或拼音首个字母");
    auto* btnFind = new QPushButton("查找(Enter)", this);
    btnFind->setObjectName("btnFindTea2");
    for (QWidget* w : std::initializer_list<QWidget*>{btnAdd_, btnDel_, btnGroup, edtFind_, btnFind}) bar->addWidget(w);
    layout->addLayout(bar);

    // The model reads the shared editor and is also handed the shared undo stack.
    model_ = new TeacherListModel(work.editor(), TeacherListModel::Layout::Window, this);
    model_->setUndoStack(work.undoStack());
    lvTea2_ = new TeacherTableView(this);
    lvTea2_->setObjectName("lvTea2");
    lvTea2_->setModel(model_);
    // Only a name column is given, with -1 for the short name, so Tab goes from a name straight to
    // the next row's name.
    lvTea2_->setTabColumns(model_->columnOf(Kind::Name), -1);
    lvTea2_->verticalHeader()->hide();
    lvTea2_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTea2_->setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged among the triggers makes setting a current cell open its editor. addTeacher
    // relies on this to start typing the new name at once.
    lvTea2_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::CurrentChanged);
    // The first two columns get fixed widths and the last column stretches to fill the rest of the
    // window.
    lvTea2_->setColumnWidth(0, 90);
    lvTea2_->setColumnWidth(1, 120);
    lvTea2_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(lvTea2_, 1);
    auto* hint = new QLabel("双击序号，直接选择教师。", this);
    hint->setObjectName("lblTeaListHint");
    hint->setStyleSheet("color: #5a6b80;");
    layout->addWidget(hint);

    connect(btnAdd_, &QPushButton::clicked, this, &TeacherListWindow::addTeacher);
    connect(btnDel_, &QPushButton::clicked, this, &TeacherListWindow::deleteTeacher);
    connect(btnGroup, &QPushButton::clicked, this, &TeacherListWindow::showGroupMenu);
    connect(btnFind, &QPushButton::clicked, this, &TeacherListWindow::findNext);
    connect(edtFind_, &QLineEdit::returnPressed, this, &TeacherListWindow::findNext);
    // Only double clicks on the number column choose a teacher; double clicks on other columns
    // emit nothing here.
    connect(lvTea2_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == model_->columnOf(Kind::Number)) emit chooseRequested(index.row());
    });
    resize(560, 600);
    applyReadOnly();
}

TeacherListWindow::~TeacherListWindow() { delete model_; }

void TeacherListWindow::applyReadOnly() {
    const bool readOnly = work_.readOnly();
    model_->setReadOnly(readOnly);
    btnAdd_->setEnabled(!readOnly);
    btnDel_->setEnabled(!readOnly);
}

int TeacherListWindow::currentRow() const {
    const QModelIndex index = lvTea2_->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TeacherListWindow::selectRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    const QModelIndex index = model_->index(row, model_->columnOf(Kind::Number));
    lvTea2_->setCurrentIndex(index);
    lvTea2_->scrollTo(index);
}

void TeacherListWindow::addTeacher() {
    if (work_.readOnly()) return;
    const int row = work_.editor().addTeacher();
    // A negative row from the editor means nothing was added, so no undo step is pushed and the
    // cursor stays put.
    if (row < 0) return;
    work_.push("添加教师");
    const QModelIndex name = model_->index(row, model_->columnOf(Kind::Name));
    lvTea2_->setCurrentIndex(name);  // opens the name's editor
    lvTea2_->scrollTo(name);
}

void TeacherListWindow::deleteTeacher() {
    const int row = currentRow();
    // Nothing happens in read-only mode or without a current row. The row the editor returns is
    // selected afterwards; selectRow ignores any value outside 0..rowCount-1.
    if (work_.readOnly() || row < 0) return;
    const int next = work_.editor().deleteTeacher(row);
    work_.push("删除教师");
    selectRow(next);
}

void TeacherListWindow::findNext() {
    // The typed text and the current row (-1 when nothing is current) go to the editor's find. A
    // negative result leaves the selection unchanged.
    const int found = work_.editor().find(edtFind_->text().toStdString(), currentRow());
    if (found >= 0) selectRow(found);
}

void TeacherListWindow::showGroupMenu() {
    // The menu lives on the stack, and exec blocks until it closes. Each group's action captures
    // that group's index. The separator appears only when groups exist, before the select-all and
    // select-none actions.
    QMenu menu(this);
    menu.setObjectName("pmTeaGroup");
    const auto& groups = work_.editor().groups();
    for (int g = 0; g < static_cast<int>(groups.size()); ++g)
        menu.addAction("选择\"" + QString::fromStdString(groups[g].name) + "\"的成员", this,
                       [this, g] { work_.editor().tickGroup(g); });
    if (!groups.empty()) menu.addSeparator();
    menu.addAction("全选", this, [this] { work_.editor().tickAll(true); });
    menu.addAction("不选", this, [this] { work_.editor().tickAll(false); });
    // The group button is found again by its object name because no member keeps it. The menu
    // opens at its bottom-left corner.
    auto* button = findChild<QPushButton*>("btnTeaGroup");
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
}

}  // namespace karvela::model::ui
