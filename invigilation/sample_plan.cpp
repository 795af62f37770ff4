/*
 * Builds a demonstration plan from the school model, with one exam slot for each listed subject
 * that the model has and some grade takes, and one room per class. Times are minutes after
 * midnight. Slots fill three a day, so slot 3 falls on todayDay+2, from 490 (08:10) to 09:30.
 */
#include "invigilation/sample_plan.h"

#include <array>
#include <string>

#include "model/school_model.h"

namespace karvela::invigilation {

InvigilationPlan buildSamplePlan(const model::SchoolModel& m, int todayDay) {
    InvigilationPlan plan(m.MaxJiID, m.KemuOldNum, m.TeaOldNum);
    static const std::array<const char*, 9> kSubjects = {"语文", "数学", "英语", "物理", "化学",
                                                         "生物", "政治", "历史", "地理"};
    static const std::array<std::array<int, 2>, 3> kTimes = {
        {{8 * 60 + 10, 9 * 60 + 30}, {9 * 60 + 50, 11 * 60 + 10}, {14 * 60 + 30, 16 * 60}}};
    // A grade "has" a subject when one of its classes has weekly periods or an assignment in it.
    auto gradeHas = [&](int g, int k) {
        // KemuJieshu is read only when it is non-empty, and assignments count only when their
        // class id is in 1..MaxBanID.
        for (int b = 1; b <= m.MaxBanID; ++b) {
            if (m.BanInJi[b] != g) continue;
            if (m.KemuJieshu.size() && m.KemuJieshu(k, b) > 0) return true;
        }
        for (int r = 0; r < m.RenKeNum; ++r)
            if (m.RenkeKe[r] == k && m.RenkeBan[r] >= 1 && m.RenkeBan[r] <= m.MaxBanID &&
                m.BanInJi[m.RenkeBan[r]] == g)
                return true;
        return false;
    };
    int slot = 0;
    for (const char* name : kSubjects) {
        int k = 0;
        for (int s = 1; s <= m.KemuOldNum && k == 0; ++s)
            if (m.KemuName[s] == name) k = s;
        if (k == 0) continue;
        bool any = false;
        for (int g = 1; g <= m.MaxJiID; ++g) {
            if (!gradeHas(g, k)) continue;
            Exam& e = plan.exam(g, k);
            e.has = true;
            e.date = todayDay + 1 + slot / 3;
            e.from = kTimes[slot % 3][0];
            e.to = kTimes[slot % 3][1];
            any = true;
        }
        // A subject that is missing from the model or taken by no grade uses no slot, so later
        // subjects move up.
        if (any) ++slot;
    }
    for (int b = 1; b <= m.MaxBanID && plan.roomCount() < kMaxRooms; ++b) {
        const int g = m.BanInJi[b];
        if (g < 1 || g > m.MaxJiID) continue;
        // Rooms get two invigilators only in the highest grade id, and only when there is more
        // than one grade.
        const int need = m.MaxJiID > 1 && g == m.MaxJiID ? 2 : 1;
        const int r = plan.addRoom(m.BanName[b], need);
        plan.setNeed(g, r, need);
    }
    return plan;
}

}  // namespace karvela::invigilation
