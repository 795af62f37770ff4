// The texts of the free-teacher query's teacher preview (FrmTmpKb): one
// teacher's cell at slot J of a chosen undo position, so that the preview shows
// the same state the query reads (position 0 with the tasks in force, or the
// working position of an open task in the substitution tool).
#pragma once

#include <string>

#include "timetable/timetable_state.h"

namespace karvela::versions {

// Teacher t's cell at J in undo position `pos`: a full lesson "语文\n1班"; a
// first half alone "语文 1班\n"; a second half alone "\n语文 1班"; two halves
// "语文 1班\n数学 2班"; nothing "". Ids or slots outside the state give "".
std::string previewCellText(const timetable::TimetableState& s, int pos, int t, int J);

}  // namespace karvela::versions
