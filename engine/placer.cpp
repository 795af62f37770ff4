/*
 * Places lessons into the two-position cell state by weighted random slot draws and a bounded
 * displacement chain, and drives the first phase that fills the state. firstPhase picks an
 * assignment by what is left of it and calls PaiRenke with depth limits 0, 1 and 2. PaiRenke
 * chooses a slot of the lesson's class in three passes and calls rToJie. rToJie writes the lesson,
 * takes out the lessons in its way and hands each one back to PaiRenke one level deeper. Each
 * depth works in its own preallocated Level buffers, so a deeper call never overwrites a shallower
 * copy.
 */
#include "engine/placer.h"

#include <algorithm>
#include <cstring>

namespace karvela::engine {

namespace {
constexpr int kLevels = 4;  // depths 0..3; PaiDepth never exceeds 2
// Used only to size the displaced list in rToJie, with six spare entries.
constexpr int kMaxDisplaced = 10;
}  // namespace

Placer::Placer(const Problem& p, Evaluator& ev, Rng& rng) : p_(p), ev_(ev), rng_(rng) {
    // rToJie at depth d calls PaiRenke at d + 1, so each depth needs its own copies of the state.
    levels_.resize(kLevels);
    for (Level& l : levels_) {
        l.wA.assign(p.NCells + 1, 0);
        l.w2A.assign(p.NCells + 1, 0);
        l.xA.assign(p.NCells + 1, 0);
        l.x2A.assign(p.NCells + 1, 0);
        l.notJ.assign(p.S + 1, 0);
        l.wt.assign(p.S + 1, 0);
        l.pw.assign(p.S + 1, 0);
        l.s1.assign(p.S + 1, 0);
        l.s2.assign(p.S + 1, 0);
    }
    givenUp_.assign(p.RenKeNum + 1, 0);
    banFree_.assign(p.MaxBanID + 1, 0);
    zeroNotJ_.assign(p.S + 1, 0);
}

void Placer::copyState(const int32_t* fromA, const int32_t* from2A, int32_t* toA, int32_t* to2A) const {
    const std::size_t bytes = static_cast<std::size_t>(p_.NCells + 1) * sizeof(int32_t);
    std::memcpy(toA, fromA, bytes);
    std::memcpy(to2A, from2A, bytes);
}

int Placer::simJiePaiOk(int R, int J, int t1, int t2) const {
    // The codes run from strict to loose. For example, a teacher holding a full lesson t1 of
    // another group (t1 >= 0, t2 = -1) gives 2, and one of R's own group gives 1.
    if (p_.slotBlocked(R, J)) return 0;
    // A slot where the teacher already holds R itself is forbidden.
    if (R == t1 || R == t2) return 0;
    if (t1 == kEmpty) return 1;
    if (t1 >= 0 && t2 == kEmpty) return p_.sameGroup(R, t1) ? 1 : 2;
    if (t1 >= 0 && t2 >= 0) return 2;
    if (t1 >= 0 && t2 == kHalfEmpty) return p_.sameGroup(R, t1) ? 1 : 3;
    if (t1 == kHalfEmpty && t2 >= 0) return p_.sameGroup(R, t2) ? 1 : 4;
    if (t1 == kHalfEmpty && t2 == kHalfEmpty) return 2;
    return 1;  // (-2, -1) does not arise from a state
}

TeacherSlot Placer::teacherAt(const int32_t* rA, const int32_t* r2A, int t, int J) const {
    TeacherSlot ts;
    const int* tea = p_.RenkeTea.data();
    for (int i = p_.TeaClassStart[t]; i < p_.TeaClassStart[t + 1]; ++i) {
        const int c = p_.cellOf(p_.TeaClassList[i], J);
        const int a = rA[c], a2 = r2A[c];
        if (a >= 0 && tea[a] == t) {
            ts.t1 = a;
            ts.cell1 = c;
            // The teacher's first half in a split cell marks the teacher's second position as -2,
            // unless a second lesson has already been found.
            if (a2 != kEmpty && ts.t2 == kEmpty) ts.t2 = kHalfEmpty;
        }
        if (a2 >= 0 && tea[a2] == t) {
            ts.t2 = a2;
            ts.cell2 = c;
            if (ts.t1 == kEmpty) ts.t1 = kHalfEmpty;
        }
    }
    return ts;
}

void Placer::slotWeights(const int32_t* rA, const int32_t* r2A, int R, int C0, const int32_t* cellGood,
                         const int32_t* slotPref, int64_t* w) const {
    const int S = p_.S, b = p_.RenkeBan[R];
    const int base = (b - 1) * S;
    int64_t P = 0;
    // P sums CellGood over the class, and dividing by a cell's own CellGood + 1 raises the weight
    // of cells with low CellGood. For P = 100, SlotPref 2 and CellGood 9, the weight is
    // roundDiv(500, 10).
    for (int J = 1; J <= S; ++J) P += cellGood[base + J];
    // The source slot J0 gets weight 0, so a move never lands where it started.
    const int J0 = C0 >= 1 ? p_.CellToJ[C0] : 0;
    for (int J = 1; J <= S; ++J) {
        const int c = base + J;
        if (p_.slotBlocked(R, J) || rA[c] == R || r2A[c] == R || J == J0) {
            w[J] = 0;
            continue;
        }
        w[J] = roundDiv(P * (2 * int64_t{slotPref[static_cast<std::size_t>(R) * S + J]} + 1), int64_t{cellGood[c]} + 1);
    }
}

void Placer::takeOut(int32_t* xA, int32_t* x2A, int x, int J) const {
    auto remove = [&](int lesson, int b) {
        const int c = p_.cellOf(b, J);
        // clearFirst and clearSecond keep invariant 1: they turn the lesson's position into -2 or
        // empty the cell.
        if (xA[c] == lesson) clearFirst(xA, x2A, c);
        if (x2A[c] == lesson) clearSecond(xA, x2A, c);
    };
    remove(x, p_.RenkeBan[x]);
    const int g = p_.RenkeHeban[x];
    if (g <= 0 || g > p_.heban.count) return;
    // For each other class of the combined group, the lesson that BTKtoRenkeid finds for the same
    // RenkeTea and RenkeKe also leaves slot J. The list ends at its first entry below 1.
    for (int i = 1; i <= kMaxHebanClasses; ++i) {
        const int m = p_.heban.HebanBan(g, i);
        if (m < 1) break;
        if (m > p_.MaxBanID || m == p_.RenkeBan[x]) continue;
        const int rm = p_.BTKtoRenkeid(m, p_.RenkeTea[x], p_.RenkeKe[x]);
        if (rm >= 0) remove(rm, m);
    }
}

int Placer::PaiRenke(int32_t* rA, int32_t* r2A, int R, const int32_t* NotJ, int depth) {
    // 1. Too deep: give up on this branch.
    if (depth > PaiDepth || depth >= kLevels) return kNotPossible;
    Level& L = levels_[depth];
    const int S = p_.S, b = p_.RenkeBan[R];
    const int base = (b - 1) * S;
    // 2. Working copy and the evaluation that steers the draws.
    copyState(rA, r2A, L.wA.data(), L.w2A.data());
    const int32_t* cellGood;
    const int32_t* slotPref;
    if (steerGood_) {
        cellGood = steerGood_;
        slotPref = steerPref_;
    } else {
        // Without steering, the working copy is evaluated in every call, and its CellGood and
        // SlotPref steer the draws.
        ev_.testEEA(L.wA.data(), L.w2A.data());
        cellGood = ev_.CellGood().data();
        slotPref = ev_.SlotPref().data();
    }
    // 3, 4. What the class holds of each of its assignments (they stand only in its cells).
    auto placedOf = [&](int r) {
        int amount = 0;
        for (int J = 1; J <= S; ++J) {
            const int c = base + J;
            // Uses the same tenths as recountPaied, restricted to the class's own cells, because a
            // lesson stands only there.
            if (L.wA[c] == r) amount += L.w2A[c] == kEmpty ? 10 : 5;
            if (L.w2A[c] == r) amount += 5;
        }
        return amount;
    };
    const int placedR = placedOf(R);
    if (placedR >= p_.RenkeJieshu[R]) return kNothingLeft;
    // 5. Fewer than six tenths left: this is a half lesson.
    const bool half = p_.RenkeJieshu[R] - placedR < 6;
    // 6. Free slots of the class.
    bool anyFree = false;
    // Only an unfixed cell whose first position is -1 counts. A cell with a lone second half has
    // -2 there and does not count.
    for (int J = 1; J <= S && !anyFree; ++J) anyFree = !p_.CellFixed[base + J] && L.wA[base + J] == kEmpty;
    if (!anyFree) return kNotPossible;
    // 7. A half lesson shares its cell with another odd half of the class when there is one.
    int R2 = kEmpty;
    const bool isCombined = p_.combined(R);
    if (half && !isCombined) {
        // A combined lesson never gets a partner. Otherwise a half stays alone unless another
        // assignment of the class has an odd half left; for example, 15 tenths remaining gives 15
        // % 10 == 5.
        R2 = kHalfEmpty;
        for (int i = p_.BanRenkeStart[b]; i < p_.BanRenkeStart[b + 1]; ++i) {
            const int r = p_.BanRenkeList[i];
            if (r == R) continue;
            if ((p_.RenkeJieshu[r] - placedOf(r)) % 10 == 5) {
                R2 = r;
                break;
            }
        }
    }
    // 8. The slot test with the teachers' situation.
    const int t = p_.RenkeTea[R];
    const int u = R2 >= 0 ? p_.RenkeTea[R2] : 0;
    for (int J = 1; J <= S; ++J) {
        const TeacherSlot ts = teacherAt(L.wA.data(), L.w2A.data(), t, J);
        L.s1[J] = static_cast<int8_t>(simJiePaiOk(R, J, ts.t1, ts.t2));
        if (R2 >= 0) {
            const TeacherSlot us = teacherAt(L.wA.data(), L.w2A.data(), u, J);
            L.s2[J] = static_cast<int8_t>(simJiePaiOk(R2, J, us.t1, us.t2));
        }
    }
    // 9. Base weights.
    int64_t G = 0;
    for (int J = 1; J <= S; ++J) G += cellGood[base + J];
    for (int J = 1; J <= S; ++J) {
        const int64_t sp = slotPref[static_cast<std::size_t>(R) * S + J];
        // Uses the same formula as slotWeights. With a partner, the weight is further multiplied
        // by 10 times the partner's SlotPref plus 1.
        int64_t w = roundDiv(G * (2 * sp + 1), int64_t{cellGood[base + J]} + 1);
        if (R2 >= 0) w *= 10 * int64_t{slotPref[static_cast<std::size_t>(R2) * S + J]} + 1;
        L.wt[J] = w;
    }
    // Codes 3 and 4 mean one of the teacher's positions is free, which is enough for a half
    // lesson.
    auto halfOk = [](int s) { return s == 1 || s == 3 || s == 4; };
    // 10 to 12. Three passes, each looser than the one before.
    int result = kNotPossible;
    for (int pass = 1; pass <= 3; ++pass) {
        for (int J = 1; J <= S; ++J) {
            const bool isFree = !p_.CellFixed[base + J] && L.wA[base + J] == kEmpty;
            const int s1 = L.s1[J], s2 = R2 >= 0 ? L.s2[J] : 1;
            bool keep;
            // Pass 1 wants a free cell without a teacher conflict. Two halves may not both need
            // the same single free position of their teachers (3 with 3, or 4 with 4).
            if (pass == 1) {
                if (R2 == kEmpty)
                    keep = isFree && s1 == 1;
                else if (R2 == kHalfEmpty)
                    keep = isFree && halfOk(s1);
                else
                    keep = isFree && halfOk(s1) && halfOk(s2) && !(s1 == 3 && s2 == 3) && !(s1 == 4 && s2 == 4);
            } else if (pass == 2) {
                // Pass 2 admits busy teachers, whose lessons rToJie displaces. Pass 3 also admits
                // occupied cells of the class.
                keep = isFree && s1 != 0 && s2 != 0;
            } else {
                keep = s1 != 0 && s2 != 0;
            }
            L.pw[J] = keep ? L.wt[J] : 0;
        }
        for (int i = 1; i <= S; ++i)
            if (NotJ[i] >= 1 && NotJ[i] <= S) L.pw[NotJ[i]] = 0;
        int passResult = kNotPossible;
        for (;;) {
            const int J = drawWeighted(rng_, L.pw.data(), S);
            if (J == 0) break;
            if (isCombined) {
                // Only a full lesson places its combined group. Each member class's lesson goes
                // into slot J through rToJie at this depth, and any failure restores the working
                // copy from rA.
                const int g = R2 == kEmpty ? p_.RenkeHeban[R] : 0;
                bool all = g > 0 && g <= p_.heban.count;
                int res = kNotPossible;
                for (int i = 1; all && i <= kMaxHebanClasses; ++i) {
                    const int m = p_.heban.HebanBan(g, i);
                    if (m < 1) break;
                    const int rm = m <= p_.MaxBanID ? p_.BTKtoRenkeid(m, p_.heban.HebanTea[g], p_.heban.HebanKe[g]) : -1;
                    if (rm < 0) {
                        all = false;
                        res = kNotPossible;
                        break;
                    }
                    const TeacherSlot ts = teacherAt(L.wA.data(), L.w2A.data(), p_.RenkeTea[rm], J);
                    if (simJiePaiOk(rm, J, ts.t1, ts.t2) < 1) {
                        all = false;
                        res = kNotPossible;
                        break;
                    }
                    res = rToJie(L.wA.data(), L.w2A.data(), rm, kEmpty, J, NotJ, depth);
                    if (res != kPlaced) {
                        all = false;
                        break;
                    }
                }
                if (!all) copyState(rA, r2A, L.wA.data(), L.w2A.data());
                passResult = all ? kPlaced : res;
            } else {
                passResult = rToJie(L.wA.data(), L.w2A.data(), R, R2, J, NotJ, depth);
            }
            // Any result other than kNotPossible ends the draws. A failing slot is zeroed so it is
            // not drawn again in this pass.
            if (passResult != kNotPossible) break;
            L.pw[J] = 0;
        }
        if (passResult == kPlaced) {
            copyState(L.wA.data(), L.w2A.data(), rA, r2A);
            return kPlaced;
        }
        // A kChainCut or kNothingLeft from a pass is remembered and returned if no pass places the
        // lesson.
        if (passResult != kNotPossible) result = passResult;
    }
    return result;
}

int Placer::rToJie(int32_t* rA, int32_t* r2A, int R, int R2, int J, const int32_t* NotJ, int depth) {
    if (depth >= kLevels) return kNotPossible;
    Level& L = levels_[depth];
    const int S = p_.S;
    const int C = p_.cellOf(p_.RenkeBan[R], J);
    // 1. At the deepest level only an empty cell may be used.
    if (!(depth < PaiDepth || (rA[C] < 0 && r2A[C] < 0))) return kNotPossible;
    // 2. The teachers' situation at J.
    const TeacherSlot ts = teacherAt(rA, r2A, p_.RenkeTea[R], J);
    TeacherSlot us;
    if (R2 >= 0) us = teacherAt(rA, r2A, p_.RenkeTea[R2], J);
    const int t1 = ts.t1, t2 = ts.t2, u1 = us.t1, u2 = us.t2;
    // 3. At the deepest level nothing may be displaced from the teachers either
    // (a lesson of R's own combined group is not displaced and does not block).
    if (depth == PaiDepth) {
        // blocksDeepest is true for any teacher lesson outside R's group, so at the deepest level
        // the teacher must be free at J.
        if (blocksDeepest(R, t1) || blocksDeepest(R, t2)) return kNotPossible;
        if (R2 >= 0 && (blocksDeepest(R2, u1) || blocksDeepest(R2, u2))) return kNotPossible;
    }
    // 4. Which halves R (and R2) take: 0 the whole cell, 1 the first, 2 the second.
    // A lone half drawn onto a slot where its teacher has a full lesson or both
    // halves takes the first half; the teacher's lessons in the way then leave by
    // the rules of step 5, so the teacher is never booked twice.
    int halfR = 0, halfR2 = 0;
    if (R2 == kEmpty) {
        halfR = 0;
    } else if (R2 == kHalfEmpty) {
        // A lone half takes the second position when its teacher holds a first half with an empty
        // second (t1 >= 0, t2 = -2), so it fits the teacher's free position. Otherwise it takes
        // the first.
        halfR = (t1 >= 0 && t2 == kHalfEmpty) ? 2 : 1;
    } else {
        bool firstR;
        // R goes first when its teacher's first position is free and the partner's teacher has a
        // free second position or nothing at J. The later tests settle the remaining cases by
        // whose positions are free.
        if (t1 < 0 && (u2 == kHalfEmpty || u1 == kEmpty)) firstR = true;
        else if ((t2 == kHalfEmpty || t1 == kEmpty) && u1 < 0) firstR = false;
        else if (t1 < 0) firstR = true;
        else if (t2 == kHalfEmpty) firstR = false;
        else if (u1 < 0) firstR = false;
        else firstR = true;
        halfR = firstR ? 1 : 2;
        halfR2 = firstR ? 2 : 1;
    }
    // 5. The lessons to displace.
    int displaced[kMaxDisplaced + 6];
    int count = 0;
    auto add = [&](int x) {
        if (x < 0) return;
        for (int i = 0; i < count; ++i)
            if (displaced[i] == x) return;
        displaced[count++] = x;
    };
    // A full lesson's cell has -1 in its second position. Cell 0 means no lesson.
    auto isFull = [&](int cell) { return cell > 0 && r2A[cell] == kEmpty; };
    // A full lesson or a pair clears both positions of C. A lone half going into a cell with a
    // full lesson displaces that lesson. Otherwise only the half it takes is emptied.
    if (halfR == 0 || R2 >= 0) {
        add(rA[C]);
        add(r2A[C]);
    } else if (rA[C] >= 0 && r2A[C] == kEmpty) {
        add(rA[C]);
    } else {
        add(halfR == 1 ? rA[C] : r2A[C]);
    }
    // The rules of a teacher for the half a lesson takes.
    auto teacherRules = [&](int lesson, int halfTaken, const TeacherSlot& s) {
        if (halfTaken == 0) {
            // Whole cell: the teacher's first lesson leaves, together with its cell partner,
            // unless it is a full lesson of R's group. A second-position lesson leaves with its
            // first-position partner.
            if (s.t1 >= 0 && !(isFull(s.cell1) && p_.sameGroup(lesson, s.t1))) {
                add(s.t1);
                if (s.cell1 > 0 && r2A[s.cell1] != kEmpty) add(r2A[s.cell1]);
            }
            if (s.t2 >= 0) {
                add(s.t2);
                if (s.cell2 > 0) add(rA[s.cell2]);
            }
        } else if (halfTaken == 1) {
            // First half: the teacher's first-position lesson leaves, with any cell partner,
            // unless it is a half lesson of the same group.
            if (s.t1 >= 0 && !(!isFull(s.cell1) && p_.sameGroup(lesson, s.t1))) {
                add(s.t1);
                if (s.cell1 > 0 && r2A[s.cell1] != kEmpty) add(r2A[s.cell1]);
            }
        } else {
            // Second half: a full lesson of the teacher always leaves. Otherwise the teacher's
            // second half leaves, with its partner, unless it is of the same group.
            if (s.t1 >= 0 && isFull(s.cell1)) {
                add(s.t1);
            } else if (s.t2 >= 0 && !p_.sameGroup(lesson, s.t2)) {
                add(s.t2);
                if (s.cell2 > 0) add(rA[s.cell2]);
            }
        }
    };
    teacherRules(R, halfR, ts);
    if (R2 >= 0) teacherRules(R2, halfR2, us);
    // 6. Nothing of a class outside the run moves, nor a group that reaches one.
    for (int i = 0; i < count; ++i) {
        const int x = displaced[i];
        // Displacing a lesson of a class outside the run, or of a group that reaches a kept class,
        // would change kept cells (invariant 4), so the slot is refused.
        if (p_.BanNotPai[p_.RenkeBan[x]]) return kNotPossible;
        const int g = p_.RenkeHeban[x];
        if (g > 0 && g <= p_.heban.count && p_.HebanTouchesKept[g]) return kNotPossible;
    }
    // 7, 8. Take the displaced lessons out of slot J and write R (and R2).
    copyState(rA, r2A, L.xA.data(), L.x2A.data());
    int32_t* xA = L.xA.data();
    int32_t* x2A = L.x2A.data();
    // Displaced lessons are removed only from slot J, both in their own class and in the other
    // classes of their group.
    for (int i = 0; i < count; ++i) takeOut(xA, x2A, displaced[i], J);
    if (R2 >= 0) {
        xA[C] = halfR == 1 ? R : R2;
        x2A[C] = halfR == 1 ? R2 : R;
    } else if (halfR == 0) {
        xA[C] = R;
        x2A[C] = kEmpty;
    } else if (halfR == 1) {
        putFirstHalf(xA, x2A, C, R);
    } else {
        putSecondHalf(xA, x2A, C, R);
    }
    // 9. The chain remembers the slot; a full list cuts it off.
    int32_t* notJ = L.notJ.data();
    // NotJ is copied so that sibling branches keep the caller's list. J is appended at the first 0
    // entry unless it is already listed.
    std::memcpy(notJ, NotJ, static_cast<std::size_t>(S + 1) * sizeof(int32_t));
    bool listed = false;
    int firstFree = 0;
    for (int i = 1; i <= S; ++i) {
        if (notJ[i] == J) listed = true;
        if (notJ[i] == 0 && firstFree == 0) firstFree = i;
    }
    if (!listed) {
        // If the list is full and J is not in it, the chain is cut.
        if (firstFree == 0) return kChainCut;
        notJ[firstFree] = J;
    }
    // 10. Place the displaced lessons again, one level deeper.
    for (int i = 0; i < count; ++i) {
        const int res = PaiRenke(xA, x2A, displaced[i], notJ, depth + 1);
        // A failure while the list's last entry is set is reported as kChainCut. Other failures
        // pass the deeper result up.
        if (res != kPlaced) return notJ[S] != 0 ? kChainCut : res;
    }
    // The result reaches the caller's arrays only after every displaced lesson has been placed
    // again.
    copyState(xA, x2A, rA, r2A);
    return kPlaced;
}

int Placer::firstPhase(PlacementState& state, const std::atomic<bool>* cancel, const ProgressFn& progress) {
    const Problem& p = p_;
    const int S = p.S;
    int32_t* rA = state.rAtCell.data();
    int32_t* r2A = state.r2AtCell.data();
    std::fill(givenUp_.begin(), givenUp_.end(), 0);
    // placedTotal starts from what the initial state already holds.
    int64_t placedTotal = state.recountPaied(p);
    int shownPercent = -1;
    int givenUpCount = 0;
    // The loop runs while both the need and the classes' space exceed what is placed. Given-up
    // assignments count as placed.
    while (p.NeedTotal - placedTotal >= 1 && p.SpaceTotal - placedTotal >= 1) {
        if (cancel && cancel->load(std::memory_order_relaxed)) break;
        // 1. Free capacity of every class.
        for (int b = 1; b <= p.MaxBanID; ++b) {
            // Example: with S = 30, a class with two fixed cells and one half lesson has 300 - 20
            // - 5 = 275 tenths free.
            int32_t freeTenths = S * 10;
            const int base = (b - 1) * S;
            for (int J = 1; J <= S; ++J) {
                const int c = base + J;
                if (p.CellFixed[c] || (rA[c] >= 0 && r2A[c] == kEmpty) || (rA[c] >= 0 && r2A[c] >= 0))
                    freeTenths -= 10;
                else if (rA[c] >= 0 || r2A[c] >= 0)
                    freeTenths -= 5;
            }
            banFree_[b] = freeTenths;
        }
        // 2. Pick an assignment, weighted by what is left of it.
        const int64_t x = static_cast<int64_t>(rng_.below(static_cast<uint64_t>(p.NeedTotal - placedTotal)));
        auto eligible = [&](int r) {
            const int b = p.RenkeBan[r];
            return banFree_[b] > 0 && state.Paied[r] < p.RenkeJieshu[r] && !givenUp_[r] && !p.BanNotPai[b];
        };
        int picked = -1;
        int64_t sum = 0;
        // The second walk continues the same running sum, so once the sum has passed x it takes
        // the first eligible assignment. This happens, for example, when the draw falls on an
        // ineligible assignment.
        for (int walk = 0; walk < 2 && picked < 0; ++walk)
            for (int r = 0; r < p.RenKeNum; ++r) {
                sum += p.RenkeJieshu[r] - state.Paied[r];
                if (sum >= x + 1 && eligible(r)) {
                    picked = r;
                    break;
                }
            }
        if (picked < 0) break;
        // 3. Three tries, each allowing one level more of displacement.
        int res = kNotPossible;
        // Depth limits 0, 1 and 2 try a plain placement before allowing longer displacement
        // chains. Only kNotPossible leads on to the next limit.
        for (int depthLimit = 0; depthLimit <= 2 && res == kNotPossible; ++depthLimit) {
            PaiDepth = depthLimit;
            res = PaiRenke(rA, r2A, picked, zeroNotJ_.data(), 0);
        }
        if (res == kPlaced) {
            // 5. Count what is placed and report each new tenth of the way.
            placedTotal = state.recountPaied(p);
            // percent counts tenths of the need: 450 placed out of 1000 gives 4. The report is
            // sent only when this value changes.
            const int percent = p.NeedTotal > 0 ? static_cast<int>(placedTotal * 10 / p.NeedTotal) : 10;
            if (percent != shownPercent) {
                shownPercent = percent;
                if (progress) progress(percent, std::to_string(percent) + "%   正在预算课程空间及位置...");
            }
        } else {
            // 4. Given up for the rest of the phase.
            placedTotal += p.RenkeJieshu[picked] - state.Paied[picked];
            givenUp_[picked] = 1;
            ++givenUpCount;
        }
    }
    state.recountPaied(p);
    return givenUpCount;
}

}  // namespace karvela::engine
