// The master timetable read back in on the large sample school (96 classes, 45
// slots): its import template filled in every slot of every class (ten subjects,
// 120 new teachers, no teacher in two classes at once), saved as .xlsx; each run
// reads the sheet, checks it and writes it into a fresh copy of the data file
// in one transaction. The copy is made outside the timing.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench_samples.h"
#include "import/master_timetable_import.h"
#include "output/master_export.h"
#include "output/timetable_export.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "store/database.h"
#include "timetable/timetable_state.h"

namespace {

using namespace karvela;

// The filled sheet, written once.
const std::string& filledSheet() {
    static const std::string path = [] {
        auto& l = bench::storedLargeTimetable();
        timetable::TimetableState s(l.m);
        if (!s.LoadKeChenData(*l.db)) throw std::runtime_error("load");
        output::MasterExportOptions o;
        o.templateMode = true;
        spreadsheet::Workbook book;
        if (!output::MasterExport(s, o).build(book)) throw std::runtime_error("template");
        auto& ws = book.sheet(0);
        const int N = l.m.PeriodsPerDay();
        const auto entries = output::dayEntries(l.m);
        const int perDay = static_cast<int>(entries.size());
        // Template layout: the class rows from 6; per day its periods and public periods.
        for (int b = 1; b <= l.m.MaxBanID; ++b) {
            const int row = 6 + 2 * (b - 1);
            for (int d = 1; d <= l.m.theDay; ++d)
                for (int e = 0; e < perDay; ++e) {
                if (entries[static_cast<std::size_t>(e)].isPublic) continue;
                const int J = (d - 1) * N + entries[static_cast<std::size_t>(e)].index;
                const int column = 2 + (d - 1) * perDay + e;
                const int k = (J + b) % 10;
                ws.cell(row, column).setText("科" + std::to_string(k));
                ws.cell(row + 1, column).setText("师" + std::to_string((b - 1) / 8) + "-" + std::to_string(k));
            }
        }
        const std::string p = bench::tempFolder() + "/master-filled.xlsx";
        if (!book.saveAs(p)) throw std::runtime_error("save");
        return p;
    }();
    return path;
}

void checkAndWrite_large(benchmark::State& state) {
    auto& l = bench::storedLargeTimetable();
    const std::string& sheetPath = filledSheet();
    const std::string copyPath = bench::tempFolder() + "/master-import.kvx";
    int lessons = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(copyPath.c_str());
        auto copy = store::Database::open(copyPath, store::Database::Mode::ReadWriteCreate);
        if (!copy || !l.db->copyInto(**copy)) {
            state.SkipWithError("copy failed");
            break;
        }
        state.ResumeTiming();
        auto sheet = spreadsheet::readFirstSheet(sheetPath);
        if (!sheet) {
            state.SkipWithError(sheet.message().c_str());
            break;
        }
        import::MasterTimetableImport master(**copy);
        if (!master.check(*sheet)) {
            state.SkipWithError(master.problems().front().c_str());
            break;
        }
        if (!master.write()) {
            state.SkipWithError("write failed");
            break;
        }
        lessons = master.counts().lessons;
    }
    state.counters["lessons"] = lessons;
}
BENCHMARK(checkAndWrite_large)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
