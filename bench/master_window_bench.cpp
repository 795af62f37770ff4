// The master timetable "总课程表" on the large sample school (96 classes, 45
// slots), its stored timetable the sample's witness, drawn by the real grid on
// the offscreen platform into a 1600x1000 view: building the grid (rows from the
// working state, measures, the view rendered), redrawing every row (an option
// changed, undo) and redrawing one row (after an edit in that class).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <stdexcept>

#include "bench_samples.h"
#include "timetable/master_view.h"
#include "timetable/timetable_state.h"
#include "timetable/ui/master_grid.h"

namespace {

using namespace karvela;
using timetable::ui::MasterGrid;

struct LoadedState {
    timetable::TimetableState s;
    LoadedState() : s(bench::storedLargeTimetable().m) {
        if (!s.LoadKeChenData(*bench::storedLargeTimetable().db)) throw std::runtime_error("the timetable did not load");
    }
};

LoadedState& loaded() {
    static LoadedState l;
    return l;
}

const QRect kView(0, 0, 1600, 1000);

void render(MasterGrid& g, QImage& image, const QRegion& region) {
    QPainter p(&image);
    g.render(&p, QPoint(), region);
}

void buildMasterGrid_large(benchmark::State& state) {
    auto& s = loaded().s;
    QImage image(kView.size(), QImage::Format_ARGB32_Premultiplied);
    const timetable::MasterOptions o;
    const timetable::HighlightColours h;
    for (auto _ : state) {
        MasterGrid g;
        g.setModel(&s.model());
        g.setRows(timetable::masterTimetable(s, o, h));
        g.fitTo(kView.width());
        render(g, image, kView);
    }
    state.counters["classes"] = s.classes();
    state.counters["slots"] = s.S();
}

void redrawAllRows_large(benchmark::State& state) {
    auto& s = loaded().s;
    QImage image(kView.size(), QImage::Format_ARGB32_Premultiplied);
    timetable::MasterOptions o;
    const timetable::HighlightColours h;
    MasterGrid g;
    g.setModel(&s.model());
    g.setRows(timetable::masterTimetable(s, o, h));
    g.fitTo(kView.width());
    for (auto _ : state) {
        o.showTeacher = !o.showTeacher;
        g.setRows(timetable::masterTimetable(s, o, h));
        render(g, image, kView);
    }
}

void redrawOneRow_large(benchmark::State& state) {
    auto& s = loaded().s;
    QImage image(kView.size(), QImage::Format_ARGB32_Premultiplied);
    const timetable::MasterOptions o;
    const timetable::HighlightColours h;
    MasterGrid g;
    g.setModel(&s.model());
    g.setRows(timetable::masterTimetable(s, o, h));
    g.fitTo(kView.width());
    int b = 0;
    for (auto _ : state) {
        b = b % 20 + 1;  // the rows in view
        g.setRow(timetable::ReShowKbAll_B(s, b, o, h));
        QRect row = g.nameRect(b);
        for (int J = 1; J <= s.S(); ++J) row |= g.cellRect(b, J);
        render(g, image, QRegion(row & kView));
    }
}

BENCHMARK(buildMasterGrid_large)->Unit(benchmark::kMillisecond);
BENCHMARK(redrawAllRows_large)->Unit(benchmark::kMillisecond);
BENCHMARK(redrawOneRow_large)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
