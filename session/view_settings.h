// ViewSettings: how the windows show and print the school, as opposed to the
// school itself (model::SchoolModel). Owned by the session; the timetable layout
// is read from the data file's "课表显示" setting on every open.
#pragma once

#include <string>

namespace karvela::session {

struct ViewSettings {
    std::string KaiTiName;  // first installed font whose name begins with "楷体"
    std::string XiaoName;   // school name for printed titles
    int KbDayLayout = 1;    // 2: timetables with days as rows ("日行"), 1: days as columns
    int SelBanKB = 1, SelTeaKB = 1, SelKB = 0;
    int KbOpenMode = 0;     // 1 while a temporary timetable is open
    int TmpKbId = 0, ParentKbID = 0;
};

}  // namespace karvela::session
