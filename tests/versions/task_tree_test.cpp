// The layout of the task window's tree: a chain stays on one row, a further
// child takes a new row below its elder siblings' subtrees, every task that
// builds on the permanent timetable heads a row with the permanent timetable's
// icon, and tasks a damaged file would hide (a missing parent, a parent loop)
// are still drawn once. Also the period and date texts of the window.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "versions/task_tree.h"

namespace karvela::versions {
namespace {

TaskInfo task(int id, int parent, const std::string& from = "", const std::string& to = "") {
    TaskInfo t;
    t.id = id;
    t.name = "调课" + std::to_string(id);
    t.parent = parent;
    t.from = from;
    t.to = to;
    return t;
}

// "id@row,column" of every box, and "from->to" (with "~" for a bent arrow) of every link.
std::string describe(const TaskTree& tree) {
    std::string out;
    for (const TreeBox& b : tree.boxes)
        out += std::to_string(b.id) + "@" + std::to_string(b.row) + "," + std::to_string(b.column) + " ";
    out += "|";
    for (const TreeLink& l : tree.links)
        out += " " + std::to_string(tree.boxes[l.from].id) + (l.bent ? "~>" : "->") + std::to_string(tree.boxes[l.to].id);
    return out;
}

// What every layout must keep: each task drawn once, no two boxes in one
// place, every arrow going right and never up, a parent's arrow to each child.
void expectSound(const std::vector<TaskInfo>& tasks, const TaskTree& tree) {
    std::set<std::pair<int, int>> places;
    std::map<int, int> drawn;
    for (const TreeBox& b : tree.boxes) {
        EXPECT_TRUE(places.insert({b.row, b.column}).second) << "two boxes at " << b.row << "," << b.column;
        if (b.id > 0) ++drawn[b.id];
        EXPECT_LT(b.row, tree.rows);
        EXPECT_LT(b.column, tree.columns);
    }
    for (const TaskInfo& t : tasks) EXPECT_EQ(drawn[t.id], 1) << "task " << t.id;
    EXPECT_EQ(tree.links.size(), drawn.size());
    for (const TreeLink& l : tree.links) {
        const TreeBox &a = tree.boxes[l.from], &b = tree.boxes[l.to];
        EXPECT_EQ(b.column, a.column + 1);
        EXPECT_GE(b.row, a.row);
        EXPECT_EQ(l.bent, b.row != a.row);
    }
}

struct LayoutCase {
    const char* what;
    std::vector<TaskInfo> tasks;
    std::string expected;
};

class TaskTreeLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TaskTreeLayout, PlacesEveryTaskOnceWithItsParentAboveOrBeside) {
    const LayoutCase& c = GetParam();
    const TaskTree tree = layoutTaskTree(c.tasks);
    EXPECT_EQ(describe(tree), c.expected);
    expectSound(c.tasks, tree);
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, TaskTreeLayout,
    ::testing::Values(
        LayoutCase{"none", {}, "|"},
        // 1 <- 2 <- 3: one row.
        LayoutCase{"chain", {task(1, 0), task(2, 1), task(3, 2)}, "0@0,0 1@0,1 2@0,2 3@0,3 | 0->1 1->2 2->3"},
        // Two children of 1 (given out of order): the first beside it, the second
        // on a new row, bent; 2's own child keeps 2's row.
        LayoutCase{"two children",
                   {task(4, 1), task(1, 0), task(2, 1), task(5, 2)},
                   "0@0,0 1@0,1 2@0,2 5@0,3 4@1,2 | 0->1 1->2 2->5 1~>4"},
        // The second child's row comes below every row the first child's subtree took.
        LayoutCase{"deep first child",
                   {task(1, 0), task(2, 1), task(3, 2), task(4, 2), task(5, 1), task(6, 0)},
                   "0@0,0 1@0,1 2@0,2 3@0,3 4@1,3 5@2,2 0@3,0 6@3,1 | 0->1 1->2 2->3 2~>4 1~>5 0->6"},
        // A parent that is gone, a task its own parent and a loop 7 <-> 8 each
        // still get a row of their own.
        LayoutCase{"damaged file",
                   {task(1, 9), task(2, 2), task(7, 8), task(8, 7)},
                   "0@0,0 1@0,1 0@1,0 2@1,1 0@2,0 7@2,1 8@2,2 | 0->1 0->2 0->7 7->8"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST(TaskTreeBoxes, FindsTheBoxOfATask) {
    const TaskTree tree = layoutTaskTree({task(3, 0), task(5, 3)});
    ASSERT_GE(tree.boxOf(5), 0);
    EXPECT_EQ(tree.boxes[tree.boxOf(5)].column, 2);
    EXPECT_EQ(tree.boxOf(4), -1);
    EXPECT_EQ(tree.boxOf(0), -1);  // the permanent timetable's icons are not tasks
}

TEST(TaskTexts, PeriodAndDayAsTheWindowShowsThem) {
    const struct {
        std::string from, to, period;
    } cases[] = {
        {"2026-09-01", "2026-09-30", "2026年9月1日～9月30日"},
        {"2026-12-28", "2027-01-03", "2026年12月28日～1月3日"},  // the end without its year
        {"2026-09-07", "2026-09-07", "2026年9月7日～9月7日"},
        {"", "", ""},
        {"2026-02-30", "2026-03-01", ""},  // not a date
    };
    for (const auto& c : cases) EXPECT_EQ(periodText(task(1, 0, c.from, c.to)), c.period) << c.from;
    EXPECT_EQ(dayText("2026-10-05 14:30:00"), "2026年10月5日");
    EXPECT_EQ(dayText(""), "");
    EXPECT_EQ(dayText("yesterday"), "");
}

}  // namespace
}  // namespace karvela::versions
