/*
 * ClassTab builds the grade and class page: a title label, a row of tool buttons, a tree view over
 * a ClassListModel and a hint line. Each command button runs one ClassEditor operation, then
 * pushStep hands whatever the editor recorded to the undo stack as one named step, and select
 * moves the tree's current item to the place the operation reports. The editor's onModified
 * callback marks the session dirty and refreshes the title. enter loads the editor from the
 * session database and clears the undo history. save first commits any open name editor and, when
 * saving fails, points the user at the offending class.
 */
#include "model/editors/ui/class_tab.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>
#include <QVBoxLayout>

#include "model/editors/ui/class_list_model.h"
#include "model/editors/ui/editor_command.h"
#include "ui_base/undo_stack.h"
#include "ui_base/view_only.h"
#include "model/editors/ui/save_outcome.h"
#include "model/editors/ui/fill_class_names_dialog.h"
#include "import/basic_import.h"
#include "model/editors/ui/excel_import_dialog.h"
#include "session/session.h"
#include "store/database.h"

namespace karvela::model::ui {

namespace {
// Editor names and titles are std::string; fromStdString reads them as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Text-only buttons with an object name, so each can be found by name with findChild.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& tip = {}) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// A count asked through the prompter; nullopt when cancelled or not a number.
std::optional<int> askCount(Prompter& prompter, const std::string& title, const std::string& prompt) {
    // The answer box starts at "1", so a plain OK adds one.
    auto answer = prompter.askText(title, prompt, "1");
    if (!answer) return std::nullopt;
    bool ok = false;
    const int n = QString::fromStdString(*answer).trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    // Anything below one becomes one: " 3 " gives 3, while "0" and "-2" both give 1; "abc" already
    // returned nullopt above.
    return std::max(n, 1);
}
}  // namespace

ClassTab::ClassTab(session::Session& session, QWidget* parent)
    : QWidget(parent), session_(session), editor_(session.prompter()) {
    // Set before anything can change the editor, so every change the editor reports reaches both
    // the session's dirty flag and the title.
    editor_.onModified = [this] {
        session_.markDirty();
        showTitle();
    };
    // One undo stack per tab; enter and a successful save both clear it.
    undoStack_ = ui_base::addUndoStack(this, "undoBan");

    auto* layout = new QVBoxLayout(this);
    lblTitle_ = new QLabel(this);
    lblTitle_->setObjectName("lblBanTitle");
    lblTitle_->setStyleSheet("font-size: 13pt; font-weight: bold; color: #1f3b63; padding: 4px 0;");
    layout->addWidget(lblTitle_);

    auto* bar = new QHBoxLayout;
    auto* btnAddJi = toolButton(this, "btnAddJi", "增级", "新增年级组");
    auto* btnAddJiN = toolButton(this, "btnAddJiN", "..", "一次增加多个年级");
    auto* btnAddBan = toolButton(this, "btnAddBan", "增班", "新增班级");
    // Starts empty and is refilled from the current grades each time it opens (aboutToShow below);
    // InstantPopup makes a click open the menu instead of emitting clicked.
    addClassMenu_ = new QMenu(btnAddBan);
    addClassMenu_->setObjectName("pmAddBan");
    btnAddBan->setMenu(addClassMenu_);
    btnAddBan->setPopupMode(QToolButton::InstantPopup);
    auto* btnDelBan = toolButton(this, "btnDelBan", "删班", "删除班级");
    auto* btnDelJi = toolButton(this, "btnDelJi", "删级", "删除年级组");
    auto* btnJiUp = toolButton(this, "btnJiUp", "年级上移");
    auto* btnJiDown = toolButton(this, "btnJiDown", "年级下移");
    auto* btnFill = toolButton(this, "btnFillBan", "填充班名称..", "自动填充班级名称");
    auto* btnUndoFill = toolButton(this, "btnUndoFillBan", "撤消填充班级");
    auto* btnFormat = toolButton(this, "btnJiFormat", "年级名称格式", "按格式填充年级名称");
    auto* formatMenu = new QMenu(btnFormat);
    formatMenu->setObjectName("pmJiFormat");
    // The init-capture copies the format into the action, so each menu entry applies its own
    // format after the loop has ended.
    for (const auto& [format, caption] : ClassEditor::gradeFormats())
        formatMenu->addAction(q(caption), this, [this, f = format] { applyGradeFormat(f); });
    btnFormat->setMenu(formatMenu);
    btnFormat->setPopupMode(QToolButton::InstantPopup);
    auto* btnXlsToBan = toolButton(this, "btnXlsToBan", "导入班级数据..", "从EXCEL或WPS表格导入年级、班级名称");
    // Kept together so setReadOnly can enable or disable every command at once; the list order is
    // also the toolbar order.
    commands_ = {btnAddJi, btnAddJiN, btnAddBan, btnDelBan, btnDelJi, btnJiUp, btnJiDown, btnFill, btnUndoFill, btnFormat,
                 btnXlsToBan};
    for (QToolButton* b : commands_) bar->addWidget(b);
    bar->addStretch();
    layout->addLayout(bar);

    // The model reads the same editor and gets the tab's undo stack, so edits made in the tree can
    // land on the same history as the buttons' commands.
    model_ = new ClassListModel(editor_, this);
    model_->setUndoStack(undoStack_);
    lvBanji_ = new QTreeView(this);
    lvBanji_->setObjectName("lvBanji");
    lvBanji_->setModel(model_);
    lvBanji_->header()->hide();
    lvBanji_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Internal moves let a class be dragged to another place or grade; the model's classMoved
    // signal then reselects it at its new position.
    lvBanji_->setDragDropMode(QAbstractItemView::InternalMove);
    lvBanji_->setDefaultDropAction(Qt::MoveAction);
    lvBanji_->setDragEnabled(true);
    lvBanji_->setAcceptDrops(true);
    lvBanji_->setDropIndicatorShown(true);
    lvBanji_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvBanji_->setUniformRowHeights(true);
    lvBanji_->setStyleSheet("QTreeView { font-size: 11pt; } QTreeView::item { padding: 3px; }");
    layout->addWidget(lvBanji_, 1);

    auto* hint = new QLabel(
        "提示：双击名称可修改；把班级拖到别处可调整顺序或改变所属年级；班级名称可用“填充班名称..”批量生成。", this);
    hint->setObjectName("lblBanHint");
    hint->setWordWrap(true);
    hint->setStyleSheet("color: #5a6b80;");
    layout->addWidget(hint);

    connect(btnAddJi, &QToolButton::clicked, this, &ClassTab::addGrade);
    connect(btnAddJiN, &QToolButton::clicked, this, &ClassTab::addGrades);
    connect(addClassMenu_, &QMenu::aboutToShow, this, &ClassTab::rebuildAddClassMenu);
    connect(btnDelBan, &QToolButton::clicked, this, &ClassTab::deleteSelectedClass);
    connect(btnDelJi, &QToolButton::clicked, this, &ClassTab::deleteSelectedGrade);
    connect(btnJiUp, &QToolButton::clicked, this, [this] { moveSelectedGrade(-1); });
    connect(btnJiDown, &QToolButton::clicked, this, [this] { moveSelectedGrade(+1); });
    connect(btnFill, &QToolButton::clicked, this, &ClassTab::fillClassNames);
    connect(btnUndoFill, &QToolButton::clicked, this, &ClassTab::undoFillClassNames);
    connect(btnXlsToBan, &QToolButton::clicked, this, &ClassTab::importFromExcel);
    connect(model_, &ClassListModel::classMoved, this, [this](ClassPosition at) { select(at); });
    // Grades show their classes: a loaded list, and every grade that appears.
    connect(model_, &QAbstractItemModel::modelReset, lvBanji_, &QTreeView::expandAll);
    // Only top-level insertions are grades. Rows added under a grade are classes and are skipped.
    // Inserting grades 3 to 4, for example, expands gradeIndex(3) and gradeIndex(4).
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        if (parent.isValid()) return;
        for (int g = first; g <= last; ++g) lvBanji_->expand(model_->gradeIndex(g));
    });
    showTitle();
}

// The body runs before editor_ is destroyed, while the QWidget base deletes its children only
// after the members are gone. Deleting model_ here also takes it out of the children list, so it
// is not deleted a second time.
ClassTab::~ClassTab() {
    // The models follow the editor, a member that goes before the children do.
    delete model_;
}

// A load failure is only reported, and the tab still opens. The undo history is cleared because
// its steps describe the previous content. {0, -1} is the first grade's row; with no grades select
// does nothing.
void ClassTab::enter() {
    try {
        editor_.load(*session_.db());
    } catch (const std::exception& e) {
        session_.prompter().inform("提示", e.what(), Severity::Error);
    }
    undoStack_->clear();
    showTitle();
    select({0, -1});
}

bool ClassTab::save() {
    // Ctrl+S leaves the focus in an open name editor: moving off the item commits it.
    const ClassPosition at = selected();
    // Clearing the current index and then restoring the same place forces the open delegate to
    // commit before editor_.save reads the names.
    lvBanji_->setCurrentIndex({});
    select(at);
    const bool saved = showSaveOutcome(session_.prompter(), editor_.save(*session_.db(), session_.model()));
    if (saved) undoStack_->clear();
    showTitle();
    // On success the first grade is selected. On failure the offending class is selected if the
    // editor names one, otherwise the current item stays. The offending class's name editor is
    // then opened so it can be corrected at once.
    select(saved ? ClassPosition{0, -1} : editor_.offending().value_or(selected()));
    if (!saved && editor_.offending()) {
        const QModelIndex index = model_->classIndex(*editor_.offending());
        if (index.isValid()) lvBanji_->edit(index);
    }
    return saved;
}

// Both the command buttons and the tree follow the flag, so neither toolbar commands nor in-place
// edits or drags change anything while read-only.
void ClassTab::setReadOnly(bool readOnly) {
    for (QToolButton* b : commands_) b->setEnabled(!readOnly);
    ui_base::setViewOnly(lvBanji_, readOnly);
}

QString ClassTab::statusTip() const { return "说明：请设置年级和班级，设置完毕后点“保存”。"; }

// A class of -1 addresses the grade row itself, as in {g, -1}.
void ClassTab::select(ClassPosition at) {
    const QModelIndex index = model_->classIndex(at);
    if (index.isValid()) {
        lvBanji_->setCurrentIndex(index);
        lvBanji_->scrollTo(index);
    }
}

void ClassTab::pushStep(const char* text) { pushEdit(undoStack_, editor_, QString(text)); }

void ClassTab::showTitle() { lblTitle_->setText(q(editor_.title())); }

ClassPosition ClassTab::selected() const { return model_->positionOf(lvBanji_->currentIndex()); }

// Each action captures the grade index as it is when the menu opens. Because the menu is rebuilt
// on every opening, the indices always match the current grades. With no grades, only a disabled
// hint is shown.
void ClassTab::rebuildAddClassMenu() {
    addClassMenu_->clear();
    const auto& grades = editor_.grades();
    for (int g = 0; g < static_cast<int>(grades.size()); ++g)
        addClassMenu_->addAction("至：" + q(grades[g].name), this, [this, g] { addClassesTo(g); });
    if (grades.empty()) addClassMenu_->addAction("（请先增加年级）")->setEnabled(false);
}

// The index addGrades returns is selected, and its name editor is opened so the new grade can be
// named straight away.
void ClassTab::addGrade() {
    const int g = editor_.addGrades(1);
    pushStep("增加年级");
    select({g, -1});
    lvBanji_->edit(model_->gradeIndex(g));
}

void ClassTab::addGrades() {
    auto n = askCount(session_.prompter(), "增加年级", "增加级数：");
    if (!n) return;
    const int g = editor_.addGrades(*n);
    pushStep("增加年级");
    select({g, -1});
}

// Public and index-based, so out-of-range grades are ignored. The prompt shows the current count,
// for example "班数：3+". After adding 2 to a grade of 3 classes the size is 5, and class 4, the last
// new one, is selected.
void ClassTab::addClassesTo(int grade) {
    if (grade < 0 || grade >= static_cast<int>(editor_.grades().size())) return;
    const auto& g = editor_.grades()[grade];
    auto n = askCount(session_.prompter(), "增加班级至→" + g.name, "班数：" + std::to_string(g.classes.size()) + "+");
    if (!n) return;
    editor_.addClasses(grade, *n);
    pushStep("增加班级");
    select({grade, static_cast<int>(editor_.grades()[grade].classes.size()) - 1});
}

// Needs a class, not a grade row, to be current. The editor decides which position becomes current
// after the deletion.
void ClassTab::deleteSelectedClass() {
    const ClassPosition at = selected();
    if (at.cls < 0) return;
    const ClassPosition next = editor_.deleteClass(at);
    pushStep("删除班级");
    select(next);
}

// When the editor refuses, nothing is recorded. The selection is clamped: deleting grade 2 of 3
// leaves 2 grades, and min(2, 1) selects grade 1. Deleting the only grade gives -1, an invalid
// place, so nothing is selected.
void ClassTab::deleteSelectedGrade() {
    const ClassPosition at = selected();
    if (at.grade < 0) return;
    if (!editor_.deleteGrade(at.grade)) return;
    pushStep("删除年级");
    select({std::min(at.grade, static_cast<int>(editor_.grades().size()) - 1), -1});
}

// delta is -1 for up and +1 for down. When moveGrade returns false, no step is pushed and the
// selection stays.
void ClassTab::moveSelectedGrade(int delta) {
    const ClassPosition at = selected();
    if (at.grade < 0) return;
    if (!editor_.moveGrade(at.grade, delta)) return;
    pushStep("移动年级");
    select({at.grade + delta, -1});
}

// The dialog only uses this name in its preview line; "初一" stands in when there are no grades yet.
void ClassTab::fillClassNames() {
    const QString example = editor_.grades().empty() ? QString("初一") : q(editor_.grades().front().name);
    FillClassNamesDialog dialog(example, this);
    if (dialog.exec() != QDialog::Accepted) return;
    editor_.fillClassNames(dialog.text1().toStdString(), dialog.text2().toStdString());
    pushStep("填充班级名称");
}

// A step is pushed only when the editor reports that it restored something.
void ClassTab::undoFillClassNames() {
    if (editor_.undoFillClassNames()) pushStep("撤消填充班级");
}

// The current year goes to the editor with the format, so year-based grade names follow today's
// date.
void ClassTab::applyGradeFormat(GradeNameFormat format) {
    editor_.applyGradeFormat(format, QDate::currentDate().year());
    pushStep("年级名称格式");
}

// The modify permission is checked before any dialog opens. Cancelling the dialog, the file choice
// or a failed read ends the import with nothing recorded. Otherwise the whole import is one undo
// step, the last grade is selected, and the report message is always shown.
void ClassTab::importFromExcel() {
    Prompter& prompter = session_.prompter();
    if (!showIfRefused(prompter, session_.canModify())) return;
    const auto file = askImportFile(ExcelImportKind::Classes, prompter, {}, this);
    if (!file) return;
    const auto sheet = readSheetOrTell(prompter, *file);
    if (!sheet) return;
    const auto report = imports::importClasses(editor_, *sheet);
    pushStep("导入班级");
    showTitle();
    if (!editor_.grades().empty()) select({static_cast<int>(editor_.grades().size()) - 1, -1});
    prompter.inform("提示", report.message, Severity::Information);
}

}  // namespace karvela::model::ui
