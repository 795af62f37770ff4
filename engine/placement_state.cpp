/*
 * Keeps the working timetable as two arrays of cell positions plus the placed amount of each
 * assignment in tenths, and checks them. reset sizes and empties the state. recountPaied rebuilds
 * Paied from the cells. checkInvariants compares the cells and Paied against a fresh count.
 * countRunTeacherClashes reads each teacher's lessons per slot from the cells of that teacher's
 * classes.
 */
#include "engine/placement_state.h"

#include "engine/problem.h"

namespace karvela::engine {

void PlacementState::reset(const Problem& p) {
    // Index 0 is not a cell. Sizing to NCells + 1 lets cell numbers index the arrays directly.
    rAtCell.assign(p.NCells + 1, kEmpty);
    r2AtCell.assign(p.NCells + 1, kEmpty);
    rAtCell[0] = 0;
    r2AtCell[0] = 0;
    Paied.assign(p.RenKeNum + 1, 0);
}

int64_t PlacementState::recountPaied(const Problem& p) {
    // Paied is cleared first so that the count comes from the cells alone. (r,-1) adds 10 to r,
    // (r,-2) adds 5, and (r,r2) adds 5 to each of the two.
    std::fill(Paied.begin(), Paied.end(), 0);
    int64_t total = 0;
    for (int c = 1; c <= p.NCells; ++c) {
        const int a = rAtCell[c], a2 = r2AtCell[c];
        if (a >= 0) {
            const int amount = a2 == kEmpty ? 10 : 5;
            Paied[a] += amount;
            total += amount;
        }
        if (a2 >= 0) {
            Paied[a2] += 5;
            total += 5;
        }
    }
    return total;
}

std::string checkInvariants(const Problem& p, const PlacementState& s) {
    if (static_cast<int>(s.rAtCell.size()) != p.NCells + 1 || static_cast<int>(s.r2AtCell.size()) != p.NCells + 1)
        return "state has the wrong size";
    if (s.rAtCell[0] != 0 || s.r2AtCell[0] != 0) return "cell 0 is not 0";
    std::vector<int32_t> counted(p.RenKeNum + 1, 0);
    for (int c = 1; c <= p.NCells; ++c) {
        const int a = s.rAtCell[c], a2 = s.r2AtCell[c];
        const std::string where = "cell " + std::to_string(c) + " (" + std::to_string(a) + "," + std::to_string(a2) + ")";
        if (a < kHalfEmpty || a >= p.RenKeNum || a2 < kHalfEmpty || a2 >= p.RenKeNum) return where + ": bad value";
        // Only the five cell states of invariant 1 pass. For example, (-2,-1) and (-1,r) fail here
        // even though each value is in range.
        const bool legal = (a == kEmpty && a2 == kEmpty) || (a >= 0 && a2 == kEmpty) ||
                           (a >= 0 && a2 == kHalfEmpty) || (a == kHalfEmpty && a2 >= 0) || (a >= 0 && a2 >= 0);
        if (!legal) return where + ": illegal cell state";
        const int b = p.classOfCell(c);
        if (a >= 0 && p.RenkeBan[a] != b) return where + ": lesson of another class";
        if (a2 >= 0 && p.RenkeBan[a2] != b) return where + ": lesson of another class";
        if (a >= 0) counted[a] += a2 == kEmpty ? 10 : 5;
        if (a2 >= 0) counted[a2] += 5;
    }
    // Paied entries beyond its size are not compared, so a shorter Paied vector passes this check.
    for (int r = 0; r < p.RenKeNum; ++r)
        if (static_cast<int>(s.Paied.size()) > r && s.Paied[r] != counted[r])
            return "Paied[" + std::to_string(r) + "] is " + std::to_string(s.Paied[r]) + ", the cells hold " +
                   std::to_string(counted[r]);
    return "";
}

int countRunTeacherClashes(const Problem& p, const PlacementState& s) {
    int clashes = 0;
    // For each teacher and slot, the lessons in each position; a full lesson takes both.
    for (int t = 1; t <= p.TeaOldNum; ++t) {
        for (int J = 1; J <= p.S; ++J) {
            // At most eight lessons are kept per position. Further ones at the same slot are not
            // compared.
            int first[8], second[8];
            int nf = 0, ns = 0;
            for (int i = p.TeaClassStart[t]; i < p.TeaClassStart[t + 1]; ++i) {
                const int c = p.cellOf(p.TeaClassList[i], J);
                const int a = s.rAtCell[c], a2 = s.r2AtCell[c];
                if (a >= 0 && p.RenkeTea[a] == t) {
                    if (nf < 8) first[nf++] = a;
                    // A full lesson fills both positions, so it is also listed in second and can
                    // clash with a half lesson of the same teacher there.
                    if (a2 == kEmpty && ns < 8) second[ns++] = a;
                }
                if (a2 >= 0 && p.RenkeTea[a2] == t && ns < 8) second[ns++] = a2;
            }
            for (const auto& [list, n] : {std::pair<int*, int>{first, nf}, std::pair<int*, int>{second, ns}})
                for (int i = 0; i < n; ++i)
                    for (int j = i + 1; j < n; ++j) {
                        const int x = list[i], y = list[j];
                        if (p.sameGroup(x, y)) continue;
                        // A pair is skipped when both of its classes are outside the run, matching
                        // the clashes that kept lessons bring with them.
                        if (p.BanNotPai[p.RenkeBan[x]] && p.BanNotPai[p.RenkeBan[y]]) continue;
                        ++clashes;
                    }
        }
    }
    return clashes;
}

}  // namespace karvela::engine
