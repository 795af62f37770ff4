// ChipLayout: where the chips of the temporary area ("课程暂放区") stand, kept
// apart for the class view and the teacher view. A chip dragged by hand keeps
// its position (for its assignment and chip sequence number) until the next
// load of the timetable, "排列" or the aggregate toggle; the others flow in rows
// from the left. In aggregate mode ("聚合"), a chip whose text equals an earlier
// visible chip is stacked 5 pixels to the right of it.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "timetable/timetable_view.h"

namespace karvela::timetable {

struct ChipBox {
    int n = 0;  // the chip's number (TmLabK + n)
    int x = 0, y = 0, w = 0, h = 0;
};

class ChipLayout {
public:
    // The drop point of a chip, centred on the card; (0, 0) means "not placed by hand".
    void remember(ViewKind view, int r, int seq, int x, int y);
    std::pair<int, int> remembered(ViewKind view, int r, int seq) const;
    // "排列": forgets every remembered position of the view.
    void forget(ViewKind view);
    // btnJHLB: toggles aggregate mode and forgets the view's positions.
    void toggleAggregate(ViewKind view);
    bool aggregate() const { return aggregate_; }
    // The toggle's caption: "散开" while the mode is on, "聚合" while it is off.
    const char* aggregateCaption() const { return aggregate_ ? "散开" : "聚合"; }
    // Forgets everything (a new load of the timetable).
    void reset();

    // ResizeTmpKb: chips w wide and h high (half chips h / 2) in an area
    // `areaWidth` wide. A remembered position that falls on the flow grid of
    // another chip is moved by a random offset of up to a third of the chip size.
    std::vector<ChipBox> layout(ViewKind view, const std::vector<ChipView>& chips, int w, int h, int areaWidth,
                                std::mt19937& rng) const;

private:
    std::map<std::tuple<int, int, int>, std::pair<int, int>> positions_;  // (view, r, seq) -> (x, y)
    bool aggregate_ = false;
};

}  // namespace karvela::timetable
