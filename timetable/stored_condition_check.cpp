/*
 * Checks the lessons stored in kechenbd against the soft conditions of the school and reports each
 * one broken, together with the amount it breaks by. The school model, the custom conditions and
 * the run options are loaded first. The lessons are then read into a Checker, which files each
 * usable lesson into shared count maps and slot sets. A fixed series of checks then runs over
 * those maps, each appending ConditionBreach entries to one output list. A Checker must be read
 * before it is run.
 */
#include "timetable/stored_condition_check.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "conditions/custom_conditions.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "store/database.h"

namespace karvela::timetable {

namespace {

// Indexed by weekday number 1..7, so DayToWeek results can index it directly; slot 0 is an unused
// filler.
const char* const kWeekdays[] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
// Indexed by half-day 1..3, the same numbers that noonOf returns.
const char* const kHalfDays[] = {"", "上午", "下午", "晚上"};

// One stored lesson that belongs to an assignment and stands in the week.
struct Lesson {
    // Holds the class, teacher and subject columns of the row, and the index that BTKtoRenkeid
    // gives for them.
    int b, t, k, r;
    int d, pe;   // day ordinal 1..theDay, period 1..PeriodsPerDay
    bool first;  // the first position of its cell: a full lesson or a first half
};

// The run options stored with the last run. A missing row is the option's first
// choice, an unknown value its last.
struct Modes {
    // Each option defaults to 1, which is what an absent PaiOpt row leaves in place.
    int jdyz = 1, lian = 1, lunch = 1;
};

// Maps item 2 onto jdyz (1 stays 1, anything else becomes 2) and item 4 onto lian (1, 2, or 3 for
// any other value). Item 5 maps onto lunch the same way as item 2. For example, item 4 with value
// 7 gives lian 3. A repeated item row overrides the earlier one.
Modes readModes(store::Database& db) {
    Modes modes;
    auto st = db.prepare("SELECT PaiItm, ItmVar FROM PaiOpt");
    while (st.next()) {
        const int64_t item = st.integer(0), v = st.integer(1);
        if (item == 2) modes.jdyz = v == 1 ? 1 : 2;
        if (item == 4) modes.lian = v == 1 ? 1 : v == 2 ? 2 : 3;
        if (item == 5) modes.lunch = v == 1 ? 1 : 2;
    }
    return modes;
}

class Checker {
public:
    // K_ and T_ are capped at the model's array limits, so read drops subject or teacher ids above
    // them.
    Checker(const model::SchoolModel& m, const conditions::CustomConditions& c, Modes modes)
        : m_(m), c_(c), modes_(modes), days_(m.theDay), ppd_(m.PeriodsPerDay()), B_(m.MaxBanID),
          K_(std::min(m.KemuOldNum, model::kMaxSubjects)), T_(std::min(m.TeaOldNum, model::kMaxTeachers)) {}

    void read(store::Database& db) {
        auto st = db.prepare("SELECT theday, thejie, theban, thetea, theke, ishalf FROM kechenbd");
        while (st.next()) {
            const int64_t w = st.integer(0), pe = st.integer(1), b = st.integer(2), t = st.integer(3),
                          k = st.integer(4), half = st.isNull(5) ? 0 : st.integer(5);
            // Skips a row if its weekday is outside 1..7 or is not a teaching day (WeektoDay 0),
            // if its period is outside the day, or if its half flag is outside 0..2. A NULL half
            // flag counts as a full lesson.
            if (w < 1 || w > 7 || m_.WeektoDay[w] == 0 || pe < 1 || pe > ppd_ || half < 0 || half > 2) continue;
            if (b < 1 || b > B_ || t < 1 || t > T_ || k < 1 || k > K_) continue;
            const int r = m_.BTKtoRenkeid(b, t, k);
            // A lesson whose class, teacher and subject match no assignment is not checked here.
            if (r < 0) continue;
            // first is true for a full lesson (0) or a first half (1). Only a second half (2)
            // gives false.
            add({static_cast<int>(b), static_cast<int>(t), static_cast<int>(k), r, m_.WeektoDay[w],
                 static_cast<int>(pe), half != 2});
        }
    }

    // The order of the calls fixes the order of the breaches in the result. out_ is moved out, so
    // run is meant to be called once, after read.
    std::vector<ConditionBreach> run() {
        countConditions();
        teacherPairs();
        neighbours();
        keptApart();
        capacities();
        lunchBreak();
        doublePeriods();
        samePace();
        mustSlots();
        return std::move(out_);
    }

private:
    using Key3 = std::tuple<int, int, int>;
    using Key4 = std::tuple<int, int, int, int>;

    // Every lesson, half or full, counts in subjectIn_, teacherIn_, busy_, subjectAt_ and held_.
    // Only first-position lessons enter firstBusy_, firstOfDay_ and firstAt_. For example, a first
    // half and a second half of one class subject on Monday, period 3, add 2 to its Monday count
    // but only 1 to firstOfDay_.
    void add(const Lesson& l) {
        lessons_.push_back(l);
        const int n = noonOf(l.pe);
        for (auto [place, x] : {std::pair{0, l.d}, std::pair{1, l.pe}, std::pair{2, n}}) {
            subjectIn_[{l.b, l.k, place, x}] += 1;
            teacherIn_[{l.t, place, x}] += 1;
        }
        busy_.insert({l.t, l.d, l.pe});
        subjectAt_[{l.b, l.d, l.pe, l.k}] += 1;
        held_.insert({l.r, l.d, l.pe});
        if (l.first) {
            firstBusy_.insert({l.t, l.d, l.pe});
            firstOfDay_[{l.b, l.d, l.k}] += 1;
            firstAt_[{l.b, l.d, l.pe}].push_back(l.r);
        }
    }

    // Example with mor=4 and aft=3: periods 1-4 give 1, periods 5-7 give 2, and period 8 and later
    // give 3.
    int noonOf(int pe) const { return pe <= m_.mor ? 1 : pe <= m_.mor + m_.aft ? 2 : 3; }
    // Returns 0 for a key that is absent, so the maps never need entries for zero counts.
    template <typename Map, typename Key>
    static int at(const Map& map, const Key& key) {
        auto it = map.find(key);
        return it == map.end() ? 0 : it->second;
    }
    static std::string num(int64_t n) { return std::to_string(n); }
    // The class label is the grade name followed by the class's own name.
    std::string cls(int b) const { return m_.JiName[m_.BanInJi[b]] + m_.BanName[b]; }
    std::string sub(int k) const { return m_.KemuName[k]; }
    std::string tea(int t) const { return m_.TeaName[t]; }
    std::string day(int d) const { return kWeekdays[m_.DayToWeek[d]]; }
    std::string slot(int d, int pe) const { return day(d) + "第" + num(pe) + "节"; }
    // Period pe2 exists and lies in the same half-day as pe1.
    bool sameHalfDay(int pe1, int pe2) const { return pe2 >= 1 && pe2 <= ppd_ && noonOf(pe1) == noonOf(pe2); }
    void breach(const char* rule, int64_t count, std::string text) {
        out_.push_back({rule, count, std::move(text)});
    }

    // Minimum, maximum and exact number of lessons in one place.
    void limits(const char* rule, const std::string& who, const std::string& place, int32_t mn, int32_t mx,
                int32_t fx, int n) {
        const std::string head = who + "在" + place;
        const std::string tail = "节，实排" + num(n) + "节";
        // A bound of 0 or less means the condition is unset. The count is the distance from the
        // bound; for example, a minimum of 3 with 1 lesson counts 2. When the same place has both
        // a minimum and an exact number, one shortfall can be reported under each.
        if (mn > 0 && n < mn) breach(rule, mn - n, head + "至少排" + num(mn) + tail);
        if (mx > 0 && n > mx) breach(rule, n - mx, head + "至多排" + num(mx) + tail);
        if (fx > 0 && n != fx) breach(rule, std::abs(n - fx), head + "应排" + num(fx) + tail);
    }

    // Every class and subject combination is checked, taught or not. Day conditions are looked up
    // by weekday number w, while the counts are keyed by day ordinal d.
    void countConditions() {
        for (int b = 1; b <= B_; ++b)
            for (int k = 1; k <= K_; ++k) {
                const std::string who = cls(b) + sub(k);
                for (int d = 1; d <= days_; ++d) {
                    const int w = m_.DayToWeek[d];
                    limits("subject_count", who, day(d), c_.KeDayMin(b, k, w), c_.KeDayMax(b, k, w),
                           c_.KeDayFix(b, k, w), at(subjectIn_, Key4{b, k, 0, d}));
                }
                for (int pe = 1; pe <= ppd_; ++pe)
                    limits("subject_count", who, "各天第" + num(pe) + "节", c_.KeJieMin(b, k, pe),
                           c_.KeJieMax(b, k, pe), c_.KeJieFix(b, k, pe), at(subjectIn_, Key4{b, k, 1, pe}));
                for (int n = 1; n <= 3; ++n)
                    limits("subject_count", who, kHalfDays[n], c_.KeNoonMin(b, k, n), c_.KeNoonMax(b, k, n),
                           c_.KeNoonFix(b, k, n), at(subjectIn_, Key4{b, k, 2, n}));
            }
        // Teacher counts include both halves of split cells, just as the class counts do.
        for (int t = 1; t <= T_; ++t) {
            const std::string who = "教师" + tea(t);
            for (int d = 1; d <= days_; ++d) {
                const int w = m_.DayToWeek[d];
                limits("teacher_count", who, day(d), c_.TeaDayMin(t, w), c_.TeaDayMax(t, w), c_.TeaDayFix(t, w),
                       at(teacherIn_, Key3{t, 0, d}));
            }
            for (int pe = 1; pe <= ppd_; ++pe)
                limits("teacher_count", who, "各天第" + num(pe) + "节", c_.TeaJieMin(t, pe), c_.TeaJieMax(t, pe),
                       c_.TeaJieFix(t, pe), at(teacherIn_, Key3{t, 1, pe}));
            for (int n = 1; n <= 3; ++n)
                limits("teacher_count", who, kHalfDays[n], c_.TeaNoonMin(t, n), c_.TeaNoonMax(t, n),
                       c_.TeaNoonFix(t, n), at(teacherIn_, Key3{t, 2, n}));
        }
    }

    // Two teachers who must not teach at the same time; a pair named from both
    // sides counts once from each.
    void teacherPairs() {
        // A teacher index beyond TeaPair yields partner 0, which the range test below drops.
        // Storing each pair as (smaller, larger) merges a pair that is named from both sides.
        auto partner = [&](int t) { return t < static_cast<int>(c_.TeaPair.size()) ? c_.TeaPair[t] : 0; };
        std::set<std::pair<int, int>> pairs;
        for (int t = 1; t <= T_; ++t)
            if (const int u = partner(t); u >= 1 && u <= T_) pairs.insert({std::min(t, u), std::max(t, u)});
        for (auto [a, b] : pairs) {
            // For example, TeaPair[3]=5 and TeaPair[5]=3 give the single pair (3,5) with weight 2.
            // If only TeaPair[3]=5 is set, the weight is 1.
            const int weight = a == b ? 1 : (partner(a) == b) + (partner(b) == a);
            for (int d = 1; d <= days_; ++d)
                for (int pe = 1; pe <= ppd_; ++pe)
                    if (busy_.count({a, d, pe}) && busy_.count({b, d, pe}))
                        breach("teacher_pair", weight,
                               slot(d, pe) + "：教师" + tea(a) + "和" + tea(b) + "不能同时上课，却都有课");
        }
    }

    // The pair lists of the reader: A at odd, B at the following even index.
    static std::vector<std::pair<int, int>> pairsOf(const std::vector<int>& list) {
        std::vector<std::pair<int, int>> pairs;
        // Index 0 is skipped. A list of size 5 yields (list[1],list[2]) and (list[3],list[4]). An
        // unpaired last element and any pair with a non-positive id are ignored.
        for (std::size_t i = 1; i + 1 < list.size(); i += 2)
            if (list[i] > 0 && list[i + 1] > 0) pairs.emplace_back(list[i], list[i + 1]);
        return pairs;
    }

    // A must not stand directly before B in the same half-day of a class.
    void neighbours() {
        // Each entry of subjectAt_ is checked for every pair. A subject A at period pe is matched
        // with B at pe+1 only if both periods are in the same half-day. The count is the product:
        // 2 lessons of A and 1 of B give 2.
        for (auto [A, Bk] : pairsOf(c_.KemuNearPairs))
            for (const auto& [key, nA] : subjectAt_) {
                const auto [b, d, pe, k] = key;
                if (k != A || !sameHalfDay(pe, pe + 1)) continue;
                const int nB = at(subjectAt_, Key4{b, d, pe + 1, Bk});
                if (nB > 0)
                    breach("neighbour", static_cast<int64_t>(nA) * nB,
                           cls(b) + slot(d, pe) + "：" + sub(A) + "之后不能紧接着上" + sub(Bk));
            }
    }

    // A and B not on the same day of a class (lessons in the first position of a cell).
    void keptApart() {
        for (auto [A, Bk] : pairsOf(c_.KemuXorPairs)) {
            // Pairs naming a subject above K_ are skipped.
            if (A > K_ || Bk > K_) continue;
            for (int b = 1; b <= B_; ++b)
                for (int d = 1; d <= days_; ++d) {
                    // Only first-position lessons count here, so a cell split between A and B
                    // halves is not counted for the second half.
                    const int nA = at(firstOfDay_, Key3{b, d, A}), nB = at(firstOfDay_, Key3{b, d, Bk});
                    if (nA > 0 && nB > 0)
                        breach("kept_apart", static_cast<int64_t>(nA) * nB,
                               cls(b) + day(d) + "：" + sub(A) + "和" + sub(Bk) + "不能排在同一天");
                }
        }
    }

    // Shared rooms when subjects are bound to rooms, else the per-slot limit of a subject.
    void capacities() {
        // Keyed by room id when rooms are in use, otherwise by subject id. Only subjects with a
        // positive KemuMaxJie are entered.
        std::map<Key3, int> use;  // (room or subject, day, period)
        // Element 0 of RoomNum is unused, so valid room ids are 1..size-1. Lessons whose subject's
        // room falls outside that range are not counted.
        const int rooms = static_cast<int>(m_.RoomNum.size()) - 1;
        for (const Lesson& l : lessons_) {
            if (m_.UseRooms) {
                const int room = m_.KemuRoom[l.k];
                if (room >= 1 && room <= rooms) use[{room, l.d, l.pe}] += 1;
            } else if (m_.KemuMaxJie[l.k] > 0) {
                use[{l.k, l.d, l.pe}] += 1;
            }
        }
        for (const auto& [key, n] : use) {
            const auto [id, d, pe] = key;
            if (m_.UseRooms) {
                // For example, 2 rooms of size 1 hold 2 classes, so 3 lessons in that slot count
                // 1.
                const int capacity = m_.RoomNum[id] * m_.RoomSize[id];
                if (n > capacity)
                    breach("room", n - capacity,
                           slot(d, pe) + "：场室" + m_.RoomName[id] + "同时有" + num(n) + "个班使用，只能容纳" +
                               num(capacity) + "个班");
            } else if (n > m_.KemuMaxJie[id]) {
                breach("subject_limit", n - m_.KemuMaxJie[id],
                       slot(d, pe) + "：" + sub(id) + "同时有" + num(n) + "个班上课，最多" + num(m_.KemuMaxJie[id]) +
                           "个班");
            }
        }
    }

    void lunchBreak() {
        // Runs only in lunch mode 2, and only when both a morning and an afternoon exist. It
        // compares the last morning period (mor) with the first afternoon period (mor+1), using
        // first-position lessons only.
        if (modes_.lunch != 2 || m_.mor <= 0 || m_.aft <= 0) return;
        for (int t = 1; t <= T_; ++t)
            for (int d = 1; d <= days_; ++d)
                if (firstBusy_.count({t, d, m_.mor}) && firstBusy_.count({t, d, m_.mor + 1}))
                    breach("lunch", 1, "教师" + tea(t) + day(d) + "上午最后一节和下午第一节都有课");
    }

    // True if any first-position assignment of class b in that slot teaches subject k.
    bool firstIsSubject(int b, int d, int pe, int k) const {
        auto it = firstAt_.find({b, d, pe});
        if (it == firstAt_.end()) return false;
        return std::any_of(it->second.begin(), it->second.end(), [&](int r) { return m_.RenkeKe[r] == k; });
    }

    // Double periods: two or more lessons of a subject in a row within a half-day
    // count as one double.
    void doublePeriods() {
        // A set, so a class taught one subject by two teachers is checked only once for that
        // subject.
        std::set<std::pair<int, int>> taught;  // (class, subject) with an assignment
        for (int r = 0; r < m_.RenKeNum; ++r) taught.insert({m_.RenkeBan[r], m_.RenkeKe[r]});
        for (auto [b, k] : taught) {
            if (b < 1 || b > B_ || k < 1 || k > K_) continue;
            const int want = m_.KemuLianpai[k];
            int have = 0, singles = 0;
            for (int d = 1; d <= days_; ++d)
                for (int pe = 1; pe <= ppd_; ++pe) {
                    if (!firstIsSubject(b, d, pe, k)) continue;
                    // A run of lessons cannot cross a half-day. A run starts where there is a
                    // lesson after but none before. For example, lessons in periods 2, 3 and 4
                    // give have 1 and singles 0. An isolated lesson counts as a single.
                    const bool before = sameHalfDay(pe, pe - 1) && firstIsSubject(b, d, pe - 1, k);
                    const bool after = sameHalfDay(pe, pe + 1) && firstIsSubject(b, d, pe + 1, k);
                    if (after && !before) ++have;
                    if (!before && !after) ++singles;
                }
            const std::string who = cls(b) + sub(k);
            // Meeting want exactly always passes, and lian 3 also accepts more. A shortfall counts
            // the single lessons rather than the missing doubles, so want 2, have 1 and singles 3
            // counts 3, while no singles means no breach. An excess counts only under lian 2.
            if (have == want || (modes_.lian == 3 && have > want)) continue;
            if (have < want) {
                if (singles > 0)
                    breach("double_periods", singles,
                           who + "每周应有" + num(want) + "次连堂，只有" + num(have) + "次，" + num(singles) +
                               "节课没有连堂");
            } else if (modes_.lian == 2) {
                breach("double_periods", have - want, who + "连堂" + num(have) + "次，多于每周" + num(want) + "次");
            }
        }
        // With "尽量不连在一起": one assignment three periods in a row within a half-day.
        if (modes_.lian != 2 || ppd_ <= 2) return;
        for (int b = 1; b <= B_; ++b)
            for (int d = 1; d <= days_; ++d)
                for (int pe = 1; pe + 2 <= ppd_; ++pe) {
                    // noonOf rises with the period, so equal values at both ends mean all three
                    // periods share a half-day.
                    if (noonOf(pe) != noonOf(pe + 2)) continue;
                    // Gives the assignment only when the slot holds exactly one first-position
                    // assignment, and -1 otherwise.
                    auto only = [&](int p) {
                        auto it = firstAt_.find({b, d, p});
                        return it == firstAt_.end() || it->second.size() != 1 ? -1 : it->second.front();
                    };
                    const int r = only(pe);
                    // A run of four periods of one assignment is reported twice, starting at pe
                    // and at pe+1.
                    if (r >= 0 && only(pe + 1) == r && only(pe + 2) == r)
                        breach("triple", 1,
                               cls(b) + day(d) + "第" + num(pe) + "～" + num(pe + 2) + "节：" + sub(m_.RenkeKe[r]) +
                                   "(" + tea(m_.RenkeTea[r]) + ")连上3节");
                }
    }

    // Same pace in a grade (counted only when the run insisted on it): at the end
    // of every day the classes that have the subject differ by at most one lesson.
    void samePace() {
        if (modes_.jdyz != 2) return;
        for (int k = 1; k <= K_; ++k) {
            if (!m_.KemuJdyz[k]) continue;
            for (int g = 1; g <= m_.MaxJiID; ++g) {
                // A grade is skipped if it has no classes, or if its first class does not have the
                // subject, even when other classes do.
                if (m_.GradeClassCount[g] < 1) continue;
                const int first = m_.BanID(g, 1);
                if (first < 1 || m_.KemuJieshu(k, first) <= 0) continue;
                std::vector<int> classes;
                for (int i = 1; i <= m_.GradeClassCount[g]; ++i)
                    if (const int b = m_.BanID(g, i); b >= 1 && m_.KemuJieshu(k, b) > 0) classes.push_back(b);
                std::vector<int> sum(classes.size(), 0);
                for (int d = 1; d <= days_; ++d) {
                    // Sums are cumulative per class. The check stops at the first day where the
                    // spread exceeds 1, so each grade and subject gives at most one breach. For
                    // example, totals of 2 and 1 after Monday and 3 and 1 after Tuesday are
                    // reported at Tuesday.
                    for (std::size_t i = 0; i < classes.size(); ++i) sum[i] += at(subjectIn_, Key4{classes[i], k, 0, d});
                    const auto [lo, hi] = std::minmax_element(sum.begin(), sum.end());
                    if (*hi - *lo > 1) {
                        breach("same_pace", 1,
                               m_.JiName[g] + sub(k) + "各班进度不一致：到" + day(d) + "为止相差" + num(*hi - *lo) + "节");
                        break;
                    }
                }
            }
        }
    }

    // Every "一定排" slot of an assignment's subject in its class, or of its teacher, holds it.
    void mustSlots() {
        // Checks each assignment against every slot that is marked as must, either for its subject
        // in its class or for its teacher. held_ records either half. A teacher's must slot
        // therefore counts once for each of that teacher's assignments that does not stand there.
        for (int r = 0; r < m_.RenKeNum; ++r) {
            const int b = m_.RenkeBan[r], t = m_.RenkeTea[r], k = m_.RenkeKe[r];
            for (int d = 1; d <= days_; ++d)
                for (int pe = 1; pe <= ppd_; ++pe) {
                    const bool must = m_.TeshuKe(k, b, d, pe) == model::kMust || m_.TeshuTea(t, d, pe) == model::kMust;
                    if (must && !held_.count({r, d, pe}))
                        breach("must_slot", 1,
                               cls(b) + sub(k) + "(" + tea(t) + ")：" + slot(d, pe) + "为“一定排”，但没有排在这里");
                }
        }
    }

    // These references must outlive the Checker. checkStoredConditions keeps both as locals that
    // last until run returns.
    const model::SchoolModel& m_;
    const conditions::CustomConditions& c_;
    Modes modes_;
    int days_, ppd_, B_, K_, T_;
    std::vector<Lesson> lessons_;
    std::map<Key4, int> subjectIn_;  // (class, subject, place 0 day / 1 period / 2 half-day, x)
    std::map<Key3, int> teacherIn_;  // (teacher, place, x)
    std::set<Key3> busy_, firstBusy_;  // (teacher, day, period)
    std::map<Key4, int> subjectAt_;    // (class, day, period, subject), both positions
    std::set<Key3> held_;              // (assignment, day, period)
    std::map<Key3, int> firstOfDay_;   // (class, day, subject), first positions
    std::map<Key3, std::vector<int>> firstAt_;  // (class, day, period) -> assignments in the first position
    std::vector<ConditionBreach> out_;
};

}  // namespace

// The model is loaded before the conditions because LoadMyPaiOpt reads from it. The lessons are
// read last, into a Checker that already holds both.
std::vector<ConditionBreach> checkStoredConditions(store::Database& db) {
    model::SchoolModel m;
    model::actLoadTeaDataExecute(db, m, false);
    const conditions::CustomConditions c = conditions::LoadMyPaiOpt(db, m);
    Checker checker(m, c, readModes(db));
    checker.read(db);
    return checker.run();
}

}  // namespace karvela::timetable
