// Manual adjustment on the large sample school (96 classes, 417 teachers, 45
// slots), its stored timetable filled from the sample's witness with two full
// lessons of every class left out: the evaluation of every target of a drag,
// an edit with its undo step and the refresh of "被调动的表", the master grid
// (all rows and one row), and saving after 100 edits.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench_samples.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "sample/sample_school.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/school_rows.h"
#include "timetable/manual_adjust.h"
#include "timetable/master_view.h"
#include "timetable/timetable_state.h"

namespace {

using namespace karvela;
using namespace karvela::timetable;
using bench::tempFolder;

using Large = bench::StoredLargeTimetable;
Large& large() { return bench::storedLargeTimetable(); }

// The loaded timetable of the large sample.
struct Loaded {
    TimetableState s;
    explicit Loaded(Large& l) : s(l.m) {
        if (!s.LoadKeChenData(*l.db)) throw std::runtime_error("load");
    }
};

// The class's lessons (slots with a full lesson or a lone half).
std::vector<int> lessonSlots(const TimetableState& s, int b) {
    std::vector<int> out;
    for (int J = 1; J <= s.S(); ++J)
        if (s.first(b, J) >= 0 && (s.second(b, J) == kNone || s.second(b, J) == kHalfFree)) out.push_back(J);
    return out;
}

// Every target of one card of a class evaluated (ShowMvKe_B): each lesson of
// class `b` in turn, the class with the most teachers met across its lessons.
void evaluateClassCard_large(benchmark::State& state) {
    Large& l = large();
    Loaded t(l);
    ManualAdjust adj(t.s);
    const int b = static_cast<int>(state.range(0));
    const std::vector<int> slots = lessonSlots(t.s, b);
    std::size_t i = 0;
    for (auto _ : state) {
        const DragTargets d = adj.ShowMvKe_B(b, slots[i++ % slots.size()]);
        benchmark::DoNotOptimize(d.slots.data());
    }
}

// The same for the slowest lesson of class 1 alone (found once, before timing).
void evaluateWorstCard_large(benchmark::State& state) {
    Large& l = large();
    Loaded t(l);
    ManualAdjust adj(t.s);
    int worst = 0;
    double worstTime = -1;
    for (int b = 1; b <= 3; ++b)
        for (int J : lessonSlots(t.s, b)) {
            const auto start = std::chrono::steady_clock::now();
            for (int k = 0; k < 5; ++k) benchmark::DoNotOptimize(adj.ShowMvKe_B(b, J).slots.data());
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (took > worstTime) {
                worstTime = took;
                worst = b * 1000 + J;
            }
        }
    for (auto _ : state) {
        const DragTargets d = adj.ShowMvKe_B(worst / 1000, worst % 1000);
        benchmark::DoNotOptimize(d.slots.data());
    }
}

void evaluateTeacherCard_large(benchmark::State& state) {
    Large& l = large();
    Loaded t(l);
    ManualAdjust adj(t.s);
    std::vector<std::pair<int, int>> cards;
    for (int T = 1; T <= t.s.teachers() && cards.size() < 200; ++T)
        for (int J = 1; J <= t.s.S(); ++J)
            if (t.s.teacherFirst(T, J) >= 0) cards.push_back({T, J});
    std::size_t i = 0;
    for (auto _ : state) {
        const auto [T, J] = cards[i++ % cards.size()];
        const DragTargets d = adj.ShowMvKe_T(T, J);
        benchmark::DoNotOptimize(d.slots.data());
    }
}

void evaluateMasterCard_large(benchmark::State& state) {
    Large& l = large();
    Loaded t(l);
    ManualAdjust adj(t.s);
    const std::vector<int> slots = lessonSlots(t.s, 1);
    std::size_t i = 0;
    for (auto _ : state) {
        const DragTargets d = adj.ShowMvKe_ALL(1, slots[i++ % slots.size()]);
        benchmark::DoNotOptimize(d.slots.data());
    }
}

// One accepted exchange through the drop (evaluation of the target included),
// with its undo step and the refresh list.
void editUndoRefresh_large(benchmark::State& state) {
    Large& l = large();
    Loaded t(l);
    ManualAdjust adj(t.s);
    // A pair of slots of class 1 whose exchange is accepted.
    const std::vector<int> slots = lessonSlots(t.s, 1);
    int from = 0, to = 0;
    for (int J : slots) {
        const DragTargets d = adj.ShowMvKe_B(1, J);
        for (int k = 1; k <= t.s.S() && !to; ++k)
            if (d.at(k).status == 1) {
                from = J;
                to = k;
            }
        if (to) break;
    }
    if (!to) throw std::runtime_error("no accepted exchange in class 1");
    bool back = false;
    for (auto _ : state) {
        adj.ChnBanJ(1, back ? to : from, back ? from : to);
        back = !back;
        const auto list = adj.changedTables();
        benchmark::DoNotOptimize(list.data());
    }
}

void masterGrid_large(benchmark::State& state) {
    Large& l = large();
    Loaded t(l);
    HighlightColours h;
    h.toggleTeacher(1);
    h.toggleSubject(1);
    for (auto _ : state) {
        const auto rows = masterTimetable(t.s, {}, h);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = t.s.classes();
}

void masterRow_large(benchmark::State& state) {
    Large& l = large();
    Loaded t(l);
    HighlightColours h;
    int b = 0;
    for (auto _ : state) {
        b = b % t.s.classes() + 1;
        const MasterRow row = ReShowKbAll_B(t.s, b, {}, h);
        benchmark::DoNotOptimize(row.cells.data());
    }
}

void assignmentTable_large(benchmark::State& state) {
    Large& l = large();
    Loaded t(l);
    for (auto _ : state) {
        const auto rows = masterAssignments(t.s, {});
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = t.s.teachers();
}

// 100 accepted edits (not timed), then the save (timed).
void saveAfter100Edits_large(benchmark::State& state) {
    Large& l = large();
    Loaded t(l);
    ManualAdjust adj(t.s);
    int b = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int edits = 0;
        for (int tries = 0; edits < 100 && tries < 20000; ++tries) {
            b = b % t.s.classes() + 1;
            const std::vector<int> slots = lessonSlots(t.s, b);
            if (slots.empty()) continue;
            const int from = slots[static_cast<std::size_t>(tries) % slots.size()];
            const int to = 1 + (from + tries) % t.s.S();
            if (adj.drop({DragSource::Kind::ClassCell, b, from}, to, true).result == DropOutcome::Result::Applied)
                ++edits;
        }
        state.ResumeTiming();
        auto saved = t.s.actSaveKbExecute(*l.db);
        if (!saved) throw std::runtime_error(saved.message());
    }
}

}  // namespace

BENCHMARK(evaluateClassCard_large)->Arg(1)->Arg(48)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(evaluateWorstCard_large)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(evaluateTeacherCard_large)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(evaluateMasterCard_large)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(editUndoRefresh_large)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(masterGrid_large)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(masterRow_large)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(assignmentTable_large)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(saveAfter100Edits_large)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
