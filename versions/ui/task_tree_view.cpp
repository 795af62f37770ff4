/*
 * Paints the task tree and maps mouse input back onto it. setTasks stores the tasks and computes
 * the layout with layoutTaskTree. paintEvent draws the links and then the boxes from that layout.
 * taskAt hit-tests points against the same boxIcon geometry, so drawing and clicking always agree.
 * Mouse handlers emit clicked and doubleClicked, or update hovered_ and move the hint label.
 * selected_ and hovered_ are task ids that must exist in the layout.
 */
#include "versions/ui/task_tree_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <algorithm>

namespace karvela::versions::ui {

namespace {

// kMargin surrounds the whole grid; kIconW and kIconH give the rounded icon size inside each cell.
constexpr int kMargin = 12;
constexpr int kIconW = 72, kIconH = 44;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Fills a triangle at `tip` that points away from `from`: two 8 px sides turned 25 degrees either
// way from the back direction, in the pen's colour.
void arrowHead(QPainter& p, QPointF tip, QPointF from) {
    const QLineF back(tip, from);
    QLineF left = back, right = back;
    left.setLength(8);
    right.setLength(8);
    left.setAngle(back.angle() + 25);
    right.setAngle(back.angle() - 25);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(left.p2());
    head.lineTo(right.p2());
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
}

}  // namespace

TaskTreeView::TaskTreeView(QWidget* parent) : QWidget(parent) {
    setObjectName("pnlTaskTree");
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    hint_ = new QLabel(this);
    hint_->setObjectName("pnlHint");
    // The mouse goes on moving over the tree beneath it.
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint_->setStyleSheet("background: #fffbe6; border: 1px solid #b8a860; padding: 4px;");
    hint_->hide();
}

// Old ids may have vanished, so the hover is cleared and the selection is kept only if boxOf still
// finds it. The resize keeps an enclosing scroll area's extent matched to the new layout.
void TaskTreeView::setTasks(std::vector<TaskInfo> tasks) {
    tasks_ = std::move(tasks);
    tree_ = layoutTaskTree(tasks_);
    hovered_ = 0;
    hint_->hide();
    if (tree_.boxOf(selected_) < 0) selected_ = 0;
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize TaskTreeView::sizeHint() const {
    // For example, 3 columns and 2 rows give 3*142+24 = 450 by 2*100+24 = 224. The max(1, …) keeps
    // an empty tree at one cell.
    return {std::max(1, tree_.columns) * kColumnWidth + 2 * kMargin, std::max(1, tree_.rows) * kRowHeight + 2 * kMargin};
}

QRect TaskTreeView::boxIcon(const TreeBox& box) const {
    // Horizontally, (142-40-72)/2 = 15 px into the column. Vertically, 10 px down, so the icon
    // (44) plus the label (3+30) ends at 87 of the 100 px row.
    return {kMargin + box.column * kColumnWidth + (kColumnWidth - 40 - kIconW) / 2, kMargin + box.row * kRowHeight + 10,
            kIconW, kIconH};
}

// Returns the first matching box; permanent-timetable boxes all share id 0.
QRect TaskTreeView::iconRect(int id) const {
    for (const TreeBox& b : tree_.boxes)
        if (b.id == id) return boxIcon(b);
    return {};
}

const TaskInfo* TaskTreeView::info(int id) const {
    for (const TaskInfo& t : tasks_)
        if (t.id == id) return &t;
    return nullptr;
}

int TaskTreeView::taskAt(const QPoint& p) const {
    for (const TreeBox& b : tree_.boxes) {
        // Permanent-timetable boxes are not tasks, so a click on them counts as background (0).
        if (b.id < 1) continue;
        // The icon and the name below it.
        const QRect icon = boxIcon(b);
        // Widened 20 px per side and 34 px down, so a 72x44 icon hit area becomes 112x78.
        if (icon.adjusted(-20, 0, 20, 34).contains(p)) return b.id;
    }
    return 0;
}

void TaskTreeView::setSelected(int id) {
    // Ids absent from the layout clear the selection.
    selected_ = tree_.boxOf(id) >= 0 ? id : 0;
    update();
    if (selected_ == 0) return;
    // Only the nearest QScrollArea ancestor, if any, is scrolled, keeping one cell of margin
    // around the icon.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            const QRect r = iconRect(selected_);
            area->ensureVisible(r.center().x(), r.center().y(), kColumnWidth, kRowHeight);
            break;
        }
}

// Links are drawn first so icons cover the line ends.
void TaskTreeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor arrow(90, 110, 140);
    p.setPen(QPen(arrow, 1.6));
    for (const TreeLink& l : tree_.links) {
        // from and to are indices into tree_.boxes, not task ids.
        const QRect a = boxIcon(tree_.boxes[static_cast<std::size_t>(l.from)]);
        const QRect b = boxIcon(tree_.boxes[static_cast<std::size_t>(l.to)]);
        const QPointF tip(b.left() - 2, b.center().y());
        if (!l.bent) {
            const QPointF from(a.right() + 2, a.center().y());
            p.drawLine(from, tip);
            arrowHead(p, tip, from);
        } else {
            // Down from under the parent's name, then right to the child.
            const QPointF start(a.center().x(), a.bottom() + 30), corner(a.center().x(), b.center().y());
            p.drawLine(start, corner);
            p.drawLine(corner, tip);
            arrowHead(p, tip, corner);
        }
    }
    QFont small = font();
    for (const TreeBox& b : tree_.boxes) {
        const QRect icon = boxIcon(b);
        QColor fill(220, 232, 246), edge(96, 128, 170), text(30, 40, 60);
        QString name;
        if (b.id == 0) {
            fill = QColor(232, 240, 222);
            edge = QColor(110, 150, 90);
            name = "原始课表";
        } else {
            const TaskInfo* t = info(b.id);
            name = t ? q(t->name) : QString();
            if (b.id == selected_) fill = QColor(48, 92, 160), edge = QColor(24, 52, 100);
            else if (b.id == hovered_) fill = QColor(255, 226, 160), edge = QColor(190, 140, 40);
        }
        p.setPen(QPen(edge, 1.4));
        p.setBrush(fill);
        p.drawRoundedRect(icon, 6, 6);
        // The picture inside: a small grid standing for a timetable (a house for the permanent one).
        p.setPen(QPen(b.id == selected_ && b.id ? QColor(Qt::white) : edge, 1));
        if (b.id == 0) {
            const QRect h = icon.adjusted(24, 8, -24, -8);
            QPolygon roof;
            roof << QPoint(h.left() - 4, h.top() + 10) << QPoint(h.center().x(), h.top()) << QPoint(h.right() + 4, h.top() + 10);
            p.drawPolyline(roof);
            p.drawRect(h.adjusted(0, 10, 0, 0));
        } else {
            const QRect g = icon.adjusted(14, 9, -14, -9);
            // 4 horizontal and 5 vertical lines make a 3-by-4 grid.
            for (int i = 0; i <= 3; ++i) p.drawLine(g.left(), g.top() + i * g.height() / 3, g.right(), g.top() + i * g.height() / 3);
            for (int i = 0; i <= 4; ++i) p.drawLine(g.left() + i * g.width() / 4, g.top(), g.left() + i * g.width() / 4, g.bottom());
        }
        p.setPen(text);
        p.setFont(small);
        const QRect label(icon.center().x() - kColumnWidth / 2 + 6, icon.bottom() + 3, kColumnWidth - 12, 30);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   p.fontMetrics().elidedText(name, Qt::ElideRight, 2 * label.width() - 8));
    }
}

void TaskTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Emits 0 for the background so the receiver can clear the selection.
    emit clicked(taskAt(event->position().toPoint()));
}

void TaskTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Double clicks on the background emit nothing.
    if (const int id = taskAt(event->position().toPoint())) emit doubleClicked(id);
}

void TaskTreeView::mouseMoveEvent(QMouseEvent* event) { hoverAt(event->position().toPoint()); }

void TaskTreeView::leaveEvent(QEvent*) {
    hovered_ = 0;
    hint_->hide();
    update();
}

void TaskTreeView::hoverAt(const QPoint& p) {
    const int id = taskAt(p);
    // Repaints only when the hovered task changes; the panel text still refreshes on every move.
    if (id != hovered_) {
        hovered_ = id;
        update();
    }
    const TaskInfo* t = info(id);
    if (!t) {
        hint_->hide();
        return;
    }
    hint_->setText("期限:" + q(periodText(*t)) + "\n" + "修改:" + q(dayText(t->changed)));
    hint_->adjustSize();
    QPoint at = p + QPoint(14, 14);
    // The panel is clamped inside the widget: at width 450 with a 120 px panel, x is at most 330.
    // If the panel is wider than the widget, x becomes 0.
    at.setX(std::min(at.x(), std::max(0, width() - hint_->width())));
    at.setY(std::min(at.y(), std::max(0, height() - hint_->height())));
    hint_->move(at);
    hint_->show();
    hint_->raise();
}

}  // namespace karvela::versions::ui
