/*
 * Generates a sample school and writes it into a new data file. A size-dependent plan gives
 * periods, grades, subjects and shared rooms; makeSchool turns it into classes, teachers and
 * weekly assignments, and makeRules adds imposed restrictions. A Witness timetable that obeys
 * those restrictions is then built from units (combined, double, single and half lessons),
 * greedily with a repair step or, for tight samples, by an eviction search. Lessons no witness
 * could hold are taken out of the weekly amounts, further conditions are read off the witness, and
 * everything is written to the freshly created, locked file in one transaction.
 */
#include "sample/sample_school.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <tuple>

#include "engine/random.h"
#include "store/data_file.h"
#include "store/file_lock.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "store/school_rows.h"

namespace karvela::sample {

using engine::ceilDiv;
using engine::Rng;

namespace {

// ---- what a school is made of ------------------------------------------------

enum Room { kNoRoom = 0, kField = 1, kLab = 2 };

// One catalogue entry; room is a Room value indexing School::roomCap, and block sets how many
// neighbouring classes of a grade share one teacher of the subject.
struct SubjectDef {
    const char* name;
    const char* shortName;
    int lianpai;     // double periods wanted per class and week
    int room;        // shared room
    bool jdyz;       // same pace across a grade
    int block;       // classes per teacher
};

// Catalogue indices in the order of kCatalogue; kSubjectCount sizes the catalogue and the
// used-subject table in makeSchool.
enum Sub { YW, SX, YY, WL, HX, SW, DF, ZZ, LS, DL, KX, TY, YIN, MS, XX, XL, SF, TJ, kSubjectCount };

// Only 语文 wants a double period, only 数学 keeps the same pace across a grade, and only 体育 (the
// field) and 信息技术 (the lab) use a shared room.
const SubjectDef kCatalogue[kSubjectCount] = {
    {"语文", "语", 1, kNoRoom, false, 2},     {"数学", "数", 0, kNoRoom, true, 2},
    {"英语", "英", 0, kNoRoom, false, 2},     {"物理", "物", 0, kNoRoom, false, 3},
    {"化学", "化", 0, kNoRoom, false, 3},     {"生物", "生", 0, kNoRoom, false, 4},
    {"道德与法治", "道", 0, kNoRoom, false, 4}, {"思想政治", "政", 0, kNoRoom, false, 4},
    {"历史", "史", 0, kNoRoom, false, 4},     {"地理", "地", 0, kNoRoom, false, 4},
    {"科学", "科", 0, kNoRoom, false, 4},     {"体育", "体", 0, kField, false, 4},
    {"音乐", "音", 0, kNoRoom, false, 4},     {"美术", "美", 0, kNoRoom, false, 4},
    {"信息技术", "信", 0, kLab, false, 4},    {"心理健康", "心", 0, kNoRoom, false, 4},
    {"书法", "书", 0, kNoRoom, false, 4},     {"通用技术", "通", 0, kNoRoom, false, 4},
};

// Tenths per class and week: 60 is six periods, and 5 is a half period that shares one cell with
// another half period of the class.
struct GradeDef {
    const char* name;
    const char* classPrefix;
    std::vector<std::pair<int, int>> subjects;  // (subject, tenths per class)
};

// A slot closed for every class, weekday and period both 1-based; makeSchool marks it in fixedSlot
// and keeps its label for the stored row.
struct FixedDef {
    int weekday, period;
    const char* label;
};

// mor, aft and nig are periods per morning, afternoon and evening; fieldSize and labCount become
// the room capacities; neverTeachers is how many teachers get a closed half-day and teacherPairs
// how many teacher pairs may not teach at once.
struct Plan {
    int mor, aft, nig;
    int classesPerGrade;
    std::vector<GradeDef> grades;
    std::vector<FixedDef> fixed;
    int fieldSize, labCount;
    int neverTeachers, teacherPairs;
};

const std::vector<std::pair<int, int>> kJunior1 = {{YW, 60}, {SX, 50}, {YY, 50}, {DF, 20}, {LS, 20},
                                                    {DL, 20}, {SW, 20}, {TY, 30}, {YIN, 10}, {MS, 10},
                                                    {XX, 10}, {SF, 5},  {XL, 5}};
// The same as the first junior grade with 物理 added.
const std::vector<std::pair<int, int>> kJunior2 = {{YW, 60}, {SX, 50}, {YY, 50}, {WL, 30}, {DF, 20},
                                                    {LS, 20}, {DL, 20}, {SW, 20}, {TY, 30}, {YIN, 10},
                                                    {MS, 10}, {XX, 10}, {SF, 5},  {XL, 5}};
// Against the second junior grade: 化学 added, 数学 raised to six periods, and 地理, 生物 and 信息技术
// dropped.
const std::vector<std::pair<int, int>> kJunior3 = {{YW, 60}, {SX, 60}, {YY, 50}, {WL, 30}, {HX, 30},
                                                    {DF, 20}, {LS, 20}, {TY, 30}, {YIN, 10}, {MS, 10},
                                                    {SF, 5},  {XL, 5}};
const std::vector<std::pair<int, int>> kSenior = {{YW, 50}, {SX, 50}, {YY, 50}, {WL, 30}, {HX, 30},
                                                   {SW, 30}, {ZZ, 20}, {LS, 20}, {DL, 20}, {TY, 20},
                                                   {YIN, 10}, {MS, 10}, {XX, 10}, {XL, 5}, {TJ, 5}};

// Fields in Plan order. Small has one grade of four classes and 6 periods a day, Medium three
// grades of 10 classes and 8 periods, Large six grades of 16 classes and 9 periods including one
// evening period.
Plan planFor(SampleSize size) {
    switch (size) {
        case SampleSize::Small:
            return {3, 3, 0, 4,
                    {{"三年级", "三",
                      {{YW, 60}, {SX, 50}, {YY, 30}, {KX, 20}, {DF, 20}, {TY, 30}, {YIN, 10}, {MS, 10}, {XX, 10},
                       {SF, 5}, {XL, 5}}}},
                    {{5, 6, "班会"}},
                    2, 1, 2, 1};
        case SampleSize::Medium:
            return {4, 4, 0, 10,
                    {{"初一", "初一", kJunior1}, {"初二", "初二", kJunior2}, {"初三", "初三", kJunior3}},
                    {{5, 8, "班会"}},
                    6, 2, 6, 2};
        case SampleSize::Large:
            return {5, 3, 1, 16,
                    {{"初一", "初一", kJunior1},
                     {"初二", "初二", kJunior2},
                     {"初三", "初三", kJunior3},
                     {"高一", "高一", kSenior},
                     {"高二", "高二", kSenior},
                     {"高三", "高三", kSenior}},
                    {{1, 1, "升旗"}, {5, 8, "班会"}, {5, 9, "无课"}},
                    12, 4, 15, 3};
    }
    // Reached only by a value outside the three listed sizes, which gets an empty plan.
    return {};
}

// A tight school's week: every grade's amounts grow, ten tenths at a time and
// round the subjects in this order, until a class's lessons fill every slot
// open for them. A subject outside the three main ones stays at one lesson a
// day at most (no more lessons than days).
void fillTheWeek(Plan& plan, int days) {
    // Subjects not in this list, among them 体育, 信息技术 and the half-period subjects, never grow;
    // listed subjects a grade does not teach are skipped.
    static const int kGrowOrder[] = {DF, LS, DL, SW, KX, ZZ, WL, HX, MS, YIN, TJ, SX, YY, YW};
    // Lessons a class can hold in the week; Medium has 5 × 8 − 1 = 39.
    const int open = days * (plan.mor + plan.aft + plan.nig) - static_cast<int>(plan.fixed.size());
    for (GradeDef& g : plan.grades) {
        // Cells taken by a class's lessons: one per whole period and one per two half periods, an
        // odd half still taking a cell; 5 whole periods and 3 halves give 5 + 2 = 7.
        auto cells = [&] {
            int whole = 0, halves = 0;
            for (auto [sub, tenths] : g.subjects) {
                whole += tenths / 10;
                halves += tenths % 10 == 5 ? 1 : 0;
            }
            return whole + (halves + 1) / 2;
        };
        bool grew = true;
        // grew ends the loop after a round that raises nothing, so a grade whose listed subjects
        // are all capped stays below open.
        while (cells() < open && grew) {
            grew = false;
            for (int sub : kGrowOrder) {
                // Each raise adds exactly one cell, so a grade that starts below open ends either
                // at open or below it, never above.
                if (cells() >= open) break;
                for (auto& [have, tenths] : g.subjects) {
                    if (have != sub) continue;
                    const bool main = sub == SX || sub == YY || sub == YW;
                    // A half-period amount never grows, and a subject outside 语数英 stops at one
                    // lesson a day, 50 tenths on a five-day week; the break leaves that subject as
                    // it is and moves on in the order.
                    if (tenths % 10 != 0 || (!main && tenths + 10 > days * 10)) break;
                    tenths += 10;
                    grew = true;
                    break;
                }
            }
        }
    }
    // The teachers' "不排" slots are drawn from the witness instead.
    plan.neverTeachers = 0;
}

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马",
                                 "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许",
                                 "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋",
                                 "蔡", "余", "杜", "叶", "程", "苏", "魏", "吕", "丁", "任", "沈"};
const char* const kGivenNames[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
                                   "娟", "涛", "明", "超", "秀英", "霞", "平", "刚", "桂英", "华", "玉兰", "红",
                                   "建华", "文", "斌", "宇", "浩", "晨", "欣", "琳", "婷", "雪", "佳", "慧", "俊",
                                   "鹏", "晓东"};

// ---- the school being generated --------------------------------------------------

struct Assignment {
    // Teacher t teaches subject k to class b for tenths a week; heban is the combined-group
    // number, 0 for none, shared by the assignments taught as one lesson.
    int t, b, k, tenths, heban;
};

// Every per-id list keeps index 0 as a placeholder, so the counting methods subtract one. Slots J
// run from 1 to S = days × ppd, and the per-slot lists have S + 2 entries, so J + 1 can be looked
// up at J = S.
struct School {
    int days = 5, mor = 0, aft = 0, nig = 0, ppd = 0, S = 0;
    std::vector<std::string> gradeNames;          // [g]
    std::vector<std::string> classNames;          // [b]
    std::vector<int> classGrade;                  // [b]
    std::vector<int> subjectOfCatalogue;          // catalogue index -> kemuid (0 unused)
    std::vector<int> catalogueOfSubject;          // [k] -> catalogue index
    std::vector<std::string> teacherNames;        // [t]
    std::vector<int> teacherSubject;              // [t]
    std::vector<Assignment> assignments;
    int hebanCount = 0;
    std::vector<uint8_t> fixedSlot;               // [J] fixed for every class
    std::vector<std::string> fixedLabel;          // [J]
    std::vector<int> roomCap;                     // [room]
    std::vector<int> dayOf, noonOf;               // [J]
    std::vector<uint8_t> prevSameNoon, nextSameNoon;  // [J]

    int subjects() const { return static_cast<int>(catalogueOfSubject.size()) - 1; }
    int teachers() const { return static_cast<int>(teacherNames.size()) - 1; }
    int classes() const { return static_cast<int>(classNames.size()) - 1; }
    // With 8 periods a day, Wednesday period 2 is slot (3 − 1) × 8 + 2 = 18.
    int slotOf(int weekday, int period) const { return (weekday - 1) * ppd + period; }
};

// Imposed rules the witness obeys and the school then states as conditions.
struct Rules {
    std::vector<uint8_t> subjectNever;   // [k * (S + 1) + J]
    std::vector<uint8_t> teacherNever;   // [t * (S + 1) + J]
    // 0 for an unpaired teacher; a paired teacher may not teach in any slot where its partner
    // teaches.
    std::vector<int> partner;            // [t] teacher pair
    // An xor pair keeps its two subjects off the same day of a class; a near pair (A, B) forbids B
    // directly after A within one half-day.
    std::vector<std::pair<int, int>> xorPairs, nearPairs;  // subject ids
    std::vector<int> roomOf;             // [k]
    std::vector<int> lianpai;            // [k]
    std::vector<std::pair<int, int>> teacherPairs;
    std::vector<std::tuple<int, int, int>> teacherHalfDays;  // (t, weekday, half-day)
    // neverDayTeacher is 0 when no teacher has a closed weekday.
    int neverDayTeacher = 0, neverWeekday = 0;
};

// ---- the witness timetable ------------------------------------------------------

enum class UnitKind { Combined, Double, Single, HalfPair, LoneHalf };

// A piece placed at one slot J: Combined puts each member at J, Double takes J and J + 1, HalfPair
// puts a in the first half and a2 in the second half of one cell, and LoneHalf puts a in the first
// half alone; lower order values are placed first.
struct Unit {
    Unit(UnitKind k, int first = -1, int second = -1, int sortKey = 0) : kind(k), a(first), a2(second), order(sortKey) {}
    UnitKind kind;
    int a, a2;                 // assignments (a2: the second half of a pair)
    std::vector<int> members;  // combined: the member assignments
    int order;                 // sort key: harder first
};

// A timetable kept in flat tables indexed by id × (S + 1) + J: cellFirst_ and cellSecond_ hold the
// assignment in each half of a class's cell (-1 none), cellFull_ marks a whole period, busy1_ and
// busy2_ a teacher's two halves, and roomUse_ and dayCount_ the counts that allowed() checks
// against roomCap and dayCap_. After construction putLesson and removeLesson are the only writers
// of these tables and keep them in step.
class Witness {
public:
    Witness(const School& s, const Rules& rules) : s_(s), rules_(rules) {
        const int B = s.classes(), T = s.teachers(), K = s.subjects();
        cellFirst_.assign(static_cast<std::size_t>(B + 1) * (s.S + 1), -1);
        cellSecond_ = cellFirst_;
        cellFull_.assign(cellFirst_.size(), 0);
        movable_.assign(cellFirst_.size(), 0);
        busy1_.assign(static_cast<std::size_t>(T + 1) * (s.S + 1), 0);
        busy2_ = busy1_;
        roomUse_.assign(static_cast<std::size_t>(3) * (s.S + 1), 0);
        dayCount_.assign(static_cast<std::size_t>(B + 1) * (K + 1) * (s.days + 1), 0);
        dayCap_.assign(static_cast<std::size_t>(B + 1) * (K + 1), 0);
        for (const Assignment& a : s.assignments) {
            // Daily cap of a subject per class: ceil(tenths / (10 × days)), at least 1, plus one
            // when the subject wants double periods; 60 tenths over 5 days gives 2, and 语文 gets 3.
            const int extra = rules.lianpai[a.k] > 0 ? 1 : 0;
            dayCap_[a.b * (K + 1) + a.k] =
                std::max(1, static_cast<int>(ceilDiv(a.tenths, 10 * s.days))) + extra;
        }
        // Each teacher's classes, each listed once, so the eviction search scans only those cells
        // for the teacher's lessons.
        teacherClasses_.assign(T + 1, {});
        for (const Assignment& a : s.assignments) {
            std::vector<int>& list = teacherClasses_[a.t];
            if (std::find(list.begin(), list.end(), a.b) == list.end()) list.push_back(a.b);
        }
    }

    // Places the units in order; returns the units that found no place.
    std::vector<const Unit*> build(const std::vector<Unit>& units, Rng& rng) {
        std::vector<const Unit*> dropped;
        std::vector<int> candidates;
        for (const Unit& u : units) {
            candidates.clear();
            // Every slot where the unit fits is a candidate, and one is picked uniformly at
            // random.
            for (int J = 1; J <= s_.S; ++J)
                if (fits(u, J)) candidates.push_back(J);
            if (!candidates.empty()) {
                put(u, candidates[rng.below(candidates.size())]);
                continue;
            }
            // Only a single lesson gets a repair attempt; any other unit with no fitting slot is
            // dropped at once.
            if (u.kind == UnitKind::Single && repair(u.a, rng)) continue;
            dropped.push_back(&u);
        }
        return dropped;
    }

    // Tight samples: places every unit, evicting the units in the way when none
    // fits (min-conflicts with a tabu list). A unit goes to a slot where it fits
    // or, failing that, to the open slot whose units in the way weigh least
    // (ties at random, now and then any open slot); those go back into the
    // queue and may not return to the slot they left for a few steps. Returns
    // the units still unplaced when the budget runs out.
    std::vector<const Unit*> buildByEviction(const std::vector<Unit>& units, Rng& rng) {
        const int n = static_cast<int>(units.size()), S = s_.S;
        units_ = &units;
        unitAt_.assign(cellFirst_.size(), -1);
        slotOfUnit_.assign(n, 0);
        // The step until which slot J carries a penalty for unit ui.
        std::vector<int64_t> tabuUntil(static_cast<std::size_t>(n) * (S + 1), 0);
        std::deque<int> queue;
        for (int i = 0; i < n; ++i) queue.push_back(i);
        std::vector<int> fitting, inWay;
        // The step budget grows with the unit count: 1000 units allow 60 × 1000 + 20000 = 80000
        // steps.
        const int64_t budget = 60LL * n + 20000;
        for (int64_t step = 1; step <= budget && !queue.empty(); ++step) {
            // A first-in, first-out queue; evicted and put-back units join its end.
            const int ui = queue.front();
            queue.pop_front();
            const Unit& u = units[ui];
            fitting.clear();
            for (int J = 1; J <= S; ++J)
                if (open(u, J) && fits(u, J)) fitting.push_back(J);
            if (!fitting.empty()) {
                placeUnit(ui, fitting[rng.below(fitting.size())]);
                continue;
            }
            // One step in 20 ignores the units in the way, so only the tabu penalty tells the open
            // slots apart.
            const bool walk = rng.below(20) == 0;
            int bestJ = 0, ties = 0;
            int64_t bestCost = INT64_MAX;
            for (int J = 1; J <= S; ++J) {
                if (!open(u, J)) continue;
                int64_t cost = 0;
                if (!walk) {
                    unitsInTheWay(u, J, inWay);
                    for (int v : inWay) cost += weight(units[v]);
                }
                // A tabu slot costs 1000 extra, far above the weights of the few units usually in
                // the way, so it is chosen mainly when every open slot is tabu.
                if (tabuUntil[static_cast<std::size_t>(ui) * (S + 1) + J] > step) cost += 1000;
                if (cost < bestCost) {
                    bestCost = cost;
                    bestJ = J;
                    ties = 1;
                } else if (cost == bestCost && rng.below(++ties) == 0) {
                    bestJ = J;
                }
            }
            // The unit is not pushed back into the queue, so it ends unplaced.
            if (bestJ == 0) continue;  // no open slot at all: dropped
            unitsInTheWay(u, bestJ, inWay);
            // The slot each evicted unit left, kept both to restore it and to make that slot tabu
            // for it.
            std::vector<int> left(inWay.size());
            for (std::size_t i = 0; i < inWay.size(); ++i) {
                left[i] = slotOfUnit_[inWay[i]];
                takeUnit(inWay[i]);
            }
            if (!fits(u, bestJ)) {
                // Something in the way was missed: put everything back.
                for (std::size_t i = inWay.size(); i-- > 0;) placeUnit(inWay[i], left[i]);
                // The unit's chosen slot becomes tabu for it for 50 steps before it goes back into
                // the queue.
                tabuUntil[static_cast<std::size_t>(ui) * (S + 1) + bestJ] = step + 50;
                queue.push_back(ui);
                continue;
            }
            placeUnit(ui, bestJ);
            for (std::size_t i = 0; i < inWay.size(); ++i) {
                // Each evicted unit may not return to the slot it left for 5 to 14 steps.
                tabuUntil[static_cast<std::size_t>(inWay[i]) * (S + 1) + left[i]] =
                    step + 5 + static_cast<int64_t>(rng.below(10));
                queue.push_back(inWay[i]);
            }
        }
        // The units still showing slot 0, in unit order.
        std::vector<const Unit*> dropped;
        for (int i = 0; i < n; ++i)
            if (slotOfUnit_[i] == 0) dropped.push_back(&units[i]);
        return dropped;
    }

    // Either half counts, so a teacher with a half period at J is busy there.
    bool teacherBusy(int t, int J) const { return busy1_[tidx(t, J)] || busy2_[tidx(t, J)]; }

    // The lessons as rows of kechenbd (assignment indices, slots).
    struct Cell {
        int first, second;
        bool full;
    };
    // first is the whole-period or first-half assignment, second the second-half one, -1 where
    // none.
    Cell cell(int b, int J) const {
        const std::size_t i = idx(b, J);
        return {cellFirst_[i], cellSecond_[i], cellFull_[i] != 0};
    }

private:
    // Rows of S + 1 entries with slot 0 unused.
    std::size_t idx(int b, int J) const { return static_cast<std::size_t>(b) * (s_.S + 1) + J; }
    std::size_t tidx(int t, int J) const { return static_cast<std::size_t>(t) * (s_.S + 1) + J; }
    int& dayCount(int b, int k, int d) {
        return dayCount_[(static_cast<std::size_t>(b) * (s_.subjects() + 1) + k) * (s_.days + 1) + d];
    }
    // A cell with either half taken is not empty, so a half period keeps a whole lesson out.
    bool empty(int b, int J) const { return cellFirst_[idx(b, J)] < 0 && cellSecond_[idx(b, J)] < 0; }
    void subjectsAt(int b, int J, int out[2]) const {
        const int a = cellFirst_[idx(b, J)], a2 = cellSecond_[idx(b, J)];
        // 0 stands for no subject, since subject ids start at 1.
        out[0] = a >= 0 ? s_.assignments[a].k : 0;
        out[1] = a2 >= 0 ? s_.assignments[a2].k : 0;
    }

    // Whether assignment a may take position pos (0 whole, 1 first, 2 second)
    // of its class at J; `ignore` is the partner slot of a double period.
    bool allowed(int a, int J, int pos, int ignore, int roomNeed) {
        const Assignment& as = s_.assignments[a];
        const int b = as.b, t = as.t, k = as.k, S = s_.S;
        if (s_.fixedSlot[J]) return false;
        if (rules_.subjectNever[static_cast<std::size_t>(k) * (S + 1) + J]) return false;
        if (rules_.teacherNever[tidx(t, J)]) return false;
        // A whole period needs both of the teacher's halves free, a first half only busy1_, a
        // second half only busy2_.
        if ((pos != 2 && busy1_[tidx(t, J)]) || (pos != 1 && busy2_[tidx(t, J)])) return false;
        const int u = rules_.partner[t];
        if (u && (busy1_[tidx(u, J)] || busy2_[tidx(u, J)])) return false;
        const int room = rules_.roomOf[k];
        // roomNeed is how many places the placement takes at once, the member count for a combined
        // lesson.
        if (room && roomUse_[static_cast<std::size_t>(room) * (S + 1) + J] + roomNeed > s_.roomCap[room]) return false;
        const int d = s_.dayOf[J];
        if (dayCount(b, k, d) + 1 > dayCap_[b * (s_.subjects() + 1) + k]) return false;
        for (auto [x, y] : rules_.xorPairs) {
            const int other = k == x ? y : (k == y ? x : 0);
            // A subject of an xor pair is refused on any day the class already has the other one.
            if (other && dayCount(b, other, d) > 0) return false;
        }
        int around[2];
        // The other slot of a double is skipped as a neighbour, so the double's own second lesson
        // does not count as the same subject next to itself.
        if (s_.prevSameNoon[J] && J - 1 != ignore) {
            subjectsAt(b, J - 1, around);
            for (int s2 : around) {
                if (!s2) continue;
                if (s2 == k) return false;
                for (auto [A, Bk] : rules_.nearPairs)
                    if (A == s2 && Bk == k) return false;
            }
        }
        if (s_.nextSameNoon[J] && J + 1 != ignore) {
            subjectsAt(b, J + 1, around);
            for (int s2 : around) {
                if (!s2) continue;
                if (s2 == k) return false;
                for (auto [A, Bk] : rules_.nearPairs)
                    if (A == k && Bk == s2) return false;
            }
        }
        return true;
    }

    // Records lesson a at (class, J, pos) in the cell, the teacher's halves, the room use and the
    // day count; movable marks the lessons repair() may move.
    void putLesson(int a, int J, int pos, bool movable) {
        const Assignment& as = s_.assignments[a];
        const std::size_t i = idx(as.b, J);
        if (pos == 0) {
            cellFirst_[i] = a;
            cellFull_[i] = 1;
            busy1_[tidx(as.t, J)] = 1;
            busy2_[tidx(as.t, J)] = 1;
        } else if (pos == 1) {
            cellFirst_[i] = a;
            busy1_[tidx(as.t, J)] = 1;
        } else {
            cellSecond_[i] = a;
            busy2_[tidx(as.t, J)] = 1;
        }
        movable_[i] = movable ? 1 : 0;
        if (rules_.roomOf[as.k]) roomUse_[static_cast<std::size_t>(rules_.roomOf[as.k]) * (s_.S + 1) + J] += 1;
        dayCount(as.b, as.k, s_.dayOf[J]) += 1;
    }
    // The inverse of putLesson for the same (a, J, pos); the counts stay right only when the
    // position matches the one used to put it.
    void removeLesson(int a, int J, int pos) {
        const Assignment& as = s_.assignments[a];
        const std::size_t i = idx(as.b, J);
        if (pos == 0) {
            cellFirst_[i] = -1;
            cellFull_[i] = 0;
            busy1_[tidx(as.t, J)] = 0;
            busy2_[tidx(as.t, J)] = 0;
        } else if (pos == 1) {
            cellFirst_[i] = -1;
            busy1_[tidx(as.t, J)] = 0;
        } else {
            cellSecond_[i] = -1;
            busy2_[tidx(as.t, J)] = 0;
        }
        movable_[i] = 0;
        if (rules_.roomOf[as.k]) roomUse_[static_cast<std::size_t>(rules_.roomOf[as.k]) * (s_.S + 1) + J] -= 1;
        dayCount(as.b, as.k, s_.dayOf[J]) -= 1;
    }

    bool fits(const Unit& u, int J) {
        switch (u.kind) {
            // A lone half, like a single lesson, needs the whole cell empty, though it takes only
            // the first half.
            case UnitKind::Single: return empty(s_.assignments[u.a].b, J) && allowed(u.a, J, 0, 0, 1);
            case UnitKind::LoneHalf: return empty(s_.assignments[u.a].b, J) && allowed(u.a, J, 1, 0, 1);
            case UnitKind::Combined: {
                const int n = static_cast<int>(u.members.size());
                for (int m : u.members)
                    if (!empty(s_.assignments[m].b, J) || !allowed(m, J, 0, 0, n)) return false;
                return true;
            }
            case UnitKind::Double: {
                const int b = s_.assignments[u.a].b;
                if (!s_.nextSameNoon[J] || !empty(b, J) || !empty(b, J + 1)) return false;
                if (!allowed(u.a, J, 0, J + 1, 1)) return false;
                // The first lesson is put in for a moment so the check at J + 1 counts it toward
                // the daily cap and the neighbour rules, then taken out; fits leaves the tables as
                // it found them.
                putLesson(u.a, J, 0, false);
                const bool ok = allowed(u.a, J + 1, 0, J, 1);
                removeLesson(u.a, J, 0);
                return ok;
            }
            case UnitKind::HalfPair: {
                const int b = s_.assignments[u.a].b;
                if (!empty(b, J) || !allowed(u.a, J, 1, 0, 1)) return false;
                // The first half is put in for a moment so a2 is checked against the raised day
                // counts and the teacher halves, then removed again.
                putLesson(u.a, J, 1, false);
                const bool ok = allowed(u.a2, J, 2, 0, 1);
                removeLesson(u.a, J, 1);
                return ok;
            }
        }
        return false;
    }

    // Only single lessons are marked movable, so repair() never moves part of a double, a half
    // pair or a combined lesson.
    void put(const Unit& u, int J) {
        switch (u.kind) {
            case UnitKind::Single: putLesson(u.a, J, 0, true); break;
            case UnitKind::LoneHalf: putLesson(u.a, J, 1, false); break;
            case UnitKind::Combined:
                for (int m : u.members) putLesson(m, J, 0, false);
                break;
            case UnitKind::Double:
                putLesson(u.a, J, 0, false);
                putLesson(u.a, J + 1, 0, false);
                break;
            case UnitKind::HalfPair:
                putLesson(u.a, J, 1, false);
                putLesson(u.a2, J, 2, false);
                break;
        }
    }

    // ---- the eviction search of tight samples ----

    // The lessons of unit u at slot J: f(assignment, slot, position).
    template <typename F>
    static void forParts(const Unit& u, int J, F&& f) {
        switch (u.kind) {
            case UnitKind::Single: f(u.a, J, 0); break;
            case UnitKind::LoneHalf: f(u.a, J, 1); break;
            case UnitKind::Combined:
                for (int m : u.members) f(m, J, 0);
                break;
            case UnitKind::Double:
                f(u.a, J, 0);
                f(u.a, J + 1, 0);
                break;
            case UnitKind::HalfPair:
                f(u.a, J, 1);
                f(u.a2, J, 2);
                break;
        }
    }
    // Eviction cost: a combined lesson weighs 3, a double 2, any other unit 1.
    static int64_t weight(const Unit& u) {
        return u.kind == UnitKind::Combined ? 3 : u.kind == UnitKind::Double ? 2 : 1;
    }
    // Whether u may stand at J at all: no fixed period, no "不排" of its
    // subject or teacher, a double within one half-day.
    bool open(const Unit& u, int J) const {
        if (u.kind == UnitKind::Double && !s_.nextSameNoon[J]) return false;
        bool ok = true;
        forParts(u, J, [&](int a, int Jx, int) {
            const Assignment& as = s_.assignments[a];
            // Jx > S catches a double whose second slot would run past the week.
            if (Jx > s_.S || s_.fixedSlot[Jx] || rules_.subjectNever[static_cast<std::size_t>(as.k) * (s_.S + 1) + Jx] ||
                rules_.teacherNever[tidx(as.t, Jx)])
                ok = false;
        });
        return ok;
    }
    // Records the unit at each of its cells so unitsInTheWay can name it; takeUnit undoes both the
    // lessons and these records.
    void placeUnit(int ui, int J) {
        const Unit& u = (*units_)[ui];
        put(u, J);
        forParts(u, J, [&](int a, int Jx, int) { unitAt_[idx(s_.assignments[a].b, Jx)] = ui; });
        slotOfUnit_[ui] = J;
    }
    void takeUnit(int ui) {
        const Unit& u = (*units_)[ui];
        const int J = slotOfUnit_[ui];
        forParts(u, J, [&](int a, int Jx, int pos) {
            removeLesson(a, Jx, pos);
            unitAt_[idx(s_.assignments[a].b, Jx)] = -1;
        });
        slotOfUnit_[ui] = 0;
    }
    // The placed units that keep u from standing at J (J open for u): the
    // occupants of its cells, the lessons of its teachers and their partners,
    // lessons over a daily limit, subjects kept apart or not allowed next to it,
    // and room users beyond the room's capacity.
    void unitsInTheWay(const Unit& u, int J, std::vector<int>& out) const {
        out.clear();
        auto add = [&](int v) {
            // Ignores -1 and units already listed, so each unit appears at most once.
            if (v >= 0 && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
        };
        const int K = s_.subjects(), ppd = s_.ppd;
        // Whether (b, Jx) is one of u's own cells, such as the second slot of its double, which is
        // then not treated as a neighbour.
        auto own = [&](int b, int Jx) {
            bool mine = false;
            forParts(u, J, [&](int a, int Jy, int) { mine = mine || (s_.assignments[a].b == b && Jy == Jx); });
            return mine;
        };
        // Adds every unit holding subject k in class b on day d, used when a daily cap or an xor
        // pair would be broken.
        auto unitsOfSubjectOnDay = [&](int b, int k, int d) {
            for (int J2 = (d - 1) * ppd + 1; J2 <= d * ppd; ++J2) {
                int here[2];
                subjectsAt(b, J2, here);
                if (here[0] == k || here[1] == k) add(unitAt_[idx(b, J2)]);
            }
        };
        forParts(u, J, [&](int a, int Jx, int) {
            const Assignment& as = s_.assignments[a];
            const int b = as.b, k = as.k, d = s_.dayOf[Jx];
            add(unitAt_[idx(b, Jx)]);
            // A partner's lessons block the slot just as the teacher's own do.
            for (int t : {as.t, rules_.partner[as.t]}) {
                if (!t) continue;
                for (int b2 : teacherClasses_[t]) {
                    const std::size_t i = idx(b2, Jx);
                    if ((cellFirst_[i] >= 0 && s_.assignments[cellFirst_[i]].t == t) ||
                        (cellSecond_[i] >= 0 && s_.assignments[cellSecond_[i]].t == t))
                        add(unitAt_[i]);
                }
            }
            int mine = 0;
            forParts(u, J, [&](int a2, int Jy, int) {
                mine += s_.assignments[a2].b == b && s_.assignments[a2].k == k && s_.dayOf[Jy] == d;
            });
            // mine counts u's own lessons of this subject on the day, so both lessons of a double
            // count toward the cap.
            if (dayCount_[(static_cast<std::size_t>(b) * (K + 1) + k) * (s_.days + 1) + d] + mine >
                dayCap_[b * (K + 1) + k])
                unitsOfSubjectOnDay(b, k, d);
            for (auto [x, y] : rules_.xorPairs) {
                const int other = k == x ? y : (k == y ? x : 0);
                if (other) unitsOfSubjectOnDay(b, other, d);
            }
            int around[2];
            if (s_.prevSameNoon[Jx] && !own(b, Jx - 1)) {
                subjectsAt(b, Jx - 1, around);
                for (int s2 : around)
                    if (s2 && (s2 == k || std::find(rules_.nearPairs.begin(), rules_.nearPairs.end(),
                                                    std::pair<int, int>{s2, k}) != rules_.nearPairs.end()))
                        add(unitAt_[idx(b, Jx - 1)]);
            }
            if (s_.nextSameNoon[Jx] && !own(b, Jx + 1)) {
                subjectsAt(b, Jx + 1, around);
                for (int s2 : around)
                    if (s2 && (s2 == k || std::find(rules_.nearPairs.begin(), rules_.nearPairs.end(),
                                                    std::pair<int, int>{k, s2}) != rules_.nearPairs.end()))
                        add(unitAt_[idx(b, Jx + 1)]);
            }
        });
        // Rooms: free as many places as u needs beyond what is already going.
        const int room = rules_.roomOf[s_.assignments[u.kind == UnitKind::Combined ? u.members[0] : u.a].k];
        if (!room) return;
        const int last = u.kind == UnitKind::Double ? J + 1 : J;
        for (int Jx = J; Jx <= last; ++Jx) {
            int need = 0;
            forParts(u, J, [&](int a, int Jy, int) { need += Jy == Jx && rules_.roomOf[s_.assignments[a].k] == room; });
            int used = roomUse_[static_cast<std::size_t>(room) * (s_.S + 1) + Jx];
            auto roomLessons = [&](int b) {
                int here[2], n = 0;
                subjectsAt(b, Jx, here);
                for (int k2 : here) n += k2 && rules_.roomOf[k2] == room;
                return n;
            };
            for (int b = 1; b <= s_.classes(); ++b)
                if (std::find(out.begin(), out.end(), unitAt_[idx(b, Jx)]) != out.end()) used -= roomLessons(b);
            // Then the other room users are evicted in class order, lowest class first, until u's
            // need fits the capacity.
            for (int b = 1; b <= s_.classes() && used + need > s_.roomCap[room]; ++b) {
                const int v = unitAt_[idx(b, Jx)];
                if (v < 0 || roomLessons(b) == 0 || std::find(out.begin(), out.end(), v) != out.end()) continue;
                add(v);
                // Only the evicted unit's parts at Jx free places in this slot.
                forParts((*units_)[v], slotOfUnit_[v], [&](int a, int Jy, int) {
                    used -= Jy == Jx && rules_.roomOf[s_.assignments[a].k] == room;
                });
            }
        }
    }

    // A single lesson with no free slot: free one by moving a single lesson of
    // its teacher, or of its class, somewhere else.
    bool repair(int a, Rng& rng) {
        const Assignment& as = s_.assignments[a];
        const int S = s_.S;
        // Slots are scanned from a random start, wrapping round once.
        const int start = static_cast<int>(rng.below(S));
        for (int step = 0; step < S; ++step) {
            const int J = 1 + (start + step) % S;
            if (s_.fixedSlot[J]) continue;
            // The blocking lesson: the teacher's lesson elsewhere, or the class's own.
            int blocker = -1;
            // With the class's cell empty, the obstacle sought is the teacher's movable whole
            // lesson in another class; otherwise it is the class's own movable lesson at J.
            if (empty(as.b, J)) {
                for (int b2 = 1; b2 <= s_.classes() && blocker < 0; ++b2) {
                    const std::size_t i = idx(b2, J);
                    if (cellFull_[i] && movable_[i] && s_.assignments[cellFirst_[i]].t == as.t) blocker = cellFirst_[i];
                }
            } else {
                const std::size_t i = idx(as.b, J);
                if (cellFull_[i] && movable_[i]) blocker = cellFirst_[i];
            }
            if (blocker < 0) continue;
            // The blocker is lifted, a is tried at J, and the blocker is moved to another empty
            // allowed slot of its class; if either step fails, both return to how they were and
            // the next slot is tried.
            removeLesson(blocker, J, 0);
            if (empty(as.b, J) && allowed(a, J, 0, 0, 1)) {
                putLesson(a, J, 0, true);
                const int bb = s_.assignments[blocker].b;
                for (int step2 = 0; step2 < S; ++step2) {
                    const int J2 = 1 + (start + step2) % S;
                    if (J2 == J || !empty(bb, J2) || !allowed(blocker, J2, 0, 0, 1)) continue;
                    putLesson(blocker, J2, 0, true);
                    return true;
                }
                removeLesson(a, J, 0);
            }
            putLesson(blocker, J, 0, true);
        }
        return false;
    }

    const School& s_;
    const Rules& rules_;
    std::vector<int> cellFirst_, cellSecond_;
    std::vector<uint8_t> cellFull_, movable_;
    std::vector<uint8_t> busy1_, busy2_;
    std::vector<int> roomUse_, dayCount_, dayCap_;
    // The eviction search: the units, the unit at each cell (-1 none), the slot
    // of each unit (0 unplaced) and the classes of each teacher.
    const std::vector<Unit>* units_ = nullptr;
    std::vector<int> unitAt_, slotOfUnit_;
    std::vector<std::vector<int>> teacherClasses_;
};

// ---- generation ----------------------------------------------------------------

School makeSchool(const Plan& plan, Rng& rng, bool tight) {
    School s;
    s.mor = plan.mor;
    s.aft = plan.aft;
    s.nig = plan.nig;
    s.ppd = plan.mor + plan.aft + plan.nig;
    // Large has 9 periods a day, so S = 45.
    s.S = s.days * s.ppd;
    s.dayOf.assign(s.S + 2, 0);
    s.noonOf.assign(s.S + 2, 0);
    s.prevSameNoon.assign(s.S + 2, 0);
    s.nextSameNoon.assign(s.S + 2, 0);
    for (int J = 1; J <= s.S; ++J) {
        s.dayOf[J] = (J - 1) / s.ppd + 1;
        const int p = J - (s.dayOf[J] - 1) * s.ppd;
        // 1 morning, 2 afternoon, 3 evening; with 5 + 3 + 1 periods, period 6 is afternoon and
        // period 9 evening.
        s.noonOf[J] = p <= s.mor ? 1 : (p <= s.mor + s.aft ? 2 : 3);
    }
    for (int J = 1; J <= s.S; ++J) {
        // Neighbours count only within one day and one half-day, so the last morning period and
        // the first afternoon period are never adjacent.
        s.prevSameNoon[J] = J > 1 && s.dayOf[J - 1] == s.dayOf[J] && s.noonOf[J - 1] == s.noonOf[J];
        s.nextSameNoon[J] = J < s.S && s.dayOf[J + 1] == s.dayOf[J] && s.noonOf[J + 1] == s.noonOf[J];
    }
    s.fixedSlot.assign(s.S + 2, 0);
    s.fixedLabel.assign(s.S + 2, "");
    for (const FixedDef& f : plan.fixed) {
        s.fixedSlot[s.slotOf(f.weekday, f.period)] = 1;
        s.fixedLabel[s.slotOf(f.weekday, f.period)] = f.label;
    }
    // Indexed by Room: kField gets fieldSize and kLab labCount, index 0 unused.
    s.roomCap = {0, plan.fieldSize, plan.labCount};

    // Subjects in catalogue order, as far as the school has them.
    std::array<bool, kSubjectCount> used{};
    // Subjects get ids 1..K in catalogue order, only those some grade teaches; subjectOfCatalogue
    // stays 0 for the rest.
    for (const GradeDef& g : plan.grades)
        for (auto [sub, tenths] : g.subjects) used[sub] = true;
    s.subjectOfCatalogue.assign(kSubjectCount, 0);
    s.catalogueOfSubject.assign(1, -1);
    for (int i = 0; i < kSubjectCount; ++i)
        if (used[i]) {
            s.catalogueOfSubject.push_back(i);
            s.subjectOfCatalogue[i] = static_cast<int>(s.catalogueOfSubject.size()) - 1;
        }

    // Unique teacher names drawn from common surnames and given names.
    std::vector<std::string> names;
    // 50 surnames times 40 given names give 2000 distinct names.
    for (const char* sur : kSurnames)
        for (const char* given : kGivenNames) names.push_back(std::string(sur) + given);
    // A Fisher–Yates shuffle driven by the seeded generator, so the same seed gives the same name
    // order.
    for (std::size_t i = names.size(); i > 1; --i) std::swap(names[i - 1], names[rng.below(i)]);
    std::size_t nextName = 0;

    s.gradeNames.assign(1, "");
    s.classNames.assign(1, "");
    s.classGrade.assign(1, 0);
    s.teacherNames.assign(1, "");
    s.teacherSubject.assign(1, 0);
    for (const GradeDef& g : plan.grades) {
        s.gradeNames.push_back(g.name);
        const int grade = static_cast<int>(s.gradeNames.size()) - 1;
        const int firstClass = s.classes() + 1;
        for (int i = 1; i <= plan.classesPerGrade; ++i) {
            s.classNames.push_back(std::string(g.classPrefix) + "(" + std::to_string(i) + ")班");
            s.classGrade.push_back(grade);
        }
        for (auto [sub, tenths] : g.subjects) {
            const int k = s.subjectOfCatalogue[sub];
            const int block = kCatalogue[sub].block;
            // Consecutive blocks of classes; a lone class left over joins the last block.
            std::vector<std::pair<int, int>> blocks;
            // 10 classes in blocks of 4 give 0–4, 4–8 and 8–10; with 9 classes the leftover 8–9
            // joins the last block, giving 0–4 and 4–9.
            for (int i = 0; i < plan.classesPerGrade; i += block)
                blocks.emplace_back(i, std::min(i + block, plan.classesPerGrade));
            if (blocks.size() > 1 && blocks.back().second - blocks.back().first == 1) {
                blocks[blocks.size() - 2].second = blocks.back().second;
                blocks.pop_back();
            }
            for (auto [from, to] : blocks) {
                // Each block gets a new teacher; past the 2000 names the modulo reuses them.
                s.teacherNames.push_back(names[nextName++ % names.size()]);
                s.teacherSubject.push_back(k);
                const int t = s.teachers();
                for (int i = from; i < to; ++i) s.assignments.push_back({t, firstClass + i, k, tenths, 0});
            }
        }
        // 体育 of the grade's first two classes is one combined lesson (in a tight
        // school, of every two neighbouring classes).
        const int pe = s.subjectOfCatalogue[TY];
        // Tight: classes 1–2, 3–4 and so on of the grade; otherwise only the first two classes.
        const int pairs = tight ? plan.classesPerGrade / 2 : 1;
        for (int i = 0; i < pairs; ++i) {
            const int first = firstClass + 2 * i;
            std::vector<Assignment*> members;
            for (Assignment& a : s.assignments)
                if (a.k == pe && (a.b == first || a.b == first + 1)) members.push_back(&a);
            // A pair is combined only when both classes have 体育 from one teacher and a whole
            // number of periods; the group number is counted across the whole school.
            if (members.size() == 2 && members[0]->t == members[1]->t && members[0]->tenths % 10 == 0) {
                ++s.hebanCount;
                for (Assignment* a : members) a->heban = s.hebanCount;
            }
        }
    }
    return s;
}

Rules makeRules(const School& s, const Plan& plan, Rng& rng, bool tight) {
    Rules r;
    const int K = s.subjects(), T = s.teachers(), S = s.S;
    r.subjectNever.assign(static_cast<std::size_t>(K + 1) * (S + 1), 0);
    r.teacherNever.assign(static_cast<std::size_t>(T + 1) * (S + 1), 0);
    r.partner.assign(T + 1, 0);
    r.roomOf.assign(K + 1, 0);
    r.lianpai.assign(K + 1, 0);
    // Room and double-period wish come straight from each subject's catalogue entry.
    for (int k = 1; k <= K; ++k) {
        r.roomOf[k] = kCatalogue[s.catalogueOfSubject[k]].room;
        r.lianpai[k] = kCatalogue[s.catalogueOfSubject[k]].lianpai;
    }
    const int pe = s.subjectOfCatalogue[TY], music = s.subjectOfCatalogue[YIN], art = s.subjectOfCatalogue[MS],
              maths = s.subjectOfCatalogue[SX];
    // No 体育 and no 音乐 in the first period of a day.
    for (int d = 1; d <= s.days; ++d) {
        // slotOf(d, 1) is day d's first period.
        r.subjectNever[static_cast<std::size_t>(pe) * (S + 1) + s.slotOf(d, 1)] = 1;
        r.subjectNever[static_cast<std::size_t>(music) * (S + 1) + s.slotOf(d, 1)] = 1;
    }
    // 音乐 and 美术 may not share a day in a class, and 数学 may not directly follow 体育 within one
    // half-day.
    r.xorPairs.emplace_back(music, art);
    r.nearPairs.emplace_back(pe, maths);

    // Teachers of lightly loaded subjects get a free half-day, one a free weekday,
    // and a few pairs must not teach at the same time.
    std::vector<int> light;
    for (int t = 1; t <= T; ++t) {
        const int cat = s.catalogueOfSubject[s.teacherSubject[t]];
        if (cat == YIN || cat == MS || cat == LS || cat == DL || cat == SW || cat == DF || cat == ZZ || cat == XL ||
            cat == SF || cat == KX)
            light.push_back(t);
    }
    for (std::size_t i = light.size(); i > 1; --i) std::swap(light[i - 1], light[rng.below(i)]);
    std::size_t next = 0;
    // Each of the first neverTeachers shuffled light teachers gets one random morning or afternoon
    // closed; the evening is never chosen.
    for (int i = 0; i < plan.neverTeachers && next < light.size(); ++i, ++next) {
        const int t = light[next];
        const int weekday = 1 + static_cast<int>(rng.below(s.days));
        const int half = 1 + static_cast<int>(rng.below(2));
        r.teacherHalfDays.emplace_back(t, weekday, half);
        for (int p = 1; p <= s.ppd; ++p) {
            const int n = p <= s.mor ? 1 : (p <= s.mor + s.aft ? 2 : 3);
            if (n == half) r.teacherNever[static_cast<std::size_t>(t) * (S + 1) + s.slotOf(weekday, p)] = 1;
        }
    }
    // Outside tight samples one more light teacher has all of weekday 5 closed.
    if (!tight && next < light.size()) {
        r.neverDayTeacher = light[next++];
        r.neverWeekday = 5;
        for (int p = 1; p <= s.ppd; ++p)
            r.teacherNever[static_cast<std::size_t>(r.neverDayTeacher) * (S + 1) + s.slotOf(5, p)] = 1;
    }
    // Pairs come from the lightly loaded teachers of whole periods: a half period
    // shares its cell with another half, which a pair of its teachers could not.
    std::vector<int> pairable;
    for (int t : light) {
        const int cat = s.catalogueOfSubject[s.teacherSubject[t]];
        // 心理健康 and 书法 teachers are left out of the pairs.
        if (cat != XL && cat != SF) pairable.push_back(t);
    }
    for (std::size_t i = pairable.size(); i > 1; --i) std::swap(pairable[i - 1], pairable[rng.below(i)]);
    std::size_t nextPair = 0;
    // Each pair takes the next unused teacher and scans on for one of another subject; teachers
    // passed over in that scan are not reconsidered, and pairing ends at the first teacher for
    // whom none is found.
    for (int i = 0; i < plan.teacherPairs && nextPair + 1 < pairable.size(); ++i) {
        const int t = pairable[nextPair++];
        int u = 0;
        while (nextPair < pairable.size() && !u) {
            const int c = pairable[nextPair++];
            if (s.teacherSubject[c] != s.teacherSubject[t] && !r.partner[c]) u = c;
        }
        if (!u) break;
        r.partner[t] = u;
        r.partner[u] = t;
        r.teacherPairs.emplace_back(t, u);
    }
    return r;
}

std::vector<Unit> makeUnits(const School& s, const Rules& rules, Rng& rng) {
    std::vector<Unit> units;
    std::vector<int> load(s.teachers() + 1, 0);
    // A teacher's total tenths, used to place busier teachers' units first.
    for (const Assignment& a : s.assignments) load[a.t] += a.tenths;
    std::vector<bool> groupDone(s.hebanCount + 1, false);
    for (std::size_t i = 0; i < s.assignments.size(); ++i) {
        const Assignment& a = s.assignments[i];
        const int ai = static_cast<int>(i);
        // A combined group is expanded once, at its first member, into one Combined unit per whole
        // period: 30 tenths give three.
        if (a.heban > 0) {
            if (groupDone[a.heban]) continue;
            groupDone[a.heban] = true;
            Unit u(UnitKind::Combined);
            for (std::size_t j = 0; j < s.assignments.size(); ++j)
                if (s.assignments[j].heban == a.heban) u.members.push_back(static_cast<int>(j));
            u.order = 0;
            for (int n = 0; n < a.tenths / 10; ++n) units.push_back(u);
            continue;
        }
        int full = a.tenths / 10;
        // Up to lianpai doubles are split off while two whole periods remain; 语文 with 60 tenths
        // gives one double and four singles.
        for (int n = 0; n < rules.lianpai[a.k] && full >= 2; ++n) {
            units.emplace_back(UnitKind::Double, ai, -1, 1);
            full -= 2;
        }
        for (int n = 0; n < full; ++n) {
            // Sort keys: combined 0, double 1, single needing a room 2, half units 3, other
            // singles 4.
            units.emplace_back(UnitKind::Single, ai, -1, rules.roomOf[a.k] ? 2 : 4);
        }
    }
    // The half periods of a class share cells two by two.
    for (int b = 1; b <= s.classes(); ++b) {
        int pending = -1;
        for (std::size_t i = 0; i < s.assignments.size(); ++i) {
            const Assignment& a = s.assignments[i];
            // Half periods are paired in assignment order within a class; an odd one left over
            // becomes a LoneHalf.
            if (a.b != b || a.tenths % 10 != 5) continue;
            if (pending < 0) {
                pending = static_cast<int>(i);
            } else {
                units.emplace_back(UnitKind::HalfPair, pending, static_cast<int>(i), 3);
                pending = -1;
            }
        }
        if (pending >= 0) {
            units.emplace_back(UnitKind::LoneHalf, pending, -1, 3);
        }
    }
    // Harder units first; within a kind, busier teachers first, ties at random.
    std::vector<uint64_t> tieBreak(units.size());
    // The random keys are drawn once per unit, outside the comparator, so every comparison of two
    // units gives the same answer.
    for (auto& x : tieBreak) x = rng.next();
    std::vector<std::size_t> order(units.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto teacherLoad = [&](const Unit& u) {
        const int a = u.kind == UnitKind::Combined ? u.members[0] : u.a;
        return load[s.assignments[a].t];
    };
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        if (units[x].order != units[y].order) return units[x].order < units[y].order;
        if (teacherLoad(units[x]) != teacherLoad(units[y])) return teacherLoad(units[x]) > teacherLoad(units[y]);
        return tieBreak[x] < tieBreak[y];
    });
    std::vector<Unit> sorted;
    sorted.reserve(units.size());
    for (std::size_t i : order) sorted.push_back(units[i]);
    return sorted;
}

// The "不排" slots of a tight school, drawn once the witness stands: for every
// teacher 20-40 % of the slots open for lessons, one whole free half-day (as
// schools give them) and then single slots scattered over the week, never where
// the witness has that teacher. Scattered slots leave the fewest ways to place
// a lesson.
void drawTeacherNever(const School& s, const Witness& w, Rules& rules, Rng& rng) {
    std::vector<int> openSlots;
    for (int J = 1; J <= s.S; ++J)
        if (!s.fixedSlot[J]) openSlots.push_back(J);
    const int n = static_cast<int>(openSlots.size());
    // 39 open slots give lowest = 8, 20 % rounded up, and highest = 15, 40 % rounded down.
    const int lowest = (n * 20 + 99) / 100, highest = n * 40 / 100;
    for (int t = 1; t <= s.teachers(); ++t) {
        uint8_t* never = &rules.teacherNever[static_cast<std::size_t>(t) * (s.S + 1)];
        int want = lowest + static_cast<int>(rng.below(static_cast<uint64_t>(highest - lowest + 1)));
        // A whole half-day where the teacher is free, the first in random order.
        std::vector<std::pair<int, int>> halfDays;
        for (int d = 1; d <= s.days; ++d)
            for (int half = 1; half <= 3; ++half) halfDays.emplace_back(d, half);
        for (std::size_t i = halfDays.size(); i > 1; --i) std::swap(halfDays[i - 1], halfDays[rng.below(i)]);
        for (auto [d, half] : halfDays) {
            std::vector<int> slots;
            bool free = true;
            for (int J = (d - 1) * s.ppd + 1; J <= d * s.ppd; ++J) {
                if (s.noonOf[J] != half || s.fixedSlot[J]) continue;
                if (w.teacherBusy(t, J) || never[J]) free = false;
                slots.push_back(J);
            }
            // A half-day is taken only when the chosen timetable has the teacher in none of its
            // slots, none is closed yet and it fits within want.
            if (!free || slots.empty() || static_cast<int>(slots.size()) > want) continue;
            for (int J : slots) never[J] = 1;
            want -= static_cast<int>(slots.size());
            break;
        }
        // Then single free slots.
        std::vector<int> free;
        for (int J : openSlots)
            if (!never[J] && !w.teacherBusy(t, J)) free.push_back(J);
        for (std::size_t i = free.size(); i > 1; --i) std::swap(free[i - 1], free[rng.below(i)]);
        // A teacher with fewer free slots than want has all of them closed.
        for (int i = 0; i < want && i < static_cast<int>(free.size()); ++i) never[free[i]] = 1;
    }
}

// 45-minute periods on a 55-minute grid, mornings from 08:00, afternoons from 14:00, evenings from
// 19:00; afternoon period 2 reads 14:55-15:40.
std::string periodTime(const School& s, int p) {
    int start;
    if (p <= s.mor)
        start = 8 * 60 + (p - 1) * 55;
    else if (p <= s.mor + s.aft)
        start = 14 * 60 + (p - s.mor - 1) * 55;
    else
        start = 19 * 60 + (p - s.mor - s.aft - 1) * 55;
    const int end = start + 45;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d-%02d:%02d", start / 60, start % 60, end / 60, end % 60);
    return buf;
}

}  // namespace

// Only these exact lowercase words are accepted; anything else gives nullopt.
std::optional<SampleSize> parseSampleSize(std::string_view text) {
    if (text == "small") return SampleSize::Small;
    if (text == "medium") return SampleSize::Medium;
    if (text == "large") return SampleSize::Large;
    return std::nullopt;
}

Result<SampleSchool> createSampleSchool(const std::string& path, SampleSize size, uint64_t seed, SampleKind kind) {
    // An existing file is refused before anything is generated.
    if (store::fileExists(path)) return refuse("文件 \"" + path + "\" 已存在");
    const bool tight = kind == SampleKind::Tight;
    Plan plan = planFor(size);
    // Filled for 5 days, matching School::days.
    if (tight) fillTheWeek(plan, 5);
    Rng rng(seed);
    School s = makeSchool(plan, rng, tight);
    Rules rules = makeRules(s, plan, rng, tight);

    // Build witnesses until one holds every planned lesson (or keep the best).
    std::vector<Unit> bestUnits;
    std::unique_ptr<Witness> best;
    std::vector<const Unit*> bestDropped;
    SampleSchool out;
    // Tight samples try 3 timetables with the eviction search, the others 40 greedy ones; the loop
    // stops early at one that drops nothing.
    const int attempts = tight ? 3 : 40;
    // Keeps every attempt's units alive, since bestDropped points into the units of the best
    // attempt.
    std::vector<std::vector<Unit>> unitStore;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        out.attempts = attempt;
        unitStore.push_back(makeUnits(s, rules, rng));
        auto w = std::make_unique<Witness>(s, rules);
        std::vector<const Unit*> dropped =
            tight ? w->buildByEviction(unitStore.back(), rng) : w->build(unitStore.back(), rng);
        // Fewer dropped units win; on a tie the earlier timetable stays.
        if (!best || dropped.size() < bestDropped.size()) {
            best = std::move(w);
            bestDropped = dropped;
        }
        if (bestDropped.empty()) break;
    }
    // A lesson no witness could hold is left out of the school: the weekly
    // amounts are what the witness holds.
    for (const Unit* u : bestDropped) {
        // Dropped lessons come off the assignment amounts; droppedLessons counts a double as two
        // lessons and a half pair as one.
        auto drop = [&](int a, int tenths) { s.assignments[a].tenths -= tenths; };
        switch (u->kind) {
            case UnitKind::Combined:
                for (int m : u->members) drop(m, 10);
                out.droppedLessons += 1;
                break;
            case UnitKind::Double: drop(u->a, 20); out.droppedLessons += 2; break;
            case UnitKind::Single: drop(u->a, 10); out.droppedLessons += 1; break;
            case UnitKind::HalfPair: drop(u->a, 5); drop(u->a2, 5); out.droppedLessons += 1; break;
            case UnitKind::LoneHalf: drop(u->a, 5); out.droppedLessons += 1; break;
        }
    }
    const Witness& w = *best;
    const int K = s.subjects(), T = s.teachers(), B = s.classes();
    int openSlots = 0;
    for (int J = 1; J <= s.S; ++J) openSlots += s.fixedSlot[J] ? 0 : 1;
    // A tight school's teacher 不排 slots are drawn only now, around the chosen timetable.
    if (tight) drawTeacherNever(s, w, rules, rng);
    for (int t = 1; t <= T; ++t)
        for (int J = 1; J <= s.S; ++J) out.teacherNeverSlots += rules.teacherNever[static_cast<std::size_t>(t) * (s.S + 1) + J];
    // The open slots of all teachers and of all classes.
    out.teacherSlots = T * openSlots;
    out.classCells = B * openSlots;
    for (int b = 1; b <= B; ++b)
        for (int J = 1; J <= s.S; ++J) {
            const Witness::Cell c = w.cell(b, J);
            const int weekday = s.dayOf[J], period = J - (s.dayOf[J] - 1) * s.ppd;
            if (c.first >= 0 || c.second >= 0) ++out.filledCells;
            if (c.first >= 0) {
                const Assignment& a = s.assignments[c.first];
                // The last field is 0 for a whole period, 1 for a first half and 2 for a second
                // half.
                out.witness.push_back({weekday, period, b, a.t, a.k, c.full ? 0 : 1});
            }
            if (c.second >= 0) {
                const Assignment& a = s.assignments[c.second];
                out.witness.push_back({weekday, period, b, a.t, a.k, 2});
            }
        }

    // Conditions read off the witness.
    auto countWhere = [&](auto&& pred) {
        int n = 0;
        for (const SampleLesson& l : out.witness)
            if (pred(l)) ++n;
        return n;
    };
    const int chinese = s.subjectOfCatalogue[YW], maths = s.subjectOfCatalogue[SX],
              english = s.subjectOfCatalogue[YY], music = s.subjectOfCatalogue[YIN],
              art = s.subjectOfCatalogue[MS], pe = s.subjectOfCatalogue[TY];
    // The fewest morning 语文 lessons of any class.
    int morningChinese = INT32_MAX;
    for (int b = 1; b <= B; ++b)
        morningChinese = std::min(morningChinese, countWhere([&](const SampleLesson& l) {
                                      return l.theban == b && l.theke == chinese && l.thejie <= s.mor;
                                  }));
    int chineseTeacher = 0, mathsTeacher = 0;
    // The lowest-numbered teacher of 语文 and of 数学; 0 when the school has none.
    for (int t = 1; t <= T && (!chineseTeacher || !mathsTeacher); ++t) {
        if (!chineseTeacher && s.teacherSubject[t] == chinese) chineseTeacher = t;
        if (!mathsTeacher && s.teacherSubject[t] == maths) mathsTeacher = t;
    }
    // That 语文 teacher's most lessons on any one day.
    int chineseDailyMax = 0;
    for (int d = 1; d <= s.days; ++d)
        chineseDailyMax = std::max(chineseDailyMax, countWhere([&](const SampleLesson& l) {
                                       return l.thetea == chineseTeacher && l.theday == d;
                                   }));
    const int lastAfternoon = s.mor + s.aft;
    const int mathsLast = countWhere([&](const SampleLesson& l) {
        return l.thetea == mathsTeacher && l.thejie == lastAfternoon;
    });
    const int englishAfternoonClass1 = countWhere([&](const SampleLesson& l) {
        return l.theban == 1 && l.theke == english && l.thejie > s.mor && l.thejie <= s.mor + s.aft;
    });
    // "一定排" on a few slots where the witness has the lesson.
    std::vector<SampleLesson> musts;
    // Up to three 一定排 lessons, taken in timetable order: whole 语数英 lessons of classes 1, 4, 7 and
    // so on, the first on day 1, the second on day 2, the third on day 3.
    for (const SampleLesson& l : out.witness) {
        if (musts.size() >= 3) break;
        if (l.ishalf != 0 || (l.theke != chinese && l.theke != maths && l.theke != english)) continue;
        if (l.theban % 3 != 1 || l.theday != static_cast<int>(musts.size()) + 1) continue;
        musts.push_back(l);
    }

    // ---- write the school ----------------------------------------------------------
    // The file is locked before it appears and until the school is written.
    store::DataFileLock lock;
    // The fresh file goes through uncrypMDB before it is opened and through encrypMDB only after a
    // successful write.
    if (Status st = store::createFreshDataFile(path, &lock); !st) return Refusal{st.message()};
    if (Status st = store::uncrypMDB(path); !st) return Refusal{st.message()};
    Status written;
    {
        auto opened = store::Database::open(path);
        if (!opened) return Refusal{opened.message()};
        store::Database& db = **opened;
        // Everything is written in one transaction; a failed write removes the file below.
        written = db.transaction([&] {
            static const char* const weekNames[] = {"", "星期一", "星期二", "星期三", "星期四", "星期五"};
            // weekNames holds five names after the placeholder, matching days = 5.
            for (int d = 1; d <= s.days; ++d) store::insertDay(db, d, weekNames[d]);
            store::writePeriodCounts(db, s.mor, s.aft, s.nig);
            for (int p = 1; p <= s.ppd; ++p)
                store::insertPeriodTime(db, p, periodTime(s, p), "第" + std::to_string(p) + "节");
            for (int g = 1; g < static_cast<int>(s.gradeNames.size()); ++g) store::insertGrade(db, g, s.gradeNames[g]);
            for (int b = 1; b <= B; ++b) store::insertClass(db, b, s.classNames[b], s.classGrade[b]);
            int gudinId = 0;
            for (int J = 1; J <= s.S; ++J) {
                if (!s.fixedSlot[J]) continue;
                const int weekday = s.dayOf[J], period = J - (weekday - 1) * s.ppd;
                ++gudinId;
                // Every class gets a row for each fixed slot, all rows of one slot sharing its
                // gudinid.
                for (int b = 1; b <= B; ++b)
                    store::insertFixedFree(db, {.gudinid = gudinId, .gudinname = s.fixedLabel[J], .theday = weekday,
                                                .thejie = period, .theban = b});
            }
            store::insertRoom(db, 1, "操场", 1, s.roomCap[kField]);
            store::insertRoom(db, 2, "计算机房", s.roomCap[kLab], 1);
            for (int k = 1; k <= K; ++k) {
                const SubjectDef& def = kCatalogue[s.catalogueOfSubject[k]];
                store::insertSubject(db, {.kemuid = k,
                                          .kemuname = def.name,
                                          .kemuname2 = def.shortName,
                                          .lianpai = def.lianpai,
                                          .roomid = def.room,
                                          .jdyz = def.jdyz});
            }
            // Assignments whose amount fell to zero are written neither here nor below.
            for (const Assignment& a : s.assignments)
                if (a.tenths > 0) store::insertWeeklyPeriods(db, a.k, a.b, a.tenths);
            for (int t = 1; t <= T; ++t) store::insertTeacher(db, t, s.teacherNames[t], s.teacherNames[t]);
            int difid = 0;
            for (const Assignment& a : s.assignments) {
                if (a.tenths <= 0) continue;
                // difid counts from 0 over the written assignments only.
                store::insertAssignment(db, {.difid = difid++,
                                             .teaid = a.t,
                                             .banid = a.b,
                                             .keid = a.k,
                                             .jieshu = a.tenths,
                                             .heban = a.heban});
            }
            // Preferences: no 体育 in the first period (whole school), "一定排" where the
            // witness has the lesson, "尽量排" for 数学 in the first periods of class 2.
            for (int d = 1; d <= s.days; ++d) store::insertSubjectPreference(db, pe, std::nullopt, d, 1, 3);
            for (const SampleLesson& l : musts)
                store::insertSubjectPreference(db, l.theke, l.theban, l.theday, l.thejie, 2);
            if (B >= 2)
                for (int d = 1; d <= s.days; ++d) store::insertSubjectPreference(db, maths, 2, d, 2, 1);
            // Teachers' "不排" half-days (a tight school: every "不排" slot drawn).
            for (auto [t, weekday, half] : rules.teacherHalfDays)
                for (int p = 1; p <= s.ppd; ++p) {
                    const int n = p <= s.mor ? 1 : (p <= s.mor + s.aft ? 2 : 3);
                    if (n == half) store::insertTeacherPreference(db, t, weekday, p, 3);
                }
            // In a tight school every closed teacher slot is written; teacherHalfDays is empty
            // there because neverTeachers was zeroed.
            if (tight)
                for (int t = 1; t <= T; ++t)
                    for (int J = 1; J <= s.S; ++J)
                        if (rules.teacherNever[static_cast<std::size_t>(t) * (s.S + 1) + J])
                            store::insertTeacherPreference(db, t, s.dayOf[J], J - (s.dayOf[J] - 1) * s.ppd, 3);
            // Period and half-day rules.
            int optJie = 0;
            // A zero subject or teacher is written as NULL.
            auto jieRule = [&](int k, std::optional<int64_t> ban, int t, int theJie, int theNum) {
                ++optJie;
                db.exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                        optJie, k ? std::optional<int64_t>(k) : std::nullopt, ban,
                        t ? std::optional<int64_t>(t) : std::nullopt, theJie, theNum);
            };
            jieRule(music, std::nullopt, 0, 1, 1000);
            // Skipped when some class has at most one morning 语文 lesson.
            if (morningChinese - 1 >= 1) jieRule(chinese, std::nullopt, 0, 101, 1000 + morningChinese - 1);
            if (mathsTeacher) jieRule(0, std::nullopt, mathsTeacher, lastAfternoon, -std::max(1, mathsLast));
            if (englishAfternoonClass1 > 0) jieRule(english, 1, 0, 102, englishAfternoonClass1);
            // Day rules.
            int optDay = 0;
            auto dayRule = [&](int k, int t, std::optional<int64_t> theDay, int theNum) {
                ++optDay;
                db.exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(?1, ?2, NULL, ?3, ?4, ?5)",
                        optDay, k ? std::optional<int64_t>(k) : std::nullopt,
                        t ? std::optional<int64_t>(t) : std::nullopt, theDay, theNum);
            };
            // At most one lesson a day: in a tight school, every subject that no
            // class has more often than there are days and that wants no double period.
            std::vector<uint8_t> oncePerDay(K + 1, 0);
            if (tight) {
                // Tight samples only: subjects with no double wish and no class holding more than
                // one lesson a day, that is more than 10 × days tenths.
                for (int k = 1; k <= K; ++k) oncePerDay[k] = rules.lianpai[k] == 0;
                for (const Assignment& a : s.assignments)
                    if (a.tenths > 10 * s.days) oncePerDay[a.k] = 0;
            }
            dayRule(maths, 0, std::nullopt, oncePerDay[maths] ? -1 : -2);
            for (int k = 1; k <= K; ++k)
                if (oncePerDay[k] && k != maths) dayRule(k, 0, std::nullopt, -1);
            // The 语文 teacher's bound is never below 2 nor below what the timetable holds on that
            // teacher's busiest day.
            if (chineseTeacher) dayRule(0, chineseTeacher, std::nullopt, -std::max(2, chineseDailyMax));
            if (rules.neverDayTeacher) dayRule(0, rules.neverDayTeacher, rules.neverWeekday, 1000);
            // Teacher pairs, subjects kept off one day, subjects not directly after one another.
            int wmid = 0;
            // Each pair gets one wmid, with t written under teaman and u under teawife.
            for (auto [t, u] : rules.teacherPairs) {
                ++wmid;
                db.exec("INSERT INTO teaman(wmid, man) VALUES(?1, ?2)", wmid, t);
                db.exec("INSERT INTO teawife(wmid, wife) VALUES(?1, ?2)", wmid, u);
            }
            // The xor subjects and the near subjects go under ids 1 and 2 of their tables,
            // matching the pairs set in makeRules.
            db.exec("INSERT INTO KemuXorBd(KemuId, XorId) VALUES(?1, 1)", music);
            db.exec("INSERT INTO KemuXorBd(KemuId, XorId) VALUES(?1, 2)", art);
            db.exec("INSERT INTO KemuNearBd(KemuId, NearId) VALUES(?1, 1)", pe);
            db.exec("INSERT INTO KemuNearBd(KemuId, NearId) VALUES(?1, 2)", maths);
        });
    }
    if (!written) {
        // A failed write removes the half-written file.
        store::removeFile(path);
        return Refusal{written.message()};
    }
    if (Status st = store::encrypMDB(path); !st) return Refusal{st.message()};

    out.grades = static_cast<int>(s.gradeNames.size()) - 1;
    out.classes = B;
    out.subjects = K;
    out.teachers = T;
    out.combinedGroups = s.hebanCount;
    // Totals count only the assignments still holding lessons after the drops.
    for (const Assignment& a : s.assignments)
        if (a.tenths > 0) {
            ++out.assignments;
            out.weeklyTenths += a.tenths;
        }
    return out;
}

}  // namespace karvela::sample
