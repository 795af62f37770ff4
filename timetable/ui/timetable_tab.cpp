/*
 * Draws and drives the timetable tab: one timetable (a class, a teacher or a room) in a grid, the
 * unplaced lessons as chips in a parking area, and small related timetables in a side column.
 * KbGrid paints a TimetableView as a day-by-period grid, with signs on the cells during a drag.
 * ChipArea asks a ChipLayout where each chip goes and paints the chips. MiniKb draws a miniature
 * of one class's or one teacher's week. TimetableTab loads the session's working state in enter()
 * and subscribes to its changes. Every show or edit builds a fresh view_ through the ShowKeBiao_*
 * functions, and redraw() pushes that view to the grid, the chips and the side panels; leave()
 * releases it all.
 */
#include "timetable/ui/timetable_tab.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <random>
#include <cmath>
#include <tuple>

#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "store/school_rows.h"
#include "timetable/class_check.h"
#include "timetable/ui/frm_show_kb_info.h"
#include "ui_base/ini_settings.h"
#include "versions/temporary_timetables.h"

// This file declares no Qt slots; the views' member `slots` is meant.
#undef slots

namespace karvela::timetable::ui {

namespace {

// QString::fromStdString reads the bytes as UTF-8, so the model's names arrive intact.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Pixel sizes of the header column (day or period names) and the header row; gridCell places every
// data cell after them.
constexpr int kHeaderWidth = 84, kHeaderHeight = 40;
// Ids of the three kind buttons in kinds_; redraw() maps a ViewKind onto them to check the
// matching button.
enum KindId { kRoomKind = 0, kClassKind = 1, kTeacherKind = 2 };

}  // namespace

// ---- KbGrid ------------------------------------------------------------------------

KbGrid::KbGrid(QWidget* parent) : QWidget(parent) {
    // Qt looks widgets up by this object name.
    setObjectName("KbGrid");
    // paintEvent fills the whole rect() before drawing anything, so Qt may skip erasing the
    // background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Keeps pointers rather than copies, so the model and the view must outlive the grid's use of them
// (TimetableTab passes its own view_). A null model or view makes paintEvent draw only the
// background. Marks of exchanged slots from an earlier view are cleared.
void KbGrid::showView(const model::SchoolModel* m, const TimetableView* view, bool daysAsRows) {
    m_ = m;
    view_ = view;
    daysAsRows_ = daysAsRows;
    exchanged_[0] = exchanged_[1] = 0;
    update();
}

// Linear hit test over slots 1..slotCount(); returns 0 for a header, a gap or any point outside
// the cells, since slots are numbered from 1.
int KbGrid::slotAt(const QPoint& p) const {
    for (int J = 1; J <= slotCount(); ++J)
        if (cellRect(J).contains(p)) return J;
    return 0;
}

// A null pointer ends the drag marks. The hovered cell is reset because it belonged to the
// previous drag.
void KbGrid::setDragTargets(const DragTargets* targets) {
    targets_ = targets;
    overJ_ = 0;
    update();
}

// J of 0 means no cell is hovered; only the old and the new cell are repainted, not the whole
// grid.
void KbGrid::setDragOver(int J) {
    if (J == overJ_) return;
    // Only the cell left and the cell entered change.
    const int before = overJ_;
    overJ_ = J;
    if (before) update(cellRect(before));
    if (J) update(cellRect(J));
}

// cellRect gives an empty rectangle for 0 or an out-of-range slot, so passing 0 for either cell
// repaints nothing for it.
void KbGrid::markExchanged(int J1, int J2) {
    exchanged_[0] = J1;
    exchanged_[1] = J2;
    update(cellRect(J1));
    update(cellRect(J2));
}

// Precedence: the hovered cell of a drop target with status 1 or 2 shows imgfromKe, then the
// target's own picture, and only then the exchange mark. Every DragPicture case returns, so while
// targets cover a slot its exchange mark is not shown; the exchange mark appears only when there
// are no targets or J lies past targets_->slots.
KbGrid::Mark KbGrid::markAt(int J) const {
    if (J < 1 || J > slotCount()) return Mark::none;
    if (targets_ && J >= 1 && J <= static_cast<int>(targets_->slots.size())) {
        const DragTarget& t = targets_->at(J);
        if (J == overJ_ && (t.status == 1 || t.status == 2)) return Mark::imgfromKe;
        switch (t.picture) {
            case DragPicture::none: return Mark::none;
            case DragPicture::imgOkPai: return Mark::imgOkPai;
            case DragPicture::imgLimPai: return Mark::imgLimPai;
            case DragPicture::imgNo: return Mark::imgNo;
            case DragPicture::imgGudinke: return Mark::imgGudinke;
            case DragPicture::imgSamKe: return Mark::imgSamKe;
            case DragPicture::imgLock: return Mark::imgLock;
        }
    }
    if (J == exchanged_[0] || J == exchanged_[1]) return Mark::imgChnTea;
    return Mark::none;
}

// The enum value's own name as a string; Mark::none gives an empty string.
const char* KbGrid::markName(Mark m) {
    switch (m) {
        case Mark::none: return "";
        case Mark::imgOkPai: return "imgOkPai";
        case Mark::imgLimPai: return "imgLimPai";
        case Mark::imgNo: return "imgNo";
        case Mark::imgGudinke: return "imgGudinke";
        case Mark::imgSamKe: return "imgSamKe";
        case Mark::imgLock: return "imgLock";
        case Mark::imgfromKe: return "imgfromKe";
        case Mark::imgChnTea: return "imgChnTea";
    }
    return "";
}

// The sign is a 14 by 14 square ending 3 px inside the cell's lower right corner. save() and
// restore() keep the pen, brush and antialiasing from leaking into the caller's later drawing of
// borders and text.
void KbGrid::paintMark(QPainter& p, const QRect& r, Mark m) const {
    // Each mark: a tinted cell and a sign in its lower right corner, drawn so
    // that the cell's text stays readable.
    const QRect sign(r.right() - 17, r.bottom() - 17, 14, 14);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (m) {
        case Mark::none: break;
        // A green tick: a polyline through three points inside the sign square.
        case Mark::imgOkPai:
            p.fillRect(r, QColor(206, 236, 190));
            p.setPen(QPen(QColor(52, 140, 40), 2.5));
            p.drawPolyline(QPolygon({sign.topLeft() + QPoint(2, 7), sign.topLeft() + QPoint(6, 11),
                                     sign.topLeft() + QPoint(12, 2)}));
            break;
        // An amber triangle with a white vertical stroke inside it.
        case Mark::imgLimPai:
            p.fillRect(r, QColor(252, 236, 180));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(214, 150, 30));
            p.drawPolygon(QPolygon({QPoint(sign.center().x(), sign.top()), sign.bottomLeft(), sign.bottomRight()}));
            p.setPen(QPen(Qt::white, 2));
            p.drawLine(sign.center().x(), sign.top() + 5, sign.center().x(), sign.bottom() - 4);
            break;
        // A red circle with a diagonal stroke on a pink cell.
        case Mark::imgNo:
            p.fillRect(r, QColor(246, 212, 208));
            p.setPen(QPen(QColor(196, 50, 40), 2));
            p.drawEllipse(sign.adjusted(1, 1, -1, -1));
            p.drawLine(sign.topLeft() + QPoint(3, 3), sign.bottomRight() - QPoint(3, 3));
            break;
        // The same circle-and-stroke sign as imgNo, told apart by a grey cell hatched with
        // diagonal lines.
        case Mark::imgGudinke:
            p.fillRect(r, QColor(226, 226, 226));
            p.fillRect(r, QBrush(QColor(170, 170, 170), Qt::BDiagPattern));
            p.setPen(QPen(QColor(196, 50, 40), 2));
            p.drawEllipse(sign.adjusted(1, 1, -1, -1));
            p.drawLine(sign.topLeft() + QPoint(3, 3), sign.bottomRight() - QPoint(3, 3));
            break;
        // Two horizontal blue lines in the sign square on a light blue cell.
        case Mark::imgSamKe:
            p.fillRect(r, QColor(214, 226, 246));
            p.setPen(QPen(QColor(60, 90, 170), 2));
            p.drawLine(sign.left() + 2, sign.top() + 4, sign.right() - 2, sign.top() + 4);
            p.drawLine(sign.left() + 2, sign.bottom() - 4, sign.right() - 2, sign.bottom() - 4);
            break;
        case Mark::imgLock: {
            p.fillRect(r, QColor(222, 222, 222));
            const QRect body(sign.left() + 2, sign.top() + 6, 10, 8);
            p.setPen(QColor(90, 90, 90));
            p.setBrush(QColor(90, 90, 90));
            p.drawRect(body);
            p.setBrush(Qt::NoBrush);
            // Qt angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the
            // ellipse: the padlock's shackle above its body.
            p.drawArc(QRect(body.left() + 2, body.top() - 6, 6, 10), 0, 180 * 16);
            break;
        }
        // The hovered drop cell: a stronger green fill and a thick frame inset into the cell, with
        // no corner sign.
        case Mark::imgfromKe:
            p.fillRect(r, QColor(150, 214, 120));
            p.setPen(QPen(QColor(36, 110, 30), 3));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(2, 2, -3, -3));
            break;
        // Same fill as the imgChnTea picture colour, with a 12 px triangle in the upper left
        // corner.
        case Mark::imgChnTea: {
            p.fillRect(r, QColor(255, 240, 196));
            const QPoint tri[3] = {r.topLeft(), r.topLeft() + QPoint(12, 0), r.topLeft() + QPoint(0, 12)};
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(214, 150, 30));
            p.drawPolygon(tri, 3);
            break;
        }
    }
    p.restore();
}

// Static so ChipArea can colour chips with the same roles as grid cells.
QColor KbGrid::pictureColour(Picture p) {
    switch (p) {
        case Picture::imgNor: return QColor(255, 255, 255);
        case Picture::imgHalf: return QColor(214, 232, 250);
        case Picture::imgLock: return QColor(222, 222, 222);
        case Picture::imgChnTea: return QColor(255, 240, 196);
        case Picture::imgGudinke: return QColor(220, 240, 214);
    }
    return Qt::white;
}

// The daysAsRows flag swaps the axes: with 5 days and 8 periods, days as rows gives 8 columns and
// 5 rows; without a model both are 0.
int KbGrid::columns() const {
    if (!m_) return 0;
    return daysAsRows_ ? m_->PeriodsPerDay() : m_->theDay;
}

int KbGrid::rows() const {
    if (!m_) return 0;
    return daysAsRows_ ? m_->theDay : m_->PeriodsPerDay();
}

// The max(1, …) guards keep an empty model or a tiny widget from dividing by zero or giving
// zero-sized cells. Example: width 884 with 5 columns gives w = (884 - 84 - 1) / 5 = 159, so
// column 3 starts at x = 84 + 2 * 159 = 402; the integer division leaves up to 4 px unused at the
// right.
QRect KbGrid::gridCell(int row, int column) const {
    // row and column 0 are the headers.
    const int cols = std::max(1, columns()), rws = std::max(1, rows());
    const int w = std::max(1, (width() - kHeaderWidth - 1) / cols);
    const int h = std::max(1, (height() - kHeaderHeight - 1) / rws);
    const int x = column == 0 ? 0 : kHeaderWidth + (column - 1) * w;
    const int y = row == 0 ? 0 : kHeaderHeight + (row - 1) * h;
    return QRect(x, y, column == 0 ? kHeaderWidth : w, row == 0 ? kHeaderHeight : h);
}

// JieToDay and JieToPeriod map the slot number onto a day and a period, which become row and
// column (or the reverse); an empty rectangle means the slot is not drawn.
QRect KbGrid::cellRect(int J) const {
    if (!m_ || !view_ || J < 1 || J > static_cast<int>(view_->slots.size())) return {};
    const int day = m_->JieToDay[J], period = m_->JieToPeriod[J];
    return daysAsRows_ ? gridCell(day, period) : gridCell(period, day);
}

// The view's slots vector is 0-based while slot numbers start at 1, so slot J lives at slots[J -
// 1] in the accessors below.
int KbGrid::slotCount() const { return view_ && m_ ? static_cast<int>(view_->slots.size()) : 0; }

QString KbGrid::cellText(int J) const {
    if (J < 1 || J > slotCount()) return {};
    return q(view_->slots[J - 1].text);
}

Picture KbGrid::cellPicture(int J) const {
    if (J < 1 || J > slotCount()) return Picture::imgNor;
    return view_->slots[J - 1].picture;
}

QString KbGrid::cornerText() const { return view_ && m_ ? q(view_->corner) : QString(); }

// Drawing order: background, corner, day headers, period headers, then each cell that meets the
// repaint rectangle. A marked cell gets its tint and sign, the drag's source cell stays blank, and
// every other cell gets its picture colour, marker, border and text.
void KbGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_ || !view_) return;
    const QColor line(150, 150, 150), header(236, 236, 236);
    // Headers: the corner, the days and the periods.
    const QRect corner = gridCell(0, 0);
    p.fillRect(corner, header);
    p.setPen(line);
    p.drawRect(corner.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(corner.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap, q(view_->corner));
    for (int d = 1; d <= m_->theDay; ++d) {
        const QRect r = daysAsRows_ ? gridCell(d, 0) : gridCell(0, d);
        p.fillRect(r, header);
        p.setPen(line);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        // Day d is shown by the weekday name found through DayToWeek, not by its own position.
        p.drawText(r, Qt::AlignCenter, q(m_->WeekName[m_->DayToWeek[d]]));
    }
    for (int n = 1; n <= m_->PeriodsPerDay(); ++n) {
        const QRect r = daysAsRows_ ? gridCell(0, n) : gridCell(n, 0);
        p.fillRect(r, header);
        p.setPen(line);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, Qt::AlignCenter, q(m_->JieName[n]));
    }
    for (const SlotView& cell : view_->slots) {
        const QRect r = cellRect(cell.J);
        // A drag repaints one or two cells at a time.
        if (r.isEmpty() || !event->rect().intersects(r)) continue;
        const Mark mark = markAt(cell.J);
        // The slot the drag started from; its card is drawn elsewhere while it moves.
        const bool source = targets_ && cell.J == targets_->fromJ;
        // The picture colour goes down first so that a mark's tint, painted next, covers it.
        p.fillRect(r, pictureColour(cell.picture));
        if (mark != Mark::none) {
            paintMark(p, r, mark);
            p.setPen(line);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r.adjusted(3, 2, -3, -2), Qt::AlignCenter | Qt::TextWordWrap, q(cell.text));
            continue;
        }
        if (source) {
            // The dragged card travels in the moving panel; its cell stays blank.
            p.fillRect(r, Qt::white);
            p.setPen(line);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            continue;
        }
        // Each picture role has its own marker besides its colour.
        switch (cell.picture) {
            case Picture::imgNor: break;
            case Picture::imgHalf:
                // A split slot: the two halves one above the other.
                p.setPen(QPen(QColor(90, 130, 190), 1, Qt::DashLine));
                p.drawLine(r.left() + 4, r.center().y(), r.right() - 4, r.center().y());
                break;
            case Picture::imgLock: {
                // A small padlock in the upper right corner.
                const QRect body(r.right() - 11, r.top() + 7, 8, 6);
                p.setPen(QColor(90, 90, 90));
                p.setBrush(QColor(90, 90, 90));
                p.drawRect(body);
                p.setBrush(Qt::NoBrush);
                p.drawArc(QRect(body.left() + 1, body.top() - 5, 6, 8), 0, 180 * 16);
                break;
            }
            case Picture::imgChnTea: {
                // A triangle in the upper left corner: another teacher's lesson in a combined group.
                const QPoint tri[3] = {r.topLeft(), r.topLeft() + QPoint(10, 0), r.topLeft() + QPoint(0, 10)};
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(214, 150, 30));
                p.drawPolygon(tri, 3);
                p.setBrush(Qt::NoBrush);
                break;
            }
            case Picture::imgGudinke:
                p.fillRect(r, QBrush(QColor(150, 200, 140), Qt::BDiagPattern));
                break;
        }
        p.setPen(line);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(cell.enabled ? palette().color(QPalette::WindowText) : QColor(120, 120, 120));
        // A cell with more lines than room (a shared room holding many classes
        // at once) gets a smaller font rather than losing lines.
        const QRect textRect = r.adjusted(3, 2, -3, -2);
        const QString text = q(cell.text);
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        QFont f = font();
        // Shrinks in half-point steps until the wrapped text fits or the size falls to 6 pt: from
        // 9 pt it tries 8.5, 8, 7.5 and so on.
        while (f.pointSizeF() > 6 && QFontMetrics(f).boundingRect(textRect, flags, text).height() > textRect.height())
            f.setPointSizeF(f.pointSizeF() - 0.5);
        p.setFont(f);
        p.drawText(textRect, flags, text);
        // Restores the widget font so the next cell starts from full size.
        p.setFont(font());
    }
}

// ---- ChipArea ----------------------------------------------------------------------

namespace {
// A chip is 92 by 40 px; with the 4 px gap its pitch is 96 by 44.
constexpr int kChipWidth = 92, kChipHeight = 40, kChipGap = 4;
}

ChipArea::ChipArea(QWidget* parent) : QWidget(parent) {
    setObjectName("pnlTmpKe");
    // A fresh seed per widget; relayout builds its generator from this seed, so the arrangement
    // only changes when reseed() is called again.
    reseed();
}

// The layout is not owned; kind selects the per-kind state the ChipLayout keeps.
void ChipArea::setChipLayout(const ChipLayout* layout, ViewKind kind) {
    layout_ = layout;
    kind_ = kind;
}

// TimetableTab calls this on each load, so chips get a new random arrangement per load but a
// stable one across later relayouts.
void ChipArea::reseed() { seed_ = std::random_device{}(); }

// The vector belongs to the caller (TimetableTab's view_.chips); null empties the area on the next
// relayout.
void ChipArea::showChips(const std::vector<ChipView>* chips) {
    chips_ = chips;
    relayout();
}

// The layout works on the pitch of a chip (its size and the gap); a chip is
// drawn inside its box, leaving the gap on the left and at the top.
void ChipArea::relayout() {
    // Without chips the boxes stay empty and sizeHint falls back to one row of four chip widths.
    boxes_.clear();
    if (chips_) {
        constexpr int w = kChipWidth + kChipGap, h = kChipHeight + kChipGap;
        // At least one pitch wide, less the gap the first chip leaves on the left: a 400 px area
        // gives 396.
        const int areaWidth = std::max(width(), w) - kChipGap;
        // Rebuilt from the same seed every time, so the same chips at the same width land in the
        // same boxes after a resize or an option change.
        std::mt19937 rng(seed_);
        if (layout_) {
            boxes_ = layout_->layout(kind_, *chips_, w, h, areaWidth, rng);
        } else {
            // With no ChipLayout set, a default-constructed one places the chips and keeps nothing
            // between calls.
            ChipLayout plain;
            boxes_ = plain.layout(kind_, *chips_, w, h, areaWidth, rng);
        }
    }
    // The scroll area needs the new sizeHint to resize its scrollable height.
    updateGeometry();
    update();
}

void ChipArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The available width decides how many chips fit per row, so a resize reflows them.
    relayout();
}

QSize ChipArea::sizeHint() const {
    // At least four chip widths and one row tall, extended to the farthest box plus a gap: a box
    // at x 288 of width 96 pushes the width to 388.
    int right = kChipWidth * 4, bottom = kChipGap + kChipHeight + kChipGap;
    for (const ChipBox& b : boxes_) {
        right = std::max(right, b.x + b.w + kChipGap);
        bottom = std::max(bottom, b.y + b.h + kChipGap);
    }
    return {right, bottom};
}

QRect ChipArea::chipRect(int i) const {
    if (i < 0 || i >= static_cast<int>(boxes_.size())) return {};
    const ChipBox& b = boxes_[static_cast<std::size_t>(i)];
    // The box minus the gap on its left and top: a box at (0, 0) of size 96 by 44 gives the chip
    // (4, 4, 92, 40).
    return QRect(b.x + kChipGap, b.y + kChipGap, b.w - kChipGap, b.h - kChipGap);
}

int ChipArea::chipAt(const QPoint& p) const {
    // Searches from the last box back, so where chips overlap the one painted last, which is on
    // top, wins.
    for (int i = static_cast<int>(boxes_.size()) - 1; i >= 0; --i)
        if (chipRect(i).contains(p)) return i;
    return -1;
}

// Centres a chip's pitch on the drop point, clamped at the top and left edges. Example: a drop at
// (30, 20) gives (0, 0), which is moved to (1, 0) because (0, 0) marks a chip not placed by hand.
QPoint ChipArea::positionForDrop(const QPoint& p) {
    constexpr int w = kChipWidth + kChipGap, h = kChipHeight + kChipGap;
    QPoint corner(std::max(0, p.x() - w / 2), std::max(0, p.y() - h / 2));
    // (0, 0) means "not placed by hand".
    if (corner.isNull()) corner.setX(1);
    return corner;
}

void ChipArea::setDragging(bool dragging, int dragged) {
    dragging_ = dragging;
    // The dragged index means nothing outside a drag, so it is reset to -1.
    dragged_ = dragging ? dragged : -1;
    update();
}

// i walks the chips and the boxes together; a chip without a box gets an empty rectangle and is
// skipped.
void ChipArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!chips_) return;
    int i = 0;
    for (const ChipView& chip : *chips_) {
        const QRect r = chipRect(i);
        const bool dragged = i == dragged_;
        ++i;
        if (r.isEmpty()) continue;
        // The dragged chip leaves a dotted outline at its place while its copy moves with the
        // mouse.
        if (dragged) {
            p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            continue;
        }
        // A locked chip shows as locked even when it is half; otherwise a half chip gets the half
        // colour.
        const Picture role = chip.locked ? Picture::imgLock : chip.half ? Picture::imgHalf : Picture::imgNor;
        // During a drag every other chip is drawn plain grey with grey text, whatever its role.
        p.fillRect(r, dragging_ ? QColor(236, 236, 236) : KbGrid::pictureColour(role));
        p.setPen(QColor(120, 120, 120));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(dragging_ || chip.locked ? QColor(128, 128, 128) : palette().color(QPalette::WindowText));
        p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, q(chip.text));
    }
}


// ---- MiniKb ------------------------------------------------------------------------

namespace {
// Caption band height and the size of one miniature cell, in pixels.
constexpr int kMiniCaption = 20, kMiniCellW = 24, kMiniCellH = 16;
}

MiniKb::MiniKb(int number, QWidget* parent) : QWidget(parent) {
    // Named with its index, zero-padded to three digits: panel 7 becomes PnlKb007.
    setObjectName(QString("PnlKb%1").arg(number, 3, 10, QChar('0')));
    setCursor(Qt::PointingHandCursor);
    // Fixed vertical policy: the height comes from sizeHint, which depends on the number of days
    // or periods.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// ofTeacher says whether id is a teacher or a class; shown is the id of the timetable on the main
// page, used to darken the lessons shared with it.
void MiniKb::showPanel(const TimetableState* s, bool ofTeacher, int id, int shown, bool daysAsRows) {
    s_ = s;
    ofTeacher_ = ofTeacher;
    id_ = id;
    shown_ = shown;
    daysAsRows_ = daysAsRows;
    updateGeometry();
    update();
}

QString MiniKb::caption() const {
    if (!s_) return {};
    const auto& m = s_->model();
    // TeaName or BanName indexed by the panel's own id.
    return q(ofTeacher_ ? m.TeaName[id_] : m.BanName[id_]);
}

// The lesson at slot J: first() (or teacherFirst()) when it is non-negative, else second() (or
// teacherSecond()), else kNone; an out-of-range slot or no state also gives kNone.
int32_t MiniKb::lessonAt(int J) const {
    if (!s_ || J < 1 || J > s_->S()) return kNone;
    const int32_t a = ofTeacher_ ? s_->teacherFirst(id_, J) : s_->first(id_, J);
    if (a >= 0) return a;
    const int32_t c = ofTeacher_ ? s_->teacherSecond(id_, J) : s_->second(id_, J);
    return c >= 0 ? c : kNone;
}

QString MiniKb::cellText(int J) const {
    const int32_t r = lessonAt(J);
    if (r < 0) return {};
    const auto& m = s_->model();
    const int k = m.RenkeKe[r];
    const QString shortName = q(m.KemuName2[k]);
    // The subject's KemuName2 when set, else the first character of KemuName.
    return shortName.isEmpty() ? q(m.KemuName[k]).left(1) : shortName;
}

// 0 for an empty cell, 2 for a lesson shared with the main page, 1 for any other lesson. Example:
// a teacher's panel beside class 3 shades that teacher's class-3 lessons as 2.
int MiniKb::cellShade(int J) const {
    const int32_t r = lessonAt(J);
    if (r < 0) return 0;
    const auto& m = s_->model();
    // A teacher's panel beside a class: dark for that class's lessons.
    const bool own = ofTeacher_ ? m.RenkeBan[r] == shown_ : m.RenkeTea[r] == shown_;
    return own ? 2 : 1;
}

QSize MiniKb::sizeHint() const {
    if (!s_) return {120, kMiniCaption};
    const auto& m = s_->model();
    const int cols = daysAsRows_ ? m.PeriodsPerDay() : m.theDay;
    const int rws = daysAsRows_ ? m.theDay : m.PeriodsPerDay();
    // At least 120 px wide. Example: 5 days by 8 periods with days as columns gives 5 * 24 + 2 =
    // 122 by 20 + 8 * 16 + 4 = 152.
    return {std::max(120, cols * kMiniCellW + 2), kMiniCaption + rws * kMiniCellH + 4};
}

// Needs s_ set; paintEvent calls it only after checking. The width is split evenly over the
// columns with a 1 px margin, while rows keep a fixed height below the caption.
QRect MiniKb::miniCell(int J) const {
    const auto& m = s_->model();
    const int cols = std::max(1, daysAsRows_ ? m.PeriodsPerDay() : m.theDay);
    const int cw = std::max(1, (width() - 2) / cols);
    const int day = m.JieToDay[J], period = m.JieToPeriod[J];
    const int col = daysAsRows_ ? period : day, row = daysAsRows_ ? day : period;
    return QRect(1 + (col - 1) * cw, kMiniCaption + (row - 1) * kMiniCellH, cw, kMiniCellH);
}

QColor MiniKb::cellColour(int J) const {
    // The marked slot wins over the blank one, which wins over the lesson shading.
    if (J == markedJ_) return QColor(36, 77, 145);
    if (J == blankJ_) return Qt::white;
    const int shade = cellShade(J);
    return shade == 2 ? QColor(117, 117, 117) : shade == 1 ? QColor(180, 180, 180) : QColor(Qt::white);
}

void MiniKb::setHighlighted(bool on, int markedJ) {
    // Skips the repaint when nothing changes; turning the highlight off also drops the marked
    // slot.
    if (on == highlighted_ && markedJ == markedJ_) return;
    highlighted_ = on;
    markedJ_ = on ? markedJ : 0;
    update();
}

// The blank slot is painted white and gets no text.
void MiniKb::setBlankSlot(int J) {
    blankJ_ = J;
    update();
}

void MiniKb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An unhighlighted panel is drawn all in mid grey, caption band included; a highlighted one
    // gets a light background and a near-white caption band.
    p.fillRect(rect(), highlighted_ ? QColor(228, 228, 228) : QColor(158, 158, 158));
    if (!s_) return;
    p.fillRect(QRect(0, 0, width(), kMiniCaption), highlighted_ ? QColor(250, 250, 250) : QColor(158, 158, 158));
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, width(), kMiniCaption), Qt::AlignCenter, caption());
    QFont f = font();
    // Cell text at 80 percent of the widget font, never under 6 pt.
    f.setPointSizeF(std::max(6.0, f.pointSizeF() * 0.8));
    p.setFont(f);
    for (int J = 1; J <= s_->S(); ++J) {
        const QRect r = miniCell(J);
        const QColor fill = cellColour(J);
        p.fillRect(r, fill);
        p.setPen(QColor(140, 140, 140));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // A blank slot keeps its white fill and border but no text.
        if (J == blankJ_) continue;
        // Dark fills (the marked blue, the own-lesson grey) take white text; light ones take
        // black.
        p.setPen(fill.lightness() < 128 ? Qt::white : Qt::black);
        p.drawText(r, Qt::AlignCenter, cellText(J));
    }
}

void MiniKb::mouseReleaseEvent(QMouseEvent* event) {
    // The release must be inside the panel, so pressing and then dragging off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit opened(ofTeacher_, id_);
}

// Carries the panel itself so the tab can tell which panel the mouse entered or left.
void MiniKb::enterEvent(QEnterEvent*) { emit hovered(this, true); }

void MiniKb::leaveEvent(QEvent*) { emit hovered(this, false); }

// ---- TimetableTab ------------------------------------------------------------------

TimetableTab::TimetableTab(session::Session& session, ui_base::IniSettings& ini, QWidget* parent)
    : QWidget(parent), session_(session), ini_(ini) {
    // The state is loaded later, in enter(); until then every handler finds state_ null and
    // returns.
    buildUi();
}

TimetableTab::~TimetableTab() {
    // The session outlives the tab; its state goes with the tab's page.
    if (state_ && session_.timetable() == state_ && subscribed_) state_->changes().unsubscribe(token_);
    state_ = nullptr;
}

// The status bar text shown while this tab is active.
QString TimetableTab::statusTip() const { return "说明：选择班级、教师或场室查看课表。"; }

// Builds, top to bottom: the kind buttons with their pickers and options, the undo and lock row,
// the row buildDragUi fills, the temporary-timetable strip, and the splitters holding the grid,
// the parking area and the side column. The connections come last, once every widget they touch
// exists.
void TimetableTab::buildUi() {
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    kinds_ = new QButtonGroup(this);
    // Object name and caption of each kind button, in the order of the ids below.
    const std::pair<const char*, const char*> kinds[] = {
        {"btnBanKb", "班级表"}, {"btnTeaKb", "教师表"}, {"btnRoomKb", "场室表"}};
    const int ids[] = {kClassKind, kTeacherKind, kRoomKind};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(kinds[i].second, this);
        b->setObjectName(kinds[i].first);
        b->setCheckable(true);
        kinds_->addButton(b, ids[i]);
        top->addWidget(b);
    }
    // One picker per kind; redraw() brings the current kind's combo to the front.
    pickers_ = new QStackedWidget(this);
    cbbBan_ = new QComboBox(this);
    cbbBan_->setObjectName("cbbBan");
    cbbTea_ = new QComboBox(this);
    cbbTea_->setObjectName("cbbTea");
    cbbRoom_ = new QComboBox(this);
    cbbRoom_->setObjectName("cbbRoom");
    // Each combo is a page of the stack, in the order class, teacher, room.
    for (QComboBox* c : {cbbBan_, cbbTea_, cbbRoom_}) {
        c->setMinimumContentsLength(10);
        c->setMaxVisibleItems(25);
        pickers_->addWidget(c);
    }
    top->addWidget(pickers_);
    chkShowKe_ = new QCheckBox("显示科目", this);
    chkShowKe_->setObjectName("chkShowKe");
    chkShowOther_ = new QCheckBox("显示教师", this);
    chkShowOther_->setObjectName("chkShowTea");
    top->addWidget(chkShowKe_);
    top->addWidget(chkShowOther_);
    rbDayCol_ = new QRadioButton("每天一列", this);
    rbDayCol_->setObjectName("rbDayCol");
    rbDayRow_ = new QRadioButton("每天一行", this);
    rbDayRow_->setObjectName("rbDayRow");
    // The group makes the two layout radios exclusive.
    auto* layoutGroup = new QButtonGroup(this);
    layoutGroup->addButton(rbDayCol_);
    layoutGroup->addButton(rbDayRow_);
    top->addWidget(rbDayCol_);
    top->addWidget(rbDayRow_);
    top->addStretch(1);
    btnPrev_ = new QPushButton("前页", this);
    btnPrev_->setObjectName("btnPrevPage");
    // F3 and F4 step back and forward through the history of shown pages.
    btnPrev_->setShortcut(Qt::Key_F3);
    btnNext_ = new QPushButton("后页", this);
    btnNext_->setObjectName("btnNextPage");
    btnNext_->setShortcut(Qt::Key_F4);
    top->addWidget(btnPrev_);
    top->addWidget(btnNext_);
    outer->addLayout(top);

    // Undo and locks.
    auto* edits = new QHBoxLayout;
    // Makes a named button in the undo row; tip is optional.
    auto button = [this, edits](const char* name, const char* text, const char* tip = nullptr) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        if (tip) b->setToolTip(tip);
        edits->addWidget(b);
        return b;
    };
    btnUndo_ = button("btnUndo", "撤消");
    btnRedo_ = button("btnRedo", "重做");
    edits->addSpacing(16);
    btnLock_ = button("btnLock", "锁定");
    btnUnLock_ = button("btnUnLock", "解锁");
    btnAllLock_ = button("btnAllLock", "全部锁定", "全校锁定");
    btnAllUnlock_ = button("btnAllUnlock", "全部解锁", "全校解锁");
    // Nothing can be undone or redone until a state is loaded; updateUndoButtons sets them later.
    btnUndo_->setEnabled(false);
    btnRedo_->setEnabled(false);
    edits->addSpacing(16);
    // "总课程表" and "总任课表": pages of their own over the same working state.
    for (const auto& [name, text, selKB] : {std::tuple{"btnBiao3", "总课程表", 3}, std::tuple{"btnBiao4", "总任课表", 4}}) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, selKB] {
            if (state_ && state_->loaded() && openMaster) openMaster(selKB);
        });
        edits->addWidget(b);
    }
    auto* btnPrKb = new QPushButton("导出打印", this);
    btnPrKb->setObjectName("btnPrKb");
    btnPrKb->setToolTip("导出、打印课程表");
    // Exports the timetable on show: its id goes into the list of its kind. A teacher view of
    // teacher 12 sends {}, {12}, {}.
    connect(btnPrKb, &QPushButton::clicked, this, [this] {
        if (!state_ || !state_->loaded() || !openPrint) return;
        std::vector<int> classes, teachers, rooms;
        (view_.kind == ViewKind::Class ? classes : view_.kind == ViewKind::Teacher ? teachers : rooms).push_back(view_.id);
        openPrint(classes, teachers, rooms);
    });
    edits->addWidget(btnPrKb);
    auto* btnSeePos = new QPushButton("分布", this);
    btnSeePos->setObjectName("btnSeePos");
    btnSeePos->setToolTip("教师、课程分布情况");
    connect(btnSeePos, &QPushButton::clicked, this, [this] {
        if (state_ && state_->loaded() && openDistribution) openDistribution();
    });
    edits->addWidget(btnSeePos);
    edits->addStretch(1);
    chkShowInfo_ = new QCheckBox("检测窗口", this);
    chkShowInfo_->setObjectName("chkShowInfo");
    edits->addWidget(chkShowInfo_);
    outer->addLayout(edits);
    auto* dragOptions = new QHBoxLayout;
    // Empty until buildDragUi adds the drag options to it.
    outer->addLayout(dragOptions);

    // The temporary timetable's name and dates, shown only for one.
    pnlTmpKbTime_ = new QWidget(this);
    pnlTmpKbTime_->setObjectName("pnlTmpKbTime");
    auto* tmp = new QHBoxLayout(pnlTmpKbTime_);
    tmp->setContentsMargins(0, 0, 0, 0);
    tmp->addWidget(new QLabel("调代任务名称：", pnlTmpKbTime_));
    edtChnName_ = new QLineEdit(pnlTmpKbTime_);
    edtChnName_->setObjectName("edtChnName");
    edtChnName_->setMaxLength(50);
    tmp->addWidget(edtChnName_, 1);
    chkChnTime_ = new QCheckBox("填写调代期限：", pnlTmpKbTime_);
    chkChnTime_->setObjectName("chkChnTime");
    tmp->addWidget(chkChnTime_);
    dtpTmpKbFrom_ = new QDateEdit(pnlTmpKbTime_);
    dtpTmpKbFrom_->setObjectName("dtpTmpKbFrom");
    dtpTmpKbTo_ = new QDateEdit(pnlTmpKbTime_);
    dtpTmpKbTo_->setObjectName("dtpTmpKbTo");
    for (QDateEdit* d : {dtpTmpKbFrom_, dtpTmpKbTo_}) {
        d->setDisplayFormat("yyyy-MM-dd");
        d->setCalendarPopup(true);
    }
    tmp->addWidget(dtpTmpKbFrom_);
    tmp->addWidget(new QLabel("至", pnlTmpKbTime_));
    tmp->addWidget(dtpTmpKbTo_);
    tmp->addSpacing(16);
    btnChnMode_ = new QPushButton("寻找教师代课", pnlTmpKbTime_);
    btnChnMode_->setObjectName("btnChnMode");
    tmp->addWidget(btnChnMode_);
    tmp->addStretch(1);
    // Hidden until showTemporaryStrip finds a temporary timetable open.
    pnlTmpKbTime_->hide();
    outer->addWidget(pnlTmpKbTime_);

    hSplit_ = new QSplitter(Qt::Horizontal, this);
    hSplit_->setObjectName("splKbSide");
    hSplit_->setChildrenCollapsible(false);
    auto* page = new QWidget(hSplit_);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    lblTitle_ = new QLabel(page);
    lblTitle_->setObjectName("lblKbTitle");
    lblTitle_->setAlignment(Qt::AlignCenter);
    QFont f = lblTitle_->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    lblTitle_->setFont(f);
    pageLayout->addWidget(lblTitle_);
    vSplit_ = new QSplitter(Qt::Vertical, page);
    vSplit_->setObjectName("splKbTmp");
    vSplit_->setChildrenCollapsible(false);
    grid_ = new KbGrid(vSplit_);
    tmpBox_ = new QGroupBox("课程暂放区", vSplit_);
    tmpBox_->setObjectName("gbTmpKe");
    auto* tmpLayout = new QVBoxLayout(tmpBox_);
    tmpLayout->setContentsMargins(4, 4, 4, 4);
    // "排列" lays the chips out again; the toggle stacks chips of the same
    // lesson ("聚合") or spreads them ("散开").
    auto* chipButtons = new QHBoxLayout;
    chipButtons->setContentsMargins(0, 0, 0, 0);
    chipButtons->addStretch(1);
    btnPLTB_ = new QPushButton("排列", tmpBox_);
    btnPLTB_->setObjectName("btnPLTB");
    // The caption comes from the layout, so it names the current aggregate setting.
    btnJHLB_ = new QPushButton(chipLayout_.aggregateCaption(), tmpBox_);
    btnJHLB_->setObjectName("btnJHLB");
    for (QPushButton* b : {btnPLTB_, btnJHLB_}) {
        // Without focus the buttons do not take keyboard focus from the grid when clicked.
        b->setFocusPolicy(Qt::NoFocus);
        chipButtons->addWidget(b);
    }
    tmpLayout->addLayout(chipButtons);
    connect(btnPLTB_, &QPushButton::clicked, this, [this] {
        // Forgets the hand placements of the current kind so the chips are laid out afresh.
        chipLayout_.forget(view_.kind);
        chips_->relayout();
    });
    connect(btnJHLB_, &QPushButton::clicked, this, [this] {
        // Flips the aggregate setting of the current kind, then shows the new caption and reflows.
        chipLayout_.toggleAggregate(view_.kind);
        btnJHLB_->setText(chipLayout_.aggregateCaption());
        chips_->relayout();
    });
    auto* scroll = new QScrollArea(tmpBox_);
    // widgetResizable makes the chip area as wide as the viewport, so resizing the splitter
    // reflows the chips.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    chips_ = new ChipArea(scroll);
    // Class is only the first kind; redraw() sets the kind of each view shown.
    chips_->setChipLayout(&chipLayout_, ViewKind::Class);
    scroll->setWidget(chips_);
    tmpLayout->addWidget(scroll);
    lblOverflow_ = new QLabel(tmpBox_);
    lblOverflow_->setObjectName("lblTmpOverflow");
    lblOverflow_->setStyleSheet("color: #b03a2e;");
    lblOverflow_->hide();
    tmpLayout->addWidget(lblOverflow_);
    // Leaves room for at least one row of chips under the buttons.
    tmpBox_->setMinimumHeight(kChipHeight + 40);
    vSplit_->addWidget(grid_);
    vSplit_->addWidget(tmpBox_);
    pageLayout->addWidget(vSplit_, 1);
    hSplit_->addWidget(page);

    // The side column of related timetables.
    pnlRight_ = new QWidget(hSplit_);
    pnlRight_->setObjectName("pnlRightKb");
    auto* right = new QVBoxLayout(pnlRight_);
    right->setContentsMargins(2, 0, 0, 0);
    auto* rightTitle = new QLabel("相关的课表，点击可以直接打开", pnlRight_);
    rightTitle->setObjectName("lblRightKb");
    rightTitle->setWordWrap(true);
    right->addWidget(rightTitle);
    auto* rightScroll = rightScroll_ = new QScrollArea(pnlRight_);
    rightScroll->setObjectName("scrlbxRightKb");
    rightScroll->setWidgetResizable(true);
    rightScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* panelsHost = new QWidget(rightScroll);
    panelsLayout_ = new QVBoxLayout(panelsHost);
    panelsLayout_->setContentsMargins(2, 2, 2, 2);
    panelsLayout_->setSpacing(4);
    // The trailing stretch keeps the panels packed at the top; showRelated inserts new panels
    // before it.
    panelsLayout_->addStretch(1);
    rightScroll->setWidget(panelsHost);
    right->addWidget(rightScroll, 1);
    pnlRight_->setMinimumWidth(130);
    // buildDragUi gets both the drag options row and the side column's layout.
    buildDragUi(dragOptions, right);
    hSplit_->addWidget(pnlRight_);
    // The side column's share of the width, clamped to 5..90: MnKbWi 25 gives stretch factors 75
    // and 25.
    hSplit_->setStretchFactor(0, 100 - std::clamp(ini_.MnKbWi, 5, 90));
    hSplit_->setStretchFactor(1, std::clamp(ini_.MnKbWi, 5, 90));
    outer->addWidget(hSplit_, 1);

    // A kind button shows the current item of that kind's picker; filling_ keeps this from running
    // while redraw() sets the buttons.
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) {
        if (filling_ || !state_) return;
        if (id == kClassKind) showClass(cbbBan_->currentData().toInt());
        else if (id == kTeacherKind) showTeacher(cbbTea_->currentData().toInt());
        else showRoom(cbbRoom_->currentData().toInt());
    });
    connect(cbbBan_, &QComboBox::currentIndexChanged, this, [this] {
        // clear(), addItem() and setCurrentIndex() fire currentIndexChanged; filling_ stops
        // fillPickers and redraw from re-entering showClass.
        if (!filling_ && state_) showClass(cbbBan_->currentData().toInt());
    });
    connect(cbbTea_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_ && state_) showTeacher(cbbTea_->currentData().toInt());
    });
    connect(cbbRoom_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_ && state_) showRoom(cbbRoom_->currentData().toInt());
    });
    connect(chkShowKe_, &QCheckBox::toggled, this, &TimetableTab::optionsChanged);
    connect(chkShowOther_, &QCheckBox::toggled, this, &TimetableTab::optionsChanged);
    // Checking either radio toggles rbDayCol_, so this one connection sees both choices.
    connect(rbDayCol_, &QRadioButton::toggled, this, &TimetableTab::dayLayoutChosen);
    connect(btnPrev_, &QPushButton::clicked, this, &TimetableTab::prevPage);
    connect(btnNext_, &QPushButton::clicked, this, &TimetableTab::nextPage);
    connect(btnUndo_, &QPushButton::clicked, this, &TimetableTab::undoKb);
    connect(btnRedo_, &QPushButton::clicked, this, &TimetableTab::redoKb);
    connect(btnLock_, &QPushButton::clicked, this, [this] { lockClicked(true); });
    connect(btnUnLock_, &QPushButton::clicked, this, [this] { lockClicked(false); });
    connect(btnAllLock_, &QPushButton::clicked, this, [this] { lockAllClicked(true); });
    connect(btnAllUnlock_, &QPushButton::clicked, this, [this] { lockAllClicked(false); });
    connect(chkShowInfo_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        // The setting is stored even for a teacher or room view, where the window itself stays
        // hidden.
        ini_.ShowInfo = on ? 1 : 0;
        setCheckWindowShown(on && state_ && view_.kind == ViewKind::Class);
    });
    connect(vSplit_, &QSplitter::splitterMoved, this, &TimetableTab::splitterMoved);
    connect(hSplit_, &QSplitter::splitterMoved, this, &TimetableTab::splitterMoved);
    // Any change to the strip's fields marks the state modified and the session dirty, except
    // while showTemporaryStrip fills them.
    auto temporaryEdited = [this] {
        if (filling_ || !state_) return;
        state_->setModified(true);
        session_.markDirty();
    };
    connect(edtChnName_, &QLineEdit::textEdited, this, temporaryEdited);
    connect(chkChnTime_, &QCheckBox::toggled, this, [this, temporaryEdited](bool on) {
        // The dates can be edited only while the period box is checked.
        dtpTmpKbFrom_->setEnabled(on);
        dtpTmpKbTo_->setEnabled(on);
        temporaryEdited();
    });
    // The period stays in order: a start after the end moves the end to it, an
    // end before the start moves the start to it.
    connect(dtpTmpKbFrom_, &QDateEdit::dateChanged, this, [this, temporaryEdited](const QDate& from) {
        if (dtpTmpKbTo_->date() < from) dtpTmpKbTo_->setDate(from);
        temporaryEdited();
    });
    connect(dtpTmpKbTo_, &QDateEdit::dateChanged, this, [this, temporaryEdited](const QDate& to) {
        if (dtpTmpKbFrom_->date() > to) dtpTmpKbFrom_->setDate(to);
        temporaryEdited();
    });
    connect(btnChnMode_, &QPushButton::clicked, this, [this] {
        // Only for a temporary timetable, that is KbOpenMode not 0.
        if (state_ && state_->loaded() && state_->KbOpenMode() != 0 && findSubstitute_) findSubstitute_();
    });
}

// The order matters: the drag ends while the state exists, and the ManualAdjust built over *state_
// goes before the state is freed. Only then is the change token unsubscribed and the session told
// to free the state.
void TimetableTab::releaseState() {
    if (info_) info_->hide();
    if (drag_.active) endDrag();
    adjust_.reset();
    if (!state_) return;
    // The token only refers to this state while the session still holds it.
    if (subscribed_ && session_.timetable() == state_) state_->changes().unsubscribe(token_);
    subscribed_ = false;
    // The session may have dropped it already, with the file it belonged to.
    if (session_.timetable() == state_) session_.freeTimetable();
    state_ = nullptr;
}

// Releases any earlier state, loads the school model and the timetable, subscribes to its changes,
// restores the options from the INI settings and the splitter shares, then shows the page shown
// last. A load failure frees the timetable data but still fills the pickers and reports the error.
void TimetableTab::enter() {
    releaseState();
    // Restored below on every path, because load errors, thrown ones included, become the failure
    // string.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    view_ = {};
    // Page history and hand placements belong to the previous load.
    pages_.reset();
    // Chips placed by hand keep their places until the next load.
    chipLayout_.reset();
    btnJHLB_->setText(chipLayout_.aggregateCaption());
    chips_->reseed();
    const session::ViewSettings& settings = session_.view();
    state_ = &session_.openTimetable();
    std::string failure;
    try {
        store::Database& db = *session_.db();
        // A temporary timetable needs room for its ad-hoc assignments, and its
        // base is the permanent timetable with its ancestors' changes.
        if (settings.KbOpenMode == 1) {
            versions::loadModelForTasks(db, session_.model(), {settings.TmpKbId, settings.ParentKbID});
            versions::installParentLoader(*state_);
        } else {
            model::actLoadTeaDataExecute(db, session_.model(), false);
        }
        TemporaryTimetable temporary;
        temporary.TmpKbId = settings.TmpKbId;
        temporary.ParentKbID = settings.ParentKbID;
        const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
        // A failing Status leaves its message in failure, like a thrown exception below.
        if (Status st = state_->LoadKeChenData(db, settings.KbOpenMode, temporary, today); !st) failure = st.message();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // On failure the data is freed and no ManualAdjust is made; the subscription below is still
    // made, so releaseState has the same steps either way.
    if (!failure.empty()) state_->FreeKbData();
    else adjust_ = std::make_unique<ManualAdjust>(*state_);
    // Every edit, step and lock change is a change the window asks about on "退回".
    token_ = state_->changes().subscribe([this](const TimetableChange& c) {
        using K = TimetableChange::Kind;
        // A save marks the session saved; any other change while the state is modified marks it
        // dirty.
        if (c.kind == K::Saved) session_.markSaved();
        else if (state_ && state_->modified()) session_.markDirty();
        // Undo buttons follow edits, steps and loads even while a drop is applied, before the
        // applying_ check.
        if (c.kind == K::Edited || c.kind == K::Stepped || c.kind == K::Loaded) updateUndoButtons();
        // A drop being applied redraws once when it is done.
        if (applying_) return;
        if (c.kind == K::Edited || c.kind == K::Stepped || c.kind == K::Loaded) refreshChangedList();
        // An edit of the timetable on show (or of any, for a room) redraws it.
        if (c.kind == K::Edited) {
            // A class view looks for its id among the changed classes, a teacher view among the
            // changed teachers; a room view is rebuilt on any edit.
            const auto& ids = view_.kind == ViewKind::Class ? c.classes : c.teachers;
            if (view_.kind == ViewKind::Room || std::find(ids.begin(), ids.end(), view_.id) != ids.end()) rebuildView();
            else if (info_ && info_->isVisible()) showCheck();
        }
    });
    subscribed_ = true;
    // filling_ keeps the setters below from reaching optionsChanged and dayLayoutChosen, which
    // would write the values back and redraw.
    filling_ = true;
    chkShowKe_->setChecked(ini_.show1 != 0);
    chkShowOther_->setChecked(ini_.show2 != 0);
    chkShowInfo_->setChecked(ini_.ShowInfo != 0);
    (settings.KbDayLayout == 2 ? rbDayRow_ : rbDayCol_)->setChecked(true);
    filling_ = false;
    fillPickers();
    showTemporaryStrip();
    // "课程暂放区" takes KTmpHi percent of the window's height, the side column
    // MnKbWi percent of its width.
    const int tmpShare = std::clamp(ini_.KTmpHi, 10, 60), sideShare = std::clamp(ini_.MnKbWi, 5, 90);
    // Before the window is laid out its size may be small, so at least 400 by 600 is assumed.
    // Example: height 800 with KTmpHi 25 gives 600 for the grid and 200 for the parking area.
    const int h = std::max(window()->height(), 400), w = std::max(window()->width(), 600);
    vSplit_->setSizes({h * (100 - tmpShare) / 100, h * tmpShare / 100});
    hSplit_->setSizes({w * (100 - sideShare) / 100, w * sideShare / 100});
    QApplication::restoreOverrideCursor();
    updateUndoButtons();
    refreshChangedList();
    if (!failure.empty()) {
        // Reported only after the wait cursor is restored, and nothing is shown.
        session_.prompter().inform("提示", failure, Severity::Error);
        return;
    }
    // Back on the page shown last, else the first class.
    const int code = lastCode_;
    // lastCode_ carries the kind in its offset: kTeacherCode plus a teacher number or kClassCode
    // plus a class number. A number past the loaded count falls through to the first class in the
    // picker, class 1 if the picker is empty, or room 0 when there are no classes.
    if (code > kTeacherCode && code - kTeacherCode <= state_->teachers()) showTeacher(code - kTeacherCode);
    else if (code > kClassCode && code < kTeacherCode && code - kClassCode <= state_->classes())
        showClass(code - kClassCode);
    else if (state_->classes() > 0) showClass(cbbBan_->count() > 0 ? cbbBan_->itemData(0).toInt() : 1);
    else showRoom(0);
}

void TimetableTab::leave() {
    // The grid and the chip area keep pointers into view_, so they are cleared here too.
    releaseState();
    view_ = {};
    grid_->showView(nullptr, nullptr, false);
    chips_->showChips(nullptr);
    for (MiniKb* panel : panels_) panel->hide();
    // The panels are hidden, not deleted, and reused on the next showRelated.
    panelsShown_ = 0;
    updateUndoButtons();
    refreshChangedList();
}

bool TimetableTab::save() {
    // Nothing loaded means nothing to save, so leaving may go on.
    if (!state_ || !state_->loaded()) return true;
    if (readOnly_) {
        session_.prompter().inform("提示", session::kViewerRefusal);
        return false;
    }
    // The strip's name and dates are copied into the state so they are saved with it.
    takeTemporaryStrip();
    // The window waits, disabled, while the save runs.
    QWidget* top = window();
    top->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
    // On success the result carries the message shown to the user.
    Result<std::string> done = state_->actSaveKbExecute(*session_.db(), now);
    QApplication::restoreOverrideCursor();
    top->setEnabled(true);
    if (!done) {
        session_.prompter().inform("提示", done.message(), Severity::Error);
        return false;
    }
    // The session's view settings take the state's TmpKbId after the save.
    session_.view().TmpKbId = state_->temporary().TmpKbId;
    session_.prompter().inform("提示", *done);
    return true;
}

// Each item keeps its id as item data, which the handlers and redraw() look up; filling_ blocks
// the currentIndexChanged handlers throughout.
void TimetableTab::fillPickers() {
    filling_ = true;
    auto fill = [](QComboBox* c, const std::vector<std::pair<int, std::string>>& items) {
        c->clear();
        for (const auto& [id, name] : items) c->addItem(q(name), id);
    };
    if (state_ && state_->loaded()) {
        fill(cbbBan_, classPicker(*state_));
        fill(cbbTea_, teacherPicker(*state_));
    } else {
        cbbBan_->clear();
        cbbTea_->clear();
    }
    // The room picker comes from the school model and is filled even without a loaded timetable.
    fill(cbbRoom_, roomPicker(session_.model()));
    filling_ = false;
}

void TimetableTab::showClass(int b) {
    // Class numbers run from 1 to state_->classes(); anything else is ignored.
    if (!state_ || !state_->loaded() || b < 1 || b > state_->classes()) return;
    view_ = ShowKeBiao_B(*state_, b, {chkShowKe_->isChecked(), chkShowOther_->isChecked()});
    // Recorded in the page history used by prevPage and nextPage, and as the page enter() returns
    // to.
    pages_.AddKbPage(kClassCode + b);
    lastCode_ = kClassCode + b;
    session_.view().SelKB = 1;
    session_.view().SelBanKB = b;
    redraw();
}

void TimetableTab::showTeacher(int t) {
    if (!state_ || !state_->loaded() || t < 1 || t > state_->teachers()) return;
    view_ = ShowKeBiao_T(*state_, t, {chkShowKe_->isChecked(), chkShowOther_->isChecked()});
    pages_.AddKbPage(kTeacherCode + t);
    lastCode_ = kTeacherCode + t;
    session_.view().SelKB = 2;
    session_.view().SelTeaKB = t;
    redraw();
}

// Rooms have no page history and no lastCode_, and the id is not range-checked here.
void TimetableTab::showRoom(int roomId) {
    if (!state_ || !state_->loaded()) return;
    view_ = ShowKeBiao_Room(*state_, roomId, {chkShowKe_->isChecked(), chkShowOther_->isChecked()});
    session_.view().SelKB = 0;
    redraw();
}

void TimetableTab::showFirstClass() {
    if (cbbBan_->count() > 0) showClass(cbbBan_->itemData(0).toInt());
}

void TimetableTab::showCode(int code) {
    // Teacher codes are tested first because they lie above kClassCode as well; anything at or
    // below kClassCode shows nothing.
    if (code > kTeacherCode) showTeacher(code - kTeacherCode);
    else if (code > kClassCode) showClass(code - kClassCode);
}

void TimetableTab::prevPage() {
    if (!state_) return;
    // 0 means there is no earlier page.
    if (const int code = pages_.PrevKbPage()) showCode(code);
    updatePageButtons();
}

void TimetableTab::nextPage() {
    if (!state_) return;
    if (const int code = pages_.NextKbPage()) showCode(code);
    updatePageButtons();
}

void TimetableTab::undoKb() {
    if (!state_ || !state_->canUndo()) return;
    // undo() returns the code of the page the undone step touched, or 0 to redraw the current
    // page.
    if (const int code = state_->undo()) showCode(code);
    else rebuildView();
    updateUndoButtons();
}

void TimetableTab::redoKb() {
    if (!state_ || !state_->canRedo()) return;
    if (const int code = state_->redo()) showCode(code);
    else rebuildView();
    updateUndoButtons();
}

void TimetableTab::updateUndoButtons() {
    const bool on = state_ && state_->loaded();
    // Each test reads state_ only once on is true, that is when the state exists and is loaded.
    btnUndo_->setEnabled(on && state_->canUndo());
    btnRedo_->setEnabled(on && state_->canRedo());
}

void TimetableTab::updateLockButtons() {
    // A room view has no lock: both buttons hide, and otherwise the one matching the view's lock
    // state is shown.
    const bool single = state_ && state_->loaded() && view_.kind != ViewKind::Room;
    btnLock_->setVisible(single && !view_.locked);
    btnUnLock_->setVisible(single && view_.locked);
    btnAllLock_->setEnabled(state_ && state_->loaded());
    btnAllUnlock_->setEnabled(state_ && state_->loaded());
}

bool TimetableTab::refuseViewer() {
    // Returns true when the tab is read-only and the action must stop: the message is the viewer
    // refusal when canModify succeeds, else canModify's own message.
    if (!readOnly_) return false;
    const Status may = session_.canModify();
    session_.prompter().inform("提示", may ? std::string(session::kViewerRefusal) : may.message());
    return true;
}

void TimetableTab::lockClicked(bool lock) {
    if (!state_ || !state_->loaded() || refuseViewer()) return;
    // Locks or unlocks the class or teacher on show; a room view does nothing.
    if (view_.kind == ViewKind::Class) state_->setBanLocked(view_.id, lock);
    else if (view_.kind == ViewKind::Teacher) state_->setTeaLocked(view_.id, lock);
    else return;
    rebuildView();
}

void TimetableTab::lockAllClicked(bool lock) {
    if (!state_ || !state_->loaded() || refuseViewer()) return;
    // Locking covers every class; unlocking calls unlockAll.
    if (lock) state_->lockAllClasses();
    else state_->unlockAll();
    rebuildView();
}

void TimetableTab::updatePageButtons() {
    btnPrev_->setEnabled(state_ && pages_.canPrev());
    btnNext_->setEnabled(state_ && pages_.canNext());
}

void TimetableTab::optionsChanged() {
    if (filling_) return;
    // Stored as 1 or 0 in the INI settings, then the view is rebuilt with the new options.
    ini_.show1 = chkShowKe_->isChecked() ? 1 : 0;
    ini_.show2 = chkShowOther_->isChecked() ? 1 : 0;
    rebuildView();
}

void TimetableTab::dayLayoutChosen() {
    if (filling_) return;
    const bool rows = rbDayRow_->isChecked();
    // 2 for days as rows, 1 for days as columns, in the session's view settings.
    session_.view().KbDayLayout = rows ? 2 : 1;
    // The layout is the school's: stored in the file, for everyone who may write it.
    if (session_.db() && session_.canModify()) {
        const Status stored = session_.db()->transaction(
            [&] { store::writeSetting(*session_.db(), "课表显示", rows ? "日行" : "日列"); });
        if (!stored) session_.prompter().inform("提示", stored.message(), Severity::Error);
    }
    redraw();
}

void TimetableTab::splitterMoved() {
    // Kept as the parking area's and the side column's share of the window,
    // written with the other settings on exit.
    const QWidget* top = window();
    if (top->height() > 0) {
        // Example: a 180 px parking area in an 800 px window is 22.5 percent, rounded to 23;
        // shares of 9 or less are ignored and larger ones are capped at 60.
        const int share = static_cast<int>(std::lround(100.0 * tmpBox_->height() / top->height()));
        if (share > 9) ini_.KTmpHi = std::min(share, 60);
    }
    if (top->width() > 0) {
        // The side column's share: shares of 4 or less are ignored, larger ones are capped at 90.
        const int share = static_cast<int>(std::lround(100.0 * pnlRight_->width() / top->width()));
        if (share > 4) ini_.MnKbWi = std::min(share, 90);
    }
}

ViewOptions TimetableTab::viewOptions() const { return {chkShowKe_->isChecked(), chkShowOther_->isChecked()}; }

// Rebuilds the same kind and id with the current options, so the grid, chips and panels reflect
// the state after an edit or a lock change.
void TimetableTab::rebuildView() {
    if (!state_ || !state_->loaded()) return;
    const ViewOptions o = viewOptions();
    switch (view_.kind) {
        case ViewKind::Class: view_ = ShowKeBiao_B(*state_, view_.id, o); break;
        case ViewKind::Teacher: view_ = ShowKeBiao_T(*state_, view_.id, o); break;
        case ViewKind::Room: view_ = ShowKeBiao_Room(*state_, view_.id, o); break;
    }
    redraw();
}

std::vector<MiniKb*> TimetableTab::relatedPanels() const {
    // Only the first panelsShown_ panels are in use; the rest are hidden spares.
    return {panels_.begin(), panels_.begin() + panelsShown_};
}

void TimetableTab::showRelated() {
    // A class view lists its teachers and a teacher view its classes; a room view shows no panels
    // and hides the column.
    const bool ofTeacher = view_.kind == ViewKind::Class;
    // At most kUndoStates panels, however many related ids the view lists.
    const int wanted = state_ && state_->loaded() && view_.kind != ViewKind::Room
                           ? static_cast<int>(std::min<std::size_t>(view_.related.size(), kUndoStates))
                           : 0;
    while (static_cast<int>(panels_.size()) < wanted) {
        // Panels are made only when more are needed, numbered by their index, and kept afterwards.
        auto* panel = new MiniKb(static_cast<int>(panels_.size()), panelsLayout_->parentWidget());
        // Before the stretch at the end.
        panelsLayout_->insertWidget(panelsLayout_->count() - 1, panel);
        connect(panel, &MiniKb::opened, this, [this](bool teacher, int id) {
            if (teacher) showTeacher(id);
            else showClass(id);
        });
        connect(panel, &MiniKb::hovered, this, [this](MiniKb* p, bool entered) {
            // The panel under the mouse is highlighted; the card's panel keeps its mark.
            if (entered) {
                // Entering a panel clears the highlight of the one entered before, unless that one
                // is the card's panel, which keeps its mark.
                if (hoveredPanel_ && hoveredPanel_ != p && hoveredPanel_ != cardPanel_) hoveredPanel_->setHighlighted(false);
                hoveredPanel_ = p;
                if (p != cardPanel_) p->setHighlighted(true);
            } else if (hoveredPanel_ == p) {
                if (p != cardPanel_) p->setHighlighted(false);
                hoveredPanel_ = nullptr;
            }
        });
        panels_.push_back(panel);
    }
    const bool rows = session_.view().KbDayLayout == 2;
    // A new view clears every highlight and the hover and card panels.
    cardPanel_ = hoveredPanel_ = nullptr;
    for (MiniKb* panel : panels_) panel->setHighlighted(false);
    for (int i = 0; i < static_cast<int>(panels_.size()); ++i) {
        if (i < wanted) {
            // Each panel gets the main page's id for shading and the current day layout.
            panels_[i]->showPanel(state_, ofTeacher, view_.related[i], view_.id, rows);
            panels_[i]->show();
        } else {
            panels_[i]->hide();
        }
    }
    panelsShown_ = wanted;
    pnlRight_->setVisible(view_.kind != ViewKind::Room);
}

// The check window is made on first use, shown and then placed, and refreshed on each call.
void TimetableTab::setCheckWindowShown(bool shown) {
    if (!shown) {
        if (info_) info_->hide();
        return;
    }
    if (!info_) {
        info_ = new FrmShowKbInfo(this);
        info_->setProgressCheck(ini_.ShowInfo_YiZi != 0);
        connect(info_, &FrmShowKbInfo::progressCheckClicked, this, [this](bool on) {
            ini_.ShowInfo_YiZi = on ? 1 : 0;
            showCheck();
        });
        connect(info_, &FrmShowKbInfo::closed, this, [this] { chkShowInfo_->setChecked(false); });
        // Placed once its frame is known.
        info_->show();
        info_->placeAtLowerRight();
    }
    if (!info_->isVisible()) info_->show();
    showCheck();
}

void TimetableTab::showCheck() {
    // Only a visible window over a loaded class view gets new lines.
    if (!info_ || !info_->isVisible() || !state_ || !state_->loaded() || view_.kind != ViewKind::Class) return;
    info_->showLines(ShowKbInfo_B(*state_, view_.id, info_->progressCheck()));
}

void TimetableTab::showTemporaryStrip() {
    // The strip is for temporary timetables only (KbOpenMode not 0).
    const bool temporary = state_ && state_->loaded() && state_->KbOpenMode() != 0;
    pnlTmpKbTime_->setVisible(temporary);
    if (!temporary) return;
    const TemporaryTimetable& t = state_->temporary();
    // An open task shows what it changed against its base.
    chkShowChn_->setChecked(true);
    // filling_ keeps the field setters from marking the state modified.
    filling_ = true;
    edtChnName_->setText(q(t.name));
    chkChnTime_->setChecked(t.timed);
    // Dates are stored as yyyy-MM-dd strings and parsed back with the same format.
    dtpTmpKbFrom_->setDate(QDate::fromString(q(t.from), "yyyy-MM-dd"));
    dtpTmpKbTo_->setDate(QDate::fromString(q(t.to), "yyyy-MM-dd"));
    dtpTmpKbFrom_->setEnabled(t.timed);
    dtpTmpKbTo_->setEnabled(t.timed);
    filling_ = false;
}

void TimetableTab::takeTemporaryStrip() {
    // The reverse of showTemporaryStrip, called before a save.
    if (!state_ || state_->KbOpenMode() == 0) return;
    TemporaryTimetable& t = state_->temporary();
    t.name = edtChnName_->text().toStdString();
    t.timed = chkChnTime_->isChecked();
    t.from = dtpTmpKbFrom_->date().toString("yyyy-MM-dd").toStdString();
    t.to = dtpTmpKbTo_->date().toString("yyyy-MM-dd").toStdString();
}

// Pushes view_ to every widget: the kind button and picker, the title, the grid, the chips, the
// overflow note, the buttons and the side panels. filling_ covers the selector updates so their
// handlers do not show a view again.
void TimetableTab::redraw() {
    const model::SchoolModel& m = session_.model();
    filling_ = true;
    const int kind = view_.kind == ViewKind::Class ? kClassKind : view_.kind == ViewKind::Teacher ? kTeacherKind : kRoomKind;
    if (QAbstractButton* b = kinds_->button(kind)) b->setChecked(true);
    QComboBox* picker = kind == kClassKind ? cbbBan_ : kind == kTeacherKind ? cbbTea_ : cbbRoom_;
    pickers_->setCurrentWidget(picker);
    const int index = picker->findData(view_.id);
    if (index >= 0) picker->setCurrentIndex(index);
    // For a teacher view the second option shows classes instead of teachers.
    chkShowOther_->setText(view_.kind == ViewKind::Teacher ? "显示班级" : "显示教师");
    chkShowInfo_->setVisible(view_.kind == ViewKind::Class);
    filling_ = false;
    lblTitle_->setText(q(view_.name));
    // Without a loaded state the grid gets a null model and draws only its background.
    grid_->showView(state_ && state_->loaded() ? &m : nullptr, &view_, session_.view().KbDayLayout == 2);
    tmpBox_->setVisible(view_.kind != ViewKind::Room);
    // The kind is set before showChips so its relayout uses this view's per-kind layout state.
    chips_->setChipLayout(&chipLayout_, view_.kind);
    chips_->showChips(&view_.chips);
    lblOverflow_->setText(q(view_.overflow));
    lblOverflow_->setVisible(!view_.overflow.empty());
    updatePageButtons();
    updateLockButtons();
    updateUndoButtons();
    showRelated();
    // The check window follows the class view ("检测窗口").
    setCheckWindowShown(state_ && view_.kind == ViewKind::Class && chkShowInfo_->isChecked());
}

}  // namespace karvela::timetable::ui
