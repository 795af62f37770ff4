/*
 * Fills default weekday, half-day and period names and sizes the fixed subject and teacher arrays
 * to 1..max. slotOf turns a stored (weekday, period) into a slot index through WeektoDay, and
 * JieAtWhere rebuilds the reverse maps.
 */
#include "model/school_model.h"

namespace karvela::model {

SchoolModel::SchoolModel() {
    WeekName = {" ", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    NoonName = {"", "上午", "下午", "晚上"};
    for (int n = 0; n <= kMaxPeriodsPerDay; ++n) JieName[n] = "第" + std::to_string(n) + "节";
    KemuName.assign(kMaxSubjects + 1, "");
    KemuName2.assign(kMaxSubjects + 1, "");
    KemuMaxJie.assign(kMaxSubjects + 1, 0);
    KemuLianpai.assign(kMaxSubjects + 1, 0);
    KemuJdyz.assign(kMaxSubjects + 1, 0);
    KemuRoom.assign(kMaxSubjects + 1, 0);
    TeaName.assign(kMaxTeachers + 1, "");
    TeaName2.assign(kMaxTeachers + 1, "");
    TeaLocked.assign(kMaxTeachers + 1, false);
    TeaLockedLoaded.assign(kMaxTeachers + 1, false);
}

int SchoolModel::slotOf(int weekday, int period) const {
    if (weekday < 1 || weekday > 7 || WeektoDay[weekday] == 0) return 0;
    // Example: with 8 periods per day and Wednesday the second teaching day, Wednesday period 3 is
    // slot (2 - 1) * 8 + 3 = 11.
    return (WeektoDay[weekday] - 1) * PeriodsPerDay() + period;
}

void JieAtWhere(SchoolModel& m) {
    const int perDay = m.PeriodsPerDay();
    const int size = m.theDay * perDay + 2;
    m.JieToDay.assign(size, 0);
    m.JieToPeriod.assign(size, 0);
    m.JieToNoon.assign(size, 0);
    // With zero periods per day the maps stay zero-filled, and the division below is never
    // reached.
    if (perDay == 0) return;
    for (int j = 1; j <= m.theDay * perDay; ++j) {
        m.JieToDay[j] = (j - 1) / perDay + 1;
        m.JieToPeriod[j] = j - (m.JieToDay[j] - 1) * perDay;
        m.JieToNoon[j] = m.JieToPeriod[j] <= m.mor ? 1 : (m.JieToPeriod[j] > m.mor + m.aft ? 3 : 2);
    }
}

}  // namespace karvela::model
