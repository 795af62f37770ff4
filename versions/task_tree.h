// TaskTree: where the task window's tree view ("显示流程图表") draws each task,
// as plain data the window only paints. Every task that builds on the permanent
// timetable starts a row of its own with the permanent timetable's icon at the
// left; a task's first child sits on its row one column to the right, every
// further child on a new row below the rows its elder siblings took. Children
// come in increasing id order, depth first, so a parent is always above (or
// beside) its children and no two boxes share a place.
#pragma once

#include <string>
#include <vector>

#include "versions/temporary_timetables.h"

namespace karvela::versions {

// One icon: a task (id >= 1) or the permanent timetable (id 0) at the head of a row.
struct TreeBox {
    int id = 0;
    int row = 0, column = 0;
};

// An arrow from box `from` to box `to` (indices into TaskTree::boxes):
// straight when both are on one row, bent when the child is on a row below.
struct TreeLink {
    int from = 0, to = 0;
    bool bent = false;
};

struct TaskTree {
    std::vector<TreeBox> boxes;
    std::vector<TreeLink> links;
    int rows = 0, columns = 0;
    // The index in `boxes` of task `id`, -1 when it is not drawn.
    int boxOf(int id) const;
};

// The layout of `tasks` (any order). A task whose parent is 0, missing from the
// list, or part of a parent loop (only in a damaged file) is placed as a task
// on the permanent timetable, so that every task is drawn exactly once.
TaskTree layoutTaskTree(const std::vector<TaskInfo>& tasks);

// The texts the task window shows of a task. Its period: "2026年9月1日～9月30日"
// (the end without its year), "" for an undated task. A stored date or time as
// "2026年9月1日" ("" when it is not a date).
std::string periodText(const TaskInfo& task);
std::string dayText(const std::string& stored);

}  // namespace karvela::versions
