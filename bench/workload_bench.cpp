// The workload count on the large sample school (its witness stored as the
// permanent timetable) with 50 dated temporary timetables of 100 change rows
// each, spread over a school year (2026-09-01 .. 2027-07-15, each task valid for
// one to six weeks). Measured: the whole recompute as the window runs it
// (reading kemuqz and the rows, then counting) over the school year, and over
// ten years with the same tasks. Counters: records (the (date, class, slot)
// records made) and rows applied.
#include <benchmark/benchmark.h>

#include <random>
#include <stdexcept>
#include <string>

#include "bench_samples.h"
#include "model/school_model.h"
#include "output/workload_count.h"
#include "store/database.h"
#include "timetable/timetable_state.h"

namespace {

using namespace karvela;
using namespace karvela::output;

struct Prepared {
    bench::StoredLargeTimetable* l = nullptr;
    timetable::TimetableArrays arrays;
};

Prepared& prepared() {
    static Prepared p = [] {
        Prepared out;
        out.l = &bench::storedLargeTimetable();
        auto& db = *out.l->db;
        model::SchoolModel& m = out.l->m;
        std::mt19937 rng(17);
        Day yearStart = 0, yearEnd = 0;
        parseDay("2026-09-01", yearStart);
        parseDay("2027-07-15", yearEnd);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        Status st = db.transaction([&] {
            db.exec("DELETE FROM kechenbd_list");
            for (int task = 1; task <= 50; ++task) {
                const Day begin = yearStart + pick(0, yearEnd - yearStart - 42);
                const Day end = begin + 7 * pick(1, 6) - 1;
                db.exec("INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, parentid)"
                        " VALUES(?1, ?2, ?3, ?4, 0)",
                        task, "任务" + std::to_string(task), dayText(begin) + " 00:00:00", dayText(end) + " 00:00:00");
                auto insert = db.prepare(
                    "INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid)"
                    " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
                for (int row = 1; row <= 100; ++row) {
                    // Another assignment's teacher and subject in a random class slot;
                    // one row in ten a half.
                    const int r = pick(0, m.RenKeNum - 1);
                    const int J = pick(1, m.SlotCount());
                    insert.bindAll(row, m.DayToWeek[m.JieToDay[J]], m.JieToPeriod[J], pick(1, m.MaxBanID),
                                   m.RenkeTea[r], m.RenkeKe[r], pick(0, 9) == 0 ? pick(1, 2) : 0, task);
                    insert.run();
                    insert.reset();
                }
            }
        });
        if (!st) throw std::runtime_error(st.message());
        auto arrays = WorkloadCount::prepare(db, m);
        if (!arrays) throw std::runtime_error(arrays.message());
        out.arrays = std::move(*arrays);
        return out;
    }();
    return p;
}

void recompute(benchmark::State& state, const char* from, const char* to) {
    Prepared& p = prepared();
    Day f = 0, t = 0;
    parseDay(from, f);
    parseDay(to, t);
    const WorkloadCount counter(p.l->m, p.arrays);
    WorkloadFigures last;
    for (auto _ : state) {
        auto figures = counter.recompute(*p.l->db, f, t);
        if (!figures) throw std::runtime_error(figures.message());
        last = std::move(*figures);
        benchmark::DoNotOptimize(last.actual);
    }
    state.counters["teachers"] = static_cast<double>(last.teachers.size());
    state.counters["records"] = static_cast<double>(last.records);
    state.counters["rows_applied"] = last.rowsApplied;
}

void workload_schoolYear(benchmark::State& state) { recompute(state, "2026-09-01", "2027-07-15"); }
void workload_tenYears(benchmark::State& state) { recompute(state, "2020-01-01", "2029-12-31"); }

BENCHMARK(workload_schoolYear)->Unit(benchmark::kMillisecond);
BENCHMARK(workload_tenYears)->Unit(benchmark::kMillisecond);

}  // namespace
