/*
 * Turns one EditorChange into the single line that tests and logs compare. The range text is built
 * once and shared by Insert, Remove and Values, while Move writes both parent:index pairs instead.
 */
#include "model/editors/editor_change.h"

namespace karvela::model {

std::string describe(const EditorChange& c) {
    using Kind = EditorChange::Kind;
    const std::string phase = c.phase == EditorChange::Phase::Before ? " before" : " after";
    const std::string range =
        std::to_string(c.parent) + " [" + std::to_string(c.first) + "," + std::to_string(c.last) + "]";
    switch (c.kind) {
        case Kind::Reset: return "reset" + phase;
        case Kind::Insert: return "insert " + range + phase;
        case Kind::Remove: return "remove " + range + phase;
        case Kind::Move:
            return "move " + std::to_string(c.parent) + ":" + std::to_string(c.first) + " -> " +
                   std::to_string(c.toParent) + ":" + std::to_string(c.to) + phase;
        case Kind::Values: {
            std::string text = "values " + range;
            // Fields and keys are appended only when set, so a whole-row change without keys ends
            // at its range.
            if (c.fields != 0) text += " fields=" + std::to_string(c.fields);
            if (!c.keys.empty()) {
                text += " keys=";
                for (std::size_t i = 0; i < c.keys.size(); ++i) text += (i ? "," : "") + std::to_string(c.keys[i]);
            }
            return text;
        }
        case Kind::Layout: return "layout";
    }
    // Reached only for a kind value outside the enumerators, which gives an empty line.
    return {};
}

}  // namespace karvela::model
