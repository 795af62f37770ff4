/*
 * Builds the step-4 grid page over a shared TeacherWork, which gives access to the TeacherEditor,
 * the undo stack, the settings and the session. Grid clicks go through cellClicked: in copy mode
 * they paste copyTeacher_; otherwise a TeacherPicker menu runs, and its choice is carried out
 * after the menu closes. Each edit calls one editor operation and then work_->push with the undo
 * text, unless the editor refused it. The tab also subscribes to editor changes to keep the
 * one-teacher summary line current, and it creates the teacher list window only when first needed.
 */
#include "model/editors/ui/teacher_grid_tab.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "model/editors/ui/split_periods_dialog.h"
#include "model/editors/ui/teacher_grid_model.h"
#include "model/editors/ui/teacher_list_window.h"
#include "model/editors/ui/teacher_picker.h"
#include "model/editors/ui/teacher_table_view.h"
#include "model/editors/ui/teacher_work.h"
#include "session/session.h"
#include "ui_base/ini_settings.h"
#include "ui_base/undo_stack.h"

namespace karvela::model::ui {

namespace {
// Sets the object name so the button can be found by name.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}
}  // namespace

TeacherGridTab::TeacherGridTab(std::shared_ptr<TeacherWork> work, QWidget* parent)
    : QWidget(parent), work_(std::move(work)) {
    // The undo and redo shortcuts act on the stack that TeacherWork holds for both views.
    ui_base::addUndoShortcuts(this, work_->undoStack());
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    chkShowJie_ = new QCheckBox("显示节数", this);
    chkShowJie_->setObjectName("chkShowJie");
    btnTeaList_ = button(this, "btnTeaList", "教师名单");
    btnTeaList_->setToolTip("添加、修改、删除教师，双击序号直接选择教师");
    auto* btnName2 = button(this, "btnTeaName2", "教师简称◢");
    auto* btnToList = button(this, "btnToTeaList", "按教师录入任课 >>");
    btnToList->setToolTip("切换到“4.教师”：逐个教师录入任课");
    bar->addWidget(chkShowJie_);
    bar->addWidget(btnTeaList_);
    bar->addWidget(btnName2);
    bar->addWidget(work_->exportButton(this, "导出◢", "btnTeaToExcel2"));
    btnExcelToTea_ = button(this, "btnExcelToTea", "导入数据◢");
    btnExcelToTea_->setToolTip("从EXCEL或WPS导入教师任课数据或教师姓名");
    btnExcelToTea_->setMenu(work_->importMenu(this));
    bar->addWidget(btnExcelToTea_);
    bar->addStretch();
    bar->addWidget(btnToList);
    layout->addLayout(bar);

    lblCopy_ = new QLabel(this);
    lblCopy_->setObjectName("lblCopyHint");
    lblCopy_->setStyleSheet("color: #b03a2e; font-weight: bold;");
    // The label stays hidden until startCopy fills it, and cancelCopy hides it again.
    lblCopy_->hide();
    layout->addWidget(lblCopy_);

    // The destructor deletes this model itself instead of leaving it to QWidget, because QWidget's
    // child cleanup runs only after work_ has been released.
    model_ = new TeacherGridModel(work_->editor(), this);
    sgRenke_ = new QTableView(this);
    sgRenke_->setObjectName("sgRenke");
    sgRenke_->setModel(model_);
    sgRenke_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; a click opens the teacher menu instead.
    sgRenke_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgRenke_->setWordWrap(true);
    // The context menu request is used only to end copy mode on a right click.
    sgRenke_->setContextMenuPolicy(Qt::CustomContextMenu);
    sgRenke_->horizontalHeader()->setDefaultSectionSize(76);
    sgRenke_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    sgRenke_->horizontalHeader()->setHighlightSections(false);
    sgRenke_->verticalHeader()->setHighlightSections(false);
    sgRenke_->verticalHeader()->setDefaultSectionSize(26);
    layout->addWidget(sgRenke_, 1);

    lblTeaSum_ = new QLabel(this);
    lblTeaSum_->setObjectName("lblTeaSum");
    lblTeaSum_->setWordWrap(true);
    lblTeaSum_->setStyleSheet("color: #1f3b63;");
    layout->addWidget(lblTeaSum_);
    auto* hint = new QLabel(
        "提示：单击格子选择任课教师（可输入姓名或拼音首字母查找）。绿色：节数已分配完；黄色：未分配完或超出；"
        "灰色：本班没有这门课。",
        this);
    hint->setObjectName("lblRenkeHint");
    hint->setWordWrap(true);
    hint->setStyleSheet("color: #5a6b80;");
    layout->addWidget(hint);

    connect(chkShowJie_, &QCheckBox::toggled, this, &TeacherGridTab::setShowPeriods);
    connect(btnTeaList_, &QPushButton::clicked, this, &TeacherGridTab::openTeacherWindow);
    connect(btnName2, &QPushButton::clicked, this,
            [this, btnName2] { work_->showShortNameMenu(this, btnName2->mapToGlobal(QPoint(0, btnName2->height()))); });
    connect(btnToList, &QPushButton::clicked, this, [this] {
        if (work_->showView) work_->showView(ui_base::TabId::Tea);
    });
    connect(sgRenke_, &QTableView::clicked, this, &TeacherGridTab::cellClicked);
    connect(sgRenke_, &QWidget::customContextMenuRequested, this, [this] { cancelCopy(); });
    // A cell with more teachers needs more lines.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        // Per-cell updates span a single row and trigger a resize here; a whole-grid range, such
        // as the one setShowPeriods sends, is not resized here.
        if (from.row() == to.row()) sgRenke_->resizeRowToContents(from.row());
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &TeacherGridTab::layoutGrid);
    work_->setLeaveHook(this, [this] {
        cancelCopy();
        if (window_) window_->close();
    });
    subscription_ = work_->editor().changes().subscribe([this](const EditorChange& c) {
        if (summaryTeacher_ == 0) return;
        if (c.kind == EditorChange::Kind::Values && c.parent == -1 &&
            (c.fields & (TeacherEditor::AssignmentsField | TeacherEditor::NameField))) {
            const int r = work_->editor().rowOfId(summaryTeacher_);
            if (r >= c.first && r <= c.last) showSummaryOf(summaryTeacher_);
        } else if (c.structural()) {
            // After a structural change, rows may have moved, so the teacher is looked up again by
            // id; when the id no longer has a row, showSummaryOf(0) clears the summary.
            showSummaryOf(work_->editor().rowOfId(summaryTeacher_) >= 0 ? summaryTeacher_ : 0);
        }
    });
}

TeacherGridTab::~TeacherGridTab() {
    // The models and the window follow the editor, which may go with this tab.
    work_->setLeaveHook(this, {});
    work_->editor().changes().unsubscribe(subscription_);
    // QPointer yields null once the window is gone, and deleting null does nothing.
    delete window_.data();
    delete model_;
}

void TeacherGridTab::enter() {
    cancelCopy();
    work_->enter();
    summaryTeacher_ = 0;
    lblTeaSum_->clear();
    // setChecked emits toggled only when the state actually changes, so the model is also set
    // directly to cover a box that is already in the right state.
    chkShowJie_->setChecked(work_->ini().ShowJie != 0);
    model_->setShowPeriods(work_->ini().ShowJie != 0);
    applyReadOnly();
}

bool TeacherGridTab::save() {
    cancelCopy();
    if (window_) window_->table()->setCurrentIndex({});  // commits an open name editor
    const bool saved = work_->save();
    // When a refused save names a row, the teacher window opens maximized with that row selected.
    if (!saved && work_->editor().offendingRow()) {
        TeacherListWindow* w = teacherWindow();
        w->showMaximized();
        w->raise();
        w->selectRow(*work_->editor().offendingRow());
    }
    return saved;
}

void TeacherGridTab::leave() { work_->leave(); }

QString TeacherGridTab::statusTip() const { return "说明：单击表格中的格子选择任课教师，设置完毕后点“保存”。"; }

void TeacherGridTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyReadOnly();
}

void TeacherGridTab::setReadOnly(bool readOnly) {
    work_->setReadOnly(readOnly);
    applyReadOnly();
}

void TeacherGridTab::applyReadOnly() {
    const bool readOnly = work_->readOnly();
    // Copy mode is ended so that its hint and cursor do not stay on screen while clicks are being
    // ignored.
    if (readOnly) cancelCopy();
    btnExcelToTea_->setEnabled(!readOnly);
    if (window_) window_->applyReadOnly();
}

void TeacherGridTab::layoutGrid() {
    sgRenke_->resizeRowsToContents();
    // Keeps the class name column at least 60 pixels wide after a reset.
    sgRenke_->verticalHeader()->setMinimumWidth(60);
}

void TeacherGridTab::setShowPeriods(bool show) {
    work_->ini().ShowJie = show ? 1 : 0;
    // The check avoids calling setChecked when the box itself sent the signal. When called from
    // elsewhere, it updates the box, whose toggled signal re-enters once and then stops at the
    // equal-value return in model_->setShowPeriods.
    if (chkShowJie_->isChecked() != show) chkShowJie_->setChecked(show);
    model_->setShowPeriods(show);
}

void TeacherGridTab::showSummaryOf(int teaid) {
    summaryTeacher_ = teaid;
    const int r = work_->editor().rowOfId(teaid);
    if (r < 0) {
        lblTeaSum_->clear();
        return;
    }
    // summary(r, false) gives the assignment text; an empty result is shown as （无任课）.
    const std::string summary = work_->editor().summary(r, false);
    lblTeaSum_->setText(QString::fromStdString(work_->editor().row(r).name + "  " +
                                               (summary.empty() ? std::string("（无任课）") : summary)));
}

void TeacherGridTab::cellClicked(const QModelIndex& index) {
    if (!index.isValid() || work_->readOnly()) return;
    const int b = TeacherGridModel::classOf(index), k = TeacherGridModel::subjectOf(index);
    TeacherEditor& editor = work_->editor();
    if (editor.cellState(b, k) == CellState::NoPeriods) return;
    // In copy mode, the stored id is resolved to its current row at each paste; if that teacher no
    // longer has a row, the click does nothing.
    if (copying()) {
        const int r = editor.rowOfId(copyTeacher_);
        if (r >= 0) chooseTeacher(r, b, k);
        return;
    }
    TeacherPicker picker(editor, work_->ini().ShowRk_SelTea != 0, this);
    picker.addSeparator();
    QAction* showRk = picker.addAction("显示已任课");
    showRk->setCheckable(true);
    showRk->setChecked(work_->ini().ShowRk_SelTea != 0);
    QAction* copy = picker.addAction("复制此格教师");
    QAction* split = picker.addAction("修改任课节数...");
    QAction* clear = picker.addAction("清除此格任课");
    QAction* list = picker.addAction("教师名单...");
    // Copy, split and clear each need at least one entry in the cell.
    const bool assigned = !editor.entriesOfCell(b, k).empty();
    copy->setEnabled(assigned);
    split->setEnabled(assigned);
    clear->setEnabled(assigned);
    // What was chosen is done once the menu has closed.
    int chosen = -1;
    QAction* action = nullptr;
    connect(&picker, &TeacherPicker::chosen, this, [&chosen](int r) { chosen = r; });
    connect(&picker, &QMenu::triggered, this, [&action](QAction* a) { action = a; });
    for (QAction* a : {showRk, copy, split, clear, list})
        connect(a, &QAction::triggered, this, [&action, a] { action = a; });
    const QRect cell = sgRenke_->visualRect(index);
    picker.exec(sgRenke_->viewport()->mapToGlobal(cell.bottomLeft()));
    // A teacher picked in the menu takes precedence over any action. The checked state of showRk
    // is read after the menu has toggled it.
    if (chosen >= 0)
        chooseTeacher(chosen, b, k);
    else if (action == showRk)
        work_->ini().ShowRk_SelTea = showRk->isChecked() ? 1 : 0;
    else if (action == copy)
        startCopy(b, k);
    else if (action == split)
        openSplit(b, k);
    else if (action == clear)
        clearCell(b, k);
    else if (action == list)
        openTeacherWindow();
}

void TeacherGridTab::chooseTeacher(int row, int banid, int kemuid) {
    if (work_->readOnly()) return;
    TeacherEditor& editor = work_->editor();
    if (row < 0 || row >= editor.rowCount()) return;
    // The id is read before the edit so that the summary follows the teacher by id.
    const int teaid = editor.row(row).id;
    // A refusal is shown to the user, and nothing goes onto the undo stack.
    if (!showIfRefused(work_->session().prompter(), editor.chooseTeacher(row, banid, kemuid))) return;
    work_->push("选择任课教师");
    showSummaryOf(teaid);
}

void TeacherGridTab::startCopy(int banid, int kemuid) {
    // copySource returns a status and, on success, the row of the teacher to copy.
    const auto source = work_->editor().copySource(banid, kemuid);
    if (!showIfRefused(work_->session().prompter(), source.status())) return;
    // Stored as an id rather than a row, so cellClicked can find the teacher's current row at each
    // paste.
    copyTeacher_ = work_->editor().row(*source).id;
    lblCopy_->setText(QString::fromStdString("复制：" + work_->editor().row(*source).name) +
                      "（点击鼠标左键粘贴，右键取消）");
    lblCopy_->show();
    sgRenke_->setCursor(Qt::PointingHandCursor);
}

void TeacherGridTab::cancelCopy() {
    copyTeacher_ = 0;
    lblCopy_->hide();
    sgRenke_->unsetCursor();
}

void TeacherGridTab::openSplit(int banid, int kemuid) {
    if (work_->readOnly()) return;
    TeacherEditor& editor = work_->editor();
    // The split lines are checked first so that a refusal is shown without opening the dialog;
    // only an accepted dialog becomes an undo step.
    if (!showIfRefused(work_->session().prompter(), editor.splitLines(banid, kemuid).status())) return;
    SplitPeriodsDialog dialog(editor, work_->session().prompter(), banid, kemuid, this);
    if (dialog.exec() == QDialog::Accepted) work_->push("修改任课节数");
}

void TeacherGridTab::clearCell(int banid, int kemuid) {
    if (work_->readOnly()) return;
    // Clearing has no refusal path here, so outside read-only mode it always becomes an undo step.
    work_->editor().clearCell(banid, kemuid);
    work_->push("清除任课");
}

TeacherListWindow* TeacherGridTab::teacherWindow() {
    if (!window_) {
        // The window is a child of the tab but is shown as its own top-level window. QPointer
        // clears window_ if the window is destroyed, and the next call then builds a new one.
        window_ = new TeacherListWindow(*work_, this);
        window_->setWindowFlag(Qt::Window);
        connect(window_, &TeacherListWindow::chooseRequested, this, [this](int row) {
            // A teacher chosen in the window is applied to the grid's current cell; if there is no
            // current cell, the user is told to click one first.
            const QModelIndex cell = sgRenke_->currentIndex();
            if (!cell.isValid()) {
                work_->session().prompter().inform("提示", "请先单击表格中要任课的格子。");
                return;
            }
            chooseTeacher(row, TeacherGridModel::classOf(cell), TeacherGridModel::subjectOf(cell));
        });
    }
    return window_;
}

void TeacherGridTab::openTeacherWindow() {
    TeacherListWindow* w = teacherWindow();
    // The read-only state is applied each time the window is opened, not only when it is created.
    w->applyReadOnly();
    w->show();
    w->raise();
}

}  // namespace karvela::model::ui
