/*
 * Builds the text of slot J for teacher t from the per-teacher lesson arrays at t*W+J. The lesson
 * helper turns a 任课 index into "subject\nclass" and gives "" for any index outside RenkeKe, so an
 * absent half drops out of the joined text; a second half of kNone means the slot is not split.
 */
#include "output/teacher_week.h"

#include "model/school_model.h"
#include "timetable/timetable_state.h"

namespace karvela::output {

std::string teacherSlotText(const model::SchoolModel& m, const timetable::TimetableArrays& a, int t, int J) {
    if (t < 1 || J < 1 || J > a.S || static_cast<std::size_t>(t + 1) * a.W > a.Renke_T.size()) return {};
    auto lesson = [&](int32_t r) -> std::string {
        if (r < 0 || r >= static_cast<int>(m.RenkeKe.size())) return {};
        return m.KemuName[m.RenkeKe[r]] + "\n" + m.BanName[m.RenkeBan[r]];
    };
    const int32_t r1 = a.Renke_T[static_cast<std::size_t>(t) * a.W + J];
    const int32_t r2 = a.Renke_T2[static_cast<std::size_t>(t) * a.W + J];
    if (r2 == timetable::kNone) return lesson(r1);
    const std::string first = lesson(r1), second = lesson(r2);
    if (!first.empty() && !second.empty()) return first + "｜" + second;
    return first.empty() && second.empty() ? std::string() : first + second + "（半节）";
}

}  // namespace karvela::output
