/*
 * Runs the master timetable page. It builds a row of view buttons and display options, a row of
 * edit buttons, and a scroll area holding a MasterGrid, plus a chip area that floats over the
 * grid. showMaster attaches to the session's loaded timetable state: it makes a ManualAdjust over
 * that state and subscribes to its changes, so each change redraws the rows it names. Drags,
 * clicks and menu requests from the grid come back as signals and become ManualAdjust calls. The
 * wheel on the grid and its viewport is taken over by eventFilter. leave or the destructor
 * detaches.
 */
#include "timetable/ui/master_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "session/session.h"
#include "timetable/ui/master_grid.h"
#include "ui_base/ini_settings.h"

// This file declares no Qt slots; the evaluations' member `slots` is meant.
#undef slots

namespace karvela::timetable::ui {

namespace {

// Converts a model string for Qt, reading its bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Shared by statusTip and the note label in the edit row.
constexpr const char* kWheelNote = "直接滚动滑轮可上下滚动；  Ctrl+滚动滑轮可左右滚动。";

}  // namespace

// Only builds the widgets; no timetable is attached until showMaster runs, so the grid starts
// empty.
MasterWindow::MasterWindow(session::Session& session, ui_base::IniSettings& ini, QWidget* parent)
    : QWidget(parent), session_(session), ini_(ini) {
    buildUi();
}

// Drops the change subscription, whose callback captures this, before the window goes away.
MasterWindow::~MasterWindow() { detach(); }

QString MasterWindow::statusTip() const { return kWheelNote; }

// The order matters: every widget exists before it is connected, grid_ exists before its callbacks
// are set, and updateButtons runs last because it needs both edit buttons.
void MasterWindow::buildUi() {
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // The other views of the timetable tabs.
    addViewButtons(this, top, session_,
                   {{"btnKbAllToBan", "班级表", 1}, {"btnKbAllToTea", "教师表", 2}, {"btnKbAllToRk", "总任课表", 4},
                    {"btnSeePos2", "分布", kDistributionView}},
                   showView);
    top->addSpacing(12);
    // Makes two radio buttons in their own exclusive QButtonGroup. It assigns them through the
    // reference arguments to the given members.
    auto group = [this, top](const char* n1, const char* t1, const char* n2, const char* t2, QRadioButton*& a,
                             QRadioButton*& b) {
        a = new QRadioButton(t1, this);
        a->setObjectName(n1);
        b = new QRadioButton(t2, this);
        b->setObjectName(n2);
        auto* g = new QButtonGroup(this);
        g->addButton(a);
        g->addButton(b);
        top->addWidget(a);
        top->addWidget(b);
    };
    group("rbKbAll1", "全称", "rbKbAll2", "简称", rbKbAll1_, rbKbAll2_);
    rbKbAll1_->setChecked(true);
    top->addSpacing(8);
    chkKbAllShow1_ = new QCheckBox("显示科目", this);
    chkKbAllShow1_->setObjectName("chkKbAllShow1");
    chkKbAllShow1_->setChecked(true);
    chkKbAllShow2_ = new QCheckBox("显示教师", this);
    chkKbAllShow2_->setObjectName("chkKbAllShow2");
    chkKbAllShow2_->setChecked(true);
    top->addWidget(chkKbAllShow1_);
    top->addWidget(chkKbAllShow2_);
    top->addSpacing(8);
    // Neither layout button is checked here; showMaster checks one from the ini value.
    group("rbKbAllType1", "总课程表", "rbKbAllType2", "逐班小表", rbKbAllType1_, rbKbAllType2_);
    top->addStretch(1);
    outer->addLayout(top);

    auto* edits = new QHBoxLayout;
    auto button = [this, edits](const char* name, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        edits->addWidget(b);
        return b;
    };
    btnUndo_ = button("mniKbAllUndo", "撤消");
    btnRedo_ = button("mniKbAllRedo2", "重做");
    edits->addSpacing(16);
    QPushButton* lockAll = button("btnKbAllLock", "全校锁定");
    QPushButton* unlockAll = button("btnKbAllUnlock", "全校解锁");
    edits->addSpacing(16);
    QPushButton* print = button("btnKbAllPrint", "导出打印");
    connect(print, &QPushButton::clicked, this, [this] {
        // Printing needs both the owner's callback and a loaded state.
        if (openPrint && state_ && state_->loaded()) openPrint();
    });
    edits->addStretch(1);
    auto* note = new QLabel(kWheelNote, this);
    note->setObjectName("lblKbAllNote");
    // The note gives way on a narrow screen rather than widening the window.
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    note->setStyleSheet("color: #5a6b82;");
    edits->addWidget(note);
    outer->addLayout(edits);

    auto* body = new QHBoxLayout;
    auto* caption = new QLabel("总　课\n\n程　表", this);
    caption->setObjectName("lblKbAllCap");
    caption->setAlignment(Qt::AlignCenter);
    QFont f = caption->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    caption->setFont(f);
    caption->setStyleSheet("color: #1f3b63;");
    body->addWidget(caption);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("scrlbxKbAll");
    // The grid keeps the size fitTo gives it, so the scroll area scrolls it rather than squeezing
    // it into the viewport.
    scroll_->setWidgetResizable(false);
    grid_ = new MasterGrid(scroll_);
    grid_->setObjectName("KbAllGrid");
    scroll_->setWidget(grid_);
    body->addWidget(scroll_, 1);
    outer->addLayout(body, 1);

    // The pop-up area of chips floats over the grid.
    chips_ = new QFrame(this);
    chips_->setObjectName("scrlbxKbAllTmp");
    chips_->setFrameShape(QFrame::Box);
    chips_->setStyleSheet("QFrame#scrlbxKbAllTmp { background: #f4f6f0; border: 1px solid #6d8f2b; }");
    // chips_ owns this layout, and openChips casts it back to QGridLayout, so it must stay a grid
    // layout.
    new QGridLayout(chips_);
    chips_->hide();

    // Returning nullopt stops the drag from starting when nothing is attached or the page is
    // read-only. Once a drag does start, any open chip area is closed.
    grid_->evaluate = [this](int b, int J) -> std::optional<DragTargets> {
        if (!adjust_ || readOnly_) return std::nullopt;
        closeChips();
        return adjust_->ShowMvKe_ALL(b, J);
    };
    // setValue clamps to each bar's range, so the returned difference is the distance actually
    // moved. For example, with the horizontal bar at 0, dx = -30 gives an x of 0.
    grid_->scrollBy = [this](int dx, int dy) {
        QScrollBar* h = scroll_->horizontalScrollBar();
        QScrollBar* v = scroll_->verticalScrollBar();
        const QPoint before(h->value(), v->value());
        h->setValue(h->value() + dx);
        v->setValue(v->value() + dy);
        return QPoint(h->value(), v->value()) - before;
    };
    connect(grid_, &MasterGrid::dropped, this, &MasterWindow::cellDropped);
    connect(grid_, &MasterGrid::takenOut, this, &MasterWindow::cellTakenOut);
    connect(grid_, &MasterGrid::cellClicked, this, &MasterWindow::cellClicked);
    connect(grid_, &MasterGrid::nameClicked, this, &MasterWindow::nameClicked);
    // exec blocks until the menu closes; the menu is then deleted later, since contextMenuFor
    // hands it over to the caller.
    connect(grid_, &MasterGrid::menuRequested, this, [this](int b, int J, QPoint at) {
        if (QMenu* menu = contextMenuFor(b, J)) {
            menu->exec(at);
            menu->deleteLater();
        }
    });
    // The headers stay in view: a scroll paints the view again.
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, grid_, qOverload<>(&QWidget::update));
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, grid_, qOverload<>(&QWidget::update));
    // Wheel events reach eventFilter whether they land on the viewport or on the grid; a viewport
    // resize refits the grid.
    scroll_->viewport()->installEventFilter(this);
    grid_->installEventFilter(this);

    // filling_ keeps showMaster from setting off a redraw while it sets the buttons in code.
    auto options = [this] {
        if (!filling_) redrawAll();
    };
    // Only the first button of each pair is connected. Because the group is exclusive, picking 简称
    // unchecks 全称, and that toggle fires too.
    connect(rbKbAll1_, &QRadioButton::toggled, this, options);
    connect(chkKbAllShow1_, &QCheckBox::toggled, this, options);
    connect(chkKbAllShow2_, &QCheckBox::toggled, this, options);
    connect(rbKbAllType1_, &QRadioButton::toggled, this, [this] {
        if (filling_) return;
        // The ini keeps 2 for the per-class tables and 1 for the long rows. Changing the layout
        // keeps the rows as built; relayout only refits them.
        ini_.KbAllType = rbKbAllType2_->isChecked() ? 2 : 1;
        relayout();
    });
    connect(btnUndo_, &QPushButton::clicked, this, &MasterWindow::undoKb);
    connect(btnRedo_, &QPushButton::clicked, this, &MasterWindow::redoKb);
    connect(lockAll, &QPushButton::clicked, this, [this] {
        if (adjust_ && !refuseViewer()) adjust_->lockAll();
    });
    connect(unlockAll, &QPushButton::clicked, this, [this] {
        if (adjust_ && !refuseViewer()) adjust_->unlockAll();
    });
    auto* undoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    // Active only while focus is inside this page, so the same keys in other views do not reach
    // it.
    undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, &MasterWindow::undoKb);
    auto* redoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    redoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(redoKey, &QShortcut::activated, this, &MasterWindow::redoKb);
    updateButtons();
}

// Read fresh from the widgets each time, so each redraw and each chip caption follows the current
// choices.
MasterOptions MasterWindow::options() const {
    MasterOptions o;
    o.fullNames = rbKbAll1_->isChecked();
    o.showSubject = chkKbAllShow1_->isChecked();
    o.showTeacher = chkKbAllShow2_->isChecked();
    o.perClassTables = rbKbAllType2_->isChecked();
    return o;
}

// ---- the state ---------------------------------------------------------------------

void MasterWindow::attach() {
    // Attaching again to the same state keeps the subscription and the adjuster as they are.
    TimetableState* s = session_.timetable();
    if (s == state_) return;
    detach();
    // A missing or unloaded state leaves the page detached, with state_ null.
    if (!s || !s->loaded()) return;
    state_ = s;
    // adjust_ is set only together with state_, and attach, detach and the Freed case reset both.
    // So a non-null adjust_ implies a usable state_. Highlights start empty for each newly
    // attached state.
    adjust_ = std::make_unique<ManualAdjust>(*s);
    highlights_.clear();
    token_ = s->changes().subscribe([this](const TimetableChange& c) {
        using K = TimetableChange::Kind;
        switch (c.kind) {
            case K::Freed:
                // The state goes with the timetable tab; nothing of it is kept.
                state_ = nullptr;
                adjust_.reset();
                // Zeroing the token keeps detach from unsubscribing from a state that no longer
                // exists.
                token_ = 0;
                closeChips();
                grid_->setRows({});
                break;
            case K::Loaded: redrawAll(); break;
            // Only the classes the change lists are drawn again, through setRow; the other rows
            // and the cell size stay.
            case K::Edited:
                for (int b : c.classes) redrawRow(b);
                break;
            case K::Locks:
                // A teacher's lock shows in every row the teacher teaches in.
                if (!c.teachers.empty()) redrawAll();
                else
                    for (int b : c.classes) redrawRow(b);
                break;
            // Nothing is redrawn for these. undoKb and redoKb redraw every row themselves.
            case K::Stepped:
            case K::Saved: break;
        }
        // Runs for every kind of change. After Freed, state_ is null, so both buttons end up
        // disabled.
        updateButtons();
    });
}

void MasterWindow::detach() {
    // Unsubscribes only when the session still holds this state, so a state the session has
    // already let go of is not touched.
    if (state_ && token_ && session_.timetable() == state_) state_->changes().unsubscribe(token_);
    token_ = 0;
    state_ = nullptr;
    adjust_.reset();
}

// attach must come first, because the model, the redraw and the buttons all read state_.
void MasterWindow::showMaster() {
    attach();
    // Read-only is decided here, on each showing, from the session's permission.
    readOnly_ = !session_.canModify();
    grid_->setEditable(!readOnly_);
    filling_ = true;
    (ini_.KbAllType == 2 ? rbKbAllType2_ : rbKbAllType1_)->setChecked(true);
    filling_ = false;
    // Marks the master timetable, view code 3, as the current view.
    session_.view().SelKB = 3;
    closeChips();
    grid_->setModel(state_ ? &state_->model() : nullptr);
    grid_->setPerRowTables(ini_.KbAllType == 2);
    redrawAll();
    // Fitted after the redraw, so the size follows the rows just set.
    grid_->fitTo(scroll_->viewport()->width());
    updateButtons();
}

// Clears the rows as it detaches, so nothing of the old state stays painted. It then tells the
// owner through leaveTimetable, if set.
void MasterWindow::leave() {
    closeChips();
    detach();
    grid_->setRows({});
    if (leaveTimetable) leaveTimetable();
}

void MasterWindow::redrawAll() {
    if (!state_ || !state_->loaded()) {
        grid_->setRows({});
        return;
    }
    grid_->setRows(masterTimetable(*state_, options(), highlights_));
}

// Class ids run from 1 to classes(); anything outside that range is ignored.
void MasterWindow::redrawRow(int b) {
    if (!state_ || !state_->loaded() || b < 1 || b > state_->classes()) return;
    grid_->setRow(ReShowKbAll_B(*state_, b, options(), highlights_));
}

// Changes only the layout and the fit; the rows are kept.
void MasterWindow::relayout() {
    closeChips();
    grid_->setPerRowTables(rbKbAllType2_->isChecked());
    grid_->fitTo(scroll_->viewport()->width());
}

void MasterWindow::updateButtons() {
    btnUndo_->setEnabled(state_ && state_->canUndo());
    btnRedo_->setEnabled(state_ && state_->canRedo());
}

// Returns true and tells the user when the page is read-only. If the session would now allow
// changes, the standard viewer refusal is shown; otherwise it shows the status's own message.
bool MasterWindow::refuseViewer() {
    if (!readOnly_) return false;
    const Status may = session_.canModify();
    session_.prompter().inform("提示", may ? std::string(session::kViewerRefusal) : may.message());
    return true;
}

void MasterWindow::undoKb() {
    // The adjust_ check also covers state_, since the two are set and reset together.
    if (!adjust_ || !state_->canUndo()) return;
    closeChips();
    adjust_->undo();
    // In the master timetable every row is drawn again, whichever view made the step.
    redrawAll();
    updateButtons();
}

void MasterWindow::redoKb() {
    if (!adjust_ || !state_->canRedo()) return;
    closeChips();
    adjust_->redo();
    redrawAll();
    updateButtons();
}

// ---- drags and clicks ----------------------------------------------------------------

void MasterWindow::cellDropped(int b, int J, int targetB, int toJ) {
    // The first try does not confirm. If the adjuster asks for confirmation, the user is asked,
    // with yes as the default, and the drop is repeated with confirmation.
    if (!adjust_ || refuseViewer()) return;
    DropOutcome out = adjust_->dropInRow(b, J, targetB, toJ, false);
    if (out.result == DropOutcome::Result::NeedsConfirmation &&
        session_.prompter().askYesNo("手动调课", out.hint + "\n" + "真的要调课？", true))
        out = adjust_->dropInRow(b, J, targetB, toJ, true);
    // A refused target showed its hint while the card hovered over it; the end of
    // the drag draws the row again either way.
    redrawRow(b);
}

void MasterWindow::cellTakenOut(int b, int J) {
    if (!adjust_ || refuseViewer()) return;
    // A take-out is sent as a drop of the master cell with a target of 0. Its hint is shown only
    // when the drop was not applied and the hint is not empty.
    const DropOutcome out = adjust_->drop({DragSource::Kind::MasterCell, b, J}, 0, false);
    if (out.result != DropOutcome::Result::Applied && !out.hint.empty()) session_.prompter().inform("提示", out.hint);
    redrawRow(b);
}

// Each click flips the lock of class b. The state_ check stands in for adjust_, which exists
// whenever state_ does.
void MasterWindow::nameClicked(int b) {
    if (!state_ || refuseViewer()) return;
    closeChips();
    adjust_->lockClass(b, !state_->BanLocked(b));
}

void MasterWindow::cellClicked(int b, int J) {
    // Read-only pages ignore cell clicks silently, with no refusal message.
    if (!adjust_ || readOnly_) return;
    // A second click on the same cell closes the area.
    if (chips_->isVisible() && popupB_ == b && popupJ_ == J) {
        closeChips();
        return;
    }
    openChips(b, J);
}

void MasterWindow::openChips(int b, int J) {
    closeChips();
    const std::vector<ManualAdjust::MasterChip> list = adjust_->masterChips(b, J);
    // With no chips, nothing opens and the popup ids stay 0.
    if (list.empty()) return;
    popupB_ = b;
    popupJ_ = J;
    const model::SchoolModel& m = state_->model();
    const MasterOptions o = options();
    auto* layout = static_cast<QGridLayout*>(chips_->layout());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    // At most six chips to a line. For example, 8 chips give 6 per line, so chip 7 goes to row 1,
    // column 0; 3 chips give a single line of 3.
    const int perLine = std::clamp(static_cast<int>(list.size()), 1, 6);
    int n = 0;
    for (const ManualAdjust::MasterChip& chip : list) {
        const std::string K = m.KemuName[m.RenkeKe[chip.r]], T = m.TeaName[m.RenkeTea[chip.r]];
        // Both options on gives subject over teacher. Teacher alone gives the teacher; any other
        // choice gives the subject.
        const std::string text = o.showSubject && o.showTeacher ? K + "\n" + T : o.showTeacher ? T : K;
        auto* c = new QPushButton(q(text), chips_);
        ++n;
        c->setObjectName(QString("TmAllK%1").arg(n));
        c->setEnabled(chip.enabled);
        c->setToolTip(q(chip.hint));
        // A half chip is 24 pixels high, a full one 44.
        c->setFixedSize(72, chip.half ? 24 : 44);
        c->setStyleSheet(QString("QPushButton { background: rgb(%1,%2,%3); color: %4; border: 1px solid #555; }")
                             .arg(chip.colour.r)
                             .arg(chip.colour.g)
                             .arg(chip.colour.b)
                             .arg(chip.enabled ? "white" : "#555"));
        if (chip.enabled) c->setCursor(Qt::PointingHandCursor);
        const int r = chip.r;
        // Only the lesson is captured; the class and slot are read from popupB_ and popupJ_ when
        // the chip is clicked.
        connect(c, &QPushButton::clicked, this, [this, r] { chipClicked(r); });
        layout->addWidget(c, (n - 1) / perLine, (n - 1) % perLine);
    }
    chips_->adjustSize();
    // Next to the cell, kept inside the page.
    const QRect cell = grid_->cellRect(b, J);
    QPoint at = grid_->mapTo(this, cell.bottomRight() + QPoint(2, 2));
    // Keeps the area inside the page. For example, with a page 800 wide and an area 200 wide, an x
    // of 700 becomes 600. The max with 0 keeps the range valid when the area is wider than the
    // page.
    at.setX(std::clamp(at.x(), 0, std::max(0, width() - chips_->width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, height() - chips_->height())));
    chips_->move(at);
    chips_->show();
    chips_->raise();
}

void MasterWindow::closeChips() {
    // The popup ids are reset even before chips_ exists, because closeChips runs during buildUi's
    // evaluate setup and from every path that opens the area.
    popupB_ = popupJ_ = 0;
    if (!chips_) return;
    chips_->hide();
    for (QPushButton* c : chips_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        chips_->layout()->removeWidget(c);
        // deleteLater, because a chip being clicked calls this from inside its own signal.
        // removeWidget leaves the grid empty for the next openChips.
        c->deleteLater();
    }
}

// Null while the area is hidden.
QFrame* MasterWindow::chipArea() const { return chips_->isVisible() ? chips_ : nullptr; }

void MasterWindow::chipClicked(int r) {
    if (!adjust_ || refuseViewer()) return;
    // The ids must be read before closeChips resets them to 0.
    const int b = popupB_, J = popupJ_;
    closeChips();
    const DropOutcome out = adjust_->placeFromMaster(b, J, r);
    if (out.result != DropOutcome::Result::Applied && !out.hint.empty()) session_.prompter().inform("提示", out.hint);
}

// ---- the popup -------------------------------------------------------------------------

QMenu* MasterWindow::contextMenuFor(int b, int J) {
    // Returns null for a class id that is out of range; otherwise the caller owns the menu.
    if (!state_ || b < 1 || b > state_->classes()) return nullptr;
    const model::SchoolModel& m = state_->model();
    auto* menu = new QMenu(this);
    QAction* toBan = menu->addAction(q("打开“" + m.BanName[b] + "”"));
    toBan->setObjectName("mniNAllToBan");
    connect(toBan, &QAction::triggered, this, [this, b] {
        if (showView) showView(1, b);
    });
    int32_t lesson = kNone;
    // A lesson is looked up only for a slot in 1..S() with no fixed lesson there, taking the first
    // entry and then the second. When no lesson is found, the menu holds only the class entry.
    if (J >= 1 && J <= state_->S() && m.GudinKe(b, J).empty())
        lesson = state_->first(b, J) >= 0 ? state_->first(b, J) : state_->second(b, J);
    if (lesson < 0) return menu;
    const int t = m.RenkeTea[lesson], k = m.RenkeKe[lesson];
    QAction* toTea = menu->addAction(q("打开“" + m.TeaName[t] + "”"));
    toTea->setObjectName("mniNAllToTea");
    connect(toTea, &QAction::triggered, this, [this, t] {
        if (showView) showView(2, t);
    });
    menu->addSeparator();
    QAction* hotKe = menu->addAction(q("突出显示“" + m.KemuName[k] + "”"));
    hotKe->setObjectName("NHotKe");
    hotKe->setCheckable(true);
    // Each check shows the current highlight; triggering it flips the highlight and redraws every
    // row.
    hotKe->setChecked(highlights_.subject(k) != 0);
    connect(hotKe, &QAction::triggered, this, [this, k] {
        highlights_.toggleSubject(k);
        redrawAll();
    });
    QAction* hotTea = menu->addAction(q("突出显示“" + m.TeaName[t] + "”"));
    hotTea->setObjectName("NHotTea");
    hotTea->setCheckable(true);
    hotTea->setChecked(highlights_.teacher(t) != 0);
    connect(hotTea, &QAction::triggered, this, [this, t] {
        highlights_.toggleTeacher(t);
        redrawAll();
    });
    return menu;
}

// ---- the wheel and the size ----------------------------------------------------------------

bool MasterWindow::eventFilter(QObject* watched, QEvent* event) {
    // Wheel events are consumed here, so the scroll area never scrolls on its own.
    if (event->type() == QEvent::Wheel) {
        // The wheel scrolls up and down; with Ctrl, left and right.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // Falls back to the horizontal delta for wheels that report only that.
        const int d = delta.y() != 0 ? delta.y() : delta.x();
        QScrollBar* bar = wheel->modifiers() & Qt::ControlModifier ? scroll_->horizontalScrollBar()
                                                                   : scroll_->verticalScrollBar();
        // Three steps of the bar per notch of the wheel.
        bar->setValue(bar->value() - d * 3 * bar->singleStep() / 120);
        // The area is placed against the cell's position at opening time, so it closes once the
        // grid moves.
        closeChips();
        return true;
    }
    // After refitting, the resize is still handed on to the base class.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) grid_->fitTo(scroll_->viewport()->width());
    return QWidget::eventFilter(watched, event);
}

}  // namespace karvela::timetable::ui
