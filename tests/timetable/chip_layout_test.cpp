// The chips of the temporary area: the flow in rows, positions placed by hand
// (kept per view, shifted off another chip's place), aggregate mode, "排列".
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "timetable/chip_layout.h"

namespace karvela::timetable {
namespace {

std::vector<ChipView> chipsOf(const std::vector<std::pair<std::string, bool>>& texts) {
    std::vector<ChipView> out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ChipView c;
        c.n = static_cast<int>(i) + 1;
        c.r = static_cast<int>(i) / 2;  // two chips per assignment
        c.seq = static_cast<int>(i) % 2 + 1;
        c.text = texts[i].first;
        c.half = texts[i].second;
        out.push_back(c);
    }
    return out;
}

TEST(ChipLayout, ChipsFlowInRowsAndHalfChipsAreHalfHigh) {
    ChipLayout l;
    std::mt19937 rng(1);
    const auto chips = chipsOf({{"语文", false}, {"语文", false}, {"数学", true}, {"英语", false}, {"美术", false}});
    struct Case {
        int areaWidth;
        std::vector<std::pair<int, int>> at;  // x, y of each chip
    };
    const std::vector<Case> cases = {
        {200, {{0, 0}, {60, 0}, {120, 0}, {0, 40}, {60, 40}}},
        {120, {{0, 0}, {60, 0}, {0, 40}, {60, 40}, {0, 80}}},
        {119, {{0, 0}, {0, 40}, {0, 80}, {0, 120}, {0, 160}}},  // one pixel short of two chips
        {30, {{0, 0}, {0, 40}, {0, 80}, {0, 120}, {0, 160}}},  // narrower than a chip: one a row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.areaWidth);
        const auto boxes = l.layout(ViewKind::Class, chips, 60, 40, c.areaWidth, rng);
        ASSERT_EQ(boxes.size(), chips.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].x, c.at[i].first) << i;
            EXPECT_EQ(boxes[i].y, c.at[i].second) << i;
            EXPECT_EQ(boxes[i].h, chips[i].half ? 20 : 40);
        }
    }
}

TEST(ChipLayout, PositionsByHandAreKeptPerViewAndShiftedOffTheFlow) {
    ChipLayout l;
    std::mt19937 rng(7);
    const auto chips = chipsOf({{"语文", false}, {"语文", false}, {"数学", false}});
    l.remember(ViewKind::Class, 0, 2, 300, 150);  // the second chip, by hand
    auto boxes = l.layout(ViewKind::Class, chips, 60, 40, 600, rng);
    EXPECT_EQ(boxes[1].x, 300);
    EXPECT_EQ(boxes[1].y, 150);
    EXPECT_EQ(boxes[2].x, 60) << "the flow closes up behind a chip placed by hand";
    // The teacher view does not share the class view's positions.
    boxes = l.layout(ViewKind::Teacher, chips, 60, 40, 600, rng);
    EXPECT_EQ(boxes[1].x, 60);
    // Onto the place where another chip flows: shifted by at most a third of the size.
    l.remember(ViewKind::Class, 0, 2, 60, 0);
    for (int i = 0; i < 20; ++i) {
        boxes = l.layout(ViewKind::Class, chips, 60, 40, 600, rng);
        EXPECT_GT(boxes[1].x, 60);
        EXPECT_LE(boxes[1].x, 60 + 20);
        EXPECT_GT(boxes[1].y, 0);
        EXPECT_LE(boxes[1].y, 13);
        EXPECT_EQ(boxes[2].x, 60);
    }
    // "排列" forgets the class view's positions only.
    l.remember(ViewKind::Teacher, 1, 1, 99, 99);
    l.forget(ViewKind::Class);
    EXPECT_EQ(l.remembered(ViewKind::Class, 0, 2), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(l.remembered(ViewKind::Teacher, 1, 1), (std::pair<int, int>{99, 99}));
}

TEST(ChipLayout, AggregateModeStacksEqualTextsAndTheToggleForgets) {
    ChipLayout l;
    std::mt19937 rng(3);
    const auto chips = chipsOf({{"语文", false}, {"数学", false}, {"语文", false}, {"语文", false}, {"英语", false}});
    EXPECT_STREQ(l.aggregateCaption(), "聚合");
    l.remember(ViewKind::Class, 0, 1, 400, 200);
    l.toggleAggregate(ViewKind::Class);
    EXPECT_TRUE(l.aggregate());
    EXPECT_STREQ(l.aggregateCaption(), "散开");
    EXPECT_EQ(l.remembered(ViewKind::Class, 0, 1), (std::pair<int, int>{0, 0}));
    const auto boxes = l.layout(ViewKind::Class, chips, 60, 40, 600, rng);
    EXPECT_EQ(boxes[0].x, 0);
    EXPECT_EQ(boxes[1].x, 60);
    EXPECT_EQ(boxes[2].x, 5);  // 5 pixels right of the first 语文
    EXPECT_EQ(boxes[3].x, 5);
    EXPECT_EQ(boxes[3].y, 0);
    EXPECT_EQ(boxes[4].x, 120) << "stacked chips take no place of their own";
    l.toggleAggregate(ViewKind::Class);
    EXPECT_EQ(l.layout(ViewKind::Class, chips, 60, 40, 600, rng)[2].x, 120);
}

}  // namespace
}  // namespace karvela::timetable
