/*
 * Turns one teacher's cell at a slot of an undo position into preview text, naming each lesson by
 * subject and class.
 */
#include "versions/week_preview.h"

#include "model/school_model.h"

namespace karvela::versions {

namespace {

std::string lessonName(const model::SchoolModel& m, int32_t r, const char* between) {
    return m.KemuName[m.RenkeKe[r]] + between + m.BanName[m.RenkeBan[r]];
}

}  // namespace

std::string previewCellText(const timetable::TimetableState& s, int pos, int t, int J) {
    // Out-of-range teachers or slots, or an unloaded state, give an empty text.
    if (!s.loaded() || t < 1 || t > s.teachers() || J < 1 || J > s.S()) return {};
    const model::SchoolModel& m = s.model();
    const int32_t a = s.Renke_T_undo(pos, t, J), b = s.Renke_T2_undo(pos, t, J);
    // Only when b equals kNone is a shown as a whole lesson. Any other negative b makes a a first
    // half, giving a trailing newline.
    if (a >= 0 && b == timetable::kNone) return lessonName(m, a, "\n");
    std::string text;
    if (a >= 0) text += lessonName(m, a, " ");
    if (a >= 0 || b >= 0) text += "\n";
    if (b >= 0) text += lessonName(m, b, " ");
    return text;
}

}  // namespace karvela::versions
