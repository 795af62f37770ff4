// TaskTreeView: the tree of the task window ("显示流程图表"). It paints the
// layout the core computes (versions/task_tree): the permanent timetable's icon
// (imgHome) at the head of each row, a task icon (imgNor, imgSel when selected,
// imgHot under the mouse) with its name below, straight arrows (imgArrow) along
// a row and bent ones (imgArrow2) down to a further child. Hovering a task shows
// a small panel beside the mouse: "期限:" + period + "\n" + "修改:" + last save.
// A click on a task asks to select it, a double click to open it, a click on the
// empty background to clear the selection.
#pragma once

#include <QWidget>
#include <vector>

#include "versions/task_tree.h"

class QLabel;

namespace karvela::versions::ui {

class TaskTreeView : public QWidget {
    Q_OBJECT
public:
    // One cell of the layout, in pixels.
    static constexpr int kColumnWidth = 142, kRowHeight = 100;

    explicit TaskTreeView(QWidget* parent = nullptr);
    void setTasks(std::vector<TaskInfo> tasks);
    // The selected task (imgSel), 0 for none; scrolled into view.
    void setSelected(int id);
    int selected() const { return selected_; }
    const TaskTree& layout() const { return tree_; }
    // The icon of task `id` (0: the first permanent-timetable icon); empty when not drawn.
    QRect iconRect(int id) const;
    // The hover panel (pnlHint) and the task under the mouse (0 for none).
    QLabel* hint() const { return hint_; }
    int hovered() const { return hovered_; }
    QSize sizeHint() const override;

signals:
    void clicked(int id);  // 0: the background
    void doubleClicked(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect boxIcon(const TreeBox& box) const;
    int taskAt(const QPoint& p) const;
    const TaskInfo* info(int id) const;
    void hoverAt(const QPoint& p);

    std::vector<TaskInfo> tasks_;
    TaskTree tree_;
    int selected_ = 0, hovered_ = 0;
    QLabel* hint_ = nullptr;
};

}  // namespace karvela::versions::ui
