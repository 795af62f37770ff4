/*
 * Provides the operations of the pre-placement grid. Each works on a PreferenceSet for a scope of
 * classes at slot (day d, period p). slotLevels reads each subject's cell and gives up as soon as
 * the classes disagree. slotText and canSetSlot build on slotLevels, while applySlot, clearSlot
 * and clearScope write through setSubjects or clearSubjects. canPrePlace looks only at whether
 * kemujieshu has rows.
 */
#include "conditions/pre_placement.h"

#include "store/database.h"

namespace karvela::conditions {

Status canPrePlace(store::Database& db) {
    if (db.queryInt("SELECT count(*) FROM kemujieshu") == 0) return refuse(kPrePlacementNeedsPeriods);
    return Status::ok();
}

// On the first subject whose classes disagree, every level is reset to 0 and the result returned.
// Callers therefore get either agreed levels for all subjects or zeros with differs set.
SlotLevels slotLevels(const PreferenceSet& set, const std::vector<int>& classes, int d, int p) {
    SlotLevels out;
    out.levels.assign(static_cast<std::size_t>(set.subjectCount()) + 1, 0);
    for (int k = 1; k <= set.subjectCount(); ++k) {
        const CellLevel c = set.subjectCell({k}, classes, d, p);
        if (c.differs) {
            out.differs = true;
            out.levels.assign(out.levels.size(), 0);
            return out;
        }
        out.levels[k] = c.level;
    }
    return out;
}

std::string slotText(const model::SchoolModel& m, const SlotLevels& slot) {
    if (slot.differs) return "各班不同";
    std::string lines;
    int preset = 0;
    for (std::size_t k = 1; k < slot.levels.size(); ++k) {
        if (slot.levels[k] == 0) continue;
        ++preset;
        // A subject id beyond the model's names shows only its level text.
        lines += (k < m.KemuName.size() ? m.KemuName[k] : "") + levelText(slot.levels[k]) + "\n";
    }
    // Drops the newline after the last line.
    if (!lines.empty()) lines.pop_back();
    return preset > 1 ? "多科预设\n" + lines : lines;
}

Status canSetSlot(const PreferenceSet& set, const std::vector<int>& classes, int d, int p) {
    if (slotLevels(set, classes, d, p).differs) return refuse(kSlotClassesDiffer);
    return Status::ok();
}

void applySlot(PreferenceSet& set, const std::vector<int>& classes, int d, int p, const std::vector<uint8_t>& levels) {
    // Stops at the shorter of subjectCount and `levels`; index 0 is never written.
    for (int k = 1; k <= set.subjectCount() && k < static_cast<int>(levels.size()); ++k)
        set.setSubjects({k}, classes, d, p, levels[k]);
}

void clearSlot(PreferenceSet& set, const std::vector<int>& classes, int d, int p) {
    for (int k = 1; k <= set.subjectCount(); ++k) set.setSubjects({k}, classes, d, p, 0);
}

void clearScope(PreferenceSet& set, const std::vector<int>& classes) {
    std::vector<int> subjects;
    for (int k = 1; k <= set.subjectCount(); ++k) subjects.push_back(k);
    set.clearSubjects(subjects, classes);
}

// A negative scope names grade −scope, and a positive one a class under its grade from BanInJi. 0
// or an index out of range keeps the whole-school text. Example: scope −2 uses JiName[2].
std::string clearScopeQuestion(const model::SchoolModel& m, int scope) {
    std::string what = "【全校】所有";
    if (scope < 0 && -scope < static_cast<int>(m.JiName.size()))
        what = "【" + m.JiName[-scope] + "】";
    else if (scope > 0 && scope < static_cast<int>(m.BanName.size()))
        what = "【" + m.JiName[m.BanInJi[scope]] + m.BanName[scope] + "】";
    return "真的要清空" + what + "的预设。";
}

}  // namespace karvela::conditions
