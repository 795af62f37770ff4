/*
 * Checks an engine Problem before a run for requirements no timetable can meet and reports them as
 * Findings. Checker::run first indexes assignments by teacher and class and marks slots held by
 * kept lessons of classes outside the run. It then compares needed against available slots for
 * classes, teachers and subjects, checks "一定排" preferences, and tests the counting tables for
 * subjects and teachers. Amounts are in tenths of a period (10 = one lesson). Findings are sorted
 * by kind and ids, and newFindings compares two lists by that same key.
 */
#include "conditions/precheck.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "common/text.h"
#include "engine/problem.h"
#include "model/heban_groups.h"
#include "model/school_model.h"

namespace karvela::conditions {

// Maps every enumerator to a fixed lowercase name; "" is reached only for a value outside the
// enum.
const char* findingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::ClassOverload: return "class_overload";
        case FindingKind::TeacherOverload: return "teacher_overload";
        case FindingKind::SubjectOverload: return "subject_overload";
        case FindingKind::MustSubjectExcess: return "must_subject_excess";
        case FindingKind::MustTeacherExcess: return "must_teacher_excess";
        case FindingKind::MustBlocked: return "must_blocked";
        case FindingKind::MustClassCrowded: return "must_class_crowded";
        case FindingKind::MustTeacherCrowded: return "must_teacher_crowded";
        case FindingKind::RuleExceedsPlaces: return "rule_exceeds_places";
        case FindingKind::RuleExceedsLessons: return "rule_exceeds_lessons";
        case FindingKind::RuleBelowLessons: return "rule_below_lessons";
    }
    return "";
}

namespace {

using engine::Problem;

// Why a lesson may not stand in a slot, in the order of the engine's slot test.
enum class Block { None, Fixed, Never, Rule, Taken };

// Small enough that adding two such values cannot overflow an int.
constexpr int kInfinite = INT_MAX / 4;

std::string quoted(const std::string& name) { return "“" + name + "”"; }

// Holds references to the problem, the model and the problem's conditions, so it must not outlive
// them.
class Checker {
public:
    Checker(const Problem& p, const model::SchoolModel& m) : p_(p), m_(m), c_(p.conditions) {}

    std::vector<Finding> run() {
        prepare();
        classes();
        teachers();
        subjects();
        mustSlots();
        subjectRules();
        teacherRules();
        // Stable, so findings with equal keys keep the order in which the checks added them.
        std::stable_sort(out_.begin(), out_.end(), [](const Finding& a, const Finding& b) {
            return std::tie(a.kind, a.classId, a.teacherId, a.subjectId, a.where) <
                   std::tie(b.kind, b.classId, b.teacherId, b.subjectId, b.where);
        });
        // Moves out_ out, so a Checker gives its findings only once.
        return std::move(out_);
    }

private:
    const Problem& p_;
    const model::SchoolModel& m_;
    const CustomConditions& c_;
    std::vector<Finding> out_;

    // Per teacher: their assignments in classes of the run, and whether they
    // teach outside the run, combined or with a half period.
    std::vector<std::vector<int>> teaRun_;
    // Flags per teacher id (0 or 1), filled by prepare.
    std::vector<uint8_t> teaOutside_, teaCombinedOrHalf_;
    // Per class: the subjects taught in it, each with its assignments.
    std::vector<std::vector<std::pair<int, std::vector<int>>>> banSubjects_;
    // [t * (S + 1) + J]: a kept full lesson of the teacher, outside any combined group.
    std::vector<uint8_t> teaTaken_;

    // lessons rounds tenths up (25 → 3, 30 → 3). hasHalf treats a fractional part from 1 to 5 as a
    // half lesson: 25 → yes, 27 → no, 30 → no.
    static int lessons(int tenths) { return (tenths + 9) / 10; }
    static bool hasHalf(int tenths) { return tenths % 10 != 0 && tenths % 10 < 6; }
    int lessonsOf(int r) const { return lessons(p_.RenkeJieshu[r]); }
    bool halfOf(int r) const { return hasHalf(p_.RenkeJieshu[r]); }

    // Converts slot J to day and period to read the model's level table.
    uint8_t keLevel(int k, int b, int J) const { return m_.TeshuKe(k, b, p_.JieToDay[J], p_.JieToPeriod[J]); }
    uint8_t teaLevel(int t, int J) const { return m_.TeshuTea(t, p_.JieToDay[J], p_.JieToPeriod[J]); }

    // The model's never level is tested first, then an exact −1 in the weekday, period or half-day
    // table.
    Block teacherBlock(int t, int J) const {
        if (teaLevel(t, J) == model::kNever) return Block::Never;
        // The day of J goes through DayToWeek because the condition tables index weekdays 1 to 7.
        const int w = p_.DayToWeek[p_.JieToDay[J]];
        if (c_.TeaDayFix(t, w) == -1 || c_.TeaJieFix(t, p_.JieToPeriod[J]) == -1 ||
            c_.TeaNoonFix(t, p_.JieToNoon[J]) == -1)
            return Block::Rule;
        return Block::None;
    }

    // The reason the engine's slot test refuses assignment r at J (None: allowed).
    Block blockOf(int r, int J) const {
        if (!p_.slotBlocked(r, J)) return Block::None;
        const int b = p_.RenkeBan[r], k = p_.RenkeKe[r];
        if (p_.CellFixed[p_.cellOf(b, J)]) return Block::Fixed;
        if (keLevel(k, b, J) == model::kNever) return Block::Never;
        const Block tb = teacherBlock(p_.RenkeTea[r], J);
        if (tb != Block::None) return tb;
        return Block::Rule;
    }

    // Slot counts by reason, for the "（5天×8节−20个不排）" part of a text.
    struct Lost {
        int fixed = 0, never = 0, rule = 0, taken = 0;
        void add(Block b) {
            if (b == Block::Fixed) ++fixed;
            else if (b == Block::Never) ++never;
            else if (b == Block::Rule) ++rule;
            else if (b == Block::Taken) ++taken;
        }
        int total() const { return fixed + never + rule + taken; }
    };
    // Only nonzero counts appear, e.g. "（5天×8节−2个不排）".
    std::string weekText(const Lost& lost) const {
        std::string s = "（" + std::to_string(p_.theDay) + "天×" + std::to_string(p_.PeriodsPerDay) + "节";
        if (lost.never) s += "−" + std::to_string(lost.never) + "个不排";
        if (lost.rule) s += "−" + std::to_string(lost.rule) + "个条件不排";
        if (lost.fixed) s += "−" + std::to_string(lost.fixed) + "个免任课";
        if (lost.taken) s += "−" + std::to_string(lost.taken) + "个已有课";
        return s + "）";
    }
    std::string slotText(int J) const {
        return m_.WeekName[p_.DayToWeek[p_.JieToDay[J]]] + m_.JieName[p_.JieToPeriod[J]];
    }
    std::string classSubject(int b, int k) const {
        return "班级" + quoted(p_.BanName[b]) + "的" + quoted(p_.KemuName[k]);
    }
    std::string teacherText(int t) const { return "教师" + quoted(p_.TeaName[t]); }

    void add(FindingKind kind, int b, int t, int k, int need, int available, int where, std::string text) {
        out_.push_back({kind, b, t, k, need, available, where, std::move(text)});
    }

    // Assignments with an id out of range are skipped entirely. The combined-or-half flag is set
    // before the run test, so it also covers classes outside the run.
    void prepare() {
        const int T = p_.TeaOldNum, B = p_.MaxBanID;
        teaRun_.assign(T + 1, {});
        teaOutside_.assign(T + 1, 0);
        teaCombinedOrHalf_.assign(T + 1, 0);
        banSubjects_.assign(B + 1, {});
        for (int r = 0; r < p_.RenKeNum; ++r) {
            const int t = p_.RenkeTea[r], b = p_.RenkeBan[r], k = p_.RenkeKe[r];
            if (t < 1 || t > T || b < 1 || b > B || k < 1 || k > p_.KemuOldNum) continue;
            if (p_.combined(r) || halfOf(r)) teaCombinedOrHalf_[t] = 1;
            if (!p_.inRun(b)) {
                teaOutside_[t] = 1;
                continue;
            }
            teaRun_[t].push_back(r);
            auto& list = banSubjects_[b];
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == k; });
            if (it == list.end())
                list.push_back({k, {r}});
            else
                it->second.push_back(r);
        }
        // Kept full lessons (classes outside the run) take their teacher's slot.
        const int S = p_.S;
        teaTaken_.assign(static_cast<std::size_t>(T + 1) * (S + 1), 0);
        for (int b = 1; b <= B; ++b) {
            if (p_.inRun(b)) continue;
            for (int J = 1; J <= S; ++J) {
                const int c = p_.cellOf(b, J);
                const int a = p_.initial.rAtCell[c], a2 = p_.initial.r2AtCell[c];
                if (a < 0 || a2 != engine::kEmpty || p_.combined(a)) continue;
                const int t = p_.RenkeTea[a];
                if (t >= 1 && t <= T) teaTaken_[static_cast<std::size_t>(t) * (S + 1) + J] = 1;
            }
        }
    }

    // Example: 40 slots with 2 fixed leave 380 tenths, so a class needing 385 is reported.
    void classes() {
        for (int b = 1; b <= p_.MaxBanID; ++b) {
            if (!p_.inRun(b)) continue;
            int need = 0;
            for (int i = p_.BanRenkeStart[b]; i < p_.BanRenkeStart[b + 1]; ++i) need += p_.RenkeJieshu[p_.BanRenkeList[i]];
            Lost lost;
            for (int J = 1; J <= p_.S; ++J)
                if (p_.CellFixed[p_.cellOf(b, J)]) lost.add(Block::Fixed);
            const int available = (p_.S - lost.total()) * 10;
            if (need <= available) continue;
            add(FindingKind::ClassOverload, b, 0, 0, need, available, 0,
                "班级" + quoted(p_.BanName[b]) + "需排" + formatTenths(need) + "节，可排时段" +
                    std::to_string(available / 10) + "个" + weekText(lost));
        }
    }

    // Example: combined members of 30 and 40 tenths first add 30, then the extra 10, counting 40
    // for the group.
    void teachers() {
        const int S = p_.S;
        for (int t = 1; t <= p_.TeaOldNum; ++t) {
            const auto& rs = teaRun_[t];
            if (rs.empty()) continue;
            // A combined group is taught once: its largest member amount counts.
            int need = 0;
            std::vector<std::pair<int, int>> groups;  // group, amount counted
            for (int r : rs) {
                const int g = p_.RenkeHeban[r];
                if (g == 0) {
                    need += p_.RenkeJieshu[r];
                    continue;
                }
                auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == g; });
                if (it == groups.end()) {
                    groups.push_back({g, p_.RenkeJieshu[r]});
                    need += p_.RenkeJieshu[r];
                } else if (p_.RenkeJieshu[r] > it->second) {
                    need += p_.RenkeJieshu[r] - it->second;
                    it->second = p_.RenkeJieshu[r];
                }
            }
            Lost lost;
            for (int J = 1; J <= S; ++J) {
                // Teacher-wide blocks come first, then a kept lesson in the slot; only then are
                // the teacher's own assignments asked.
                Block why = teacherBlock(t, J);
                if (why == Block::None && teaTaken_[static_cast<std::size_t>(t) * (S + 1) + J]) why = Block::Taken;
                if (why == Block::None) {
                    // Open when any of their assignments may stand here; else the first one's reason.
                    Block first = Block::None;
                    bool open = false, allFixed = true;
                    for (int r : rs) {
                        const Block b = blockOf(r, J);
                        if (b == Block::None) {
                            open = true;
                            break;
                        }
                        if (first == Block::None && b != Block::Fixed) first = b;
                        if (b != Block::Fixed) allFixed = false;
                    }
                    if (open) continue;
                    // Fixed only when every assignment's cell is fixed, otherwise the first other
                    // reason.
                    why = allFixed ? Block::Fixed : first;
                }
                lost.add(why);
            }
            const int available = (S - lost.total()) * 10;
            if (need <= available) continue;
            add(FindingKind::TeacherOverload, 0, t, 0, need, available, 0,
                teacherText(t) + "需排" + formatTenths(need) + "节，可排时段" + std::to_string(available / 10) + "个" +
                    weekText(lost));
        }
    }

    // A slot is lost only when every assignment of the subject is blocked there, and its reason is
    // the first assignment's. The teacher is reported only when there is a single assignment.
    void subjects() {
        for (int b = 1; b <= p_.MaxBanID; ++b)
            for (const auto& [k, rs] : banSubjects_[b]) {
                int need = 0;
                for (int r : rs) need += p_.RenkeJieshu[r];
                Lost lost;
                for (int J = 1; J <= p_.S; ++J) {
                    Block first = Block::None;
                    for (int r : rs) {
                        const Block why = blockOf(r, J);
                        if (why == Block::None) {
                            first = Block::None;
                            break;
                        }
                        if (first == Block::None) first = why;
                    }
                    if (first != Block::None) lost.add(first);
                }
                const int available = (p_.S - lost.total()) * 10;
                if (need <= available) continue;
                add(FindingKind::SubjectOverload, b, rs.size() == 1 ? p_.RenkeTea[rs[0]] : 0, k, need, available, 0,
                    classSubject(b, k) + "需排" + formatTenths(need) + "节，可排时段" +
                        std::to_string(available / 10) + "个" + weekText(lost));
            }
    }

    // A Never block is attributed to the subject if its own level is never, else to the teacher;
    // Rule and any other reason share the last text.
    std::string blockText(int r, int J) const {
        switch (blockOf(r, J)) {
            case Block::Fixed: return "该时段是免任课";
            case Block::Never:
                return keLevel(p_.RenkeKe[r], p_.RenkeBan[r], J) == model::kNever
                           ? "该科目该时段设为“不排”"
                           : teacherText(p_.RenkeTea[r]) + "该时段设为“不排”";
            default: return "该时段有“不排”条件";
        }
    }

    void mustSlots() {
        const int S = p_.S;
        // "一定排" slots of a subject in a class against its lessons; of a teacher likewise.
        for (int b = 1; b <= p_.MaxBanID; ++b)
            for (const auto& [k, rs] : banSubjects_[b]) {
                int slots = 0;
                for (int J = 1; J <= S; ++J)
                    if (keLevel(k, b, J) == model::kMust) ++slots;
                // Every assignment of the subject must stand in every one of them.
                int fewest = kInfinite, who = 0;
                for (int r : rs)
                    if (lessonsOf(r) < fewest) fewest = lessonsOf(r), who = p_.RenkeTea[r];
                if (slots <= fewest) continue;
                add(FindingKind::MustSubjectExcess, b, rs.size() == 1 ? who : 0, k, slots * 10, fewest * 10, 0,
                    classSubject(b, k) + "有" + std::to_string(slots) + "个“一定排”时段，只有" +
                        std::to_string(fewest) + "节课");
            }
        for (int t = 1; t <= p_.TeaOldNum; ++t) {
            const auto& rs = teaRun_[t];
            if (rs.empty()) continue;
            int slots = 0;
            for (int J = 1; J <= S; ++J)
                if (teaLevel(t, J) == model::kMust) ++slots;
            if (slots == 0) continue;
            int count = 0;
            std::vector<int> seen;
            for (int r : rs) {
                // A combined group's lessons count once, through its first member met.
                const int g = p_.RenkeHeban[r];
                if (g != 0) {
                    if (std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
                    seen.push_back(g);
                }
                count += lessonsOf(r);
            }
            if (slots <= count) continue;
            add(FindingKind::MustTeacherExcess, 0, t, 0, slots * 10, count * 10, 0,
                teacherText(t) + "有" + std::to_string(slots) + "个“一定排”时段，只有" + std::to_string(count) +
                    "节课");
        }

        // Blocked "一定排" slots, and per class and teacher slot the lessons that must stand there.
        std::vector<std::vector<int>> cellMust(static_cast<std::size_t>(p_.NCells) + 1);
        // Must-slot lists per teacher and slot, flattened as t * (S + 1) + J.
        std::vector<std::vector<int>> teaMust(static_cast<std::size_t>(p_.TeaOldNum + 1) * (S + 1));
        for (int r = 0; r < p_.RenKeNum; ++r) {
            const int b = p_.RenkeBan[r], t = p_.RenkeTea[r];
            if (!p_.inRun(b) || t < 1 || t > p_.TeaOldNum) continue;
            for (int i = p_.PrefStart[r]; i < p_.PrefStart[r + 1]; ++i) {
                if (p_.PrefLevel[i] != 2) continue;
                const int J = p_.PrefSlot[i];
                // A blocked must slot is reported and left out of the crowding counts below.
                if (p_.slotBlocked(r, J)) {
                    add(FindingKind::MustBlocked, b, t, p_.RenkeKe[r], 10, 0, J,
                        classSubject(b, p_.RenkeKe[r]) + "（" + teacherText(t) + "）一定排在" + slotText(J) + "，但" +
                            blockText(r, J));
                    continue;
                }
                cellMust[p_.cellOf(b, J)].push_back(r);
                teaMust[static_cast<std::size_t>(t) * (S + 1) + J].push_back(r);
            }
        }
        // One slot holds one lesson, or two half lessons.
        auto overfull = [&](const std::vector<int>& units) {
            if (units.size() <= 1) return false;
            if (units.size() > 2) return true;
            return !(halfOf(units[0]) && halfOf(units[1]));
        };
        for (int b = 1; b <= p_.MaxBanID; ++b)
            for (int J = 1; J <= S; ++J) {
                const auto& rs = cellMust[p_.cellOf(b, J)];
                if (!overfull(rs)) continue;
                std::string names;
                for (int r : rs) names += (names.empty() ? "" : "、") + p_.KemuName[p_.RenkeKe[r]];
                add(FindingKind::MustClassCrowded, b, 0, 0, static_cast<int>(rs.size()) * 10, 10, J,
                    "班级" + quoted(p_.BanName[b]) + slotText(J) + "有" + std::to_string(rs.size()) +
                        "节“一定排”的课（" + names + "），只能排1节");
            }
        for (int t = 1; t <= p_.TeaOldNum; ++t)
            for (int J = 1; J <= S; ++J) {
                const auto& rs = teaMust[static_cast<std::size_t>(t) * (S + 1) + J];
                // A combined group's members stand together: one lesson.
                std::vector<int> units;
                for (int r : rs) {
                    // Members of one combined group collapse into one unit, since they are taught
                    // together.
                    const bool same = std::any_of(units.begin(), units.end(), [&](int x) { return p_.sameGroup(r, x); });
                    if (!same) units.push_back(r);
                }
                if (!overfull(units)) continue;
                std::string names;
                for (int r : units)
                    names += (names.empty() ? "" : "、") + p_.BanName[p_.RenkeBan[r]] + p_.KemuName[p_.RenkeKe[r]];
                add(FindingKind::MustTeacherCrowded, 0, t, 0, static_cast<int>(units.size()) * 10, 10, J,
                    teacherText(t) + slotText(J) + "有" + std::to_string(units.size()) + "节“一定排”的课（" + names +
                        "），只能上1节");
            }
    }

    // ---- counting rules ------------------------------------------------------
    // Places of one kind split the week: 0 weekdays, 1 periods of the day, 2 half-days.
    struct Place {
        int x;     // index into the condition tables (weekday, period, half-day)
        int mn, mx, fx;
        int cap;   // lessons that can stand there at most (kInfinite: not bounded here)
    };

    std::string placeText(int kind, int x) const {
        if (kind == 0) return m_.WeekName[x];
        if (kind == 1) return "整个星期" + m_.JieName[x];
        return "整个星期" + m_.NoonName[x];
    }
    static std::string countText(int kind, int n) {
        return kind == 0 ? "排" + std::to_string(n) + "节" : "上" + std::to_string(n) + "次";
    }
    // The places of one kind with their limits; empty when no count is set there
    // ("不排" alone is the slot test's business). `extra` lessons may share a slot.
    template <typename SlotOpen, typename Limits>
    std::vector<Place> placesOf(int kind, SlotOpen open, int extra, bool bounded, Limits limits) const {
        std::vector<Place> places;
        const int count = kind == 0 ? p_.theDay : kind == 1 ? p_.PeriodsPerDay : 3;
        bool any = false;
        for (int i = 1; i <= count; ++i) {
            const int x = kind == 0 ? p_.DayToWeek[i] : i;
            Place pl{x, 0, 0, 0, kInfinite};
            limits(x, pl.mn, pl.mx, pl.fx);
            // A −1 exact value alone does not count, since only positive values set `any`.
            if (pl.mn > 0 || pl.mx > 0 || pl.fx > 0) any = true;
            places.push_back(pl);
        }
        if (!any) return {};
        // Unbounded places keep cap kInfinite, so no place limit arises from slots.
        if (bounded) {
            for (Place& pl : places) pl.cap = extra;
            for (int J = 1; J <= p_.S; ++J) {
                if (!open(J)) continue;
                const int x = kind == 0 ? p_.JieToDay[J] : kind == 1 ? p_.JieToPeriod[J] : p_.JieToNoon[J];
                places[x - 1].cap += 1;
            }
        }
        return places;
    }

    // Checks the rules of one kind for one object. `lessonsMost` bounds the
    // lessons that can stand anywhere; `lessonsLeast` the lessons a complete
    // timetable holds.
    void checkRules(int kind, const std::vector<Place>& places, int lessonsMost, int lessonsLeast, int b, int t,
                    int k, const std::string& who) {
        int lowerSum = 0, upperSum = 0, lowerPlaces = 0, lastLower = 0, lastX = 0;
        bool lastExact = false;
        bool anyUpper = false, sameLower = true, sameUpper = true;
        int firstLower = -1, firstUpper = -1;
        for (const Place& pl : places) {
            const int lower = std::max(pl.fx > 0 ? pl.fx : 0, pl.mn);
            int upper = pl.fx == -1 ? 0 : pl.fx > 0 ? pl.fx : pl.mx > 0 ? pl.mx : kInfinite;
            if (pl.fx != 0 || pl.mx > 0) anyUpper = true;
            // The cap bounds upper even with no rule at the place, so bounded open slots limit the
            // total.
            upper = std::min(upper, pl.cap);
            if (lower > 0) {
                ++lowerPlaces;
                lastLower = lower;
                lastX = pl.x;
                lowerSum += lower;
                const bool exact = pl.fx > 0;
                lastExact = exact;
                if (lower <= lessonsMost && lower > pl.cap)
                    add(FindingKind::RuleExceedsPlaces, b, t, k, lower * 10, pl.cap * 10, kind * 100 + pl.x,
                        who + placeText(kind, pl.x) + (exact ? "固定" : "最少") + countText(kind, lower) + "，只有" +
                            std::to_string(pl.cap) + "个可排时段");
            }
            // sameLower compares every place, including those with lower 0, so one unset day
            // disables the per-day wording.
            if (firstLower < 0) firstLower = lower;
            else if (firstLower != lower) sameLower = false;
            if (firstUpper < 0) firstUpper = upper;
            else if (firstUpper != upper) sameUpper = false;
            // Clamped so that several unbounded places stay at kInfinite instead of overflowing.
            upperSum = std::min(kInfinite, upperSum + upper);
        }
        const int n = static_cast<int>(places.size());
        if (lowerSum > lessonsMost) {
            std::string text = who;
            if (lowerPlaces == 1)
                text += placeText(kind, lastX) + (lastExact ? "固定" : "最少") + countText(kind, lastLower);
            else if (sameLower && lowerPlaces == n && kind == 0)
                text += "每天最少" + countText(kind, lastLower) + "，" + std::to_string(n) + "天共" +
                        std::to_string(lowerSum) + "节";
            else
                text += "按条件最少" + countText(kind, lowerSum);
            // `where` is kind * 100 + x for a single place and kind * 100 otherwise, keeping the
            // keys of different places apart for newFindings.
            add(FindingKind::RuleExceedsLessons, b, t, k, lowerSum * 10, lessonsMost * 10,
                lowerPlaces == 1 ? kind * 100 + lastX : kind * 100,
                text + "，每周只有" + std::to_string(lessonsMost) + "节课");
        }
        // Only when some place sets an upper; without one the sum is unbounded anyway.
        if (anyUpper && upperSum < lessonsLeast) {
            std::string text = who;
            if (sameUpper && kind == 0)
                text += "每天最多" + countText(kind, firstUpper) + "，" + std::to_string(n) + "天共" +
                        std::to_string(upperSum) + "节";
            else
                text += "按条件最多" + countText(kind, upperSum);
            add(FindingKind::RuleBelowLessons, b, t, k, lessonsLeast * 10, upperSum * 10, kind * 100,
                text + "，每周需排" + std::to_string(lessonsLeast) + "节课");
        }
    }

    // Every subject of every run class is checked, even one with no assignments. Then it has 0
    // lessons and no open slot, so any lower limit exceeds the lessons. extra = halves lets each
    // half lesson share a slot.
    void subjectRules() {
        for (int b = 1; b <= p_.MaxBanID; ++b) {
            if (!p_.inRun(b)) continue;
            for (int k = 1; k <= p_.KemuOldNum; ++k) {
                // The assignments of the subject in the class (none: nothing can stand anywhere).
                const std::vector<int>* rs = nullptr;
                for (const auto& e : banSubjects_[b])
                    if (e.first == k) rs = &e.second;
                int lessonsAll = 0, halves = 0;
                if (rs)
                    for (int r : *rs) lessonsAll += lessonsOf(r), halves += halfOf(r) ? 1 : 0;
                auto open = [&](int J) {
                    if (!rs) return false;
                    for (int r : *rs)
                        if (!p_.slotBlocked(r, J)) return true;
                    return false;
                };
                const std::string who = classSubject(b, k);
                for (int kind = 0; kind < 3; ++kind) {
                    auto limits = [&](int x, int& mn, int& mx, int& fx) {
                        if (kind == 0) mn = c_.KeDayMin(b, k, x), mx = c_.KeDayMax(b, k, x), fx = c_.KeDayFix(b, k, x);
                        else if (kind == 1) mn = c_.KeJieMin(b, k, x), mx = c_.KeJieMax(b, k, x), fx = c_.KeJieFix(b, k, x);
                        else mn = c_.KeNoonMin(b, k, x), mx = c_.KeNoonMax(b, k, x), fx = c_.KeNoonFix(b, k, x);
                    };
                    auto places = placesOf(kind, open, halves, true, limits);
                    if (places.empty()) continue;
                    checkRules(kind, places, lessonsAll, lessonsAll, b, 0, k, who);
                }
            }
        }
    }

    // most counts the teacher's assignments in every class and least only those in run classes.
    // Without the bounded case the caps stay unbounded, since combined groups, halves or kept
    // classes break one lesson per slot.
    void teacherRules() {
        const int S = p_.S;
        for (int t = 1; t <= p_.TeaOldNum; ++t) {
            // Every lesson position counts for the teacher, each member class of a combined group too.
            int most = 0, least = 0;
            for (int r = 0; r < p_.RenKeNum; ++r)
                if (p_.RenkeTea[r] == t) {
                    most += lessonsOf(r);
                    if (p_.inRun(p_.RenkeBan[r])) least += lessonsOf(r);
                }
            // One lesson per slot only without combined groups, halves and kept classes.
            const bool bounded = !teaCombinedOrHalf_[t] && !teaOutside_[t];
            const auto& rs = teaRun_[t];
            auto open = [&](int J) {
                // A slot held by a kept lesson is never open for the teacher.
                if (teaTaken_[static_cast<std::size_t>(t) * (S + 1) + J]) return false;
                for (int r : rs)
                    if (!p_.slotBlocked(r, J)) return true;
                return false;
            };
            const std::string who = teacherText(t);
            for (int kind = 0; kind < 3; ++kind) {
                auto limits = [&](int x, int& mn, int& mx, int& fx) {
                    if (kind == 0) mn = c_.TeaDayMin(t, x), mx = c_.TeaDayMax(t, x), fx = c_.TeaDayFix(t, x);
                    else if (kind == 1) mn = c_.TeaJieMin(t, x), mx = c_.TeaJieMax(t, x), fx = c_.TeaJieFix(t, x);
                    else mn = c_.TeaNoonMin(t, x), mx = c_.TeaNoonMax(t, x), fx = c_.TeaNoonFix(t, x);
                };
                auto places = placesOf(kind, open, 0, bounded, limits);
                if (places.empty()) continue;
                checkRules(kind, places, most, least, 0, t, 0, who);
            }
        }
    }
};

}  // namespace

std::vector<Finding> precheckProblem(const engine::Problem& p, const model::SchoolModel& m) {
    return Checker(p, m).run();
}

// Builds the Problem with an empty HebanGroups, so no combined groups enter the checks.
std::vector<Finding> Precheck(const model::SchoolModel& m, const CustomConditions& conditions,
                              const std::vector<int>& runClasses) {
    const engine::Problem p = engine::buildProblem(m, conditions, model::HebanGroups{}, {}, runClasses);
    return precheckProblem(p, m);
}

// A finding is new when no earlier finding has the same kind, ids and `where`; text and amounts
// are ignored, so a changed count under the same key is not new.
std::vector<Finding> newFindings(const std::vector<Finding>& before, const std::vector<Finding>& after) {
    auto key = [](const Finding& f) { return std::tie(f.kind, f.classId, f.teacherId, f.subjectId, f.where); };
    std::vector<Finding> added;
    for (const Finding& f : after) {
        const bool known = std::any_of(before.begin(), before.end(), [&](const Finding& g) { return key(g) == key(f); });
        if (!known) added.push_back(f);
    }
    return added;
}

std::vector<Finding> precheckFile(store::Database& db, const model::SchoolModel& m) {
    auto problem = engine::assembleProblem(db, m, {});
    // Gives no findings when assembleProblem produces no problem.
    if (!problem) return {};
    return precheckProblem(*problem, m);
}

// Empty when nothing is new, otherwise the heading followed by one line per new finding.
std::string newFindingsWarning(const std::vector<Finding>& before, const std::vector<Finding>& after) {
    const std::vector<Finding> added = newFindings(before, after);
    if (added.empty()) return {};
    std::string text = "已保存。但按现在的设置，下列要求无论怎样排课都不能满足：";
    for (const Finding& f : added) text += "\n" + f.text;
    return text;
}

}  // namespace karvela::conditions
