// The rules of the completion step: the "at most" counts it keeps, the pair
// rules and double periods of its first search, and what must leave for a
// unit to stand in a slot. Kept apart from the search (completion.cpp) so that
// each file reads on its own; both implement the one class of completion.h.
#include "engine/completion.h"

#include <algorithm>

namespace karvela::engine {

// ---- counts ---------------------------------------------------------------------

void Completion::countLesson(int x, int J, int sign) {
    // Adds sign (+1 or -1) to every "at most" count that lesson x feeds at slot J. These are its
    // class-subject pair per day, per period and per half-day, its teacher per day, per period and
    // per half-day, and its capacity pool at J. The arrays are flat: a day count sits at key * (D
    // + 1) + d, so days run from 1 to D and index 0 is unused. Half-day counts use key * 4 + n and
    // carry no day, so they total that half-day over the whole week.
    const Problem& p = p_;
    const int d = p.JieToDay[J], pe = p.JieToPeriod[J], n = p.JieToNoon[J];
    const std::size_t pk = static_cast<std::size_t>(p.RenkeBan[x]) * K1_ + p.RenkeKe[x];
    const std::size_t t = p.RenkeTea[x];
    sDay_[pk * (D_ + 1) + d] += sign;
    sPer_[pk * (P_ + 1) + pe] += sign;
    sNoon_[pk * 4 + n] += sign;
    tDay_[t * (D_ + 1) + d] += sign;
    tPer_[t * (P_ + 1) + pe] += sign;
    tNoon_[t * 4 + n] += sign;
    // A negative capOf_ means x draws on no capacity pool; pool counts are kept per pool and slot.
    if (capOf_[x] >= 0) capUse_[static_cast<std::size_t>(capOf_[x]) * (S_ + 1) + J] += sign;
}

// Returns the first breached place in the order of the Place enum: subject counts, then teacher
// counts, then capacity last. relieve() therefore always works on that place first. For subject
// and teacher counts a limit of 0 means none, and a count equal to its limit is not over.
int Completion::overPlace(int x, int J) const {
    // hasLimit_ lets a lesson that no limit touches return after a single lookup.
    if (!hasLimit_[x]) return -1;
    const Problem& p = p_;
    const int d = p.JieToDay[J], pe = p.JieToPeriod[J], n = p.JieToNoon[J];
    const std::size_t pk = static_cast<std::size_t>(p.RenkeBan[x]) * K1_ + p.RenkeKe[x];
    const std::size_t t = p.RenkeTea[x];
    auto over = [](int32_t count, int32_t limit) { return limit > 0 && count > limit; };
    if (over(sDay_[pk * (D_ + 1) + d], sDayLim_[pk * (D_ + 1) + d])) return kSubjectDay;
    if (over(sPer_[pk * (P_ + 1) + pe], sPerLim_[pk * (P_ + 1) + pe])) return kSubjectPeriod;
    if (over(sNoon_[pk * 4 + n], sNoonLim_[pk * 4 + n])) return kSubjectNoon;
    if (over(tDay_[t * (D_ + 1) + d], tDayLim_[t * (D_ + 1) + d])) return kTeacherDay;
    if (over(tPer_[t * (P_ + 1) + pe], tPerLim_[t * (P_ + 1) + pe])) return kTeacherPeriod;
    if (over(tNoon_[t * 4 + n], tNoonLim_[t * 4 + n])) return kTeacherNoon;
    if (capOf_[x] >= 0) {
        const std::size_t ci = static_cast<std::size_t>(capOf_[x]);
        if (capUse_[ci * (S_ + 1) + J] > capLimit_[ci]) return kCapacity;
    }
    return -1;
}

// Recounts every "at most" count from both halves of each cell, then the double periods of each
// class and subject that wants any. ejectBroken relies on these counts through breaksRule, so this
// must run before it.
void Completion::rebuildCounts() {
    for (auto* v : {&sDay_, &sPer_, &sNoon_, &tDay_, &tPer_, &tNoon_, &capUse_}) std::fill(v->begin(), v->end(), 0);
    const int32_t* rA = ctx_.state.rAtCell.data();
    const int32_t* r2A = ctx_.state.r2AtCell.data();
    for (int c = 1; c <= p_.NCells; ++c) {
        const int J = p_.CellToJ[c];
        if (rA[c] >= 0) countLesson(rA[c], J, +1);
        if (r2A[c] >= 0) countLesson(r2A[c], J, +1);
    }
    // have_ and dayDoubles_ start from zero because recountDoubles only adds the change from the
    // stored day value.
    std::fill(have_.begin(), have_.end(), 0);
    std::fill(dayDoubles_.begin(), dayDoubles_.end(), 0);
    for (int b = 1; b <= p_.MaxBanID; ++b)
        for (int k = 1; k < K1_; ++k)
            if (want_[pairKey(b, k)] > 0)
                for (int d = 1; d <= D_; ++d) recountDoubles(b, k, d);
}

// Counts the doubles of a day as they would be after a move, without touching the state. A cell
// listed in gone (outside position 2) reads empty, and a cell in put reads its new lesson. put is
// applied after gone, so a cell that is both emptied and refilled shows the new lesson.
int Completion::doublesOnDay(int b, int k, int d, const Inst* gone, int nGone, const int* putX, const int* putC,
                             const int* putPos, int nPut) const {
    const Problem& p = p_;
    const int32_t* rA = ctx_.state.rAtCell.data();
    uint8_t* holds = daySubject_.data();  // [q]: period q holds k in its first position
    // Zero sentinels at 0 and P + 1 let the scan read q - 1 and q + 1 without bounds tests.
    holds[0] = holds[P_ + 1] = 0;
    for (int q = 1; q <= P_; ++q) {
        const int c = p.cellOf(b, (d - 1) * P_ + q);
        int x = rA[c];
        for (int i = 0; i < nGone; ++i)
            if (gone[i].c == c && gone[i].pos != 2) x = kEmpty;
        for (int i = 0; i < nPut; ++i)
            if (putC[i] == c && putPos[i] != 2) x = putX[i];
        holds[q] = x >= 0 && p.RenkeKe[x] == k ? 1 : 0;
    }
    // A double starts where the next period of the half-day holds k and the previous one does not.
    int doubles = 0;
    // Each run of two or more neighbouring periods of k inside one half-day counts once. For
    // example, k,k,k in periods 1 to 3 counts only at q = 1, because q = 2 and q = 3 have k just
    // before them. nextSameNoon_ keeps a run from joining across the gap between half-days.
    for (int q = 1; q < P_; ++q) {
        const int J = (d - 1) * P_ + q;
        if (holds[q] && nextSameNoon_[J] && holds[q + 1] && !(prevSameNoon_[J] && holds[q - 1])) ++doubles;
    }
    return doubles;
}

// Keeps have_ equal to the sum of the day counts by adding only day d's change. It does nothing
// for pairs that want no doubles.
void Completion::recountDoubles(int b, int k, int d) {
    const std::size_t pk = pairKey(b, k);
    if (want_[pk] == 0) return;
    const int now = doublesOnDay(b, k, d, nullptr, 0, nullptr, nullptr, nullptr, 0);
    int32_t& day = dayDoubles_[pk * (D_ + 1) + d];
    have_[pk] += now - day;
    day = now;
}

// ---- what stands in the way -----------------------------------------------------------

bool Completion::addEjection(Inst* eject, int& n, int& cost, int x, int c, int pos) {
    // An entry already listed for this cell is an overlap when it has the same position or either
    // side is the whole cell. In that case nothing is added and the call reports success, so a
    // lesson reached by two rules leaves once. Costs are 1 for a half, 2 for a whole lesson, 2 per
    // member of a combined group and 5 for a double leaving together.
    for (int i = 0; i < n; ++i)
        if (eject[i].c == c && (eject[i].pos == pos || eject[i].pos == 0 || pos == 0)) return true;
    // A refusal here makes the caller drop the whole candidate slot.
    if (!movable(x, c, pos)) return false;
    const int g = lessonGroup_[x];
    if (g > 0) {
        // A combined lesson leaves every member class at once.
        const int J = p_.CellToJ[c];
        // Every member must stand whole at J in its own class and be movable, with room left in
        // kMaxEject. Otherwise the group cannot leave, which keeps a combined lesson in all its
        // classes or none.
        for (int i = groupStart_[g]; i < groupStart_[g + 1]; ++i) {
            const int rm = groupMembers_[i];
            const int cm = p_.cellOf(p_.RenkeBan[rm], J);
            if (posOf(rm, cm) != 0 || !movable(rm, cm, 0) || n >= kMaxEject) return false;
            eject[n++] = {rm, cm, 0, 0};
            cost += 2;
        }
        return true;
    }
    // Only a strict search protects double periods here, and only for whole lessons.
    if (strict_ && pos == 0) {
        // A lesson whose leaving would take a double period the class needs
        // leaves with its neighbour, as one double.
        const Problem& p = p_;
        const int b = p.RenkeBan[x], k = p.RenkeKe[x], J = p.CellToJ[c], d = p.JieToDay[J];
        const std::size_t pk = pairKey(b, k);
        // Applies only when the class has no surplus of doubles; with have_ above want_ one double
        // may be lost.
        if (want_[pk] > 0 && have_[pk] <= want_[pk]) {
            const Inst alone{x, c, pos, 0};
            // Asks whether this day would lose a double if x alone left.
            if (doublesOnDay(b, k, d, &alone, 1, nullptr, nullptr, nullptr, 0) < dayDoubles_[pk * (D_ + 1) + d]) {
                const int32_t* rA = ctx_.state.rAtCell.data();
                auto sameSubject = [&](int cell) { return rA[cell] >= 0 && p.RenkeKe[rA[cell]] == k; };
                int other = 0;
                // The neighbour after x is taken first, then the one before, always within the
                // same half-day.
                if (nextSameNoon_[J] && sameSubject(c + 1))
                    other = c + 1;
                else if (prevSameNoon_[J] && sameSubject(c - 1))
                    other = c - 1;
                // When the neighbour is already listed, x falls through and leaves on its own.
                bool listed = false;
                for (int i = 0; i < n && other; ++i) listed = listed || eject[i].c == other;
                if (other && !listed) {
                    const int y = rA[other];
                    // The neighbour must stand whole, not be combined and be movable, and two
                    // entries must still fit.
                    if (posOf(y, other) != 0 || lessonGroup_[y] != 0 || !movable(y, other, 0) || n + 2 > kMaxEject)
                        return false;
                    // The earlier cell comes first with link 1 and the later one follows with link
                    // 2. That is the layout read as one double unit.
                    const bool first = c < other;
                    eject[n++] = {first ? x : y, first ? c : other, 0, 1};
                    eject[n++] = {first ? y : x, first ? other : c, 0, 2};
                    cost += 5;
                    return true;
                }
            }
        }
    }
    if (n >= kMaxEject) return false;
    eject[n++] = {x, c, pos, 0};
    cost += pos == 0 ? 2 : 1;
    return true;
}

// Lists in eject[] what the pair rules would breach with the unit's members in place. It fails
// when a member itself would breach a rule, since members cannot be ejected, or when an ejection
// is refused.
bool Completion::pairRules(const int* mx, const int* mc, const int* mpos, int m, Inst* eject, int& n, int& cost) {
    const Problem& p = p_;
    const int32_t* rA = ctx_.state.rAtCell.data();
    const int32_t* r2A = ctx_.state.r2AtCell.data();
    const int* Ke = p.RenkeKe.data();
    const int* Tea = p.RenkeTea.data();
    auto memberAt = [&](int cell) {
        for (int j = 0; j < m; ++j)
            if (mc[j] == cell) return j;
        return -1;
    };
    auto inList = [](const std::vector<int>& start, const std::vector<int>& list, int k, int y) {
        for (int i = start[k]; i < start[k + 1]; ++i)
            if (list[i] == y) return true;
        return false;
    };
    // Ejects what in `cell` the rule names; a member of the unit there breaks it for good.
    auto clear = [&](int cell, auto&& breaks) {
        const int j = memberAt(cell);
        // A member of the unit standing in that cell can only pass or fail; it is never ejected.
        if (j >= 0) return !breaks(mx[j]);
        // posOf tells whether the first-position lesson stands whole or as a first half.
        if (rA[cell] >= 0 && breaks(rA[cell]) && !addEjection(eject, n, cost, rA[cell], cell, posOf(rA[cell], cell)))
            return false;
        if (r2A[cell] >= 0 && breaks(r2A[cell]) && !addEjection(eject, n, cost, r2A[cell], cell, 2)) return false;
        return true;
    };
    for (int i = 0; i < m; ++i) {
        const int x = mx[i], c = mc[i], k = Ke[x], b = p.RenkeBan[x], J = p.CellToJ[c], d = p.JieToDay[J];
        // The paired teacher teaches nothing at J.
        if (const int u = teaPartner_[Tea[x]]) {
            // Each class the partner teaches is checked in its own cell at J, and both halves of
            // that cell are inspected.
            for (int k2 = p.TeaClassStart[u]; k2 < p.TeaClassStart[u + 1]; ++k2)
                if (!clear(p.cellOf(p.TeaClassList[k2], J), [&](int y) { return Tea[y] == u; })) return false;
        }
        // Subjects kept apart share no day of the class (first positions only).
        if (mpos[i] != 2 && xorStart_[k + 1] > xorStart_[k]) {
            // Every other period of the class that day is checked. A unit member there is read as
            // its new lesson, or as empty when it is a second half; any other cell is read from
            // its first position.
            for (int q = 1; q <= P_; ++q) {
                const int cell = p.cellOf(b, (d - 1) * P_ + q);
                if (cell == c) continue;
                const int j = memberAt(cell);
                const int y = j >= 0 ? (mpos[j] != 2 ? mx[j] : kEmpty) : rA[cell];
                if (y < 0 || !inList(xorStart_, xorList_, k, Ke[y])) continue;
                // A clash with another member of the same unit cannot be ejected, so the placement
                // fails.
                if (j >= 0 || !addEjection(eject, n, cost, y, cell, posOf(y, cell))) return false;
            }
        }
        // No forbidden neighbour directly after or before it in the half-day.
        if (nextSameNoon_[J] && afterStart_[k + 1] > afterStart_[k] &&
            !clear(c + 1, [&](int y) { return inList(afterStart_, afterList_, k, Ke[y]); }))
            return false;
        // c + 1 and c - 1 are used as the next and previous period of the class; they are reached
        // only when the half-day gate holds.
        if (prevSameNoon_[J] && beforeStart_[k + 1] > beforeStart_[k] &&
            !clear(c - 1, [&](int y) { return inList(beforeStart_, beforeList_, k, Ke[y]); }))
            return false;
    }
    return true;
}

// Predicts the class's total doubles after the move for each touched class-subject pair. It
// rejects the move when a total falls below min(want, have), so a class never loses doubles it
// needs and never drops below what it had when it was already short. For example, with want 2 and
// have 3 the floor is 2, so one double may go; with want 2 and have 1 the floor is 1.
bool Completion::keepsDoubles(const int* mx, const int* mc, const int* mpos, int m, const Inst* eject, int n) const {
    const Problem& p = p_;
    // The class-subject pairs and days the move touches.
    struct Touch {
        int b, k, d;
    };
    // Each member and each ejection touches at most one (class, subject, day) triple, so this
    // bound is enough.
    Touch touched[kMaxEject + kMaxMembers];
    int count = 0;
    auto touch = [&](int x, int c, int pos) {
        // Second halves are skipped because doubles are read from first positions only.
        if (pos == 2) return;
        const int b = p.RenkeBan[x], k = p.RenkeKe[x], d = p.JieToDay[p.CellToJ[c]];
        if (want_[pairKey(b, k)] == 0) return;
        for (int i = 0; i < count; ++i)
            if (touched[i].b == b && touched[i].k == k && touched[i].d == d) return;
        touched[count++] = {b, k, d};
    };
    for (int i = 0; i < m; ++i) touch(mx[i], mc[i], mpos[i]);
    for (int i = 0; i < n; ++i) touch(eject[i].x, eject[i].c, eject[i].pos);
    for (int i = 0; i < count; ++i) {
        const int b = touched[i].b, k = touched[i].k;
        bool first = true;
        // Each pair is handled once, at its first triple; later triples of the same pair add their
        // days' changes there.
        for (int j = 0; j < i && first; ++j) first = !(touched[j].b == b && touched[j].k == k);
        if (!first) continue;
        const std::size_t pk = pairKey(b, k);
        int32_t after = have_[pk];
        for (int j = i; j < count; ++j) {
            if (touched[j].b != b || touched[j].k != k) continue;
            const int d = touched[j].d;
            after += doublesOnDay(b, k, d, eject, n, mx, mc, mpos, m) - dayDoubles_[pk * (D_ + 1) + d];
        }
        // Doubles leaving as units come back with them.
        for (int j = 0; j < n; ++j)
            if (eject[j].link == 1 && p.RenkeBan[eject[j].x] == b && p.RenkeKe[eject[j].x] == k) ++after;
        // For example, with want 1 and have 1, ejecting one lesson of the only double gives 0 and
        // fails. Ejecting it as a linked unit also drops the day to 0, but the link adds 1 back,
        // so the total is 1 and the move passes.
        if (after < std::min(want_[pk], have_[pk])) return false;
    }
    return true;
}

// Applies to a lesson already in place the rules that conflicts() enforces on a move. Over-full
// counts are always checked; teacher pairs, kept-apart subjects and neighbours are checked only in
// a strict search with a pair rule. Double periods are not checked here. overPlace reads counts
// that already include x itself.
bool Completion::breaksRule(int x, int c, int pos) const {
    const Problem& p = p_;
    const int J = p.CellToJ[c];
    if (overPlace(x, J) >= 0) return true;
    if (!strict_ || !anyPairRule_) return false;
    const int32_t* rA = ctx_.state.rAtCell.data();
    const int32_t* r2A = ctx_.state.r2AtCell.data();
    const int* Ke = p.RenkeKe.data();
    const int* Tea = p.RenkeTea.data();
    const int k = Ke[x], b = p.RenkeBan[x], d = p.JieToDay[J];
    if (const int u = teaPartner_[Tea[x]])
        for (int i = p.TeaClassStart[u]; i < p.TeaClassStart[u + 1]; ++i) {
            const int cell = p.cellOf(p.TeaClassList[i], J);
            if ((rA[cell] >= 0 && Tea[rA[cell]] == u) || (r2A[cell] >= 0 && Tea[r2A[cell]] == u)) return true;
        }
    auto has = [&](const std::vector<int>& start, const std::vector<int>& list, int y) {
        if (y < 0) return false;
        for (int i = start[k]; i < start[k + 1]; ++i)
            if (list[i] == Ke[y]) return true;
        return false;
    };
    // Subjects kept apart are compared only through first positions, and only when x is not a
    // second half.
    if (pos != 2)
        for (int q = 1; q <= P_; ++q) {
            const int cell = p.cellOf(b, (d - 1) * P_ + q);
            if (cell != c && has(xorStart_, xorList_, rA[cell])) return true;
        }
    // Both halves of each neighbouring cell are checked.
    if (nextSameNoon_[J] && (has(afterStart_, afterList_, rA[c + 1]) || has(afterStart_, afterList_, r2A[c + 1])))
        return true;
    if (prevSameNoon_[J] && (has(beforeStart_, beforeList_, rA[c - 1]) || has(beforeStart_, beforeList_, r2A[c - 1])))
        return true;
    return false;
}

// Ejects lessons until no member of the unit stands at an over-full count, reading the counts as
// if eject[] had left and the unit stood. It edits the shared counts only for the duration of the
// call and puts them back exactly before returning.
bool Completion::relieve(const int* mx, const int* mc, int m, Inst* eject, int& n, int& cost) {
    const Problem& p = p_;
    const int32_t* rA = ctx_.state.rAtCell.data();
    const int32_t* r2A = ctx_.state.r2AtCell.data();
    // Counts as they would be: what leaves taken off, the unit added.
    int counted = n;
    for (int i = 0; i < n; ++i) countLesson(eject[i].x, p.CellToJ[eject[i].c], -1);
    for (int i = 0; i < m; ++i) countLesson(mx[i], p.CellToJ[mc[i]], +1);
    bool ok = true;
    // The guard caps the rounds at 2 * kMaxEject. A round also ends the loop when no lesson can
    // leave or addEjection refuses, for example once kMaxEject is full.
    for (int guard = 0; guard < 2 * kMaxEject && ok; ++guard) {
        int over = -1, who = -1, J = 0;
        // Takes the first member that is over, together with the first place where it is over.
        for (int i = 0; i < m && over < 0; ++i) {
            J = p.CellToJ[mc[i]];
            over = overPlace(mx[i], J);
            who = mx[i];
        }
        if (over < 0) break;
        // The cheapest movable lesson of the over-full place leaves.
        const int b = p.RenkeBan[who], k = p.RenkeKe[who], t = p.RenkeTea[who];
        const int d = p.JieToDay[J], pe = p.JieToPeriod[J], nn = p.JieToNoon[J];
        Inst best{-1, 0, 0, 0};
        int bestCost = INT32_MAX;
        // A lesson matches by what the place counts: the same class and subject, the same capacity
        // pool, or otherwise the same teacher.
        auto consider = [&](int y, int c, int pos) {
            bool match;
            switch (over) {
                case kSubjectDay:
                case kSubjectPeriod:
                case kSubjectNoon: match = p.RenkeBan[y] == b && p.RenkeKe[y] == k; break;
                case kCapacity: match = capOf_[y] == capOf_[who]; break;
                default: match = p.RenkeTea[y] == t; break;
            }
            if (!match || !movable(y, c, pos)) return;
            // Lessons already leaving are not counted twice.
            for (int i = 0; i < n; ++i)
                if (eject[i].c == c && (eject[i].pos == pos || eject[i].pos == 0)) return;
            const int g = lessonGroup_[y];
            // Costs follow addEjection's, with 2 per member for a group. Because the comparison is
            // strict, the first lesson found wins a tie.
            const int yCost = g > 0 ? 2 * (groupStart_[g + 1] - groupStart_[g]) : (pos == 0 ? 2 : 1);
            if (yCost < bestCost) {
                bestCost = yCost;
                best = {y, c, pos, 0};
            }
        };
        auto scanCell = [&](int c) {
            // The first-position lesson is a first half when a second half stands in the cell, and
            // whole otherwise.
            if (rA[c] >= 0) consider(rA[c], c, r2A[c] == kEmpty ? 0 : 1);
            if (r2A[c] >= 0) consider(r2A[c], c, 2);
        };
        auto scanSlots = [&](int cls) {
            // The scan covers what the count covers: the periods of that day, the same period on
            // every day, or the half-day's periods on every day.
            if (over == kSubjectDay || over == kTeacherDay) {
                for (int q = 1; q <= P_; ++q) scanCell(p.cellOf(cls, (d - 1) * P_ + q));
            } else if (over == kSubjectPeriod || over == kTeacherPeriod) {
                for (int e = 1; e <= D_; ++e) scanCell(p.cellOf(cls, (e - 1) * P_ + pe));
            } else {
                for (int e = 1; e <= D_; ++e)
                    for (int q = noonFirst_[nn]; q <= noonLast_[nn]; ++q) scanCell(p.cellOf(cls, (e - 1) * P_ + q));
            }
        };
        // Capacity is counted per slot across classes, so the scan looks at J in every class.
        if (over == kCapacity) {
            for (int cls = 1; cls <= p.MaxBanID; ++cls) scanCell(p.cellOf(cls, J));
        } else if (over <= kSubjectNoon) {
            scanSlots(b);
        } else {
            // Teacher counts span every class the teacher teaches.
            for (int i = p.TeaClassStart[t]; i < p.TeaClassStart[t + 1]; ++i) scanSlots(p.TeaClassList[i]);
        }
        if (best.x < 0 || !addEjection(eject, n, cost, best.x, best.c, best.pos)) {
            ok = false;
            break;
        }
        // A whole group or a double may have been added, so every new entry is subtracted.
        for (; counted < n; ++counted) countLesson(eject[counted].x, p.CellToJ[eject[counted].c], -1);
    }
    for (int i = 0; i < counted; ++i) countLesson(eject[i].x, p.CellToJ[eject[i].c], +1);
    for (int i = 0; i < m; ++i) countLesson(mx[i], p.CellToJ[mc[i]], -1);
    return ok;
}

// Lists what must leave for unit u to stand at J in this variant, sums the ejection costs and
// returns the count of entries, or -1 when the unit cannot stand there. The steps run in order:
// blocked slots, the occupants of the cells, teacher clashes at J, pair rules, at-most counts,
// then double periods. relieve and keepsDoubles come late because they must see every earlier
// ejection.
int Completion::conflicts(const Unit& u, int J, int variant, Inst* eject, int& cost) {
    const Problem& p = p_;
    const int32_t* rA = ctx_.state.rAtCell.data();
    const int32_t* r2A = ctx_.state.r2AtCell.data();
    const int* Tea = p.RenkeTea.data();
    int mx[kMaxMembers], mc[kMaxMembers], mpos[kMaxMembers];
    const int m = membersAt(u, J, variant, mx, mc, mpos);
    // With no members the unit has no layout at J.
    if (m == 0) return -1;
    int n = 0;
    cost = 0;
    bool limits = false;
    for (int i = 0; i < m; ++i) {
        if (p.slotBlocked(mx[i], p.CellToJ[mc[i]])) return -1;
        // limits is remembered so that relieve runs only when some member has a limit.
        limits = limits || hasLimit_[mx[i]];
    }
    // What stands in the unit's cells.
    for (int i = 0; i < m; ++i) {
        const int c = mc[i], x = mx[i], pos = mpos[i];
        const int a = rA[c], a2 = r2A[c];
        if (a == x || a2 == x) return -1;  // the assignment already stands there
        bool ok = true;
        // A whole placement empties both halves, a first half clears the first position, and a
        // second half clears a whole lesson or the second half.
        if (pos == 0) {
            if (a >= 0) ok = addEjection(eject, n, cost, a, c, a2 == kEmpty ? 0 : 1);
            if (ok && a2 >= 0) ok = addEjection(eject, n, cost, a2, c, 2);
        } else if (pos == 1) {
            if (a >= 0) ok = addEjection(eject, n, cost, a, c, a2 == kEmpty ? 0 : 1);
        } else {
            if (a >= 0 && a2 == kEmpty)
                ok = addEjection(eject, n, cost, a, c, 0);
            else if (a2 >= 0)
                ok = addEjection(eject, n, cost, a2, c, 2);
        }
        if (!ok) return -1;
        // A lone half prefers a cell whose other half is taken.
        if (u.kind == kHalfUnit && a == kEmpty && a2 == kEmpty) cost += 1;
    }
    // What the unit's teachers teach elsewhere at J in the same position.
    for (int i = 0; i < m; ++i) {
        const int t = Tea[mx[i]], pos = mpos[i], Jm = p.CellToJ[mc[i]];
        if (i > 0 && u.kind == kGroupUnit) break;  // one teacher for the whole group
        // Overlap rule: a whole placement clashes with any position, while a half clashes with a
        // whole lesson or the same half.
        for (int k = p.TeaClassStart[t]; k < p.TeaClassStart[t + 1]; ++k) {
            const int c = p.cellOf(p.TeaClassList[k], Jm);
            bool own = false;
            // The unit's own cells were cleared above.
            for (int j = 0; j < m && !own; ++j) own = mc[j] == c;
            if (own) continue;
            const int a = rA[c], a2 = r2A[c];
            if (a >= 0 && Tea[a] == t) {
                // pa is 0 for a whole lesson and 1 for a first half.
                const int pa = a2 == kEmpty ? 0 : 1;
                if ((pos == 0 || pa == 0 || pa == pos) && !addEjection(eject, n, cost, a, c, pa)) return -1;
            }
            // A teacher's second-half lesson clashes with whole placements and second-half
            // placements.
            if (a2 >= 0 && Tea[a2] == t && (pos == 0 || pos == 2) && !addEjection(eject, n, cost, a2, c, 2))
                return -1;
        }
    }
    if (strict_ && anyPairRule_ && !pairRules(mx, mc, mpos, m, eject, n, cost)) return -1;
    // The "at most" counts with the unit in place.
    if (limits && !relieve(mx, mc, m, eject, n, cost)) return -1;
    // This runs last because it needs the full list, including what relieve added.
    if (strict_ && !keepsDoubles(mx, mc, mpos, m, eject, n)) return -1;
    return n;
}

void Completion::ejectBroken(std::vector<Unit>& queue) {
    // A lesson that breaks a rule this search keeps leaves with its unit, until
    // nothing breaks one (lessons that cannot move stay).
    const int32_t* rA = ctx_.state.rAtCell.data();
    const int32_t* r2A = ctx_.state.r2AtCell.data();
    // Level 0's buffers serve as scratch here.
    std::vector<Unit>& units = levels_[0].ejected;
    Inst* eject = levels_[0].eject.data();
    for (int c = 1; c <= p_.NCells; ++c) {
        for (int which = 0; which < 2; ++which) {
            const int x = which == 0 ? rA[c] : r2A[c];
            if (x < 0) continue;
            const int pos = posOf(x, c);
            // The state changes inside the loop, so a lesson that has already left reads as empty
            // in later cells.
            if (!movable(x, c, pos) || !breaksRule(x, c, pos)) continue;
            int n = 0, cost = 0;
            // addEjection may widen the ejection to a whole group or a double, which then leaves
            // as units.
            if (!addEjection(eject, n, cost, x, c, pos)) continue;
            units.clear();
            toUnits(eject, n, units);
            ejectAll(eject, n);
            queue.insert(queue.end(), units.begin(), units.end());
        }
    }
}

void Completion::formDoubles(std::vector<Unit>& queue) {
    // A class short of double periods of a subject gives up two single lessons
    // of it, which come back as one double.
    const Problem& p = p_;
    const int32_t* rA = ctx_.state.rAtCell.data();
    const int32_t* r2A = ctx_.state.r2AtCell.data();
    // plannedDoubles_ counts doubles already in the queue so they are not formed twice.
    std::fill(plannedDoubles_.begin(), plannedDoubles_.end(), 0);
    for (const Unit& u : queue)
        if (u.kind == kDoubleUnit) ++plannedDoubles_[pairKey(p.RenkeBan[u.a], p.RenkeKe[u.a])];
    std::vector<int> singles;
    for (int b = 1; b <= p.MaxBanID; ++b) {
        if (!p.inRun(b)) continue;
        for (int k = 1; k < K1_; ++k) {
            const std::size_t pk = pairKey(b, k);
            // A pair is skipped once its wanted doubles are met, counting the queued ones.
            if (want_[pk] == 0 || have_[pk] + plannedDoubles_[pk] >= want_[pk]) continue;
            // Full lessons of k with no neighbour of k in their half-day, grouped by assignment.
            singles.clear();
            for (int J = 1; J <= S_; ++J) {
                const int c = p.cellOf(b, J), x = rA[c];
                // Only whole, non-combined, movable lessons qualify.
                if (x < 0 || r2A[c] != kEmpty || p.RenkeKe[x] != k || lessonGroup_[x] != 0 || !movable(x, c, 0)) continue;
                const bool before = prevSameNoon_[J] && rA[c - 1] >= 0 && p.RenkeKe[rA[c - 1]] == k;
                const bool after = nextSameNoon_[J] && rA[c + 1] >= 0 && p.RenkeKe[rA[c + 1]] == k;
                if (!before && !after) singles.push_back(c);
            }
            // The sort is stable, so cells of one assignment keep their slot order. Neighbouring
            // entries then pair up: cells 3 and 9 of assignment 5 and cell 14 of assignment 7 give
            // the pair (3, 9).
            std::stable_sort(singles.begin(), singles.end(), [&](int c1, int c2) { return rA[c1] < rA[c2]; });
            std::size_t i = 0;
            // Each round takes two singles, and an odd last one stays where it is.
            while (have_[pk] + plannedDoubles_[pk] < want_[pk] && i + 1 < singles.size()) {
                const int c1 = singles[i], c2 = singles[i + 1];
                const int x1 = rA[c1], x2 = rA[c2];
                // These are removed directly, and the double unit places them again.
                removeLesson(x1, c1, 0);
                removeLesson(x2, c2, 0);
                Unit u{kDoubleUnit, x1, x2, 0, 0, 0};
                u.difficulty = difficultyOf(u);
                queue.push_back(u);
                ++plannedDoubles_[pk];
                i += 2;
            }
        }
    }
}

void Completion::formMustSlots(std::vector<Unit>& queue) {
    // A lesson away from its "一定排" slot goes there: a missing one, or one
    // that leaves a slot that is not one of its own.
    const Problem& p = p_;
    const int32_t* rA = ctx_.state.rAtCell.data();
    const int32_t* r2A = ctx_.state.r2AtCell.data();
    Inst* eject = levels_[0].eject.data();
    for (int r = 0; r < p.RenKeNum; ++r) {
        const int b = p.RenkeBan[r];
        // Lessons with a nonzero RenkeHeban are skipped, and so are classes outside the run.
        if (!p.inRun(b) || p.RenkeHeban[r] != 0) continue;
        for (int i = p.PrefStart[r]; i < p.PrefStart[r + 1]; ++i) {
            const int J = p.PrefSlot[i], c = p.cellOf(b, J);
            // Only level-2 preferences count, and only when the lesson is not already at that slot
            // and the slot is not blocked.
            if (p.PrefLevel[i] != 2 || rA[c] == r || r2A[c] == r || p.slotBlocked(r, J)) continue;
            bool pinned = false;
            // A queued full unit of r with no target slot yet takes J as its only slot.
            for (Unit& u : queue)
                if (!pinned && u.kind == kFullUnit && u.a == r && u.only == 0) {
                    u.only = J;
                    u.difficulty = difficultyOf(u);
                    pinned = true;
                }
            // Otherwise a movable lesson of r standing whole elsewhere is ejected and requeued for
            // J.
            for (int K = 1; K <= S_ && !pinned; ++K) {
                const int from = p.cellOf(b, K);
                if (rA[from] != r || r2A[from] != kEmpty || !movable(r, from, 0)) continue;
                int n = 0, cost = 0;
                // n != 1 rejects any ejection that widened to a group or a double.
                if (!addEjection(eject, n, cost, r, from, 0) || n != 1) continue;
                ejectAll(eject, n);
                // fromJ records the slot it left, and only pins it to J.
                Unit u{kFullUnit, r, -1, 0, K, 0, J};
                u.difficulty = difficultyOf(u);
                queue.push_back(u);
                pinned = true;
            }
        }
    }
}

}  // namespace karvela::engine
