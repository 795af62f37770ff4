// The per-class check of the "课程检测" window (ShowKbInfo_B): nine checks on the
// working state of one class, in a fixed order, each finding one line in the
// system's words. The window and `karvela-cli timetable` print the same lines.
#pragma once

#include <string>
#include <vector>

#include "timetable/timetable_state.h"

namespace karvela::timetable {

// The lines for class b (1..MaxBanID): mutually exclusive teachers, period-count
// conditions, subject pre-placements, teacher presettings, same-day exclusions,
// order within adjacent periods, double periods and, when `progressCheck`
// ("是否检测进度一致"), the same pace across the grade. With no finding, the one
// line that says so. An unknown class gives no lines.
std::vector<std::string> ShowKbInfo_B(const TimetableState& s, int b, bool progressCheck);

}  // namespace karvela::timetable
