/*
 * The window that edits one invigilation plan. open() loads the plan through PlanStore, lets the
 * caller attach the spreadsheet hooks and shows the window maximized and modal. Every editor
 * writes into the in-memory plan_, then redraws either the whole view through createGrid or only
 * the touched cell and the counts, and sets changed_. done() then asks whether to save, and save()
 * hands plan_ to PlanStore. The grade list's hover panel opens the exam and room editors. The
 * grid's callbacks drive cell choice and marking, and the teacher list carries the presets, the
 * search and the highlighted teacher. selected_, highlighted_ and the reused choice_ window are
 * shared across these paths.
 */
#include "invigilation/ui/plan_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "common/pinyin.h"
#include "invigilation/arrangement.h"
#include "invigilation/plan_store.h"
#include "invigilation/plan_texts.h"
#include "invigilation/preset_sheet.h"
#include "invigilation/ui/choice_window.h"
#include "invigilation/ui/plan_dialogs.h"
#include "invigilation/ui/plan_grid.h"
#include "invigilation/ui/sorted_item.h"
#include "model/school_model.h"
#include "output/workload_sheets.h"
#include "session/session.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"
#include "ui_base/app_paths.h"
#include "ui_base/desktop.h"
#include "ui_base/workbook_save.h"

namespace karvela::invigilation::ui {

namespace {

// Hidden column holding the teacher number. Rows are matched by this column and never by position,
// because a header click can re-sort the list.
constexpr int kTeaIdColumn = 5;
// Columns 2 and 3 match the "预设次数" and "监考次数" header labels set in the constructor.
constexpr int kPresetColumn = 2;
constexpr int kCountColumn = 3;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Collects the teachers seated in a cell: the positive entries among the first need(g, r)
// positions. For example, with need 2 and positions {5, 0, 7}, only 5 is returned, because the
// third slot lies beyond the need. A cell marked "不排此处" yields an empty list.
std::vector<int> teachersOf(const InvigilationPlan& plan, int g, int k, int r) {
    std::vector<int> out;
    if (plan.isMarked(g, k, r)) return out;
    const Positions p = plan.positions(g, k, r);
    for (int n = 0; n < plan.need(g, r); ++n)
        if (p[n] > 0) out.push_back(p[n]);
    return out;
}

}  // namespace

// Returns without a word when there is no database. A failed load shows the store's own message
// and severity, and no window opens. The window lives on the stack, and exec() blocks until it
// closes.
void FrmJianKaoAdd::open(session::Session& session, int id, const QString& title, QWidget* parent,
                         const std::function<void(FrmJianKaoAdd&)>& setup) {
    if (!session.db()) return;
    PlanStore store(*session.db());
    auto plan = store.load(session.model(), id);
    if (!plan) {
        session.prompter().inform("提示", plan.message(), plan.severity());
        return;
    }
    FrmJianKaoAdd window(session, std::move(*plan), title, parent);
    // The hooks must be attached before exec(), because showEvent reads importData and exportData
    // to enable the two toolbar actions.
    if (setup) setup(window);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
}

// hoverPanel_ is a child of lv1_'s viewport and presetEdit_ is a child of lvTea_'s viewport. Their
// geometries are therefore set in viewport coordinates, which is how gradeListMouseMoved and
// startPresetEdit place them.
FrmJianKaoAdd::FrmJianKaoAdd(session::Session& session, InvigilationPlan plan, const QString& title, QWidget* parent)
    : QDialog(parent),
      session_(session),
      plan_(std::move(plan)),
      errorArea_(new QScrollArea(this)),
      errorLabel_(new QLabel(this)),
      lv1_(new QTreeWidget(this)),
      hoverPanel_(new QFrame(lv1_->viewport())),
      hoverText_(new QLabel(hoverPanel_)),
      btnAuto_(new QPushButton("开始自动排监考", this)),
      btnRules_(new QPushButton("设置监考规则...", this)),
      progress_(new QWidget(this)),
      gridPanel_(new QWidget(this)),
      gridArea_(new QScrollArea(this)),
      grid_(new PlanGrid),
      lvTea_(new QTreeWidget(this)),
      presetEdit_(new QLineEdit(lvTea_->viewport())),
      edtFind_(new QLineEdit(this)),
      summary_(new QLabel(this)),
      cellMenu_(new QMenu(this)) {
    setObjectName("FrmJianKao_Add");
    setWindowTitle(title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    // A fallback size only; open() maximizes the window before showing it.
    resize(1000, 700);

    auto* bar = new QToolBar(this);
    bar->setObjectName("tbJianKao");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buildToolBar(bar);

    // The error area: red text, shown only while something is double-booked.
    errorLabel_->setObjectName("lblErr");
    errorLabel_->setStyleSheet("color: red");
    errorLabel_->setWordWrap(true);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorArea_->setObjectName("sbErr");
    errorArea_->setWidget(errorLabel_);
    errorArea_->setWidgetResizable(true);
    errorArea_->setMaximumHeight(90);
    // Watched so that moving the mouse into the error area hides the grade list's hover panel.
    errorArea_->installEventFilter(this);
    errorArea_->hide();

    // The grade list and its hover panel.
    lv1_->setObjectName("lv1");
    lv1_->setRootIsDecorated(false);
    lv1_->setHeaderLabels({"　年级", "考试科目", "试室安排"});
    lv1_->header()->resizeSection(0, 90);
    lv1_->header()->resizeSection(1, 420);
    lv1_->setMouseTracking(true);
    // Tracking is turned on for the viewport as well, so MouseMove reaches the event filter
    // without a button held down; those moves drive the hover panel.
    lv1_->viewport()->setMouseTracking(true);
    lv1_->viewport()->installEventFilter(this);
    lv1_->setMaximumHeight(130);
    // One row per grade, 1 to grades(), stored at row g-1, which is the index createGrid and
    // editRooms use. A grade with no entry in JiName gets a blank name.
    for (int g = 1; g <= plan_.grades(); ++g)
        new QTreeWidgetItem(lv1_, {g < static_cast<int>(model().JiName.size()) ? q(model().JiName[g]) : ""});
    // The cast holds because hoverPanel_ was created as a QFrame in the initializer list.
    auto* hoverPanel = static_cast<QFrame*>(hoverPanel_);
    hoverPanel->setObjectName("pnlHover");
    hoverPanel->setFrameShape(QFrame::Box);
    hoverPanel->setAutoFillBackground(true);
    hoverPanel->setCursor(Qt::PointingHandCursor);
    hoverPanel->setToolTip("点击修改");
    auto* hl = new QHBoxLayout(hoverPanel);
    hl->setContentsMargins(3, 0, 3, 0);
    hl->addWidget(hoverText_);
    hoverPanel_->installEventFilter(this);
    hoverPanel_->hide();

    // The grid with its two buttons and the progress bar.
    btnAuto_->setObjectName("btnAuto");
    btnRules_->setObjectName("btnRules");
    // Without autoDefault, Enter pressed in the search field or the preset editor cannot press one
    // of these buttons and start an arrangement by accident.
    for (QPushButton* b : {btnAuto_, btnRules_}) b->setAutoDefault(false);
    // A lambda is used so that clicked's bool argument is not passed as the seed; the call takes
    // autoArrange's default seed.
    connect(btnAuto_, &QPushButton::clicked, this, [this] { autoArrange(); });
    connect(btnRules_, &QPushButton::clicked, this, &FrmJianKaoAdd::editRules);
    progress_->setObjectName("pbRun");
    progress_->setAutoFillBackground(true);
    QPalette pal = progress_->palette();
    pal.setColor(QPalette::Window, colourOf(39703));
    progress_->setPalette(pal);
    // The progress bar is a bare coloured strip 3 pixels high. autoArrange grows its width as the
    // run advances.
    progress_->setFixedSize(1, 3);
    progress_->hide();
    gridArea_->setObjectName("sbGrid");
    gridArea_->setWidget(grid_);
    // The grid keeps its own size and the scroll area scrolls it, instead of squeezing it to fit.
    gridArea_->setWidgetResizable(false);
    gridArea_->verticalScrollBar()->setSingleStep(10);
    auto* gridBox = new QVBoxLayout(gridPanel_);
    gridBox->setContentsMargins(0, 0, 0, 0);
    gridBox->setSpacing(2);
    auto* gridButtons = new QHBoxLayout;
    gridButtons->addWidget(btnAuto_);
    gridButtons->addWidget(btnRules_);
    gridButtons->addStretch();
    gridBox->addWidget(progress_);
    gridBox->addLayout(gridButtons);
    gridBox->addWidget(gridArea_, 1);
    grid_->cellClicked = [this](int g, int k, int r) { chooseFor(g, k, r); };
    grid_->examClicked = [this](int g) { editExams(g); };
    grid_->roomClicked = [this](int g, int r) { editNeed(g, r); };
    // A click on empty grid space drops both the cell selection and the teacher highlight.
    grid_->emptyClicked = [this] {
        setSelected({0, 0, 0});
        highlighted_ = -1;
        grid_->setHighlightedTeacher(-1);
    };
    // The menu is rebuilt on every right-click. A marked cell offers only restore; any other cell
    // offers clear and mark. Each action captures the cell by value.
    grid_->cellMenu = [this](int g, int k, int r, const QPoint& at) {
        setSelected({g, k, r});
        cellMenu_->clear();
        if (plan_.isMarked(g, k, r)) {
            connect(cellMenu_->addAction("恢复此处"), &QAction::triggered, this, [this, g, k, r] { restoreCell(g, k, r); });
        } else {
            connect(cellMenu_->addAction("清空此处"), &QAction::triggered, this, [this, g, k, r] { clearCell(g, k, r); });
            connect(cellMenu_->addAction("不排此处"), &QAction::triggered, this, [this, g, k, r] { markCell(g, k, r); });
        }
        cellMenu_->exec(at);
    };

    // The teacher list with its presets, search and summary.
    lvTea_->setObjectName("lvTea");
    lvTea_->setRootIsDecorated(false);
    lvTea_->setAllColumnsShowFocus(true);
    lvTea_->setColumnCount(6);
    lvTea_->setHeaderLabels({"序号", "教师", "预设次数", "监考次数", "  任课情况", "id"});
    lvTea_->setColumnHidden(kTeaIdColumn, true);
    lvTea_->header()->resizeSection(0, 44);
    lvTea_->header()->resizeSection(1, 72);
    lvTea_->header()->resizeSection(2, 62);
    lvTea_->header()->resizeSection(3, 62);
    lvTea_->header()->setSectionsClickable(true);
    lvTea_->viewport()->installEventFilter(this);
    lvTea_->installEventFilter(this);
    // The preset editor is hidden before sorting, since its row may move away from under it.
    connect(lvTea_->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        presetEdit_->hide();
        sortByHeader(lvTea_, c);
    });
    connect(lvTea_, &QTreeWidget::itemSelectionChanged, this, &FrmJianKaoAdd::teacherSelected);
    presetEdit_->setObjectName("edtPreset");
    // Up to four digits and nothing else, so empty text is possible; presetTyped turns empty text
    // into "no preset" (-1).
    presetEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,4}"), presetEdit_));
    presetEdit_->installEventFilter(this);
    presetEdit_->hide();
    // textEdited does not fire for setText, so loading a row's value in startPresetEdit does not
    // write it back as an edit.
    connect(presetEdit_, &QLineEdit::textEdited, this, &FrmJianKaoAdd::presetTyped);
    auto* presetMenu = new QMenu(this);
    connect(presetMenu->addAction("生成表模"), &QAction::triggered, this, &FrmJianKaoAdd::writePresetTemplate);
    connect(presetMenu->addAction("Excel导入..."), &QAction::triggered, this, &FrmJianKaoAdd::importPresetFile);
    auto* btnPresets = new QPushButton("导入预设◢", this);
    btnPresets->setObjectName("btnPresetImport");
    btnPresets->setAutoDefault(false);
    connect(btnPresets, &QPushButton::clicked, this,
            [btnPresets, presetMenu] { presetMenu->exec(btnPresets->mapToGlobal(QPoint(0, btnPresets->height()))); });
    auto* btnClear = new QPushButton("清空预设", this);
    btnClear->setObjectName("btnClearPresets");
    btnClear->setAutoDefault(false);
    connect(btnClear, &QPushButton::clicked, this, &FrmJianKaoAdd::clearPresets);
    edtFind_->setObjectName("edtFind");
    auto* btnFind = new QPushButton("查找(Enter)", this);
    btnFind->setObjectName("btnFind");
    btnFind->setAutoDefault(false);
    connect(btnFind, &QPushButton::clicked, this, &FrmJianKaoAdd::findTeacher);
    connect(edtFind_, &QLineEdit::returnPressed, this, &FrmJianKaoAdd::findTeacher);
    summary_->setObjectName("lblWorkInfo");
    summary_->setWordWrap(true);
    auto* teaPanel = new QWidget(this);
    auto* tv = new QVBoxLayout(teaPanel);
    tv->setContentsMargins(0, 0, 0, 0);
    auto* hint = new QLabel(kPresetHint, teaPanel);
    hint->setWordWrap(true);
    tv->addWidget(hint);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(btnPresets);
    presetRow->addWidget(btnClear);
    presetRow->addStretch();
    tv->addLayout(presetRow);
    tv->addWidget(lvTea_, 1);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(edtFind_, 1);
    findRow->addWidget(btnFind);
    tv->addLayout(findRow);
    tv->addWidget(summary_);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName("splitter");
    split->addWidget(gridPanel_);
    split->addWidget(teaPanel);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({700, 300});
    // Moving the splitter would leave the overlaid editor at a stale position, so it is hidden.
    connect(split, &QSplitter::splitterMoved, presetEdit_, &QWidget::hide);

    auto* status = new QLabel(kSteps, this);
    status->setObjectName("lblSteps");
    status->setFrameShape(QFrame::StyledPanel);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(3);
    v->addWidget(bar);
    v->addWidget(errorArea_);
    v->addWidget(lv1_);
    v->addWidget(split, 1);
    v->addWidget(status);

    reShowLvTea();
    createGrid();
    // Filling the lists is not an edit, so the window starts as unchanged.
    changed_ = false;
}

FrmJianKaoAdd::~FrmJianKaoAdd() = default;

const model::SchoolModel& FrmJianKaoAdd::model() const { return session_.model(); }

void FrmJianKaoAdd::buildToolBar(QToolBar* bar) {
    QAction* close = bar->addAction("关闭");
    close->setObjectName("actClose");
    // Closing goes through reject and therefore through done(), which asks about unsaved changes.
    connect(close, &QAction::triggered, this, &QDialog::reject);
    QAction* save = bar->addAction("保存");
    save->setObjectName("actSave");
    connect(save, &QAction::triggered, this, [this] { this->save(); });
    actImport_ = bar->addAction("从Excel导入数据");
    actImport_->setObjectName("actImport");
    connect(actImport_, &QAction::triggered, this, [this] {
        // The hooks are optional. Without them the action does nothing, and showEvent has already
        // disabled it.
        if (importData) importData(*this);
    });
    actExport_ = bar->addAction("导出监考数据");
    actExport_->setObjectName("actExport");
    connect(actExport_, &QAction::triggered, this, [this] {
        if (exportData) exportData(*this);
    });
    QAction* help = bar->addAction("操作说明");
    help->setObjectName("actHelp");
    connect(help, &QAction::triggered, this, &FrmJianKaoAdd::showInstructions);
}

void FrmJianKaoAdd::showEvent(QShowEvent* e) {
    // The actions are enabled at show time, not in the constructor, because open() assigns the
    // hooks only after construction.
    actImport_->setEnabled(static_cast<bool>(importData));
    actExport_->setEnabled(static_cast<bool>(exportData));
    QDialog::showEvent(e);
}

// ---- grid, lists and counts -------------------------------------------------

void FrmJianKaoAdd::createGrid() {
    // Full redraw. It rechecks room conflicts and shows or hides the red area, refreshes each
    // grade's subject and room text, scrolls to the top-left, rebuilds the grid with the
    // conflicting cells, reapplies the teacher highlight and recounts. The selection field is
    // reset as well.
    const RoomConflicts conflicts = TestRoomErr(plan_, model());
    errorLabel_->setText(q(conflicts.text).trimmed());
    errorArea_->setVisible(!conflicts.text.empty());
    selected_ = {0, 0, 0};
    for (int g = 1; g <= plan_.grades(); ++g) {
        QTreeWidgetItem* item = lv1_->topLevelItem(g - 1);
        if (!item) continue;
        item->setText(1, q(gradeSubjectsText(plan_, model(), g)));
        item->setText(2, q(gradeRoomsText(plan_, g)));
    }
    gridArea_->horizontalScrollBar()->setValue(0);
    gridArea_->verticalScrollBar()->setValue(0);
    grid_->rebuild(plan_, model(), conflicts.cells);
    grid_->setHighlightedTeacher(highlighted_);
    reShowJianKaoNum();
}

void FrmJianKaoAdd::reShowLvTea() {
    // clear() deletes the item the editor points at, so the editor and presetItem_ are dropped
    // first.
    presetEdit_->hide();
    presetItem_ = nullptr;
    lvTea_->clear();
    const model::SchoolModel& m = model();
    for (int t = 1; t <= plan_.teachers(); ++t) {
        // One row per teacher, 1 to teachers(). Column 0 shows the number, and the hidden id
        // column repeats it so rows can be found after sorting. A preset below 0 shows as blank.
        auto* item = new SortedItem(lvTea_, {0});
        item->setText(0, QString::number(t));
        item->setText(1, t < static_cast<int>(m.TeaName.size()) ? q(m.TeaName[t]) : "");
        item->setText(kPresetColumn, plan_.preset[t] >= 0 ? QString::number(plan_.preset[t]) : "");
        item->setText(4, q(RenKeStr(m, t)));
        item->setText(kTeaIdColumn, QString::number(t));
    }
    reShowJianKaoNum();
}

void FrmJianKaoAdd::reShowJianKaoNum() {
    // counts() is indexed by teacher, and index 0 is left out of the total. For example, {0, 2, 0,
    // 3} gives a total of 5; teacher 2 shows blank and teacher 3 shows 3. Rows beyond the vector
    // count as 0.
    const std::vector<int> counts = plan_.counts();
    int total = 0;
    for (int t = 1; t < static_cast<int>(counts.size()); ++t) total += counts[t];
    for (int i = 0; i < lvTea_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvTea_->topLevelItem(i);
        const int t = item->text(kTeaIdColumn).toInt();
        const int n = t < static_cast<int>(counts.size()) ? counts[t] : 0;
        item->setText(kCountColumn, n > 0 ? QString::number(n) : "");
    }
    const QString text = q(workInfoText(plan_, total));
    summary_->setText(text);
    summary_->setToolTip(text);
}

void FrmJianKaoAdd::setSelected(std::tuple<int, int, int> cell) {
    selected_ = cell;
    grid_->setSelected(cell);
}

void FrmJianKaoAdd::teacherSelected() {
    QTreeWidgetItem* item = lvTea_->currentItem();
    // With no current row the highlight becomes -1, which clears it in the grid.
    highlighted_ = item ? item->text(kTeaIdColumn).toInt() : -1;
    grid_->setHighlightedTeacher(highlighted_);
}

// Searches the name column cyclically, starting just after the current row. Repeated Enter presses
// therefore step through the matches. With 5 rows and row 4 current, the start wraps to row 0.
// Nothing happens on an empty list or when nothing matches.
void FrmJianKaoAdd::findTeacher() {
    const int n = lvTea_->topLevelItemCount();
    if (n == 0) return;
    QTreeWidgetItem* cur = lvTea_->currentItem();
    int start = cur ? lvTea_->indexOfTopLevelItem(cur) + 1 : 0;
    if (start >= n) start = 0;
    const std::string typed = edtFind_->text().toStdString();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = lvTea_->topLevelItem((start + i) % n);
        if (matchesFind(item->text(1).toStdString(), typed)) {
            lvTea_->setCurrentItem(item);
            lvTea_->scrollToItem(item);
            return;
        }
    }
}

// ---- the run ----------------------------------------------------------------

void FrmJianKaoAdd::autoArrange(uint64_t seed) {
    Prompter& prompter = session_.prompter();
    // Runs only if canArrange allows it and the user confirms. The open choice window is dismissed
    // first, since its candidate list belongs to the plan as it was before the run.
    if (!showIfRefused(prompter, canArrange(plan_))) return;
    if (prompter.ask(kArrangeTitle, kArrangeQuestion, {Button::Ok, Button::Cancel}, Button::Ok) != Button::Ok) return;
    if (choice_) choice_->reject();
    btnAuto_->hide();
    btnRules_->hide();
    progress_->setFixedWidth(1);
    progress_->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window is disabled so that the processEvents calls in the progress callback repaint the
    // window without letting any click reach the widgets mid-run.
    setEnabled(false);
    // Seed 0 means "pick one": the current time in milliseconds.
    if (seed == 0) seed = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
    auto result = arrange(plan_, model(), seed, [this](int done, int total) {
        // The strip width is proportional to progress, and never below 1 pixel. For example, a
        // panel 700 wide with 30 of 120 steps done gives 175.
        if (total > 0) progress_->setFixedWidth(std::max(1, gridPanel_->width() * done / total));
        QCoreApplication::processEvents();
    });
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    progress_->hide();
    btnAuto_->show();
    btnRules_->show();
    // A refused result is shown and the grid is left as it was; only a successful run redraws and
    // counts as a change.
    if (!showIfRefused(prompter, result.status())) return;
    createGrid();
    changed_ = true;
    // The message depends on whether createGrid left any conflict text in the error area.
    prompter.inform("提示", errorLabel_->text().isEmpty() ? kArranged : kArrangedWithConflicts);
}

// ---- saving and closing -----------------------------------------------------

bool FrmJianKaoAdd::save() {
    Prompter& prompter = session_.prompter();
    // Viewers are refused here, before any name is asked for.
    if (!showIfRefused(prompter, session_.canModify())) return false;
    if (!session_.db()) return false;
    std::string name;
    nameDeclined_ = false;
    // A plan with no id yet is new and needs a name. A cancelled or empty answer sets
    // nameDeclined_, which done() reads to close without saving.
    if (plan_.id < 1) {
        const auto answer = prompter.askText("保存新建监考表", "请为新监考表起一个名称：", "");
        if (!answer || answer->empty()) {
            nameDeclined_ = true;
            return false;
        }
        name = *answer;
    }
    PlanStore store(*session_.db());
    // The window is disabled and shows a wait cursor while the store writes.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status st = store.save(plan_, name, today());
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (!showIfRefused(prompter, st)) return false;
    if (!name.empty()) setWindowTitle(q(name));
    // changed_ is cleared only after the store reports success, so a failed save still triggers
    // the question on close.
    changed_ = false;
    return true;
}

// Every way of closing (the close action, Escape, accept) ends here. The choice window is only
// hidden, since it is a child of this window.
void FrmJianKaoAdd::done(int r) {
    if (changed_) {
        switch (ShowMyMsg(session_.prompter(), "save", kCloseTitle, kCloseQuestion)) {
            case SaveAnswer::Cancel:
                return;
            case SaveAnswer::Save:
                // A new plan whose name question was left empty closes without saving;
                // a refused save keeps the window open.
                if (!save() && !nameDeclined_) return;
                break;
            case SaveAnswer::NoSave:
                break;
        }
    }
    if (choice_) choice_->hide();
    QDialog::done(r);
}

// ---- the editors ------------------------------------------------------------

void FrmJianKaoAdd::editExams(int grade) {
    // The hover panel is hidden first; it may have been the way this editor was opened.
    hideHoverPanel();
    ExamsDialog dialog(plan_, model(), session_.prompter(), grade, this);
    if (dialog.exec() != QDialog::Accepted) return;
    createGrid();
    changed_ = true;
}

void FrmJianKaoAdd::editRooms(int grade) {
    // While this flag is set, mouse moves and Leave events do not hide the hover panel, so the
    // dialog can sit beside it.
    roomsEditorOpen_ = true;
    RoomsDialog dialog(plan_, session_.prompter(), grade, this);
    QTreeWidgetItem* row = lv1_->topLevelItem(grade - 1);
    const QString before = row ? row->text(2) : QString();
    // Live preview: the dialog's text is written into the grade row while editing. On cancel, the
    // text saved in before is put back.
    dialog.roomsTextChanged = [row](const std::string& text) {
        if (row) row->setText(2, q(text));
    };
    if (hoverPanel_->isVisible()) {
        // Beside the panel, kept inside the screen.
        QPoint at = hoverPanel_->mapToGlobal(QPoint(hoverPanel_->width(), 0));
        if (QScreen* s = screen()) {
            const QRect avail = s->availableGeometry();
            at.setX(std::min(at.x(), avail.right() - dialog.width()));
            at.setY(std::min(at.y(), avail.bottom() - dialog.height()));
        }
        dialog.move(at);
    }
    const int answer = dialog.exec();
    roomsEditorOpen_ = false;
    hideHoverPanel();
    if (answer != QDialog::Accepted) {
        if (row) row->setText(2, before);
        return;
    }
    createGrid();
    changed_ = true;
}

void FrmJianKaoAdd::editNeed(int grade, int room) {
    // The grid marks the room while the dialog is open; (0, 0) removes the mark afterwards,
    // whatever the answer.
    grid_->setEditingRoom(grade, room);
    NeedDialog dialog(plan_.need(grade, room), this);
    const int answer = dialog.exec();
    grid_->setEditingRoom(0, 0);
    if (answer != QDialog::Accepted) return;
    // Confirming the same value changes nothing and leaves changed_ as it was.
    if (dialog.value() == plan_.need(grade, room)) return;
    plan_.setNeed(grade, room, dialog.value());
    createGrid();
    changed_ = true;  // the edit is kept by the closing question like any other
}

void FrmJianKaoAdd::editRules() {
    RulesDialog dialog(plan_, model(), this);
    // A stored avoidance counts as a change even if the dialog is then cancelled.
    dialog.avoidanceStored = [this] { changed_ = true; };
    if (dialog.exec() == QDialog::Accepted) changed_ = true;
}

// ---- single cells -----------------------------------------------------------

void FrmJianKaoAdd::chooseFor(int grade, int subject, int room) {
    setSelected({grade, subject, room});
    auto rows = choicesFor(plan_, model(), grade, subject, room);
    if (!rows) {
        session_.prompter().inform("提示", rows.message());
        return;
    }
    // The choice window is created once, owned by this window, and refilled for each cell. Its
    // callbacks are therefore connected only once.
    if (!choice_) {
        choice_ = new FrmSelTea3(model(), this);
        // Applying a choice redraws only that one cell and the counts, not the whole grid.
        choice_->applied = [this](int g, int k, int r, const std::vector<int>& teachers) {
            applyChoice(plan_, g, k, r, teachers);
            grid_->setCell({g, k, r}, q(cellText(plan_, model(), g, k, r)), teachersOf(plan_, g, k, r));
            reShowJianKaoNum();
            setSelected({0, 0, 0});
            grid_->setApplied({g, k, r});
            changed_ = true;
        };
        connect(choice_, &QDialog::rejected, this, [this] {
            // After the window is dismissed, the grid repaints while a cell is still selected.
            if (selected_ != std::tuple<int, int, int>{0, 0, 0}) grid_->update();
        });
    }
    choice_->fill(grade, subject, room, plan_.need(grade, room), *rows);
    // Beside the cell, inside the screen with 60 pixels free at the bottom.
    const QRect cell = grid_->rectOf(PlanGrid::Kind::Cell, grade, subject, room);
    QPoint at = grid_->mapToGlobal(cell.topRight() + QPoint(2, 0));
    if (QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // The window goes to the right of the cell, 2 pixels away. If it would end within 60
        // pixels of the screen's bottom, it moves above the cell, but not past the top. For
        // example, with the bottom at 1040, y 900 and height 200, 1100 > 980, so it is placed at
        // the cell's top minus 200. x is then clamped into the screen.
        if (at.y() + choice_->height() > avail.bottom() - 60)
            at.setY(std::max(avail.top(), grid_->mapToGlobal(cell.topLeft()).y() - choice_->height()));
        at.setX(std::max(avail.left(), std::min(at.x(), avail.right() - choice_->width())));
    }
    choice_->move(at);
    choice_->show();
    choice_->raise();
    choice_->activateWindow();
}

// Empties the cell in the plan and in the grid only. Unlike markCell and restoreCell, it does not
// refresh the error area.
void FrmJianKaoAdd::clearCell(int grade, int subject, int room) {
    plan_.clearCell(grade, subject, room);
    grid_->setCell({grade, subject, room}, "", {});
    reShowJianKaoNum();
    setSelected({0, 0, 0});
    changed_ = true;
}

void FrmJianKaoAdd::markCell(int grade, int subject, int room) {
    plan_.markCell(grade, subject, room);
    // The cell shows "x" and no teachers. The conflict text is then recomputed, without a full
    // grid rebuild.
    grid_->setCell({grade, subject, room}, "x", {});
    reShowJianKaoNum();
    const RoomConflicts conflicts = TestRoomErr(plan_, model());
    errorLabel_->setText(q(conflicts.text).trimmed());
    errorArea_->setVisible(!conflicts.text.empty());
    setSelected({0, 0, 0});
    changed_ = true;
}

void FrmJianKaoAdd::restoreCell(int grade, int subject, int room) {
    plan_.restoreCell(grade, subject, room);
    grid_->setCell({grade, subject, room}, "", {});
    reShowJianKaoNum();
    const RoomConflicts conflicts = TestRoomErr(plan_, model());
    errorLabel_->setText(q(conflicts.text).trimmed());
    errorArea_->setVisible(!conflicts.text.empty());
    setSelected({0, 0, 0});
    changed_ = true;
}

// ---- presets ----------------------------------------------------------------

void FrmJianKaoAdd::setPreset(int teacher, int value) {
    // Teacher numbers outside 1 to teachers() are ignored. Any negative value is stored as -1,
    // meaning no preset, and shows blank.
    if (teacher < 1 || teacher > plan_.teachers()) return;
    plan_.preset[teacher] = value < 0 ? -1 : value;
    // The row is found through the hidden id, because sorting may have moved it.
    for (int i = 0; i < lvTea_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvTea_->topLevelItem(i);
        if (item->text(kTeaIdColumn).toInt() == teacher)
            item->setText(kPresetColumn, value >= 0 ? QString::number(value) : "");
    }
    reShowJianKaoNum();
    changed_ = true;
}

void FrmJianKaoAdd::startPresetEdit(QTreeWidgetItem* item) {
    if (!item) return;
    presetItem_ = item;
    lvTea_->setCurrentItem(item);
    lvTea_->scrollToItem(item);
    // The editor covers exactly the preset cell of the row. The rectangle is in viewport
    // coordinates, which suits the editor's parent.
    QRect r = lvTea_->visualItemRect(item);
    r.setLeft(lvTea_->header()->sectionViewportPosition(kPresetColumn));
    r.setWidth(lvTea_->header()->sectionSize(kPresetColumn));
    presetEdit_->setGeometry(r);
    presetEdit_->setText(item->text(kPresetColumn));
    presetEdit_->show();
    presetEdit_->setFocus();
    presetEdit_->selectAll();
}

void FrmJianKaoAdd::movePresetEdit(int delta) {
    if (!presetItem_) return;
    // Steps by the displayed row order, so after sorting it follows the sorted list. It stops at
    // the first and last row.
    const int row = lvTea_->indexOfTopLevelItem(presetItem_) + delta;
    if (row < 0 || row >= lvTea_->topLevelItemCount()) return;
    startPresetEdit(lvTea_->topLevelItem(row));
}

void FrmJianKaoAdd::presetTyped(const QString& text) {
    if (!presetItem_) return;
    bool ok = false;
    // Each keystroke writes the preset at once; there is no commit step. Typing "12" stores 1,
    // then 12, and deleting everything stores -1.
    const int v = text.toInt(&ok);
    setPreset(presetItem_->text(kTeaIdColumn).toInt(), ok ? v : -1);
}

void FrmJianKaoAdd::clearPresets() {
    if (!session_.prompter().askOkCancel(kClearPresetsTitle, kClearPresetsQuestion)) return;
    // Index 0 is reset too, along with every teacher.
    std::fill(plan_.preset.begin(), plan_.preset.end(), -1);
    reShowLvTea();
    changed_ = true;
}

void FrmJianKaoAdd::writePresetTemplate() {
    Prompter& prompter = session_.prompter();
    const QString initial = ui_base::AppPaths::inHome(kPresetTemplateName);
    const auto chosen = prompter.chooseFile("保存", spreadsheet::kSaveFilter, true, initial.toStdString());
    if (!chosen) return;
    spreadsheet::Workbook book;
    try {
        ::karvela::invigilation::writePresetTemplate(book, plan_, model());
    } catch (const std::exception&) {
        // Any exception from building the workbook ends in this message, and nothing is saved.
        prompter.inform("提示", std::string("生成Excel程序出错\n") + output::kSupportContact, Severity::Error);
        return;
    }
    ui_base::saveWorkbookAndShow(book, q(spreadsheet::withXlsxExtension(*chosen)), prompter, "提示", "无法正常导出。");
}

void FrmJianKaoAdd::importPresetFile() {
    Prompter& prompter = session_.prompter();
    const auto chosen = prompter.chooseFile("打开", spreadsheet::kOpenFilter, false);
    if (!chosen) return;
    auto sheet = spreadsheet::readFirstSheet(*chosen);
    if (!sheet) {
        prompter.inform("提示", "导入Excel程序出错：" + sheet.message(), Severity::Error);
        return;
    }
    // The result's message reports what was imported. The list is rebuilt and the plan marked
    // changed whatever the message says.
    const PresetImport result = importPresets(plan_, model(), *sheet);
    reShowLvTea();
    changed_ = true;
    prompter.inform("提示", result.message);
}

void FrmJianKaoAdd::showInstructions() {
    ui_base::openUrl(QUrl::fromLocalFile(ui_base::AppPaths::helpDir() + "/invigilation-plan.html"));
}

// ---- the grade list's hover panel and the events ---------------------------

void FrmJianKaoAdd::gradeListMouseMoved(const QPoint& pos) {
    // Moves within 10 pixels of the last checked point on both axes are ignored. For example, from
    // (100, 40) to (108, 45) nothing happens, while (112, 45) is checked.
    if (std::abs(pos.x() - lastHoverCheck_.x()) <= 10 && std::abs(pos.y() - lastHoverCheck_.y()) <= 10) return;
    lastHoverCheck_ = pos;
    QTreeWidgetItem* item = lv1_->itemAt(pos);
    const int column = lv1_->columnAt(pos.x());
    // Only the subjects and rooms columns get a panel. Elsewhere the panel hides, unless the rooms
    // editor opened from it is still showing.
    if (!item || (column != 1 && column != 2)) {
        if (!roomsEditorOpen_) hoverPanel_->hide();
        return;
    }
    hoverGrade_ = lv1_->indexOfTopLevelItem(item) + 1;
    hoverColumn_ = column;
    QRect r = lv1_->visualItemRect(item);
    r.setLeft(lv1_->header()->sectionViewportPosition(column));
    r.setWidth(lv1_->header()->sectionSize(column));
    // An empty cell shows a prompt instead, so the panel never appears blank.
    hoverText_->setText(item->text(column).isEmpty() ? QString("（点击设置）") : item->text(column));
    hoverPanel_->setGeometry(r);
    hoverPanel_->show();
    hoverPanel_->raise();
}

void FrmJianKaoAdd::hoverPanelPressed() {
    if (hoverGrade_ < 1) return;
    // Column 1 opens the exam editor; column 2, the only other column that shows the panel, opens
    // the rooms editor.
    if (hoverColumn_ == 1) editExams(hoverGrade_);
    else editRooms(hoverGrade_);
}

void FrmJianKaoAdd::hideHoverPanel() {
    hoverPanel_->hide();
    // The far-off point makes the next mouse move more than 10 pixels away, so it is always
    // checked.
    lastHoverCheck_ = QPoint(-100, -100);
}

bool FrmJianKaoAdd::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == lv1_->viewport()) {
        // Scrolling the list would leave the panel over the wrong row, so it is hidden.
        if (type == QEvent::MouseMove) gradeListMouseMoved(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (type == QEvent::Wheel) hideHoverPanel();
    } else if (watched == hoverPanel_) {
        if (type == QEvent::MouseButtonPress) {
            hoverPanelPressed();
            // The press is consumed so it does not also reach the list under the panel.
            return true;
        }
        if (type == QEvent::Leave && !roomsEditorOpen_) hideHoverPanel();
    } else if (watched == errorArea_ && type == QEvent::Enter) {
        hideHoverPanel();
    } else if (watched == lvTea_->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            QTreeWidgetItem* item = lvTea_->itemAt(e->position().toPoint());
            // A press on the preset column opens the editor and is consumed, instead of the normal
            // row selection. A press anywhere else closes the editor and passes through.
            if (item && lvTea_->columnAt(e->position().toPoint().x()) == kPresetColumn) {
                startPresetEdit(item);
                return true;
            }
            presetEdit_->hide();
        }
        if (type == QEvent::Wheel) presetEdit_->hide();
    } else if (watched == lvTea_ && type == QEvent::FocusIn) {
        presetEdit_->hide();
    } else if (watched == presetEdit_) {
        if (type == QEvent::FocusOut) presetEdit_->hide();
        if (type == QEvent::KeyPress) {
            auto* e = static_cast<QKeyEvent*>(event);
            switch (e->key()) {
                case Qt::Key_Up:
                    movePresetEdit(-1);
                    return true;
                case Qt::Key_Down:
                // Down, Return and Enter all move to the next row. Since every keystroke has
                // already been stored, moving is all that confirming needs to do.
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    movePresetEdit(1);
                    return true;
                case Qt::Key_Escape:
                    presetEdit_->hide();
                    lvTea_->setFocus();
                    return true;
                case Qt::Key_0:
                    // A "0" in front of existing digits is refused.
                    if (presetEdit_->cursorPosition() == 0 && !presetEdit_->text().isEmpty() &&
                        presetEdit_->selectedText() != presetEdit_->text())
                        return true;
                    break;
                default:
                    break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace karvela::invigilation::ui
