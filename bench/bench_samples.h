// The sample schools the benchmarks work on, generated once per kind, size and
// seed into a temporary folder that is removed at exit, loaded through the real
// loader chain and assembled into a problem; with the generator's witness as a
// complete placement state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/placement_state.h"
#include "engine/problem.h"
#include "model/school_model.h"
#include "sample/sample_school.h"
#include "store/database.h"

namespace karvela::bench {

struct LoadedSample {
    model::SchoolModel model;
    std::unique_ptr<engine::Problem> problem;
    engine::PlacementState witness;
};

// A temporary folder of this benchmark process, made on first use and removed at exit.
std::string tempFolder();

// The sample of that kind, size and seed (made on first use; throws std::runtime_error on failure).
LoadedSample& loadSample(sample::SampleSize size, sample::SampleKind kind = sample::SampleKind::Ordinary,
                         uint64_t seed = 1);

// The large sample, open (unsigned) with the generator's witness stored as its
// timetable and the model loaded; two full lessons of every class are left out so
// that every view has chips to lay out. Made once (throws std::runtime_error).
struct StoredLargeTimetable {
    std::unique_ptr<store::Database> db;
    model::SchoolModel m;
};
StoredLargeTimetable& storedLargeTimetable();

}  // namespace karvela::bench
