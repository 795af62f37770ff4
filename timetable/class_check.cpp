/*
 * Runs a fixed sequence of checks on one class of a loaded timetable and collects one text line
 * per finding. A ClassCheck object binds the state, its model and the custom conditions. It reads
 * the class's cells through first/second and teacher-wide cells through
 * teacherFirst/teacherSecond, and appends to out_ in the order run calls the checks. Nothing is
 * written back to the state. ShowKbInfo_B checks the class number and builds one checker per call.
 */
#include "timetable/class_check.h"

#include <algorithm>
#include <cstdlib>

namespace karvela::timetable {

namespace {

class ClassCheck {
public:
    // K_ caps the subject loops at the smallest of the loaded subject count, the model's subject
    // limit and the last row KemuJieshu can index, so KemuJieshu(k, b_) stays in range for every k
    // that is checked.
    ClassCheck(const TimetableState& s, int b)
        : s_(s), m_(s.model()), c_(s.conditions()), b_(b), S_(s.S()), ppd_(m_.PeriodsPerDay()),
          K_(std::min({m_.KemuOldNum, model::kMaxSubjects, static_cast<int>(m_.KemuJieshu.extent(0)) - 1})) {}

    std::vector<std::string> run(bool progress) {
        exclusiveTeachers();
        countConditions();
        subjectPresets();
        teacherPresets();
        sameDay();
        adjacentOrder();
        doublePeriods();
        if (progress) samePace();
        // With no findings the result is still not empty: one line says that everything matches,
        // worded differently when the pace check was skipped.
        if (out_.empty())
            out_.push_back(progress ? "太棒了！课程完全符合设置要求。" : "不考虑进度一致的情况下，课程完全符合设置要求。");
        return std::move(out_);
    }

private:
    std::string W(int J) const { return m_.WeekName[m_.DayToWeek[m_.JieToDay[J]]]; }
    std::string P(int J) const { return m_.JieName[m_.JieToPeriod[J]]; }
    std::string K(int k) const { return m_.KemuName[k]; }
    std::string T(int t) const { return m_.TeaName[t]; }
    int subjectAt(int J, int half) const {
        // half 1 reads the first position and any other value reads the second. An empty or freed
        // half gives subject 0, which no subject loop starting at 1 matches.
        const int r = half == 1 ? s_.first(b_, J) : s_.second(b_, J);
        return r >= 0 ? m_.RenkeKe[r] : 0;
    }
    bool holds(int J, int k) const { return subjectAt(J, 1) == k || subjectAt(J, 2) == k; }
    bool teacherBusy(int t, int J) const { return s_.teacherFirst(t, J) >= 0 || s_.teacherSecond(t, J) >= 0; }
    bool sameDayAndNoon(int J, int J2) const {
        return J2 >= 1 && J2 <= S_ && m_.JieToDay[J] == m_.JieToDay[J2] && m_.JieToNoon[J] == m_.JieToNoon[J2];
    }
    bool taughtHere(int k) const { return m_.KemuJieshu(k, b_) > 0; }
    // Teachers with a lesson in the class, in id order.
    std::vector<int> teachersHere() const {
        // Indexed by teacher id; ids above teachers() are skipped on the next lines rather than
        // written out of range.
        std::vector<uint8_t> seen(static_cast<std::size_t>(s_.teachers()) + 1, 0);
        for (int J = 1; J <= S_; ++J)
            for (int r : {s_.first(b_, J), s_.second(b_, J)})
                if (r >= 0 && m_.RenkeTea[r] <= s_.teachers()) seen[m_.RenkeTea[r]] = 1;
        std::vector<int> out;
        for (int t = 1; t <= s_.teachers(); ++t)
            if (seen[t]) out.push_back(t);
        return out;
    }

    // 1. Teachers who must not teach at the same time.
    void exclusiveTeachers() {
        for (int J = 1; J <= S_; ++J)
            for (int r : {s_.first(b_, J), s_.second(b_, J)}) {
                if (r < 0) continue;
                const int t = m_.RenkeTea[r];
                // A teacher with no TeaPair entry, or with a partner outside 1..teachers(), has no
                // exclusion. The partner counts as busy when teaching any class at J, not only
                // this one.
                if (t < 1 || t >= static_cast<int>(c_.TeaPair.size())) continue;
                const int partner = c_.TeaPair[t];
                if (partner < 1 || partner > s_.teachers() || !teacherBusy(partner, J)) continue;
                out_.push_back("“" + T(t) + "”与“" + T(partner) + "”设置了互斥，但于" + W(J) + P(J) + "两人同时有课。");
            }
    }

    // 2. Period-count conditions, per half-day, day and period.
    void unit(const std::string& who, const std::string& label, int n, int32_t fix, int32_t mx, int32_t mn) {
        // Several rules can fire for one count: with fix 2, max 1 and 3 periods placed, both the
        // fixed line and the maximum line are added. fix -1 marks the unit as "不排", so any lesson
        // there is a finding.
        const std::string head = "条件：" + who + " " + label;
        const std::string tail = "节,目前排了" + std::to_string(n) + "节，并不相符。";
        if (fix == -1 && n > 0) out_.push_back(head + "设置为不排,目前排了" + std::to_string(n) + "节，并不相符。");
        if (fix > 0 && n != fix) out_.push_back(head + "固定要排" + std::to_string(fix) + tail);
        if (mx > 0 && n > mx) out_.push_back(head + "最多排" + std::to_string(mx) + tail);
        if (mn > 0 && n < mn) out_.push_back(head + "最少排" + std::to_string(mn) + tail);
    }

    struct Counts {
        int noon[4] = {};
        int day[8] = {};   // by weekday
        int period[model::kMaxPeriodsPerDay + 1] = {};
        void add(const model::SchoolModel& m, int J) {
            ++noon[m.JieToNoon[J]];
            ++day[m.DayToWeek[m.JieToDay[J]]];
            ++period[m.JieToPeriod[J]];
        }
    };

    void countConditions() {
        // KeJieFix's first extent is taken as the class bound for all the subject condition tables
        // read below. A class beyond it gets no subject count checks but still gets the teacher
        // checks.
        const bool classRows = b_ < static_cast<int>(c_.KeJieFix.extent(0));
        for (int k = 1; k <= K_; ++k) {
            if (!taughtHere(k) || !classRows || k >= static_cast<int>(c_.KeJieFix.extent(1))) continue;
            Counts n;
            // Each half holding k counts as one, so a full lesson and a half lesson add the same
            // amount to the half-day, weekday and period counts.
            for (int J = 1; J <= S_; ++J)
                for (int half : {1, 2})
                    if (subjectAt(J, half) == k) n.add(m_, J);
            for (int x = 1; x <= 3; ++x)
                unit(K(k), m_.NoonName[x], n.noon[x], c_.KeNoonFix(b_, k, x), c_.KeNoonMax(b_, k, x),
                     c_.KeNoonMin(b_, k, x));
            for (int d = 1; d <= m_.theDay; ++d) {
                const int w = m_.DayToWeek[d];
                unit(K(k), m_.WeekName[w], n.day[w], c_.KeDayFix(b_, k, w), c_.KeDayMax(b_, k, w), c_.KeDayMin(b_, k, w));
            }
            for (int p = 1; p <= ppd_; ++p)
                unit(K(k), m_.JieName[p], n.period[p], c_.KeJieFix(b_, k, p), c_.KeJieMax(b_, k, p),
                     c_.KeJieMin(b_, k, p));
        }
        // Teacher counts cover every class the teacher teaches, because teacherFirst/teacherSecond
        // are per teacher. Only teachers with a lesson in this class are checked, though.
        for (int t : teachersHere()) {
            if (t >= static_cast<int>(c_.TeaJieFix.extent(0))) continue;
            Counts n;
            for (int J = 1; J <= S_; ++J) {
                if (s_.teacherFirst(t, J) >= 0) n.add(m_, J);
                if (s_.teacherSecond(t, J) >= 0) n.add(m_, J);
            }
            for (int x = 1; x <= 3; ++x)
                unit(T(t), m_.NoonName[x], n.noon[x], c_.TeaNoonFix(t, x), c_.TeaNoonMax(t, x), c_.TeaNoonMin(t, x));
            for (int d = 1; d <= m_.theDay; ++d) {
                const int w = m_.DayToWeek[d];
                unit(T(t), m_.WeekName[w], n.day[w], c_.TeaDayFix(t, w), c_.TeaDayMax(t, w), c_.TeaDayMin(t, w));
            }
            for (int p = 1; p <= ppd_; ++p)
                unit(T(t), m_.JieName[p], n.period[p], c_.TeaJieFix(t, p), c_.TeaJieMax(t, p), c_.TeaJieMin(t, p));
        }
    }

    // 3. Subject pre-placements ("一定排", "不排").
    void subjectPresets() {
        for (int k = 1; k <= K_; ++k) {
            // TeshuKe is indexed by subject, class, day and period; a subject beyond its first
            // extent has no presets.
            if (!taughtHere(k) || k >= static_cast<int>(m_.TeshuKe.extent(0))) continue;
            for (int J = 1; J <= S_; ++J) {
                const int level = m_.TeshuKe(k, b_, m_.JieToDay[J], m_.JieToPeriod[J]);
                if (level == model::kMust && !holds(J, k))
                    out_.push_back("预排：" + K(k) + " 一定要排于" + W(J) + P(J) + "，但没排。");
                else if (level == model::kNever && holds(J, k))
                    out_.push_back("预排：" + K(k) + " 不排于" + W(J) + P(J) + "。");
            }
        }
    }

    // 4. Teacher presettings.
    void teacherPresets() {
        for (int t : teachersHere())
            for (int J = 1; J <= S_; ++J) {
                // Busy means teaching any class at J, so a lesson in another class also meets a
                // "一定排" slot of the teacher.
                const int level = m_.TeshuTea(t, m_.JieToDay[J], m_.JieToPeriod[J]);
                if (level == model::kMust && !teacherBusy(t, J))
                    out_.push_back("教师预设：" + T(t) + " 一定要排于" + W(J) + P(J) + "，但没排。");
                else if (level == model::kNever && teacherBusy(t, J))
                    out_.push_back("教师预设：" + T(t) + " 不排于" + W(J) + P(J) + "。");
            }
    }

    // Subject pairs (A, B) of a list, skipping incomplete ones.
    static std::vector<std::pair<int, int>> pairsOf(const std::vector<int>& list) {
        std::vector<std::pair<int, int>> out;
        // Pairs are read from index 1 in steps of two. Example: {0, 3, 5, 2, 0} gives (3, 5) and
        // drops (2, 0); a trailing odd entry is ignored.
        for (std::size_t i = 1; i + 1 < list.size(); i += 2)
            if (list[i] > 0 && list[i + 1] > 0) out.emplace_back(list[i], list[i + 1]);
        return out;
    }

    // 5. Subjects that are not to share a day: either order is a finding.
    void sameDay() {
        const auto pairs = pairsOf(c_.KemuXorPairs);
        if (pairs.empty()) return;
        for (int i = 1; i <= S_; ++i) {
            const int a = subjectAt(i, 1);
            if (a <= 0) continue;
            for (auto [x, y] : pairs) {
                if (a != x && a != y) continue;
                const int other = a == x ? y : x;
                // Only first positions are compared. The scan looks ahead from slot i while
                // JieToDay stays the same, so it needs the slots of one day to be numbered
                // consecutively. The break keeps one line per pair and starting slot.
                for (int mSlot = i + 1; mSlot <= S_ && m_.JieToDay[mSlot] == m_.JieToDay[i]; ++mSlot)
                    if (subjectAt(mSlot, 1) == other) {
                        out_.push_back("条件：“" + K(a) + "”和“" + K(other) + "”原定义为不排在同一天，但在" + W(i) + "的" +
                                       std::to_string(m_.JieToPeriod[i]) + "、" +
                                       std::to_string(m_.JieToPeriod[mSlot]) + "节有课。");
                        break;
                    }
            }
        }
    }

    // 6. A directly before B within one half-day.
    void adjacentOrder() {
        // The same-day pairs are checked for order too, followed by the KemuNearPairs pairs. Only
        // A directly before B within one day and half-day is reported; B before A is not.
        auto pairs = pairsOf(c_.KemuXorPairs);
        const auto near = pairsOf(c_.KemuNearPairs);
        pairs.insert(pairs.end(), near.begin(), near.end());
        for (auto [a, bSub] : pairs)
            for (int J = 1; J < S_; ++J) {
                if (!sameDayAndNoon(J, J + 1)) continue;
                if (holds(J, a) && holds(J + 1, bSub))
                    out_.push_back("条件：" + W(J) + P(J) + "发现 " + K(a) + " 排于 " + K(bSub) + " 前面。");
            }
    }

    // 7. Double periods, counted on the first positions.
    void doublePeriods() {
        for (int k = 1; k <= K_; ++k) {
            if (!taughtHere(k) || k >= static_cast<int>(m_.KemuLianpai.size())) continue;
            const int d = m_.KemuLianpai[k];
            if (d <= 0) continue;
            int c = 0;
            bool tripled = false;
            for (int J = 1; J < S_ && !tripled;) {
                // Example with k on the first positions of periods 1, 2, 4 and 5 of one half-day:
                // 1-2 counts and J jumps to 3, 3-4 fails, 4-5 counts, so c is 2. Periods 1, 2 and
                // 3 would take the triple branch instead.
                if (sameDayAndNoon(J, J + 1) && subjectAt(J, 1) == k && subjectAt(J + 1, 1) == k) {
                    if (sameDayAndNoon(J, J + 2) && subjectAt(J + 2, 1) == k) {
                        out_.push_back("提示：" + K(k) + " " + W(J + 1) + P(J + 1) + "出现连续几节连排，是否准确?");
                        tripled = true;
                        break;
                    }
                    ++c;
                    J += 2;
                } else {
                    ++J;
                }
            }
            // A subject with a triple gets only the prompt line, not the comparison with
            // KemuLianpai.
            if (tripled) continue;
            if (c == 0)
                out_.push_back("科目：" + K(k) + " 设置为连堂" + std::to_string(d) + "次,未有连堂。");
            else if (c != d)
                out_.push_back("科目：" + K(k) + " 设置为连堂" + std::to_string(d) + "次,但现有连堂为" +
                               std::to_string(c) + "次");
        }
    }

    // 8. The same pace across the grade: running counts of the subject in the
    // classes of the grade that take it differ by more than one.
    void samePace() {
        // Only the other classes of the same grade are compared. Running counts are kept for all
        // of them, but a class is compared only when KemuJieshu gives it periods of k.
        const int g = m_.BanInJi[b_];
        std::vector<int> grade;
        for (int x = 1; x <= s_.classes(); ++x)
            if (x != b_ && m_.BanInJi[x] == g) grade.push_back(x);
        std::vector<int> running(grade.size());
        for (int k = 1; k <= K_; ++k) {
            // Subjects whose KemuJdyz flag is zero are left out of the pace check.
            if (!taughtHere(k) || k >= static_cast<int>(m_.KemuJdyz.size()) || m_.KemuJdyz[k] == 0) continue;
            std::fill(running.begin(), running.end(), 0);
            int own = 0;
            bool found = false;
            for (int J = 1; J <= S_ && !found; ++J) {
                for (std::size_t i = 0; i < grade.size(); ++i) {
                    const int a = s_.first(grade[i], J), c = s_.second(grade[i], J);
                    // The other classes' counts are advanced before this slot's comparison, so a
                    // lesson of k at the same slot in both classes keeps them level. Example: own
                    // lessons at slots 1, 2 and 3 and none yet in a grade mate give own 2 against
                    // 0 at slot 2, which is a finding.
                    if ((a >= 0 && m_.RenkeKe[a] == k) || (c >= 0 && m_.RenkeKe[c] == k)) ++running[i];
                }
                if (!holds(J, k)) continue;
                ++own;
                for (std::size_t i = 0; i < grade.size() && !found; ++i)
                    if (m_.KemuJieshu(k, grade[i]) > 0 && std::abs(own - running[i]) > 1) found = true;
            }
            // One line per subject, raised at the first slot where some class is more than one
            // lesson apart.
            if (found) out_.push_back("提示：" + K(k) + " 可能存在进度不一致的情况(也可能是该科未排完整)。");
        }
    }

    const TimetableState& s_;
    const model::SchoolModel& m_;
    const conditions::CustomConditions& c_;
    const int b_, S_, ppd_, K_;
    std::vector<std::string> out_;
};

}  // namespace

std::vector<std::string> ShowKbInfo_B(const TimetableState& s, int b, bool progressCheck) {
    // An unloaded state, or a class outside 1..classes(), gives no lines at all, not even the
    // all-clear line.
    if (!s.loaded() || b < 1 || b > s.classes()) return {};
    return ClassCheck(s, b).run(progressCheck);
}

}  // namespace karvela::timetable
