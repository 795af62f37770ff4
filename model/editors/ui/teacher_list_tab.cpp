/*
 * Builds the "4.教师" page from three models over one TeacherEditor (teacher list, the current
 * teacher's assignments, and "剩余任课") and routes each button, drop and click into one editor
 * operation followed by work_->push with an undo label. The teacher view's current row drives the
 * assignment model through teacherChanged, while syncAssignmentPanel keeps the caption and the
 * combine button's text matching the current teacher and entry. Read-only state lives in
 * TeacherWork; applyReadOnly copies it onto the list model, the editing widgets and the drag
 * settings on enter, show and setReadOnly. A subscription of the tab's own refreshes the panel
 * when the current teacher's assignments change and is removed in the destructor before the models
 * are deleted.
 */
#include "model/editors/ui/teacher_list_tab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

#include "common/prompter.h"
#include "common/text.h"
#include "model/editors/ui/add_assignment_dialog.h"
#include "model/editors/ui/remaining_model.h"
#include "model/editors/ui/teacher_assignments_model.h"
#include "model/editors/ui/teacher_list_model.h"
#include "model/editors/ui/teacher_table_view.h"
#include "model/editors/ui/teacher_work.h"
#include "session/session.h"
#include "ui_base/undo_stack.h"

namespace karvela::model::ui {

namespace {
using Kind = TeacherListModel::ColumnKind;

// Sets an object name so the widget can be looked up by name.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QLabel* caption(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setStyleSheet("font-weight: bold; color: #1f3b63;");
    return l;
}
}  // namespace

TeacherListTab::TeacherListTab(std::shared_ptr<TeacherWork> work, QWidget* parent)
    : QWidget(parent), work_(std::move(work)) {
    // Undo and redo shortcuts act on the stack shared with the teacher model and every work_->push
    // below.
    ui_base::addUndoShortcuts(this, work_->undoStack());
    TeacherEditor& editor = work_->editor();
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    auto* btnAdd = button(this, "btnAddTea", "添加教师");
    auto* btnDel = button(this, "btnDelTea", "删除教师");
    auto* btnTop = button(this, "btnTeaTop", "移至顶部");
    auto* btnUp = button(this, "btnTeaUp", "上移");
    auto* btnDown = button(this, "btnTeaDown", "下移");
    auto* btnBottom = button(this, "btnTeaBottom", "移至底部");
    btnTeshu_ = button(this, "btnTeshu2", "设置...");
    btnTeshu_->setToolTip("设置所选（打勾）教师的“尽量排、一定排、不排”");
    edtFind_ = new QLineEdit(this);
    edtFind_->setObjectName("edtFindTea");
    edtFind_->setPlaceholderText("名称或拼音首个字母");
    edtFind_->setMaximumWidth(150);
    auto* btnFind = button(this, "btnFindTea", "查找教师");
    auto* btnToGrid = button(this, "btnToRenkeGrid", "<< 按表格录入任课");
    btnToGrid->setToolTip("切换到“4.教师2”：在班级、科目表格中选择教师");
    // Only the editing buttons go on the first row; find, export, import and the grid switch
    // follow on the second.
    for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, btnDel, btnTop, btnUp, btnDown, btnBottom, btnTeshu_})
        bar->addWidget(w);
    bar->addStretch();
    layout->addLayout(bar);
    // A second row keeps the page within a small screen's width.
    auto* findBar = new QHBoxLayout;
    findBar->addWidget(edtFind_);
    findBar->addWidget(btnFind);
    findBar->addSpacing(16);
    // The export button is not added to editing_ below, so it stays usable in read-only mode,
    // unlike the import button.
    findBar->addWidget(work_->exportButton(this, "导出数据◢", "btnTeaToExcel"));
    auto* btnExcelToTea2 = button(this, "btnExcelToTea2", "导入◢");
    btnExcelToTea2->setToolTip("从EXCEL或WPS导入教师任课数据或教师姓名");
    btnExcelToTea2->setMenu(work_->importMenu(this));
    findBar->addWidget(btnExcelToTea2);
    findBar->addStretch();
    findBar->addWidget(btnToGrid);
    layout->addLayout(findBar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QSplitter(Qt::Vertical, split);
    teachers_ = new TeacherListModel(editor, TeacherListModel::Layout::List, this);
    // In-place name edits land on the same stack as the tab's own commands, so undo interleaves
    // them in order.
    teachers_->setUndoStack(work_->undoStack());
    lvTea_ = new TeacherTableView(left);
    lvTea_->setObjectName("lvTea");
    lvTea_->setModel(teachers_);
    lvTea_->setTabColumns(teachers_->columnOf(Kind::Name), teachers_->columnOf(Kind::ShortName));
    lvTea_->verticalHeader()->hide();
    lvTea_->setSelectionMode(QAbstractItemView::SingleSelection);
    // With CurrentChanged among the triggers, landing on an editable cell opens its editor at
    // once; selectRow therefore targets the Number column, and addTeacher targets Name on purpose.
    lvTea_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    lvTea_->setAcceptDrops(true);
    // The teacher list only receives drops, which its model turns into remainingDropped.
    lvTea_->setDragDropMode(QAbstractItemView::DropOnly);
    lvTea_->setDropIndicatorShown(true);
    lvTea_->setWordWrap(false);
    lvTea_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Widths are set by ColumnKind through columnOf, so they follow the List layout's column
    // order; the last column, Preferences, stretches.
    lvTea_->setColumnWidth(teachers_->columnOf(Kind::Number), 60);
    lvTea_->setColumnWidth(teachers_->columnOf(Kind::Name), 110);
    lvTea_->setColumnWidth(teachers_->columnOf(Kind::ShortName), 80);
    lvTea_->setColumnWidth(teachers_->columnOf(Kind::Summary), 260);
    lvTea_->horizontalHeader()->setStretchLastSection(true);

    auto* panel = new QWidget(left);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 4, 0, 0);
    lblRenkeTitle_ = caption(panel, "lblRenkeTitle", "任课情况");
    panelLayout->addWidget(lblRenkeTitle_);
    auto* renkeRow = new QHBoxLayout;
    assignments_ = new TeacherAssignmentsModel(editor, this);
    lvRenke_ = new QTableView(panel);
    lvRenke_->setObjectName("lvRenke");
    lvRenke_->setModel(assignments_);
    lvRenke_->verticalHeader()->hide();
    lvRenke_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRenke_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRenke_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRenke_->setDragEnabled(true);
    lvRenke_->setAcceptDrops(true);
    // Drags inside the assignment view move entries onto one another; the model reports such a
    // combine as combineRequested, connected below.
    lvRenke_->setDragDropMode(QAbstractItemView::DragDrop);
    lvRenke_->setDefaultDropAction(Qt::MoveAction);
    lvRenke_->setDropIndicatorShown(true);
    lvRenke_->horizontalHeader()->setStretchLastSection(true);
    renkeRow->addWidget(lvRenke_, 1);
    auto* renkeButtons = new QVBoxLayout;
    auto* btnAddRenke = button(panel, "btnAddRenke", "添任课");
    auto* btnDelRenke = button(panel, "btnDelRenke", "删任课");
    btnHeban_ = button(panel, "btnHeban", "合班");
    for (QPushButton* b : {btnAddRenke, btnDelRenke, btnHeban_}) renkeButtons->addWidget(b);
    renkeButtons->addStretch();
    renkeRow->addLayout(renkeButtons);
    panelLayout->addLayout(renkeRow);
    auto* hebanHint = new QLabel(TeacherEditor::kDragToCombine, panel);
    hebanHint->setObjectName("lblHebanHint");
    hebanHint->setStyleSheet("color: #5a6b80;");
    panelLayout->addWidget(hebanHint);
    // The teacher list gets three parts of the left side's height, the assignment panel two.
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 2);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 0, 0, 0);
    rightLayout->addWidget(caption(right, "lblRemain", "剩余任课"));
    remaining_ = new RemainingModel(editor, this);
    lvRemain_ = new QTableView(right);
    lvRemain_->setObjectName("lvRemain");
    lvRemain_->setModel(remaining_);
    lvRemain_->verticalHeader()->hide();
    lvRemain_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets several entries be picked for "批量添加任课" or dragged together.
    lvRemain_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvRemain_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRemain_->setDragEnabled(true);
    // Drags only leave this view, towards the teacher list.
    lvRemain_->setDragDropMode(QAbstractItemView::DragOnly);
    lvRemain_->setColumnWidth(0, 80);
    lvRemain_->setColumnWidth(1, 70);
    lvRemain_->horizontalHeader()->setStretchLastSection(true);
    rightLayout->addWidget(lvRemain_, 1);
    auto* btnBatch = button(right, "btnBatchRenke", "批量添加任课");
    btnBatch->setToolTip("把右边选中的剩余任课全部分给左边选中的教师");
    rightLayout->addWidget(btnBatch);
    auto* remainHint = new QLabel("拖到左边的教师上即可分配任课。", right);
    remainHint->setWordWrap(true);
    remainHint->setStyleSheet("color: #5a6b80;");
    rightLayout->addWidget(remainHint);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    // Starting widths 700 and 260; on resize the left side grows three times as fast.
    split->setSizes({700, 260});
    layout->addWidget(split, 1);

    // Exactly these widgets are disabled in read-only mode; find, export and the grid switch stay
    // usable.
    editing_ = {btnAdd, btnDel, btnTop, btnUp, btnDown, btnBottom, btnTeshu_, btnAddRenke, btnDelRenke, btnHeban_,
                btnBatch, btnExcelToTea2};

    connect(btnAdd, &QPushButton::clicked, this, &TeacherListTab::addTeacher);
    connect(btnDel, &QPushButton::clicked, this, &TeacherListTab::deleteTeacher);
    // moveTeacher takes -2 for top, +2 for bottom and ±1 for one step.
    connect(btnTop, &QPushButton::clicked, this, [this] { moveTeacher(-2); });
    connect(btnUp, &QPushButton::clicked, this, [this] { moveTeacher(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveTeacher(+1); });
    connect(btnBottom, &QPushButton::clicked, this, [this] { moveTeacher(+2); });
    connect(btnTeshu_, &QPushButton::clicked, this, [this] { openPreferences(currentRow()); });
    connect(btnFind, &QPushButton::clicked, this, &TeacherListTab::findTeacher);
    connect(edtFind_, &QLineEdit::returnPressed, this, &TeacherListTab::findTeacher);
    connect(btnToGrid, &QPushButton::clicked, this, [this] {
        // showView may be unset, and then the button does nothing.
        if (work_->showView) work_->showView(ui_base::TabId::Tea2);
    });
    connect(btnAddRenke, &QPushButton::clicked, this, &TeacherListTab::addAssignment);
    connect(btnDelRenke, &QPushButton::clicked, this, &TeacherListTab::deleteAssignment);
    connect(btnHeban_, &QPushButton::clicked, this, &TeacherListTab::combineButton);
    connect(btnBatch, &QPushButton::clicked, this, &TeacherListTab::batchAssign);
    connect(teachers_, &TeacherListModel::remainingDropped, this, &TeacherListTab::assignDropped);
    connect(assignments_, &TeacherAssignmentsModel::combineRequested, this, &TeacherListTab::combine);
    // Moving to another teacher re-points the assignment model and refreshes the panel.
    connect(lvTea_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TeacherListTab::teacherChanged);
    connect(lvRenke_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TeacherListTab::syncAssignmentPanel);
    // Only a click on the ShortName header opens the menu, placed at that section's left edge just
    // below the header.
    connect(lvTea_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (teachers_->column(section) != Kind::ShortName) return;
        auto* header = lvTea_->horizontalHeader();
        work_->showShortNameMenu(
            this, header->mapToGlobal(QPoint(header->sectionViewportPosition(section), header->height())));
    });
    connect(lvTea_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // openPreferences itself refuses in read-only mode or when no launcher is plugged in.
        if (index.isValid() && teachers_->column(index.column()) == Kind::Preferences) openPreferences(index.row());
    });
    // After a reset (load, save) the teacher is picked again.
    connect(teachers_, &QAbstractItemModel::modelReset, this, [this] { selectRow(0); });
    // Refreshes only for top-level value changes touching assignments whose range covers the
    // current row; e.g. rows 2..4 changed with current row 3 updates the caption and button,
    // current row 5 does not.
    subscription_ = editor.changes().subscribe([this](const EditorChange& c) {
        if (c.kind == EditorChange::Kind::Values && c.parent == -1 && (c.fields & TeacherEditor::AssignmentsField)) {
            const int r = currentRow();
            if (r >= c.first && r <= c.last) syncAssignmentPanel();
        }
    });
}

TeacherListTab::~TeacherListTab() {
    // The models follow the editor, which may go with this tab.
    work_->editor().changes().unsubscribe(subscription_);
    // TeacherListModel's destructor unsubscribes from the editor, so it must run while the editor
    // lives; deleting here does that before work_ is released.
    delete teachers_;
    delete assignments_;
    delete remaining_;
}

void TeacherListTab::enter() {
    // Order matters: work_ is entered first, then its read-only state applied, then the first
    // teacher selected.
    work_->enter();
    applyReadOnly();
    selectRow(0);
}

bool TeacherListTab::save() {
    // Column 0 is Number, which has no editor, so the row stays the same while a half-typed name
    // reaches the editor before work_->save.
    lvTea_->setCurrentIndex(lvTea_->currentIndex().siblingAtColumn(0));  // commits an open cell editor
    const bool saved = work_->save();
    // On failure the list jumps to the row the editor names as offending, if it names one.
    if (!saved && work_->editor().offendingRow()) selectRow(*work_->editor().offendingRow());
    return saved;
}

void TeacherListTab::leave() { work_->leave(); }

QString TeacherListTab::statusTip() const {
    return "说明：录入教师，把右边的“剩余任课”拖到教师上分配任课，设置完毕后点“保存”。";
}

void TeacherListTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyReadOnly();
    // A teacher already current when the page shows again stays selected.
    if (currentRow() < 0) selectRow(0);
    syncAssignmentPanel();
}

void TeacherListTab::setReadOnly(bool readOnly) {
    work_->setReadOnly(readOnly);
    applyReadOnly();
}

void TeacherListTab::applyReadOnly() {
    const bool readOnly = work_->readOnly();
    teachers_->setReadOnly(readOnly);
    // editing_ holds the buttons that change data; drags are switched off separately below because
    // they bypass buttons.
    for (QWidget* w : editing_) w->setEnabled(!readOnly);
    lvRemain_->setDragEnabled(!readOnly);
    lvRenke_->setDragEnabled(!readOnly);
    // The preference window plugs in later; without it neither launcher nor column shows.
    const bool preferences = static_cast<bool>(work_->preferenceLauncher);
    btnTeshu_->setVisible(preferences);
    // The column is hidden, not removed, so column indices stay the same.
    lvTea_->setColumnHidden(teachers_->columnOf(Kind::Preferences), !preferences);
}

int TeacherListTab::currentRow() const {
    const QModelIndex index = lvTea_->currentIndex();
    // -1 when the view has no current index.
    return index.isValid() ? index.row() : -1;
}

void TeacherListTab::selectRow(int row) {
    // An out-of-range row, such as 0 on an empty list, changes nothing but still refreshes the
    // panel from whatever is current.
    if (row < 0 || row >= teachers_->rowCount()) {
        teacherChanged();
        return;
    }
    // Column "序号" is not editable, so selecting it opens no editor.
    const QModelIndex index = teachers_->index(row, teachers_->columnOf(Kind::Number));
    lvTea_->setCurrentIndex(index);
    lvTea_->scrollTo(index);
    teacherChanged();
}

void TeacherListTab::teacherChanged() {
    const int r = currentRow();
    // Without a current row teacher id 0 is passed; setTeacher runs only when the id actually
    // differs.
    const int teaid = r >= 0 ? work_->editor().row(r).id : 0;
    if (teaid != assignments_->teacher()) assignments_->setTeacher(teaid);
    syncAssignmentPanel();
}

int TeacherListTab::currentEntry() const {
    const QModelIndex index = lvRenke_->currentIndex();
    // The view's current row can outlast the model's rows, so it is checked against rowCount
    // before entry maps it to the editor's entry index; -1 means none.
    return index.isValid() && index.row() < assignments_->rowCount() ? assignments_->entry(index.row()) : -1;
}

void TeacherListTab::syncAssignmentPanel() {
    const int r = currentRow();
    lblRenkeTitle_->setText(QString::fromStdString(work_->editor().assignmentTitle(r)));
    const int entry = currentEntry();
    // A nonzero heban shows "取消合班"; whatever the text, the button only calls dissolveCombined, and
    // combining is done by dragging.
    const bool combined = entry >= 0 && work_->editor().assignments()[entry].heban != 0;
    btnHeban_->setText(combined ? "取消合班" : "合班");
}

void TeacherListTab::addTeacher() {
    if (work_->readOnly()) return;
    // A negative row means the editor added nothing, so nothing is pushed.
    const int row = work_->editor().addTeacher();
    if (row < 0) return;
    work_->push("添加教师");
    // The Name cell is chosen because it is editable, so the CurrentChanged trigger opens its
    // editor for typing the new name.
    const QModelIndex name = teachers_->index(row, teachers_->columnOf(Kind::Name));
    lvTea_->setCurrentIndex(name);  // opens the name's editor
    lvTea_->scrollTo(name);
    teacherChanged();
}

void TeacherListTab::deleteTeacher() {
    const int row = currentRow();
    if (work_->readOnly() || row < 0) return;
    // deleteTeacher returns the row to select next; selectRow tolerates a value out of range.
    const int next = work_->editor().deleteTeacher(row);
    work_->push("删除教师");
    selectRow(next);
}

void TeacherListTab::moveTeacher(int how) {
    const int row = currentRow();
    if (work_->readOnly() || row < 0) return;
    const int last = work_->editor().rowCount() - 1;
    // With 10 rows and row 3 current: -2 gives 0, +2 gives 9, -1 gives 2; a false moveRow pushes
    // nothing.
    const int to = how == -2 ? 0 : how == 2 ? last : row + how;
    if (!work_->editor().moveRow(row, to)) return;
    work_->push("移动教师");
    selectRow(to);
}

void TeacherListTab::findTeacher() {
    // The current row, -1 if none, is passed to find with the text; a negative result leaves the
    // selection unchanged.
    const int found = work_->editor().find(edtFind_->text().toStdString(), currentRow());
    if (found >= 0) selectRow(found);
}

void TeacherListTab::batchAssign() {
    if (work_->readOnly()) return;
    std::vector<std::pair<int, int>> cells;
    std::set<int> rows;
    // Row selection yields one index per cell, so rows are collected in a set, giving each row
    // once and in ascending order.
    for (const QModelIndex& index : lvRemain_->selectionModel()->selectedIndexes()) rows.insert(index.row());
    for (int r : rows) cells.emplace_back(remaining_->entry(r).ban, remaining_->entry(r).ke);
    Prompter& prompter = work_->session().prompter();
    if (currentRow() < 0) {
        prompter.inform("提示", TeacherEditor::kChooseTeacherFirst, Severity::Warning);
        return;
    }
    if (cells.empty()) {
        prompter.inform("提示", "请在“剩余任课”中选择要添加的任课。", Severity::Warning);
        return;
    }
    // When showIfRefused returns false the refusal has been shown and nothing is pushed.
    if (!showIfRefused(prompter, work_->editor().assignAll(currentRow(), cells))) return;
    work_->push("批量添加任课");
}

void TeacherListTab::addAssignment() {
    const int row = currentRow();
    if (work_->readOnly()) return;
    if (row < 0) {
        work_->session().prompter().inform("提示", TeacherEditor::kChooseTeacherFirst, Severity::Warning);
        return;
    }
    // The dialog makes the edits itself; only an accepted dialog is pushed as one undo step.
    AddAssignmentDialog dialog(work_->editor(), work_->session().prompter(), row, this);
    if (dialog.exec() == QDialog::Accepted) work_->push("添任课");
}

void TeacherListTab::deleteAssignment() {
    const int entry = currentEntry();
    if (work_->readOnly() || entry < 0) return;
    work_->editor().deleteAssignment(entry);
    work_->push("删任课");
}

void TeacherListTab::combineButton() {
    const int entry = currentEntry();
    if (work_->readOnly() || entry < 0) return;
    // Only dissolving is done here; a refused status is shown and nothing pushed.
    const Status st = work_->editor().dissolveCombined(entry);
    if (!showIfRefused(work_->session().prompter(), st)) return;
    work_->push("取消合班");
    syncAssignmentPanel();
}

void TeacherListTab::combine(int fromEntry, int ontoEntry) {
    if (work_->readOnly()) return;
    if (!showIfRefused(work_->session().prompter(), work_->editor().combine(fromEntry, ontoEntry))) return;
    work_->push("合班");
    // The entry that was dragged is made current again, if it still has a row, so the panel shows
    // its combined state.
    const int row = assignments_->rowOfEntry(fromEntry);
    if (row >= 0) lvRenke_->setCurrentIndex(assignments_->index(row, 0));
    syncAssignmentPanel();
}

void TeacherListTab::assignDropped(int row, const QList<int>& cellKeys) {
    if (work_->readOnly() || row < 0) return;
    TeacherEditor& editor = work_->editor();
    Prompter& prompter = work_->session().prompter();
    // The dropped row becomes current first, so the panel shows that teacher while the periods are
    // asked.
    selectRow(row);
    for (int key : cellKeys) {
        // Each key splits into class b and subject k; an entry with nothing left is skipped
        // without asking.
        const int b = TeacherEditor::classOfKey(key), k = TeacherEditor::subjectOfKey(key);
        const int left = editor.remaining(b, k);
        if (left <= 0) continue;
        // The default answer is the whole remainder in formatTenths form; cancelling skips only
        // this entry, and the remaining keys are still asked.
        const auto typed = prompter.askText(
            "节数",
            editor.className(b) + "“" + editor.subjectName(k) + "”剩余" + formatTenths(left) + "节，分配给" +
                editor.row(row).name + "的节数：",
            formatTenths(left));
        if (!typed) continue;
        showIfRefused(prompter, editor.assignRemaining(row, b, k, *typed));
    }
    // One push after the loop makes all assignments from a single drop one undo step.
    work_->push("分配任课");
}

void TeacherListTab::openPreferences(int row) {
    if (work_->readOnly() || row < 0 || !work_->preferenceLauncher) return;
    // Pushes only when the launcher returns true.
    if (work_->preferenceLauncher(work_->editor(), row)) work_->push("尽量、一定、不排");
}

}  // namespace karvela::model::ui
