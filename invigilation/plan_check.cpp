/*
 * Checks a plan's positions on their own. First it walks every exam × room that has a need,
 * collects the positions each teacher holds and counts the empty ones. Then, for each teacher, it
 * compares every pair of held positions for time clashes and the half-day rule, and tests each
 * position against avoidance rule 0. The assignments are read directly through the model's Renke
 * arrays. Preset excess comes from plan.counts(), and room conflicts come from TestRoomErr.
 */
#include "invigilation/plan_check.h"

#include "invigilation/plan_texts.h"
#include "model/school_model.h"

namespace karvela::invigilation {

namespace {
struct Held {
    int grade, subject, room;
};
std::string label(const model::SchoolModel& m, const Held& h) {
    // A name index outside the list gives an empty name, not an error.
    auto name = [](const std::vector<std::string>& v, int i) { return i < static_cast<int>(v.size()) ? v[i] : ""; };
    return name(m.JiName, h.grade) + " " + name(m.KemuName, h.subject) + " #" + std::to_string(h.room);
}
}  // namespace

PlanFindings checkPlan(const InvigilationPlan& plan, const model::SchoolModel& m) {
    PlanFindings f;
    const int T = plan.teachers();
    std::vector<std::vector<Held>> held(T + 1);
    for (int g = 1; g <= plan.grades(); ++g)
        for (int k = 1; k <= plan.subjects(); ++k) {
            if (!plan.exam(g, k).has) continue;
            for (int r = 1; r <= plan.roomCount(); ++r) {
                const int need = plan.need(g, r);
                if (need < 1) continue;
                const Positions p = plan.positions(g, k, r);
                // A marked cell neither holds teachers nor adds empty positions.
                if (p[0] == kMarked) continue;
                for (int i = 0; i < need; ++i) {
                    // Any id outside 1..T within the need counts as an empty position.
                    if (p[i] >= 1 && p[i] <= T)
                        held[p[i]].push_back({g, k, r});
                    else
                        ++f.emptyPositions;
                }
            }
        }
    auto teacherName = [&](int t) { return t < static_cast<int>(m.TeaName.size()) ? m.TeaName[t] : ""; };
    // What each teacher teaches, straight from the assignments.
    auto teaches = [&](int t, int grade, int subject) {
        for (int r = 0; r < m.RenKeNum; ++r) {
            if (m.RenkeTea[r] != t) continue;
            const int b = m.RenkeBan[r];
            const int g = b >= 1 && b < static_cast<int>(m.BanInJi.size()) ? m.BanInJi[b] : 0;
            if (g < 1 || g > plan.grades()) continue;
            const int k = m.RenkeKe[r];
            if ((grade == 0 || g == grade) && (subject == 0 || k == subject)) return true;
        }
        return false;
    };
    // `wanted` picks which of the grade's subjects make the teacher avoided, so rules 3 and 4/5
    // share one walk.
    auto avoidsGrade = [&](int t, int grade, auto wanted) {
        for (int r = 0; r < m.RenKeNum; ++r) {
            if (m.RenkeTea[r] != t) continue;
            const int b = m.RenkeBan[r];
            const int g = b >= 1 && b < static_cast<int>(m.BanInJi.size()) ? m.BanInJi[b] : 0;
            const int k = m.RenkeKe[r];
            if (g == grade && k >= 1 && k <= plan.subjects() && wanted(k)) return true;
        }
        return false;
    };
    const std::vector<int> counts = plan.counts();
    for (int t = 1; t <= T; ++t) {
        const auto& h = held[t];
        for (std::size_t i = 0; i < h.size(); ++i) {
            const Exam& a = plan.exam(h[i].grade, h[i].subject);
            // Each pair is compared once (j > i), so a clash between two positions is reported a
            // single time.
            for (std::size_t j = i + 1; j < h.size(); ++j) {
                const Exam& b = plan.exam(h[j].grade, h[j].subject);
                const bool sameExam = h[i].grade == h[j].grade && h[i].subject == h[j].subject;
                // The intervals are closed, so touching times clash: 08:00–10:00 and 10:00–11:30
                // on one date give 600 ≤ 600 on both sides. The same exam held in two rooms always
                // clashes.
                if (sameExam || (a.fromAbs() <= b.toAbs() && b.fromAbs() <= a.toAbs())) {
                    ++f.timeClash;
                    f.lines.push_back("time_clash " + teacherName(t) + ": " + label(m, h[i]) + " / " + label(m, h[j]));
                }
                // When rule 7 is set, a teacher with one exam ending by 12:00 and another starting
                // after 12:00 on the same date is reported, e.g. 09:00–11:30 and 14:00–16:00.
                if (plan.rules[7] && a.date == b.date &&
                    ((a.to <= kNoon && b.from > kNoon) || (b.to <= kNoon && a.from > kNoon))) {
                    ++f.halfDay;
                    f.lines.push_back("half_day " + teacherName(t) + ": " + label(m, h[i]) + " / " + label(m, h[j]));
                }
            }
            bool avoided = false;
            const int g = h[i].grade, k = h[i].subject;
            // Rule 0: 1 avoids any class of the grade, 2 the subject in any grade, 3 any subject
            // this grade sits, and 4 or 5 subjects on the avoidance list.
            switch (plan.rules[0]) {
                case 1: avoided = teaches(t, g, 0); break;
                case 2: avoided = teaches(t, 0, k); break;
                case 3: avoided = avoidsGrade(t, g, [&](int s) { return plan.exam(g, s).has; }); break;
                case 4:
                case 5: avoided = avoidsGrade(t, g, [&](int s) { return static_cast<bool>(plan.avoid[s]); }); break;
                default: break;
            }
            if (avoided) {
                ++f.avoidance;
                f.lines.push_back("avoidance " + teacherName(t) + ": " + label(m, h[i]));
            }
        }
        // A preset of -1 (automatic) is never checked. A preset of 0 makes any held position a
        // breach.
        if (plan.preset[t] >= 0 && counts[t] > plan.preset[t]) {
            ++f.preset;
            f.lines.push_back("preset " + teacherName(t) + ": " + std::to_string(counts[t]) + " > " +
                              std::to_string(plan.preset[t]));
        }
    }
    f.roomConflicts = TestRoomErr(plan, m).pairs;
    return f;
}

}  // namespace karvela::invigilation
