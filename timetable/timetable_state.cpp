/*
 * Holds the working timetable of a school model as flat int32 blocks. Each block has two markers
 * per class slot and two per teacher slot (first and second half), then a placed amount per
 * assignment. In the markers, -1 means an empty slot and -2 means a free half. Loading reads
 * kechenbd into base_, lets a parent loader add to it, copies it into undo position 0, and in
 * temporary mode applies the stored change rows there. ClearJie and placeLesson edit the block at
 * the current undo position through StateArrays, keeping class and teacher markers mirrored and
 * the amounts in step, as invariantsOf checks. Saving writes the changed slots and locks, then
 * moves the saved copies.
 */
#include "timetable/timetable_state.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <ctime>
#include <optional>

#include "common/text.h"
#include "store/database.h"

namespace karvela::timetable {

// Pointers into one state (base, an undo position or a light load) and what
// placing and clearing need to know about the school.
struct detail::StateArrays {
    // B1 and B2 are the first and second class halves, and T1 and T2 the teacher halves, each a
    // row of W entries per id. paied gains 10 for each full lesson of an assignment and 5 for each
    // half.
    int32_t *B1, *B2, *T1, *T2, *paied;
    // W is the row stride, S+2: slots run 1..S, and 0 and S+1 are borders that must stay empty.
    // classes and teachers are the highest usable ids, and paiedLen bounds assignment ids.
    int W, classes, teachers, paiedLen;
    const model::SchoolModel* m;

    // Index b*W+J. For example, with W=42, class 3 at slot 5 is entry 131. Half 1 picks B1 and any
    // other value picks B2.
    int32_t& cls(int half, int b, int J) const { return (half == 1 ? B1 : B2)[static_cast<std::size_t>(b) * W + J]; }
    int32_t& tea(int half, int t, int J) const { return (half == 1 ? T1 : T2)[static_cast<std::size_t>(t) * W + J]; }
    // True only for two lessons (both >= 0) with the same nonzero combined group and the same
    // teacher. This is what lets one teacher entry stand for several classes' lessons.
    bool sameGroup(int x, int r) const {
        return x >= 0 && r >= 0 && m->RenkeHeban[x] != 0 && m->RenkeHeban[x] == m->RenkeHeban[r] &&
               m->RenkeTea[x] == m->RenkeTea[r];
    }
};

namespace {

using Arrays = detail::StateArrays;

// The markers of a slot after one half was emptied (set to -2): a slot with
// nothing left is -1 in both positions.
void normalise(int32_t& p1, int32_t& p2) {
    // After a full lesson is cleared, the pair -2/-1 becomes -1/-1. A -2 beside a live lesson
    // stays, marking that half as free.
    if (p1 < 0 && p2 < 0) p1 = p2 = kNone;
}

// Places r (class RenkeBan[r], teacher RenkeTea[r]) at J: half 0 full, 1 first,
// 2 second. False, and nothing changed, when the class position is taken or the
// teacher's is taken by a lesson outside r's combined group.
bool placeInto(const Arrays& a, int r, int J, int half) {
    const model::SchoolModel& m = *a.m;
    const int b = m.RenkeBan[r], t = m.RenkeTea[r];
    // Ids outside the arrays are refused before any index is formed, so nothing is written for
    // them.
    if (b < 1 || b > a.classes || t < 1 || t > a.teachers || r >= a.paiedLen) return false;
    int32_t &c1 = a.cls(1, b, J), &c2 = a.cls(2, b, J), &x1 = a.tea(1, t, J), &x2 = a.tea(2, t, J);
    if (half == 0) {
        // A full lesson needs both class halves empty. A slot split into halves, even with one
        // half free, is refused.
        if (c1 != kNone || c2 != kNone) return false;
        // The teacher also counts as free when they already hold a full lesson of another member
        // of r's combined group. The entry then stays with that member (see the next lines).
        const bool teacherFree = (x1 == kNone && x2 == kNone) || (a.sameGroup(x1, r) && x2 == kNone);
        if (!teacherFree) return false;
        // A full lesson is r in the first position with the second left at kNone. That pair is
        // what tells a full lesson from two halves.
        c1 = r;
        if (x1 == kNone) x1 = r;
        a.paied[r] += 10;
        return true;
    }
    // For a half placement, c and x are the wanted half, and other and xOther are the opposite
    // half.
    int32_t& c = half == 1 ? c1 : c2;
    int32_t& other = half == 1 ? c2 : c1;
    int32_t& x = half == 1 ? x1 : x2;
    int32_t& xOther = half == 1 ? x2 : x1;
    // A half is free when it is -2, or when the whole slot is empty.
    const bool classFree = c == kHalfFree || (c1 == kNone && c2 == kNone);
    // The teacher's half is free when it is -2 or the whole slot is empty. It is also free when a
    // member of r's group holds that half while the teacher's slot is split, so a combined half
    // never joins a full lesson.
    const bool teacherFree = x == kHalfFree || (x1 == kNone && x2 == kNone) || (a.sameGroup(x, r) && xOther != kNone);
    if (!classFree || !teacherFree) return false;
    c = r;
    // Filling one half of an empty slot turns the other half into -2. Markers are thus always
    // -1/-1, r/-1 (full) or split.
    if (other == kNone) other = kHalfFree;
    // x < 0 covers both -1 and -2. A group member already standing in this half keeps the teacher
    // entry.
    if (x < 0) x = r;
    if (xOther == kNone) xOther = kHalfFree;
    a.paied[r] += 5;
    return true;
}

// Takes r out of one half of class b at J, with its teacher entry and amount.
void removeFromClass(const Arrays& a, const std::vector<std::vector<int>>& groups, int b, int J, int half, int r,
                     bool full) {
    const model::SchoolModel& m = *a.m;
    // The half is marked free and then normalised, so an emptied slot goes back to -1/-1. For a
    // full lesson, the -2 in the first half beside the -1 in the second becomes -1/-1.
    a.cls(half, b, J) = kHalfFree;
    normalise(a.cls(1, b, J), a.cls(2, b, J));
    // The caller passes full because, once normalised, the markers no longer show what kind of
    // lesson was removed.
    a.paied[r] -= full ? 10 : 5;
    const int t = m.RenkeTea[r];
    // A teacher id out of range leaves only the class side cleared.
    if (t < 1 || t > a.teachers) return;
    int32_t& x = a.tea(half, t, J);
    if (x != r) return;  // the teacher's entry is another member of the group, still placed
    x = kHalfFree;
    // Another member of the combined group still standing here keeps the teacher's entry.
    if (m.RenkeHeban[r] != 0)
        for (int other : groups[m.RenkeHeban[r]])
            if (other != r && m.RenkeTea[other] == t && a.cls(half, m.RenkeBan[other], J) == other) {
                // Handing the entry to a remaining member keeps every teacher entry pointing at a
                // lesson that stands in its class.
                x = other;
                break;
            }
    // If the teacher's other half is empty or free too, the slot returns to -1/-1.
    normalise(a.tea(1, t, J), a.tea(2, t, J));
}

// kbType 1 clears class id, kbType 2 clears every lesson of teacher id, and any other value does
// nothing. halfVar 0 clears both halves, while 1 or 2 clears that half only.
void clearIn(const Arrays& a, const std::vector<std::vector<int>>& groups, int kbType, int id, int J, int halfVar) {
    if (kbType == 1) {
        if (id < 1 || id > a.classes) return;
        // Whether the lesson is full is decided before removal changes the markers. A full lesson
        // stands only in half 1, so halfVar 2 removes nothing from it.
        const bool full = a.cls(1, id, J) >= 0 && a.cls(2, id, J) == kNone;
        for (int half : {1, 2}) {
            if (halfVar != 0 && halfVar != half) continue;
            const int r = a.cls(half, id, J);
            if (r >= 0) removeFromClass(a, groups, id, J, half, r, full);
        }
        return;
    }
    // Out-of-range ids are ignored without error, matching the class branch.
    if (kbType != 2 || id < 1 || id > a.teachers) return;
    for (int half : {1, 2}) {
        if (halfVar != 0 && halfVar != half) continue;
        const int r = a.tea(half, id, J);
        if (r < 0) continue;
        // A combined lesson leaves every class of its group, so the teacher's slot is free.
        std::vector<int> members{r};
        // For a combined lesson, every member of its group is tried, not just the one the teacher
        // entry names.
        if (a.m->RenkeHeban[r] != 0) members = groups[a.m->RenkeHeban[r]];
        for (int x : members) {
            const int b = a.m->RenkeBan[x];
            // This skips members taught by someone else, with a class out of range, or not
            // standing in this half at J.
            if (a.m->RenkeTea[x] != id || b < 1 || b > a.classes || a.cls(half, b, J) != x) continue;
            // Fullness is judged per member class, because each class's markers are separate.
            const bool full = a.cls(1, b, J) >= 0 && a.cls(2, b, J) == kNone;
            removeFromClass(a, groups, b, J, half, x, full);
        }
    }
}

// One kechenbd row checked against the arrays: the slot and the assignment, or
// nothing when it is to be ignored.
struct RowTarget {
    // half is 0 for a full lesson, or 1 or 2 for a half. r is the assignment from BTKtoRenkeid.
    int J = 0, r = -1, half = 0;
};

std::optional<RowTarget> rowTarget(const model::SchoolModel& m, int classes, int teachers, int64_t w, int64_t pe,
                                   int64_t b, int64_t t, int64_t k, bool halfNull, int64_t half) {
    const int ppd = m.PeriodsPerDay();
    // The day must be a teaching day (nonzero WeektoDay) and the period must lie within a day's
    // periods.
    if (w < 1 || w > 7 || m.WeektoDay[w] == 0 || pe < 1 || pe > ppd) return std::nullopt;
    if (b < 1 || b > classes || t < 1 || t > teachers) return std::nullopt;
    if (k < 1 || k >= static_cast<int64_t>(m.BTKtoRenkeid.extent(2))) return std::nullopt;
    if (t >= static_cast<int64_t>(m.BTKtoRenkeid.extent(1))) return std::nullopt;
    // A null ishalf means a full lesson. Any value other than 0, 1 or 2 drops the row.
    const int h = halfNull ? 0 : static_cast<int>(half);
    if (!halfNull && (half < 0 || half > 2)) return std::nullopt;
    // Example: WeektoDay[w]=3 with 8 periods a day and pe=2 gives J = 2*8+2 = 18.
    const int J = (m.WeektoDay[w] - 1) * ppd + static_cast<int>(pe);
    // Rows standing in a fixed period are ignored, because such slots are not stored as lessons.
    if (!m.GudinKe(b, J).empty()) return std::nullopt;
    const int r = m.BTKtoRenkeid(b, t, k);
    if (r < 0) return std::nullopt;
    return RowTarget{J, r, h};
}

// Step 2 of loading, shared by both loads. Throws store::DatabaseError.
int readKechenbd(store::Database& db, const model::SchoolModel& m, const Arrays& a, int32_t* teshu) {
    // Every row that cannot be mapped, or whose place is taken, counts as ignored rather than
    // failing the load.
    int ignored = 0;
    // Reading in rowid order means that when two rows claim the same place, the earlier row is
    // kept and the later one is refused and counted.
    auto st = db.prepare("SELECT theday, thejie, theban, thetea, theke, ishalf, teshu FROM kechenbd ORDER BY rowid");
    while (st.next()) {
        auto target = rowTarget(m, a.classes, a.teachers, st.integer(0), st.integer(1), st.integer(2),
                                st.integer(3), st.integer(4), st.isNull(5), st.integer(5));
        if (!target || !placeInto(a, target->r, target->J, target->half)) {
            ++ignored;
            continue;
        }
        // teshu is kept only for placed rows, at the row's class and slot. The class is already
        // range-checked by rowTarget.
        teshu[static_cast<std::size_t>(st.integer(2)) * a.W + target->J] = static_cast<int32_t>(st.integer(6));
    }
    return ignored;
}

// Lists hold group ids 1..RenkeMaxHeban, and index 0 stays unused. Only assignments below count
// with a group id in range are listed.
std::vector<std::vector<int>> groupsOf(const model::SchoolModel& m, int count) {
    std::vector<std::vector<int>> groups(static_cast<std::size_t>(std::max(m.RenkeMaxHeban, 0)) + 1);
    for (int r = 0; r < count && r < static_cast<int>(m.RenkeHeban.size()); ++r) {
        const int g = m.RenkeHeban[r];
        if (g > 0 && g < static_cast<int>(groups.size())) groups[g].push_back(r);
    }
    return groups;
}

// The result is clamped so a teacher id never reaches BTKtoRenkeid's extent. For example,
// TeaOldNum 60 with extent 51 gives 50 teachers.
int teacherCount(const model::SchoolModel& m) {
    return std::max(0, std::min({m.TeaOldNum, model::kMaxTeachers, static_cast<int>(m.BTKtoRenkeid.extent(1)) - 1}));
}

}  // namespace

// ---- loading ------------------------------------------------------------------------

Result<TimetableArrays> TimetableState::LoadKechenMin(store::Database& db, const model::SchoolModel& m) {
    // Builds standalone arrays without an undo ring, saved copies or listeners. It reports the
    // number of rows it ignored.
    TimetableArrays out;
    out.S = m.SlotCount();
    // W adds the two border slots, 0 and S+1.
    out.W = out.S + 2;
    const int classes = m.MaxBanID, teachers = teacherCount(m);
    const std::size_t cw = static_cast<std::size_t>(classes + 1) * out.W,
                      tw = static_cast<std::size_t>(teachers + 1) * out.W;
    out.Renke_B.assign(cw, kNone);
    out.Renke_B2.assign(cw, kNone);
    out.Renke_T.assign(tw, kNone);
    out.Renke_T2.assign(tw, kNone);
    // Paied has room only for the model's own assignments, so placeInto refuses any higher id.
    out.Paied.assign(static_cast<std::size_t>(std::max(m.RenKeNum, 0)), 0);
    out.Teshu_B.assign(cw, 0);
    Arrays a{out.Renke_B.data(), out.Renke_B2.data(), out.Renke_T.data(), out.Renke_T2.data(), out.Paied.data(),
             out.W, classes, teachers, m.RenKeNum, &m};
    // Database errors raised while reading become a refusal instead of propagating.
    try {
        out.ignored_rows = readKechenbd(db, m, a, out.Teshu_B.data());
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    return out;
}

// Sizes every array for the current model. Every marker starts at kNone and every amount at 0.
void TimetableState::allocate(int KbOpenMode) {
    KbOpenMode_ = KbOpenMode;
    S_ = m_.SlotCount();
    W_ = S_ + 2;
    classes_ = m_.MaxBanID;
    teachers_ = teacherCount(m_);
    renKeNum_ = m_.RenKeNum;
    // In temporary mode, ids from RenKeNum up to RenkeTea.size() are spare, for assignments
    // created by change rows or adHocAssignment.
    paiedLen_ = KbOpenMode == 1 ? std::max(renKeNum_, static_cast<int>(m_.RenkeTea.size())) : renKeNum_;
    const std::size_t cw = static_cast<std::size_t>(classes_ + 1) * W_, tw = static_cast<std::size_t>(teachers_ + 1) * W_;
    // A block is laid out as class half 1, class half 2, teacher half 1, teacher half 2, then
    // amounts. Example: with 2 classes and W=10, cw=30; with 3 teachers, tw=40. The offsets are
    // then 30, 60 and 100, and the amounts start at 140.
    cls2Off_ = cw;
    tea1Off_ = 2 * cw;
    tea2Off_ = 2 * cw + tw;
    paiedOff_ = 2 * cw + 2 * tw;
    block_ = paiedOff_ + static_cast<std::size_t>(paiedLen_);
    base_.assign(block_, kNone);
    // Only the amounts start at 0. The markers keep kNone from the line before.
    std::fill(base_.begin() + static_cast<std::ptrdiff_t>(paiedOff_), base_.end(), 0);
    // The undo ring holds kUndoStates blocks, one after another.
    undo_.assign(block_ * kUndoStates, kNone);
    savedB_.assign(cw, kNone);
    savedB2_.assign(cw, kNone);
    teshu_.assign(cw, 0);
    // Example: RenkeMaxJieshu 25 gives (25+9)/10+1 = 4 flags per assignment.
    halfFlagW_ = (std::max(m_.RenkeMaxJieshu, 0) + 9) / 10 + 1;
    halfFlag_.assign(static_cast<std::size_t>(paiedLen_) * halfFlagW_, 0);
    banLocked_.assign(classes_ + 1, 0);
    banLockedSaved_.assign(classes_ + 1, 0);
    // Teacher lock arrays are sized by kMaxTeachers, not teachers_. This is why the lock loops use
    // the vectors' sizes.
    teaLocked_.assign(model::kMaxTeachers + 1, 0);
    teaLockedSaved_.assign(model::kMaxTeachers + 1, 0);
    for (int b = 1; b <= classes_ && b < static_cast<int>(m_.BanLocked.size()); ++b) {
        banLocked_[b] = m_.BanLocked[b];
        // The saved lock flags record what was loaded, so saving updates only the locks that
        // changed.
        banLockedSaved_[b] = b < static_cast<int>(m_.BanLockedLoaded.size()) && m_.BanLockedLoaded[b];
    }
    for (int t = 1; t <= model::kMaxTeachers && t < static_cast<int>(m_.TeaLocked.size()); ++t) {
        teaLocked_[t] = m_.TeaLocked[t];
        teaLockedSaved_[t] = t < static_cast<int>(m_.TeaLockedLoaded.size()) && m_.TeaLockedLoaded[t];
    }
    // Groups include the spare ids up to paiedLen_.
    groups_ = groupsOf(m_, paiedLen_);
}

// Any failure frees everything and refuses, leaving the state not loaded. On success, listeners
// get Loaded.
Status TimetableState::LoadKeChenData(store::Database& db, int KbOpenMode, TemporaryInfo temporary,
                                      const std::string& today) {
    // Clearing first means a failed reload cannot leave arrays from a previous model behind.
    FreeKbData();
    try {
        conditions_ = conditions::LoadMyPaiOpt(db, m_);
        // 1. Arrays for the current model, all empty.
        allocate(KbOpenMode);
        // The TmpKbId and ParentKbID are taken from here, before the lessons are read.
        temporary_ = std::move(temporary);
        // 2. The stored lessons.
        ignored_rows_ = readKechenbd(db, m_, arrays(base_.data()), teshu_.data());
        // 3. The parent temporary timetables.
        if (KbOpenMode_ > 0 && temporary_.ParentKbID > 0 && parentLoader_) parentLoader_(db, *this);
        // 4. Undo position 0 holds the base state.
        AtdoNum_ = 0;
        // The copy runs after the parent loader, so position 0 starts from base_ with whatever
        // that loader added. Change rows then go to position 0 only, so base_ is left untouched.
        std::copy(base_.begin(), base_.end(), undo_.begin());
        // 5. The temporary timetable's own settings and change rows.
        temporary_.from = temporary_.to = today;
        // Settings and change rows are read only in a temporary mode with a stored id. Otherwise
        // from and to stay at today.
        if (KbOpenMode_ > 0 && temporary_.TmpKbId > 0) {
            auto list = db.prepare("SELECT tmpkbname, begintime, endtime FROM kechenbd_list WHERE tmpkbid=?1");
            list.bind(1, temporary_.TmpKbId);
            if (list.next()) {
                temporary_.name = list.text(0);
                const std::string begin = list.text(1);
                if (!begin.empty()) {
                    temporary_.timed = true;
                    // Only the date part of each stored time is kept. saveTemporary writes it back
                    // with " 00:00:00" appended, and an empty begin time means untimed.
                    temporary_.from = begin.substr(0, 10);
                    temporary_.to = list.text(2).substr(0, 10);
                } else {
                    temporary_.timed = false;
                }
            }
            auto rows = db.prepare(
                "SELECT theday, thejie, theban, thetea, theke, ishalf FROM kechenbd_tmp WHERE tmpkbid=?1 ORDER BY rowid");
            rows.bind(1, temporary_.TmpKbId);
            // A value no id can have reads as -1 (refused, or no lesson for theke).
            auto small = [&](int col) {
                const int64_t v = rows.integer(col);
                // The range check keeps the cast to int from overflowing. The resulting -1 then
                // fails applyChangeRow's range checks or yields no lesson.
                return v < -1000000 || v > 1000000 ? -1 : static_cast<int>(v);
            };
            while (rows.next()) {
                // A null ishalf reads as 0, a full lesson. A row that cannot be applied counts as
                // ignored, just like a refused kechenbd row.
                const bool applied =
                    applyChangeRow(small(0), small(1), small(2), small(3), small(4), rows.isNull(5) ? 0 : small(5));
                if (!applied) ++ignored_rows_;
            }
        }
    } catch (const std::exception& e) {
        // Freeing here also drops the conditions and arrays already loaded.
        FreeKbData();
        return refuse(e.what(), Severity::Error);
    }
    // 7. Undo bookkeeping.
    UndoKbId_.fill(0);
    UndoFirst_ = UndoLast_ = 0;
    // A nonzero code marks position 0 as filled, which canRedo relies on. With UndoFirst_ =
    // UndoLast_ = 0, there is nothing to undo or redo.
    UndoKbId_[0] = kClassCode + 1;
    // 8. The saved copies: what kechenbd holds.
    std::copy(base_.begin(), base_.begin() + static_cast<std::ptrdiff_t>(cls2Off_), savedB_.begin());
    // The saved copies come from base_, not from undo position 0. Change rows applied at position
    // 0 are therefore not in them.
    std::copy(base_.begin() + static_cast<std::ptrdiff_t>(cls2Off_),
              base_.begin() + static_cast<std::ptrdiff_t>(tea1Off_), savedB2_.begin());
    // 10. A temporary timetable is never locked.
    if (KbOpenMode_ == 1) {
        // This runs after the saved lock flags were set in allocate. Those flags still hold the
        // loaded values.
        std::fill(banLocked_.begin(), banLocked_.end(), 0);
        std::fill(teaLocked_.begin(), teaLocked_.end(), 0);
    }
    loaded_ = true;
    modified_ = false;
    // The check runs only in builds without NDEBUG (see assertInvariants).
    assertInvariants();
    publish(TimetableChange::Kind::Loaded);
    return Status::ok();
}

void TimetableState::FreeKbData() {
    const bool wasLoaded = loaded_;
    // Swapping with an empty vector releases the memory as well as the contents.
    for (auto* v : {&base_, &undo_, &savedB_, &savedB2_, &teshu_}) std::vector<int32_t>().swap(*v);
    for (auto* v : {&banLocked_, &banLockedSaved_, &teaLocked_, &teaLockedSaved_, &halfFlag_})
        std::vector<uint8_t>().swap(*v);
    groups_.clear();
    UndoKbId_.fill(0);
    AtdoNum_ = UndoFirst_ = UndoLast_ = 0;
    S_ = W_ = classes_ = teachers_ = renKeNum_ = paiedLen_ = 0;
    block_ = 0;
    ignored_rows_ = 0;
    loaded_ = false;
    modified_ = false;
    // Listeners hear Freed only when something had been loaded, so repeated calls stay quiet.
    if (wasLoaded) publish(TimetableChange::Kind::Freed);
}

// ---- undo ring ---------------------------------------------------------------------

void TimetableState::CopyUndoArr(int from, int to) {
    // Copies a whole block (markers and amounts) between ring positions.
    std::memcpy(undo_.data() + at(to), undo_.data() + at(from), block_ * sizeof(int32_t));
}

// Copies the current block into the next ring position, so an edit made afterwards leaves the
// previous state for undo. viewCode is stored with the new position.
void TimetableState::undoStep(int viewCode) {
    const int p = AtdoNum_;
    AtdoNum_ = (p + 1) % kUndoStates;
    // When the ring is full, the oldest state is dropped by moving UndoFirst_ one position on.
    if (AtdoNum_ == UndoFirst_) UndoFirst_ = (UndoFirst_ + 1) % kUndoStates;
    UndoKbId_[AtdoNum_] = viewCode;
    CopyUndoArr(p, AtdoNum_);
    // Stepping makes the new position the last, so any redo states beyond it are lost.
    UndoLast_ = AtdoNum_;
    modified_ = true;
    publish(TimetableChange::Kind::Stepped);
}

bool TimetableState::canUndo() const { return loaded_ && AtdoNum_ != UndoFirst_; }

bool TimetableState::canRedo() const {
    const int n = (AtdoNum_ + 1) % kUndoStates;
    // Redo needs a later position that is filled (nonzero code), has not wrapped onto UndoFirst_,
    // and lies before UndoLast_.
    return loaded_ && n != UndoFirst_ && UndoKbId_[n] != 0 && AtdoNum_ != UndoLast_;
}

// Returns the view code of the position being left, or 0 when there is nothing to undo.
int TimetableState::undo() {
    if (!canUndo()) return 0;
    const int code = UndoKbId_[AtdoNum_];
    AtdoNum_ = (AtdoNum_ + kUndoStates - 1) % kUndoStates;
    modified_ = true;
    publish(TimetableChange::Kind::Stepped);
    return code;
}

// Returns the view code of the position reached, or 0 when there is nothing to redo.
int TimetableState::redo() {
    if (!canRedo()) return 0;
    AtdoNum_ = (AtdoNum_ + 1) % kUndoStates;
    modified_ = true;
    publish(TimetableChange::Kind::Stepped);
    return UndoKbId_[AtdoNum_];
}

// ---- edits ----------------------------------------------------------------------------

detail::StateArrays TimetableState::arrays(int32_t* block) const {
    // A view over one block at the offsets set by allocate. The block can be base_ or any ring
    // position.
    return Arrays{block,           block + cls2Off_, block + tea1Off_, block + tea2Off_, block + paiedOff_,
                  W_,              classes_,         teachers_,        paiedLen_,        &m_};
}

void TimetableState::ClearJie(int kbType, int id, int J, int halfVar) {
    // Calls before loading, with a slot outside 1..S or with a bad half, do nothing.
    if (!loaded_ || J < 1 || J > S_ || halfVar < 0 || halfVar > 2) return;
    // The slot's column is captured only when someone listens, so publishEdit can report which
    // classes and teachers changed.
    const std::vector<int32_t> before = changes_.empty() ? std::vector<int32_t>() : column(J);
    clearIn(arrays(undo_.data() + at(AtdoNum_)), groups_, kbType, id, J, halfVar);
    // Editing the current position drops any redo states after it.
    UndoLast_ = AtdoNum_;
    modified_ = true;
    assertInvariants();
    publishEdit(J, before);
}

bool TimetableState::placeLesson(int r, int J, int half) {
    // Refuses when nothing is loaded, for an id beyond paiedLen_, for a slot outside 1..S, or for
    // a half other than 0, 1 or 2.
    if (!loaded_ || r < 0 || r >= paiedLen_ || J < 1 || J > S_ || half < 0 || half > 2) return false;
    const std::vector<int32_t> before = changes_.empty() ? std::vector<int32_t>() : column(J);
    const bool done = placeInto(arrays(undo_.data() + at(AtdoNum_)), r, J, half);
    // A refused placement changes nothing and publishes nothing. Unlike ClearJie, this leaves
    // UndoLast_ as it is; finishEdit moves it.
    if (!done) return false;
    modified_ = true;
    assertInvariants();
    publishEdit(J, before);
    return true;
}

// Ends an edit made of several steps. It publishes one Edited change per slot, each carrying the
// same class and teacher lists.
void TimetableState::finishEdit(const std::vector<int>& slots, const std::vector<int>& classes,
                                const std::vector<int>& teachers) {
    UndoLast_ = AtdoNum_;
    modified_ = true;
    assertInvariants();
    if (changes_.empty()) return;
    for (int J : slots) {
        TimetableChange e;
        e.kind = TimetableChange::Kind::Edited;
        e.J = J;
        e.classes = classes;
        e.teachers = teachers;
        changes_.publish(e);
    }
}

void TimetableState::setBanLocked(int b, bool locked) {
    // After FreeKbData, classes_ is 0, so this does nothing until a timetable is loaded.
    if (b < 1 || b > classes_) return;
    banLocked_[b] = locked;
    modified_ = true;
    publish(TimetableChange::Kind::Locks, {b});
}

void TimetableState::setTeaLocked(int t, bool locked) {
    if (t < 1 || t > model::kMaxTeachers || t >= static_cast<int>(teaLocked_.size())) return;
    teaLocked_[t] = locked;
    modified_ = true;
    publish(TimetableChange::Kind::Locks, {}, {t});
}

// Only classes are locked; teacher locks stay as they are.
void TimetableState::lockAllClasses() {
    if (!loaded_) return;
    std::vector<int> all;
    for (int b = 1; b <= classes_; ++b) {
        banLocked_[b] = 1;
        all.push_back(b);
    }
    modified_ = true;
    publish(TimetableChange::Kind::Locks, std::move(all));
}

void TimetableState::unlockAll() {
    if (!loaded_) return;
    std::vector<int> classes, teachers;
    for (int b = 1; b <= classes_; ++b) {
        banLocked_[b] = 0;
        classes.push_back(b);
    }
    // All teacher lock flags up to kMaxTeachers are cleared, but only ids up to teachers_ are
    // reported.
    for (int t = 1; t < static_cast<int>(teaLocked_.size()); ++t) {
        teaLocked_[t] = 0;
        if (t <= teachers_) teachers.push_back(t);
    }
    modified_ = true;
    publish(TimetableChange::Kind::Locks, std::move(classes), std::move(teachers));
}

std::vector<int32_t> TimetableState::column(int J) const {
    std::vector<int32_t> out;
    out.reserve(2 * static_cast<std::size_t>(classes_ + teachers_));
    // Two entries per class, then two per teacher. publishEdit relies on this order.
    for (int b = 1; b <= classes_; ++b) out.insert(out.end(), {first(b, J), second(b, J)});
    for (int t = 1; t <= teachers_; ++t) out.insert(out.end(), {teacherFirst(t, J), teacherSecond(t, J)});
    return out;
}

void TimetableState::publishEdit(int J, const std::vector<int32_t>& before) {
    if (changes_.empty()) return;
    const std::vector<int32_t> after = column(J);
    TimetableChange e;
    e.kind = TimetableChange::Kind::Edited;
    e.J = J;
    for (int b = 1; b <= classes_; ++b) {
        // Class b sits at 2*(b-1) and teacher t at 2*(classes_+t-1). For example, with 3 classes,
        // teacher 2 starts at index 8.
        const std::size_t i = 2 * static_cast<std::size_t>(b - 1);
        if (before[i] != after[i] || before[i + 1] != after[i + 1]) e.classes.push_back(b);
    }
    for (int t = 1; t <= teachers_; ++t) {
        const std::size_t i = 2 * static_cast<std::size_t>(classes_ + t - 1);
        if (before[i] != after[i] || before[i + 1] != after[i + 1]) e.teachers.push_back(t);
    }
    changes_.publish(e);
}

void TimetableState::publish(TimetableChange::Kind kind, std::vector<int> classes, std::vector<int> teachers) {
    if (changes_.empty()) return;
    TimetableChange e;
    e.kind = kind;
    e.classes = std::move(classes);
    e.teachers = std::move(teachers);
    changes_.publish(e);
}

// ---- temporary mode ------------------------------------------------------------------

bool TimetableState::applyChangeRow(int theday, int thejie, int theban, int thetea, int theke, int ishalf,
                                    bool toBase) {
    // Applies one stored change to undo position 0, or to base_ when toBase is set. The class
    // slot's half is cleared first, and then the lesson is placed, if any.
    const int ppd = m_.PeriodsPerDay();
    if (theday < 1 || theday > 7 || m_.WeektoDay[theday] == 0 || thejie < 1 || thejie > ppd) return false;
    if (theban < 1 || theban > classes_ || ishalf < 0 || ishalf > 2) return false;
    const int J = (m_.WeektoDay[theday] - 1) * ppd + thejie;
    // Rows on fixed periods are refused, as in kechenbd loading.
    if (!m_.GudinKe(theban, J).empty()) return false;
    int r = -1;
    // If the teacher or subject is out of range, r stays -1 and the row only clears the slot.
    if (theke >= 1 && thetea >= 1 && thetea <= teachers_ && theke < static_cast<int>(m_.BTKtoRenkeid.extent(2))) {
        r = m_.BTKtoRenkeid(theban, thetea, theke);
        if (r < 0) {
            // When no assignment exists for class, teacher and subject, the first unused spare id
            // is filled in the model. If none is free, r stays -1 and the row only clears.
            for (int i = renKeNum_; i < paiedLen_; ++i)
                if (m_.RenkeTea[i] == 0) {
                    m_.RenkeTea[i] = thetea;
                    m_.RenkeBan[i] = theban;
                    m_.RenkeKe[i] = theke;
                    m_.RenkeJieshu[i] = 0;
                    m_.RenkeHeban[i] = 0;
                    // Registering the id in BTKtoRenkeid lets later rows with the same class,
                    // teacher and subject reuse it.
                    m_.BTKtoRenkeid(theban, thetea, theke) = i;
                    r = i;
                    break;
                }
        }
    }
    const Arrays a = arrays(toBase ? base_.data() : undo_.data() + at(0));
    // Clearing first lets the row replace whatever stood there. With ishalf 0, both halves go.
    clearIn(a, groups_, 1, theban, J, ishalf);
    // A clear-only row counts as applied. Otherwise the result is whether the placement succeeded.
    return r < 0 || placeInto(a, r, J, ishalf);
}

// Returns a spare id for a new assignment, or -1 when none can be found.
int TimetableState::ClearR() {
    for (int i = renKeNum_; i < paiedLen_; ++i)
        if (m_.RenkeTea[i] == 0) return i;
    // When no spare id is unused, one whose lesson is not placed is taken. Its BTKtoRenkeid entry
    // is reset to -1 and its fields zeroed.
    for (int i = renKeNum_; i < paiedLen_; ++i)
        if (placed(i) == 0 && m_.RenkeBan[i] != 0) {
            m_.BTKtoRenkeid(m_.RenkeBan[i], m_.RenkeTea[i], m_.RenkeKe[i]) = -1;
            m_.RenkeTea[i] = m_.RenkeBan[i] = m_.RenkeKe[i] = 0;
            return i;
        }
    return -1;
}

int TimetableState::adHocAssignment(int b, int t, int k) {
    // Only available in temporary mode with a loaded timetable. An existing assignment for class,
    // teacher and subject is returned rather than duplicated.
    if (!loaded_ || KbOpenMode_ != 1 || b < 1 || b > classes_ || t < 1 || t > teachers_ || k < 1 ||
        k >= static_cast<int>(m_.BTKtoRenkeid.extent(2)))
        return -1;
    if (const int r = m_.BTKtoRenkeid(b, t, k); r >= 0) return r;
    const int i = ClearR();
    if (i < 0) return -1;
    m_.RenkeTea[i] = t;
    m_.RenkeBan[i] = b;
    m_.RenkeKe[i] = k;
    m_.RenkeJieshu[i] = 0;
    m_.RenkeHeban[i] = 0;
    m_.BTKtoRenkeid(b, t, k) = i;
    return i;
}

// ---- changes ----------------------------------------------------------------------------

std::vector<int> TimetableState::changedClasses() const {
    // Lists each class with at least one slot that differs between the current position and
    // Renke_B/Renke_B2.
    std::vector<int> out;
    for (int b = 1; b <= classes_; ++b)
        for (int J = 1; J <= S_; ++J)
            if (first(b, J) != Renke_B(b, J) || second(b, J) != Renke_B2(b, J)) {
                out.push_back(b);
                break;
            }
    return out;
}

std::vector<int> TimetableState::changedTeachers() const {
    std::vector<int> out;
    for (int t = 1; t <= teachers_; ++t)
        for (int J = 1; J <= S_; ++J)
            if (teacherFirst(t, J) != Renke_T(t, J) || teacherSecond(t, J) != Renke_T2(t, J)) {
                out.push_back(t);
                break;
            }
    return out;
}

// ---- saving ---------------------------------------------------------------------------------

Status TimetableState::savePermanent(store::Database& db) {
    // Works in one db.transaction. Rows are first deleted and then rewritten only for slots that
    // changed since the last save; locks are written after that.
    return db.transaction([&] {
        // 1. Rows of changed class slots and of fixed periods go.
        const int64_t before = db.rowCount("kechenbd");
        std::vector<int64_t> gone;
        {
            auto st = db.prepare("SELECT rowid, theday, thejie, theban FROM kechenbd");
            const int ppd = m_.PeriodsPerDay();
            while (st.next()) {
                const int64_t w = st.integer(1), pe = st.integer(2), b = st.integer(3);
                // Rows with an invalid day, period or class are kept as they are.
                if (w < 1 || w > 7 || m_.WeektoDay[w] == 0 || pe < 1 || pe > ppd || b < 1 || b > classes_) continue;
                const int J = (m_.WeektoDay[w] - 1) * ppd + static_cast<int>(pe);
                // Rows on fixed periods are deleted even when their slot is unchanged.
                if (slotChangedSinceSave(static_cast<int>(b), J) || !m_.GudinKe(b, J).empty())
                    gone.push_back(st.integer(0));
            }
        }
        auto del = db.prepare("DELETE FROM kechenbd WHERE rowid=?1");
        // The ids are collected first and deleted afterwards, once the scanning statement has
        // finished.
        for (int64_t id : gone) {
            del.bind(1, id).run();
            del.reset();
        }
        // 2. The changed cells that hold a lesson.
        auto insert = db.prepare(
            "INSERT INTO kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0, ?7)");
        int64_t kechenid = before;
        for (int b = 1; b <= classes_; ++b)
            for (int half : {1, 2})
                for (int J = 1; J <= S_; ++J) {
                    if (!slotChangedSinceSave(b, J)) continue;
                    const int r = half == 1 ? first(b, J) : second(b, J);
                    // Empty or free halves and lessons without a subject write no row.
                    if (r < 0 || m_.RenkeKe[r] < 1) continue;
                    // ishalf is null for a full lesson (second is kNone), and the half number
                    // otherwise.
                    const std::optional<int64_t> ishalf =
                        second(b, J) != kNone ? std::optional<int64_t>(half) : std::nullopt;
                    insert.bindAll(++kechenid, m_.DayToWeek[m_.JieToDay[J]], m_.JieToPeriod[J], b, m_.RenkeTea[r],
                                   m_.RenkeKe[r], ishalf);
                    insert.run();
                    insert.reset();
                }
        // 4. The locks that changed.
        auto banLock = db.prepare("UPDATE banbd SET islock=?1 WHERE banid=?2");
        // Only the locks that differ from the saved flags are written.
        for (int b = 1; b <= classes_; ++b)
            if (banLocked_[b] != banLockedSaved_[b]) {
                banLock.bindAll(banLocked_[b] ? 1 : 0, b).run();
                banLock.reset();
            }
        auto teaLock = db.prepare("UPDATE teabd SET islock=?1 WHERE teaid=?2");
        for (int t = 1; t < static_cast<int>(teaLocked_.size()); ++t)
            if (teaLocked_[t] != teaLockedSaved_[t]) {
                teaLock.bindAll(teaLocked_[t] ? 1 : 0, t).run();
                teaLock.reset();
            }
    });
}

// Stores the temporary timetable's header and every slot that differs from Renke_B/Renke_B2.
// TmpKbId is updated only when the transaction succeeds.
Status TimetableState::saveTemporary(store::Database& db, const std::string& now) {
    int newId = temporary_.TmpKbId;
    Status st = db.transaction([&] {
        // A timed timetable stores each date with " 00:00:00" appended. An untimed one stores
        // empty strings, which LoadKeChenData reads back as untimed.
        const std::string from = temporary_.timed ? temporary_.from + " 00:00:00" : "";
        const std::string to = temporary_.timed ? temporary_.to + " 00:00:00" : "";
        // An existing timetable keeps its id, and its change rows are rewritten from scratch.
        if (newId != 0) {
            db.exec("UPDATE kechenbd_list SET tmpkbname=?1, begintime=?2, endtime=?3, chntime=?4 WHERE tmpkbid=?5",
                    temporary_.name, from, to, now, newId);
            db.exec("DELETE FROM kechenbd_tmp WHERE tmpkbid=?1", newId);
        } else {
            // The first gap in 1, 2, 3 ... of the stored ids, or one past the last.
            int next = 1;
            // Example: stored ids 1, 2 and 4 make next go 1, 2, 3. Then 4 > 3 stops the scan, and
            // 3 is used.
            auto ids = db.prepare("SELECT tmpkbid FROM kechenbd_list WHERE tmpkbid >= 1 ORDER BY tmpkbid");
            while (ids.next()) {
                const int64_t id = ids.integer(0);
                if (id > next) break;
                if (id == next) ++next;
            }
            newId = next;
            db.exec(
                "INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid)"
                " VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                newId, temporary_.name, from, to, now, temporary_.ParentKbID);
        }
        auto insert = db.prepare(
            "INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        // kechenid starts again from 1 for each saved timetable.
        int64_t kechenid = 0;
        const int subjects = std::min(m_.KemuOldNum, model::kMaxSubjects);
        for (int b = 1; b <= classes_; ++b)
            for (int half : {1, 2})
                for (int J = 1; J <= S_; ++J) {
                    // The second half is written only for split slots. A full or empty slot gets
                    // one row.
                    if (half == 2 && second(b, J) == kNone) continue;
                    if (first(b, J) == Renke_B(b, J) && second(b, J) == Renke_B2(b, J)) continue;
                    const int r = half == 1 ? first(b, J) : second(b, J);
                    std::optional<int64_t> tea, ke;
                    // A slot that was emptied is still written, with a null teacher and subject.
                    if (r >= 0) {
                        if (m_.RenkeTea[r] >= 1 && m_.RenkeTea[r] <= teachers_) tea = m_.RenkeTea[r];
                        if (m_.RenkeKe[r] >= 1 && m_.RenkeKe[r] <= subjects) ke = m_.RenkeKe[r];
                    }
                    // As in savePermanent, ishalf is null unless the slot is split.
                    const std::optional<int64_t> ishalf =
                        second(b, J) != kNone ? std::optional<int64_t>(half) : std::nullopt;
                    insert.bindAll(++kechenid, m_.DayToWeek[m_.JieToDay[J]], m_.JieToPeriod[J], b, tea, ke, ishalf,
                                   newId);
                    insert.run();
                    insert.reset();
                }
    });
    if (st) temporary_.TmpKbId = newId;
    return st;
}

Result<std::string> TimetableState::actSaveKbExecute(store::Database& db, const std::string& now) {
    if (!loaded_) return refuse("");
    // Temporary mode uses the current local time when no time is given.
    Status st = KbOpenMode_ == 1 ? saveTemporary(db, now.empty() ? localDateTimeText(std::time(nullptr)) : now)
                                 : savePermanent(db);
    if (!st) return st.refusal();
    // Only now, after the commit, do the saved copies follow.
    const int32_t* work = undo_.data() + at(AtdoNum_);
    std::copy(work, work + cls2Off_, savedB_.begin());
    std::copy(work + cls2Off_, work + tea1Off_, savedB2_.begin());
    // In permanent mode, the lock flags and the model's lock arrays follow what was just stored.
    if (KbOpenMode_ != 1) {
        banLockedSaved_ = banLocked_;
        teaLockedSaved_ = teaLocked_;
        for (int b = 1; b <= classes_ && b < static_cast<int>(m_.BanLocked.size()); ++b)
            m_.BanLocked[b] = m_.BanLockedLoaded[b] = banLocked_[b];
        for (int t = 1; t < static_cast<int>(m_.TeaLocked.size()) && t < static_cast<int>(teaLocked_.size()); ++t)
            m_.TeaLocked[t] = m_.TeaLockedLoaded[t] = teaLocked_[t];
    }
    modified_ = false;
    publish(TimetableChange::Kind::Saved);
    return std::string("保存完成。");
}

// ---- invariants -----------------------------------------------------------------------------

std::string TimetableState::invariantsOf(const int32_t* block) const {
    // Returns a description of the first broken rule, or an empty string when none is broken. The
    // block is only read here.
    const Arrays a = arrays(const_cast<int32_t*>(block));
    std::vector<int32_t> count(static_cast<std::size_t>(paiedLen_), 0);
    for (int b = 1; b <= classes_; ++b)
        for (int J = 0; J <= S_ + 1; ++J) {
            const int c1 = a.cls(1, b, J), c2 = a.cls(2, b, J);
            // The border slots 0 and S+1 must hold nothing in either half.
            if (J == 0 || J == S_ + 1) {
                if (c1 != kNone || c2 != kNone) return "slot " + std::to_string(J) + " of class " + std::to_string(b);
                continue;
            }
            const std::string where = "class " + std::to_string(b) + " slot " + std::to_string(J);
            // Markers may only be -2, -1 or an assignment id below paiedLen_.
            if (c1 < kHalfFree || c2 < kHalfFree || c1 >= paiedLen_ || c2 >= paiedLen_) return "bad value at " + where;
            // Exactly one kNone is allowed only as a full lesson (r/-1). So -1/-2 is rejected, and
            // -2/-2 is rejected on the next line.
            if ((c1 == kNone) != (c2 == kNone) && !(c1 >= 0 && c2 == kNone)) return "markers at " + where;
            if (c1 == kHalfFree && c2 == kHalfFree) return "two free halves at " + where;
            for (int half : {1, 2}) {
                const int r = half == 1 ? c1 : c2;
                if (r < 0) continue;
                if (m_.RenkeBan[r] != b) return "lesson of another class at " + where;
                const int x = a.tea(half, m_.RenkeTea[r], J);
                // The teacher's entry in the same half must be this lesson or another member of
                // its combined group.
                if (x != r && !a.sameGroup(x, r)) return "teacher does not mirror " + where;
                // The expected amounts are rebuilt here, 10 for a full lesson and 5 for a half,
                // and compared with paied at the end.
                count[r] += c2 == kNone ? 10 : 5;
            }
        }
    for (int t = 1; t <= teachers_; ++t)
        for (int J = 1; J <= S_; ++J)
            for (int half : {1, 2}) {
                const int x = a.tea(half, t, J);
                // Each teacher entry must belong to that teacher and stand in its own class at the
                // same half and slot.
                if (x >= 0 && (m_.RenkeTea[x] != t || a.cls(half, m_.RenkeBan[x], J) != x))
                    return "class does not mirror teacher " + std::to_string(t) + " slot " + std::to_string(J);
            }
    for (int r = 0; r < paiedLen_; ++r)
        if (a.paied[r] != count[r]) return "Paied of " + std::to_string(r);
    return {};
}

std::string TimetableState::checkInvariants() const {
    // A state that is not loaded has nothing to check.
    if (!loaded_) return {};
    return invariantsOf(undo_.data() + at(AtdoNum_));
}

void TimetableState::assertInvariants() const {
#ifndef NDEBUG
    // Only built without NDEBUG, so release builds skip the whole scan.
    const std::string broken = checkInvariants();
    assert(broken.empty() && "timetable state invariant");
#endif
}

}  // namespace karvela::timetable
