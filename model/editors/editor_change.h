// EditorChange: what one step of an editor's working state changed, published
// through the editor's ChangeNotifier so that every view of it can follow with
// narrow updates. Item-model adapters in editors/ui/ turn these into Qt's signals.
//
// Rules the editors keep:
//   1. A structural change (Reset, Insert, Remove, Move) is published twice: Before,
//      while the state is still the old one, and After, once it is the new one.
//      Nothing else happens in between, and After always follows Before, also
//      when the change fails half-way (a load that throws ends with an empty state).
//   2. Values and Layout are published once, after the change.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace karvela::model {

struct EditorChange {
    enum class Kind {
        Reset,   // a whole new state: load, reload after a save
        Insert,  // rows [first, last] under `parent` appear
        Remove,  // rows [first, last] under `parent` go
        Move,    // row `first` under `parent` moves to index `to` under `toParent` (its index once moved)
        Values,  // values of rows [first, last] under `parent` changed in place: `fields`, `keys`
        Layout,  // the shape of a grid changed (the week's days, lines or direction)
    };
    enum class Phase { Before, After };

    Kind kind = Kind::Values;
    Phase phase = Phase::After;
    // The list the rows belong to: -1 the top level (grades, subjects), else the
    // position of the grade whose classes they are.
    int parent = -1;
    int first = 0;
    int last = -1;
    // Move only.
    int toParent = -1;
    int to = -1;
    // Values: the editor's field flags (0: the whole row), and the keys it names
    // (the class ids whose weekly periods changed; the week slots weekday * 32 + period).
    unsigned fields = 0;
    std::vector<int> keys;

    bool structural() const { return kind != Kind::Values && kind != Kind::Layout; }
    bool operator==(const EditorChange&) const = default;

    static EditorChange reset(Phase phase) { return rows(Kind::Reset, phase, -1, 0, -1); }
    static EditorChange rows(Kind kind, Phase phase, int parent, int first, int last) {
        EditorChange c;
        c.kind = kind;
        c.phase = phase;
        c.parent = parent;
        c.first = first;
        c.last = last;
        return c;
    }
    static EditorChange move(Phase phase, int parent, int from, int toParent, int to) {
        EditorChange c = rows(Kind::Move, phase, parent, from, from);
        c.toParent = toParent;
        c.to = to;
        return c;
    }
    static EditorChange values(int parent, int first, int last, unsigned fields = 0, std::vector<int> keys = {}) {
        EditorChange c = rows(Kind::Values, Phase::After, parent, first, last);
        c.fields = fields;
        c.keys = std::move(keys);
        return c;
    }
    static EditorChange layout() { return rows(Kind::Layout, Phase::After, -1, 0, -1); }
};

// The week's slot key: weekday * 32 + period.
inline int weekSlotKey(int weekday, int period) { return weekday * 32 + period; }

// One line per change, as tests and logs compare them: "insert -1 [2,3] before",
// "move 0:1 -> 1:0 after", "values 1 [0,2] fields=3 keys=5,6", "reset before", "layout".
std::string describe(const EditorChange& change);

}  // namespace karvela::model
