/*
 * Paints MasterRows, one per id with a cell per slot J, either as one wide table with a frozen
 * name column and day and period headers, or in per-row mode as one day-by-period table per row,
 * flowing in lines as wide as the viewport. setModel and setRows re-measure column sizes from the
 * texts, and fitTo resizes the widget to sizeHint so the enclosing scroll area can scroll it. A
 * press records the hit under the mouse. Moving past the drag distance on a draggable cell of an
 * editable grid asks evaluate for targets and starts a drag that recolours the row, shows a hint
 * and can scroll through scrollBy on a timer. Release emits dropped or takenOut, a plain click
 * emits cellClicked or nameClicked.
 */
#include "timetable/ui/master_grid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QBoxLayout>
#include <QTimer>
#include <algorithm>

#include "session/session.h"

// This file declares no Qt slots; the evaluations' member `slots` is meant.
#undef slots

namespace karvela::timetable::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QColor qc(spreadsheet::Color c) { return QColor(c.red(), c.green(), c.blue()); }
QColor qc(Rgb c) { return QColor(c.r, c.g, c.b); }

// The space between per-row tables and around their edges.
constexpr int kGap = 8;
const QColor kLine(150, 150, 150), kHeader(236, 236, 236), kDayLine(90, 90, 90);
// The drag colours of the dragged label and the hovered target.
const QColor kDragAccepted = qc(master_colours::kDragAccepted), kTargetAccepted = qc(master_colours::kTargetAccepted);
const QColor kDragRefused = qc(master_colours::kDragRefused), kTargetRefused = qc(master_colours::kTargetRefused);

}  // namespace

MasterGrid::MasterGrid(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the exposed area itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves reach the grid whatever buttons the event carries; only a press starts a drag.
    setMouseTracking(true);
    info_ = new QLabel(this);
    info_->setObjectName("pnlKbAllInfo");
    info_->setStyleSheet("QLabel { background: #fff8d6; border: 1px solid #b89b2c; padding: 3px; color: black; }");
    info_->setWordWrap(true);
    info_->hide();
    // While a drag lasts, autoScroll runs every 60 ms.
    scrollTimer_ = new QTimer(this);
    scrollTimer_->setInterval(60);
    connect(scrollTimer_, &QTimer::timeout, this, &MasterGrid::autoScroll);
}

void MasterGrid::setModel(const model::SchoolModel* m) {
    m_ = m;
    measure();
    update();
}

void MasterGrid::setRows(std::vector<MasterRow> rows) {
    rows_ = std::move(rows);
    index_.clear();
    // index_ maps each row id to its position; with a duplicate id the later row wins, since
    // insert replaces the earlier entry.
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) index_.insert(rows_[i].id, i);
    measure();
    fitTo(viewportWidth_);
    update();
}

void MasterGrid::setRow(MasterRow row) {
    // An unknown id is ignored; rows keep their order, so index_ stays valid, and no re-measuring
    // happens, so a longer text keeps the old column width.
    const int i = indexOf(row.id);
    if (i < 0) return;
    rows_[i] = std::move(row);
    // Only the row's own area is painted again.
    QRect area = nameRect(rows_[i].id);
    for (int J = 1; J <= slotCount(); ++J) area |= cellRect(rows_[i].id, J);
    // In per-row mode the row's whole table is repainted instead.
    if (perRow_) area = blockRect(i);
    // One pixel more on each side takes in the cell borders.
    update(area.adjusted(-1, -1, 1, 1));
}

const MasterRow* MasterGrid::row(int id) const {
    const int i = indexOf(id);
    return i < 0 ? nullptr : &rows_[i];
}

int MasterGrid::indexOf(int id) const { return index_.value(id, -1); }

// Without a model the slot count is 0, so every loop over J does nothing.
int MasterGrid::slotCount() const { return m_ ? m_->SlotCount() : 0; }

void MasterGrid::setPerRowTables(bool on) {
    // An unchanged setting causes no resize or repaint.
    if (perRow_ == on) return;
    perRow_ = on;
    fitTo(viewportWidth_);
    update();
}

void MasterGrid::measure() {
    const QFontMetrics fm(font());
    const int line = fm.height();
    // The widest line of any cell decides the column width, within bounds; the
    // widths of the few distinct texts are measured once.
    QHash<QString, int> widths;
    // Sample texts set the minimum widths, so an empty or sparse table keeps usable columns;
    // height starts at two lines.
    int widest = fm.horizontalAdvance(QStringLiteral("语文")), nameWidest = fm.horizontalAdvance(QStringLiteral("初一1班"));
    int lines = 2;
    for (const MasterRow& r : rows_) {
        nameWidest = std::max(nameWidest, fm.horizontalAdvance(q(r.name)));
        for (const MasterCell& c : r.cells) {
            if (c.text.empty()) continue;
            const QStringList parts = q(c.text).split('\n');
            lines = std::max<int>(lines, static_cast<int>(parts.size()));
            for (const QString& part : parts) {
                auto it = widths.find(part);
                // Each distinct line is measured once and looked up after that.
                if (it == widths.end()) it = widths.insert(part, fm.horizontalAdvance(part));
                widest = std::max(widest, it.value());
            }
        }
    }
    // A widest line of 60 gives cells 68 wide; anything above 102 is held at 110.
    cellW_ = std::clamp(widest + 8, 36, 110);
    // Two to three lines of text fit: with a line height of 16, a four-line text still gets 3 × 16
    // + 6 = 54.
    cellH_ = std::clamp(lines, 2, 3) * line + 6;
    nameW_ = std::clamp(nameWidest + 14, 64, 160);
    dayH_ = periodH_ = line + 6;
    titleH_ = line + 8;
    int periodWidest = fm.horizontalAdvance(QStringLiteral("第1节"));
    if (m_)
        for (int n = 1; n <= m_->PeriodsPerDay(); ++n) periodWidest = std::max(periodWidest, fm.horizontalAdvance(q(m_->JieName[n])));
    periodW_ = std::clamp(periodWidest + 10, 36, 90);
}

// ---- geometry ----------------------------------------------------------------------

QSize MasterGrid::sizeHint() const {
    if (!m_ || rows_.empty()) return {400, 200};
    const int n = static_cast<int>(rows_.size());
    // Name column plus S cells across, two header rows plus n rows down, and one pixel for the
    // closing border.
    if (!perRow_) return {nameW_ + slotCount() * cellW_ + 1, dayH_ + periodH_ + n * cellH_ + 1};
    const int perLine = blocksPerLine();
    const QRect first = blockRect(0);
    // Rounding up: 7 rows at 3 per line need 3 lines.
    const int lines = (n + perLine - 1) / perLine;
    // The widget is never narrower than the viewport, so the lines of tables fill it.
    return {std::max(viewportWidth_, kGap + perLine * (first.width() + kGap)), kGap + lines * (first.height() + kGap)};
}

void MasterGrid::fitTo(int viewportWidth) {
    viewportWidth_ = viewportWidth;
    const QSize want = sizeHint();
    // Resizing only on a change avoids needless resize events.
    if (want != size()) resize(want);
}

int MasterGrid::blocksPerLine() const {
    if (!m_) return 1;
    const int w = periodW_ + m_->theDay * cellW_;
    // A table is w wide plus kGap between: with periodW 40, 5 days and cellW 60, w = 340, and a
    // viewport of 1100 gives (1100 − 8) / 348 = 3 tables; a narrow viewport still gives 1.
    return std::max(1, (std::max(viewportWidth_, w + 2 * kGap) - kGap) / (w + kGap));
}

QRect MasterGrid::blockRect(int index) const {
    if (!m_) return {};
    const int w = periodW_ + m_->theDay * cellW_, h = titleH_ + dayH_ + m_->PeriodsPerDay() * cellH_;
    const int perLine = blocksPerLine();
    // Table i sits at column i % perLine on line i / perLine.
    return QRect(kGap + (index % perLine) * (w + kGap), kGap + (index / perLine) * (h + kGap), w, h);
}

QRect MasterGrid::singleCell(int index, int J) const {
    return QRect(nameW_ + (J - 1) * cellW_, dayH_ + periodH_ + index * cellH_, cellW_, cellH_);
}

QRect MasterGrid::cellRect(int id, int J) const {
    const int i = indexOf(id);
    if (i < 0 || !m_ || J < 1 || J > slotCount()) return {};
    if (!perRow_) return singleCell(i, J);
    const QRect b = blockRect(i);
    // In a per-row table, days are columns and periods are rows, found for J through JieToDay and
    // JieToPeriod.
    const int day = m_->JieToDay[J], period = m_->JieToPeriod[J];
    return QRect(b.left() + periodW_ + (day - 1) * cellW_, b.top() + titleH_ + dayH_ + (period - 1) * cellH_, cellW_,
                 cellH_);
}

QRect MasterGrid::nameRect(int id) const {
    const int i = indexOf(id);
    if (i < 0 || !m_) return {};
    if (perRow_) {
        const QRect b = blockRect(i);
        return QRect(b.left(), b.top(), b.width(), titleH_);
    }
    // The name column stays at the left edge of what is in view.
    return QRect(visibleArea().left(), dayH_ + periodH_ + i * cellH_, nameW_, cellH_);
}

QRect MasterGrid::visibleArea() const {
    const QRect v = visibleRegion().boundingRect();
    // When nothing is visible, the whole widget stands in for the visible area.
    return v.isEmpty() ? rect() : v;
}

MasterGrid::Hit MasterGrid::hitAt(QPoint p) const {
    if (!m_ || rows_.empty()) return {};
    const int n = static_cast<int>(rows_.size());
    if (perRow_) {
        for (int i = 0; i < n; ++i) {
            const QRect b = blockRect(i);
            if (!b.contains(p)) continue;
            const int id = rows_[i].id;
            // The title strip counts as the row's name, J 0.
            if (p.y() < b.top() + titleH_) return {id, 0};
            const int col = (p.x() - b.left() - periodW_), row = (p.y() - b.top() - titleH_ - dayH_);
            if (col < 0 || row < 0) return {};
            const int day = col / cellW_ + 1, period = row / cellH_ + 1;
            if (day > m_->theDay || period > m_->PeriodsPerDay()) return {};
            // The slot comes back as (day − 1) × PeriodsPerDay + period: with 8 periods, day 2
            // period 3 gives J 11.
            return {id, (day - 1) * m_->PeriodsPerDay() + period};
        }
        return {};
    }
    const QRect v = visibleArea();
    // The frozen headers cover the cells scrolled under them.
    if (p.y() < std::max(0, v.top()) + dayH_ + periodH_) return {};
    const int i = (p.y() - dayH_ - periodH_) / cellH_;
    if (i < 0 || i >= n) return {};
    // The frozen name column gives J 0.
    if (p.x() < v.left() + nameW_) return {rows_[i].id, 0};
    const int J = (p.x() - nameW_) / cellW_ + 1;
    if (J < 1 || J > slotCount()) return {};
    return {rows_[i].id, J};
}

QRect MasterGrid::takeOutIconRect() const {
    if (!drag_) return {};
    if (perRow_) {
        // Beside the class name in the table's title.
        const QRect title = nameRect(drag_->id);
        const QFontMetrics fm(font());
        // The icon starts 12 px after the name text but never less than 40 px before the title's
        // right end.
        const int x = title.left() + std::min(title.width() - 40, fm.horizontalAdvance(q(row(drag_->id)->name)) + 12);
        return QRect(x, title.top() + 1, 36, title.height() - 2);
    }
    // Above the dragged cell: over another row, which never takes the card.
    const QRect c = cellRect(drag_->id, drag_->J);
    // At most 30 px tall, sitting 2 px above the dragged cell.
    const int h = std::min(cellH_, 30);
    return QRect(c.left(), c.top() - h - 2, c.width(), h);
}

// ---- colours ----------------------------------------------------------------------

void MasterGrid::coloursOf(int index, int J, QColor& background, QColor& font) const {
    const MasterRow& r = rows_[index];
    const MasterCell& c = r.cells[J - 1];
    background = qc(c.background);
    font = qc(c.font);
    // Every row but the dragged one keeps its cell's own colours.
    if (!drag_ || drag_->id != r.id) return;
    // The dragged row: white letters, the targets in their colours.
    font = Qt::white;
    // Only a cell of the dragged row other than the source counts as hovered.
    const bool overRow = drag_->over.id == r.id && drag_->over.J > 0 && drag_->over.J != drag_->J;
    const DragTarget* hovered = overRow ? &drag_->targets.at(drag_->over.J) : nullptr;
    if (J == drag_->J) {
        // A status below 3 takes the accepted colour, any other the refused one.
        if (hovered) background = hovered->status < 3 ? kDragAccepted : kDragRefused;
        return;
    }
    const DragTarget& t = drag_->targets.at(J);
    // A target colour equal to the default Rgb leaves the cell's own background.
    if (t.colour != Rgb{}) background = qc(t.colour);
    if (hovered && J == drag_->over.J) background = hovered->status < 3 ? kTargetAccepted : kTargetRefused;
}

QColor MasterGrid::cellBackground(int id, int J) const {
    const int i = indexOf(id);
    // An unknown id or a J outside the row gives an invalid QColor.
    if (i < 0 || J < 1 || J > static_cast<int>(rows_[i].cells.size())) return {};
    QColor bg, fg;
    coloursOf(i, J, bg, fg);
    return bg;
}

QColor MasterGrid::cellFont(int id, int J) const {
    const int i = indexOf(id);
    if (i < 0 || J < 1 || J > static_cast<int>(rows_[i].cells.size())) return {};
    QColor bg, fg;
    coloursOf(i, J, bg, fg);
    return fg;
}


// ---- painting ----------------------------------------------------------------------

void MasterGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), palette().base());
    if (!m_ || rows_.empty()) return;
    if (perRow_) paintBlocks(p, event->rect());
    else paintSingle(p, event->rect());
    if (drag_) paintDragged(p);
}

void MasterGrid::paintCell(QPainter& p, const QRect& r, int index, int J) {
    const MasterCell& c = rows_[index].cells[J - 1];
    QColor bg, fg;
    coloursOf(index, J, bg, fg);
    // The source cell is drawn blank and pale while paintDragged draws its label at the mouse.
    const bool source = drag_ && drag_->id == rows_[index].id && drag_->J == J;
    // The dragged label has left its place; it comes back at the end of the drag.
    p.fillRect(r, source ? QColor(250, 250, 250) : bg);
    p.setPen(kLine);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (source || c.text.empty()) return;
    p.setPen(fg);
    p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignCenter, q(c.text));
}

void MasterGrid::paintName(QPainter& p, const QRect& r, int index) {
    const MasterRow& row = rows_[index];
    p.fillRect(r, row.locked ? qc(master_colours::kLocked) : kHeader);
    p.setPen(kLine);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    p.drawText(r.adjusted(4, 0, -4, 0), perRow_ ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter, q(row.name));
}

QString MasterGrid::dayLabel(int d, int width) const {
    // The weekday's name where it fits; else its last character, which tells
    // the days apart ("星期一" .. "星期日" share their first two).
    const QString name = q(m_->WeekName[m_->DayToWeek[d]]);
    return QFontMetrics(font()).horizontalAdvance(name) <= width - 4 ? name : name.right(1);
}

void MasterGrid::paintSingle(QPainter& p, const QRect& exposed) {
    const int n = static_cast<int>(rows_.size()), S = slotCount(), P = m_->PeriodsPerDay();
    const QRect v = visibleArea();
    const int top = dayH_ + periodH_;
    // Only rows and slots inside the exposed rectangle are painted; clamping keeps them in range
    // when the exposure reaches into the headers or past the last cell.
    const int firstRow = std::clamp((exposed.top() - top) / cellH_, 0, n - 1);
    const int lastRow = std::clamp((exposed.bottom() - top) / cellH_, 0, n - 1);
    const int firstJ = std::clamp((exposed.left() - nameW_) / cellW_ + 1, 1, S);
    const int lastJ = std::clamp((exposed.right() - nameW_) / cellW_ + 1, 1, S);
    for (int i = firstRow; i <= lastRow; ++i)
        for (int J = firstJ; J <= lastJ; ++J) paintCell(p, singleCell(i, J), i, J);
    // A darker line between days.
    p.setPen(kDayLine);
    for (int d = 1; d < m_->theDay; ++d) {
        // Each day spans P cells, so a line is drawn after every P slots.
        const int x = nameW_ + d * P * cellW_;
        p.drawLine(x, top, x, top + n * cellH_);
    }
    // The name column and the headers stay in view.
    for (int i = firstRow; i <= lastRow; ++i)
        paintName(p, QRect(v.left(), top + i * cellH_, nameW_, cellH_), i);
    // The headers are painted after the cells and at the visible top (never above 0), so they
    // cover the rows scrolled beneath them.
    const int y0 = std::max(0, v.top());
    for (int d = 1; d <= m_->theDay; ++d) {
        const QRect day(nameW_ + (d - 1) * P * cellW_, y0, P * cellW_, dayH_);
        p.fillRect(day, kHeader);
        p.setPen(kLine);
        p.drawRect(day.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(day, Qt::AlignCenter, dayLabel(d, day.width()));
        for (int k = 1; k <= P; ++k) {
            const QRect per(day.left() + (k - 1) * cellW_, y0 + dayH_, cellW_, periodH_);
            p.fillRect(per, kHeader);
            p.setPen(kLine);
            p.drawRect(per.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            p.drawText(per, Qt::AlignCenter, q(m_->JieName[k]));
        }
    }
    // The corner goes last, over where the name column and headers cross.
    const QRect corner(v.left(), y0, nameW_, dayH_ + periodH_);
    p.fillRect(corner, kHeader);
    p.setPen(kLine);
    p.drawRect(corner.adjusted(0, 0, -1, -1));
}

void MasterGrid::paintBlocks(QPainter& p, const QRect& exposed) {
    const int n = static_cast<int>(rows_.size()), P = m_->PeriodsPerDay();
    for (int i = 0; i < n; ++i) {
        const QRect b = blockRect(i);
        // Tables outside the exposed rectangle are skipped.
        if (!b.intersects(exposed)) continue;
        paintName(p, QRect(b.left(), b.top(), b.width(), titleH_), i);
        for (int d = 1; d <= m_->theDay; ++d) {
            const QRect day(b.left() + periodW_ + (d - 1) * cellW_, b.top() + titleH_, cellW_, dayH_);
            p.fillRect(day, kHeader);
            p.setPen(kLine);
            p.drawRect(day.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            p.drawText(day, Qt::AlignCenter, dayLabel(d, day.width()));
        }
        // The empty corner at the top left of the table.
        p.fillRect(QRect(b.left(), b.top() + titleH_, periodW_, dayH_), kHeader);
        for (int k = 1; k <= P; ++k) {
            const QRect per(b.left(), b.top() + titleH_ + dayH_ + (k - 1) * cellH_, periodW_, cellH_);
            p.fillRect(per, kHeader);
            p.setPen(kLine);
            p.drawRect(per.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            p.drawText(per, Qt::AlignCenter, q(m_->JieName[k]));
        }
        for (int J = 1; J <= slotCount(); ++J) paintCell(p, cellRect(rows_[i].id, J), i, J);
    }
}

void MasterGrid::paintDragged(QPainter& p) {
    // The take-out icon: a tray with an arrow going into it.
    const QRect icon = takeOutIconRect();
    // The take-out icon is drawn before the label, so the label stays on top when it passes over
    // the icon.
    p.fillRect(icon, QColor(255, 250, 230));
    p.setPen(QPen(QColor(176, 120, 20), 2));
    p.drawRect(icon.adjusted(1, 1, -2, -2));
    const QPoint c = icon.center();
    p.drawLine(c.x(), icon.top() + 4, c.x(), icon.bottom() - 6);
    p.drawLine(c.x() - 4, icon.bottom() - 10, c.x(), icon.bottom() - 6);
    p.drawLine(c.x() + 4, icon.bottom() - 10, c.x(), icon.bottom() - 6);
    // The dragged label follows the mouse.
    const int i = indexOf(drag_->id);
    QColor bg, fg;
    coloursOf(i, drag_->J, bg, fg);
    // The label is centred on the mouse, one cell in size.
    const QRect label(drag_->at - QPoint(cellW_ / 2, cellH_ / 2), QSize(cellW_, cellH_));
    p.fillRect(label, bg);
    p.setPen(Qt::black);
    p.drawRect(label.adjusted(0, 0, -1, -1));
    p.setPen(fg);
    p.drawText(label.adjusted(2, 1, -2, -1), Qt::AlignCenter, q(rows_[i].cells[drag_->J - 1].text));
}

// ---- mouse -------------------------------------------------------------------------

void MasterGrid::mousePressEvent(QMouseEvent* event) {
    // Only the left button counts; the right button goes through contextMenuEvent.
    if (event->button() != Qt::LeftButton) return;
    pressing_ = true;
    pressAt_ = event->position().toPoint();
    // The hit is kept to start a drag from it and to match it on release.
    pressed_ = hitAt(pressAt_);
}

void MasterGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (drag_) {
        drag_->at = at;
        drag_->over = hitAt(at);
        // Over the take-out icon no target is hovered, so no hint or target colour shows.
        if (takeOutIconRect().contains(at)) drag_->over = {};
        updateHint();
        update();
        // The scroll timer starts on the first move of a drag, and only when scrollBy is set.
        if (scrollBy && !scrollTimer_->isActive()) scrollTimer_->start();
        return;
    }
    // A drag needs a press in progress, an editable grid, a cell rather than a name, and an
    // evaluate function.
    if (!pressing_ || !editable_ || pressed_.J == 0 || !evaluate) return;
    // Moves shorter than the platform's drag distance leave it a click.
    if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    const MasterRow* r = row(pressed_.id);
    if (!r || !r->cells[pressed_.J - 1].draggable) return;
    std::optional<DragTargets> targets = evaluate(pressed_.id, pressed_.J);
    if (!targets) {
        // When evaluate refuses, the press ends, so further moves of the same press do not ask
        // again.
        pressing_ = false;
        return;
    }
    // The drag keeps the pressed cell as its source but starts at the current mouse point.
    drag_ = Drag{pressed_.id, pressed_.J, std::move(*targets), at, hitAt(at)};
    updateHint();
    update();
}

void MasterGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    if (drag_) {
        const int id = drag_->id, J = drag_->J;
        // Both are read before endDrag, since takeOutIconRect needs the drag.
        const bool out = takeOutIconRect().contains(at);
        const Hit over = hitAt(at);
        endDrag();
        if (out) emit takenOut(id, J);
        else if (over.J > 0 && !(over.id == id && over.J == J)) emit dropped(id, J, over.id, over.J);
        return;
    }
    if (!pressing_) return;
    pressing_ = false;
    const Hit h = hitAt(at);
    // A click counts only when press and release hit the same row and slot; a miss (id 0) does
    // nothing.
    if (h.id == 0 || h.id != pressed_.id || h.J != pressed_.J) return;
    if (h.J == 0) emit nameClicked(h.id);
    else emit cellClicked(h.id, h.J);
}

void MasterGrid::contextMenuEvent(QContextMenuEvent* event) {
    const Hit h = hitAt(event->pos());
    // A right click on a name reports J 0; empty space reports nothing.
    if (h.id != 0) emit menuRequested(h.id, h.J, event->globalPos());
}

void MasterGrid::updateHint() {
    // Only the dragged row shows hints; another row shows none.
    QString text;
    // Hints show only for a target in the dragged row other than the source.
    if (drag_->over.id == drag_->id && drag_->over.J > 0 && drag_->over.J != drag_->J)
        text = q(drag_->targets.at(drag_->over.J).hint);
    hint_ = text;
    if (text.isEmpty()) {
        info_->hide();
        return;
    }
    info_->setText(text);
    // As wide as its longest line, up to a limit past which it wraps.
    const QFontMetrics fm(info_->font());
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    // The longest line plus 16, at most 260: a 300 px line is held at 260 and wraps.
    info_->setFixedWidth(std::min(260, widest + 16));
    info_->adjustSize();
    // Below the dragged label, kept inside what is in view.
    const QRect v = visibleArea();
    // Centred below the label, then kept inside the visible area; the max keeps the range valid
    // when the label is larger than the view.
    QPoint pos = drag_->at + QPoint(-info_->width() / 2, cellH_ / 2 + 4);
    pos.setX(std::clamp(pos.x(), v.left(), std::max(v.left(), v.right() - info_->width())));
    pos.setY(std::clamp(pos.y(), v.top(), std::max(v.top(), v.bottom() - info_->height())));
    info_->move(pos);
    info_->show();
    info_->raise();
}

void MasterGrid::autoScroll() {
    if (!drag_ || !scrollBy) {
        scrollTimer_->stop();
        return;
    }
    // Near an edge of what is in view (inside the frozen headers), the view moves on.
    const QRect v = visibleArea();
    const int margin = 24, step = cellW_ / 2;
    const QPoint at = drag_->at;
    // Only a band inside the view's edges scrolls; the mouse out of view does not.
    if (!v.contains(at)) return;
    int dx = 0, dy = 0;
    // The frozen name column and headers are left out, so scrolling starts at their inner edge.
    if (at.x() < v.left() + (perRow_ ? 0 : nameW_) + margin) dx = -step;
    else if (at.x() > v.right() - margin) dx = step;
    if (at.y() < v.top() + (perRow_ ? 0 : dayH_ + periodH_) + margin) dy = -cellH_ / 2;
    else if (at.y() > v.bottom() - margin) dy = cellH_ / 2;
    if (dx == 0 && dy == 0) return;
    // scrollBy reports how far the view really moved; nothing moves at the ends.
    const QPoint moved = scrollBy(dx, dy);
    if (moved.isNull()) return;
    // The mouse stays where it is on the screen, so it now points further into the grid.
    drag_->at += moved;
    drag_->over = hitAt(drag_->at);
    if (takeOutIconRect().contains(drag_->at)) drag_->over = {};
    updateHint();
    update();
}

void MasterGrid::endDrag() {
    scrollTimer_->stop();
    // The press ends with the drag, so the release that ended it cannot also count as a click.
    drag_.reset();
    pressing_ = false;
    hint_.clear();
    info_->hide();
    update();
}

void addViewButtons(QWidget* owner, QBoxLayout* row, const session::Session& session,
                    const std::vector<ViewButton>& buttons, const std::function<void(int selKB, int id)>& showView) {
    for (const ViewButton& v : buttons) {
        auto* b = new QPushButton(v.caption, owner);
        b->setObjectName(v.name);
        const int code = v.selKB;
        // The lambda holds session and showView by reference, so both must outlive the buttons;
        // code 1 sends the selected class, 2 the selected teacher, any other code 0.
        QObject::connect(b, &QPushButton::clicked, owner, [&session, &showView, code] {
            if (!showView) return;
            const auto& view = session.view();
            showView(code, code == 1 ? view.SelBanKB : code == 2 ? view.SelTeaKB : 0);
        });
        row->addWidget(b);
    }
}

}  // namespace karvela::timetable::ui
