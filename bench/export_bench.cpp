// Timetable export on the large sample school (96 classes, 417 teachers, 45
// slots), its stored timetable filled from the sample's witness: every class's
// and every teacher's timetable into one saved workbook in each layout and a
// two-table arrangement, and the master timetables in every format. Each run
// builds the workbook and saves it (the save is most of the time).
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench_samples.h"
#include "output/master_export.h"
#include "output/timetable_export.h"
#include "spreadsheet/workbook.h"
#include "timetable/timetable_state.h"

namespace {

using namespace karvela;

struct Loaded {
    timetable::TimetableState s;
    explicit Loaded(bench::StoredLargeTimetable& l) : s(l.m) {
        if (!s.LoadKeChenData(*l.db)) throw std::runtime_error("load");
    }
};

const char* kPapers[] = {"A4", "A4L", "A5", "A42", "A4L2", "A52"};

// Every class and every teacher: range(0) the layout, range(1) the paper (index into kPapers).
void wholeSchool_large(benchmark::State& state) {
    Loaded t(bench::storedLargeTimetable());
    output::TimetableExportOptions o;
    o.layout = static_cast<int>(state.range(0));
    o.paper = kPapers[state.range(1)];
    o.printTimes = true;
    o.teacherCount = true;
    o.pageSetup = true;
    o.schoolName = "第一中学";
    output::TimetableSelection sel;
    for (int b = 1; b <= t.s.classes(); ++b) sel.classes.push_back(b);
    for (int te = 1; te <= t.s.teachers(); ++te) sel.teachers.push_back(te);
    const std::string path = bench::tempFolder() + "/whole-school.xlsx";
    for (auto _ : state) {
        spreadsheet::Workbook book;
        auto summary = output::TimetableExport(t.s, o).build(book, sel);
        if (!summary || !book.saveAs(path)) state.SkipWithError("export failed");
    }
    state.counters["tables"] = sel.count();
}
BENCHMARK(wholeSchool_large)
    ->ArgNames({"layout", "paper"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The masters: range(0) 1 classes / 2 teachers, range(1) the format.
void master_large(benchmark::State& state) {
    Loaded t(bench::storedLargeTimetable());
    output::MasterExportOptions o;
    o.kind = state.range(0) == 1 ? output::MasterKind::Classes : output::MasterKind::Teachers;
    o.format = static_cast<int>(state.range(1));
    o.pageSetup = true;
    const int count = o.kind == output::MasterKind::Classes ? t.s.classes() : t.s.teachers();
    for (int id = 1; id <= count; ++id) o.ids.push_back(id);
    const std::string path = bench::tempFolder() + "/master.xlsx";
    for (auto _ : state) {
        spreadsheet::Workbook book;
        auto summary = output::MasterExport(t.s, o).build(book);
        if (!summary || !book.saveAs(path)) state.SkipWithError("export failed");
    }
}
BENCHMARK(master_large)
    ->ArgNames({"kind", "format"})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Args({2, 1})
    ->Args({2, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
