/*
 * Builds the read-only teacher-assignment page: view buttons, two display checkboxes, a print
 * button and a note above a scrolled MasterGrid that never allows edits. attach subscribes to the
 * change notifier of the session's timetable state. On a load, or on undo and redo while visible,
 * every row is redrawn; an edit or lock change rebuilds only the named teachers' rows; a freed
 * state empties the grid. showAssignments is the entry point: it attaches, records SelKB, hands
 * the grid the model, redraws and fits the grid to the viewport width. Both checkboxes feed
 * options(), so toggling either rebuilds every row.
 */
#include "timetable/ui/assignment_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "session/session.h"
#include "timetable/ui/master_grid.h"

namespace karvela::timetable::ui {

AssignmentWindow::AssignmentWindow(session::Session& session, QWidget* parent) : QWidget(parent), session_(session) {
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // addViewButtons captures showView by reference, so the function the application assigns to
    // this member after construction is the one each button calls; buttons 1 and 2 pass the
    // session's selected class or teacher, the others pass id 0.
    addViewButtons(this, top, session_,
                   {{"btnKbRkToBan", "班级表", 1}, {"btnKbRkToTea", "教师表", 2}, {"btnKbRkToAll", "总课程表", 3},
                    {"btnSeePos3", "分布", kDistributionView}},
                   showView);
    top->addSpacing(12);
    chkKbRkShow1_ = new QCheckBox("显示科目", this);
    chkKbRkShow1_->setObjectName("chkKbRkShow1");
    chkKbRkShow1_->setChecked(true);
    chkKbRkShow2_ = new QCheckBox("显示班级", this);
    chkKbRkShow2_->setObjectName("chkKbRkShow2");
    chkKbRkShow2_->setChecked(true);
    top->addWidget(chkKbRkShow1_);
    top->addWidget(chkKbRkShow2_);
    top->addSpacing(12);
    auto* print = new QPushButton("导出打印", this);
    print->setObjectName("btnKbRkPrint");
    connect(print, &QPushButton::clicked, this, [this] {
        // Printing needs an attached, loaded state; a click before the tab has loaded one does
        // nothing.
        if (openPrint && state_ && state_->loaded()) openPrint();
    });
    top->addWidget(print);
    top->addStretch(1);
    auto* note = new QLabel(kAssignmentTableNote, this);
    note->setObjectName("lblKbRkNote");
    // The note gives way on a narrow screen rather than widening the window.
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    note->setStyleSheet("color: #5a6b82;");
    top->addWidget(note);
    outer->addLayout(top);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("scrlbxKbRk");
    // The grid keeps the size that fitTo gives it rather than being stretched to the viewport, so
    // a wide table gets scroll bars.
    scroll_->setWidgetResizable(false);
    grid_ = new MasterGrid(scroll_);
    grid_->setObjectName("KbRkGrid");
    grid_->setEditable(false);
    scroll_->setWidget(grid_);
    outer->addWidget(scroll_, 1);
    // The grid paints its name column and headers at the edge of its visible area, so every scroll
    // must repaint it or those frozen parts would scroll away with the cells.
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, grid_, qOverload<>(&QWidget::update));
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, grid_, qOverload<>(&QWidget::update));
    // Wheel events reach eventFilter from both the viewport and the grid; viewport resizes come
    // through the same filter.
    scroll_->viewport()->installEventFilter(this);
    grid_->installEventFilter(this);
    connect(chkKbRkShow1_, &QCheckBox::toggled, this, &AssignmentWindow::redrawAll);
    connect(chkKbRkShow2_, &QCheckBox::toggled, this, &AssignmentWindow::redrawAll);
}

AssignmentWindow::~AssignmentWindow() { detach(); }

QString AssignmentWindow::statusTip() const { return kAssignmentTableNote; }

AssignmentOptions AssignmentWindow::options() const {
    return {chkKbRkShow1_->isChecked(), chkKbRkShow2_->isChecked()};
}

void AssignmentWindow::attach() {
    TimetableState* s = session_.timetable();
    // Attaching to the state already held does nothing, so the handler is never subscribed twice.
    if (s == state_) return;
    detach();
    // A missing or unloaded state leaves state_ null, and redrawAll then clears the grid.
    if (!s || !s->loaded()) return;
    state_ = s;
    token_ = s->changes().subscribe([this](const TimetableChange& c) {
        using K = TimetableChange::Kind;
        switch (c.kind) {
            case K::Freed:
                // The token is cleared without calling unsubscribe, so a later detach has nothing
                // left to undo.
                state_ = nullptr;
                token_ = 0;
                grid_->setRows({});
                break;
            case K::Loaded: redrawAll(); break;
            case K::Edited:
                // These events name the teachers they touched; setRow rebuilds just those rows
                // without re-measuring or resizing the grid.
                for (int t : c.teachers) redrawRow(t);
                break;
            case K::Locks:
                for (int t : c.teachers) redrawRow(t);
                break;
            case K::Stepped:
                // Undo and redo change what every row holds; a new step changes nothing yet.
                if (isVisible()) redrawAll();
                break;
            case K::Saved: break;
        }
    });
}

void AssignmentWindow::detach() {
    // Unsubscribing happens only while the session still returns the same state; otherwise the
    // token is simply forgotten.
    if (state_ && token_ && session_.timetable() == state_) state_->changes().unsubscribe(token_);
    token_ = 0;
    state_ = nullptr;
}

void AssignmentWindow::showAssignments() {
    attach();
    session_.view().SelKB = 4;
    // Without a state the grid gets a null model, so its slot count is 0 and it paints only its
    // background.
    grid_->setModel(state_ ? &state_->model() : nullptr);
    redrawAll();
    // setRows already refitted with the last known width; this call uses the viewport width as it
    // is now.
    grid_->fitTo(scroll_->viewport()->width());
}

void AssignmentWindow::leave() {
    detach();
    grid_->setRows({});
    if (leaveTimetable) leaveTimetable();
}

void AssignmentWindow::redrawAll() {
    if (!state_ || !state_->loaded()) {
        grid_->setRows({});
        return;
    }
    grid_->setRows(masterAssignments(*state_, options()));
}

void AssignmentWindow::redrawRow(int t) {
    // Ids outside 1..teachers() are ignored; setRow in turn ignores an id that has no row.
    if (!state_ || !state_->loaded() || t < 1 || t > state_->teachers()) return;
    grid_->setRow(ReShowKbRk_T(*state_, t, options()));
}

bool AssignmentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        // The wheel scrolls up and down; with Ctrl, left and right.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // The vertical delta wins; a wheel that reports only a horizontal delta still scrolls.
        const int d = delta.y() != 0 ? delta.y() : delta.x();
        QScrollBar* bar = wheel->modifiers() & Qt::ControlModifier ? scroll_->horizontalScrollBar()
                                                                   : scroll_->verticalScrollBar();
        // One standard notch reports 120, so it moves three single steps: with singleStep 20 and
        // delta 120 the value drops by 60, towards the top or left; a negative delta moves down or
        // right.
        bar->setValue(bar->value() - d * 3 * bar->singleStep() / 120);
        // The wheel is consumed so the scroll area does not scroll a second time on the same
        // event.
        return true;
    }
    // A viewport resize refits the grid, and the event then continues to its normal handling.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) grid_->fitTo(scroll_->viewport()->width());
    return QWidget::eventFilter(watched, event);
}

}  // namespace karvela::timetable::ui
