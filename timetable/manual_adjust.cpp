/*
 * Judges and applies drag-and-drop moves on the class, teacher and master grids, and between those
 * grids and the temporary chip area. evaluate rates every slot for one drag source as a
 * DragTarget: status 1 allowed, 2 allowed with warnings, 3 refused, 4 the same lesson, 0 disabled
 * by a lock. A rating comes from hard tests (BanToJ, TeaToJ, TeaAddR) and soft warnings; for
 * allowed slots, clashOf also checks a Plan of cell rewrites. drop validates the source, reads the
 * rating and commits the matching plan. commit updates placed amounts, rebuilds the teacher cells
 * of touched slots and records the changed cells.
 */
#include "timetable/manual_adjust.h"

#include <algorithm>
#include <cassert>
#include <set>

#include "timetable/timetable_view.h"

namespace karvela::timetable {

namespace {

constexpr const char* kSame = "同一任课，不需调动。";
// Ends in a newline like the hard-test lines, so close can join it with them and end the text with
// a full stop.
constexpr const char* kTwoHalves = "两个半节的课请先拖到暂放区，再半节半节调上来。因为牵涉较多。\n";
constexpr const char* kCombinedCare = "调换合班课会同时影响到多个班级，请慎重。";
constexpr const char* kMerge = "合并两个半节。";

// A cell with one half emptied: the other half keeps its lesson, an empty cell is -1 -1.
std::pair<int32_t, int32_t> withoutHalf(int32_t v1, int32_t v2, int half) {
    if (v2 == kNone) return {kNone, kNone};  // a full lesson leaves the whole slot
    (half == 1 ? v1 : v2) = kHalfFree;
    // Freeing one half of a split cell keeps the other half, and if that half was already free the
    // whole cell empties. Example: (r, kHalfFree) without half 1 gives (kNone, kNone); (r, s)
    // without half 2 gives (r, kHalfFree).
    if (v1 < 0 && v2 < 0) return {kNone, kNone};
    return {v1, v2};
}

// Placed amounts use the units of RenkeJieshu that drop also uses: a full lesson counts 10 and
// each half 5. Example: (r, kNone) gives 10 for r, and (r, s) gives 5 for r and 5 for s.
int amountOf(int32_t v1, int32_t v2, int32_t r) {
    int n = 0;
    if (v1 == r) n += v2 == kNone ? 10 : 5;
    if (v2 == r) n += 5;
    return n;
}

// enabled is false only for the lock targets, which are also the only ones that carry a locked
// name.
DragTarget mk(int status, DragPicture picture, std::string hint, bool enabled = true, std::string lockedName = {},
              Rgb colour = {}) {
    DragTarget d;
    d.status = status;
    d.picture = picture;
    d.hint = std::move(hint);
    d.enabled = enabled;
    d.lockedName = std::move(lockedName);
    d.colour = colour;
    return d;
}

}  // namespace

// Maps each picture to its resource name; none, and any value not listed, give an empty name.
const char* dragPictureName(DragPicture p) {
    switch (p) {
        case DragPicture::none: return "";
        case DragPicture::imgOkPai: return "imgOkPai";
        case DragPicture::imgLimPai: return "imgLimPai";
        case DragPicture::imgNo: return "imgNo";
        case DragPicture::imgGudinke: return "imgGudinke";
        case DragPicture::imgSamKe: return "imgSamKe";
        case DragPicture::imgLock: return "imgLock";
    }
    return "";
}

ManualAdjust::ManualAdjust(TimetableState& s) : s_(s), m_(s.model()) {
    // groups_[g] lists, in id order, the lessons below paiedLength whose RenkeHeban is g. The
    // vector grows when a group id exceeds RenkeMaxHeban. members, combined and groupOf read only
    // this table, so it reflects the model as it stood at construction.
    groups_.assign(static_cast<std::size_t>(std::max(m_.RenkeMaxHeban, 0)) + 1, {});
    for (int r = 0; r < s_.paiedLength() && r < static_cast<int>(m_.RenkeHeban.size()); ++r) {
        const int g = m_.RenkeHeban[r];
        if (g > 0) {
            if (g >= static_cast<int>(groups_.size())) groups_.resize(static_cast<std::size_t>(g) + 1);
            groups_[g].push_back(r);
        }
    }
    // Per-teacher scratch arrays for clashOf. They stay at kNone / 0 between calls, so each slot
    // starts clean.
    t1_.assign(static_cast<std::size_t>(s_.teachers()) + 1, kNone);
    t2_.assign(static_cast<std::size_t>(s_.teachers()) + 1, kNone);
    full_.assign(static_cast<std::size_t>(s_.teachers()) + 1, 0);
}

// ---- names and small facts ---------------------------------------------------------

std::string ManualAdjust::close(std::string findings) {
    // Joins accumulated lines into one sentence. Text that does not end in a newline comes back
    // unchanged. Otherwise the newline and the last UTF-8 character are dropped (continuation
    // bytes 10xxxxxx are stepped back over to the lead byte) and a full stop is added. Example:
    // "A有课；\nB有课；\n" becomes "A有课；\nB有课。".
    if (findings.size() < 2 || findings.back() != '\n') return findings;
    findings.pop_back();
    // Drop the closing mark, one UTF-8 character.
    std::size_t i = findings.size();
    while (i > 0 && (static_cast<unsigned char>(findings[i - 1]) & 0xC0) == 0x80) --i;
    if (i > 0) --i;
    findings.erase(i);
    return findings + "。";
}

std::string ManualAdjust::slotName(int J) const {
    return m_.WeekName[m_.DayToWeek[m_.JieToDay[J]]] + m_.JieName[m_.JieToPeriod[J]];
}
// Ids out of range give an empty name instead of indexing past the name tables; the same holds for
// banName and kemuName.
std::string ManualAdjust::teaName(int t) const {
    return t >= 1 && t < static_cast<int>(m_.TeaName.size()) ? m_.TeaName[t] : std::string();
}
std::string ManualAdjust::banName(int b) const {
    return b >= 1 && b < static_cast<int>(m_.BanName.size()) ? m_.BanName[b] : std::string();
}
std::string ManualAdjust::kemuName(int r) const {
    const int k = r >= 0 ? m_.RenkeKe[r] : 0;
    return k >= 1 && k < static_cast<int>(m_.KemuName.size()) ? m_.KemuName[k] : std::string();
}

// A lesson with no group, or whose group has no recorded lessons, stands alone. A negative r comes
// back as {r}, so callers always get at least one value to loop over.
std::vector<int> ManualAdjust::members(int r) const {
    const int g = r >= 0 ? m_.RenkeHeban[r] : 0;
    if (g > 0 && g < static_cast<int>(groups_.size()) && !groups_[g].empty()) return groups_[g];
    return {r};
}

// The classes of the lesson's group, without duplicates and sorted; empty for a negative r.
std::vector<int> ManualAdjust::groupOf(int r) const {
    std::vector<int> out;
    if (r < 0) return out;
    for (int x : members(r)) {
        const int b = m_.RenkeBan[x];
        if (b >= 1 && b <= s_.classes() && std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A group with a single lesson does not count as combined.
bool ManualAdjust::combined(int r) const {
    const int g = r >= 0 ? m_.RenkeHeban[r] : 0;
    return g > 0 && g < static_cast<int>(groups_.size()) && groups_[g].size() >= 2;
}

// Two lessons belong together when they are the same lesson or share a nonzero group. Group 0
// never matches, so an ungrouped lesson matches only itself.
bool ManualAdjust::sameGroup(int x, int r) const {
    if (x < 0 || r < 0) return false;
    return x == r || (m_.RenkeHeban[x] != 0 && m_.RenkeHeban[x] == m_.RenkeHeban[r]);
}

// A lesson is locked through its teacher's lock; markers below zero are never locked.
bool ManualAdjust::locked(int32_t lesson) const { return lesson >= 0 && s_.TeaLocked(m_.RenkeTea[lesson]); }

// A non-empty GudinKe text marks a fixed period of the class; refusals show that text.
std::string ManualAdjust::fixedAt(int b, int J) const { return m_.GudinKe(b, J); }

// ---- soft warnings ---------------------------------------------------------------------

namespace {
// unit 1 is the period of the day, 2 the weekday, and anything else the half-day, matching the
// three families of custom conditions.
int unitOf(const model::SchoolModel& m, int J, int unit) {
    switch (unit) {
        case 1: return m.JieToPeriod[J];
        case 2: return m.DayToWeek[m.JieToDay[J]];
        default: return m.JieToNoon[J];
    }
}
}  // namespace

// Counts the halves of subject k held by class `who`, or taught by teacher `who`, in slots that
// share unitValue. Both ends of the move are left out, so neither the moving lesson nor what it
// replaces is counted. Each half counts as one.
int ManualAdjust::count(bool teacher, int who, int k, int unit, int unitValue, int fromJ, int toJ) const {
    int n = 0;
    for (int J = 1; J <= s_.S(); ++J) {
        if (J == toJ || J == fromJ || unitOf(m_, J, unit) != unitValue) continue;
        const int32_t x1 = teacher ? s_.teacherFirst(who, J) : s_.first(who, J);
        const int32_t x2 = teacher ? s_.teacherSecond(who, J) : s_.second(who, J);
        if (x1 >= 0 && m_.RenkeKe[x1] == k) ++n;
        if (x2 >= 0 && m_.RenkeKe[x2] == k) ++n;
    }
    return n;
}

// Soft warnings for moving lesson R from fromJ to toJ, each ending in a newline for close. fromJ 0
// means the lesson comes from the temporary area. When toJ is 0, only the leaving check, a "一定排"
// preset at fromJ, runs.
std::string ManualAdjust::TestMovR(int R, int fromJ, int toJ) const {
    if (R < 0 || R >= s_.paiedLength()) return {};
    const int k = m_.RenkeKe[R], t = m_.RenkeTea[R], b = m_.RenkeBan[R];
    const std::string K = kemuName(R), T = teaName(t);
    std::string out;
    auto add = [&](const std::string& text) { out += text + "\n"; };
    const auto& c = s_.conditions();
    if (toJ >= 1) {
        const int d = m_.JieToDay[toJ], pe = m_.JieToPeriod[toJ];
        const std::string WP = slotName(toJ);
        if (m_.TeshuKe(k, b, d, pe) == model::kNever) add(K + "在" + WP + "设置为“不排”；");
        if (t < static_cast<int>(m_.TeshuTea.extent(0)) && m_.TeshuTea(t, d, pe) == model::kNever)
            add(T + "在" + WP + "设置为“不排”；");
    }
    if (fromJ >= 1) {
        const int d = m_.JieToDay[fromJ], pe = m_.JieToPeriod[fromJ];
        if (m_.TeshuKe(k, b, d, pe) == model::kMust) add(K + "在该节被设置为“一定排”，最好不要随便移动；");
        if (t < static_cast<int>(m_.TeshuTea.extent(0)) && m_.TeshuTea(t, d, pe) == model::kMust)
            add(T + "在该节的课被设置为“一定排”，最好不要随便移动；");
    }
    if (toJ < 1) return out;

    // Shared rooms, or the school-wide limit of the subject.
    const int room = k < static_cast<int>(m_.KemuRoom.size()) ? m_.KemuRoom[k] : 0;
    // With rooms in use, lessons of other classes at toJ that need the same room are counted
    // across both halves, leaving out R's own group. The warning fires once the count reaches
    // RoomNum × RoomSize. Example: 2 rooms of size 1 and two other classes already in the room
    // give a warning.
    if (m_.UseRooms && room >= 1 && room < static_cast<int>(m_.RoomNum.size())) {
        const int capacity = m_.RoomNum[room] * m_.RoomSize[room];
        int n = 0;
        bool full = false;
        for (int half : {1, 2}) {
            for (int other = 1; other <= s_.classes() && !full; ++other) {
                if (other == b) continue;
                const int32_t x = half == 1 ? s_.first(other, toJ) : s_.second(other, toJ);
                if (x < 0 || sameGroup(x, R) || m_.KemuRoom[m_.RenkeKe[x]] != room) continue;
                if (++n >= capacity) {
                    full = true;
                    add(K + "受公共场室限制，“" + m_.RoomName[room] + (half == 1 ? "”已满；" : "”，已满；"));
                }
            }
            if (full) break;
        }
    } else if (!m_.UseRooms && k < static_cast<int>(m_.KemuMaxJie.size()) && m_.KemuMaxJie[k] > 0) {
        int n = 0;
        for (int other = 1; other <= s_.classes(); ++other) {
            if (other == b) continue;
            for (int32_t x : {s_.first(other, toJ), s_.second(other, toJ)})
                if (x >= 0 && !sameGroup(x, R) && m_.RenkeKe[x] == k) ++n;
        }
        if (n >= m_.KemuMaxJie[k]) add(K + "全校同时上课会超出" + std::to_string(m_.KemuMaxJie[k]) + "节；");
    }

    // The custom conditions per period number, weekday and half-day.
    const bool subjectKnown = b >= 1 && b < static_cast<int>(c.KeJieFix.extent(0)) &&
                              k >= 1 && k < static_cast<int>(c.KeJieFix.extent(1));
    const bool teacherKnown = t >= 1 && t < static_cast<int>(c.TeaJieFix.extent(0));
    const std::string P = m_.JieName[m_.JieToPeriod[toJ]], W = m_.WeekName[m_.DayToWeek[m_.JieToDay[toJ]]],
                      N = m_.NoonName[m_.JieToNoon[toJ]];
    struct Unit {
        int unit;
        const std::string& name;
        const char* perCount;  // "节数；" or "节；"
    };
    for (const Unit& u : {Unit{1, P, "节数；"}, Unit{2, W, "节；"}, Unit{3, N, "节；"}}) {
        const int x = unitOf(m_, toJ, u.unit);
        // changes is false when the move stays within the same period number, weekday or half-day,
        // where the counts would not change; then only a barred (-1) setting warns. From the
        // temporary area every unit changes.
        const bool changes = fromJ < 1 || unitOf(m_, fromJ, u.unit) != x;
        for (bool teacher : {false, true}) {
            if (teacher ? !teacherKnown : !subjectKnown) continue;
            int32_t fix = 0, max = 0;
            const bool inRange = teacher ? x < static_cast<int>(c.TeaJieFix.extent(1)) || u.unit != 1
                                         : x < static_cast<int>(c.KeJieFix.extent(2)) || u.unit != 1;
            if (!inRange) continue;
            if (u.unit == 1) {
                fix = teacher ? c.TeaJieFix(t, x) : c.KeJieFix(b, k, x);
                max = teacher ? c.TeaJieMax(t, x) : c.KeJieMax(b, k, x);
            } else if (u.unit == 2) {
                fix = teacher ? c.TeaDayFix(t, x) : c.KeDayFix(b, k, x);
                max = teacher ? c.TeaDayMax(t, x) : c.KeDayMax(b, k, x);
            } else {
                fix = teacher ? c.TeaNoonFix(t, x) : c.KeNoonFix(b, k, x);
                max = teacher ? c.TeaNoonMax(t, x) : c.KeNoonMax(b, k, x);
            }
            const std::string who = teacher ? T : K;
            if (fix == -1) {
                add(who + "在" + u.name + "设置为“不排”；");
                continue;
            }
            if (!changes || (max <= 0 && fix <= 0)) continue;
            // Example: KeDayMax 2 on Monday with two other Monday lessons of the subject in the
            // class gives n 2, so moving a third one in warns. When both limits are reached, only
            // the maximum line is added.
            const int n = count(teacher, teacher ? t : b, k, u.unit, x, fromJ, toJ);
            if (max > 0 && n >= max) add(who + "在" + u.name + "限制最多排" + std::to_string(max) + u.perCount);
            else if (fix > 0 && n >= fix) add(who + "在" + u.name + "设置固定排" + std::to_string(fix) + u.perCount);
        }
    }

    // The mutually exclusive partner.
    if (t >= 1 && t < static_cast<int>(c.TeaPair.size())) {
        // The partner counts as busy when teaching any class at toJ.
        const int u = c.TeaPair[t];
        if (u >= 1 && u <= s_.teachers() && (s_.teacherFirst(u, toJ) >= 0 || s_.teacherSecond(u, toJ) >= 0))
            add("与" + teaName(u) + "老师互斥，该老师此节课正好有课。");
    }
    return out;
}

// ---- hard tests ---------------------------------------------------------------------------

std::string ManualAdjust::BanToJ(int R, int toJ, bool IsHalf) const {
    // Hard test of whether R's teacher can take lesson R at toJ. It returns an empty text or one
    // line ending in a newline.
    if (R < 0 || toJ < 1 || toJ > s_.S()) return {};
    const int t = m_.RenkeTea[R], c = m_.RenkeBan[R];
    if (t < 1 || t > s_.teachers()) return {};
    const int32_t x1 = s_.teacherFirst(t, toJ), x2 = s_.teacherSecond(t, toJ);
    const int32_t y1 = s_.first(c, toJ), y2 = s_.second(c, toJ);
    if (IsHalf) {
        // A half fits in three cases: the teacher is free; the teacher's first half is free and
        // the class's first half holds no lesson; or the teacher teaches the first half with the
        // second free and the class cell is empty or has its second half free.
        const bool fits = x1 == kNone || (x1 == kHalfFree && y1 < 0) ||
                          (x1 >= 0 && x2 == kHalfFree && (y1 == kNone || y2 == kHalfFree));
        if (fits) return {};
        return teaName(t) + "在" + slotName(toJ) + "没有合适的空位。" + "\n";
    }
    // For a full lesson, only a lesson of the teacher in another class blocks, since the class's
    // own cell moves with the swap.
    const bool busy = (x1 >= 0 && m_.RenkeBan[x1] != c) || (x2 >= 0 && m_.RenkeBan[x2] != c);
    if (busy) return teaName(t) + "在" + slotName(toJ) + "有课；" + "\n";
    return {};
}

std::string ManualAdjust::TeaToJ(int T, int fromJ, int toJ) const {
    // Hard test for swapping teacher T's cells at fromJ and toJ. Every lesson T has at either
    // slot, widened to its group's members, is paired with the slot it would move to, and its
    // class's cell there must be movable.
    if (T < 1 || T > s_.teachers()) return {};
    struct Lesson {
        int32_t r;
        int at, other;
    };
    std::vector<Lesson> lessons;
    for (int slot : {fromJ, toJ})
        for (int32_t x : {s_.teacherFirst(T, slot), s_.teacherSecond(T, slot)})
            if (x >= 0)
                for (int y : members(x)) lessons.push_back({y, slot, slot == fromJ ? toJ : fromJ});
    auto ownLesson = [&](int32_t y) { return y >= 0 && m_.RenkeTea[y] == T; };
    for (const Lesson& l : lessons) {
        const int c = m_.RenkeBan[l.r];
        const int32_t y1 = s_.first(c, l.other), y2 = s_.second(c, l.other);
        // For each lesson the first refusal found is returned: a locked class, another teacher's
        // locked or combined lesson at the destination, a combined lesson meeting a split cell, a
        // locked second half, or a fixed period.
        if (s_.BanLocked(c)) return "会影响已锁定的" + banName(c) + "。" + "\n";
        if (y1 >= 0 && !ownLesson(y1)) {
            if (locked(y1)) return "会影响已锁定的" + teaName(m_.RenkeTea[y1]) + "。" + "\n";
            if (combined(y1)) return "会影响到其他合班课，涉及范围太广。若一定要调至此处，请先清空原位再调入。\n";
        }
        if (combined(l.r) && y2 != kNone) return "存在合班课与半节对调，涉及范围可能太广，请先清空原位再调入。\n";
        if (y2 >= 0 && !ownLesson(y2) && locked(y2)) return "会影响已锁定的" + teaName(m_.RenkeTea[y2]) + "。" + "\n";
        if (const std::string fixed = fixedAt(c, l.other); !fixed.empty())
            return "相关位置在" + banName(c) + "中被设为" + fixed + "，无法移动。" + "\n";
    }
    const int32_t f1 = s_.teacherFirst(T, fromJ), f2 = s_.teacherSecond(T, fromJ);
    const int32_t g1 = s_.teacherFirst(T, toJ), g2 = s_.teacherSecond(T, toJ);
    if (combined(f1) && combined(g1)) return "两个合班之间互调会涉及太多班级，不要互调。";
    const bool fullFrom = f1 >= 0 && f2 == kNone, fullTo = g1 >= 0 && g2 == kNone;
    // When a full lesson takes part, no destination cell may mix in another teacher's halves. A
    // teacher whose full lesson would be pushed to l.at must also be free there in other classes.
    // Example: T swaps Monday 1 of 1班 with Monday 2, and 李 teaches 1班 at Monday 2; 李 then moves to
    // Monday 1, so 李 teaching 2班 at Monday 1 refuses.
    if (fullFrom || fullTo) {
        for (const Lesson& l : lessons) {
            const int c = m_.RenkeBan[l.r];
            const int32_t y1 = s_.first(c, l.other), y2 = s_.second(c, l.other);
            if (y2 != kNone && ((y1 >= 0 && !ownLesson(y1)) || (y2 >= 0 && !ownLesson(y2))))
                return "会影响到其他老师的半节课，影响课节较多，请至班级表调整。\n";
            if (y1 >= 0 && !ownLesson(y1)) {
                const int u = m_.RenkeTea[y1];
                for (int32_t z : {s_.teacherFirst(u, l.at), s_.teacherSecond(u, l.at)})
                    if (z >= 0 && m_.RenkeBan[z] != c) return "会影响到" + teaName(u) + "其它班的课，不能调。" + "\n";
            }
        }
    }
    const bool splitFrom = f2 != kNone, splitTo = g2 != kNone;
    // With both slots split the move is a half merge. Each slot needs a free half, and every class
    // of the moving lesson must have the target half free at toJ.
    if (splitFrom && splitTo) {
        const bool emptyFrom = f1 == kHalfFree || f2 == kHalfFree, emptyTo = g1 == kHalfFree || g2 == kHalfFree;
        if (!emptyFrom || !emptyTo) return "会影响已凑对的半节，不能调动。\n";
        const int targetHalf = g1 == kHalfFree ? 1 : 2;
        const int32_t moving = f1 >= 0 ? f1 : f2;
        for (int x : members(moving)) {
            const int c = m_.RenkeBan[x];
            const int32_t taken = targetHalf == 1 ? s_.first(c, toJ) : s_.second(c, toJ);
            if (taken >= 0) return banName(c) + "目标节已有课，不能合并半节。" + "\n";
        }
    }
    return {};
}

// Hard test for placing chip R at toJ from the teacher view. A fixed period in R's class or in any
// group class refuses. So does a combined lesson already held by the teacher, or by the first
// position of any group class.
std::string ManualAdjust::TeaAddR(int R, int toJ, bool IsHalf) const {
    if (R < 0 || toJ < 1 || toJ > s_.S()) return {};
    const int c = m_.RenkeBan[R], t = m_.RenkeTea[R];
    if (const std::string fixed = fixedAt(c, toJ); !fixed.empty())
        return "此位置在" + banName(c) + "中被设为" + fixed + "，无法移动。" + "\n";
    for (int x : members(R))
        if (!fixedAt(m_.RenkeBan[x], toJ).empty()) return "调动的合班课此处属免任课，不能移入。\n";
    const int32_t x1 = t >= 1 && t <= s_.teachers() ? s_.teacherFirst(t, toJ) : kNone;
    const int32_t x2 = t >= 1 && t <= s_.teachers() ? s_.teacherSecond(t, toJ) : kNone;
    bool combinedThere = combined(x1);
    for (int x : members(R)) combinedThere = combinedThere || combined(s_.first(m_.RenkeBan[x], toJ));
    if (combinedThere) return "存在合班课，涉及范围太大，若一定要调至此处，请先将合班课移开。\n";
    const int32_t y1 = s_.first(c, toJ), y2 = s_.second(c, toJ);
    // A half going into a split class cell needs a free half that the teacher can also use.
    if (IsHalf && y2 != kNone) {
        const bool fits = (y1 == kHalfFree && x1 < 0) || (y2 == kHalfFree && (x2 == kHalfFree || x1 == kNone));
        if (!fits) return "半节已满，无法合并。\n";
    }
    // The lessons the placement would push out of the class.
    for (int x : members(R)) {
        const int g = m_.RenkeBan[x];
        const int32_t z1 = s_.first(g, toJ), z2 = s_.second(g, toJ);
        const bool mergeHalf = IsHalf && z2 != kNone;
        for (int32_t z : {z1, z2}) {
            // The teacher-view placement clears R's own teacher's lessons, and a half merge keeps
            // the other half, so only another teacher's lesson blocks. The message names the first
            // one found.
            if (z < 0 || m_.RenkeTea[z] == t || mergeHalf) continue;
            const std::string X = teaName(m_.RenkeTea[z]);
            return "此位置已被" + X + "占用，不能调，请先调好" + X + "的课。" + "\n";
        }
    }
    return {};
}

// ---- plans ---------------------------------------------------------------------------------

std::pair<int32_t, int32_t> ManualAdjust::cellOf(const Plan& p, int b, int J) const {
    // A plan overrides the state: a cell already in the plan is read from the plan and any other
    // cell from the state, so later steps of one plan see the earlier edits.
    for (const Cell& c : p)
        if (c.b == b && c.J == J) return {c.v1, c.v2};
    return {s_.first(b, J), s_.second(b, J)};
}

void ManualAdjust::put(Plan& p, int b, int J, int32_t v1, int32_t v2) {
    // Each (class, slot) appears at most once in a plan; a second put replaces the first.
    for (Cell& c : p)
        if (c.b == b && c.J == J) {
            c.v1 = v1;
            c.v2 = v2;
            return;
        }
    p.push_back({b, J, v1, v2});
}

// Values come from the state, not from the plan. A class that already has either slot in the plan
// is skipped, so a class gathered from several groups is swapped only once.
void ManualAdjust::swapCells(Plan& p, const TimetableState& s, int b, int J1, int J2) {
    for (const Cell& c : p)
        if (c.b == b && (c.J == J1 || c.J == J2)) return;  // already swapped
    p.push_back({b, J1, s.first(b, J2), s.second(b, J2)});
    p.push_back({b, J2, s.first(b, J1), s.second(b, J1)});
}

// Returns the first teacher clash the plan would create, or an empty text. For each slot the plan
// touches, every class cell (planned or current) is walked and its lessons are entered into
// t1_/t2_/full_ by teacher. A teacher met twice clashes unless both lessons share a group and have
// the same full-or-half shape. Example: 王 with full lessons in 1班 and 2班 at one slot clashes
// unless the two are one combined lesson.
std::string ManualAdjust::clashOf(const Plan& p) const {
    std::vector<int> slots;
    for (const Cell& c : p)
        if (std::find(slots.begin(), slots.end(), c.J) == slots.end()) slots.push_back(c.J);
    std::vector<int> touched;
    std::string clash;
    for (int J : slots) {
        for (int b = 1; b <= s_.classes() && clash.empty(); ++b) {
            const auto [v1, v2] = cellOf(p, b, J);
            for (int half : {1, 2}) {
                const int32_t x = half == 1 ? v1 : v2;
                if (x < 0) continue;
                const int t = m_.RenkeTea[x];
                if (t < 1 || t > s_.teachers()) continue;
                touched.push_back(t);
                int32_t& own = half == 1 ? t1_[t] : t2_[t];
                const bool fullLesson = v2 == kNone;
                // A full lesson needs both of the teacher's halves free; a half needs its own half
                // free and no full lesson seen for that teacher.
                const bool free = fullLesson ? (t1_[t] == kNone && t2_[t] == kNone) : (!full_[t] && own == kNone);
                if (free) {
                    own = x;
                    if (fullLesson) full_[t] = 1;
                } else if (!(sameGroup(own, x) && (fullLesson == (full_[t] != 0)))) {
                    clash = teaName(t) + "在" + slotName(J) + "有课。";
                    break;
                }
            }
        }
        // Only the touched teachers are reset, which brings the scratch back to kNone / 0 before
        // the next slot or the next call.
        for (int t : touched) {
            t1_[t] = t2_[t] = kNone;
            full_[t] = 0;
        }
        touched.clear();
        if (!clash.empty()) break;
    }
    return clash;
}

// Class-view move from FrmJ to ToJ. When both cells have a free half, the dragged half fills the
// free half at ToJ and FrmJ empties: (r, kHalfFree) onto (kHalfFree, s) gives (r, s). Otherwise
// the two cells swap, in every class of either group when one lesson is combined.
ManualAdjust::Plan ManualAdjust::planChnBanJ(int B, int FrmJ, int ToJ) const {
    Plan p;
    const int32_t a1 = s_.first(B, FrmJ), a2 = s_.second(B, FrmJ), b1 = s_.first(B, ToJ), b2 = s_.second(B, ToJ);
    const bool mergeFrom = a2 != kNone && (a1 == kHalfFree || a2 == kHalfFree);
    const bool mergeTo = b2 != kNone && (b1 == kHalfFree || b2 == kHalfFree);
    if (mergeFrom && mergeTo) {
        const int32_t L = a1 >= 0 ? a1 : a2;
        put(p, B, FrmJ, kNone, kNone);
        if (b1 == kHalfFree) put(p, B, ToJ, L, b2);
        else put(p, B, ToJ, b1, L);
        return p;
    }
    if (combined(a1) || combined(b1)) {
        std::set<int> classes{B};
        for (int g : groupOf(a1)) classes.insert(g);
        for (int g : groupOf(b1)) classes.insert(g);
        for (int g : classes) swapCells(p, s_, g, FrmJ, ToJ);
        return p;
    }
    swapCells(p, s_, B, FrmJ, ToJ);
    return p;
}

// Teacher-view move. A half merge moves the teacher's lesson and its group members half by half.
// Any other case swaps the two slots in every class of the four lessons' groups, which carries
// other teachers' lessons in those classes along.
ManualAdjust::Plan ManualAdjust::planChnTeaJ(int T, int FrmJ, int ToJ) const {
    Plan p;
    const int32_t f1 = s_.teacherFirst(T, FrmJ), f2 = s_.teacherSecond(T, FrmJ);
    const int32_t g1 = s_.teacherFirst(T, ToJ), g2 = s_.teacherSecond(T, ToJ);
    const bool mergeFrom = f2 != kNone && (f1 == kHalfFree || f2 == kHalfFree);
    const bool mergeTo = g2 != kNone && (g1 == kHalfFree || g2 == kHalfFree);
    if (mergeFrom && mergeTo) {
        const int32_t L = f1 >= 0 ? f1 : f2;
        const int fromHalf = f1 >= 0 ? 1 : 2, toHalf = g1 == kHalfFree ? 1 : 2;
        for (int x : members(L)) {
            const int c = m_.RenkeBan[x];
            auto [v1, v2] = cellOf(p, c, FrmJ);
            // Member classes whose cell does not hold x in the moving half are left alone.
            if ((fromHalf == 1 ? v1 : v2) != x) continue;
            auto emptied = withoutHalf(v1, v2, fromHalf);
            put(p, c, FrmJ, emptied.first, emptied.second);
            auto [w1, w2] = cellOf(p, c, ToJ);
            // An empty target cell becomes a split cell with its other half free.
            if (w1 == kNone && w2 == kNone) (toHalf == 1 ? w2 : w1) = kHalfFree;
            (toHalf == 1 ? w1 : w2) = x;
            put(p, c, ToJ, w1, w2);
        }
        return p;
    }
    std::set<int> classes;
    for (int32_t x : {f1, f2, g1, g2})
        if (x >= 0)
            for (int g : groupOf(x)) classes.insert(g);
    for (int g : classes) swapCells(p, s_, g, FrmJ, ToJ);
    return p;
}

// kbType 1 empties the class cell, together with every group class's cell when the first position
// is combined. Otherwise the teacher's lesson in each half is removed from each member class, and
// other halves are kept.
ManualAdjust::Plan ManualAdjust::planTakeOut(int kbType, int id, int J) const {
    Plan p;
    if (kbType == 1) {
        const int32_t a1 = s_.first(id, J);
        if (combined(a1))
            for (int g : groupOf(a1)) put(p, g, J, kNone, kNone);
        put(p, id, J, kNone, kNone);
        return p;
    }
    for (int half : {1, 2}) {
        const int32_t x = half == 1 ? s_.teacherFirst(id, J) : s_.teacherSecond(id, J);
        if (x < 0) continue;
        for (int y : members(x)) {
            const int c = m_.RenkeBan[y];
            auto [v1, v2] = cellOf(p, c, J);
            if ((half == 1 ? v1 : v2) != y) continue;
            auto emptied = withoutHalf(v1, v2, half);
            put(p, c, J, emptied.first, emptied.second);
        }
    }
    return p;
}

// Places chip R at ToJ. A full chip writes R's group members into their classes as full lessons;
// in the teacher view the teacher's lessons at ToJ are taken out first.
ManualAdjust::Plan ManualAdjust::planPlace(int R, bool IsHalf, int ToJ, int teacherView) const {
    Plan p;
    const int c = m_.RenkeBan[R], t = m_.RenkeTea[R];
    auto takeOutTeacher = [&](bool fullOnly) {
        if (t < 1 || t > s_.teachers()) return;
        const int32_t x1 = s_.teacherFirst(t, ToJ), x2 = s_.teacherSecond(t, ToJ);
        if (fullOnly && !(x1 >= 0 && x2 == kNone)) return;
        for (int half : {1, 2}) {
            const int32_t x = half == 1 ? x1 : x2;
            if (x < 0) continue;
            for (int y : members(x)) {
                const int g = m_.RenkeBan[y];
                auto [v1, v2] = cellOf(p, g, ToJ);
                if ((half == 1 ? v1 : v2) != y) continue;
                auto emptied = withoutHalf(v1, v2, half);
                put(p, g, ToJ, emptied.first, emptied.second);
            }
        }
    };
    if (!IsHalf) {
        if (teacherView) takeOutTeacher(false);
        for (int x : members(R)) put(p, m_.RenkeBan[x], ToJ, x, kNone);
        return p;
    }
    int half = 0;
    // A half chip in the teacher view takes out only a full lesson of the teacher, then uses the
    // teacher's free half.
    if (teacherView) {
        takeOutTeacher(true);
        const int32_t x1 = s_.teacherFirst(t, ToJ), x2 = s_.teacherSecond(t, ToJ);
        if (x1 == kHalfFree) half = 1;
        else if (x2 == kHalfFree) half = 2;
    }
    auto [y1, y2] = cellOf(p, c, ToJ);
    // Otherwise half 1 is used for an empty cell or a free first half, and half 2 in any other
    // case. Example: an empty cell gives (R, kHalfFree), (kHalfFree, s) gives (R, s), and (a,
    // kHalfFree) gives (a, R).
    if (half == 0) half = (y1 == kNone && y2 == kNone) || y1 == kHalfFree ? 1 : 2;
    if (y2 == kNone && y1 >= 0) y1 = kNone;  // a full lesson is taken out
    (half == 1 ? y1 : y2) = R;
    int32_t& other = half == 1 ? y2 : y1;
    if (other == kNone) other = kHalfFree;
    put(p, c, ToJ, y1, y2);
    return p;
}

// toJ 0 on a cell source means taking the lesson out to the temporary area. A chip maps to
// planPlace with the view flag.
ManualAdjust::Plan ManualAdjust::planFor(const DragSource& src, int toJ) const {
    switch (src.kind) {
        case DragSource::Kind::ClassCell:
        case DragSource::Kind::MasterCell: return toJ == 0 ? planTakeOut(1, src.id, src.J) : planChnBanJ(src.id, src.J, toJ);
        case DragSource::Kind::TeacherCell: return toJ == 0 ? planTakeOut(2, src.id, src.J) : planChnTeaJ(src.id, src.J, toJ);
        case DragSource::Kind::ClassChip: return planPlace(src.r, src.half, toJ, 0);
        case DragSource::Kind::TeacherChip: return planPlace(src.r, src.half, toJ, 1);
    }
    return {};
}

// Only allowed ratings (1 and 2) are checked again. A clash in the plan turns them into a grey
// refusal that shows the clash.
void ManualAdjust::guard(DragTarget& target, const Plan& p) const {
    if (target.status != 1 && target.status != 2) return;
    const std::string clash = clashOf(p);
    if (clash.empty()) return;
    target.status = 3;
    target.picture = DragPicture::imgNo;
    target.hint = clash;
    target.colour = Rgb{173, 173, 173};
}

// ---- evaluations -----------------------------------------------------------------------------

DragTargets ManualAdjust::ShowMvKe_B(int B, int J) const {
    DragTargets out;
    out.fromJ = J;
    out.slots.assign(static_cast<std::size_t>(s_.S()), DragTarget{});
    const int32_t a1 = s_.first(B, J), a2 = s_.second(B, J);
    const bool split = a2 != kNone;
    const bool draggedCombined = combined(a1);
    const std::vector<int> G = draggedCombined ? groupOf(a1) : std::vector<int>{};
    for (int g : G)
        if (s_.BanLocked(g)) out.temporaryAccepts = false;
    const bool mergeFrom = split && (a1 == kHalfFree || a2 == kHalfFree);
    for (int t = 1; t <= s_.S(); ++t) {
        DragTarget& d = out.slots[t - 1];
        if (t == J) continue;
        const int32_t b1 = s_.first(B, t), b2 = s_.second(B, t);
        const bool tSplit = b2 != kNone;
        const std::vector<int> H = combined(b1) ? groupOf(b1) : std::vector<int>{};
        // 1. Fixed periods.
        bool fixed = !fixedAt(B, t).empty();
        for (int g : G) fixed = fixed || !fixedAt(g, t).empty();
        if (fixed) {
            d = mk(3, DragPicture::imgGudinke, draggedCombined ? "合班中存在免任课" : "免任课");
            continue;
        }
        // 2. Locked classes of either combined lesson.
        bool classLocked = false;
        for (int g : G) classLocked = classLocked || s_.BanLocked(g);
        for (int g : H) classLocked = classLocked || s_.BanLocked(g);
        if (classLocked) {
            d = mk(3, DragPicture::imgNo, "调动的合班课中存在被锁定的班级。");
            continue;
        }
        // 3. Combined on both sides.
        if (draggedCombined && combined(b1)) {
            d = mk(3, DragPicture::imgNo, "因两边都是合班课，会涉及太多班级，不能互调。");
            continue;
        }
        // 4. The same lesson.
        if (a1 >= 0 && b1 == a1 && !tSplit && !split) {
            d = mk(4, DragPicture::imgSamKe, kSame);
            continue;
        }
        // 5. Teachers.
        const bool merge = mergeFrom && tSplit && (b1 == kHalfFree || b2 == kHalfFree);
        std::string findings;
        // Two halves that both hold lessons cannot move together; the text asks for them to go
        // through the temporary area.
        if (split && a1 >= 0 && a2 >= 0) {
            findings = kTwoHalves;
        } else if (merge) {
            // In a merge only the dragged halves move, so only their teachers are tested at t.
            for (int32_t a : {a1, a2})
                if (a >= 0) findings += BanToJ(a, t, true);
        } else {
            for (int32_t a : {a1, a2})
                if (a >= 0) findings += BanToJ(a, t, split);
            for (int32_t x : {b1, b2})
                if (x >= 0) findings += BanToJ(x, J, tSplit);
        }
        // A locked teacher at the target outweighs the teacher findings and gives a disabled
        // target named after that teacher.
        if (locked(b1) || locked(b2)) {
            d = mk(0, DragPicture::imgLock, "", false, teaName(m_.RenkeTea[locked(b1) ? b1 : b2]));
            continue;
        }
        if (!findings.empty()) {
            d = mk(3, DragPicture::imgNo, close(findings));
            continue;
        }
        // 6. Combined lessons: every class of the combined side.
        if (draggedCombined || combined(b1)) {
            // The combined side's classes are tested at the other slot. Any split cell there
            // refuses, and each lesson found must pass its own teacher lock and teacher test at
            // the slot it would move to.
            const bool targetSide = !draggedCombined;
            const std::vector<int>& classes = targetSide ? H : G;
            const int here = targetSide ? t : J, other = targetSide ? J : t;
            std::string refusal;
            for (int g : classes) {
                if (s_.second(g, other) != kNone) {
                    refusal = targetSide ? "存在半节课与合班课互调的情况，可能会影响太多教师，不能调。"
                                         : "目标节中存在半节课，与合班课互调可能会影响太多教师，不能调。";
                    break;
                }
                const int32_t y = s_.first(g, other);
                if (y < 0) continue;
                if (locked(y)) {
                    refusal = "会涉及其他班中被锁定的其他教师，不能排。";
                    break;
                }
                if (std::string f = BanToJ(y, here, false); !f.empty()) {
                    refusal = close(f);
                    break;
                }
            }
            if (!refusal.empty()) d = mk(3, DragPicture::imgNo, refusal);
            else d = mk(2, DragPicture::imgLimPai, kCombinedCare);
            guard(d, planChnBanJ(B, J, t));
            continue;
        }
        // 7. Soft warnings.
        std::string warnings = warn(a1, J, t) + warn(a2, J, t);
        if (!merge) warnings += warn(b1, t, J) + warn(b2, t, J);
        if (!warnings.empty()) {
            d = mk(2, DragPicture::imgLimPai, close(warnings));
        } else {
            const int32_t shown = b1 >= 0 ? b1 : b2;
            std::string hint;
            if (merge) hint = kMerge;
            else if (shown >= 0 && !split) hint = "与" + kemuName(shown) + "调换。";
            d = mk(1, DragPicture::imgOkPai, hint);
        }
        guard(d, planChnBanJ(B, J, t));
    }
    return out;
}

// Rates every slot for placing chip R into its class B.
DragTargets ManualAdjust::ShowAddKe_B(int R, bool IsHalf) const {
    DragTargets out;
    out.slots.assign(static_cast<std::size_t>(s_.S()), DragTarget{});
    if (R < 0 || R >= s_.paiedLength()) return out;
    const int B = m_.RenkeBan[R];
    for (int t = 1; t <= s_.S(); ++t) {
        DragTarget& d = out.slots[t - 1];
        const int32_t b1 = s_.first(B, t), b2 = s_.second(B, t);
        if (!fixedAt(B, t).empty()) {
            d = mk(3, DragPicture::imgGudinke, "免任课");
            continue;
        }
        if (b1 == R && b2 == kNone && !IsHalf) {
            d = mk(4, DragPicture::imgSamKe, kSame);
            continue;
        }
        if (locked(b1) || locked(b2)) {
            d = mk(0, DragPicture::imgLock, "", false, teaName(m_.RenkeTea[locked(b1) ? b1 : b2]));
            continue;
        }
        if (combined(b1)) {
            d = mk(3, DragPicture::imgNo, "此处是合班课位置，因涉及多个班而不能调换。");
            continue;
        }
        if (std::string f = BanToJ(R, t, IsHalf); !f.empty()) {
            d = mk(3, DragPicture::imgNo, close(f));
            continue;
        }
        if (combined(R)) {
            std::string refusal;
            for (int g : groupOf(R))
                if (s_.BanLocked(g)) refusal = "合班中存在被锁定的班级，不能改动。";
            for (int x : members(R)) {
                if (!refusal.empty()) break;
                const int g = m_.RenkeBan[x];
                if (locked(s_.first(g, t))) refusal = close("合班中的目标节教师被锁定，不能改动。\n");
                else if (s_.second(g, t) != kNone) refusal = "存在合班课与半节课互调的情况，涉及太多课表，不能调。";
                else if (std::string f = BanToJ(x, t, false); !f.empty()) refusal = close(f);
            }
            if (!refusal.empty()) d = mk(3, DragPicture::imgNo, refusal);
            else d = mk(2, DragPicture::imgLimPai, kCombinedCare);
            guard(d, planPlace(R, IsHalf, t, 0));
            continue;
        }
        // The lessons the chip pushes out go to the temporary area.
        std::vector<int32_t> displaced;
        // A full chip pushes out both halves. A half chip pushes out a full lesson, or the second
        // half when both halves hold lessons, which is where planPlace writes it.
        if (!IsHalf) displaced = {b1, b2};
        else if (b1 >= 0 && b2 == kNone) displaced = {b1};
        else if (b1 >= 0 && b2 >= 0) displaced = {b2};
        // fromJ 0 treats the chip as arriving from the temporary area; displaced lessons get warn
        // with toJ 0.
        std::string warnings = TestMovR(R, 0, t);
        for (int32_t x : displaced) warnings += warn(x, t, 0);
        if (!warnings.empty()) {
            d = mk(2, DragPicture::imgLimPai, close(warnings));
        } else {
            int32_t shown = kNone;
            for (int32_t x : displaced)
                if (x >= 0 && shown < 0) shown = x;
            d = mk(1, DragPicture::imgOkPai, shown >= 0 ? "与" + kemuName(shown) + "调换。" : "");
        }
        guard(d, planPlace(R, IsHalf, t, 0));
    }
    return out;
}

// Teacher-view counterpart of ShowMvKe_B. The same lesson, locked classes of the target lessons,
// TeaToJ findings and combined lessons decide in that order, then come the warnings.
DragTargets ManualAdjust::ShowMvKe_T(int T, int J) const {
    DragTargets out;
    out.fromJ = J;
    out.slots.assign(static_cast<std::size_t>(s_.S()), DragTarget{});
    const int32_t a1 = s_.teacherFirst(T, J), a2 = s_.teacherSecond(T, J);
    const bool split = a2 != kNone;
    if (combined(a1))
        for (int g : groupOf(a1))
            if (s_.BanLocked(g)) out.temporaryAccepts = false;
    for (int t = 1; t <= s_.S(); ++t) {
        DragTarget& d = out.slots[t - 1];
        if (t == J) continue;
        const int32_t b1 = s_.teacherFirst(T, t), b2 = s_.teacherSecond(T, t);
        if (a1 >= 0 && sameGroup(b1, a1) && b2 == kNone && !split) {
            d = mk(4, DragPicture::imgSamKe, kSame);
            continue;
        }
        int lockedClass = 0;
        for (int32_t x : {b1, b2})
            if (x >= 0 && s_.BanLocked(m_.RenkeBan[x]) && lockedClass == 0) lockedClass = m_.RenkeBan[x];
        if (lockedClass) {
            d = mk(0, DragPicture::imgLock, "", false, banName(lockedClass));
            continue;
        }
        if (std::string f = TeaToJ(T, J, t); !f.empty()) {
            d = mk(3, DragPicture::imgNo, close(f));
            continue;
        }
        if (combined(a1) || combined(b1)) {
            d = mk(2, DragPicture::imgLimPai, "你现在调动的是合班课，会影响多个班级和教师，请慎重。");
            guard(d, planChnTeaJ(T, J, t));
            continue;
        }
        // Every lesson that moves: T's lessons both ways, and what their classes hold at the other slot.
        std::string warnings;
        std::set<int> classes;
        for (int32_t x : {a1, a2, b1, b2})
            if (x >= 0) classes.insert(m_.RenkeBan[x]);
        for (int32_t x : {a1, a2}) warnings += warn(x, J, t);
        for (int32_t x : {b1, b2}) warnings += warn(x, t, J);
        // Other teachers' lessons in the same classes at J or t move with the class swap, so they
        // are warned for too.
        for (int c : classes)
            for (int slot : {J, t})
                for (int32_t y : {s_.first(c, slot), s_.second(c, slot)})
                    if (y >= 0 && m_.RenkeTea[y] != T) warnings += warn(y, slot, slot == J ? t : J);
        if (!warnings.empty()) {
            d = mk(2, DragPicture::imgLimPai, close(warnings));
        } else {
            const int32_t shown = b1 >= 0 ? b1 : b2;
            // merge means both slots are split cells; TeaToJ has already required both of them to
            // have a free half.
            const bool merge = split && b2 != kNone;
            std::string hint;
            if (merge) hint = kMerge;
            else if (shown >= 0 && !split) hint = "与" + banName(m_.RenkeBan[shown]) + kemuName(shown) + "调换。";
            d = mk(1, DragPicture::imgOkPai, hint);
        }
        guard(d, planChnTeaJ(T, J, t));
    }
    return out;
}

// Rates every slot for placing chip R from teacher T's view. The lock checks come first: the class
// of a non-combined first lesson, then the class of a second half, then any class of R's group.
DragTargets ManualAdjust::ShowAddKe_T(int T, int R, bool IsHalf) const {
    DragTargets out;
    out.slots.assign(static_cast<std::size_t>(s_.S()), DragTarget{});
    if (R < 0 || R >= s_.paiedLength() || T < 1 || T > s_.teachers()) return out;
    for (int t = 1; t <= s_.S(); ++t) {
        DragTarget& d = out.slots[t - 1];
        const int32_t b1 = s_.teacherFirst(T, t), b2 = s_.teacherSecond(T, t);
        if (sameGroup(b1, R) && b2 == kNone && !IsHalf) {
            d = mk(4, DragPicture::imgSamKe, kSame);
            continue;
        }
        int lockedClass = 0;
        if (b1 >= 0 && !combined(b1) && s_.BanLocked(m_.RenkeBan[b1])) lockedClass = m_.RenkeBan[b1];
        if (b2 >= 0 && lockedClass == 0 && s_.BanLocked(m_.RenkeBan[b2])) lockedClass = m_.RenkeBan[b2];
        for (int g : groupOf(R))
            if (lockedClass == 0 && s_.BanLocked(g)) lockedClass = g;
        if (lockedClass) {
            d = mk(0, DragPicture::imgLock, "", false, banName(lockedClass));
            continue;
        }
        if (std::string f = TeaAddR(R, t, IsHalf); !f.empty()) {
            d = mk(3, DragPicture::imgNo, close(f));
            continue;
        }
        std::vector<int32_t> displaced;
        // b1 and b2 are the teacher's cells here. A full chip displaces both of the teacher's
        // halves, and a half chip displaces only a full lesson, as planPlace's teacher view does.
        if (!IsHalf) displaced = {b1, b2};
        else if (b1 >= 0 && b2 == kNone) displaced = {b1};
        std::string warnings = TestMovR(R, 0, t);
        for (int32_t x : displaced) warnings += warn(x, t, 0);
        if (!warnings.empty()) {
            d = mk(2, DragPicture::imgLimPai, close(warnings));
        } else {
            int32_t shown = kNone;
            for (int32_t x : displaced)
                if (x >= 0 && shown < 0) shown = x;
            d = mk(1, DragPicture::imgOkPai,
                 shown >= 0 ? "与" + banName(m_.RenkeBan[shown]) + kemuName(shown) + "调换。" : "");
        }
        guard(d, planPlace(R, IsHalf, t, 1));
    }
    return out;
}

// Master-grid version of ShowMvKe_B: targets carry colours instead of pictures. G holds B alone
// when the dragged lesson is not combined, and B's own lock is left out of the class lock check.
DragTargets ManualAdjust::ShowMvKe_ALL(int B, int J) const {
    static const Rgb grey{173, 173, 173}, careful{143, 162, 40}, ok{109, 159, 43}, lockColour{237, 197, 33};
    DragTargets out;
    out.fromJ = J;
    out.slots.assign(static_cast<std::size_t>(s_.S()), DragTarget{});
    const int32_t a1 = s_.first(B, J), a2 = s_.second(B, J);
    const bool split = a2 != kNone;
    const bool draggedCombined = combined(a1);
    const std::vector<int> G = draggedCombined ? groupOf(a1) : std::vector<int>{B};
    for (int g : G)
        if (s_.BanLocked(g)) out.temporaryAccepts = false;
    const std::string halfAndCombined = "合班课与半节课调课涉及范围太大，不能排。\n";
    for (int t = 1; t <= s_.S(); ++t) {
        DragTarget& d = out.slots[t - 1];
        if (t == J) continue;
        const int32_t b1 = s_.first(B, t), b2 = s_.second(B, t);
        const bool tSplit = b2 != kNone;
        bool fixed = false;
        for (int g : G) fixed = fixed || !fixedAt(g, t).empty();
        if (fixed) {
            d = mk(3, DragPicture::none, "免任课", true, "", grey);
            continue;
        }
        if (a1 >= 0 && b1 == a1 && !tSplit && !split) {
            d = mk(4, DragPicture::none, kSame, true, "", grey);
            continue;
        }
        bool classLocked = false;
        for (int g : G) classLocked = classLocked || (g != B && s_.BanLocked(g));
        for (int g : combined(b1) ? groupOf(b1) : std::vector<int>{}) classLocked = classLocked || s_.BanLocked(g);
        if (classLocked) {
            d = mk(3, DragPicture::none, "调动的合班课中存在被锁定的班级。", true, "", grey);
            continue;
        }
        std::string findings;
        // When both cells are split, only the dragged halves are tested. Otherwise both sides are,
        // and a combined side refuses if any of its classes holds a split cell at the other slot.
        if (split && tSplit) {
            for (int32_t a : {a1, a2})
                if (a >= 0) findings += BanToJ(a, t, true);
        } else {
            for (int32_t a : {a1, a2})
                if (a >= 0) findings += BanToJ(a, t, split);
            if (draggedCombined) {
                for (int g : G) {
                    if (s_.second(g, t) != kNone) {
                        findings += halfAndCombined;
                        break;
                    }
                    if (const int32_t y = s_.first(g, t); y >= 0) findings += BanToJ(y, J, false);
                }
            } else if (combined(b1)) {
                for (int x : members(b1)) {
                    if (s_.second(m_.RenkeBan[x], J) != kNone) {
                        findings += halfAndCombined;
                        break;
                    }
                    findings += BanToJ(x, J, false);
                }
            } else {
                for (int32_t x : {b1, b2})
                    if (x >= 0) findings += BanToJ(x, J, tSplit);
            }
        }
        if (locked(b1) || locked(b2)) {
            d = mk(0, DragPicture::none, "被锁定", false, teaName(m_.RenkeTea[locked(b1) ? b1 : b2]), lockColour);
            continue;
        }
        if (!findings.empty()) {
            d = mk(3, DragPicture::none, close(findings), true, "", grey);
            continue;
        }
        if (draggedCombined || combined(b1)) {
            d = mk(2, DragPicture::none, "涉及合班课，请慎重。", true, "", careful);
        } else {
            const std::string warnings = warn(a1, J, t) + warn(a2, J, t) + warn(b1, t, J) + warn(b2, t, J);
            if (!warnings.empty()) {
                d = mk(2, DragPicture::none, close(warnings), true, "", careful);
            } else {
                const int32_t shown = b1 >= 0 ? b1 : b2;
                d = mk(1, DragPicture::none, shown >= 0 && !split ? "与" + kemuName(shown) + "调换。" : "", true, "", ok);
            }
        }
        guard(d, planChnBanJ(B, J, t));
    }
    return out;
}

// Each source kind goes to its rating; teacher chips pass the teacher id, while class chips pass
// only the lesson.
DragTargets ManualAdjust::evaluate(const DragSource& src) const {
    switch (src.kind) {
        case DragSource::Kind::ClassCell: return ShowMvKe_B(src.id, src.J);
        case DragSource::Kind::TeacherCell: return ShowMvKe_T(src.id, src.J);
        case DragSource::Kind::ClassChip: return ShowAddKe_B(src.r, src.half);
        case DragSource::Kind::TeacherChip: return ShowAddKe_T(src.id, src.r, src.half);
        case DragSource::Kind::MasterCell: return ShowMvKe_ALL(src.id, src.J);
    }
    return {};
}

// ---- edits ---------------------------------------------------------------------------------------

void ManualAdjust::commit(int viewCode, const Plan& p, bool takeOut) {
    s_.undoStep(viewCode);
    lastChanged_.clear();
    std::vector<int> slots, classes, teachers;
    auto note = [](std::vector<int>& v, int x) {
        if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
    };
    for (const Cell& c : p) {
        int32_t& f = s_.firstRef(c.b, c.J);
        int32_t& g = s_.secondRef(c.b, c.J);
        // Unchanged cells stay out of placed, lastChanged_ and the lists.
        if (f == c.v1 && g == c.v2) continue;
        std::vector<int32_t> lessons;
        for (int32_t x : {f, g, c.v1, c.v2})
            if (x >= 0 && std::find(lessons.begin(), lessons.end(), x) == lessons.end()) lessons.push_back(x);
        for (int32_t x : lessons) s_.placedRef(x) += amountOf(c.v1, c.v2, x) - amountOf(f, g, x);
        lastChanged_.push_back({c.b, c.J});
        note(slots, c.J);
        note(classes, c.b);
        for (int32_t x : {f, g, c.v1, c.v2})
            if (x >= 0) note(teachers, m_.RenkeTea[x]);
        f = c.v1;
        g = c.v2;
    }
    // Rebuild the teacher cells of the touched slots from the class cells.
    for (int J : slots) {
        // The slot's teacher cells are rebuilt from scratch. A lesson in a split class cell also
        // marks the teacher's other half free, unless something else fills it.
        for (int t = 1; t <= s_.teachers(); ++t) s_.teacherFirstRef(t, J) = s_.teacherSecondRef(t, J) = kNone;
        for (int b = 1; b <= s_.classes(); ++b) {
            const int32_t v1 = s_.first(b, J), v2 = s_.second(b, J);
            for (int half : {1, 2}) {
                const int32_t x = half == 1 ? v1 : v2;
                if (x < 0) continue;
                const int t = m_.RenkeTea[x];
                if (t < 1 || t > s_.teachers()) continue;
                int32_t& own = half == 1 ? s_.teacherFirstRef(t, J) : s_.teacherSecondRef(t, J);
                if (own < 0) own = x;
                if (v2 != kNone) {
                    int32_t& other = half == 1 ? s_.teacherSecondRef(t, J) : s_.teacherFirstRef(t, J);
                    if (other == kNone) other = kHalfFree;
                }
            }
        }
    }
    std::sort(classes.begin(), classes.end());
    std::sort(teachers.begin(), teachers.end());
    std::sort(lastChanged_.begin(), lastChanged_.end(),
              [](const ChangedCell& x, const ChangedCell& y) { return x.classId != y.classId ? x.classId < y.classId : x.J < y.J; });
    // ClearR runs only for take-outs and only when KbOpenMode is 1.
    if (takeOut && s_.KbOpenMode() == 1) s_.ClearR();
    s_.finishEdit(slots, classes, teachers);
}

// Each edit commits under the view code of its grid: kClassCode plus the class id, or kTeacherCode
// plus the teacher id.
void ManualAdjust::ChnBanJ(int B, int FrmJ, int ToJ) { commit(kClassCode + B, planChnBanJ(B, FrmJ, ToJ), false); }

void ManualAdjust::ChnTeaJ(int T, int FrmJ, int ToJ) { commit(kTeacherCode + T, planChnTeaJ(T, FrmJ, ToJ), false); }

void ManualAdjust::ChnBanJ_Tmp(int B, int R, bool IsHalf, int ToJ) {
    commit(kClassCode + B, planPlace(R, IsHalf, ToJ, 0), false);
}

void ManualAdjust::ChnTeaJ_Tmp(int T, int R, bool IsHalf, int ToJ) {
    commit(kTeacherCode + T, planPlace(R, IsHalf, ToJ, 1), false);
}

// Before the commit, each lesson leaving the slot gets the half flag of its chip, chosen from what
// was left to place before the take-out. Example: RenkeJieshu 50 and placed 30 leave 20, and (20 +
// 9) / 10 = 2, so flag 3 is set; a split cell sets it to true.
void ManualAdjust::MvKbToTmp(int kbType, int id, int J) {
    const Plan p = planTakeOut(kbType, id, J);
    // Each lesson leaving the slot gets its next chip's half flag.
    for (const Cell& c : p) {
        const int32_t v1 = s_.first(c.b, c.J), v2 = s_.second(c.b, c.J);
        for (int half : {1, 2}) {
            const int32_t x = half == 1 ? v1 : v2;
            if (x < 0 || (half == 1 ? c.v1 : c.v2) == x) continue;
            const int left = m_.RenkeJieshu[x] - s_.placed(x);
            const int k = std::max(0, (left + 9) / 10) + 1;
            // Flag indexes at or beyond halfFlagWidth are not written.
            if (k < s_.halfFlagWidth()) s_.setRenkeHalfFlag(x, k, v2 != kNone);
        }
    }
    commit(kbType == 1 ? kClassCode + id : kTeacherCode + id, p, true);
}

// Locks classes only; teacher locks are left as they are.
void ManualAdjust::lockAll() {
    for (int b = 1; b <= s_.classes(); ++b) s_.setBanLocked(b, true);
}

void ManualAdjust::unlockAll() {
    for (int b = 1; b <= s_.classes(); ++b)
        if (s_.BanLocked(b)) s_.setBanLocked(b, false);
    for (int t = 1; t <= s_.teachers(); ++t)
        if (s_.TeaLocked(t)) s_.setTeaLocked(t, false);
}

// Changed classes come first with ids prefixed B, then teachers with ids prefixed T.
std::vector<ChangedTable> ManualAdjust::changedTables() const {
    std::vector<ChangedTable> out;
    for (int b : s_.changedClasses()) out.push_back({"B" + std::to_string(b), banName(b)});
    for (int t : s_.changedTeachers()) out.push_back({"T" + std::to_string(t), teaName(t)});
    return out;
}

// ---- the drop ------------------------------------------------------------------------------------

DropOutcome ManualAdjust::drop(const DragSource& src, int toJ, bool confirmed) {
    // Validates the source, rates it, then applies the matching edit. Invalid input returns the
    // outcome unchanged, and a locked source gives status 0 with a hint.
    DropOutcome out;
    const bool cell = src.kind == DragSource::Kind::ClassCell || src.kind == DragSource::Kind::TeacherCell ||
                      src.kind == DragSource::Kind::MasterCell;
    const bool teacherSide = src.kind == DragSource::Kind::TeacherCell || src.kind == DragSource::Kind::TeacherChip;
    // toJ 0 stands for the temporary area.
    if (!s_.loaded() || toJ < 0 || toJ > s_.S()) return out;
    if (teacherSide ? src.id < 1 || src.id > s_.teachers() : src.id < 1 || src.id > s_.classes()) return out;
    auto lockedRefusal = [&](const std::string& name) {
        out.status = 0;
        out.hint = "会影响已锁定的" + name + "。";
        return out;
    };
    if (cell) {
        if (src.J < 1 || src.J > s_.S()) return out;
        const int32_t x1 = teacherSide ? s_.teacherFirst(src.id, src.J) : s_.first(src.id, src.J);
        const int32_t x2 = teacherSide ? s_.teacherSecond(src.id, src.J) : s_.second(src.id, src.J);
        if (x1 < 0 && x2 < 0) return out;  // an empty cell cannot be dragged
        if (!teacherSide && s_.BanLocked(src.id)) return lockedRefusal(banName(src.id));
        if (teacherSide && s_.TeaLocked(src.id)) return lockedRefusal(teaName(src.id));
        for (int32_t x : {x1, x2}) {
            if (locked(x)) return lockedRefusal(teaName(m_.RenkeTea[x]));
            if (x >= 0 && s_.BanLocked(m_.RenkeBan[x])) return lockedRefusal(banName(m_.RenkeBan[x]));
        }
        if (toJ == src.J) return out;
    } else {
        if (src.r < 0 || src.r >= s_.paiedLength()) return out;
        // A chip must belong to the class or the teacher of the view it is dragged from.
        if (teacherSide ? m_.RenkeTea[src.r] != src.id : m_.RenkeBan[src.r] != src.id) return out;
        // A full chip needs a whole period left, a half chip half of one.
        const int left = m_.RenkeJieshu[src.r] - s_.placed(src.r);
        // Example: RenkeJieshu 50 with 45 placed leaves 5, which is enough for a half chip but not
        // for a full one.
        if (left < (src.half ? 5 : 10)) return out;
        if (teacherSide && s_.TeaLocked(src.id)) return lockedRefusal(teaName(src.id));
        if (!teacherSide && s_.BanLocked(src.id)) return lockedRefusal(banName(src.id));
        if (toJ == 0) return out;  // a chip dropped on the area only moves
    }
    const DragTargets targets = evaluate(src);
    // Taking a cell out to the temporary area needs no confirmation, but a locked class of the
    // combined lesson refuses it.
    if (toJ == 0) {
        if (!targets.temporaryAccepts) {
            out.hint = "合班中存在被锁定的班级，不能改动。";
            return out;
        }
        MvKbToTmp(teacherSide ? 2 : 1, src.id, src.J);
        out.result = DropOutcome::Result::Applied;
        out.status = 1;
        out.changed = lastChanged_;
        return out;
    }
    const DragTarget& target = targets.at(toJ);
    out.status = target.status;
    out.hint = target.hint;
    if (target.status == 0) {
        if (!target.lockedName.empty()) return lockedRefusal(target.lockedName);
        return out;
    }
    // Refused (3) and same-lesson (4) targets change nothing; a warned target (2) needs confirmed.
    if (target.status >= 3) return out;
    if (target.status == 2 && !confirmed) {
        out.result = DropOutcome::Result::NeedsConfirmation;
        return out;
    }
    switch (src.kind) {
        case DragSource::Kind::ClassCell:
        case DragSource::Kind::MasterCell: ChnBanJ(src.id, src.J, toJ); break;
        case DragSource::Kind::TeacherCell: ChnTeaJ(src.id, src.J, toJ); break;
        case DragSource::Kind::ClassChip: ChnBanJ_Tmp(src.id, src.r, src.half, toJ); break;
        case DragSource::Kind::TeacherChip: ChnTeaJ_Tmp(src.id, src.r, src.half, toJ); break;
    }
    out.result = DropOutcome::Result::Applied;
    out.changed = lastChanged_;
    return out;
}

// ---- the master grid ----------------------------------------------------------------------------

DropOutcome ManualAdjust::dropInRow(int B, int J, int targetB, int toJ, bool confirmed) {
    // Master-grid drags stay in their class's row; any other row gives an empty outcome.
    if (targetB != B) return {};
    return drop({DragSource::Kind::MasterCell, B, J}, toJ, confirmed);
}

std::vector<ManualAdjust::MasterChip> ManualAdjust::masterChips(int B, int J) {
    std::vector<MasterChip> out;
    // Chips of class B that could go to J in the master grid. There are none when the class is
    // locked, J is fixed, or a lesson at J has a locked teacher. A chip is enabled when every
    // class of its group has its teacher free at J; otherwise its hint joins the findings.
    if (B < 1 || B > s_.classes() || J < 1 || J > s_.S() || s_.BanLocked(B) || !fixedAt(B, J).empty()) return out;
    if (locked(s_.first(B, J)) || locked(s_.second(B, J))) return out;
    const TimetableView v = ShowKeBiao_B(s_, B, {});
    for (const ChipView& c : v.chips) {
        MasterChip chip;
        chip.r = c.r;
        chip.half = c.half;
        std::string findings;
        for (int x : members(c.r)) findings += BanToJ(x, J, c.half);
        chip.enabled = findings.empty();
        chip.hint = close(findings);
        chip.colour = chip.enabled ? Rgb{66, 159, 21} : Rgb{182, 184, 182};
        out.push_back(std::move(chip));
    }
    return out;
}

DropOutcome ManualAdjust::placeFromMaster(int B, int J, int r) {
    for (const MasterChip& chip : masterChips(B, J)) {
        if (chip.r != r) continue;
        if (!chip.enabled) {
            DropOutcome refused;
            refused.status = 3;
            refused.hint = chip.hint;
            return refused;
        }
        // A chip counts as a half only when exactly half a period is left. The drop is passed as
        // confirmed, so a warned target is applied without asking.
        const bool half = r >= 0 && m_.RenkeJieshu[r] - s_.placed(r) == 5;
        return drop({DragSource::Kind::ClassChip, B, 0, r, half}, J, true);
    }
    return {};
}

}  // namespace karvela::timetable
