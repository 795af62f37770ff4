// Step 6 on the large sample school (96 classes, 417 teachers, 45 slots), its
// stored timetable filled from the sample's witness, in the real tab on the
// offscreen platform: drawing the grid after a view switch (the view built, its
// chips, the check window and the side column, then the grid rendered into an
// image), and entering the tab (the teacher data, LoadKeChenData, the pickers
// and the first class view drawn).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <memory>
#include <stdexcept>

#include "bench_samples.h"
#include "common/prompter.h"
#include "sample/sample_school.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/school_rows.h"
#include "timetable/ui/timetable_tab.h"
#include "ui_base/ini_settings.h"

namespace {

using namespace karvela;
using bench::tempFolder;

class QuietPrompter : public Prompter {
public:
    void inform(const std::string&, const std::string&, Severity) override {}
    Button ask(const std::string&, const std::string&, const std::vector<Button>&, Button d) override { return d; }
    std::optional<std::string> askText(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFile(const std::string&, const std::string&, bool, const std::string&) override {
        return std::nullopt;
    }
};

// The large sample with its witness stored, two full lessons of every class
// left out (every class view has chips); closed and signed.
const std::string& largeSample() {
    static const std::string path = [] {
        const std::string p = tempFolder() + "/large-tab.kvx";
        auto made = sample::createSampleSchool(p, sample::SampleSize::Large, 1);
        if (!made) throw std::runtime_error(made.message());
        if (!store::uncrypMDB(p)) throw std::runtime_error("cannot open the sample");
        {
            auto db = store::Database::open(p);
            if (!db) throw std::runtime_error(db.message());
            Status st = (*db)->transaction([&] {
                int id = 0;
                std::vector<int> leftOut(made->classes + 1, 0);
                for (const auto& l : made->witness) {
                    if (l.ishalf == 0 && l.theban >= 1 && l.theban <= made->classes && leftOut[l.theban] < 2) {
                        ++leftOut[l.theban];
                        continue;
                    }
                    store::insertLesson(**db, {.kechenid = ++id, .theday = l.theday, .thejie = l.thejie,
                                               .theban = l.theban, .thetea = l.thetea, .theke = l.theke,
                                               .ishalf = l.ishalf});
                }
            });
            if (!st) throw std::runtime_error(st.message());
        }
        if (!store::encrypMDB(p)) throw std::runtime_error("cannot sign the sample");
        return p;
    }();
    return path;
}

struct OpenTab {
    QuietPrompter prompter;
    session::Session session{prompter, tempFolder()};
    ui_base::IniSettings ini;
    std::unique_ptr<timetable::ui::TimetableTab> tab;
    OpenTab() {
        if (session.openDataFile(largeSample()) != session::OpenResult::Opened)
            throw std::runtime_error("the sample did not open");
        tab = std::make_unique<timetable::ui::TimetableTab>(session, ini);
        tab->resize(1600, 1000);
        tab->show();
        QCoreApplication::processEvents();
    }
};

// The grid as the screen would show it.
void render(timetable::ui::KbGrid* grid, QImage& image) {
    QPainter p(&image);
    grid->render(&p);
}

// A different class each time, every other time a teacher: the view, chips,
// check, side column, then the grid rendered.
void drawAfterSwitch_large(benchmark::State& state) {
    OpenTab o;
    o.tab->enter();
    const auto* s = o.tab->state();
    if (!s || !s->loaded()) throw std::runtime_error("the timetable did not load");
    QImage image(o.tab->grid()->size(), QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    for (auto _ : state) {
        ++n;
        if (n % 2) o.tab->showClass(1 + (n / 2) % s->classes());
        else o.tab->showTeacher(1 + (n * 7) % s->teachers());
        render(o.tab->grid(), image);
    }
    state.counters["classes"] = s->classes();
    state.counters["teachers"] = s->teachers();
    state.counters["slots"] = s->S();
    o.tab->leave();
}

// Entering the tab, up to the first class view rendered.
void enterTab_large(benchmark::State& state) {
    OpenTab o;
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        o.tab->enter();
        render(o.tab->grid(), image);
        state.PauseTiming();
        o.tab->leave();
        state.ResumeTiming();
    }
}

BENCHMARK(drawAfterSwitch_large)->Unit(benchmark::kMillisecond);
BENCHMARK(enterTab_large)->Unit(benchmark::kMillisecond);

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
