/*
 * Builds and caches the sample schools the benchmarks share, all inside one temporary folder.
 * loadSample generates a school file, opens it, loads the model, assembles the problem and replays
 * the generator's witness lessons into a placement state. storedLargeTimetable writes the witness
 * back into the large sample's file as its stored timetable, without two full lessons per class.
 * Each result is made on first use, kept for the whole process, and reached by reference.
 */
#include "bench_samples.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "model/school_loader.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/school_rows.h"

namespace karvela::bench {

std::string tempFolder() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "karvela-bench-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, which is why `tmpl` is a writable string. A throw
        // here leaves `dir` uninitialised, so the next call tries again.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        return tmpl;
    }();
    // Registered once `dir` is made, so the removal runs before `dir` is destroyed
    // (handlers and static destructors run in the reverse order of their making).
    static const bool removedAtExit = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }) == 0;
    (void)removedAtExit;
    return dir;
}

LoadedSample& loadSample(sample::SampleSize size, sample::SampleKind kind, uint64_t seed) {
    static std::map<std::tuple<sample::SampleSize, sample::SampleKind, uint64_t>, std::unique_ptr<LoadedSample>> cache;
    // One cache entry per (size, kind, seed). The file name is built from the same three values,
    // so two keys never share a file.
    auto& slot = cache[{size, kind, seed}];
    if (slot) return *slot;
    slot = std::make_unique<LoadedSample>();
    const std::string path = tempFolder() + "/sample" + std::to_string(static_cast<int>(size)) + "-" +
                             std::to_string(static_cast<int>(kind)) + "-" + std::to_string(seed) + ".kvx";
    auto made = sample::createSampleSchool(path, size, seed, kind);
    if (!made) throw std::runtime_error(made.message());
    // The generated file is opened with uncrypMDB before Database::open reads it.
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
        // Each witness lesson becomes an assignment index r and a cell c, taken from its class and
        // the slot of its day and period.
        const int r = p.BTKtoRenkeid(l.theban, l.thetea, l.theke);
        const int c = p.cellOf(l.theban, p.slotOf(p.WeektoDay[l.theday], l.thejie));
        // ishalf 0 fills the cell outright, 1 places a first half, and any other value a second
        // half.
        if (l.ishalf == 0) {
            slot->witness.rAtCell[c] = r;
        } else if (l.ishalf == 1) {
            engine::putFirstHalf(slot->witness.rAtCell.data(), slot->witness.r2AtCell.data(), c, r);
        } else {
            engine::putSecondHalf(slot->witness.rAtCell.data(), slot->witness.r2AtCell.data(), c, r);
        }
    }
    // Recounted once, after every lesson is in place.
    slot->witness.recountPaied(p);
    return *slot;
}

StoredLargeTimetable& storedLargeTimetable() {
    static StoredLargeTimetable stored = [] {
        StoredLargeTimetable t;
        auto& db = t.db;
        auto& m = t.m;
        const std::string p = tempFolder() + "/large-timetable.kvx";
        auto made = sample::createSampleSchool(p, sample::SampleSize::Large, 1);
        if (!made) throw std::runtime_error(made.message());
        if (!store::uncrypMDB(p)) throw std::runtime_error("cannot open the sample");
        auto opened = store::Database::open(p);
        if (!opened) throw std::runtime_error(opened.message());
        db = std::move(*opened);
        Status st = db->transaction([&] {
            int id = 0;
            // Indexed by class id 1..classes, so the size is classes + 1.
            std::vector<int> leftOut(made->classes + 1, 0);
            for (const auto& l : made->witness) {
                // Only the first two full lessons met for each valid class are skipped. If a
                // class's full lessons come in the order a, b, c, then a and b are left out and c
                // is stored.
                if (l.ishalf == 0 && l.theban >= 1 && l.theban <= made->classes && leftOut[l.theban] < 2) {
                    ++leftOut[l.theban];
                    continue;
                }
                // Ids run 1, 2, 3… over the inserted lessons only, so skipped lessons leave no
                // gaps.
                store::insertLesson(*db, {.kechenid = ++id, .theday = l.theday, .thejie = l.thejie,
                                          .theban = l.theban, .thetea = l.thetea, .theke = l.theke,
                                          .ishalf = l.ishalf});
            }
        });
        if (!st) throw std::runtime_error(st.message());
        model::actLoadTeaDataExecute(*db, m);
        return t;
    }();
    return stored;
}

}  // namespace karvela::bench
