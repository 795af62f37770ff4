// The texts of one teacher's week in the permanent timetable (the light load),
// slot by slot, for the small timetable window: a full lesson "语文\n1班", a
// split slot its two halves joined by "｜" (one half alone gets "（半节）"), nothing "".
#pragma once

#include <string>

namespace karvela::model {
struct SchoolModel;
}
namespace karvela::timetable {
struct TimetableArrays;
}

namespace karvela::output {

std::string teacherSlotText(const model::SchoolModel& m, const timetable::TimetableArrays& a, int t, int J);

}  // namespace karvela::output
