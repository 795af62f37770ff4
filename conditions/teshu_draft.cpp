/*
 * Keeps, per object, the levels as taken and a second copy that every edit changes, so
 * changedObjects can compare them; results come in ascending object id because the drafts live in
 * a std::map. cell and set skip objects never taken and coordinates outside an object's grid. A
 * teacher's [day][period] grid is carried as unit 1 of a three-dimensional draft and converted
 * back the same way.
 */
#include "conditions/teshu_draft.h"

namespace karvela::conditions {

namespace {
// Day and period 0 are outside because ordinals start at 1; unit 0 is accepted when the grid has
// it.
bool inside(const TeshuDraft::Levels& l, int u, int d, int p) {
    return u >= 0 && d >= 1 && p >= 1 && static_cast<std::size_t>(u) < l.extent(0) &&
           static_cast<std::size_t>(d) < l.extent(1) && static_cast<std::size_t>(p) < l.extent(2);
}
}  // namespace

void TeshuDraft::take(int object, const Levels& levels) {
    if (has(object)) return;
    draft_[object] = {levels, levels};
}

std::vector<int> TeshuDraft::changedObjects() const {
    std::vector<int> out;
    for (const auto& [object, entry] : draft_)
        if (entry.taken.flat() != entry.now.flat()) out.push_back(object);
    return out;
}

// The first level read sets the result; the first differing level returns {0, true}. With no taken
// object in the list the result is 自动 and not differing.
CellLevel TeshuDraft::cell(const std::vector<int>& objects, const std::vector<int>& units, int d, int p) const {
    CellLevel c;
    bool first = true;
    for (int o : objects) {
        auto it = draft_.find(o);
        if (it == draft_.end()) continue;
        for (int u : units) {
            const uint8_t level = inside(it->second.now, u, d, p) ? it->second.now(u, d, p) : 0;
            if (first) {
                c.level = level;
                first = false;
            } else if (level != c.level) {
                return {0, true};
            }
        }
    }
    return c;
}

void TeshuDraft::set(const std::vector<int>& objects, const std::vector<int>& units, int d, int p, uint8_t level) {
    // Levels above 3 are ignored, keeping the four values nextLevel cycles through.
    if (level > 3) return;
    for (int o : objects) {
        auto it = draft_.find(o);
        if (it == draft_.end()) continue;
        for (int u : units)
            if (inside(it->second.now, u, d, p)) it->second.now(u, d, p) = level;
    }
}

void TeshuDraft::clear(const std::vector<int>& objects, const std::vector<int>& units) {
    // Sets 自动 over the whole model range; set's bounds check drops the slots a smaller grid lacks.
    for (int d = 1; d <= model::kMaxDays; ++d)
        for (int p = 1; p <= model::kMaxPeriodsPerDay; ++p) set(objects, units, d, p, 0);
}

TeshuDraft::Levels TeshuDraft::fromTeacher(const model::Grid<uint8_t, 2>& levels) {
    Levels out;
    // Unit 0 stays unused and unit 1 holds the teacher, sized so day ordinals 1..7 and periods
    // 1..27 fit; source cells beyond 8×28 are dropped.
    out.resize({2, 8, 28}, 0);
    for (std::size_t d = 0; d < 8 && d < levels.extent(0); ++d)
        for (std::size_t p = 0; p < 28 && p < levels.extent(1); ++p) out(1, d, p) = levels(d, p);
    return out;
}

model::Grid<uint8_t, 2> TeshuDraft::toTeacher(const Levels& levels) {
    model::Grid<uint8_t, 2> out;
    out.resize({8, 28}, 0);
    for (std::size_t d = 0; d < 8; ++d)
        for (std::size_t p = 0; p < 28; ++p) out(d, p) = levels(1, d, p);
    return out;
}

}  // namespace karvela::conditions
