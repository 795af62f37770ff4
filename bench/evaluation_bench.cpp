// The evaluation on the three sample schools: the full evaluation (testEEA) and
// the quick one (testEEA_sim) of a complete timetable, the state the
// optimisation evaluates thousands of times per run. The samples are generated
// into a temporary folder once per size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "engine/evaluator.h"
#include "engine/problem.h"
#include "sample/sample_school.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "store/data_file.h"
#include "store/database.h"

namespace {

using namespace karvela;

struct Loaded {
    model::SchoolModel model;
    std::unique_ptr<engine::Problem> problem;
    engine::PlacementState witness;
};

std::string tempFolder() {
    static std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "karvela-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        return tmpl;
    }();
    return dir;
}

// The sample of one size with its witness timetable as the state to evaluate.
Loaded& sample(sample::SampleSize size) {
    static std::map<sample::SampleSize, std::unique_ptr<Loaded>> cache;
    auto& slot = cache[size];
    if (slot) return *slot;
    slot = std::make_unique<Loaded>();
    const std::string path = tempFolder() + "/sample" + std::to_string(static_cast<int>(size)) + ".kvx";
    auto made = sample::createSampleSchool(path, size, 1);
    if (!made) throw std::runtime_error(made.message());
    if (!store::uncrypMDB(path)) throw std::runtime_error("cannot open the sample");
    auto db = store::Database::open(path);
    if (!db) throw std::runtime_error(db.message());
    model::actLoadTeaDataExecute(**db, slot->model);
    auto problem = engine::assembleProblem(**db, slot->model, {});
    if (!problem) throw std::runtime_error(problem.message());
    slot->problem = std::make_unique<engine::Problem>(std::move(*problem));
    const engine::Problem& p = *slot->problem;
    slot->witness.reset(p);
    for (const sample::SampleLesson& l : made->witness) {
        const int r = p.BTKtoRenkeid(l.theban, l.thetea, l.theke);
        const int c = p.cellOf(l.theban, p.slotOf(p.WeektoDay[l.theday], l.thejie));
        if (l.ishalf == 0) {
            slot->witness.rAtCell[c] = r;
        } else if (l.ishalf == 1) {
            engine::putFirstHalf(slot->witness.rAtCell.data(), slot->witness.r2AtCell.data(), c, r);
        } else {
            engine::putSecondHalf(slot->witness.rAtCell.data(), slot->witness.r2AtCell.data(), c, r);
        }
    }
    slot->witness.recountPaied(p);
    return *slot;
}

template <bool Full>
void evaluate(benchmark::State& state, sample::SampleSize size) {
    Loaded& s = sample(size);
    engine::Evaluator ev(*s.problem, engine::RunOptions{});
    for (auto _ : state) {
        const engine::EvalResult r = Full ? ev.testEEA(s.witness) : ev.testEEA_sim(s.witness);
        benchmark::DoNotOptimize(r);
    }
    state.counters["cells"] = s.problem->NCells;
    state.counters["assignments"] = s.problem->RenKeNum;
}

void testEEA_small(benchmark::State& st) { evaluate<true>(st, sample::SampleSize::Small); }
void testEEA_medium(benchmark::State& st) { evaluate<true>(st, sample::SampleSize::Medium); }
void testEEA_large(benchmark::State& st) { evaluate<true>(st, sample::SampleSize::Large); }
void testEEA_sim_small(benchmark::State& st) { evaluate<false>(st, sample::SampleSize::Small); }
void testEEA_sim_medium(benchmark::State& st) { evaluate<false>(st, sample::SampleSize::Medium); }
void testEEA_sim_large(benchmark::State& st) { evaluate<false>(st, sample::SampleSize::Large); }

BENCHMARK(testEEA_small)->Unit(benchmark::kMicrosecond);
BENCHMARK(testEEA_medium)->Unit(benchmark::kMicrosecond);
BENCHMARK(testEEA_large)->Unit(benchmark::kMicrosecond);
BENCHMARK(testEEA_sim_small)->Unit(benchmark::kMicrosecond);
BENCHMARK(testEEA_sim_medium)->Unit(benchmark::kMicrosecond);
BENCHMARK(testEEA_sim_large)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
