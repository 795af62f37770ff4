// The pick lists of the timetable export dialog: item 0 follows the others,
// the header counts, a grade or group ticks exactly its members, and the find
// wraps around and matches pinyin initials.
#include <gtest/gtest.h>

#include "output/table_list.h"

namespace karvela::output {
namespace {

TableList teachers() { return TableList(TableKind::Teacher, {{1, "张三"}, {2, "李四"}, {3, "王五"}, {4, "张小明"}}); }

TEST(TableList, ItemZeroFollowsTheOthers) {
    TableList l = teachers();
    EXPECT_EQ(l.caption(0), "全部");
    EXPECT_EQ(l.header(), "教师表(未选择)");
    l.setTicked(0, true);
    EXPECT_EQ(l.tickedIds(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(l.header(), "教师表(已选择4人)");
    l.setTicked(2, false);
    EXPECT_FALSE(l.ticked(0)) << "unticking any item unticks item 0";
    l.setTicked(2, true);
    EXPECT_TRUE(l.ticked(0)) << "ticked again when all are";
    l.setTicked(0, false);
    EXPECT_TRUE(l.tickedIds().empty());
    TableList empty(TableKind::Room, {});
    empty.setTicked(0, true);
    EXPECT_FALSE(empty.ticked(0)) << "an empty list has nothing to stand for";
    EXPECT_EQ(empty.header(), "场室表(未选择)");
}

TEST(TableList, TickOnlyAGroup) {
    TableList l(TableKind::Class, {{1, "初一1班"}, {2, "初一2班"}, {3, "初二1班"}});
    EXPECT_EQ(l.caption(0), "全校");
    l.setTicked(3, true);
    l.tickOnly({1, 2, 9});
    EXPECT_EQ(l.tickedIds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(l.header(), "班级表(已选择2班)");
    EXPECT_FALSE(l.ticked(0));
    l.tickOnly({1, 2, 3});
    EXPECT_TRUE(l.ticked(0));
}

TEST(TableList, FindWrapsAroundAndMatchesInitials) {
    const TableList l = teachers();
    struct Case {
        std::string typed;
        int selected, found;
    };
    const std::vector<Case> cases = {
        {"张", -1, 1}, {"张", 1, 4}, {"张", 4, 1} /* wraps */, {"zs", 0, 1}, {"ZXM", 2, 4},
        {"王", 3, 3} /* the only match, found again from itself */, {"赵", 1, -1}, {"", 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(l.find(c.typed, c.selected), c.found) << c.typed << " from " << c.selected;
}

}  // namespace
}  // namespace karvela::output
