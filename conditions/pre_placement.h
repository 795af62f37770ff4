// Pre-placement, the slot side of the subject preferences (FrmYuPai "课程预排"):
// for a scope of classes (the whole school, a grade, a class) and a slot, which
// subjects carry which level. A pre-placed lesson is a subject at "一定排" in a
// slot; it reaches a run only through the preferences, so everything here edits
// a PreferenceSet and savePreferences stores it (a level every class shares as
// one whole-school row).
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "conditions/preferences.h"

namespace karvela::store {
class Database;
}

namespace karvela::conditions {

inline constexpr const char* kPrePlacementNeedsPeriods = "必须将班级、课时、科目设置好之后，才能进行预排";
inline constexpr const char* kSlotClassesDiffer = "各班原有设置并不完全一样，除非[清空此节]，否则不能统一预排。";

// The entry is open once weekly periods exist (kemujieshu has rows).
Status canPrePlace(store::Database& db);

// The levels of every subject (index k, 1..subjectCount; index 0 unused) at a
// slot when all classes of the scope agree; `differs` when they do not.
struct SlotLevels {
    std::vector<uint8_t> levels;
    bool differs = false;
};
SlotLevels slotLevels(const PreferenceSet& set, const std::vector<int>& classes, int d, int p);

// The cell text: "各班不同"; or "多科预设" on a line of its own when more than
// one subject is preset, then per preset subject its name and level text on a
// line ("语文一定排"); "" when nothing is preset.
std::string slotText(const model::SchoolModel& m, const SlotLevels& slot);

// "设置...": refused with kSlotClassesDiffer when the classes differ at the slot.
Status canSetSlot(const PreferenceSet& set, const std::vector<int>& classes, int d, int p);
// Writes `levels` (as slotLevels gives them) into every class of the scope at
// the slot: "设置...", "粘贴至此".
void applySlot(PreferenceSet& set, const std::vector<int>& classes, int d, int p, const std::vector<uint8_t>& levels);
// "清空此节".
void clearSlot(PreferenceSet& set, const std::vector<int>& classes, int d, int p);
// "全部清空(&D)": every subject at every slot of the scope.
void clearScope(PreferenceSet& set, const std::vector<int>& classes);
// Its question: "真的要清空【全校】所有的预设。", "…【初一】…", "…【初一1班】…".
std::string clearScopeQuestion(const model::SchoolModel& m, int scope);

}  // namespace karvela::conditions
