// Substitution tasks on the large sample school (96 classes, 417 teachers, 45
// slots, its stored timetable from the sample's witness): opening the last task
// of a chain of 20 tasks of 200 change rows each (every ancestor applied to the
// base, then the task's own rows), and the timetable in force on a date with 50
// dated tasks of 200 rows each. Goals: 0.3 s each (bench/results/temporary-timetables.md).
#include <benchmark/benchmark.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "bench_samples.h"
#include "model/school_model.h"
#include "store/database.h"
#include "timetable/timetable_state.h"
#include "versions/temporary_timetables.h"

namespace {

using namespace karvela;
using bench::StoredLargeTimetable;

constexpr int kChain = 20, kDated = 50, kRows = 200;

// 200 change rows for task `id`: every fourth empties a class slot, the others
// store the lesson the permanent timetable has there again (a clear and a place
// each, as a substitution costs), spread over classes and slots by `seed`.
void addRows(store::Database& db, int id, int seed) {
    auto lessons = db.prepare(
        "SELECT theday, thejie, theban, thetea, theke FROM kechenbd WHERE ifnull(ishalf, 0) = 0 ORDER BY kechenid"
        " LIMIT 1 OFFSET ?1");
    auto insert = db.prepare(
        "INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, NULL, ?7)");
    const int64_t count = db.queryInt("SELECT count(*) FROM kechenbd WHERE ifnull(ishalf, 0) = 0");
    if (count == 0) throw std::runtime_error("no stored full lessons");
    for (int k = 0; k < kRows; ++k) {
        lessons.bind(1, (static_cast<int64_t>(seed) * 7919 + k * 131) % count);
        if (!lessons.next()) throw std::runtime_error("no lesson");
        const bool clear = k % 4 == 0;
        insert.bindAll(k + 1, lessons.integer(0), lessons.integer(1), lessons.integer(2),
                       clear ? std::optional<int64_t>() : std::optional<int64_t>(lessons.integer(3)),
                       clear ? std::optional<int64_t>() : std::optional<int64_t>(lessons.integer(4)), id);
        insert.run();
        insert.reset();
        lessons.reset();
    }
}

// Tasks 1..20 (each based on the one before, undated) and 21..70 (dated,
// 2026-09-01 .. 2026-09-30, starting on different days), made once.
StoredLargeTimetable& withTasks() {
    static StoredLargeTimetable& l = [&]() -> StoredLargeTimetable& {
        StoredLargeTimetable& t = bench::storedLargeTimetable();
        Status st = t.db->transaction([&] {
            for (int id = 1; id <= kChain; ++id) {
                t.db->exec("INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid)"
                           " VALUES(?1, ?2, '', '', '2026-09-01 08:00:00', ?3)",
                           id, "链" + std::to_string(id), id - 1);
                addRows(*t.db, id, id);
            }
            for (int n = 0; n < kDated; ++n) {
                const int id = kChain + 1 + n;
                const std::string from = "2026-09-0" + std::to_string(1 + n % 9);
                t.db->exec("INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid)"
                           " VALUES(?1, ?2, ?3, '2026-09-30 00:00:00', '2026-09-01 08:00:00', 0)",
                           id, "期" + std::to_string(id), from + " 00:00:00");
                addRows(*t.db, id, 1000 + n);
            }
        });
        if (!st) throw std::runtime_error(st.message());
        return t;
    }();
    return l;
}

void openLastTaskOfAChain_large(benchmark::State& state) {
    StoredLargeTimetable& l = withTasks();
    timetable::TimetableState s(l.m);
    for (auto _ : state) {
        Status st = versions::openTask(*l.db, l.m, s, kChain, "2026-09-10");
        if (!st) throw std::runtime_error(st.message());
        benchmark::DoNotOptimize(s.first(1, 1));
    }
    state.counters["tasks"] = kChain;
    state.counters["rows_each"] = kRows;
    state.counters["ignored_rows"] = s.ignoredRows();
}

void timetableInForce_large(benchmark::State& state) {
    StoredLargeTimetable& l = withTasks();
    timetable::TimetableState s(l.m);
    std::size_t inForce = 0;
    for (auto _ : state) {
        Status st = versions::loadInForce(*l.db, l.m, s, "2026-09-10");
        if (!st) throw std::runtime_error(st.message());
        benchmark::DoNotOptimize(s.first(1, 1));
    }
    inForce = versions::tasksInForce(*l.db, "2026-09-10").size();
    state.counters["tasks_in_force"] = static_cast<double>(inForce);
    state.counters["rows_each"] = kRows;
}

BENCHMARK(openLastTaskOfAChain_large)->Unit(benchmark::kMillisecond);
BENCHMARK(timetableInForce_large)->Unit(benchmark::kMillisecond);

}  // namespace
