/*
 * Runs a randomised local search over the live timetable, held as two arrays of cell halves (rA_
 * and r2A_) that point into ctx.state. run draws source cells weighted by the steering counters
 * and calls PaiChn2024 at depth 0. PaiChn2024 empties the source cell and tries the class's slots
 * in roulette order through tryPut or tryWhole; each lesson pushed out moves on through PaiChn2024
 * at depth + 1, up to kMaxDepth. Each depth keeps its own two backups, so a failed slot or a
 * failed move can be rolled back without touching the levels above. A move is first judged by
 * acceptance and then confirmed by run with the full evaluation.
 */
#include "engine/optimiser_2025.h"

#include <cstring>

namespace karvela::engine {

namespace {
// Counts only passes that accept no move, because H grows only then.
constexpr int kMaxPasses = 2000;
// Caps the lessons one whole placement may push out; once the cap is reached, add returns false
// and the placement fails.
constexpr int kMaxLeaving = 8;
}  // namespace

// Example: if StopGain were 100 and checkScore 5000, any gain below 50 counts as hardly grown. The
// third test needs ten times as many moves per accepted move as the first.
bool stopVote(const StrengthConstants& k, int64_t elapsedMs, int64_t stopTime, const EvalResult& now, int64_t checkViol,
              int64_t checkScore, int64_t moves, int64_t accepted) {
    // Before the stop time, and also exactly at it, no vote is cast.
    if (elapsedMs <= stopTime) return false;
    // The score hardly grew, no violation went away and most moves fail ...
    if ((now.Score - checkScore) * k.StopGain < checkScore && now.ViolCount >= checkViol &&
        moves >= accepted * k.StopRatio)
        return true;
    // ... or nothing improved at all since the last check ...
    if (checkScore >= now.Score && now.ViolCount >= checkViol) return true;
    // ... or almost every move fails.
    return moves >= accepted * k.StopRatio * 10;
}

// rA_ and r2A_ write ctx.state directly, so ctx.state's arrays must not be reallocated while this
// object lives. Arrays have NCells + 1 entries because cells are numbered from 1. There is one
// Level for each depth from 0 to kMaxDepth.
Optimiser2025::Optimiser2025(RunContext& ctx)
    : ctx_(ctx), p_(ctx.p), rA_(ctx.state.rAtCell.data()), r2A_(ctx.state.r2AtCell.data()) {
    levels_.resize(kMaxDepth + 1);
    for (Level& l : levels_) {
        for (auto* v : {&l.backupA, &l.backupA2, &l.backupB, &l.backupB2}) v->assign(p_.NCells + 1, 0);
        l.weights.assign(p_.S + 1, 0);
        l.order.reserve(p_.S);
    }
    passA_.assign(p_.NCells + 1, 0);
    pinned_.assign(p_.heban.count + 1, 0);
    passA2_.assign(p_.NCells + 1, 0);
    sourceWeights_.assign(p_.NCells + 1, 0);
    sourceOrder_.reserve(p_.NCells);
}

// Copies all NCells + 1 entries, index 0 included; the destination vectors were sized for this in
// the constructor.
void Optimiser2025::save(std::vector<int32_t>& a, std::vector<int32_t>& a2) const {
    const std::size_t bytes = static_cast<std::size_t>(p_.NCells + 1) * sizeof(int32_t);
    std::memcpy(a.data(), rA_, bytes);
    std::memcpy(a2.data(), r2A_, bytes);
}

void Optimiser2025::restore(const std::vector<int32_t>& a, const std::vector<int32_t>& a2) {
    const std::size_t bytes = static_cast<std::size_t>(p_.NCells + 1) * sizeof(int32_t);
    std::memcpy(rA_, a.data(), bytes);
    std::memcpy(r2A_, a2.data(), bytes);
}

// Scores the move with the quick simulated evaluation against the last accepted full result,
// ctx_.best. A tie on violations with an equal score still passes, so sideways moves are allowed.
bool Optimiser2025::acceptance() {
    const EvalResult quick = ctx_.evaluator.testEEA_sim(rA_, r2A_);
    return quick.ViolCount < ctx_.best.ViolCount ||
           (quick.ViolCount == ctx_.best.ViolCount && quick.Score >= ctx_.best.Score);
}

// A swap sends the first-half lesson to the second half and the reverse. It is refused when that
// lesson's teacher already holds the opposite half in another cell at J, because both would then
// sit in the same half at once.
bool Optimiser2025::swapAllowed(int C) const {
    const int J = p_.CellToJ[C];
    const int y1 = rA_[C], y2 = r2A_[C];
    if (y1 == kEmpty || y2 == kEmpty) return false;  // not a split cell
    if (!p_.inRun(p_.classOfCell(C))) return false;   // a kept class never changes
    if (y1 >= 0) {
        const TeacherSlot s = ctx_.placer.teacherAt(rA_, r2A_, p_.RenkeTea[y1], J);
        if (s.t2 >= 0 && s.cell2 != C) return false;
    }
    if (y2 >= 0) {
        const TeacherSlot s = ctx_.placer.teacherAt(rA_, r2A_, p_.RenkeTea[y2], J);
        if (s.t1 >= 0 && s.cell1 != C) return false;
    }
    return true;
}

// Does no checking itself; callers test swapAllowed first and swap back when the swap does not
// help.
void Optimiser2025::swapHalves(int C) { std::swap(rA_[C], r2A_[C]); }

// The group id must lie in 1..count, touch no kept class, and not be pinned by a placement further
// up the chain.
bool Optimiser2025::groupMovable(int x) const {
    const int g = p_.RenkeHeban[x];
    return g > 0 && g <= p_.heban.count && !p_.HebanTouchesKept[g] && !pinned_[g];
}

// Walks the member classes until the first entry below 1. For each member it looks up the lesson
// with the same teacher and subject, then clears whichever half holds it at J.
void Optimiser2025::takeOutGroup(int x, int J) {
    const int g = p_.RenkeHeban[x];
    for (int i = 1; i <= kMaxHebanClasses; ++i) {
        const int m = p_.heban.HebanBan(g, i);
        if (m < 1) break;
        if (m > p_.MaxBanID) continue;
        const int rm = p_.BTKtoRenkeid(m, p_.RenkeTea[x], p_.RenkeKe[x]);
        if (rm < 0) continue;
        const int c = p_.cellOf(m, J);
        if (rA_[c] == rm) clearFirst(rA_, r2A_, c);
        if (r2A_[c] == rm) clearSecond(rA_, r2A_, c);
    }
}

// Does not undo its own writes when it fails; callers restore the level's backup B.
bool Optimiser2025::tryWhole(int R, int J, int C0, int depth) {
    // The unit: R alone, or R's lesson in every member class of its combined group.
    int members[kMaxHebanClasses], cells[kMaxHebanClasses];
    int m = 0;
    const int g = p_.RenkeHeban[R];
    if (g == 0) {
        members[m] = R;
        cells[m++] = p_.cellOf(p_.RenkeBan[R], J);
    } else {
        // A group id beyond the table makes the unit impossible.
        if (g > p_.heban.count) return false;
        for (int i = 1; i <= kMaxHebanClasses; ++i) {
            const int b = p_.heban.HebanBan(g, i);
            if (b < 1) break;
            const int rm = b <= p_.MaxBanID ? p_.BTKtoRenkeid(b, p_.RenkeTea[R], p_.RenkeKe[R]) : -1;
            // Every member class must have the lesson, or the unit cannot be formed.
            if (rm < 0) return false;
            members[m] = rm;
            cells[m++] = p_.cellOf(b, J);
        }
    }
    const int t = p_.RenkeTea[R];
    for (int i = 0; i < m; ++i) {
        const int C = cells[i];
        // Fails when the lesson is already in place, or when a target cell is the source cell the
        // lesson just left.
        if (rA_[C] == members[i] || r2A_[C] == members[i] || C == C0) return false;
        const TeacherSlot ts = ctx_.placer.teacherAt(rA_, r2A_, p_.RenkeTea[members[i]], J);
        if (ctx_.placer.simJiePaiOk(members[i], J, ts.t1, ts.t2) == 0) return false;
    }
    int leaving[kMaxLeaving];
    bool leavingHalf[kMaxLeaving];
    int count = 0;
    // A combined lesson is entered once: takeOutGroup removes it from every member class, and its
    // chain moves it as a unit.
    auto add = [&](int x, bool half) {
        for (int i = 0; i < count; ++i)
            if (leaving[i] == x || p_.sameGroup(leaving[i], x)) return true;
        if (count == kMaxLeaving) return false;
        leaving[count] = x;
        leavingHalf[count] = half;
        ++count;
        return true;
    };
    // The lessons in the unit's cells leave.
    for (int i = 0; i < m; ++i) {
        const int C = cells[i];
        // A first-half lesson is a half lesson whenever the second half of its cell is not kEmpty.
        if (rA_[C] >= 0 && !add(rA_[C], r2A_[C] != kEmpty)) return false;
        if (r2A_[C] >= 0 && !add(r2A_[C], true)) return false;
    }
    // So do the teacher's lessons at J elsewhere, but only full ones; lessons of
    // R's own combined group stay where they are.
    for (int i = p_.TeaClassStart[t]; i < p_.TeaClassStart[t + 1]; ++i) {
        const int c = p_.cellOf(p_.TeaClassList[i], J);
        bool own = false;
        for (int k = 0; k < m && !own; ++k) own = cells[k] == c;
        if (own) continue;
        const int a = rA_[c], a2 = r2A_[c];
        if (a >= 0 && p_.RenkeTea[a] == t && !p_.sameGroup(R, a)) {
            // The teacher's lesson here is only half of a split cell, and a half is not pushed
            // out; the placement fails.
            if (a2 != kEmpty) return false;
            if (!add(a, false)) return false;
        }
        if (a2 >= 0 && p_.RenkeTea[a2] == t && !p_.sameGroup(R, a2)) return false;
    }
    // Nothing of a class outside the run leaves; a combined lesson leaves in all
    // its member classes, unless one is outside the run or it is being placed
    // further up the chain.
    for (int i = 0; i < count; ++i) {
        const int x = leaving[i];
        // Every check comes before any write, so a rejection leaves the state untouched.
        if (p_.BanNotPai[p_.RenkeBan[x]]) return false;
        if (p_.combined(x) && !groupMovable(x)) return false;
    }
    // Everything that leaves is cleared before the unit is written, so the unit never overwrites a
    // live lesson.
    for (int i = 0; i < count; ++i) {
        const int x = leaving[i];
        if (p_.combined(x)) {
            takeOutGroup(x, J);
            continue;
        }
        const int c = p_.cellOf(p_.RenkeBan[x], J);
        if (rA_[c] == x) clearFirst(rA_, r2A_, c);
        if (r2A_[c] == x) clearSecond(rA_, r2A_, c);
    }
    for (int i = 0; i < m; ++i) {
        rA_[cells[i]] = members[i];
        r2A_[cells[i]] = kEmpty;
    }
    // The lessons that left move on; the unit just placed stays put meanwhile.
    if (g > 0) pinned_[g] = 1;
    bool ok = true;
    // Stops at the first lesson that cannot move on; half lessons recurse in mode 2, full ones in
    // mode 0, all with no source cell.
    for (int i = 0; i < count && ok; ++i) ok = PaiChn2024(leaving[i], 0, leavingHalf[i] ? 2 : 0, depth + 1) == 1;
    if (g > 0) pinned_[g] = 0;
    return ok;
}

bool Optimiser2025::tryHalf(int R, int C, int J, int C0, int depth) {
    if (rA_[C] == R || r2A_[C] == R || C == C0) return false;
    const int t = p_.RenkeTea[R];
    TeacherSlot ts = ctx_.placer.teacherAt(rA_, r2A_, t, J);
    if (ctx_.placer.simJiePaiOk(R, J, ts.t1, ts.t2) == 0) return false;
    // Any negative value in the first half counts as free.
    auto firstFree = [&] { return rA_[C] < 0; };
    // The second half is free when it is marked kHalfEmpty, or when the whole cell is empty.
    auto secondFree = [&] { return r2A_[C] == kHalfEmpty || (rA_[C] == kEmpty && r2A_[C] == kEmpty); };
    int pos = 0;
    int displacedFull = -1;
    // The teacher's lesson at J fills a whole cell and belongs to another group, so it must leave.
    if (ts.t1 >= 0 && ts.cell1 > 0 && r2A_[ts.cell1] == kEmpty && !p_.sameGroup(R, ts.t1)) {
        // The teacher has a full lesson at J: it leaves, and the half takes the
        // first half of C, or the second when only that one is free.
        const int x = ts.t1;
        // If the teacher's full lesson is in C itself, clearing it cannot make room here, so the
        // attempt fails.
        if (p_.BanNotPai[p_.RenkeBan[x]] || ts.cell1 == C) return false;
        if (p_.combined(x)) {
            if (!groupMovable(x)) return false;
            takeOutGroup(x, J);
        } else {
            clearCell(rA_, r2A_, ts.cell1);
        }
        displacedFull = x;
        if (firstFree())
            pos = 1;
        else if (secondFree())
            pos = 2;
        else
            return false;
    } else {
        // A free half of C where the teacher is free in the same position.
        auto match = [&] {
            // Re-reads the teacher's slot because a swap may have moved the teacher's half.
            ts = ctx_.placer.teacherAt(rA_, r2A_, t, J);
            if (firstFree() && ts.t1 < 0) return 1;
            if (secondFree() && ts.t2 < 0) return 2;
            return 0;
        };
        pos = match();
        // Otherwise swap the halves of C, or of the teacher's own cell, when
        // that makes a matching half free.
        if (pos == 0 && swapAllowed(C)) {
            swapHalves(C);
            pos = match();
            // Swaps back when the swap freed nothing, so that only a swap that helped stays.
            if (pos == 0) swapHalves(C);
        }
        if (pos == 0) {
            // The teacher's own cell at J, taken from whichever half the teacher holds there.
            const int own = ts.t1 >= 0 ? ts.cell1 : (ts.t2 >= 0 ? ts.cell2 : 0);
            if (own > 0 && own != C && swapAllowed(own)) {
                swapHalves(own);
                pos = match();
                if (pos == 0) swapHalves(own);
            }
        }
        if (pos == 0) return false;
    }
    if (pos == 1)
        putFirstHalf(rA_, r2A_, C, R);
    else
        putSecondHalf(rA_, r2A_, C, R);
    // The pushed-out full lesson moves on only after the half is written; on failure nothing is
    // undone here, and the caller restores.
    if (displacedFull >= 0 && PaiChn2024(displacedFull, 0, 0, depth + 1) != 1) return false;
    return true;
}

// Mode 3 places R and then the source's second-half lesson a2 into the same cell C.
bool Optimiser2025::tryPut(int R, int mode, int a2, int C, int J, int C0, int depth) {
    if (mode == 0) return tryWhole(R, J, C0, depth);
    if (!tryHalf(R, C, J, C0, depth)) return false;
    if (mode == 3 && a2 >= 0) return tryHalf(a2, C, J, C0, depth);
    return true;
}

int Optimiser2025::PaiChn2024(int R, int C0, int mode, int depth) {
    // 1. Count the move; too deep or a class that is not scheduled ends here.
    ++ctx_.moves;
    // The move counter grows even for moves rejected at once.
    if (depth > kMaxDepth || p_.BanNotPai[p_.RenkeBan[R]]) return 0;
    if (p_.combined(R) && (p_.RenkeHeban[R] > p_.heban.count || p_.HebanTouchesKept[p_.RenkeHeban[R]])) return 0;
    Level& L = levels_[depth];
    const int S = p_.S, b = p_.RenkeBan[R];
    // 2. Backup A; empty the source cell (in every member class for a combined
    // lesson); backup B.
    save(L.backupA, L.backupA2);
    // a2 keeps the source's second half for mode 3. J0 is the source slot, which is skipped later
    // so the lesson cannot land back where it was.
    int a2 = kEmpty, J0 = 0;
    if (C0 >= 1) {
        J0 = p_.CellToJ[C0];
        const int a = rA_[C0];
        a2 = r2A_[C0];
        // For a combined source, the same lesson is also cleared from the first half in the other
        // member classes; the own class b is skipped because its cell was just cleared.
        clearCell(rA_, r2A_, C0);
        if (a >= 0 && p_.combined(a)) {
            const int g = p_.RenkeHeban[a];
            for (int i = 1; g <= p_.heban.count && i <= kMaxHebanClasses; ++i) {
                const int m = p_.heban.HebanBan(g, i);
                if (m < 1) break;
                if (m > p_.MaxBanID || m == b) continue;
                const int rm = p_.BTKtoRenkeid(m, p_.RenkeTea[a], p_.RenkeKe[a]);
                const int c = p_.cellOf(m, J0);
                if (rm >= 0 && rA_[c] == rm) clearFirst(rA_, r2A_, c);
            }
        }
    }
    // Backup B is the state with the source emptied. Restoring B undoes one slot attempt, while
    // restoring A also puts the source lesson back.
    save(L.backupB, L.backupB2);
    ctx_.placer.slotWeights(rA_, r2A_, R, C0, ctx_.steerGood.data(), ctx_.steerPref.data(), L.weights.data());
    // order.at(i) returns 0 once every slot has been drawn.
    L.order.start(ctx_.rng, L.weights.data(), S);

    // 3. Half lessons first look for a cell of the class with a free half.
    if (mode != 0) {
        // Only the first slot drawn that has a half-empty marker is tried, and the result of that
        // slot is final. If no slot has such a marker, the search falls through to the steps
        // below.
        for (int i = 1;; ++i) {
            const int J = L.order.at(i);
            if (J == 0) break;
            const int C = p_.cellOf(b, J);
            if (rA_[C] != kHalfEmpty && r2A_[C] != kHalfEmpty) continue;
            bool ok = tryPut(R, mode, a2, C, J, C0, depth);
            // Only the top of a chain is judged by acceptance; deeper placements count as good
            // when their own chain completes.
            if (ok && depth == 0) ok = acceptance();
            if (!ok) restore(L.backupA, L.backupA2);
            return ok ? 1 : 0;
        }
    }
    if (!p_.combined(R)) {
        // 4. Deeper in a chain, empty cells are tried first.
        if (depth > 0) {
            // Empty cells are tried without limit because filling one pushes nothing further down
            // the chain.
            for (int i = 1;; ++i) {
                const int J = L.order.at(i);
                if (J == 0) break;
                if (J == J0) continue;
                const int C = p_.cellOf(b, J);
                if (rA_[C] != kEmpty || r2A_[C] != kEmpty) continue;
                if (tryPut(R, mode, a2, C, J, C0, depth)) return 1;
                restore(L.backupB, L.backupB2);
            }
        }
        // At most PeriodsPerDay slots are attempted. At depth 0 both empty and occupied cells
        // count; deeper, only occupied cells count, since empty ones were already tried.
        int tries = 0;
        for (int i = 1;; ++i) {
            const int J = L.order.at(i);
            if (J == 0) break;
            if (J == J0) continue;
            const int C = p_.cellOf(b, J);
            const bool occupied = rA_[C] != kEmpty || r2A_[C] != kEmpty;
            if (depth != 0 && !occupied) continue;
            if (tries >= p_.PeriodsPerDay) break;
            ++tries;
            bool ok = tryPut(R, mode, a2, C, J, C0, depth);
            if (ok && depth == 0) ok = acceptance();
            if (ok) return 1;
            restore(L.backupB, L.backupB2);
        }
        // Restoring A also refills the source cell, so a failed move leaves the state exactly as
        // it was.
        restore(L.backupA, L.backupA2);
        return 0;
    }
    // 5. A combined lesson moves in every member class at once or not at all:
    // what stands in the way in any member class leaves before the unit is
    // written, and moves on only once the whole unit stands.
    for (int i = 1;; ++i) {
        const int J = L.order.at(i);
        if (J == 0) break;
        bool ok = tryWhole(R, J, C0, depth);
        if (ok && depth == 0) ok = acceptance();
        if (ok) return 1;
        restore(L.backupB, L.backupB2);
    }
    restore(L.backupA, L.backupA2);
    return 0;
}

bool Optimiser2025::run() {
    RunContext& c = ctx_;
    const Problem& p = p_;
    // The full evaluation becomes ctx.best, the reference for acceptance and for the check below.
    const EvalResult start = c.evaluator.testEEA(rA_, r2A_);
    c.acceptEvaluation(start);
    int64_t checkViol = start.ViolCount, checkScore = start.Score;
    int stopVotes = 0;
    int64_t progressBucket = c.moves / 1000;
    // H grows only on passes with no accepted move, so the loop ends by the pass limit, by stop
    // votes or by cancel.
    for (int H = 0; H < kMaxPasses;) {
        // A pass accepts at most one move, so this snapshot is always the state just before the
        // move under test.
        save(passA_, passA2_);
        // Source cells: troubled and badly sitting cells are drawn first.
        const int64_t total = c.steerGood[0];
        for (int C = 1; C <= p.NCells; ++C) {
            const int b = p.classOfCell(C);
            if (p.CellFixed[C] || p.BanNotPai[b]) {
                sourceWeights_[C] = 0;
                continue;
            }
            // Example: with a total of 1000, a cell with good 9 and bad 2 gets 1000 / 10 * 3 =
            // 300, while a cell with good 0 and bad 0 gets 1000. Fixed cells and unscheduled
            // classes get 0.
            sourceWeights_[C] = roundDiv(total, int64_t{c.steerGood[C]} + 1) * (int64_t{c.steerBad[C]} + 1);
        }
        sourceOrder_.start(c.rng, sourceWeights_.data(), p.NCells);
        bool acceptedThisPass = false;
        int attempts = 0;
        for (int i = 1;; ++i) {
            const int C = sourceOrder_.at(i);
            if (C == 0) break;
            // Limits one pass to MaxBanID drawn cells.
            if (++attempts > p.MaxBanID) break;
            const int a = rA_[C], a2 = r2A_[C];
            int R, mode;
            // Example: an empty first half with a held second half moves the second lesson in mode
            // 2. A held first half moves in mode 0 when the second half is kEmpty, or in mode 3
            // otherwise. A cell with neither half held is skipped.
            if (a < 0 && a2 >= 0) {
                R = a2;
                mode = 2;
            } else if (a >= 0) {
                R = a;
                mode = a2 == kEmpty ? 0 : 3;
            } else {
                continue;
            }
            const int moved = PaiChn2024(R, C, mode, 0);
            // Reports once per 1000 moves; the percentage cycles through 0..99 every 100000 moves,
            // so 234567 moves give 34.
            if (c.moves / 1000 != progressBucket) {
                progressBucket = c.moves / 1000;
                const int percent = static_cast<int>((c.moves % 100000) / 1000);
                const int b = p.RenkeBan[R];
                // The parity of R picks which of the two labels is shown.
                if (R % 2 == 1)
                    c.report(percent, "正在计算课程位置:" + p.BanName[b] + " " + p.KemuName[p.RenkeKe[R]] + "... ");
                else
                    c.report(percent, "正在规划班级课程:" + p.BanName[b] + "... ");
            }
            if (c.cancelled()) return false;
            if (moved != 1) continue;
            const EvalResult now = c.evaluator.testEEA(rA_, r2A_);
            // The full evaluation confirms the quick one; any rise in violations rolls back to the
            // pass snapshot.
            if (now.ViolCount > c.best.ViolCount) {
                c.rejectedByFull += 1;
                restore(passA_, passA2_);
                continue;
            }
            c.accepted += 1;
            // Every hundredth accepted move casts a possible stop vote against the figures from
            // the previous check, and then becomes the new check point.
            if (c.accepted % 100 == 0) {
                if (stopVote(c.constants, c.elapsedMs(), c.stopTime, now, checkViol, checkScore, c.moves, c.accepted))
                    ++stopVotes;
                checkViol = now.ViolCount;
                checkScore = now.Score;
            }
            // Copied first because acceptEvaluation overwrites ctx.best.
            const EvalResult before = c.best;
            c.acceptEvaluation(now);
            c.noteAccepted(before, now);
            if (c.selfCheck) c.checkAfterAccept(now);
            acceptedThisPass = true;
            // Ends the pass after one accepted move, so the next pass recomputes the weights from
            // the updated steering counters.
            break;
        }
        // Two votes, which need not come in a row, end the run as finished.
        if (stopVotes >= 2) {
            c.stoppedByVotes = true;
            c.report(100, "排课完成");
            return true;
        }
        if (!acceptedThisPass) ++H;
    }
    return true;
}

}  // namespace karvela::engine
