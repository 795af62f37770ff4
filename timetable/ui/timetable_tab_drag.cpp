// Dragging cards in the class and teacher views of TimetableTab. The drag is
// the tab's own mouse handling, watched on the grid and the chip area: a press
// on a card (or a chip) evaluates every slot once through ManualAdjust, the
// moves repaint only the cell left and the cell entered, and the release hands
// the target to ManualAdjust::drop, the one entry point that applies a drop
// (karvela-cli move goes through it as well). Also here: the card's menu, F5
// and double click to the related timetable, the hover status text, the side
// panel of the card, the floating small timetable and "被调动的表".
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <algorithm>

#include "session/session.h"
#include "timetable/ui/timetable_tab.h"
#include "ui_base/ini_settings.h"

#undef slots

namespace karvela::timetable::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kHintWidth = 280;

}  // namespace

const char* TimetableTab::hoverStatusText() {
    return "说明：拖动课表进行调课，双击切换课表。 （快捷键：F1帮助、F3前一页、F4后一页、F5切换课表、Ctrl+S保存）";
}

QWidget* TimetableTab::movingPanel() const { return pnlMov_; }

// Builds the drag widgets once: the options row, the list of changed tables in the side column,
// the moving panel and its hint, the floating window, the card menu and the shortcuts. It then
// installs this tab as the event filter of the grid and the chip area. The toggles both read and
// write ini_.
void TimetableTab::buildDragUi(QBoxLayout* options, QBoxLayout* side) {
    chkShowMovFrm_ = new QCheckBox("显示拖动的透明课表", this);
    chkShowMovFrm_->setObjectName("chkShowMovFrm");
    chkShowMovFrm_->setChecked(ini_.showMov != 0);
    trckbrAlp_ = new QSlider(Qt::Horizontal, this);
    trckbrAlp_->setObjectName("trckbrAlp");
    // Opacity is stored as 40..255 and applied as v/255, so the floating window never drops below
    // about 16% opaque. A stored value of 20 is clamped up to 40.
    trckbrAlp_->setRange(40, 255);
    trckbrAlp_->setValue(std::clamp(ini_.MovKbAlp, 40, 255));
    trckbrAlp_->setFixedWidth(120);
    // The slider only matters while the floating timetable is on, and the toggle below keeps its
    // enabled state in step.
    trckbrAlp_->setEnabled(chkShowMovFrm_->isChecked());
    chkShowChn_ = new QCheckBox("显示调动情况", this);
    chkShowChn_->setToolTip("显示“被调动的表”");
    chkShowChn_->setObjectName("chkShowChn");
    chkShowChn_->setChecked(ini_.showChn != 0);
    options->addWidget(chkShowMovFrm_);
    options->addWidget(trckbrAlp_);
    options->addSpacing(16);
    options->addWidget(chkShowChn_);
    options->addStretch(1);

    lvChnKe_ = new QListWidget(pnlRight_);
    lvChnKe_->setObjectName("lvChnKe");
    lvChnKe_->setToolTip("被调动的表：双击打开");
    lvChnKe_->setMaximumHeight(180);
    lvChnKe_->setVisible(chkShowChn_->isChecked());
    side->addWidget(lvChnKe_);
    // Each item keeps its key in UserRole. The first letter picks class ('B') or teacher ('T') and
    // the rest is the id, so "T12" opens teacher 12. A key with any other first letter does
    // nothing.
    connect(lvChnKe_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString key = item->data(Qt::UserRole).toString();
        const int id = key.mid(1).toInt();
        if (key.startsWith('B')) showClass(id);
        else if (key.startsWith('T')) showTeacher(id);
    });
    // The list feeds the exports of the changed timetables and the change notices.
    lvChnKe_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvChnKe_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(lvChnKe_);
        QAction* print = menu.addAction("导出、打印被调动的表…");
        QAction* notices = menu.addAction("调课通知…");
        // openPrint and openChangeNotices are callbacks that may be unset, and an unset one
        // disables its entry. Export also needs at least one listed table.
        print->setEnabled(lvChnKe_->count() > 0 && openPrint);
        notices->setEnabled(static_cast<bool>(openChangeNotices));
        // exec blocks until the menu closes. When the menu is dismissed, chosen is null and
        // matches neither action.
        QAction* chosen = menu.exec(lvChnKe_->viewport()->mapToGlobal(at));
        if (chosen == print) printChangedTables();
        else if (chosen == notices) openChangeNotices();
    });
    connect(chkShowChn_, &QCheckBox::toggled, this, [this](bool on) {
        // Written back to ini_ at once, so the choice is kept with the settings.
        ini_.showChn = on ? 1 : 0;
        lvChnKe_->setVisible(on);
    });
    connect(chkShowMovFrm_, &QCheckBox::toggled, this, [this](bool on) {
        ini_.showMov = on ? 1 : 0;
        trckbrAlp_->setEnabled(on);
    });
    connect(trckbrAlp_, &QSlider::valueChanged, this, [this](int v) {
        ini_.MovKbAlp = v;
        // Applies the new opacity live if the floating window exists. showFloating applies it
        // again on each drag.
        if (floatWin_) floatWin_->setWindowOpacity(v / 255.0);
    });

    // The moving panel and its hint float over the tab; the mouse passes through them.
    pnlMov_ = new QLabel(this);
    pnlMov_->setObjectName("pnlMov");
    pnlMov_->setAlignment(Qt::AlignCenter);
    pnlMov_->setWordWrap(true);
    pnlMov_->setFrameShape(QFrame::Box);
    pnlMov_->setStyleSheet("QLabel#pnlMov { background: rgb(255, 250, 205); border: 2px solid rgb(36, 77, 145); }");
    // Mouse events pass through the panel, so the grid or chip area under the cursor keeps
    // receiving the moves and the release of the drag.
    pnlMov_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pnlMov_->hide();
    pnlMovInfo_ = new QLabel(this);
    pnlMovInfo_->setObjectName("pnlMovInfo");
    pnlMovInfo_->setWordWrap(true);
    pnlMovInfo_->setStyleSheet(
        "QLabel#pnlMovInfo { background: rgb(255, 255, 225); border: 1px solid rgb(120, 120, 120); padding: 3px; }");
    pnlMovInfo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pnlMovInfo_->hide();

    // The floating small timetable: a tool window that never takes the mouse or the focus.
    floatWin_ = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                                      Qt::WindowTransparentForInput);
    floatWin_->setObjectName("frmMovKb");
    // Showing without activation leaves the keyboard focus in the tab during the drag.
    floatWin_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* floatLayout = new QVBoxLayout(floatWin_);
    floatLayout->setContentsMargins(0, 0, 0, 0);
    floatKb_ = new MiniKb(0, floatWin_);
    floatKb_->setObjectName("MovKb");
    floatLayout->addWidget(floatKb_);
    floatWin_->setWindowOpacity(trckbrAlp_->value() / 255.0);
    floatWin_->hide();

    // The menu holds a single action, whose text, data and visibility cardMenu(J) refreshes before
    // each popup. eventFilter and cardMenu both reach it as actions().first(), so it must stay the
    // first action.
    cardMenu_ = new QMenu(this);
    cardMenu_->setObjectName("pmKeBiao");
    QAction* go = cardMenu_->addAction(QString());
    go->setObjectName("NGoKb");
    // The action's data holds the slot J that cardMenu stored, and it is read back when the action
    // is triggered.
    connect(go, &QAction::triggered, this, [this, go] { openRelated(go->data().toInt()); });

    auto shortcut = [this](const QKeySequence& keys, auto handler) {
        auto* s = new QShortcut(keys, this);
        // With this context the keys fire only while the focus is inside this tab, so each tab
        // owns its own Ctrl+Z, Ctrl+R and F5.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, handler);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undoKb(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { redoKb(); });
    // F5 acts on the last hovered slot. After a drag or an opening, hoverJ_ is 0, lessonAt gives
    // kNone and nothing opens.
    shortcut(QKeySequence(Qt::Key_F5), [this] { openRelated(hoverJ_); });

    // Tracking delivers moves without a pressed button, which hoverCard needs.
    grid_->setMouseTracking(true);
    // A click on the grid takes the focus, so the keys of the tab work after a drag.
    grid_->setFocusPolicy(Qt::ClickFocus);
    grid_->installEventFilter(this);
    chips_->installEventFilter(this);
}

// ---- the mouse ------------------------------------------------------------------------

bool TimetableTab::eventFilter(QObject* watched, QEvent* event) {
    // Objects other than the grid and the chip area go straight to the base filter.
    if (watched != grid_ && watched != chips_) return QWidget::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton) break;
            // If a drag is still active here, its release was never seen; that stale drag is ended
            // before a new one starts.
            if (drag_.active) endDrag();
            // Drag positions are kept in tab coordinates, because the moving panel is a child of
            // the tab and a drag can cross from the chips to the grid.
            const QPoint local = me->position().toPoint(), tabPos = w->mapTo(this, local);
            // The begin functions decide whether the press is consumed. A refused press goes on to
            // the widget itself.
            if (w == grid_) return beginCardDrag(grid_->slotAt(local), tabPos);
            return beginChipDrag(chips_->chipAt(local), tabPos);
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint local = me->position().toPoint();
            if (drag_.active) {
                // While dragging, each move is consumed so the widget under the cursor does not
                // react to it.
                dragMoved(w->mapTo(this, local));
                return true;
            }
            // Hover status and highlight come only from the grid.
            if (w == grid_) hoverCard(grid_->slotAt(local));
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            // Only a left release ends a drag; other releases pass through.
            if (!drag_.active || me->button() != Qt::LeftButton) break;
            finishDrag(w->mapTo(this, me->position().toPoint()));
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            if (w != grid_) break;
            auto* me = static_cast<QMouseEvent*>(event);
            // The press that comes before a double click may have started a drag, so that drag is
            // ended before the timetable is switched.
            if (drag_.active) endDrag();
            openRelated(grid_->slotAt(me->position().toPoint()));
            return true;
        }
        case QEvent::Leave:
            // During a drag the status line and the highlight belong to the drag, so leaving the
            // grid does not clear them.
            if (w == grid_ && !drag_.active) hoverCard(0);
            break;
        case QEvent::ContextMenu: {
            if (w != grid_ || drag_.active) break;
            auto* ce = static_cast<QContextMenuEvent*>(event);
            // cardMenu refreshes the action for the clicked slot. When the related name is empty
            // the action is hidden and no menu pops up, but the event is still consumed.
            QMenu* menu = cardMenu(grid_->slotAt(ce->pos()));
            if (menu->actions().first()->isVisible()) menu->popup(ce->globalPos());
            return true;
        }
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// Returns the lesson shown in the 1-based slot J: the first lesson if set, else the second, else
// kNone. Room views and any J outside 1..slots, such as 0, give kNone.
int32_t TimetableTab::lessonAt(int J) const {
    if (J < 1 || J > static_cast<int>(view_.slots.size()) || view_.kind == ViewKind::Room) return kNone;
    const SlotView& cell = view_.slots[static_cast<std::size_t>(J - 1)];
    return cell.first >= 0 ? cell.first : cell.second >= 0 ? cell.second : kNone;
}

bool TimetableTab::beginCardDrag(int J, const QPoint& tabPos) {
    // A drag needs ManualAdjust, a loaded state, a writable tab, and a class or teacher view.
    if (!adjust_ || !state_ || !state_->loaded() || readOnly_ || view_.kind == ViewKind::Room) return false;
    if (J < 1 || J > static_cast<int>(view_.slots.size())) return false;
    const SlotView& cell = view_.slots[static_cast<std::size_t>(J - 1)];
    if (!cell.draggable) return false;
    // drag_ is reset first, so nothing carries over from the previous drag and the chip index
    // keeps its reset value for a cell drag.
    drag_ = {};
    drag_.src.kind = view_.kind == ViewKind::Class ? DragSource::Kind::ClassCell : DragSource::Kind::TeacherCell;
    drag_.src.id = view_.id;
    drag_.src.J = J;
    // All slots are evaluated once here. The moves only look up the results.
    drag_.targets = adjust_->evaluate(drag_.src);
    const QRect r = grid_->cellRect(J);
    // The grab offset keeps the pressed point under the mouse. A press 10,6 pixels into the cell
    // keeps the panel's corner at the mouse minus 10,6.
    drag_.grabOffset = tabPos - grid_->mapTo(this, r.topLeft());
    startDrag(grid_->cellText(J), false, r.size(), tabPos);
    highlightPanelOf(lessonAt(J), J);
    showFloating(lessonAt(J));
    return true;
}

bool TimetableTab::beginChipDrag(int index, const QPoint& tabPos) {
    if (!adjust_ || !state_ || !state_->loaded() || readOnly_ || view_.kind == ViewKind::Room) return false;
    if (index < 0 || index >= static_cast<int>(view_.chips.size())) return false;
    const ChipView& chip = view_.chips[static_cast<std::size_t>(index)];
    // A locked chip refuses the drag, and the press passes through.
    if (chip.locked) return false;
    drag_ = {};
    drag_.src.kind = view_.kind == ViewKind::Class ? DragSource::Kind::ClassChip : DragSource::Kind::TeacherChip;
    drag_.src.id = view_.id;
    // A chip source names its lesson r and its half flag instead of a slot, so src.J keeps its
    // reset value.
    drag_.src.r = chip.r;
    drag_.src.half = chip.half;
    drag_.chip = index;
    drag_.targets = adjust_->evaluate(drag_.src);
    const QRect r = chips_->chipRect(index);
    drag_.grabOffset = tabPos - chips_->mapTo(this, r.topLeft());
    // The panel takes the size of a grid cell; a half chip half its height.
    QSize size = grid_->cellRect(1).size();
    if (size.isEmpty()) size = r.size();
    startDrag(q(chip.text), chip.half, size, tabPos);
    // Slot 0 means no slot is marked, because a chip has no place in the grid.
    highlightPanelOf(chip.r, 0);
    showFloating(chip.r);
    return true;
}

// Shared start of both drags: it marks the drag active, sizes and shows the panel, gives the grid
// the targets to paint and dims the dragged chip. A first move then places the panel.
void TimetableTab::startDrag(const QString& text, bool half, const QSize& cardSize, const QPoint& tabPos) {
    drag_.active = true;
    // The offset is clamped into the panel so the cursor always lies on it. For a half card
    // 100x40, the panel is 20 high and y is clamped to 0..19.
    drag_.grabOffset.setX(std::clamp(drag_.grabOffset.x(), 0, std::max(0, cardSize.width() - 1)));
    drag_.grabOffset.setY(std::clamp(drag_.grabOffset.y(), 0, std::max(0, cardSize.height() / (half ? 2 : 1) - 1)));
    pnlMov_->setText(text);
    pnlMov_->resize(cardSize.width(), half ? cardSize.height() / 2 : cardSize.height());
    pnlMov_->show();
    pnlMov_->raise();
    // The grid keeps a pointer to drag_.targets until endDrag passes nullptr, so the targets must
    // stay in place for the whole drag.
    grid_->setDragTargets(&drag_.targets);
    chips_->setDragging(true, drag_.chip);
    // Places the panel and works out the hovered slot and the hint before any real move.
    dragMoved(tabPos);
}

void TimetableTab::dragMoved(const QPoint& tabPos) {
    // The moving panel follows the mouse, kept inside the tab.
    const QSize panel = pnlMov_->size();
    // With a tab 800 wide and a panel 100 wide, a corner at x 750 is clamped to 700, keeping the
    // whole panel inside the tab.
    const QPoint corner = tabPos - drag_.grabOffset;
    pnlMov_->move(std::clamp(corner.x(), 0, std::max(0, width() - panel.width())),
                  std::clamp(corner.y(), 0, std::max(0, height() - panel.height())));

    const QPoint gridPos = grid_->mapFrom(this, tabPos);
    // slotAt is only asked for points inside the grid; anywhere else J is 0.
    const int J = grid_->rect().contains(gridPos) ? grid_->slotAt(gridPos) : 0;
    // The temporary box counts only when no slot is hovered and the box is visible.
    drag_.overTemporary = J == 0 && tmpBox_->isVisible() && tmpBox_->rect().contains(tmpBox_->mapFrom(this, tabPos));
    // Repaints happen only when the hovered slot changes: the grid redraws the cell left and the
    // cell entered, and the panels move their mark.
    if (J != drag_.overJ) {
        drag_.overJ = J;
        grid_->setDragOver(J);
        if (cardPanel_) cardPanel_->setHighlighted(true, J);
        if (floatWin_->isVisible()) floatKb_->setHighlighted(true, J);
    }

    // The hint of the hovered slot, above the moving panel (below it at the top
    // of the tab), hidden when empty.
    QString hint;
    // A slot's hint comes from its evaluated target. Over the temporary box, the only hint is the
    // refusal text, shown when the box does not accept the drop.
    if (J > 0) hint = q(drag_.targets.at(J).hint);
    else if (drag_.overTemporary && !drag_.targets.temporaryAccepts) hint = "合班中存在被锁定的班级，不能改动。";
    if (hint.isEmpty()) {
        pnlMovInfo_->hide();
        return;
    }
    pnlMovInfo_->setText(hint);
    // The hint is at most 280 wide and at least 120, otherwise the tab width minus 4. A tab 200
    // wide gives 196.
    pnlMovInfo_->setFixedWidth(std::min(kHintWidth, std::max(120, width() - 4)));
    pnlMovInfo_->adjustSize();
    const QRect moving = pnlMov_->geometry();
    const int h = pnlMovInfo_->height(), w = pnlMovInfo_->width();
    // The hint goes 2 pixels above the panel. If that would leave the tab, it goes 3 pixels below
    // the panel's bottom (QRect::bottom is top + height - 1), and the result is clamped into the
    // tab.
    int y = moving.top() - h - 2;
    if (y < 0) y = moving.bottom() + 3;
    y = std::clamp(y, 0, std::max(0, height() - h));
    const int x = std::clamp(moving.left(), 0, std::max(0, width() - w));
    pnlMovInfo_->move(x, y);
    pnlMovInfo_->show();
    pnlMovInfo_->raise();
}

void TimetableTab::finishDrag(const QPoint& tabPos) {
    // One last move updates overJ and overTemporary for the release point.
    dragMoved(tabPos);
    const int toJ = drag_.overJ;
    const bool temporary = drag_.overTemporary;
    // The copy keeps the source and the chip index, because drag_ is reused for applyDrop and then
    // cleared.
    const DragState done = drag_;
    endDrag();
    if (!adjust_) return;
    if (toJ > 0) {
        if (toJ == done.src.J) return;  // back on its own slot
    } else if (!temporary) {
        return;  // outside every accepting place: nothing changes
    } else if (done.chip >= 0) {
        // A chip dropped among the chips only moves, and keeps its new place.
        const ChipView& chip = view_.chips[static_cast<std::size_t>(done.chip)];
        // A chip dropped on the temporary box only has its spot stored, keyed by view kind, lesson
        // and seq. ManualAdjust is not called, so the timetable itself does not change.
        const QPoint at = ChipArea::positionForDrop(chips_->mapFrom(this, tabPos));
        chipLayout_.remember(view_.kind, chip.r, chip.seq, at.x(), at.y());
        chips_->relayout();
        return;
    }
    // For a cell dropped on the temporary box, its lessons are read now, because applyDrop
    // rebuilds view_.
    int32_t first = kNone, second = kNone;
    if (toJ == 0 && done.src.J >= 1 && done.src.J <= static_cast<int>(view_.slots.size())) {
        const SlotView& cell = view_.slots[static_cast<std::size_t>(done.src.J - 1)];
        first = cell.first;
        second = cell.second;
    }
    // applyDrop reads the source from drag_, so the source is put back into drag_ just for that
    // call.
    drag_.src = done.src;
    const bool applied = applyDrop(toJ);
    drag_ = {};
    // Only an applied drop of a cell on the temporary box places the new chips.
    if (applied && toJ == 0) rememberDroppedCell(first, second, tabPos);
}

// A card taken out of the timetable: the new chip of each lesson it held (the
// last of its chips) stands where it was dropped.
void TimetableTab::rememberDroppedCell(int32_t first, int32_t second, const QPoint& tabPos) {
    // Each lesson of the cell, up to two, is handled in turn. Its chip with the highest seq is put
    // at the drop point; when no chip of that lesson exists, seq stays 0 and nothing is stored.
    // The view must already be rebuilt.
    const QPoint at = ChipArea::positionForDrop(chips_->mapFrom(this, tabPos));
    for (int32_t r : {first, second}) {
        if (r < 0) continue;
        int seq = 0;
        for (const ChipView& chip : view_.chips)
            if (chip.r == r) seq = std::max(seq, chip.seq);
        if (seq > 0) chipLayout_.remember(view_.kind, r, seq, at.x(), at.y());
    }
    chips_->relayout();
}

bool TimetableTab::applyDrop(int toJ) {
    const DragSource src = drag_.src;
    applying_ = true;
    // The first call passes false. A drop that needs confirmation then returns NeedsConfirmation
    // with a hint, and it is only repeated with true after the user says yes.
    DropOutcome out = adjust_->drop(src, toJ, false);
    applying_ = false;
    if (out.result == DropOutcome::Result::NeedsConfirmation) {
        // A "no" returns false without a status message.
        if (!session_.prompter().askYesNo("手动调课", out.hint + "\n" + "真的要调课？")) return false;
        applying_ = true;
        out = adjust_->drop(src, toJ, true);
        applying_ = false;
    }
    if (out.result != DropOutcome::Result::Applied) {
        // Refused: nothing changed; the reason stays on the status line.
        if (!out.hint.empty()) showStatus(q(out.hint));
        return false;
    }
    // After an applied drop, the view, the changed list and the undo buttons are all refreshed
    // from ManualAdjust.
    rebuildView();
    refreshChangedList();
    updateUndoButtons();
    const bool cell = src.kind == DragSource::Kind::ClassCell || src.kind == DragSource::Kind::TeacherCell;
    // A cell dropped on another slot marks both cells on the grid.
    if (cell && toJ > 0) grid_->markExchanged(src.J, toJ);
    return true;
}

// Only active is cleared in drag_; its other fields stay until the next begin resets them.
void TimetableTab::endDrag() {
    drag_.active = false;
    pnlMov_->hide();
    pnlMovInfo_->hide();
    grid_->setDragTargets(nullptr);
    chips_->setDragging(false);
    floatWin_->hide();
    clearPanelHighlight();
    showStatus({});
    // hoverCard skips an unchanged J, so zeroing hoverJ_ makes the next move redo the status and
    // the highlight.
    hoverJ_ = 0;
}

// ---- hover, side panels, the floating timetable ----------------------------------------

void TimetableTab::showStatus(const QString& text) {
    // Messages go to the status bar of the tab's window. If that window is not a QMainWindow,
    // nothing is shown.
    auto* main = qobject_cast<QMainWindow*>(window());
    if (!main) return;
    if (text.isEmpty()) main->statusBar()->clearMessage();
    else main->statusBar()->showMessage(text);
}

void TimetableTab::hoverCard(int J) {
    // Moves inside one cell do no work.
    if (J == hoverJ_) return;
    hoverJ_ = J;
    const int32_t lesson = lessonAt(J);
    if (lesson < 0) {
        showStatus({});
        clearPanelHighlight();
        return;
    }
    showStatus(hoverStatusText());
    highlightPanelOf(lesson, J);
}

// Returns the first related panel that is highlighted, or null.
MiniKb* TimetableTab::highlightedPanel() const {
    for (MiniKb* panel : relatedPanels())
        if (panel->highlighted()) return panel;
    return nullptr;
}

// Finds the side panel of the lesson's other party: the teacher (RenkeTea) in a class view, the
// class (RenkeBan) in a teacher view. If several panels match, the last one wins.
void TimetableTab::highlightPanelOf(int32_t lesson, int markedJ) {
    MiniKb* found = nullptr;
    if (lesson >= 0 && state_) {
        const auto& m = state_->model();
        const int id = view_.kind == ViewKind::Class ? m.RenkeTea[lesson] : m.RenkeBan[lesson];
        for (MiniKb* panel : relatedPanels())
            if (panel->panelId() == id) found = panel;
    }
    // The old panel stays highlighted when it is the new one or the panel under the mouse.
    if (cardPanel_ && cardPanel_ != found && cardPanel_ != hoveredPanel_) cardPanel_->setHighlighted(false);
    cardPanel_ = found;
    if (!found) return;
    found->setHighlighted(true, markedJ);
    // Scrolls the side column until the panel is visible, with a 4-pixel vertical margin.
    rightScroll_->ensureWidgetVisible(found, 0, 4);
}

void TimetableTab::clearPanelHighlight() {
    if (cardPanel_ && cardPanel_ != hoveredPanel_) cardPanel_->setHighlighted(false);
    cardPanel_ = nullptr;
}

void TimetableTab::showFloating(int32_t lesson) {
    if (!chkShowMovFrm_->isChecked() || lesson < 0 || !state_) return;
    const auto& m = state_->model();
    const bool ofTeacher = view_.kind == ViewKind::Class;
    const int id = ofTeacher ? m.RenkeTea[lesson] : m.RenkeBan[lesson];
    floatKb_->showPanel(state_, ofTeacher, id, view_.id, session_.view().KbDayLayout == 2);
    // The source slot is shown blank on the small timetable. For a chip drag, src.J still has its
    // reset value.
    floatKb_->setBlankSlot(drag_.src.J);
    floatKb_->setHighlighted(false);
    // The window is at least 160 wide, and 40 pixels are added to its width.
    const QSize size = floatKb_->sizeHint().expandedTo({160, 0});
    floatWin_->resize(size.width() + 40, size.height());
    floatWin_->setWindowOpacity(trckbrAlp_->value() / 255.0);
    // Over the side column, clear of the grid and its marks.
    QWidget* over = pnlRight_->isVisible() ? pnlRight_ : static_cast<QWidget*>(grid_);
    // The window goes at the top right of the side column, or of the grid when the column is
    // hidden, 8 pixels in and 24 down. x stops at 0 when the window is wider than that widget.
    const QPoint at = over->mapToGlobal(QPoint(std::max(0, over->width() - floatWin_->width() - 8), 24));
    floatWin_->move(at);
    floatWin_->show();
}

// ---- opening the related timetable ---------------------------------------------------------

QString TimetableTab::relatedName(int J) const {
    // Gives the other party's name for the card in slot J, or an empty string when J holds no
    // lesson. cardMenu hides its action on an empty name.
    const int32_t r = lessonAt(J);
    if (r < 0 || !state_) return {};
    const auto& m = state_->model();
    return view_.kind == ViewKind::Class ? q(m.TeaName[m.RenkeTea[r]]) : q(m.BanName[m.RenkeBan[r]]);
}

bool TimetableTab::openRelated(int J) {
    const int32_t r = lessonAt(J);
    if (r < 0 || !state_) return false;
    const auto& m = state_->model();
    if (view_.kind == ViewKind::Class) showTeacher(m.RenkeTea[r]);
    else showClass(m.RenkeBan[r]);
    // The view has changed under the mouse, so the next move hovers again.
    hoverJ_ = 0;
    return true;
}

QMenu* TimetableTab::cardMenu(int J) {
    QAction* go = cardMenu_->actions().first();
    const QString name = relatedName(J);
    // "&A" gives the action an accelerator key. The F5 text only shows the shortcut and does not
    // create it.
    go->setText("打开“" + name + "”(&A)           F5");
    go->setData(J);
    go->setVisible(!name.isEmpty());
    return cardMenu_;
}

// ---- "被调动的表" -----------------------------------------------------------------------------

void TimetableTab::printChangedTables() {
    // Keys starting with 'B' go to classes and every other key goes to teachers.
    if (!openPrint || !state_ || !state_->loaded()) return;
    std::vector<int> classes, teachers;
    for (int i = 0; i < lvChnKe_->count(); ++i) {
        const QString key = lvChnKe_->item(i)->data(Qt::UserRole).toString();
        (key.startsWith('B') ? classes : teachers).push_back(key.mid(1).toInt());
    }
    openPrint(classes, teachers, {});
}

void TimetableTab::refreshChangedList() {
    // The list only exists after buildDragUi has run.
    if (!lvChnKe_) return;
    lvChnKe_->clear();
    // The list is rebuilt from changedTables on every call, and it is left empty while no state is
    // loaded.
    if (!adjust_ || !state_ || !state_->loaded()) return;
    for (const ChangedTable& t : adjust_->changedTables()) {
        auto* item = new QListWidgetItem(q(t.caption), lvChnKe_);
        item->setData(Qt::UserRole, q(t.key));
    }
}

}  // namespace karvela::timetable::ui
