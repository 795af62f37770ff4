// Step 4 on the large sample school, its stored timetable filled from the
// sample's witness: a click on a grid cell with its summary refresh (the
// selection rule answered "确定", the narrow updates of the grid, the list and
// "剩余任课", the teacher's summary, the grid painted), the teacher save with
// every id renumbered (one teacher moved to the top), and GetPyChar over 1,000
// names. Windows run on the offscreen platform.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "bench_samples.h"
#include "common/pinyin.h"
#include "common/prompter.h"
#include "model/editors/teacher_editor.h"
#include "model/editors/ui/remaining_model.h"
#include "model/editors/ui/teacher_grid_tab.h"
#include "model/editors/ui/teacher_list_model.h"
#include "model/editors/ui/teacher_work.h"
#include "model/school_model.h"
#include "sample/sample_school.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/school_rows.h"
#include "ui_base/ini_settings.h"

namespace {

using namespace karvela;
using bench::tempFolder;

// Says "确定" to every question and keeps quiet otherwise.
class YesPrompter : public Prompter {
public:
    void inform(const std::string&, const std::string&, Severity) override {}
    Button ask(const std::string&, const std::string&, const std::vector<Button>& buttons, Button) override {
        return buttons.front();
    }
    std::optional<std::string> askText(const std::string&, const std::string&, const std::string& initial) override {
        return initial;
    }
    std::optional<std::string> chooseFile(const std::string&, const std::string&, bool, const std::string&) override {
        return std::nullopt;
    }
};

// The large sample with its witness as the stored timetable, closed and signed;
// made once, copied for every run that changes it.
const std::string& largeSample() {
    static const std::string path = [] {
        const std::string p = tempFolder() + "/large.kvx";
        auto made = sample::createSampleSchool(p, sample::SampleSize::Large, 1);
        if (!made) throw std::runtime_error(made.message());
        if (!store::uncrypMDB(p)) throw std::runtime_error("cannot open the sample");
        {
            auto db = store::Database::open(p);
            if (!db) throw std::runtime_error(db.message());
            Status st = (*db)->transaction([&] {
                int id = 0;
                for (const auto& l : made->witness)
                    store::insertLesson(**db, {.kechenid = ++id, .theday = l.theday, .thejie = l.thejie,
                                               .theban = l.theban, .thetea = l.thetea, .theke = l.theke,
                                               .ishalf = l.ishalf});
            });
            if (!st) throw std::runtime_error(st.message());
        }
        if (!store::encrypMDB(p)) throw std::runtime_error("cannot sign the sample");
        return p;
    }();
    return path;
}

std::string freshCopy(const std::string& name) {
    const std::string copy = tempFolder() + "/" + name;
    std::filesystem::copy_file(largeSample(), copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

// A click on a full grid cell: the selection rule with the replace question,
// alternating between two teachers, in the real tab over an open data file.
void gridClick_large(benchmark::State& state) {
    YesPrompter prompter;
    session::Session session(prompter, tempFolder());
    if (session.openDataFile(freshCopy("click.kvx")) != session::OpenResult::Opened)
        throw std::runtime_error("the sample did not open");
    ui_base::IniSettings ini;
    auto work = std::make_shared<model::ui::TeacherWork>(session, ini);
    model::ui::TeacherGridTab tab(work);
    tab.resize(1280, 800);
    tab.show();
    tab.enter();
    // The list view and "剩余任课" follow every change too.
    model::ui::TeacherListModel list(work->editor(), model::ui::TeacherListModel::Layout::List);
    model::ui::RemainingModel remaining(work->editor());
    QTableView listView;
    listView.setModel(&list);
    listView.resize(800, 600);
    listView.show();
    QCoreApplication::processEvents();

    const model::TeacherEditor& editor = work->editor();
    // The cell of the first assignment, and two teachers to alternate on it.
    const model::Assignment first = editor.assignments().front();
    const int a = editor.rowOfId(first.tea), b = a == 0 ? 1 : 0;
    int n = 0;
    for (auto _ : state) {
        tab.chooseTeacher(++n % 2 ? b : a, first.ban, first.ke);
        QCoreApplication::processEvents();  // the grid and the list repaint
    }
    state.counters["classes"] = editor.classCount();
    state.counters["teachers"] = editor.rowCount();
    state.counters["assignments"] = static_cast<double>(editor.assignments().size());
}

// The save of step 4 with every teacher id changing, on a school with a full timetable.
void teacherSave_large(benchmark::State& state) {
    YesPrompter prompter;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshCopy("save.kvx");
        if (!store::uncrypMDB(path)) throw std::runtime_error("cannot open the copy");
        auto db = store::Database::open(path);
        if (!db) throw std::runtime_error(db.message());
        model::SchoolModel model;
        model::TeacherEditor editor(prompter);
        editor.load(**db, model);
        editor.moveRow(editor.rowCount() - 1, 0);
        state.ResumeTiming();
        const model::SaveOutcome outcome = editor.btnSaveTeaClick(**db, model);
        if (!outcome) throw std::runtime_error(outcome.message());
        state.counters["teachers"] = editor.rowCount();
        state.counters["lessons"] = static_cast<double>((*db)->rowCount("kechenbd"));
    }
}

// 1,000 names of two or three characters, with a few rare characters among them.
std::vector<std::string> names() {
    const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "欧阳", "吕", "喆", "亓"};
    const char* given[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
                           "娟", "涛", "明", "超", "秀兰", "霞", "平", "刚", "赟", "桂英"};
    std::vector<std::string> out;
    for (int i = 0; out.size() < 1000; ++i) out.push_back(std::string(surnames[i % 14]) + given[(i * 7) % 24]);
    return out;
}

void getPyChar_1000names(benchmark::State& state) {
    const auto list = names();
    for (auto _ : state)
        for (const auto& name : list) benchmark::DoNotOptimize(GetPyChar(name));
}

BENCHMARK(gridClick_large)->Unit(benchmark::kMillisecond);
BENCHMARK(teacherSave_large)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(getPyChar_1000names)->Unit(benchmark::kMillisecond);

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
