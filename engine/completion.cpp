// The completion step (completion.h): units, the ejection-chain search with
// evict-and-requeue, the strict and relaxed searches and the self-check. The
// rules a placement must keep live in completion_rules.cpp.
#include "engine/completion.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace karvela::engine {

namespace {

// The tighter of an "at most" and an exact limit (0 = none).
int32_t limitOf(int32_t most, int32_t exact) {
    // Non-positive values mean no limit. For example most 3 and exact 2 give 2, most 0 and exact 4
    // give 4, and both 0 give 0, which every later reader treats as no limit.
    if (most > 0 && exact > 0) return std::min(most, exact);
    if (most > 0) return most;
    return exact > 0 ? exact : 0;
}

// forcePlace bars an evicted unit from its old slot until iteration_ passes iteration_ + 10 + a
// random 0..9.
constexpr int kTabuTenure = 10;  // iterations, plus up to as many again at random

}  // namespace

Completion::Completion(RunContext& ctx)
    : ctx_(ctx), p_(ctx.p), S_(ctx.p.S), D_(ctx.p.theDay), P_(ctx.p.PeriodsPerDay), K1_(ctx.p.KemuOldNum + 1) {
    const Problem& p = p_;
    const CustomConditions& cond = p.conditions;
    const int B = p.MaxBanID, T = p.TeaOldNum, R = p.RenKeNum;

    // Combined groups that can move: every member class in the run, every member
    // an assignment of the group.
    groupOk_.assign(p.heban.count + 1, 0);
    groupStart_.assign(p.heban.count + 2, 0);
    lessonGroup_.assign(R, 0);
    for (int g = 1; g <= p.heban.count; ++g) {
        groupStart_[g] = static_cast<int>(groupMembers_.size());
        // A group starts as movable only with a teacher and without HebanTouchesKept set; any
        // failing member below clears ok again.
        bool ok = p.heban.HebanTea[g] > 0 && !p.HebanTouchesKept[g];
        for (int i = 1; i <= kMaxHebanClasses; ++i) {
            const int m = p.heban.HebanBan(g, i);
            // The member list of a group ends at its first id below 1.
            if (m < 1) break;
            // Ids above MaxBanID get -1. So does a class without an assignment for the group's
            // teacher and subject, as BTKtoRenkeid reports.
            const int rm = m <= B ? p.BTKtoRenkeid(m, p.heban.HebanTea[g], p.heban.HebanKe[g]) : -1;
            if (rm < 0 || p.RenkeHeban[rm] != g || !p.inRun(m) ||
                static_cast<int>(groupMembers_.size()) - groupStart_[g] >= kMaxMembers) {
                ok = false;
                continue;
            }
            groupMembers_.push_back(rm);
        }
        // A group without one listed member cannot move.
        if (static_cast<int>(groupMembers_.size()) == groupStart_[g]) ok = false;
        groupOk_[g] = ok ? 1 : 0;
    }
    groupStart_[p.heban.count + 1] = static_cast<int>(groupMembers_.size());
    for (int r = 0; r < R; ++r) {
        const int g = p.RenkeHeban[r];
        if (g == 0) continue;
        // lessonGroup_ is 0 for a lesson outside any group, g for a listed member of a usable
        // group and -1 otherwise; movable rejects -1.
        lessonGroup_[r] = -1;  // fixed unless it is a listed member of a group that can move
        if (!groupUsable(g)) continue;
        for (int i = groupStart_[g]; i < groupStart_[g + 1]; ++i)
            if (groupMembers_[i] == r) lessonGroup_[r] = g;
    }

    // "At most" limits of subjects in classes and of teachers.
    const std::size_t pairs = static_cast<std::size_t>(B + 1) * K1_;
    sDayLim_.assign(pairs * (D_ + 1), 0);
    sPerLim_.assign(pairs * (P_ + 1), 0);
    // Index 1..3 holds the three parts of the day; index 0 is never used.
    sNoonLim_.assign(pairs * 4, 0);
    for (int b = 1; b <= B; ++b)
        for (int k = 1; k < K1_; ++k) {
            const std::size_t pk = static_cast<std::size_t>(b) * K1_ + k;
            for (int d = 1; d <= D_; ++d) {
                // Day limits are stored per week index, so every day maps through DayToWeek.
                const int w = p.DayToWeek[d];
                sDayLim_[pk * (D_ + 1) + d] = limitOf(cond.KeDayMax(b, k, w), cond.KeDayFix(b, k, w));
            }
            for (int pe = 1; pe <= P_; ++pe)
                sPerLim_[pk * (P_ + 1) + pe] = limitOf(cond.KeJieMax(b, k, pe), cond.KeJieFix(b, k, pe));
            for (int n = 1; n <= 3; ++n)
                sNoonLim_[pk * 4 + n] = limitOf(cond.KeNoonMax(b, k, n), cond.KeNoonFix(b, k, n));
        }
    tDayLim_.assign(static_cast<std::size_t>(T + 1) * (D_ + 1), 0);
    tPerLim_.assign(static_cast<std::size_t>(T + 1) * (P_ + 1), 0);
    tNoonLim_.assign(static_cast<std::size_t>(T + 1) * 4, 0);
    for (int t = 1; t <= T; ++t) {
        for (int d = 1; d <= D_; ++d) {
            const int w = p.DayToWeek[d];
            tDayLim_[static_cast<std::size_t>(t) * (D_ + 1) + d] = limitOf(cond.TeaDayMax(t, w), cond.TeaDayFix(t, w));
        }
        for (int pe = 1; pe <= P_; ++pe)
            tPerLim_[static_cast<std::size_t>(t) * (P_ + 1) + pe] = limitOf(cond.TeaJieMax(t, pe), cond.TeaJieFix(t, pe));
        for (int n = 1; n <= 3; ++n)
            tNoonLim_[static_cast<std::size_t>(t) * 4 + n] = limitOf(cond.TeaNoonMax(t, n), cond.TeaNoonFix(t, n));
    }
    // Shared rooms, or the per-slot limit of subjects when rooms are not used
    // (the evaluation's rule: only capacities some assignment uses).
    capOf_.assign(R, -1);
    // A capacity gets a slot in capLimit_ only when some lesson uses it, and capOf_ points that
    // lesson at it; -1 means the lesson has no shared capacity.
    auto addCapacity = [&](int capacity, auto&& uses) {
        bool any = false;
        for (int r = 0; r < R; ++r)
            if (uses(r)) {
                capOf_[r] = static_cast<int>(capLimit_.size());
                any = true;
            }
        if (any) capLimit_.push_back(capacity);
    };
    if (p.UseRooms) {
        for (int room = 1; room <= p.RoomCount; ++room)
            addCapacity(p.RoomCapacity[room], [&](int r) { return p.RenkeRoom[r] == room; });
    } else {
        for (int k = 1; k <= p.KemuOldNum; ++k)
            if (p.KemuMaxJie[k] > 0) addCapacity(p.KemuMaxJie[k], [&](int r) { return p.RenkeKe[r] == k; });
    }
    // Use is counted per capacity and per slot J, at index cap * (S_ + 1) + J; checkState recovers
    // the capacity as j / (S_ + 1).
    capUse_.assign(capLimit_.size() * (S_ + 1), 0);
    hasLimit_.assign(R, 0);
    for (int r = 0; r < R; ++r) {
        const std::size_t pk = static_cast<std::size_t>(p.RenkeBan[r]) * K1_ + p.RenkeKe[r];
        const std::size_t t = p.RenkeTea[r];
        bool any = capOf_[r] >= 0;
        // Each scan stops at the first positive limit, so hasLimit_ marks a lesson touching any
        // capacity or any limit of its class, subject or teacher.
        for (int d = 1; d <= D_ && !any; ++d) any = sDayLim_[pk * (D_ + 1) + d] > 0 || tDayLim_[t * (D_ + 1) + d] > 0;
        for (int pe = 1; pe <= P_ && !any; ++pe) any = sPerLim_[pk * (P_ + 1) + pe] > 0 || tPerLim_[t * (P_ + 1) + pe] > 0;
        for (int n = 1; n <= 3 && !any; ++n) any = sNoonLim_[pk * 4 + n] > 0 || tNoonLim_[t * 4 + n] > 0;
        hasLimit_[r] = any ? 1 : 0;
    }
    sDay_.assign(sDayLim_.size(), 0);
    sPer_.assign(sPerLim_.size(), 0);
    sNoon_.assign(sNoonLim_.size(), 0);
    tDay_.assign(tDayLim_.size(), 0);
    tPer_.assign(tPerLim_.size(), 0);
    tNoon_.assign(tNoonLim_.size(), 0);
    // The parts of a day span periods 1..mor, mor+1..mor+aft and mor+aft+1..P_. With mor 4, aft 3
    // and P_ 8 that is 1-4, 5-7 and 8-8.
    noonFirst_ = {0, 1, p.mor + 1, p.mor + p.aft + 1};
    noonLast_ = {0, p.mor, p.mor + p.aft, P_};

    daySubject_.assign(P_ + 2, 0);
    nextSameNoon_.assign(S_ + 2, 0);
    prevSameNoon_.assign(S_ + 2, 0);
    for (int J = 1; J <= S_; ++J) {
        // The flags mark slots whose neighbour lies on the same day and in the same part of it; a
        // double period may start only where nextSameNoon_ is set.
        if (J > 1 && p.JieToDay[J - 1] == p.JieToDay[J] && p.JieToNoon[J - 1] == p.JieToNoon[J]) prevSameNoon_[J] = 1;
        if (J < S_ && p.JieToDay[J + 1] == p.JieToDay[J] && p.JieToNoon[J + 1] == p.JieToNoon[J]) nextSameNoon_[J] = 1;
    }

    // Pair rules, as the evaluation reads them.
    teaPartner_.assign(T + 1, 0);
    for (int t = 1; t <= T; ++t) {
        // TeaPair may be shorter than T + 1, and partners out of range or equal to the teacher are
        // dropped.
        const int u = t < static_cast<int>(cond.TeaPair.size()) ? cond.TeaPair[t] : 0;
        if (u >= 1 && u <= T && u != t) teaPartner_[t] = u;
        anyPairRule_ = anyPairRule_ || teaPartner_[t] != 0;
    }
    auto pairsOf = [&](const std::vector<int>& list) {
        std::vector<std::pair<int, int>> out;
        // Lists are read as pairs from index 1: {x, 3, 5, 2, 2} yields (3,5) and (2,2). A pair
        // with a subject outside 1..K1_-1 is skipped.
        for (std::size_t i = 1; i + 1 < list.size(); i += 2)
            if (list[i] > 0 && list[i + 1] > 0 && list[i] < K1_ && list[i + 1] < K1_) out.emplace_back(list[i], list[i + 1]);
        return out;
    };
    auto index = [&](const std::vector<std::pair<int, int>>& pairs, bool forward, bool both, std::vector<int>& start,
                     std::vector<int>& list) {
        std::vector<std::vector<int>> by(K1_);
        for (auto [a, b] : pairs) {
            if (forward || both) by[a].push_back(b);
            if (!forward || both) by[b].push_back(a);
        }
        start.assign(K1_ + 1, 0);
        for (int k = 0; k < K1_; ++k) {
            start[k] = static_cast<int>(list.size());
            list.insert(list.end(), by[k].begin(), by[k].end());
        }
        start[K1_] = static_cast<int>(list.size());
    };
    // A subject kept apart from itself cannot be helped; it is left to the optimisation.
    std::vector<std::pair<int, int>> xorPairs;
    for (auto [a, b] : pairsOf(cond.KemuXorPairs))
        if (a != b) xorPairs.emplace_back(a, b);
    const std::vector<std::pair<int, int>> nearPairs = pairsOf(cond.KemuNearPairs);
    // Xor pairs are filed both ways; a near pair (a, b) gives b in a's after-list and a in b's
    // before-list.
    index(xorPairs, true, true, xorStart_, xorList_);
    index(nearPairs, true, false, afterStart_, afterList_);
    index(nearPairs, false, false, beforeStart_, beforeList_);
    anyPairRule_ = anyPairRule_ || !xorPairs.empty() || !nearPairs.empty();

    // Double periods: a class wants KemuLianpai[k] of subject k when it has at
    // least two full lessons of it, unless the subject may not follow itself.
    // With LianMode 2 extra doubles count too; those are left to the optimisation.
    want_.assign(pairs, 0);
    have_.assign(pairs, 0);
    plannedDoubles_.assign(pairs, 0);
    dayDoubles_.assign(pairs * (D_ + 1), 0);
    // In LianMode 2, want_ stays 0 for every pair, so no doubles are formed or demanded.
    if (ctx.options.LianMode != 2) {
        std::vector<int32_t> amount(pairs, 0);
        for (int r = 0; r < R; ++r)
            if (p.RenkeHeban[r] == 0) amount[pairKey(p.RenkeBan[r], p.RenkeKe[r])] += p.RenkeJieshu[r] / 10;
        for (int b = 1; b <= B; ++b)
            for (int k = 1; k < K1_; ++k) {
                const int lian = k < static_cast<int>(p.KemuLianpai.size()) ? p.KemuLianpai[k] : 0;
                bool selfNear = false;
                for (auto [a, c] : nearPairs) selfNear = selfNear || (a == k && c == k);
                if (lian > 0 && amount[pairKey(b, k)] >= 2 && !selfNear && p.inRun(b)) want_[pairKey(b, k)] = lian;
            }
    }

    for (int r = 0; r < R; ++r)
        if (p.inRun(p.RenkeBan[r])) n_ += (p.RenkeJieshu[r] + 9) / 10;
    lock1_.assign(p.NCells + 1, 0);
    lock2_.assign(p.NCells + 1, 0);
    // One entry per unit key and slot. -1 never exceeds iteration_, so it means allowed; max(R, 1)
    // keeps the table non-empty.
    tabu_.assign(static_cast<std::size_t>(std::max(R, 1)) * (S_ + 1), -1);
    levels_.resize(maxDepth + 2);
    for (Level& l : levels_) {
        l.candidates.reserve(2 * S_ + 2);
        l.ejected.reserve(kMaxEject);
        l.eject.resize(kMaxEject);
    }
}

// ---- state changes ----------------------------------------------------------------

void Completion::applyAdd(int x, int c, int pos) {
    PlacementState& s = ctx_.state;
    int32_t* rA = s.rAtCell.data();
    int32_t* r2A = s.r2AtCell.data();
    // pos 0 is a whole cell; pos 1 and 2 are the first and second half of a shared cell. Paied
    // counts tenths, so a whole lesson adds 10 and a half adds 5.
    if (pos == 0) {
        assert(rA[c] == kEmpty && r2A[c] == kEmpty);
        rA[c] = x;
        r2A[c] = kEmpty;
        s.Paied[x] += 10;
    } else {
        if (pos == 1)
            putFirstHalf(rA, r2A, c, x);
        else
            putSecondHalf(rA, r2A, c, x);
        s.Paied[x] += 5;
    }
    const int J = p_.CellToJ[c];
    countLesson(x, J, +1);
    // Doubles of the class and subject on that day are recounted for pos 0 and 1 only.
    if (pos != 2) recountDoubles(p_.RenkeBan[x], p_.RenkeKe[x], p_.JieToDay[J]);
}

void Completion::applyRemove(int x, int c, int pos) {
    PlacementState& s = ctx_.state;
    int32_t* rA = s.rAtCell.data();
    int32_t* r2A = s.r2AtCell.data();
    if (pos == 0) {
        assert(rA[c] == x && r2A[c] == kEmpty);
        clearCell(rA, r2A, c);
        s.Paied[x] -= 10;
    } else {
        assert((pos == 1 ? rA[c] : r2A[c]) == x);
        if (pos == 1)
            clearFirst(rA, r2A, c);
        else
            clearSecond(rA, r2A, c);
        s.Paied[x] -= 5;
    }
    const int J = p_.CellToJ[c];
    countLesson(x, J, -1);
    if (pos != 2) recountDoubles(p_.RenkeBan[x], p_.RenkeKe[x], p_.JieToDay[J]);
}

void Completion::addLesson(int x, int c, int pos) {
    applyAdd(x, c, pos);
    log_.push_back({x, c, pos, true});
}

void Completion::removeLesson(int x, int c, int pos) {
    applyRemove(x, c, pos);
    log_.push_back({x, c, pos, false});
}

// Replays the log backwards with the opposite change until it is back at mark. It calls apply*
// directly, so undoing adds nothing to the log.
void Completion::undoTo(std::size_t mark) {
    while (log_.size() > mark) {
        const Op op = log_.back();
        log_.pop_back();
        if (op.added)
            applyRemove(op.x, op.c, op.pos);
        else
            applyAdd(op.x, op.c, op.pos);
    }
}

// Locks are counters per half, so nested chains can lock the same cell; pos 0 locks both halves.
// The stack entry packs c * 3 + pos: cell 12 at pos 2 is 38, and unlockTo reads it back as 38 / 3
// = 12 and 38 % 3 = 2.
void Completion::lock(int c, int pos) {
    if (pos != 2) ++lock1_[c];
    if (pos != 1) ++lock2_[c];
    lockStack_.push_back(c * 3 + pos);
}

void Completion::unlockTo(std::size_t mark) {
    while (lockStack_.size() > mark) {
        const int v = lockStack_.back();
        lockStack_.pop_back();
        const int c = v / 3, pos = v % 3;
        if (pos != 2) --lock1_[c];
        if (pos != 1) --lock2_[c];
    }
}

int Completion::posOf(int x, int c) const {
    const PlacementState& s = ctx_.state;
    // Returns -1 when x is absent, 0 for a whole cell, 1 for the first half with a second present,
    // and 2 for the second half.
    if (s.rAtCell[c] == x) return s.r2AtCell[c] == kEmpty ? 0 : 1;
    if (s.r2AtCell[c] == x) return 2;
    return -1;
}

bool Completion::mustSlot(int x, int J) const {
    // Level 2 in x's preference range marks a slot x must hold.
    for (int i = p_.PrefStart[x]; i < p_.PrefStart[x + 1]; ++i)
        if (p_.PrefSlot[i] == J && p_.PrefLevel[i] == 2) return true;
    return false;
}

bool Completion::movable(int x, int c, int pos) const {
    if (lessonGroup_[x] < 0 || !p_.inRun(p_.classOfCell(c))) return false;
    // In the strict pass a lesson already standing on a must-hold slot is never moved.
    if (strict_ && mustSlot(x, p_.CellToJ[c])) return false;
    if (pos != 2 && lock1_[c]) return false;
    if (pos != 1 && lock2_[c]) return false;
    return true;
}

// ---- units ------------------------------------------------------------------------

int Completion::memberCount(const Unit& u) const {
    if (u.kind == kGroupUnit) return groupStart_[u.g + 1] - groupStart_[u.g];
    return u.kind == kPairUnit || u.kind == kDoubleUnit ? 2 : 1;
}

// Fills the parallel arrays with lesson, cell and half for each member at slot J and returns how
// many there are; 0 means the unit cannot stand at J. A pair unit in variant 0 puts a in the first
// half and b in the second, and variant 1 swaps them.
int Completion::membersAt(const Unit& u, int J, int variant, int* mx, int* mc, int* mpos) const {
    const Problem& p = p_;
    switch (u.kind) {
        case kFullUnit:
            mx[0] = u.a;
            mc[0] = p.cellOf(p.RenkeBan[u.a], J);
            mpos[0] = 0;
            return 1;
        case kGroupUnit: {
            int m = 0;
            for (int i = groupStart_[u.g]; i < groupStart_[u.g + 1]; ++i, ++m) {
                mx[m] = groupMembers_[i];
                mc[m] = p.cellOf(p.RenkeBan[mx[m]], J);
                mpos[m] = 0;
            }
            return m;
        }
        case kPairUnit:
            mx[0] = u.a;
            mx[1] = u.b;
            mc[0] = mc[1] = p.cellOf(p.RenkeBan[u.a], J);
            mpos[0] = variant == 0 ? 1 : 2;
            mpos[1] = variant == 0 ? 2 : 1;
            return 2;
        case kHalfUnit:
            mx[0] = u.a;
            mc[0] = p.cellOf(p.RenkeBan[u.a], J);
            mpos[0] = variant + 1;
            return 1;
        case kDoubleUnit:
            if (!nextSameNoon_[J]) return 0;  // the second period must follow in the same half-day
            mx[0] = u.a;
            mx[1] = u.b;
            mc[0] = p.cellOf(p.RenkeBan[u.a], J);
            // The second period of a double uses the next cell id, which nextSameNoon_ has shown
            // to lie in the same half-day.
            mc[1] = mc[0] + 1;
            mpos[0] = mpos[1] = 0;
            return 2;
    }
    return 0;
}

int Completion::unitKey(const Unit& u) const {
    // A group is keyed by its first listed member, so tabu entries and evictions name it the same
    // way each time.
    return u.kind == kGroupUnit ? groupMembers_[groupStart_[u.g]] : u.a;
}

// Counts slots (or just u.only) where variant 0 puts no member on a blocked slot; fewer slots
// means a harder unit.
int Completion::difficultyOf(const Unit& u) const {
    int mx[kMaxMembers], mc[kMaxMembers], mpos[kMaxMembers];
    int free = 0;
    for (int J = u.only ? u.only : 1; J <= (u.only ? u.only : S_); ++J) {
        const int m = membersAt(u, J, 0, mx, mc, mpos);
        bool ok = m > 0;
        for (int i = 0; i < m && ok; ++i) ok = !p_.slotBlocked(mx[i], p_.CellToJ[mc[i]]);
        free += ok ? 1 : 0;
    }
    return free;
}

int64_t Completion::missingTenths() const {
    int64_t missing = 0;
    for (int r = 0; r < p_.RenKeNum; ++r)
        if (p_.inRun(p_.RenkeBan[r])) missing += std::max(0, p_.RenkeJieshu[r] - ctx_.state.Paied[r]);
    return missing;
}

void Completion::collectMissing(std::vector<Unit>& out) {
    const Problem& p = p_;
    std::fill(plannedDoubles_.begin(), plannedDoubles_.end(), 0);
    const std::vector<int32_t>& paied = ctx_.state.Paied;
    for (int g = 1; g <= p.heban.count; ++g) {
        if (!groupUsable(g)) continue;
        // A group lacks as many lessons as its least short member: members missing 20 and 10
        // tenths give one group unit.
        int missing = INT32_MAX;
        for (int i = groupStart_[g]; i < groupStart_[g + 1]; ++i) {
            const int rm = groupMembers_[i];
            missing = std::min(missing, std::max(0, p.RenkeJieshu[rm] - paied[rm]) / 10);
        }
        for (int i = 0; i < missing; ++i) out.push_back({kGroupUnit, groupMembers_[groupStart_[g]], -1, g, 0, 0});
    }
    // Half lessons of one class share cells two by two, as the first phase pairs
    // them; missing lessons of a subject short of double periods go in twos.
    for (int b = 1; b <= p.MaxBanID; ++b) {
        if (!p.inRun(b)) continue;
        int pendingHalf = -1;
        for (int i = p.BanRenkeStart[b]; i < p.BanRenkeStart[b + 1]; ++i) {
            const int r = p.BanRenkeList[i];
            if (p.RenkeHeban[r] != 0) continue;
            int rest = p.RenkeJieshu[r] - paied[r];
            const std::size_t pk = pairKey(b, p.RenkeKe[r]);
            // Only the strict pass forms doubles. Each one takes 20 tenths while want_ exceeds the
            // doubles already held plus those planned in this call.
            for (; strict_ && rest >= 20 && want_[pk] > 0 && have_[pk] + plannedDoubles_[pk] < want_[pk]; rest -= 20) {
                out.push_back({kDoubleUnit, r, r, 0, 0, 0});
                ++plannedDoubles_[pk];
            }
            // Any rest of 6 or more becomes a whole lesson: 15 tenths give one whole lesson with 5
            // left over, and 7 tenths give one whole lesson.
            for (; rest >= 6; rest -= 10) out.push_back({kFullUnit, r, -1, 0, 0, 0});
            if (rest <= 0) continue;
            // Leftover halves of the class's lessons are paired in list order; an odd one out
            // becomes a lone half unit.
            if (pendingHalf < 0) {
                pendingHalf = r;
            } else {
                out.push_back({kPairUnit, pendingHalf, r, 0, 0, 0});
                pendingHalf = -1;
            }
        }
        if (pendingHalf >= 0) out.push_back({kHalfUnit, pendingHalf, -1, 0, 0, 0});
    }
    for (Unit& u : out) u.difficulty = difficultyOf(u);
}

// Turns evicted lessons back into units that remember their former slot in fromJ. A link-1 entry
// takes the next entry as its double partner. A group is emitted once per slot. Two halves of one
// cell become one pair unit, taken at the first half.
void Completion::toUnits(const Inst* eject, int n, std::vector<Unit>& out) const {
    for (int i = 0; i < n; ++i) {
        const Inst& e = eject[i];
        const int J = p_.CellToJ[e.c];
        const int g = lessonGroup_[e.x];
        Unit u;
        if (e.link == 2) continue;  // taken with the earlier lesson of its double
        if (e.link == 1) {
            u = {kDoubleUnit, e.x, eject[i + 1].x, 0, J, 0};
        } else if (g > 0) {
            bool seen = false;
            for (const Unit& v : out) seen = seen || (v.kind == kGroupUnit && v.g == g && v.fromJ == J);
            if (seen) continue;
            u = {kGroupUnit, groupMembers_[groupStart_[g]], -1, g, J, 0};
        } else if (e.pos == 0) {
            u = {kFullUnit, e.x, -1, 0, J, 0};
        } else {
            int other = -1;
            for (int j = 0; j < n; ++j)
                if (j != i && eject[j].c == e.c && eject[j].pos == 3 - e.pos) other = j;
            if (other >= 0 && e.pos == 2) continue;  // taken with its first half
            if (other >= 0)
                u = {kPairUnit, e.x, eject[other].x, 0, J, 0};
            else
                u = {kHalfUnit, e.x, -1, 0, J, 0};
        }
        u.difficulty = difficultyOf(u);
        out.push_back(u);
    }
    // The hardest first.
    std::stable_sort(out.begin(), out.end(), [&](const Unit& x, const Unit& y) { return x.difficulty < y.difficulty; });
}

void Completion::ejectAll(const Inst* eject, int n) {
    for (int i = 0; i < n; ++i) removeLesson(eject[i].x, eject[i].c, eject[i].pos);
}

// Locking keeps deeper levels of the chain from evicting what this level just placed.
void Completion::place(const Unit& u, int J, int variant, bool lockIt) {
    int mx[kMaxMembers], mc[kMaxMembers], mpos[kMaxMembers];
    const int m = membersAt(u, J, variant, mx, mc, mpos);
    for (int i = 0; i < m; ++i) {
        addLesson(mx[i], mc[i], mpos[i]);
        if (lockIt) lock(mc[i], mpos[i]);
    }
}

// ---- the search ----------------------------------------------------------------------

int Completion::gatherCandidates(const Unit& u, std::vector<Candidate>& out, bool useTabu) {
    out.clear();
    const std::size_t key = static_cast<std::size_t>(unitKey(u)) * (S_ + 1);
    int cost = 0;
    for (int J = u.only ? u.only : 1; J <= (u.only ? u.only : S_); ++J) {
        if (useTabu && tabu_[key + J] > iteration_) continue;
        for (int v = 0; v < variants(u); ++v) {
            const int n = conflicts(u, J, v, scratch_.data(), cost);
            if (n < 0) continue;
            out.push_back({J, v, (static_cast<int64_t>(cost) << 24) | static_cast<int64_t>(ctx_.rng.below(1 << 24)), n});
        }
    }
    return static_cast<int>(out.size());
}

bool Completion::outOfTime() {
    // stop_ is sticky until search resets it; a cancel is told apart from running out of time.
    if (stop_) return true;
    if (ctx_.cancelled()) {
        cancelled_ = true;
        stop_ = true;
    } else if (ctx_.elapsedMs() >= deadline_) {
        stop_ = true;
    }
    return stop_;
}

bool Completion::tryPlace(const Unit& u, int depth) {
    ++calls_;
    if (stop_ || calls_ > callLimit_) return false;
    // The clock is read only every 64th call.
    if ((calls_ & 63) == 0 && outOfTime()) return false;
    Level& L = levels_[depth];
    if (gatherCandidates(u, L.candidates, true) == 0) return false;
    // A slot where nothing stands in the way: take the best of them.
    const Candidate* direct = nullptr;
    for (const Candidate& c : L.candidates)
        if (c.ejected == 0 && (!direct || c.key < direct->key)) direct = &c;
    if (direct) {
        place(u, direct->J, direct->variant, true);
        return true;
    }
    if (depth >= maxDepth) return false;
    // Otherwise eject what stands in the way, fewest first, and place it again one level deeper.
    std::sort(L.candidates.begin(), L.candidates.end(),
              [](const Candidate& x, const Candidate& y) { return x.key < y.key; });
    for (std::size_t i = 0; i < L.candidates.size(); ++i) {
        if (stop_ || calls_ >= callLimit_) break;
        // The candidate is copied before the deeper calls, and its conflicts are listed again into
        // this level's eject buffer, because gatherCandidates wrote them into scratch_.
        const Candidate cand = L.candidates[i];
        int cost = 0;
        const int n = conflicts(u, cand.J, cand.variant, L.eject.data(), cost);
        if (n < 0) continue;
        const std::size_t mark = log_.size(), lockMark = lockStack_.size();
        L.ejected.clear();
        toUnits(L.eject.data(), n, L.ejected);
        ejectAll(L.eject.data(), n);
        place(u, cand.J, cand.variant, true);
        bool ok = true;
        for (std::size_t k = 0; k < L.ejected.size() && ok; ++k) {
            const Unit next = L.ejected[k];
            ok = tryPlace(next, depth + 1);
        }
        // Success keeps the whole chain; failure undoes both placements and locks back to the
        // marks before the next candidate.
        if (ok) return true;
        undoTo(mark);
        unlockTo(lockMark);
    }
    return false;
}

// Fallback when no chain works: take the best-key candidate whatever it evicts, place it without a
// lock, and requeue what it evicted. Returns false only when no candidate exists or its conflicts
// turn out impossible.
bool Completion::forcePlace(const Unit& u, std::vector<Unit>& queue) {
    std::vector<Candidate>& candidates = levels_[0].candidates;
    if (gatherCandidates(u, candidates, true) == 0) return false;
    const Candidate* best = &candidates[0];
    for (const Candidate& c : candidates)
        if (c.key < best->key) best = &c;
    const Candidate cand = *best;
    int cost = 0;
    Level& L = levels_[0];
    const int n = conflicts(u, cand.J, cand.variant, L.eject.data(), cost);
    if (n < 0) return false;
    L.ejected.clear();
    toUnits(L.eject.data(), n, L.ejected);
    ejectAll(L.eject.data(), n);
    place(u, cand.J, cand.variant, false);
    // What was evicted may not go straight back: that would evict this unit again.
    for (const Unit& e : L.ejected) {
        tabu_[static_cast<std::size_t>(unitKey(e)) * (S_ + 1) + e.fromJ] =
            iteration_ + kTabuTenure + static_cast<int64_t>(ctx_.rng.below(kTabuTenure));
        queue.push_back(e);
    }
    return true;
}

bool Completion::needed() {
    // The test always uses the strict rules.
    strict_ = true;
    rebuildCounts();
    std::vector<Unit> missing;
    collectMissing(missing);
    if (!missing.empty()) return true;
    const Problem& p = p_;
    const int32_t* rA = ctx_.state.rAtCell.data();
    const int32_t* r2A = ctx_.state.r2AtCell.data();
    for (int c = 1; c <= p.NCells; ++c)
        for (int x : {rA[c], r2A[c]})
            if (x >= 0 && movable(x, c, posOf(x, c)) && breaksRule(x, c, posOf(x, c))) return true;
    for (int r = 0; r < p.RenKeNum; ++r) {
        const int b = p.RenkeBan[r];
        if (!p.inRun(b) || p.RenkeHeban[r] != 0) continue;
        for (int i = p.PrefStart[r]; i < p.PrefStart[r + 1]; ++i) {
            const int J = p.PrefSlot[i], c = p.cellOf(b, J);
            // Must-hold slots the lesson already holds or that are blocked for it are skipped.
            if (p.PrefLevel[i] != 2 || rA[c] == r || r2A[c] == r || p.slotBlocked(r, J)) continue;
            for (int K = 1; K <= S_; ++K) {
                const int from = p.cellOf(b, K);
                // Work remains when a must-hold slot is unmet and the lesson stands somewhere in
                // the class as a movable whole lesson.
                if (rA[from] == r && r2A[from] == kEmpty && movable(r, from, 0)) return true;
            }
        }
    }
    // A class short of double periods with two movable lessons to make one of.
    for (int b = 1; b <= p.MaxBanID; ++b)
        for (int k = 1; k < K1_; ++k) {
            const std::size_t pk = pairKey(b, k);
            if (want_[pk] == 0 || have_[pk] >= want_[pk]) continue;
            int movableLessons = 0;
            for (int J = 1; J <= S_; ++J) {
                const int c = p.cellOf(b, J), x = rA[c];
                // Only whole, ungrouped, movable lessons can be paired into a double.
                if (x >= 0 && r2A[c] == kEmpty && p.RenkeKe[x] == k && lessonGroup_[x] == 0 && movable(x, c, 0))
                    ++movableLessons;
            }
            if (movableLessons >= 2) return true;
        }
    return false;
}

CompletionOutcome Completion::run(int64_t budgetMs) {
    const int64_t started = ctx_.elapsedMs();
    const int64_t deadline = started + std::max<int64_t>(budgetMs, 0);
    scratch_.resize(kMaxEject);
    if (static_cast<int>(levels_.size()) < maxDepth + 2) {
        levels_.resize(maxDepth + 2);
        for (Level& l : levels_) {
            l.candidates.reserve(2 * S_ + 2);
            l.eject.resize(kMaxEject);
        }
    }
    // First with every rule the step can keep; when that leaves lessons out,
    // again with the hard rules and "at most" counts only.
    strict_ = true;
    CompletionOutcome out = search(deadline);
    // The relaxed pass runs only when the strict one was not cancelled, left tenths missing and
    // left time.
    if (!out.cancelled && out.missingAfter > 0 && ctx_.elapsedMs() < deadline) {
        strict_ = false;
        const CompletionOutcome relaxed = search(deadline);
        out.ran = out.ran || relaxed.ran;
        out.cancelled = relaxed.cancelled;
        out.kept = (out.kept || relaxed.kept) && !relaxed.cancelled;
        out.missingAfter = relaxed.missingAfter;
        out.after = relaxed.after;
        out.forcedPlacements += relaxed.forcedPlacements;
        out.chainCalls += relaxed.chainCalls;
        // A cancel in the relaxed pass restores the state from before the strict pass, so the
        // reported result falls back to the start values.
        if (relaxed.cancelled) {
            out.missingAfter = out.missingBefore;
            out.after = out.before;
        }
    }
    strict_ = true;
    out.ms = ctx_.elapsedMs() - started;
    return out;
}

CompletionOutcome Completion::search(int64_t deadline) {
    CompletionOutcome out;
    PlacementState& s = ctx_.state;
    const Problem& p = p_;
    out.missingBefore = missingTenths();
    out.before = ctx_.evaluator.testEEA(s);
    // A cancel restores the state the whole step started from.
    const bool first = strict_;
    // Only the strict pass saves before_ and the baselines, so checkState and a cancel in either
    // pass refer to the start of the whole step.
    if (first) before_ = s;
    PlacementState searchStart = s;
    rebuildCounts();
    if (first) {
        startCounts_ = {sDay_, sPer_, sNoon_, tDay_, tPer_, tNoon_, capUse_};
        startClashes_ = countRunTeacherClashes(p, s);
    }
    log_.clear();
    unlockTo(0);
    stop_ = cancelled_ = false;
    std::fill(tabu_.begin(), tabu_.end(), -1);
    deadline_ = deadline;
    // Calls are counted per unit, as calls_ is reset before each tryPlace. With n_ = 300 the
    // default limit is 800.
    callLimit_ = callBudget > 0 ? callBudget : 2 * n_ + 200;

    std::vector<Unit> queue;
    collectMissing(queue);
    ejectBroken(queue);
    // Units that form doubles or reach must-hold slots are queued only under the strict rules.
    if (strict_) {
        formDoubles(queue);
        formMustSlots(queue);
    }
    out.ran = !queue.empty();
    if (!out.ran) {
        out.after = out.before;
        out.missingAfter = out.missingBefore;
        return out;
    }
    const std::string label = "10%   正在补排未排课程...";
    ctx_.report(10, label);

    // Evict and requeue until nothing is missing, the time is up or the step is cancelled.
    int64_t bestMissing = out.missingBefore;
    PlacementState best = searchStart;
    std::vector<Unit> parked;
    int retries = 0;
    const int64_t maxIterations = 50 * n_ + 1000;
    // A search that has not come closer for this long gives up (the rules it keeps may not all fit).
    const int64_t stallLimit = 50 + static_cast<int64_t>(queue.size());
    int64_t lastGain = 0;
    for (iteration_ = 0; iteration_ < maxIterations && iteration_ - lastGain <= stallLimit; ++iteration_) {
        if (queue.empty()) {
            // Units nothing could take may fit now that others moved: a few more rounds.
            if (parked.empty() || ++retries > 3) break;
            queue.swap(parked);
        }
        if (outOfTime()) break;
        // The most constrained unit first: fewest allowed slots, then the largest.
        std::size_t pick = 0;
        for (std::size_t i = 1; i < queue.size(); ++i) {
            const Unit& a = queue[i];
            const Unit& b = queue[pick];
            // On a full tie the earlier unit in the queue wins.
            if (a.difficulty < b.difficulty || (a.difficulty == b.difficulty && memberCount(a) > memberCount(b)))
                pick = i;
        }
        const Unit u = queue[pick];
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(pick));
        // Each chain starts with an empty log: a finished chain stays, and the log only serves
        // undo within one chain.
        log_.clear();
        calls_ = 0;
        const bool placed = tryPlace(u, 0);
        out.chainCalls += calls_;
        unlockTo(0);
        if (cancelled_) break;
        if (!placed) {
            if (forcePlace(u, queue))
                ++out.forcedPlacements;
            else
                parked.push_back(u);
        }
        // Only the first breach found is recorded.
        if (ctx_.selfCheck && ctx_.selfCheckFailure.empty())
            if (std::string breach = checkState(); !breach.empty())
                ctx_.selfCheckFailure = "completion, step " + std::to_string(iteration_) + ": " + breach;
        const int64_t missing = missingTenths();
        if (missing < bestMissing) {
            bestMissing = missing;
            best = s;
            lastGain = iteration_;
        }
        if ((iteration_ & 63) == 63) ctx_.report(10, label);
    }
    log_.clear();
    unlockTo(0);
    if (cancelled_) {
        s = before_;
        rebuildCounts();
        out.cancelled = true;
        out.after = out.before;
        out.missingAfter = out.missingBefore;
        return out;
    }
    // The end state may have more missing than the best state seen, since forced placements can
    // evict; the best state is then restored.
    if (missingTenths() > bestMissing) {
        s = best;
        rebuildCounts();
    }
    out.missingAfter = missingTenths();
    out.after = ctx_.evaluator.testEEA(s);
    // No worse: fewer lessons missing first, then fewer violations, then (on
    // a tie) no lower score, so that a run that ends here loses nothing.
    const bool worse =
        out.missingAfter > out.missingBefore ||
        (out.missingAfter == out.missingBefore &&
         (out.after.ViolCount > out.before.ViolCount ||
          (out.after.ViolCount == out.before.ViolCount && out.after.Score < out.before.Score)));
    if (worse) {
        s = searchStart;
        rebuildCounts();
        out.missingAfter = out.missingBefore;
        out.after = out.before;
    } else {
        // kept is true only when some cell actually differs from the start of this pass.
        out.kept = s.rAtCell != searchStart.rAtCell || s.r2AtCell != searchStart.r2AtCell;
    }
    assert(checkState().empty());
    return out;
}

// ---- self-check -----------------------------------------------------------------------

std::string Completion::checkState() {
    const Problem& p = p_;
    const PlacementState& s = ctx_.state;
    if (std::string breach = checkInvariants(p, s); !breach.empty()) return breach;
    // Outside search the baseline is still empty, so the current state becomes it.
    if (before_.rAtCell.empty()) {
        before_ = s;
        rebuildCounts();
        startCounts_ = {sDay_, sPer_, sNoon_, tDay_, tPer_, tNoon_, capUse_};
        startClashes_ = countRunTeacherClashes(p, s);
    }
    // The step's counts are what the cells hold.
    const std::vector<int32_t> held[] = {sDay_, sPer_, sNoon_, tDay_, tPer_, tNoon_, capUse_};
    rebuildCounts();
    const std::vector<int32_t>* now[] = {&sDay_, &sPer_, &sNoon_, &tDay_, &tPer_, &tNoon_, &capUse_};
    const std::vector<int32_t>* limits[] = {&sDayLim_, &sPerLim_, &sNoonLim_, &tDayLim_, &tPerLim_, &tNoonLim_, nullptr};
    for (int i = 0; i < 7; ++i) {
        if (held[i] != *now[i]) return "the step's counts differ from the cells";
        for (std::size_t j = 0; j < now[i]->size(); ++j) {
            const int32_t count = (*now[i])[j];
            int32_t limit;
            if (limits[i]) {
                limit = (*limits[i])[j];
                if (limit <= 0) continue;
            } else {
                // Capacity tables have no separate limit table; the capacity of index j is
                // capLimit_[j / (S_ + 1)].
                limit = capLimit_[j / (S_ + 1)];
            }
            // An excess that was already there at the start is tolerated; only growth past both
            // the limit and the start count fails.
            if (count > limit && count > startCounts_[i][j]) return "an \"at most\" count grew above its limit";
        }
    }
    for (int c = 1; c <= p.NCells; ++c) {
        const int b = p.classOfCell(c);
        if (!p.inRun(b)) {
            if (s.rAtCell[c] != before_.rAtCell[c] || s.r2AtCell[c] != before_.r2AtCell[c])
                return "a cell of a class outside the run changed: " + std::to_string(c);
            continue;
        }
        const int J = p.CellToJ[c];
        // A lesson on a blocked slot fails only when its cell changed from before_.
        for (int x : {s.rAtCell[c], s.r2AtCell[c]})
            if (x >= 0 && p.slotBlocked(x, J) &&
                !(before_.rAtCell[c] == s.rAtCell[c] && before_.r2AtCell[c] == s.r2AtCell[c]))
                return "a lesson stands in a forbidden slot: cell " + std::to_string(c);
    }
    if (countRunTeacherClashes(p, s) > startClashes_) return "a teacher teaches twice in one slot";
    for (int g = 1; g <= p.heban.count; ++g) {
        if (!groupUsable(g)) continue;
        for (int J = 1; J <= S_; ++J) {
            int holding = 0;
            for (int i = groupStart_[g]; i < groupStart_[g + 1]; ++i) {
                const int rm = groupMembers_[i];
                holding += posOf(rm, p.cellOf(p.RenkeBan[rm], J)) == 0 ? 1 : 0;
            }
            // A usable group must stand as whole lessons in all of its classes at a slot or in
            // none of them.
            if (holding != 0 && holding != groupStart_[g + 1] - groupStart_[g])
                return "combined group " + std::to_string(g) + " stands in only some classes at slot " +
                       std::to_string(J);
        }
    }
    return "";
}

}  // namespace karvela::engine
