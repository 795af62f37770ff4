#include "versions/task_tree.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace karvela::versions {

int TaskTree::boxOf(int id) const {
    if (id < 1) return -1;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].id == id) return static_cast<int>(i);
    return -1;
}

TaskTree layoutTaskTree(const std::vector<TaskInfo>& tasks) {
    TaskTree tree;
    std::set<int> ids;
    for (const TaskInfo& t : tasks)
        if (t.id >= 1) ids.insert(t.id);
    std::map<int, std::vector<int>> children;  // parent -> children, ids increasing
    std::map<int, int> parentOf;
    for (const TaskInfo& t : tasks) {
        if (t.id < 1) continue;
        const int parent = t.parent >= 1 && t.parent != t.id && ids.count(t.parent) ? t.parent : 0;
        parentOf[t.id] = parent;
        children[parent].push_back(t.id);
    }
    for (auto& [parent, list] : children) std::sort(list.begin(), list.end());

    std::set<int> placed;
    int lastRow = -1;
    auto add = [&](int id, int row, int column) {
        tree.boxes.push_back({id, row, column});
        tree.rows = std::max(tree.rows, row + 1);
        tree.columns = std::max(tree.columns, column + 1);
        lastRow = std::max(lastRow, row);
        return static_cast<int>(tree.boxes.size()) - 1;
    };
    // Places `id` and its subtree with `id` at (row, column); `from` is the box
    // the arrow comes from.
    std::function<void(int, int, int, int)> place = [&](int id, int row, int column, int from) {
        placed.insert(id);
        const int box = add(id, row, column);
        tree.links.push_back({from, box, tree.boxes[static_cast<std::size_t>(from)].row != row});
        bool first = true;
        for (int child : children[id]) {
            if (placed.count(child)) continue;  // a loop closing on itself
            place(child, first ? row : lastRow + 1, column + 1, box);
            first = false;
        }
    };
    auto root = [&](int id) {
        const int row = lastRow + 1;
        const int home = add(0, row, 0);
        place(id, row, 1, home);
    };
    for (int id : children[0]) root(id);
    // Tasks of a parent loop: no chain leads to them from the permanent
    // timetable. The first of each loop (by id) heads a row of its own.
    for (int id : ids)
        if (!placed.count(id)) root(id);
    return tree;
}

namespace {

// "2026-09-01..." -> {2026, 9, 1}; false when it is no date.
bool splitDate(const std::string& stored, int& y, int& m, int& d) {
    const std::string day = stored.substr(0, std::min<std::size_t>(stored.size(), 10));
    if (!isIsoDate(day)) return false;
    y = std::stoi(day.substr(0, 4));
    m = std::stoi(day.substr(5, 2));
    d = std::stoi(day.substr(8, 2));
    return true;
}

}  // namespace

std::string dayText(const std::string& stored) {
    int y = 0, m = 0, d = 0;
    if (!splitDate(stored, y, m, d)) return {};
    return std::to_string(y) + "年" + std::to_string(m) + "月" + std::to_string(d) + "日";
}

std::string periodText(const TaskInfo& task) {
    int y = 0, m = 0, d = 0;
    if (!task.dated() || !splitDate(task.to, y, m, d)) return {};
    const std::string from = dayText(task.from);
    if (from.empty()) return {};
    return from + "～" + std::to_string(m) + "月" + std::to_string(d) + "日";
}

}  // namespace karvela::versions
