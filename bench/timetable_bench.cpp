// The timetable core on the large sample school (96 classes, 417 teachers, 45
// slots), its stored timetable filled from the sample's witness: LoadKeChenData,
// a class view with its chips and class check, a teacher view with its chips,
// one undo step, and saving one changed slot. The undo ring's size is reported
// as the counter "undo_ring_MB".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
#include "timetable/class_check.h"
#include "timetable/timetable_state.h"
#include "timetable/timetable_view.h"

namespace {

using namespace karvela;
using namespace karvela::timetable;
using bench::tempFolder;

using Large = bench::StoredLargeTimetable;
Large& large() { return bench::storedLargeTimetable(); }

void counters(benchmark::State& state, const TimetableState& s) {
    state.counters["classes"] = s.classes();
    state.counters["teachers"] = s.teachers();
    state.counters["slots"] = s.S();
    state.counters["undo_ring_MB"] = static_cast<double>(s.undoRingBytes()) / (1024.0 * 1024.0);
}

void LoadKeChenData_large(benchmark::State& state) {
    Large& l = large();
    TimetableState s(l.m);
    for (auto _ : state) {
        Status st = s.LoadKeChenData(*l.db);
        if (!st) throw std::runtime_error(st.message());
        benchmark::DoNotOptimize(s.first(1, 1));
    }
    counters(state, s);
}

// A class view with its chips and the class check (the progress check on), for
// a different class each time.
void classViewWithCheck_large(benchmark::State& state) {
    Large& l = large();
    TimetableState s(l.m);
    if (!s.LoadKeChenData(*l.db)) throw std::runtime_error("load");
    int b = 0;
    std::size_t chips = 0;
    for (auto _ : state) {
        b = b % s.classes() + 1;
        const TimetableView v = ShowKeBiao_B(s, b, {});
        const auto lines = ShowKbInfo_B(s, b, true);
        chips += v.chips.size();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["chips_per_view"] = static_cast<double>(chips) / static_cast<double>(state.iterations());
}

void teacherView_large(benchmark::State& state) {
    Large& l = large();
    TimetableState s(l.m);
    if (!s.LoadKeChenData(*l.db)) throw std::runtime_error("load");
    int t = 0;
    for (auto _ : state) {
        t = t % s.teachers() + 1;
        const TimetableView v = ShowKeBiao_T(s, t, {});
        benchmark::DoNotOptimize(v.slots.data());
    }
}

// One undo step: the full copy of the working state into the next position.
void undoStep_large(benchmark::State& state) {
    Large& l = large();
    TimetableState s(l.m);
    if (!s.LoadKeChenData(*l.db)) throw std::runtime_error("load");
    for (auto _ : state) {
        s.undoStep(kClassCode + 1);
        benchmark::DoNotOptimize(s.first(1, 1));
    }
    counters(state, s);
}

// Saving one changed slot: a lesson of class 2 taken out and put back in turn,
// each followed by the save (one transaction on the real file).
void saveOneSlot_large(benchmark::State& state) {
    Large& l = large();
    TimetableState s(l.m);
    if (!s.LoadKeChenData(*l.db)) throw std::runtime_error("load");
    int J = 1;
    while (J <= s.S() && (s.first(2, J) < 0 || s.second(2, J) != kNone)) ++J;
    const int r = s.first(2, J);
    bool out = false;
    for (auto _ : state) {
        state.PauseTiming();
        s.undoStep(kClassCode + 2);
        if (out)
            s.placeLesson(r, J, 0);
        else
            s.ClearJie(1, 2, J, 0);
        out = !out;
        state.ResumeTiming();
        auto saved = s.actSaveKbExecute(*l.db);
        if (!saved) throw std::runtime_error(saved.message());
    }
}

}  // namespace

BENCHMARK(LoadKeChenData_large)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(classViewWithCheck_large)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(teacherView_large)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(undoStep_large)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(saveOneSlot_large)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
