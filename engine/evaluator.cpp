/*
 * Scores a timetable given as two per-cell arrays of assignment indices and returns a violation
 * count and a score. The constructor turns the Problem's conditions into flat lists: class-subject
 * pairs, count conditions, teacher pairs, capacities, pace groups and spread bounds. It also sizes
 * every scratch buffer once. Each evaluate call clears its counters, tallies every cell in one
 * pass, then runs the numbered checks against those tallies. The full variant also leaves per-cell
 * bad and good marks, per-assignment slot preferences and per-assignment cell lists in member
 * buffers. Cells are numbered (b - 1) * S + J, with slot J = (d - 1) * PeriodsPerDay + period.
 */
#include "engine/evaluator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/random.h"

namespace karvela::engine {

namespace {
template <typename T>
void zero(std::vector<T>& v) {
    // memset is used on plain integer and byte counters; the empty check avoids handing data() of
    // an empty vector to memset.
    if (!v.empty()) std::memset(v.data(), 0, v.size() * sizeof(T));
}
}  // namespace

Evaluator::Evaluator(const Problem& p, const RunOptions& options)
    : p_(p), o_(options), S_(p.S), ppd_(p.PeriodsPerDay), days_(p.theDay), words_(p.S / 64 + 1) {
    const int K = p.KemuOldNum, B = p.MaxBanID, T = p.TeaOldNum, R = p.RenKeNum;
    const CustomConditions& c = p.conditions;

    // Class-subject pairs: those with assignments, then those with subject conditions.
    pairIndex_.assign(static_cast<std::size_t>(B + 1) * (K + 1), -1);
    // A repeated pair returns its existing index; a new pair is appended, so indices follow the
    // order of first appearance.
    auto addPair = [&](int b, int k) {
        int& idx = pairIndex_[static_cast<std::size_t>(b) * (K + 1) + k];
        if (idx < 0) {
            idx = static_cast<int>(pairBan_.size());
            pairBan_.push_back(b);
            pairKe_.push_back(k);
        }
        return idx;
    };
    // Assignments are added first, so every r gets a pair and renkePair_ below never reads -1.
    for (int r = 0; r < R; ++r) addPair(p.RenkeBan[r], p.RenkeKe[r]);
    auto anyPositive = [](int32_t a, int32_t b2, int32_t c2) { return a > 0 || b2 > 0 || c2 > 0; };
    for (int b = 1; b <= B; ++b)
        for (int k = 1; k <= K; ++k) {
            bool any = false;
            // Each scan stops at the first day, period or half-day with a positive min, max or fix
            // value.
            for (int d = 1; d <= days_ && !any; ++d) {
                // Day conditions are stored per weekday w, so each teaching day d is looked up
                // through DayToWeek.
                const int w = p.DayToWeek[d];
                any = anyPositive(c.KeDayMin(b, k, w), c.KeDayMax(b, k, w), c.KeDayFix(b, k, w));
            }
            for (int pe = 1; pe <= ppd_ && !any; ++pe)
                any = anyPositive(c.KeJieMin(b, k, pe), c.KeJieMax(b, k, pe), c.KeJieFix(b, k, pe));
            for (int n = 1; n <= 3 && !any; ++n)
                any = anyPositive(c.KeNoonMin(b, k, n), c.KeNoonMax(b, k, n), c.KeNoonFix(b, k, n));
            if (any) addPair(b, k);
        }
    const int pairs = static_cast<int>(pairBan_.size());
    renkePair_.assign(R, 0);
    for (int r = 0; r < R; ++r) renkePair_[r] = pairIndex_[static_cast<std::size_t>(p.RenkeBan[r]) * (K + 1) + p.RenkeKe[r]];
    // pairR_ stores the assignments of each pair contiguously: pair i owns pairR_[pairRStart_[i]]
    // up to pairRStart_[i + 1], in increasing r. Pairs that exist only for conditions get an empty
    // range.
    pairRStart_.assign(pairs + 1, 0);
    pairLowR_.assign(pairs, -1);
    {
        std::vector<std::vector<int>> byPair(pairs);
        for (int r = 0; r < R; ++r) byPair[renkePair_[r]].push_back(r);
        for (int i = 0; i < pairs; ++i) {
            pairRStart_[i] = static_cast<int>(pairR_.size());
            for (int r : byPair[i]) {
                pairR_.push_back(r);
                // pairLowR_ keeps the assignment with the smallest RenkeTea value, and the strict
                // comparison lets the earliest r win ties; it stays -1 for pairs without
                // assignments.
                if (pairLowR_[i] < 0 || p.RenkeTea[r] < p.RenkeTea[pairLowR_[i]]) pairLowR_[i] = r;
            }
        }
        pairRStart_[pairs] = static_cast<int>(pairR_.size());
    }

    // Count conditions, only where something is set.
    for (int i = 0; i < pairs; ++i) {
        const int b = pairBan_[i], k = pairKe_[i];
        if (k > K || b > B) continue;
        // Each entry records the pair, the place (0 day, 1 period, 2 half-day), the index within
        // that place, and the min, max and fix values. Days take their weekday's values, so two
        // days on the same weekday give two entries.
        for (int d = 1; d <= days_; ++d) {
            const int w = p.DayToWeek[d];
            if (anyPositive(c.KeDayMin(b, k, w), c.KeDayMax(b, k, w), c.KeDayFix(b, k, w)))
                subjectConds_.push_back({i, 0, d, c.KeDayMin(b, k, w), c.KeDayMax(b, k, w), c.KeDayFix(b, k, w)});
        }
        for (int pe = 1; pe <= ppd_; ++pe)
            if (anyPositive(c.KeJieMin(b, k, pe), c.KeJieMax(b, k, pe), c.KeJieFix(b, k, pe)))
                subjectConds_.push_back(
                    {i, 1, pe, c.KeJieMin(b, k, pe), c.KeJieMax(b, k, pe), c.KeJieFix(b, k, pe)});
        for (int n = 1; n <= 3; ++n)
            if (anyPositive(c.KeNoonMin(b, k, n), c.KeNoonMax(b, k, n), c.KeNoonFix(b, k, n)))
                subjectConds_.push_back({i, 2, n, c.KeNoonMin(b, k, n), c.KeNoonMax(b, k, n), c.KeNoonFix(b, k, n)});
    }
    // Teacher conditions use the same layout, with the teacher id in place of the pair; only
    // teachers 1..T are scanned.
    for (int t = 1; t <= T; ++t) {
        for (int d = 1; d <= days_; ++d) {
            const int w = p.DayToWeek[d];
            if (anyPositive(c.TeaDayMin(t, w), c.TeaDayMax(t, w), c.TeaDayFix(t, w)))
                teacherConds_.push_back({t, 0, d, c.TeaDayMin(t, w), c.TeaDayMax(t, w), c.TeaDayFix(t, w)});
        }
        for (int pe = 1; pe <= ppd_; ++pe)
            if (anyPositive(c.TeaJieMin(t, pe), c.TeaJieMax(t, pe), c.TeaJieFix(t, pe)))
                teacherConds_.push_back({t, 1, pe, c.TeaJieMin(t, pe), c.TeaJieMax(t, pe), c.TeaJieFix(t, pe)});
        for (int n = 1; n <= 3; ++n)
            if (anyPositive(c.TeaNoonMin(t, n), c.TeaNoonMax(t, n), c.TeaNoonFix(t, n)))
                teacherConds_.push_back({t, 2, n, c.TeaNoonMin(t, n), c.TeaNoonMax(t, n), c.TeaNoonFix(t, n)});
    }
    // teaR_ groups assignments by teacher in the same start-offset layout, with a bucket for every
    // id 0..T, so teaRStart_ needs T + 2 entries.
    teaRStart_.assign(T + 2, 0);
    {
        std::vector<std::vector<int>> byTea(T + 1);
        for (int r = 0; r < R; ++r) byTea[p.RenkeTea[r]].push_back(r);
        for (int t = 0; t <= T; ++t) {
            teaRStart_[t] = static_cast<int>(teaR_.size());
            teaR_.insert(teaR_.end(), byTea[t].begin(), byTea[t].end());
        }
        teaRStart_[T + 1] = static_cast<int>(teaR_.size());
    }
    for (int t = 1; t <= T; ++t) {
        // A TeaPair shorter than T + 1 reads as no partner, and only partners within 1..T are
        // kept; a pair written from both sides appears twice.
        const int u = t < static_cast<int>(c.TeaPair.size()) ? c.TeaPair[t] : 0;
        if (u > 0 && u <= T) teaPairs_.emplace_back(t, u);
    }
    auto readPairs = [&](const std::vector<int>& list, std::vector<std::pair<int, int>>& out) {
        // Pairs are read from indices 1 and 2, then 3 and 4, and so on; entry 0, a trailing odd
        // entry and pairs with a non-positive member are ignored. A list of size 5 yields
        // (list[1], list[2]) and (list[3], list[4]).
        for (std::size_t i = 1; i + 1 < list.size(); i += 2)
            if (list[i] > 0 && list[i + 1] > 0) out.emplace_back(list[i], list[i + 1]);
    };
    readPairs(c.KemuNearPairs, nearPairs_);
    readPairs(c.KemuXorPairs, xorPairs_);
    // nearFirst_ flags subjects that occur as the first member of some near pair, so step 5 can
    // skip most cells with one lookup.
    nearFirst_.assign(K + 1, 0);
    for (auto [a, b2] : nearPairs_)
        if (a <= K) nearFirst_[a] = 1;

    // Shared rooms, or the per-slot limit of subjects when rooms are not used.
    capOfRenke_.assign(R, -1);
    // Lists the users in capR_ and points capOfRenke_ at the index this capacity will take. A
    // capacity with no users is dropped, and then no assignment was pointed at it. An assignment
    // matches at most one room or one subject, so it belongs to at most one capacity.
    auto addCapacity = [&](int capacity, auto&& uses) {
        Capacity cap{capacity, static_cast<int>(capR_.size()), 0};
        for (int r = 0; r < R; ++r)
            if (uses(r)) {
                capR_.push_back(r);
                capOfRenke_[r] = static_cast<int>(capacities_.size());
            }
        cap.endR = static_cast<int>(capR_.size());
        if (cap.endR > cap.firstR) capacities_.push_back(cap);
    };
    // With rooms, each room's capacity applies to its users per slot; otherwise each subject with
    // a positive KemuMaxJie applies it to that subject's assignments.
    if (p.UseRooms) {
        for (int room = 1; room <= p.RoomCount; ++room)
            addCapacity(p.RoomCapacity[room], [&](int r) { return p.RenkeRoom[r] == room; });
    } else {
        for (int k = 1; k <= K; ++k)
            if (p.KemuMaxJie[k] > 0) addCapacity(p.KemuMaxJie[k], [&](int r) { return p.RenkeKe[r] == k; });
    }

    // Double periods: the pairs with lessons; the sum of wanted doubles over every class and subject.
    for (int i = 0; i < pairs; ++i)
        if (pairRStart_[i + 1] > pairRStart_[i]) lianPairs_.push_back(i);
    // Each subject's wanted doubles are multiplied by B, so classes without the subject still
    // enlarge the denominator used in step 10.
    for (int k = 1; k <= K; ++k) lianSum_ += static_cast<int64_t>(p.KemuLianpai[k]) * B;
    // Only pairs with assignments whose KemuJieshu exceeds 10 take part in step 11.
    for (int i : lianPairs_)
        if (p.KemuJieshu(pairKe_[i], pairBan_[i]) > 10) togetherPairs_.push_back(i);

    // Same pace in a grade: the classes of the grade that have the subject at all.
    for (int k = 1; k <= K; ++k) {
        // Subjects without the KemuJdyz flag form no groups.
        if (!p.KemuJdyz[k]) continue;
        for (int g = 1; g <= p.MaxJiID; ++g) {
            if (p.GradeClassCount[g] < 1) continue;
            const int first = p.BanID(g, 1);
            // A grade is skipped when its first class lacks the subject, even if later classes
            // have it. Otherwise the group holds every class of the grade with the subject,
            // possibly just one.
            if (first < 1 || p.KemuJieshu(k, first) <= 0) continue;
            PaceGroup group{k, {}};
            for (int i = 1; i <= p.GradeClassCount[g]; ++i) {
                const int b = p.BanID(g, i);
                if (b >= 1 && p.KemuJieshu(k, b) > 0) group.classes.push_back(b);
            }
            paceGroups_.push_back(std::move(group));
        }
    }

    // These flags mark slots whose neighbour lies on the same day and half-day. Slot 1 has no
    // previous neighbour and slot S no next one, so cell - 1 and cell + 1 read under these flags
    // stay in the same class's row.
    prevSameNoon_.assign(S_ + 2, 0);
    nextSameNoon_.assign(S_ + 2, 0);
    for (int J = 1; J <= S_; ++J) {
        if (J > 1 && p.JieToDay[J - 1] == p.JieToDay[J] && p.JieToNoon[J - 1] == p.JieToNoon[J]) prevSameNoon_[J] = 1;
        if (J < S_ && p.JieToDay[J + 1] == p.JieToDay[J] && p.JieToNoon[J + 1] == p.JieToNoon[J]) nextSameNoon_[J] = 1;
    }
    // Half-day n spans periods noonSlotStart_[n]..noonSlotEnd_[n]: with mor 4, aft 3 and 8 periods
    // these are 1..4, 5..7 and 8..8. An empty half-day ends before it starts, which step 9 tests
    // for.
    noonSlotStart_ = {0, 1, p.mor + 1, p.mor + p.aft + 1};
    noonSlotEnd_ = {0, p.mor, p.mor + p.aft, ppd_};

    // Spread bounds: fractions of the weekly amount (tenths) rounded down and up.
    spreadWindow_ = std::max(static_cast<int>(ceilDiv(days_, 2)) - 1, 0);
    // With A = 50, 5 days and 8 periods: lo = hi = 1 per day; wlo 2 and whi 3 per window; perLo 0
    // and perHi 1 per period. A 4-period morning gets noonLo 2 and noonHi 3 (200 over 80). Zero
    // days or periods leave those bounds at 0.
    auto boundsOf = [&](int64_t A) {
        SpreadBounds sb{};
        if (days_ > 0) {
            sb.lo = static_cast<int32_t>(floorDiv(A, 10 * days_));
            sb.hi = static_cast<int32_t>(ceilDiv(A, 10 * days_));
        }
        sb.wlo = static_cast<int32_t>(floorDiv(A, 20));
        sb.whi = static_cast<int32_t>(ceilDiv(A, 20));
        if (ppd_ > 0) {
            sb.perLo = static_cast<int32_t>(floorDiv(A, 10 * ppd_));
            sb.perHi = static_cast<int32_t>(ceilDiv(A, 10 * ppd_));
            const int Ls[4] = {0, p.mor, p.aft, p.nig};
            for (int n = 1; n <= 3; ++n) {
                sb.noonLo[n] = static_cast<int32_t>(floorDiv(A * Ls[n], 10 * ppd_));
                sb.noonHi[n] = static_cast<int32_t>(ceilDiv(A * Ls[n], 10 * ppd_));
            }
        }
        return sb;
    };
    renkeSpread_.resize(R);
    for (int r = 0; r < R; ++r) renkeSpread_[r] = boundsOf(p.RenkeJieshu[r]);
    teaSpread_.resize(T + 1);
    // Teachers beyond TeaJieshuSum's size get bounds computed from 0.
    for (int t = 1; t <= T; ++t) teaSpread_[t] = boundsOf(t < static_cast<int>(p.TeaJieshuSum.size()) ? p.TeaJieshuSum[t] : 0);
    dayFlags_.assign(days_ + 2, 0);
    periodFlags_.assign(ppd_ + 2, 0);
    // At most 65536 lowered SlotPref indices are remembered per evaluation; past that, step 15
    // falls back to scanning every entry.
    negativeFavours_.assign(std::min<std::size_t>(static_cast<std::size_t>(R) * S_ + 2, 1 << 16), 0);

    // Every scratch buffer is sized once here, and evaluate only clears and reuses them. Their
    // shapes fix the indexing used there, such as pair * (days + 1) + d, pair * 4 + n and teacher
    // * words_ + word.
    banKeDay_.assign(static_cast<std::size_t>(pairs) * (days_ + 1), 0);
    banKeJie_.assign(static_cast<std::size_t>(pairs) * (ppd_ + 1), 0);
    banKeNoon_.assign(static_cast<std::size_t>(pairs) * 4, 0);
    doubles_.assign(pairs, 0);
    pairStatus_.assign(pairs, 0);
    teaDay_.assign(static_cast<std::size_t>(T + 1) * (days_ + 1), 0);
    teaJie_.assign(static_cast<std::size_t>(T + 1) * (ppd_ + 1), 0);
    teaNoon_.assign(static_cast<std::size_t>(T + 1) * 4, 0);
    teaDayNoon_.assign(static_cast<std::size_t>(T + 1) * (days_ + 1) * 4, 0);
    teaBusy_.assign(static_cast<std::size_t>(T + 1) * words_, 0);
    teaFirst_.assign(static_cast<std::size_t>(T + 1) * words_, 0);
    capUse_.assign(capacities_.size() * (S_ + 1), 0);
    doubleCells_.assign(p.NCells + 1, 0);
    // rCells_ gives each assignment room for S cells, starting at r * S.
    rCells_.assign(static_cast<std::size_t>(R) * S_ + 1, 0);
    rCellCount_.assign(R + 1, 0);
    cellBad_.assign(p.NCells + 1, 0);
    cellGood_.assign(p.NCells + 2, 0);
    slotPref_.assign(static_cast<std::size_t>(R) * S_ + 2, 0);
}

// Calls f on every cell of class b in place x. Place 0 is day x with all its periods, place 1 is
// period x on every day, and any other place is half-day x on every day.
template <typename F>
void Evaluator::forPlaceCells(int b, int place, int x, F&& f) const {
    const int base = (b - 1) * S_;
    if (place == 0) {
        for (int pe = 1; pe <= ppd_; ++pe) f(base + (x - 1) * ppd_ + pe);
    } else if (place == 1) {
        for (int d = 1; d <= days_; ++d) f(base + (d - 1) * ppd_ + x);
    } else {
        for (int d = 1; d <= days_; ++d)
            for (int pe = noonSlotStart_[x]; pe <= noonSlotEnd_[x]; ++pe) f(base + (d - 1) * ppd_ + pe);
    }
}

// Yields slots J, not class cells, in the same order as forPlaceCells.
template <typename F>
void Evaluator::forPlaceSlots(int place, int x, F&& f) const {
    if (place == 0) {
        for (int pe = 1; pe <= ppd_; ++pe) f((x - 1) * ppd_ + pe);
    } else if (place == 1) {
        for (int d = 1; d <= days_; ++d) f((d - 1) * ppd_ + x);
    } else {
        for (int d = 1; d <= days_; ++d)
            for (int pe = noonSlotStart_[x]; pe <= noonSlotEnd_[x]; ++pe) f((d - 1) * ppd_ + pe);
    }
}

// Returns viol and score, and also fills cellBad_, cellGood_, slotPref_ and the per-assignment
// cell lists. It also counts teacher-pair clashes, so its viol can exceed what testEEA_sim returns
// for the same arrays.
EvalResult Evaluator::testEEA(const int32_t* rA, const int32_t* r2A) { return evaluate<true>(rA, r2A); }

// Skips all marking and favouring and step 4; buffers touched only by the full run keep what the
// last full run left in them.
EvalResult Evaluator::testEEA_sim(const int32_t* rA, const int32_t* r2A) { return evaluate<false>(rA, r2A); }

template <bool Full>
EvalResult Evaluator::evaluate(const int32_t* rA, const int32_t* r2A) {
    const Problem& p = p_;
    const int S = S_, ppd = ppd_, days = days_, W = words_;
    const int B = p.MaxBanID, T = p.TeaOldNum, R = p.RenKeNum;
    const int* Ke = p.RenkeKe.data();
    const int* Tea = p.RenkeTea.data();
    const int* dayOf = p.JieToDay.data();
    const int* periodOf = p.JieToPeriod.data();
    const int* noonOf = p.JieToNoon.data();
    int64_t viol = 0, score = 0;

    // These counters are built with += and |= below, so they must be cleared on every call.
    zero(banKeDay_);
    zero(banKeJie_);
    zero(banKeNoon_);
    zero(doubles_);
    zero(teaDay_);
    zero(teaJie_);
    zero(teaNoon_);
    zero(teaDayNoon_);
    zero(teaBusy_);
    zero(teaFirst_);
    zero(capUse_);
    doubleCount_ = 0;
    int32_t* bad = cellBad_.data();
    int32_t* good = cellGood_.data();
    int32_t* pref = slotPref_.data();
    if constexpr (Full) {
        zero(cellBad_);
        zero(cellGood_);
        zero(slotPref_);
        zero(rCellCount_);
    }
    // mark adds one strike to a cell's bad count; in the reduced run it does nothing.
    auto mark = [&](int cell) {
        if constexpr (Full) bad[cell] += 1;
    };
    negativeCount_ = 0;
    negativeOverflow_ = false;
    // favour shifts assignment r's preference for slot J by x, stored at r * S + J.
    auto favour = [&](int r, int J, int x) {
        if constexpr (Full) {
            const std::size_t i = static_cast<std::size_t>(r) * S + J;
            pref[i] += x;
            if (x < 0) {
                // Remember the lowered entries: only they can end below 0.
                if (negativeCount_ < static_cast<int>(negativeFavours_.size()))
                    negativeFavours_[negativeCount_++] = static_cast<int32_t>(i);
                else
                    negativeOverflow_ = true;
            }
        }
    };

    // 1. Count every position of every cell; a half lesson counts 1 like a full one.
    auto count = [&](int x, int cell, int J, int d, int pe, int n, bool first) {
        // A lesson adds to its pair's day, period and half-day counts and to its teacher's counts.
        // It also sets the teacher's busy bit and adds to its capacity's use at slot J.
        const int pr = renkePair_[x];
        banKeDay_[static_cast<std::size_t>(pr) * (days + 1) + d] += 1;
        banKeJie_[static_cast<std::size_t>(pr) * (ppd + 1) + pe] += 1;
        banKeNoon_[static_cast<std::size_t>(pr) * 4 + n] += 1;
        const int t = Tea[x];
        teaDay_[static_cast<std::size_t>(t) * (days + 1) + d] += 1;
        teaJie_[static_cast<std::size_t>(t) * (ppd + 1) + pe] += 1;
        teaNoon_[static_cast<std::size_t>(t) * 4 + n] += 1;
        teaDayNoon_[(static_cast<std::size_t>(t) * (days + 1) + d) * 4 + n] += 1;
        const uint64_t bit = uint64_t{1} << (J & 63);
        teaBusy_[static_cast<std::size_t>(t) * W + (J >> 6)] |= bit;
        if (first) teaFirst_[static_cast<std::size_t>(t) * W + (J >> 6)] |= bit;
        const int cap = capOfRenke_[x];
        if (cap >= 0) capUse_[static_cast<std::size_t>(cap) * (S + 1) + J] += 1;
        if constexpr (Full) {
            int32_t& n2 = rCellCount_[x];
            int32_t* list = &rCells_[static_cast<std::size_t>(x) * S];
            // Cells arrive in ascending order, so the only repeat is one assignment in both
            // positions of a cell, which is stored once; the list never exceeds S entries.
            if (n2 == 0 || list[n2 - 1] != cell) {
                if (n2 < S) list[n2++] = cell;
            }
        }
    };
    for (int b = 1; b <= B; ++b) {
        const int base = (b - 1) * S;
        for (int J = 1; J <= S; ++J) {
            const int cell = base + J;
            const int a = rA[cell], a2 = r2A[cell];
            // Empty cells contribute nothing.
            if (a < 0 && a2 < 0) continue;
            const int d = dayOf[J], pe = periodOf[J], n = noonOf[J];
            if (a >= 0) {
                count(a, cell, J, d, pe, n, true);
                // A double period starts here when the next period of the half-day holds
                // the same subject and the previous one does not.
                if (nextSameNoon_[J]) {
                    const int y = rA[cell + 1];
                    if (y >= 0 && Ke[y] == Ke[a]) {
                        const int z = prevSameNoon_[J] ? rA[cell - 1] : -1;
                        // Only the start of a run counts: one subject at periods 2, 3 and 4 of a
                        // half-day gives one double, found at period 2, because period 3's
                        // previous period matches.
                        if (z < 0 || Ke[z] != Ke[a]) {
                            doubles_[renkePair_[a]] += 1;
                            // Each double's first cell is kept for the status pass of step 10;
                            // there is at most one per cell, so NCells + 1 entries suffice.
                            doubleCells_[doubleCount_++] = cell;
                        }
                    }
                }
            }
            // A second-position lesson is counted but never starts a double and sets no
            // first-position bit.
            if (a2 >= 0) count(a2, cell, J, d, pe, n, false);
        }
    }
    // pairCount and teaCount read the tallies for place 0 (day), 1 (period) or 2 (half-day).
    auto pairCount = [&](int place, int pr, int x) -> int {
        if (place == 0) return banKeDay_[static_cast<std::size_t>(pr) * (days + 1) + x];
        if (place == 1) return banKeJie_[static_cast<std::size_t>(pr) * (ppd + 1) + x];
        return banKeNoon_[static_cast<std::size_t>(pr) * 4 + x];
    };
    auto teaCount = [&](int place, int t, int x) -> int {
        if (place == 0) return teaDay_[static_cast<std::size_t>(t) * (days + 1) + x];
        if (place == 1) return teaJie_[static_cast<std::size_t>(t) * (ppd + 1) + x];
        return teaNoon_[static_cast<std::size_t>(t) * 4 + x];
    };
    // busy reads bit J of teacher t's bitset in the given table.
    auto busy = [&](const std::vector<uint64_t>& bits, int t, int J) {
        return (bits[static_cast<std::size_t>(t) * W + (J >> 6)] >> (J & 63)) & 1;
    };
    // The class cell where teacher t teaches at slot J in the given position (0
    // either, 1 first, 2 second); the last class in id order, as a table built
    // over the cells in order would hold it. 0 when none.
    auto teacherCell = [&](int t, int J, int position) {
        int found = 0;
        for (int i = p.TeaClassStart[t]; i < p.TeaClassStart[t + 1]; ++i) {
            const int cell = p.cellOf(p.TeaClassList[i], J);
            const int a = rA[cell], a2 = r2A[cell];
            if (position != 2 && a >= 0 && Tea[a] == t) found = cell;
            if (position != 1 && a2 >= 0 && Tea[a2] == t) found = cell;
        }
        return found;
    };

    // 2. Count conditions of subjects in classes.
    for (const SubjectCond& e : subjectConds_) {
        const int b = pairBan_[e.pair], k = pairKe_[e.pair];
        // n counts lessons in both positions.
        const int n = pairCount(e.place, e.pair, e.x);
        int Y = 0;
        // An unmet minimum adds the shortfall to viol and raises Y. In the full run it marks the
        // first-position cells of other subjects in that place.
        auto minTest = [&](int m) {
            if (m > 0 && n < m) {
                viol += m - n;
                Y += 1;
                if constexpr (Full)
                    forPlaceCells(b, e.place, e.x, [&](int cell) {
                        if (rA[cell] >= 0 && Ke[rA[cell]] != k) mark(cell);
                    });
            }
        };
        // An exceeded maximum adds the excess and lowers Y, marking the first-position cells of
        // subject k in that place.
        auto maxTest = [&](int m) {
            if (m > 0 && n > m) {
                viol += n - m;
                Y -= 1;
                if constexpr (Full)
                    forPlaceCells(b, e.place, e.x, [&](int cell) {
                        if (rA[cell] >= 0 && Ke[rA[cell]] == k) mark(cell);
                    });
            }
        };
        minTest(e.mn);
        maxTest(e.mx);
        // A fix value is tested as both minimum and maximum: mn 0, mx 0, fx 3 and n = 1 add 2 to
        // viol and leave Y at 1.
        if (e.fx > 0) {
            minTest(e.fx);
            maxTest(e.fx);
        }
        if constexpr (Full) {
            // Y is the net direction: each assignment of the pair has its preference for every
            // slot of the place moved by Y * WStep. Pairs without assignments move nothing.
            if (Y != 0)
                for (int i = pairRStart_[e.pair]; i < pairRStart_[e.pair + 1]; ++i) {
                    const int r = pairR_[i];
                    forPlaceSlots(e.place, e.x, [&](int J) { favour(r, J, Y * WStep); });
                }
        }
    }

    // 3. Count conditions of teachers: a shortfall marks nothing, an excess marks
    // the teacher's cells in the over-full place.
    for (const TeacherCond& e : teacherConds_) {
        const int t = e.t;
        const int n = teaCount(e.place, t, e.x);
        int Y = 0;
        auto minTest = [&](int m) {
            if (m > 0 && n < m) {
                viol += m - n;
                Y += 1;
            }
        };
        auto maxTest = [&](int m) {
            if (m > 0 && n > m) {
                viol += n - m;
                Y -= 1;
                if constexpr (Full)
                    forPlaceSlots(e.place, e.x, [&](int J) {
                        if (!busy(teaBusy_, t, J)) return;
                        const int cell = teacherCell(t, J, 0);
                        if (cell) mark(cell);
                    });
            }
        };
        minTest(e.mn);
        maxTest(e.mx);
        if (e.fx > 0) {
            minTest(e.fx);
            maxTest(e.fx);
        }
        if constexpr (Full) {
            if (Y != 0)
                for (int i = teaRStart_[t]; i < teaRStart_[t + 1]; ++i) {
                    const int r = teaR_[i];
                    forPlaceSlots(e.place, e.x, [&](int J) { favour(r, J, Y * WStep); });
                }
        }
    }

    // 4. Teacher pairs, counted once from each side (full evaluation only).
    if constexpr (Full) {
        for (auto [t, u] : teaPairs_) {
            // The two teachers' busy bitsets are compared word by word; every common slot adds 1
            // and marks t's first- and second-position cells there.
            for (int w = 0; w < W; ++w) {
                uint64_t both = teaBusy_[static_cast<std::size_t>(t) * W + w] & teaBusy_[static_cast<std::size_t>(u) * W + w];
                while (both) {
                    // __builtin_ctzll finds the lowest common bit and both &= both - 1 clears it,
                    // so each common slot is visited once.
                    const int J = w * 64 + __builtin_ctzll(both);
                    both &= both - 1;
                    viol += 1;
                    const int c1 = teacherCell(t, J, 1), c2 = teacherCell(t, J, 2);
                    if (c1) mark(c1);
                    if (c2) mark(c2);
                }
            }
        }
    }

    // 5. Forbidden neighbours within a half-day.
    if (!nearPairs_.empty()) {
        for (int b = 1; b <= B; ++b) {
            const int base = (b - 1) * S;
            for (int J = 1; J < S; ++J) {
                // Only slots whose next period lies in the same half-day are checked.
                if (!nextSameNoon_[J]) continue;
                const int cell = base + J;
                const int a = rA[cell], a2 = r2A[cell];
                // Skips the cell when neither position holds a subject that begins a near pair.
                if (!(a >= 0 && nearFirst_[Ke[a]]) && !(a2 >= 0 && nearFirst_[Ke[a2]])) continue;
                const int xs[2] = {a, a2};
                const int ys[2] = {rA[cell + 1], r2A[cell + 1]};
                // Every position at J is tried against every position at J + 1 and every near
                // pair; each match adds 1 and marks both cells, so a pair listed twice counts
                // twice.
                for (int x : xs) {
                    if (x < 0 || !nearFirst_[Ke[x]]) continue;
                    for (int y : ys) {
                        if (y < 0) continue;
                        for (auto [A, Bk] : nearPairs_)
                            if (Ke[x] == A && Ke[y] == Bk) {
                                viol += 1;
                                mark(cell);
                                mark(cell + 1);
                            }
                    }
                }
            }
        }
    }

    // 6. Subjects kept apart: no day of a class with both (first positions).
    const int K = p.KemuOldNum;
    for (auto [A, Bk] : xorPairs_) {
        // Pairs naming a subject above K are ignored.
        if (A > K || Bk > K) continue;
        for (int b = 1; b <= B; ++b) {
            const int pa = pairIndex_[static_cast<std::size_t>(b) * (K + 1) + A];
            const int pb = pairIndex_[static_cast<std::size_t>(b) * (K + 1) + Bk];
            // A class lacking either pair cannot clash.
            if (pa < 0 || pb < 0) continue;
            for (int d = 1; d <= days; ++d) {
                // These day counts include second positions, while the clash count below uses
                // first positions only.
                if (banKeDay_[static_cast<std::size_t>(pa) * (days + 1) + d] == 0 ||
                    banKeDay_[static_cast<std::size_t>(pb) * (days + 1) + d] == 0)
                    continue;
                const int first = p.cellOf(b, (d - 1) * ppd + 1);
                // Every first-position lesson of A pairs with every one of Bk on that day: two of
                // A and one of Bk add 2.
                for (int i = 0; i < ppd; ++i) {
                    const int x = rA[first + i];
                    if (x < 0 || Ke[x] != A) continue;
                    for (int j = 0; j < ppd; ++j) {
                        const int y = rA[first + j];
                        if (y < 0 || Ke[y] != Bk) continue;
                        viol += 1;
                        mark(first + i);
                        mark(first + j);
                    }
                }
            }
        }
    }

    // 7. Shared rooms (or the per-slot limit of subjects).
    for (std::size_t ci = 0; ci < capacities_.size(); ++ci) {
        const Capacity& cap = capacities_[ci];
        const int32_t* use = &capUse_[ci * (S + 1)];
        for (int J = 1; J <= S; ++J) {
            // Use above capacity adds the excess: capacity 2 with 3 users adds 1.
            if (use[J] > cap.capacity) viol += use[J] - cap.capacity;
            if constexpr (Full) {
                // A full or over-full slot lowers every sharing assignment's preference for it by
                // WStep.
                if (use[J] >= cap.capacity)
                    for (int i = cap.firstR; i < cap.endR; ++i) favour(capR_[i], J, -WStep);
            }
        }
    }

    // 8. Lunch break: no teacher takes both the last morning and the first afternoon period.
    if (o_.LunchMode == 2 && p.mor > 0 && p.aft > 0 && T > 0 && days > 0) {
        int64_t goodDays = 0;
        for (int t = 1; t <= T; ++t)
            for (int d = 1; d <= days; ++d) {
                const int J = (d - 1) * ppd + p.mor;
                // Only first-position bits are read; J is the last morning period of day d and J +
                // 1 the first afternoon period.
                if (!busy(teaFirst_, t, J) || !busy(teaFirst_, t, J + 1)) {
                    goodDays += 1;
                } else {
                    viol += 1;
                    if constexpr (Full) {
                        mark(teacherCell(t, J, 1));
                        mark(teacherCell(t, J + 1, 1));
                    }
                }
            }
        // The score scales WLunch by the share of good teacher-days: 9 good days of 2 teachers
        // over 5 days give roundDiv(WLunch * 9, 10).
        score += roundDiv(int64_t{WLunch} * goodDays, static_cast<int64_t>(T) * days);
    }

    // 9. Even spread over days, periods and half-days.
    {
        const int D = spreadWindow_;
        int64_t E = 0;
        uint8_t* dayFlag = dayFlags_.data();
        uint8_t* periodFlag = periodFlags_.data();
        for (int r = 0; r < R; ++r) {
            // Counts are the pair's, so assignments sharing a class and subject are judged on the
            // same totals.
            const int pr = renkePair_[r], k = Ke[r];
            const SpreadBounds& sb = renkeSpread_[r];
            const int32_t* perDay = &banKeDay_[static_cast<std::size_t>(pr) * (days + 1)];
            // Out-of-range days are penalised only when the subject wants no doubles or has more
            // doubles than wanted.
            const bool spreadCounts = p.KemuLianpai[k] == 0 || p.KemuLianpai[k] < doubles_[pr];
            // A window of D + 1 days starting at d, summed as it slides.
            int64_t window = 0;
            // With 5 days and D = 2 the window holds days 1..3, 2..4 and 3..5; from day 4 it would
            // run past the week and is not checked.
            for (int i = 1; i <= std::min(days, 1 + D) - 1; ++i) window += perDay[i];
            for (int d = 1; d <= days; ++d) {
                if (d + D <= days) window += perDay[d + D];
                const int n = perDay[d];
                uint8_t flag = 0;
                // An out-of-range day subtracts |n - lo|. Bit 1 of the flag means too many, bit 0
                // a good day.
                if (n < sb.lo || n > sb.hi) {
                    if (spreadCounts) {
                        E -= std::abs(n - sb.lo);
                        if constexpr (Full) {
                            if (n > sb.hi) flag |= 2;
                            if (n < sb.lo) {
                                flag |= 1;
                                // An under-filled day raises r's preference for each of its
                                // periods by 1.
                                for (int pe = 1; pe <= ppd; ++pe) favour(r, (d - 1) * ppd + pe, 1);
                            }
                        }
                    }
                } else {
                    // An in-range day earns 1, plus 1 when its window sum lies within wlo..whi, or
                    // loses that 1 when it does not. A day whose window would run past the week
                    // earns just the 1 and keeps bit 0.
                    E += 1;
                    bool windowFailed = false;
                    if (days >= d + D) {
                        if (window < sb.wlo || window > sb.whi) {
                            E -= 1;
                            windowFailed = true;
                        } else {
                            E += 1;
                        }
                    }
                    if (!windowFailed) flag |= 1;
                }
                if (d + D <= days) window -= perDay[d];
                // dayFlag is rewritten for every day of each assignment, so no flag of the
                // previous r is read.
                if constexpr (Full) dayFlag[d] = flag;
            }
            if (ppd > 0) {
                const int32_t* perPeriod = &banKeJie_[static_cast<std::size_t>(pr) * (ppd + 1)];
                for (int pe = 1; pe <= ppd; ++pe) {
                    const int n = perPeriod[pe];
                    uint8_t flag = 0;
                    // Periods follow the day scheme, but without the double-period gate and
                    // without a window.
                    if (n < sb.perLo || n > sb.perHi) {
                        E -= std::abs(n - sb.perLo);
                        if constexpr (Full) {
                            if (n > sb.perHi) flag |= 2;
                            if (n < sb.perLo)
                                for (int d = 1; d <= days; ++d) favour(r, (d - 1) * ppd + pe, 1);
                        }
                    } else {
                        E += 1;
                        flag |= 1;
                    }
                    if constexpr (Full) periodFlag[pe] = flag;
                }
                const int32_t* perNoon = &banKeNoon_[static_cast<std::size_t>(pr) * 4];
                // Each non-empty half-day within its bounds earns 1; half-days bring no penalty
                // and no flags.
                for (int n = 1; n <= 3; ++n)
                    if (noonSlotEnd_[n] >= noonSlotStart_[n] && perNoon[n] >= sb.noonLo[n] && perNoon[n] <= sb.noonHi[n])
                        E += 1;
            }
            if constexpr (Full) {
                // The cells holding r take what their day and period earned.
                const int32_t* list = &rCells_[static_cast<std::size_t>(r) * S];
                for (int i = 0; i < rCellCount_[r]; ++i) {
                    const int cell = list[i], J = p.CellToJ[cell];
                    const uint8_t fd = dayFlag[dayOf[J]], fp = periodFlag[periodOf[J]];
                    // A cell whose day is good and whose period is over-full gains 1 good and 1
                    // bad.
                    good[cell] += (fd & 1) + (fp & 1);
                    bad[cell] += ((fd >> 1) & 1) + ((fp >> 1) & 1);
                }
            }
        }
        // Teachers only earn rewards here, with no penalty, flag or favour.
        for (int t = 1; t <= T; ++t) {
            const SpreadBounds& sb = teaSpread_[t];
            const int32_t* perDay = &teaDay_[static_cast<std::size_t>(t) * (days + 1)];
            int64_t window = 0;
            for (int i = 1; i <= std::min(days, 1 + D) - 1; ++i) window += perDay[i];
            for (int d = 1; d <= days; ++d) {
                if (d + D <= days) window += perDay[d + D];
                if (perDay[d] >= sb.lo && perDay[d] <= sb.hi) {
                    E += 1;
                    if (days >= d + D && window >= sb.wlo && window <= sb.whi) E += 1;
                }
                if (d + D <= days) window -= perDay[d];
            }
            if (ppd > 0) {
                const int32_t* perPeriod = &teaJie_[static_cast<std::size_t>(t) * (ppd + 1)];
                for (int pe = 1; pe <= ppd; ++pe)
                    if (perPeriod[pe] >= sb.perLo && perPeriod[pe] <= sb.perHi) E += 1;
                const int32_t* perNoon = &teaNoon_[static_cast<std::size_t>(t) * 4];
                for (int n = 1; n <= 3; ++n)
                    if (noonSlotEnd_[n] >= noonSlotStart_[n] && perNoon[n] >= sb.noonLo[n] && perNoon[n] <= sb.noonHi[n])
                        E += 1;
            }
        }
        // H counts the non-empty half-days.
        const int H = (p.mor > 0) + (p.aft > 0) + (p.nig > 0);
        // WDist / ((theDay * 1.5 + PeriodsPerDay + H) * (RenKeNum + TeaOldNum)) * E, exactly.
        const int64_t den = static_cast<int64_t>(3 * days + 2 * ppd + 2 * H) * (R + T);
        // Doubling numerator and denominator keeps 1.5 * theDay integral; a non-positive E adds
        // nothing.
        if (E > 0 && den > 0) score += roundDiv(2 * int64_t{WDist} * E, den);
    }

    // 10. Double periods.
    {
        int64_t G = 0;
        // lianPairs_ holds only pairs with assignments, so pairLowR_ below is a valid index.
        for (int pr : lianPairs_) {
            const int b = pairBan_[pr], k = pairKe_[pr];
            const int want = p.KemuLianpai[k], have = doubles_[pr];
            uint8_t status = 0;
            // In LianMode 3, extra doubles are accepted like an exact match.
            if (have == want || (o_.LianMode == 3 && have > want)) {
                G += have;
                status = 1;
            } else if (have < want) {
                // A shortfall still credits the doubles present.
                G += have;
                // Every single lesson of the subject counts; alternately its
                // neighbours are favoured for the assignment or its cell is marked.
                const int rLow = pairLowR_[pr];
                const int base = (b - 1) * S;
                int singles = 0;
                for (int J = 1; J <= S; ++J) {
                    const int cell = base + J;
                    const int x = rA[cell];
                    if (x < 0 || Ke[x] != k) continue;
                    // A single is a first-position lesson of subject k with no same-subject
                    // neighbour in its half-day.
                    const bool before = prevSameNoon_[J] && rA[cell - 1] >= 0 && Ke[rA[cell - 1]] == k;
                    const bool after = nextSameNoon_[J] && rA[cell + 1] >= 0 && Ke[rA[cell + 1]] == k;
                    if (before || after) continue;
                    viol += 1;
                    if constexpr (Full) {
                        // The first, third and later odd-numbered singles raise rLow's preference
                        // for the adjacent slots in that half-day; the others are marked.
                        if (singles % 2 == 0) {
                            if (prevSameNoon_[J]) favour(rLow, J - 1, WStep);
                            if (nextSameNoon_[J]) favour(rLow, J + 1, WStep);
                        } else {
                            mark(cell);
                        }
                    }
                    ++singles;
                }
            } else if (o_.LianMode == 2) {
                viol += have - want;
                status = 2;
            }
            // pairStatus_ is read back below through the pair of each double's first cell.
            pairStatus_[pr] = status;
        }
        if constexpr (Full) {
            // Double starts of status 1 credit both cells, status 2 marks both, and status 0 does
            // neither.
            for (int i = 0; i < doubleCount_; ++i) {
                const int cell = doubleCells_[i];
                const uint8_t status = pairStatus_[renkePair_[rA[cell]]];
                if (status == 1) {
                    good[cell] += 1;
                    good[cell + 1] += 1;
                } else if (status == 2) {
                    mark(cell);
                    mark(cell + 1);
                }
            }
        }
        // In LianMode 2, three consecutive first positions holding the same assignment within one
        // half-day add 1 and mark the outer two cells. Half-days are contiguous, so equal
        // half-days at pe and pe + 2 cover pe + 1 too.
        if (o_.LianMode == 2 && ppd > 2) {
            for (int b = 1; b <= B; ++b)
                for (int d = 1; d <= days; ++d) {
                    const int first = p.cellOf(b, (d - 1) * ppd + 1);
                    for (int pe = 1; pe <= ppd - 2; ++pe) {
                        const int cell = first + pe - 1;
                        const int x = rA[cell];
                        if (x < 0 || rA[cell + 1] != x || rA[cell + 2] != x) continue;
                        if (noonOf[(d - 1) * ppd + pe] != noonOf[(d - 1) * ppd + pe + 2]) continue;
                        viol += 1;
                        mark(cell);
                        mark(cell + 2);
                    }
                }
        }
        // G sums the credited doubles; the score is WLian times G over lianSum_.
        if (lianSum_ > 0) score += roundDiv(int64_t{WLian} * G, lianSum_);
    }

    // 11. A subject's lessons of a day held together.
    if (o_.LianMode == 3 && B > 0 && K > 0) {
        int64_t together = 0;
        for (int pr : togetherPairs_) {
            const int b = pairBan_[pr], k = pairKe_[pr];
            for (int d = 1; d <= days; ++d) {
                const int n = banKeDay_[static_cast<std::size_t>(pr) * (days + 1) + d];
                // n counts both positions; days with fewer than 2 lessons are not judged.
                if (n < 2) continue;
                const int first = p.cellOf(b, (d - 1) * ppd + 1);
                int pe = 0;
                while (pe < ppd && !(rA[first + pe] >= 0 && Ke[rA[first + pe]] == k)) ++pe;
                int run = 0;
                while (pe + run < ppd && rA[first + pe + run] >= 0 && Ke[rA[first + pe + run]] == k) ++run;
                if (run == n) {
                    together += 1;
                } else if constexpr (Full) {
                    for (int i = 0; i < ppd; ++i)
                        if (rA[first + i] >= 0 && Ke[rA[first + i]] == k) mark(first + i);
                }
            }
        }
        // The denominator B * K covers every class and subject, not just togetherPairs_.
        score += roundDiv(int64_t{WTogether} * together, static_cast<int64_t>(B) * K);
    }

    // 12. Same pace in a grade. The rule: the classes of the grade that have the
    // subject in their weekly amounts advance at the same pace when, at the end
    // of every teaching day, their cumulative counts of the subject (both
    // positions, a half lesson counting 1) differ by at most 1 between any two
    // of them. A class without the subject takes no part.
    if (!paceGroups_.empty() && B > 0 && K > 0) {
        int64_t consistent = 0;
        for (const PaceGroup& group : paceGroups_) {
            bool same = true;
            int64_t lowest = 0, highest = 0;
            // The extremes are reset each day, and the loop stops at the first failing day.
            // Cumulative sums (1, 2, 2) pass and (2, 4, 3) fail; a group of one class always
            // passes.
            for (int d = 1; d <= days && same; ++d) {
                lowest = INT64_MAX;
                highest = INT64_MIN;
                for (int b : group.classes) {
                    const int pr = pairIndex_[static_cast<std::size_t>(b) * (K + 1) + group.k];
                    int64_t sum = 0;
                    // A class with no pair sums to 0.
                    if (pr >= 0)
                        for (int i = 1; i <= d; ++i) sum += banKeDay_[static_cast<std::size_t>(pr) * (days + 1) + i];
                    lowest = std::min(lowest, sum);
                    highest = std::max(highest, sum);
                }
                if (highest - lowest > 1) same = false;
            }
            if (same)
                consistent += 1;
            else if (o_.JdyzMode == 2)
                viol += 1;
        }
        // In JdyzMode 2 the share is multiplied by 10, and each failing group has already added a
        // violation.
        int64_t s = roundDiv(int64_t{WJdyz} * consistent, static_cast<int64_t>(K) * B);
        if (o_.JdyzMode == 2) s *= 10;
        score += s;
    }

    // 13. Half-day wish of teachers.
    if (p.mor > 1 && p.aft > 1 && o_.NoonMode != 3) {
        for (int t = 1; t <= T; ++t)
            for (int d = 1; d <= days; ++d) {
                const int m = teaDayNoon_[(static_cast<std::size_t>(t) * (days + 1) + d) * 4 + 1];
                const int a = teaDayNoon_[(static_cast<std::size_t>(t) * (days + 1) + d) * 4 + 2];
                // Days with at most one morning-plus-afternoon lesson, both positions counted, are
                // skipped; evening lessons are not counted.
                if (m + a <= 1) continue;
                // Mode 1 adds |m - a| * WNoon and mode 2 adds 2 * min(m, a) * WNoon. For m = 3, a
                // = 0 these give 3 * WNoon and 0; for m = 2, a = 2 they give 0 and 4 * WNoon.
                if (o_.NoonMode == 1)
                    score += static_cast<int64_t>(std::abs(m - a)) * WNoon;
                else if (o_.NoonMode == 2)
                    score += static_cast<int64_t>(m + a - std::abs(m - a)) * WNoon;
            }
    }

    // 14. Preferences: "一定排" met or a violation; "尽量排" met or favoured.
    for (int r = 0; r < R; ++r) {
        const int base = (p.RenkeBan[r] - 1) * S;
        // PrefStart gives each assignment a range of entries pairing a slot with a level; level 2
        // is the first quoted kind.
        for (int i = p.PrefStart[r]; i < p.PrefStart[r + 1]; ++i) {
            const int J = p.PrefSlot[i];
            const int cell = base + J;
            // A preference holds when r sits in either position of its class's cell at that slot.
            const bool holds = rA[cell] == r || r2A[cell] == r;
            if (p.PrefLevel[i] == 2) {
                if (holds) {
                    if constexpr (Full) good[cell] += WMust;
                    score += WMust;
                } else {
                    // An unmet preference raises r's preference for that slot by a tenth of its
                    // weight; level 2 also adds a violation and marks the cell.
                    favour(r, J, WMust / 10);
                    viol += 1;
                    mark(cell);
                }
            } else {
                if (holds) {
                    if constexpr (Full) good[cell] += WPrefer;
                    score += WPrefer;
                } else {
                    favour(r, J, WPrefer / 10);
                }
            }
        }
    }

    if constexpr (Full) {
        // 15. Lift SlotPref so that its smallest entry is 0. Entries start at 0 and
        // only the lowered ones can end below it.
        int32_t lowest = 0;
        // After an overflow every entry is scanned; otherwise only the recorded ones. Entries -3
        // and 2 become 0 and 5.
        if (negativeOverflow_) {
            for (int32_t v : slotPref_) lowest = std::min(lowest, v);
        } else {
            for (int i = 0; i < negativeCount_; ++i) lowest = std::min(lowest, pref[negativeFavours_[i]]);
        }
        if (lowest < 0)
            for (int32_t& v : slotPref_) v -= lowest;
        // 16. CellGood becomes a stability weight; entry 0 their sum.
        int64_t sum = 0;
        for (int cell = 1; cell <= p.NCells; ++cell) {
            // The weight is (2 * good + 1) / (bad + 1), rounded: good 2 with bad 0 gives 5, good 4
            // with bad 2 gives 3.
            const int32_t v = static_cast<int32_t>(roundDiv(2 * int64_t{good[cell]} + 1, int64_t{bad[cell]} + 1));
            good[cell] = v;
            sum += v;
        }
        // The sum is clamped to INT32_MAX so it fits entry 0.
        good[0] = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    }
    // viol sums the sizes of broken rules; score sums the weighted rewards.
    return {viol, score};
}

// Explicit instantiation makes both variants of this template, defined only in this file,
// available to other translation units.
template EvalResult Evaluator::evaluate<true>(const int32_t*, const int32_t*);
template EvalResult Evaluator::evaluate<false>(const int32_t*, const int32_t*);

}  // namespace karvela::engine
