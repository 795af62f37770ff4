/*
 * Lays out and paints the plan grid as one flat list of items, each with a kind, its grade,
 * subject and room keys, a rectangle and a text. rebuild() copies everything it needs out of the
 * plan into items_, and the painting, hit testing and lookups read only that list, so a change to
 * the plan shows only after rebuild() or setCell(). The item under the mouse is tracked as an
 * index into items_. Selection, the applied cell, the highlighted teacher and the edited room are
 * plain state that background() reads at paint time. Clicks and the context menu pass the item's
 * keys to whichever callbacks are set.
 */
#include "invigilation/ui/plan_grid.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "invigilation/plan_texts.h"
#include "model/school_model.h"
#include "spreadsheet/cell_style.h"

namespace karvela::invigilation::ui {

// spreadsheet::Color::fromBgr splits the 0x00BBGGRR number into its channels, and the QColor built
// from them is fully opaque.
QColor colourOf(uint32_t bgr) {
    const auto c = spreadsheet::Color::fromBgr(bgr);
    return QColor(c.red(), c.green(), c.blue());
}

namespace {

// Rows are 45 high on a 46 step and cells are 80 wide on an 81 step, which leaves a one-pixel gap
// between items. The first room column sits at 171, one pixel right of the label column that spans
// 10 to 170.
constexpr int kLabelWidth = 160, kRowHeight = 45, kRowStep = 46, kCellWidth = 80, kCellStep = 81;
constexpr int kLeft = 10, kFirstRoomX = 171, kGradeGap = 65;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

PlanGrid::PlanGrid(QWidget* parent) : QWidget(parent) {
    setObjectName("gdJianKao");
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void PlanGrid::rebuild(const InvigilationPlan& plan, const model::SchoolModel& m, const std::set<CellKey>& conflicts) {
    // hot_ is an index into items_, so it must be reset before the list changes. Selection and the
    // applied cell are cleared as well, so callers must set the selection again after a rebuild.
    // The highlighted teacher and the edited room are kept.
    items_.clear();
    hot_ = -1;
    selected_ = applied_ = {0, 0, 0};
    // y is the top of the current grade's block, while right and bottom grow into the widget's
    // size. Starting right at kFirstRoomX keeps the label column when no grade has rooms.
    int y = 10, right = kFirstRoomX, bottom = 10;
    for (int g = 1; g <= plan.grades(); ++g) {
        const std::vector<int> order = plan.examOrder(g);
        // A grade without exams gets no label and no rows, and takes no vertical space.
        if (order.empty()) continue;
        // The grade's name is looked up in m.JiName by grade number, and a grade past the end of
        // that list shows its number instead.
        const QString gradeName = g < static_cast<int>(m.JiName.size()) ? q(m.JiName[g]) : QString::number(g);
        items_.push_back({Kind::GradeLabel, g, 0, 0, QRect(kLeft, y, kLabelWidth, kRowHeight), gradeName, false, {}});
        std::vector<int> rooms;
        // Only rooms with a need of at least 1 for this grade become columns, in room-number
        // order. Column i sits at 171 + 81·i, so the third used room starts at x 333.
        for (int r = 1; r <= plan.roomCount(); ++r)
            if (plan.need(g, r) >= 1) rooms.push_back(r);
        for (size_t i = 0; i < rooms.size(); ++i)
            items_.push_back({Kind::RoomHeader, g, 0, rooms[i],
                              QRect(kFirstRoomX + kCellStep * static_cast<int>(i), y, kCellWidth, kRowHeight),
                              q(plan.room(rooms[i]).name), false, {}});
        int rowY = y;
        for (int k : order) {
            // Each exam row is one step below the previous one, starting one step below the header
            // row. With y = 10, exam rows sit at 56, 102 and so on.
            rowY += kRowStep;
            const Exam& e = plan.exam(g, k);
            const QString subject = k < static_cast<int>(m.KemuName.size()) ? q(m.KemuName[k]) : QString::number(k);
            items_.push_back({Kind::ExamLabel, g, k, 0, QRect(kLeft, rowY, kLabelWidth, kRowHeight),
                              subject + "\n" + q(monthDayText(e.date)) + "   " + q(timeText(e.from)) + "～" +
                                  q(timeText(e.to)),
                              false,
                              {}});
            for (size_t i = 0; i < rooms.size(); ++i) {
                const int r = rooms[i];
                Item cell{Kind::Cell, g, k, r,
                          QRect(kFirstRoomX + kCellStep * static_cast<int>(i), rowY, kCellWidth, kRowHeight),
                          q(cellText(plan, m, g, k, r)), conflicts.count({g, k, r}) > 0, {}};
                // Teachers are collected only for unmarked cells, and only from the first need(g,
                // r) positions that hold a positive number. background() uses this list for the
                // teacher highlight.
                if (!plan.isMarked(g, k, r)) {
                    const Positions p = plan.positions(g, k, r);
                    for (int n = 0; n < plan.need(g, r); ++n)
                        if (p[n] > 0) cell.teachers.push_back(p[n]);
                }
                items_.push_back(std::move(cell));
            }
        }
        // Worked example: a grade at y = 10 with two exams has rows at 56 and 102. bottom becomes
        // 157, and the next grade starts at 167, 65 below the last row's top, which leaves a
        // 20-pixel gap.
        right = std::max(right, kFirstRoomX + kCellStep * static_cast<int>(rooms.size()));
        bottom = rowY + kRowHeight + 10;
        y = rowY + kGradeGap;
    }
    // The minimum size keeps the content from being squeezed. resize() never narrows a grid that
    // is already wider, while its height always follows the content.
    setMinimumSize(right + 10, bottom);
    resize(std::max(width(), right + 10), bottom);
    update();
}

// Updates every cell matching the key without relaying the grid out. The rectangle and conflict
// flag stay as they were, so a change that affects them needs rebuild().
void PlanGrid::setCell(const CellKey& cell, const QString& text, std::vector<int> teachers) {
    for (Item& it : items_)
        if (it.kind == Kind::Cell && CellKey{it.grade, it.subject, it.room} == cell) {
            it.text = text;
            it.teachers = std::move(teachers);
        }
    update();
}

// Room headers are matched without their subject, and exam labels without their room, so any value
// may be passed there. Grade labels are stored with subject and room 0, so those must be 0 to
// match. The first match in layout order is returned.
const PlanGrid::Item* PlanGrid::find(Kind kind, int grade, int subject, int room) const {
    for (const Item& it : items_)
        if (it.kind == kind && it.grade == grade && (kind == Kind::RoomHeader || it.subject == subject) &&
            (kind == Kind::ExamLabel || it.room == room))
            return &it;
    return nullptr;
}

QRect PlanGrid::rectOf(Kind kind, int grade, int subject, int room) const {
    const Item* it = find(kind, grade, subject, room);
    return it ? it->rect : QRect();
}

const PlanGrid::Item* PlanGrid::itemAt(const QPoint& p) const {
    for (const Item& it : items_)
        if (it.rect.contains(p)) return &it;
    return nullptr;
}

// Compares addresses, so it is only meaningful while hot_ indexes the current items_.
bool PlanGrid::isHot(const Item& item) const { return hot_ >= 0 && &items_[hot_] == &item; }

// Exam labels light up when they or any cell in their row is hot. Room headers light up when they
// or any cell in their column is hot. A room header being edited shows the selection colour before
// any hot check.
QColor PlanGrid::background(const Item& item) const {
    const Item* hot = hot_ >= 0 ? &items_[hot_] : nullptr;
    switch (item.kind) {
        case Kind::GradeLabel:
            return colourOf(kLabelColour);
        case Kind::ExamLabel:
            if (hot && (hot == &item || (hot->kind == Kind::Cell && hot->grade == item.grade &&
                                         hot->subject == item.subject)))
                return colourOf(kLabelHotColour);
            return colourOf(kLabelColour);
        case Kind::RoomHeader:
            if (item.grade == editingGrade_ && item.room == editingRoom_) return colourOf(kSelectedColour);
            if (hot && (hot == &item || (hot->kind == Kind::Cell && hot->grade == item.grade && hot->room == item.room)))
                return colourOf(kLabelHotColour);
            return colourOf(kLabelColour);
        case Kind::Cell: {
            const CellKey key{item.grade, item.subject, item.room};
            // For cells the order of precedence is: selected (with its own hot variant); then the
            // applied cell or a cell holding the highlighted teacher; then hot; then plain. The
            // last two each have a conflict variant.
            if (key == selected_) return colourOf(isHot(item) ? kSelectedHotColour : kSelectedColour);
            if (key == applied_ ||
                (highlighted_ > 0 && std::find(item.teachers.begin(), item.teachers.end(), highlighted_) !=
                                         item.teachers.end()))
                return colourOf(kSelectedColour);
            if (isHot(item)) return colourOf(item.conflict ? kConflictHotColour : kCellHotColour);
            return colourOf(item.conflict ? kConflictColour : kCellColour);
        }
    }
    return colourOf(kCellColour);
}

QColor PlanGrid::textColour(const Item& item) const {
    if (item.kind != Kind::Cell) return Qt::white;
    // Cell text turns white exactly when the background is kSelectedColour. That covers applied
    // and highlighted cells, but not a selected cell under the mouse, which uses the hot selected
    // colour.
    return background(item) == colourOf(kSelectedColour) ? QColor(Qt::white) : colourOf(kCellTextColour);
}

void PlanGrid::setSelected(const CellKey& cell) {
    selected_ = cell;
    // Setting a selection ends the applied-cell colour, which is how that colour lasts only until
    // the next click.
    applied_ = {0, 0, 0};
    update();
}

void PlanGrid::setHighlightedTeacher(int teacher) {
    highlighted_ = teacher;
    update();
}

void PlanGrid::setApplied(const CellKey& cell) {
    applied_ = cell;
    update();
}

void PlanGrid::setEditingRoom(int grade, int room) {
    editingGrade_ = grade;
    editingRoom_ = room;
    update();
}

void PlanGrid::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.fillRect(e->rect(), palette().color(QPalette::Base));
    QFont small = font();
    small.setPixelSize(12);
    p.setFont(small);
    for (const Item& it : items_) {
        // Only items whose rectangle meets the repaint region are drawn, over a fill with the
        // palette's Base colour.
        if (!it.rect.intersects(e->rect())) continue;
        p.fillRect(it.rect, background(it));
        p.setPen(textColour(it));
        p.drawText(it.rect.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, it.text);
    }
}

void PlanGrid::mouseMoveEvent(QMouseEvent* e) {
    const Item* it = itemAt(e->position().toPoint());
    // The index comes from pointer difference against items_.data(). A repaint is requested only
    // when the hot item actually changes.
    const int now = it ? static_cast<int>(it - items_.data()) : -1;
    if (now != hot_) {
        hot_ = now;
        update();
    }
    QWidget::mouseMoveEvent(e);
}

void PlanGrid::leaveEvent(QEvent* e) {
    hot_ = -1;
    update();
    QWidget::leaveEvent(e);
}

void PlanGrid::enterEvent(QEnterEvent* e) {
    // Takes keyboard focus on hover only when its window is already active, so hovering never
    // pulls focus into an inactive window.
    if (window()->isActiveWindow()) setFocus();
    QWidget::enterEvent(e);
}

void PlanGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const Item* it = itemAt(e->position().toPoint());
    // Buttons other than the left one go to QWidget. A left click on empty space or on a grade
    // label both call emptyClicked.
    if (!it || it->kind == Kind::GradeLabel) {
        if (emptyClicked) emptyClicked();
        return;
    }
    const Item copy = *it;  // the handlers may rebuild the grid
    if (copy.kind == Kind::Cell && cellClicked) cellClicked(copy.grade, copy.subject, copy.room);
    if (copy.kind == Kind::ExamLabel && examClicked) examClicked(copy.grade);
    if (copy.kind == Kind::RoomHeader && roomClicked) roomClicked(copy.grade, copy.room);
}

void PlanGrid::contextMenuEvent(QContextMenuEvent* e) {
    const Item* it = itemAt(e->pos());
    // The menu is offered only for cells and only when cellMenu is set. In every other case the
    // event is dropped without being passed on.
    if (!it || it->kind != Kind::Cell || !cellMenu) return;
    const Item copy = *it;
    cellMenu(copy.grade, copy.subject, copy.room, e->globalPos());
}

}  // namespace karvela::invigilation::ui
