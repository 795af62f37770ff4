// The preferences on the large sample school: the preset log of the scheduling
// tab and the save every preference dialog runs (both tables rewritten in one
// transaction, then the model reloaded). Every subject carries levels in a few
// slots, some for the whole school, some for single classes, and every teacher
// one "不排".
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench_samples.h"
#include "conditions/preferences.h"
#include "conditions/preset_log.h"
#include "model/school_loader.h"
#include "sample/sample_school.h"
#include "store/data_file.h"
#include "store/database.h"

namespace {

using namespace karvela;

// Levels in the pattern above, in a working copy of `m`.
conditions::PreferenceSet spread(const model::SchoolModel& m) {
    conditions::PreferenceSet set = conditions::PreferenceSet::fromModel(m);
    const int days = m.theDay, periods = m.PeriodsPerDay();
    const std::vector<int> school = conditions::classesOfScope(m, 0);
    for (int k = 1; k <= set.subjectCount(); ++k) {
        set.setSubjects({k}, school, 1 + k % days, 1 + k % periods, static_cast<uint8_t>(1 + k % 3));
        for (int b = 1; b <= set.classCount(); b += 3)
            set.setSubject(k, b, 1 + (k + b) % days, 1 + (k * b) % periods, static_cast<uint8_t>(1 + (k + b) % 3));
    }
    for (int t = 1; t <= set.teacherCount(); ++t) set.setTeacher(t, 1 + t % days, 1 + t % periods, 3);
    return set;
}

struct LargeFile {
    std::unique_ptr<store::Database> db;
    model::SchoolModel model;
};

LargeFile& largeFile() {
    static std::unique_ptr<LargeFile> file;
    if (file) return *file;
    file = std::make_unique<LargeFile>();
    const std::string path = bench::tempFolder() + "/preferences-large.kvx";
    auto made = sample::createSampleSchool(path, sample::SampleSize::Large, 1, sample::SampleKind::Ordinary);
    if (!made) throw std::runtime_error(made.message());
    if (!store::uncrypMDB(path)) throw std::runtime_error("cannot open the sample");
    auto db = store::Database::open(path);
    if (!db) throw std::runtime_error(db.message());
    file->db = std::move(*db);
    model::actLoadTeaDataExecute(*file->db, file->model);
    if (!conditions::savePreferences(*file->db, file->model, spread(file->model)))
        throw std::runtime_error("cannot store the preferences");
    return *file;
}

void BM_PresetLog(benchmark::State& state) {
    const model::SchoolModel& m = largeFile().model;
    std::size_t lines = 0;
    for (auto _ : state) {
        auto log = conditions::presetLog(m, false);
        lines = log.size();
        benchmark::DoNotOptimize(log);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PresetLog)->Unit(benchmark::kMillisecond);

void BM_DialogSave(benchmark::State& state) {
    LargeFile& f = largeFile();
    const conditions::PreferenceSet set = conditions::PreferenceSet::fromModel(f.model);
    for (auto _ : state) {
        if (!conditions::savePreferences(*f.db, f.model, set)) state.SkipWithError("the save failed");
    }
}
BENCHMARK(BM_DialogSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
