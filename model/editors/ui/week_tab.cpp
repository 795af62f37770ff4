/*
 * Builds the week tab and turns its widgets into WeekEditor operations. The left pane holds the
 * day check boxes, the three per-half-day period spin boxes and the scope tree; the right pane
 * holds the command buttons and a QTableView over a WeekGridModel. Each user action calls one
 * editor operation and then pushStep, which puts what the editor recorded onto the tab's undo
 * stack. Editor change events reach the model first, as row, column and data changes. They then
 * reach this tab, which resyncs the controls and re-spans and resizes the grid after a shape
 * change, with syncing_ keeping that resync from being taken as new edits.
 */
#include "model/editors/ui/week_tab.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ui_base/ini_settings.h"
#include "model/editors/ui/editor_command.h"
#include "ui_base/undo_stack.h"
#include "model/editors/ui/save_outcome.h"
#include "model/editors/ui/period_time_dialog.h"
#include "model/editors/ui/public_time_dialog.h"
#include "model/editors/ui/week_grid_model.h"
#include "session/session.h"
#include "store/database.h"

namespace karvela::model::ui {

namespace {
// Indexed by weekday 1..7 as the editor numbers days, so slot 0 stays empty and no offset is
// needed.
const char* const kWeekdayNames[8] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
// Indexed by half-day 1..3, matching the editor's period counts; slot 0 is never used.
const char* const kNoonNames[4] = {"", "上午", "下午", "晚上"};
// Point size per zoom level, indexed by zoom(), which is clamped to kMinZoom..kMaxZoom (1..5);
// level 3, for example, gives 12 pt. Entry 0 is never read.
constexpr double kZoomPointSize[] = {0, 9, 10.5, 12, 14, 16};
// Item data role under which each tree item keeps its packed scope key.
constexpr int kScopeRole = Qt::UserRole + 1;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Scope of a tree item: kind * 100000 + index.
int scopeKey(WeekScope s) { return static_cast<int>(s.kind) * 100000 + s.index; }
// Inverse of scopeKey: key / 100000 gives back the kind and key % 100000 the index, which
// round-trips only while indices stay below 100000.
WeekScope scopeFromKey(int key) { return {static_cast<WeekScope::Kind>(key / 100000), key % 100000}; }
}  // namespace

WeekTab::WeekTab(session::Session& session, ui_base::IniSettings& ini, QWidget* parent)
    : QWidget(parent), session_(session), ini_(ini), editor_(session.prompter()) {
    // Every modification the editor reports marks the session as unsaved.
    editor_.onModified = [this] { session_.markDirty(); };
    // The undo stack exists before any control is connected, so no edit can be pushed before there
    // is somewhere to put it.
    undoStack_ = ui_base::addUndoStack(this, "undoKeJie");

    auto* outer = new QHBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(splitter);

    // Left: days, period counts, the scope tree.
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 4, 0);
    auto* days = new QGroupBox("上课日", left);
    auto* daysLayout = new QGridLayout(days);
    for (int w = 1; w <= 7; ++w) {
        chkDay_[w] = new QCheckBox(kWeekdayNames[w], days);
        chkDay_[w]->setObjectName(QString("chkDay%1").arg(w));
        // Two columns of boxes: weekday w goes to row (w-1)/2, column (w-1)%2, so Monday and
        // Tuesday share row 0 and Sunday sits alone in row 3.
        daysLayout->addWidget(chkDay_[w], (w - 1) / 2, (w - 1) % 2);
        connect(chkDay_[w], &QCheckBox::toggled, this, [this, w](bool on) {
            // Skipped while syncControls copies the editor's state into the boxes; otherwise each
            // programmatic setChecked would become a new editor change and undo step.
            if (syncing_) return;
            editor_.setDay(w, on);
            pushStep("上课日");
        });
    }
    leftLayout->addWidget(days);
    auto* counts = new QGroupBox("每天节数", left);
    auto* countsLayout = new QGridLayout(counts);
    for (int noon = 1; noon <= 3; ++noon) {
        countsLayout->addWidget(new QLabel(kNoonNames[noon], counts), noon - 1, 0);
        edtJie_[noon] = new QSpinBox(counts);
        edtJie_[noon]->setObjectName(QString("edtJie%1").arg(noon));
        // The same 0..9 range the editor clamps to, so the box never holds a count the editor
        // would alter.
        edtJie_[noon]->setRange(0, 9);
        edtJie_[noon]->setSuffix(" 节");
        // Changed only through the up-down buttons (and the arrow keys).
        edtJie_[noon]->findChild<QLineEdit*>()->setReadOnly(true);
        countsLayout->addWidget(edtJie_[noon], noon - 1, 1);
        connect(edtJie_[noon], &QSpinBox::valueChanged, this, [this, noon](int value) {
            if (syncing_) return;
            editor_.setPeriods(noon, value);
            pushStep("每天节数");
        });
    }
    leftLayout->addWidget(counts);
    auto* treeCaption = new QLabel("针对范围设置免任课", left);
    treeCaption->setStyleSheet("font-weight: bold; color: #1f3b63;");
    leftLayout->addWidget(treeCaption);
    tvBanGudin_ = new QTreeWidget(left);
    tvBanGudin_->setObjectName("tvBanGudin");
    tvBanGudin_->setHeaderHidden(true);
    leftLayout->addWidget(tvBanGudin_, 1);
    // The scope follows the current item rather than clicks, so moving through the tree with the
    // keyboard also changes what the grid shows.
    connect(tvBanGudin_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { scopeChosen(item); });

    // Right: commands, the grid, a hint.
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    auto* btnPublic = new QPushButton("公共时段...", right);
    btnPublic->setObjectName("btnPublicTime");
    auto* btnTimes = new QPushButton("节次时间...", right);
    btnTimes->setObjectName("btnJieTime");
    auto* btnDirection = new QPushButton("表格方向", right);
    btnDirection->setObjectName("btnDirection");
    btnDirection->setToolTip("在“星期为列”和“星期为行”之间切换，课程表也随之采用同一方向");
    auto* btnZoomOut = new QPushButton("缩小", right);
    btnZoomOut->setObjectName("btnZoomOut");
    auto* btnZoomIn = new QPushButton("放大", right);
    btnZoomIn->setObjectName("btnZoomIn");
    // Only these three buttons are switched off by setReadOnly; the zoom buttons stay out of the
    // list so zooming keeps working.
    commands_ = {btnPublic, btnTimes, btnDirection};
    for (QPushButton* b : commands_) bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(btnZoomOut);
    bar->addWidget(btnZoomIn);
    rightLayout->addLayout(bar);

    model_ = new WeekGridModel(editor_, this);
    grid_ = new QTableView(right);
    grid_->setObjectName("gdKeJie");
    grid_->setModel(model_);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; clicks and the context menu go through the editor instead.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->setWordWrap(true);
    // The selection is drawn as a border over a transparent background, so the selected cell keeps
    // the colour the model gives it.
    grid_->setStyleSheet(
        "QTableView { gridline-color: #c9d3e0; selection-background-color: transparent; }"
        "QTableView::item:selected { border: 2px solid #2f6fbf; color: black; }");
    // Wheel events arrive at the viewport, not at the view, so the filter for Ctrl+wheel zooming
    // is installed there.
    grid_->viewport()->installEventFilter(this);
    rightLayout->addWidget(grid_, 1);
    auto* hint = new QLabel(
        "单击格子：设为“无课”，再单击恢复上课；右键：自习、劳动等其它名称，或添加公共时段。"
        "先在左边选择范围（全校、年级或班级）。Ctrl+滚轮可缩放表格。",
        right);
    hint->setWordWrap(true);
    hint->setStyleSheet("color: #5a6b80;");
    rightLayout->addWidget(hint);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 800});

    connect(grid_, &QTableView::clicked, this, &WeekTab::cellClicked);
    connect(grid_, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& pos) { showCellMenu(grid_->indexAt(pos), grid_->viewport()->mapToGlobal(pos)); });
    connect(btnPublic, &QPushButton::clicked, this, [this] { openPublicTimes(0); });
    connect(btnTimes, &QPushButton::clicked, this, &WeekTab::openPeriodTimes);
    connect(btnDirection, &QPushButton::clicked, this, &WeekTab::toggleDirection);
    connect(btnZoomIn, &QPushButton::clicked, this, [this] { setZoom(zoom() + 1); });
    connect(btnZoomOut, &QPushButton::clicked, this, [this] { setZoom(zoom() - 1); });
    // After the model, which subscribed when it was made: the grid has its new shape here.
    subscription_ = editor_.changes().subscribe([this](const EditorChange& c) { editorChanged(c); });
    // Sizes the grid for the stored zoom level; later shape changes size it again through
    // layoutGrid.
    applyZoom();
}

WeekTab::~WeekTab() {
    // The editor goes before the children that follow it.
    editor_.changes().unsubscribe(subscription_);
    // model_ is a child widget and would otherwise be destroyed by the QWidget destructor, after
    // the member editor_ is already gone; deleting it here lets it leave the editor while the
    // editor still exists.
    delete model_;
}

void WeekTab::editorChanged(const EditorChange& c) {
    // Only a Layout event or the end of a reload changes the grid's shape; plain value changes are
    // handled by the model alone, and the Before phase of a reset is ignored because the editor
    // still holds its old state then.
    const bool shape = c.kind == EditorChange::Kind::Layout ||
                       (c.kind == EditorChange::Kind::Reset && c.phase == EditorChange::Phase::After);
    if (!shape) return;
    syncControls();
    layoutGrid();
}

// The editor is passed along so that pushEdit can take what the last operation recorded; the text
// names the undo step.
void WeekTab::pushStep(const char* text) { pushEdit(undoStack_, editor_, QString(text)); }

void WeekTab::enter() {
    try {
        editor_.load(*session_.db());
    } catch (const std::exception& e) {
        // If loading fails, the editor has emptied its grades and classes, so the tree built below
        // shows only the whole-school root.
        session_.prompter().inform("提示", e.what(), Severity::Error);
    }
    buildTree();
    // Steps from before the reload refer to data that has just been replaced, so they cannot be
    // undone.
    undoStack_->clear();
}

bool WeekTab::save() {
    const bool saved = showSaveOutcome(session_.prompter(), editor_.save(*session_.db(), session_.model()));
    // On a failed save the stack is kept, so edits made so far can still be undone.
    if (saved) undoStack_->clear();
    return saved;
}

void WeekTab::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    // Slot 0 of both arrays is never filled, hence the null checks.
    for (QCheckBox* c : chkDay_)
        if (c) c->setEnabled(!readOnly);
    for (QSpinBox* e : edtJie_)
        if (e) e->setEnabled(!readOnly);
    for (QPushButton* b : commands_) b->setEnabled(!readOnly);
}

QString WeekTab::statusTip() const { return "说明：请设置上课日、每天节数和免任课时段，设置完毕后点“保存”。"; }

void WeekTab::buildTree() {
    // Signals are blocked so that clearing, filling and choosing the root do not call scopeChosen
    // for every intermediate item; the scope is set once at the end instead.
    tvBanGudin_->blockSignals(true);
    tvBanGudin_->clear();
    auto* root = new QTreeWidgetItem(tvBanGudin_, QStringList("全校"));
    // The root carries the default-constructed scope, the same one setScope falls back to for an
    // index it rejects.
    root->setData(0, kScopeRole, scopeKey({}));
    const auto& grades = editor_.grades();
    for (int g = 0; g < static_cast<int>(grades.size()); ++g) {
        auto* gradeItem = new QTreeWidgetItem(root, QStringList(q(grades[g].name)));
        gradeItem->setData(0, kScopeRole, scopeKey({WeekScope::Grade, g}));
        for (int c : grades[g].classes) {
            auto* classItem = new QTreeWidgetItem(gradeItem, QStringList(q(editor_.classes()[c].name)));
            // Class items store the editor's class index c, not the database class id, because
            // setScope checks the index against classes().
            classItem->setData(0, kScopeRole, scopeKey({WeekScope::Class, c}));
        }
    }
    tvBanGudin_->expandItem(root);
    tvBanGudin_->setCurrentItem(root);
    tvBanGudin_->blockSignals(false);
    // Needed because the blocked currentItemChanged signal did not pass the root's scope on.
    editor_.setScope({});
}

void WeekTab::syncControls() {
    // Raised so that the toggled and valueChanged handlers ignore the changes made in this
    // function.
    syncing_ = true;
    for (int w = 1; w <= 7; ++w) chkDay_[w]->setChecked(editor_.daySelected(w));
    for (int noon = 1; noon <= 3; ++noon) edtJie_[noon]->setValue(editor_.periods(noon));
    syncing_ = false;
}

void WeekTab::layoutGrid() {
    // Spans of the previous shape are removed first, because merged cells move with the rows and
    // columns that came and went.
    grid_->clearSpans();
    for (const auto& s : model_->spans()) grid_->setSpan(s.row, s.column, s.rows, s.columns);
    applyZoom();
    // The editor clears its selection when the selected day or period leaves the grid; slotIndex
    // is then invalid and the view's current index is left as it is.
    const QModelIndex selected = model_->slotIndex(editor_.selectedDay(), editor_.selectedPeriod());
    if (selected.isValid()) grid_->setCurrentIndex(selected);
}

void WeekTab::scopeChosen(QTreeWidgetItem* item) {
    if (!item) return;
    // The editor itself falls back to the whole school if the stored index no longer exists.
    editor_.setScope(scopeFromKey(item->data(0, kScopeRole).toInt()));
}

void WeekTab::cellClicked(const QModelIndex& index) {
    if (readOnly_) return;
    const auto cell = model_->cellAt(index);
    // Corner, heading and label cells do nothing on a click.
    if (cell.kind != WeekGridModel::Cell::Slot) return;
    // Toggles the cell between the default free label and teaching for every class in scope; if
    // the classes differ, the editor asks first and records nothing when the user declines.
    editor_.clickCell(cell.weekday, cell.period);
    pushStep("免任课");
}

void WeekTab::showCellMenu(const QModelIndex& index, const QPoint& globalPos) {
    if (readOnly_) return;
    const auto cell = model_->cellAt(index);
    QMenu menu(this);
    menu.setObjectName("pmKeJie");
    if (cell.kind == WeekGridModel::Cell::Slot) {
        // The editor's selected cell is set before the menu opens, because SetGudin and
        // askOtherLabel act on that selection, not on an argument.
        editor_.selectCell(cell.weekday, cell.period);
        grid_->setCurrentIndex(index);
        for (const auto& label : WeekEditor::menuLabels())
            menu.addAction(q(label), this, [this, label] {
                editor_.SetGudin(label);
                pushStep("免任课");
            });
        menu.addAction("其它名称...", this, [this] {
            editor_.askOtherLabel();
            pushStep("免任课");
        });
        menu.addSeparator();
        // Gap p lies just after period p, with gap 0 before the first period, so the dialog opens
        // on the gap that follows the clicked period.
        menu.addAction("添加公共时段...", this, [this, p = cell.period] { openPublicTimes(p); });
    } else if (cell.kind == WeekGridModel::Cell::PublicLabel) {
        menu.addAction("修改此公共时段", this, [this, k = cell.gap] {
            // renamePublicTime returns false when the prompt is cancelled, and then no step is
            // pushed.
            if (editor_.renamePublicTime(k)) pushStep("公共时段");
        });
        menu.addAction("删除此公共时段", this, [this, k = cell.gap] {
            // An empty name removes the activity; its line then drops out of the editor's lines
            // and so out of the grid.
            editor_.setPublicTime(k, "");
            pushStep("公共时段");
        });
    } else {
        // No menu is shown for corner, heading and period label cells.
        return;
    }
    menu.exec(globalPos);
}

void WeekTab::openPublicTimes(int gap) {
    PublicTimeDialog dialog(editor_, gap, this);
    // Changes the dialog reports while it is open become steps of their own, and the pushStep
    // after exec covers anything recorded since the last of them.
    connect(&dialog, &PublicTimeDialog::changed, this, [this] { pushStep("公共时段"); });
    dialog.exec();
    pushStep("公共时段");
}

void WeekTab::openPeriodTimes() {
    PeriodTimeDialog dialog(editor_, this);
    dialog.exec();
    // The whole dialog session becomes a single undo step when it closes.
    pushStep("节次时间");
}

void WeekTab::toggleDirection() {
    // The direction is part of the editor's frame, so toggling it can be undone and is saved with
    // the other week settings.
    editor_.setDaysAsRows(!editor_.daysAsRows());
    pushStep("表格方向");
}

// Clamped because the value comes from the settings file and may be out of range; this also keeps
// the index into kZoomPointSize valid.
int WeekTab::zoom() const { return std::clamp(ini_.KjWindowSize, kMinZoom, kMaxZoom); }

void WeekTab::setZoom(int size) {
    // Writing it back into the settings keeps the zoom for the next session.
    ini_.KjWindowSize = std::clamp(size, kMinZoom, kMaxZoom);
    applyZoom();
}

void WeekTab::applyZoom() {
    QFont font = grid_->font();
    font.setPointSizeF(kZoomPointSize[zoom()]);
    grid_->setFont(font);
    const QFontMetrics fm(font);
    // Room for two lines, because word wrap is on, plus 12 px of padding.
    const int rowHeight = fm.height() * 2 + 12;
    // Wide enough for a four-character label such as "教研活动" plus a margin.
    const int columnWidth = fm.horizontalAdvance("教研活动") + 28;
    // Lowering the minimum section size lets small zoom levels shrink sections below Qt's default
    // minimum.
    grid_->verticalHeader()->setMinimumSectionSize(8);
    grid_->horizontalHeader()->setMinimumSectionSize(8);
    grid_->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid_->horizontalHeader()->setDefaultSectionSize(columnWidth);
    // The half-day and period columns (rows, when the days are rows) need less and more room.
    const int noonSize = editor_.daysAsRows() ? fm.height() + 12 : fm.horizontalAdvance("上午") + 20;
    const int labelSize = editor_.daysAsRows() ? rowHeight : fm.horizontalAdvance("08:00～08:45") + 24;
    // Every row and column is set explicitly, because sections sized before a zoom change keep
    // their old sizes otherwise.
    for (int i = 0; i < model_->rowCount(); ++i) grid_->setRowHeight(i, rowHeight);
    for (int i = 0; i < model_->columnCount(); ++i) grid_->setColumnWidth(i, columnWidth);
    // With no rows there are no first row or first columns to give special sizes.
    if (model_->rowCount() == 0) return;
    // When days are rows, the half-day line becomes row 0 and column 0 holds the day headings;
    // otherwise columns 0 and 1 hold the half-day and period labels.
    if (editor_.daysAsRows()) {
        grid_->setRowHeight(0, noonSize);
        grid_->setColumnWidth(0, fm.horizontalAdvance("星期/节次") + 20);
    } else {
        grid_->setColumnWidth(0, noonSize);
        grid_->setColumnWidth(1, labelSize);
    }
}

bool WeekTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // One zoom step per wheel event, whatever the size of the delta; returning true keeps
            // the grid from scrolling as well.
            setZoom(zoom() + (wheel->angleDelta().y() > 0 ? 1 : -1));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace karvela::model::ui
