/*
 * Improves a placement by random local moves. Each round copies the state, draws a source cell
 * weighted by the context's steering arrays, lifts its lesson (with the same lesson in the other
 * classes of a combined group), has the placer put it in a drawn slot, and keeps the copy only if
 * the full evaluation is better. The placer reads the steering arrays for the whole run and is
 * released on every return. The run ends on cancellation, on too many rejected or unplaceable
 * tries, or when no source cell can be drawn.
 */
#include "engine/optimiser_2021.h"

#include <cstring>

namespace karvela::engine {

namespace {
// Tries that move nothing change no counter; a state in which nothing can move
// at all would loop for ever, so this many fruitless tries in a row end the
// optimisation as finished.
constexpr int64_t kFruitlessTriesPerFail = 100;
}  // namespace

// Cells are numbered from 1 and slots from 1, so each buffer gets one spare entry 0.
Optimiser2021::Optimiser2021(RunContext& ctx) : ctx_(ctx) {
    const Problem& p = ctx.p;
    wA_.assign(p.NCells + 1, 0);
    w2A_.assign(p.NCells + 1, 0);
    sourceWeights_.assign(p.NCells + 1, 0);
    slotWeights_.assign(p.S + 1, 0);
    notJ_.assign(p.S + 1, 0);
}

Optimisation2021End Optimiser2021::run() {
    RunContext& c = ctx_;
    const Problem& p = c.p;
    Placer& placer = c.placer;
    int32_t* rA = c.state.rAtCell.data();
    int32_t* r2A = c.state.r2AtCell.data();
    const std::size_t bytes = static_cast<std::size_t>(p.NCells + 1) * sizeof(int32_t);
    const int maxFails = c.constants.MaxFails;

    // Evaluating the starting state first makes the best result and steering arrays match it
    // before the first draw.
    c.acceptEvaluation(c.evaluator.testEEA(rA, r2A));
    placer.setSteering(c.steerGood.data(), c.steerPref.data());
    // The guard's destructor resets the placer's steering on every return path.
    struct SteeringOff {
        Placer& placer;
        ~SteeringOff() { placer.setSteering(nullptr, nullptr); }
    } steeringOff{placer};

    int H = 0;
    bool improved = false;
    int shownPercent = 10;
    int64_t fruitless = 0;
    std::string label;
    for (;;) {
        // 1. Stop when finished, cancelled or fruitless for too long.
        if (improved && H >= maxFails) return Optimisation2021End::Finished;
        if (c.cancelled()) return Optimisation2021End::Cancelled;
        // Tries that place nothing never touch H. With MaxFails 5 the run ends on the 601st such
        // try in a row.
        if (fruitless > kFruitlessTriesPerFail * (maxFails + 1)) return Optimisation2021End::Finished;
        // 2. Draw a source cell.
        std::memcpy(wA_.data(), rA, bytes);
        std::memcpy(w2A_.data(), r2A, bytes);
        const int64_t total = c.steerGood[0];
        for (int C = 1; C <= p.NCells; ++C) {
            if (p.BanNotPai[p.classOfCell(C)] || (wA_[C] < 0 && w2A_[C] < 0)) {
                sourceWeights_[C] = 0;
                continue;
            }
            // Weight is total/(good+1), rounded, times (bad+1). With total 100, good 9 and bad 2
            // that is 10 * 3 = 30. Cells of excluded classes, and cells with both halves empty,
            // get 0.
            sourceWeights_[C] = roundDiv(total, int64_t{c.steerGood[C]} + 1) * (int64_t{c.steerBad[C]} + 1);
        }
        const int C0 = drawWeighted(c.rng, sourceWeights_.data(), p.NCells);
        // A draw of 0 means no cell had weight.
        if (C0 == 0) return Optimisation2021End::Conflict;
        // 3. Take the lessons out of the source cell.
        const int a = wA_[C0], a2 = w2A_[C0];
        const int J0 = p.CellToJ[C0];
        clearCell(wA_.data(), w2A_.data(), C0);
        // In a combined lesson the other member classes hold the same teacher and subject in this
        // slot. Their first halves are cleared too, so they can follow. Member lists end at the
        // first id below 1.
        if (a >= 0 && p.combined(a)) {
            const int g = p.RenkeHeban[a];
            for (int i = 1; g <= p.heban.count && i <= kMaxHebanClasses; ++i) {
                const int m = p.heban.HebanBan(g, i);
                if (m < 1) break;
                if (m > p.MaxBanID || m == p.RenkeBan[a]) continue;
                const int rm = p.BTKtoRenkeid(m, p.RenkeTea[a], p.RenkeKe[a]);
                const int cell = p.cellOf(m, J0);
                if (rm >= 0 && wA_[cell] == rm) clearFirst(wA_.data(), w2A_.data(), cell);
            }
        }
        // An empty first half leaves the second half to move alone. Otherwise the second half
        // moves along as partner.
        const int lesson = a >= 0 ? a : a2;
        const int partner = a >= 0 ? a2 : kHalfEmpty;
        // 4. Draw a destination and move the lesson there.
        // When the second half moves along, its weights replace the first ones; a
        // slot either half may not use is never drawn.
        const int weighed = partner >= 0 ? partner : lesson;
        placer.slotWeights(wA_.data(), w2A_.data(), weighed, C0, c.steerGood.data(), c.steerPref.data(),
                           slotWeights_.data());
        // Slots the first half may not use are zeroed, since the weights came from the partner.
        if (partner >= 0)
            for (int J = 1; J <= p.S; ++J)
                if (placer.simJiePaiOk(lesson, J, kEmpty, kEmpty) < 1) slotWeights_[J] = 0;
        const int J = drawWeighted(c.rng, slotWeights_.data(), p.S);
        if (J == 0) {
            ++fruitless;
            continue;
        }
        std::fill(notJ_.begin(), notJ_.end(), 0);
        bool moved = placer.rToJie(wA_.data(), w2A_.data(), lesson, partner, J, notJ_.data(), 0) == kPlaced;
        // 5. A combined lesson follows in every other member class.
        if (moved && a >= 0 && p.combined(a)) {
            const int g = p.RenkeHeban[a];
            for (int i = 1; moved && g <= p.heban.count && i <= kMaxHebanClasses; ++i) {
                const int m = p.heban.HebanBan(g, i);
                if (m < 1) break;
                if (m > p.MaxBanID || m == p.RenkeBan[a]) continue;
                const int rm = p.BTKtoRenkeid(m, p.RenkeTea[a], p.RenkeKe[a]);
                // If any member class cannot take slot J, the whole move is dropped.
                if (rm < 0 || placer.simJiePaiOk(rm, J, kEmpty, kEmpty) <= 0) {
                    moved = false;
                    break;
                }
                const int cell = p.cellOf(m, J);
                if (wA_[cell] != rm)
                    moved = placer.rToJie(wA_.data(), w2A_.data(), rm, kEmpty, J, notJ_.data(), 0) == kPlaced;
                // A member counts as moved only if its cell really holds its assignment
                // afterwards.
                moved = moved && wA_[cell] == rm;
            }
        }
        if (!moved) {
            ++fruitless;
            continue;
        }
        fruitless = 0;
        c.moves += 1;
        // 6. Keep the move only when the full evaluation improves.
        const EvalResult now = c.evaluator.testEEA(wA_.data(), w2A_.data());
        // Fewer violations always wins. The score only decides between states with equal
        // violations.
        const bool better =
            now.ViolCount < c.best.ViolCount || (now.ViolCount == c.best.ViolCount && now.Score > c.best.Score);
        if (better) {
            const EvalResult before = c.best;
            std::memcpy(rA, wA_.data(), bytes);
            std::memcpy(r2A, w2A_.data(), bytes);
            c.acceptEvaluation(now);
            c.accepted += 1;
            H = 0;
            improved = true;
            c.noteAccepted(before, now);
            if (c.selfCheck) c.checkAfterAccept(now);
            // The label names the moved lesson's class and subject only when violations fell.
            if (now.ViolCount < before.ViolCount) {
                label = std::to_string(shownPercent) + "%   正在优化" + p.BanName[p.RenkeBan[lesson]] + " " +
                        p.KemuName[p.RenkeKe[lesson]] + "等 ";
                c.report(shownPercent, label);
            }
        } else {
            H += 1;
            improved = false;
            bool changed = false;
            // Every 200 rejections in a row add one mark to the shown label.
            if (H % 200 == 0) {
                label += "■";
                changed = true;
            }
            // Progress runs from 10 to 100. With MaxFails 1000 and H 500, 500 * 90 / 1000 + 10 =
            // 55.
            const int percent = static_cast<int>(static_cast<int64_t>(H) * 90 / maxFails) + 10;
            if (percent > shownPercent) {
                shownPercent = percent;
                label = std::to_string(percent) +
                        (c.rng.below(2) == 0 ? "%   计算最优课节位置，请稍等 " : "%   正在调整课节位置，请耐心等待 ");
                changed = true;
            }
            if (changed) c.report(shownPercent, label);
            // The run ends once rejections in a row exceed MaxFails.
            if (H > maxFails) return Optimisation2021End::Finished;
        }
    }
}

}  // namespace karvela::engine
