/*
 * Builds the subject page: two button rows, then a vertical splitter with the subject grid over a
 * fixed-height totals footer, and below it a per-class pane that stays hidden until a grade is
 * chosen. All three models read the one SubjectEditor. Each command calls an editor operation and
 * then pushStep, so it becomes one step on the tab's undo stack. enter loads the editor, rebuilds
 * the grade chooser and clears the undo stack. save commits any open cell editor before storing.
 * Signal connections and syncFooter keep the footer's column widths and scroll position in line
 * with the main grid.
 */
#include "model/editors/ui/subject_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>
#include <ctime>

#include "model/editors/ui/editor_command.h"
#include "output/data_exports.h"
#include "output/workload_sheets.h"
#include "ui_base/workbook_save.h"
#include "ui_base/undo_stack.h"
#include "ui_base/view_only.h"
#include "model/editors/ui/save_outcome.h"
#include "model/editors/ui/subject_cell_delegate.h"
#include "model/editors/ui/subject_grid_model.h"
#include "model/editors/ui/subject_totals_model.h"
#include "model/editors/ui/subject_weights_dialog.h"
#include "import/basic_import.h"
#include "import/basic_templates.h"
#include "spreadsheet/workbook.h"
#include "model/editors/ui/excel_import_dialog.h"
#include "session/session.h"
#include "store/database.h"

namespace karvela::model::ui {

namespace {
using Kind = SubjectGridModel::ColumnKind;

// The parent owns the button, and the object name lets it be found by name with findChild.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Both grids get this setup: no row header, and one cell selected at a time.
void setUpGrid(QTableView* view) {
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click opens the cell's editor, Tab and the arrow keys move it.
    view->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->setWordWrap(false);
}
}  // namespace

SubjectTab::SubjectTab(session::Session& session, QWidget* parent)
    : QWidget(parent), session_(session), editor_(session.prompter()) {
    // The editor's modification callback marks the whole session dirty.
    editor_.onModified = [this] { session_.markDirty(); };
    // This is the tab's only undo stack. Both grid models push their cell edits and drops onto it,
    // and pushStep pushes the command steps.
    undoStack_ = ui_base::addUndoStack(this, "undoKe");

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* btnAdd = button(this, "btnAddKe", "添加科目");
    auto* btnDel = button(this, "btnDelKe", "删除科目");
    auto* btnTop = button(this, "btnKeTop", "移至顶部");
    auto* btnUp = button(this, "btnKeUp", "上移");
    auto* btnDown = button(this, "btnKeDown", "下移");
    auto* btnBottom = button(this, "btnKeBottom", "移至底部");
    auto* btnQz = button(this, "btnQz", "科目权重");
    btnTeshuset_ = button(this, "btnTeshuset", "设置...");
    btnTeshuset_->setToolTip("设置所选科目的“尽量排、一定排、不排”");
    auto* btnExceToKe = button(this, "btnExceToKe", "导入数据");
    btnExceToKe->setToolTip("从EXCEL或WPS导入科目节数");
    connect(btnExceToKe, &QPushButton::clicked, this, &SubjectTab::importFromExcel);
    // setReadOnly enables and disables exactly these buttons. btnExceToKe is among them but goes
    // on the second row, so the loop leaves it out here.
    commands_ = {btnAdd, btnDel, btnTop, btnUp, btnDown, btnBottom, btnQz, btnTeshuset_, btnExceToKe};
    for (QPushButton* b : commands_)
        if (b != btnExceToKe) bar->addWidget(b);
    bar->addStretch();
    layout->addLayout(bar);
    // The second row: the spreadsheet commands and the per-class periods, so
    // that the page still fits a 1024-pixel screen.
    bar = new QHBoxLayout;
    bar->addWidget(btnExceToKe);
    // Exporting only reads: a viewer may export too, so it is not one of the commands.
    auto* btnToExcel = button(this, "btnKeToExcel", "导出数据");
    btnToExcel->setToolTip("把科目及各年级节数导出为电子表格（可用于导入）");
    bar->addWidget(btnToExcel);
    connect(btnToExcel, &QPushButton::clicked, this, &SubjectTab::exportData);
    bar->addSpacing(16);
    bar->addWidget(new QLabel("分班设置节数：", this));
    cbbKeBan_ = new QComboBox(this);
    cbbKeBan_->setObjectName("cbbKeBan");
    cbbKeBan_->setToolTip("同一年级各班节数不同时，选择年级后逐班录入");
    // Long grade names must not widen the window: the list opens as wide as they are.
    cbbKeBan_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The closed box is sized for six characters whatever the grade names are.
    cbbKeBan_->setMinimumContentsLength(6);
    bar->addWidget(cbbKeBan_);
    bar->addStretch();
    layout->addLayout(bar);

    // Both models sit over the same editor. gridModel_ stays on the subject grid (jiid 0), while
    // showClassesOf switches classModel_ to one grade's classes. The totals model takes its
    // columns from gridModel_.
    gridModel_ = new SubjectGridModel(editor_, this);
    classModel_ = new SubjectGridModel(editor_, this);
    totalsModel_ = new SubjectTotalsModel(*gridModel_, this);
    gridModel_->setUndoStack(undoStack_);
    classModel_->setUndoStack(undoStack_);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* top = new QWidget(splitter);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    lvKe_ = new QTableView(top);
    lvKe_->setObjectName("lvKe");
    lvKe_->setModel(gridModel_);
    setUpGrid(lvKe_);
    // Only the main grid's delegate gets a callback, which opens the room editor; the per-class
    // delegate gets an empty one.
    lvKe_->setItemDelegate(new SubjectCellDelegate(
        *gridModel_, [this] { openRoomEditor(); }, lvKe_));
    // An internal move ends in gridModel_'s dropMimeData. That emits rowMoved, which is connected
    // to selectRow so the moved row becomes current.
    lvKe_->setDragEnabled(true);
    lvKe_->setAcceptDrops(true);
    lvKe_->setDragDropMode(QAbstractItemView::InternalMove);
    lvKe_->setDefaultDropAction(Qt::MoveAction);
    lvKe_->setDropIndicatorShown(true);
    topLayout->addWidget(lvKe_, 1);

    lvKeSum_ = new QTableView(top);
    lvKeSum_->setObjectName("lvKeSum");
    lvKeSum_->setModel(totalsModel_);
    lvKeSum_->horizontalHeader()->hide();
    lvKeSum_->verticalHeader()->hide();
    lvKeSum_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvKeSum_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvKeSum_->setSelectionMode(QAbstractItemView::NoSelection);
    lvKeSum_->setFocusPolicy(Qt::NoFocus);
    lvKeSum_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvKeSum_->verticalHeader()->setDefaultSectionSize(24);
    lvKeSum_->setRowHeight(SubjectTotalsModel::Hints, 40);
    // 24 * 2 + 40 + 4 = 92 pixels fits two default 24-pixel rows and the 40-pixel Hints row. With
    // its scroll bars off, the footer follows lvKe_ through the resize and scroll connections at
    // the end of the constructor.
    lvKeSum_->setFixedHeight(24 * 2 + 40 + 4);
    topLayout->addWidget(lvKeSum_);

    auto* bottom = new QWidget(splitter);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 4, 0, 0);
    auto* classCaption = new QLabel("分班设置节数（本年级各班节数不同时在此逐班录入）", bottom);
    classCaption->setStyleSheet("font-weight: bold; color: #1f3b63;");
    bottomLayout->addWidget(classCaption);
    lvKe_Ban_ = new QTableView(bottom);
    lvKe_Ban_->setObjectName("lvKe_Ban");
    lvKe_Ban_->setModel(classModel_);
    setUpGrid(lvKe_Ban_);
    lvKe_Ban_->setItemDelegate(new SubjectCellDelegate(*classModel_, {}, lvKe_Ban_));
    bottomLayout->addWidget(lvKe_Ban_, 1);
    // Only showClassesOf with a non-zero grade shows this pane.
    bottom->hide();
    // The grid half and the per-class half share height 3:2 when the splitter grows.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    auto* hint = new QLabel(
        "提示：在年级列录入每周节数（半节课录入 .5）；同年级各班不同时用“,”按班序隔开，或用“分班设置节数”逐班录入。"
        "单击“简称..”或“公共场室”列标题有更多选择；拖动行可调整科目顺序。",
        this);
    hint->setObjectName("lblKeHint");
    hint->setWordWrap(true);
    hint->setStyleSheet("color: #5a6b80;");
    layout->addWidget(hint);

    connect(btnAdd, &QPushButton::clicked, this, &SubjectTab::addSubject);
    connect(btnDel, &QPushButton::clicked, this, &SubjectTab::deleteSubject);
    connect(btnTop, &QPushButton::clicked, this, [this] { moveSubject(-2); });
    connect(btnUp, &QPushButton::clicked, this, [this] { moveSubject(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveSubject(+1); });
    connect(btnBottom, &QPushButton::clicked, this, [this] { moveSubject(+2); });
    connect(btnQz, &QPushButton::clicked, this, &SubjectTab::openWeights);
    connect(btnTeshuset_, &QPushButton::clicked, this, [this] { openPreferences(currentRow()); });
    // activated fires only on a user choice, so the setCurrentIndex inside showClassesOf does not
    // call back into it. The item data is the grade id, and 0 stands for the no-class entry.
    connect(cbbKeBan_, &QComboBox::activated, this, [this](int i) { showClassesOf(cbbKeBan_->itemData(i).toInt()); });
    connect(lvKe_->horizontalHeader(), &QHeaderView::sectionClicked, this, &SubjectTab::headerClicked);
    connect(lvKe_, &QTableView::clicked, this, &SubjectTab::cellClicked);
    connect(gridModel_, &SubjectGridModel::rowMoved, this, &SubjectTab::selectRow);
    // A load brings new columns.
    connect(gridModel_, &QAbstractItemModel::modelReset, this, &SubjectTab::layoutColumns);
    // A width change in a main-grid column is copied to the same footer column.
    connect(lvKe_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { lvKeSum_->setColumnWidth(section, size); });
    // The footer has no scroll bar of its own; it takes the main grid's horizontal position so the
    // columns stay aligned.
    connect(lvKe_->horizontalScrollBar(), &QScrollBar::valueChanged, lvKeSum_->horizontalScrollBar(),
            &QScrollBar::setValue);
}

// totalsModel_ must be deleted before gridModel_, because its destructor unsubscribes through the
// grid model's editor().
SubjectTab::~SubjectTab() {
    // The models follow the editor, a member that goes before the children do.
    delete totalsModel_;
    delete classModel_;
    delete gridModel_;
}

// If the load fails, the error is reported and the tab is still refreshed from whatever the editor
// now holds.
void SubjectTab::enter() {
    try {
        editor_.load(*session_.db(), session_.model());
    } catch (const std::exception& e) {
        session_.prompter().inform("提示", e.what(), Severity::Error);
    }
    // The preferences button only shows when a launcher has been plugged in.
    btnTeshuset_->setVisible(static_cast<bool>(preferenceLauncher));
    cbbKeBan_->clear();
    // The grade list is rebuilt on each entry. showClassesOf(0) then hides the per-class pane and
    // selects this first entry.
    cbbKeBan_->addItem("（不分班）", 0);
    for (int g : editor_.gradeIds()) cbbKeBan_->addItem(QString::fromStdString(editor_.gradeName(g)), g);
    showClassesOf(0);
    // The stack is cleared after the load, so no undo step reaches back past the freshly loaded
    // data.
    undoStack_->clear();
    // In an empty grid selectRow ignores row 0.
    selectRow(0);
}

bool SubjectTab::save() {
    // Ctrl+S leaves the focus in an open cell editor: moving off the cell commits it.
    lvKe_->setCurrentIndex({});
    lvKe_Ban_->setCurrentIndex({});
    // store saves the editor and shows the outcome. When saveGuard is set, it runs store and its
    // return decides the result.
    const auto store = [&] {
        return showSaveOutcome(session_.prompter(), editor_.SaveKe(*session_.db(), session_.model()));
    };
    const bool saved = saveGuard ? saveGuard(store) : store();
    // Only a successful save clears the undo stack; after a failed one, every step stays undoable.
    if (saved) undoStack_->clear();
    // When the editor names a row that blocked the save, that row is made current so the user sees
    // it.
    if (!saved && editor_.offendingRow()) selectRow(*editor_.offendingRow());
    return saved;
}

void SubjectTab::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    // The export button is not in commands_ and stays enabled.
    for (QPushButton* b : commands_) b->setEnabled(!readOnly);
    ui_base::setViewOnly(lvKe_, readOnly);
    ui_base::setViewOnly(lvKe_Ban_, readOnly);
}

QString SubjectTab::statusTip() const { return "说明：请录入科目和各年级每周节数，设置完毕后点“保存”。"; }

// Each command calls this right after its editor operation, naming the step after the command.
void SubjectTab::pushStep(const char* text) { pushEdit(undoStack_, editor_, QString(text)); }

// Every kind without a case, such as Grade, Class, Lianpai or Jdyz, keeps the default 72 pixels.
void SubjectTab::layoutColumns() {
    // Column widths: narrow numbers, wider names and summaries.
    for (int c = 0; c < gridModel_->columnCount(); ++c) {
        int width = 72;
        switch (gridModel_->column(c).kind) {
            case Kind::Number: width = 44; break;
            case Kind::Name: width = 120; break;
            case Kind::ShortName: width = 64; break;
            case Kind::RoomLimit: width = 96; break;
            case Kind::Preferences: width = 260; break;
            default: break;
        }
        lvKe_->setColumnWidth(c, width);
    }
    // The last column takes up any width left over.
    lvKe_->horizontalHeader()->setStretchLastSection(true);
    lvKe_->horizontalHeader()->setMinimumHeight(44);
    for (int c = 0; c < classModel_->columnCount(); ++c)
        lvKe_Ban_->setColumnWidth(c, classModel_->column(c).kind == Kind::Name ? 120 : 72);
    syncFooter();
}

// Called from layoutColumns and after an import. It copies each width, applies the 40-pixel Hints
// row height again and matches the scroll position.
void SubjectTab::syncFooter() {
    for (int c = 0; c < gridModel_->columnCount(); ++c) lvKeSum_->setColumnWidth(c, lvKe_->columnWidth(c));
    lvKeSum_->setRowHeight(SubjectTotalsModel::Hints, 40);
    lvKeSum_->horizontalScrollBar()->setValue(lvKe_->horizontalScrollBar()->value());
}

// Returns -1 when no cell is current, and every row command returns early on that.
int SubjectTab::currentRow() const {
    const QModelIndex index = lvKe_->currentIndex();
    return index.isValid() ? index.row() : -1;
}

// Rows outside the grid are ignored, for example row 0 of an empty grid.
void SubjectTab::selectRow(int row) {
    if (row < 0 || row >= gridModel_->rowCount()) return;
    // Column "序号" is not editable, so selecting it opens no editor.
    const QModelIndex index = gridModel_->index(row, 0);
    lvKe_->setCurrentIndex(index);
    lvKe_->scrollTo(index);
}

// A negative row means no subject was added, and then no step is pushed.
void SubjectTab::addSubject() {
    const int row = editor_.addSubject();
    if (row < 0) return;
    pushStep("添加科目");
    const QModelIndex name = gridModel_->index(row, gridModel_->columnOf(Kind::Name));
    lvKe_->setCurrentIndex(name);  // opens the name's editor
    lvKe_->scrollTo(name);
}

void SubjectTab::deleteSubject() {
    const int row = currentRow();
    if (row < 0) return;
    // The returned row is selected only if selectRow finds it inside the grid.
    const int next = editor_.deleteSubject(row);
    pushStep("删除科目");
    selectRow(next);
}

void SubjectTab::moveSubject(int how) {
    const int row = currentRow();
    if (row < 0) return;
    const int last = editor_.rowCount() - 1;
    // Example with 5 rows and row 3 current: +2 gives 4, -2 gives 0, -1 gives 2. At row 0, "up"
    // gives -1, which is passed to moveRow as it is.
    const int to = how == -2 ? 0 : how == 2 ? last : row + how;
    // If moveRow refuses, no step is pushed and the selection stays.
    if (!editor_.moveRow(row, to)) return;
    pushStep("移动科目");
    selectRow(to);
}

void SubjectTab::fillShortNames(int choice) {
    // The choice numbers follow the order of the short-name header menu. Any other number returns
    // without pushing a step.
    switch (choice) {
        case 0: editor_.fillShortNames(ShortNameFill::FirstChar); break;
        case 1: editor_.fillShortNames(ShortNameFill::LastChar); break;
        case 2: editor_.fillShortNames(ShortNameFill::Number); break;
        case 3: editor_.fillShortNames(ShortNameFill::FullName); break;
        case 4: editor_.undoShortNames(); break;
        case 5: editor_.clearShortNames(); break;
        default: return;
    }
    pushStep("简称");
}

void SubjectTab::setRoomMode(bool rooms) {
    // The menu reads useRooms() again each time it opens, so its check marks follow this setting
    // and its undo.
    editor_.setUseRooms(rooms);
    pushStep("场室限制");
}

void SubjectTab::showClassesOf(int jiid) {
    // showGrade builds a new column set each time, which is why the widths are applied again at
    // the end.
    classModel_->showGrade(jiid);
    QWidget* pane = lvKe_Ban_->parentWidget();
    // The splitter is resized only when the pane goes from hidden to shown. Example: a 500-pixel
    // splitter gets 300 for the grid and 200 for the pane.
    if (jiid != 0 && !pane->isVisible()) {
        pane->show();
        // Give the per-class view a fair share of the height when it appears.
        auto* splitter = qobject_cast<QSplitter*>(pane->parentWidget());
        const int total = splitter->height();
        splitter->setSizes({total * 3 / 5, total * 2 / 5});
    } else if (jiid == 0) {
        pane->hide();
    }
    // When called from code, for example from enter, this makes the combo box show the same grade.
    const int at = cbbKeBan_->findData(jiid);
    if (at >= 0) cbbKeBan_->setCurrentIndex(at);
    for (int c = 0; c < classModel_->columnCount(); ++c)
        lvKe_Ban_->setColumnWidth(c, classModel_->column(c).kind == Kind::Name ? 120 : 72);
}

void SubjectTab::headerClicked(int section) {
    // Header menus are only offered while the tab is editable.
    if (readOnly_) return;
    const Kind kind = gridModel_->column(section).kind;
    // The menu opens at the bottom-left corner of the clicked section, in screen coordinates.
    const QPoint at = lvKe_->horizontalHeader()->mapToGlobal(
        QPoint(lvKe_->horizontalHeader()->sectionViewportPosition(section), lvKe_->horizontalHeader()->height()));
    if (kind == Kind::ShortName) {
        QMenu menu(this);
        menu.setObjectName("pmKeName2");
        // The array index is the choice that fillShortNames gets. The separator goes before index
        // 4, the undo and clear entries.
        const char* const fills[] = {"=全称首个字", "=全称最末字", "=序号", "=全称", "撤消", "清除"};
        for (int i = 0; i < 6; ++i) {
            if (i == 4) menu.addSeparator();
            menu.addAction(fills[i], this, [this, i] { fillShortNames(i); });
        }
        menu.exec(at);
    } else if (kind == Kind::RoomLimit) {
        QMenu menu(this);
        menu.setObjectName("pmRoomLimit");
        auto* rooms = menu.addAction("以选择“公共场室”实现场室限制", this, [this] { setRoomMode(true); });
        auto* limit = menu.addAction("以设置“同科上限”实现场室限制", this, [this] { setRoomMode(false); });
        rooms->setCheckable(true);
        limit->setCheckable(true);
        rooms->setChecked(editor_.useRooms());
        limit->setChecked(!editor_.useRooms());
        menu.addSeparator();
        // A disabled entry that serves only as an explanation line.
        menu.addAction("用于简化代替场室限制。如:全校只有2个电脑室，那么电脑课一般设置上限“2”。")->setEnabled(false);
        menu.exec(at);
    }
}

void SubjectTab::cellClicked(const QModelIndex& index) {
    if (!index.isValid() || readOnly_) return;
    const Kind kind = gridModel_->column(index.column()).kind;
    // A single click toggles Jdyz and pushes the step straight away; no cell editor is involved.
    if (kind == Kind::Jdyz) {
        editor_.toggleJdyz(index.row());
        pushStep("同级进度一致");
    } else if (kind == Kind::Preferences) {
        openPreferences(index.row());
    }
}

void SubjectTab::openPreferences(int row) {
    if (row < 0 || !preferenceLauncher || readOnly_) return;
    // The levels are copied before the window opens, so that preferencesChanged can compare them
    // with the edited ones.
    const Grid<uint8_t, 3> before = editor_.row(row).teshu;
    // Only a true return, meaning the levels changed, records a step.
    if (preferenceLauncher(editor_, row)) {
        editor_.preferencesChanged(row, before);
        pushStep("尽量、不排、一定排");
    }
}

void SubjectTab::openRoomEditor() {
    if (!roomEditorLauncher) return;
    const std::optional<RoomRenumbering> renumbering = roomEditorLauncher();
    if (!renumbering) return;
    // The steps on the undo stack name rooms by id too.
    for (int i = 0; i < undoStack_->count(); ++i)
        if (auto* step = dynamic_cast<EditorCommand<SubjectEditor>*>(const_cast<QUndoCommand*>(undoStack_->command(i))))
            SubjectEditor::renumberRooms(step->edit(), *renumbering);
    try {
        editor_.reloadRooms(*session_.db(), *renumbering);
    } catch (const std::exception& e) {
        session_.prompter().inform("提示", e.what(), Severity::Error);
    }
}

void SubjectTab::openWeights() {
    // Without modify rights, the refusal is shown and nothing opens.
    if (!showIfRefused(session_.prompter(), session_.canModify())) return;
    // The weights dialog works on the database and the prompter, not on the editor, so it pushes
    // no undo step.
    SubjectWeightsDialog dialog(*session_.db(), session_.prompter(), this);
    dialog.exec();
}

void SubjectTab::exportData() {
    // The file name carries the current time, and the sheet is filled from editor_, so unsaved
    // edits are exported too.
    ui_base::exportWorkbook(
        session_.prompter(), output::datedFileName(output::kSubjectsPrefix, std::time(nullptr)),
        [this](spreadsheet::Workbook& book) { output::fillSubjectsSheet(book, editor_); },
        output::withSupportContact(output::kSubjectsSheetFailed), output::kCannotSaveExcel);
}

void SubjectTab::writeTemplate() {
    std::vector<std::string> grades, subjects;
    // Grades come in the editor's grade order and subjects in the grid's row order.
    for (int jiid : editor_.gradeIds()) grades.push_back(editor_.gradeName(jiid));
    for (int r = 0; r < editor_.rowCount(); ++r) subjects.push_back(editor_.row(r).name);
    spreadsheet::Workbook book;
    imports::fillSubjectTemplate(book, grades, subjects);
    saveTemplate(session_.prompter(), book, imports::kSubjectTemplateName, imports::kSubjectTemplateFailed);
}

void SubjectTab::importFromExcel() {
    Prompter& prompter = session_.prompter();
    // The modify check comes before the file dialog, so a refused user never picks a file.
    if (!showIfRefused(prompter, session_.canModify())) return;
    // The dialog offers writeTemplate as its template command. An empty result means the user
    // cancelled.
    const auto file = askImportFile(ExcelImportKind::Subjects, prompter, [this] { writeTemplate(); }, this);
    if (!file) return;
    const auto sheet = readSheetOrTell(prompter, *file);
    if (!sheet) return;
    auto report = imports::importSubjects(editor_, *sheet);
    // The step is pushed and the footer resynced before the report is checked. A refusal in the
    // report is then shown, and otherwise its message is shown.
    pushStep("导入科目");
    syncFooter();
    if (!report) {
        showIfRefused(prompter, report.refusal());
        return;
    }
    prompter.inform("提示", report->message, Severity::Information);
}

}  // namespace karvela::model::ui
