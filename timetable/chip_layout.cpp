/*
 * Keeps hand-placed chip positions in one map keyed by view, assignment and chip sequence, and
 * turns a list of chips into boxes. A remembered position is used as it is, aggregate mode stacks
 * repeated texts, and every other chip flows left to right in rows. layout only reads the map, so
 * positions change only through remember, forget, toggleAggregate and reset.
 */
#include "timetable/chip_layout.h"

#include <algorithm>

namespace karvela::timetable {

void ChipLayout::remember(ViewKind view, int r, int seq, int x, int y) {
    // (0, 0) already means "not placed by hand", so storing it would look the same as forgetting;
    // the key is erased instead.
    if (x == 0 && y == 0)
        positions_.erase({static_cast<int>(view), r, seq});
    else
        positions_[{static_cast<int>(view), r, seq}] = {x, y};
}

std::pair<int, int> ChipLayout::remembered(ViewKind view, int r, int seq) const {
    const auto it = positions_.find({static_cast<int>(view), r, seq});
    return it == positions_.end() ? std::pair<int, int>{0, 0} : it->second;
}

void ChipLayout::forget(ViewKind view) {
    // erase returns the following iterator, so the loop moves on without skipping an entry or
    // touching an erased node.
    for (auto it = positions_.begin(); it != positions_.end();)
        it = std::get<0>(it->first) == static_cast<int>(view) ? positions_.erase(it) : std::next(it);
}

void ChipLayout::toggleAggregate(ViewKind view) {
    aggregate_ = !aggregate_;
    forget(view);
}

void ChipLayout::reset() {
    positions_.clear();
    aggregate_ = false;
}

std::vector<ChipBox> ChipLayout::layout(ViewKind view, const std::vector<ChipView>& chips, int w, int h,
                                        int areaWidth, std::mt19937& rng) const {
    std::vector<ChipBox> out;
    out.reserve(chips.size());
    // Example: areaWidth 300 and w 100 give 3 per row, so flow index 4 lands at x 100, y = h. A
    // zero w, or an area narrower than one chip, still gives one chip per row.
    const int perRow = std::max(1, w > 0 ? areaWidth / w : 1);
    int flow = 0;
    std::vector<std::pair<int, int>> grid;  // the flow positions taken
    std::vector<std::size_t> byHand;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const ChipView& c = chips[i];
        ChipBox box{c.n, 0, 0, w, c.half ? h / 2 : h};
        const auto [x, y] = remembered(view, c.r, c.seq);
        if (x != 0 || y != 0) {
            box.x = x;
            box.y = y;
            byHand.push_back(out.size());
        } else if (aggregate_) {
            // The first earlier chip with the same text is the anchor, so a third duplicate lands
            // on the same spot as the second, 5 pixels right of the first. out holds one box per
            // earlier chip, so the chip index also indexes out. A stacked chip takes no flow
            // position.
            const auto same = std::find_if(chips.begin(), chips.begin() + static_cast<std::ptrdiff_t>(i),
                                           [&](const ChipView& e) { return e.text == c.text; });
            if (same != chips.begin() + static_cast<std::ptrdiff_t>(i)) {
                const ChipBox& earlier = out[static_cast<std::size_t>(same - chips.begin())];
                box.x = earlier.x + 5;
                box.y = earlier.y;
                out.push_back(box);
                continue;
            }
        }
        if (x == 0 && y == 0) {
            box.x = (flow % perRow) * w;
            box.y = (flow / perRow) * h;
            grid.push_back({box.x, box.y});
            ++flow;
        }
        out.push_back(box);
    }
    // A chip placed by hand exactly where another chip flows is shifted so both show.
    for (std::size_t i : byHand) {
        ChipBox& box = out[i];
        if (std::find(grid.begin(), grid.end(), std::pair<int, int>{box.x, box.y}) == grid.end()) continue;
        std::uniform_int_distribution<int> dx(1, std::max(1, w / 3)), dy(1, std::max(1, h / 3));
        box.x += dx(rng);
        box.y += dy(rng);
    }
    return out;
}

}  // namespace karvela::timetable
