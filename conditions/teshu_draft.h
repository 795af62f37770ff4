// TeshuDraft: the working copy a grid dialog edits before "确定" hands it back:
// per object (a subject row or a teacher row of an editor) its levels
// [unit][day ordinal][period], where the units are the classes of a subject
// (1..MaxBanID) or the single unit 1 of a teacher. Cells over several objects
// and units show their common level or that they differ (CellLevel).
#pragma once

#include <map>
#include <vector>

#include "conditions/preferences.h"
#include "model/grid.h"

namespace karvela::conditions {

class TeshuDraft {
public:
    using Levels = model::Grid<uint8_t, 3>;  // [unit][day ordinal 0..7][period 0..27]

    // Takes an object's levels as they stand when the dialog first shows it;
    // a second call for the same object keeps the draft.
    void take(int object, const Levels& levels);
    bool has(int object) const { return draft_.count(object) != 0; }
    // The drafted levels (take() first).
    const Levels& levels(int object) const { return draft_.at(object).now; }
    // The objects whose levels differ from what was taken, in order.
    std::vector<int> changedObjects() const;

    // Units outside an object's levels read as 自动 and are not written.
    CellLevel cell(const std::vector<int>& objects, const std::vector<int>& units, int d, int p) const;
    void set(const std::vector<int>& objects, const std::vector<int>& units, int d, int p, uint8_t level);
    // Every slot of the objects' units back to 自动.
    void clear(const std::vector<int>& objects, const std::vector<int>& units);

    // A teacher's [day][period] levels as a one-unit draft, and back.
    static Levels fromTeacher(const model::Grid<uint8_t, 2>& levels);
    static model::Grid<uint8_t, 2> toTeacher(const Levels& levels);

private:
    struct Entry {
        Levels taken, now;
    };
    std::map<int, Entry> draft_;
};

}  // namespace karvela::conditions
