/*
 * Turns which basic data exist into what the home page shows: each step is enabled only when every
 * earlier step's data exist, and one status line names the first missing item.
 */
#include "session/home_state.h"

namespace karvela::session {

HomePageView homePageView(const HomeState& s) {
    HomePageView v;
    // Step 1 is always enabled; 2 needs classes, 3 days, 4 weekly periods, 5 and 6 assignments.
    // Clear buttons need their own data too: clear 4 needs teachers, though teachers gate no step.
    v.stepEnabled[1] = true;
    if (s.HasClasses) {
        v.stepEnabled[2] = true;
        v.clearVisible[1] = true;
        if (s.HasDays) {
            v.stepEnabled[3] = true;
            v.clearVisible[2] = true;
            if (s.HasWeeklyPeriods) {
                v.stepEnabled[4] = true;
                v.clearVisible[3] = true;
                if (s.HasTeachers) v.clearVisible[4] = true;
                if (s.HasAssignments) {
                    v.stepEnabled[5] = true;
                    v.stepEnabled[6] = true;
                    if (s.HasTimetable) {
                        v.clearVisible[6] = true;
                        v.notScheduledVisible = false;
                    }
                }
            }
        }
    }
    // The first missing item in this order wins, so classes without days gives "请设置课时"; teachers
    // are never asked for here.
    if (!s.HasClasses)
        v.statusText = "说明：请设置班级。";
    else if (!s.HasDays)
        v.statusText = "说明：请设置课时。";
    else if (!s.HasWeeklyPeriods)
        v.statusText = "说明：请设置科目节数。";
    else if (!s.HasAssignments)
        v.statusText = "说明：请设置教师任课。";
    else if (!s.HasTimetable)
        v.statusText = "说明：未排课，点击“开始排课”进行自动排课。";
    else
        v.statusText = "说明：打开课程表，可以进行手工调课、打印课程表或导出至EXCEL或WPS。";
    return v;
}

}  // namespace karvela::session
