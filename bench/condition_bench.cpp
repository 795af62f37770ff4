// The custom condition dialog's save on the large sample school: a counting rule
// over every class and every subject (the largest rule a user can pick, one row
// per class and subject) written again over itself as "编辑" then "确定" does, a
// teacher rule, a subject pair, and the list rebuilt from the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

#include "bench_samples.h"
#include "conditions/condition_editor.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "sample/sample_school.h"
#include "session/session.h"

namespace {

using namespace karvela;
using bench::tempFolder;

// Lets saves run without a user: every question gets its default button, and text or file requests
// get no answer.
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

// The large school is generated only once. Each benchmark then copies it (see Opened), so rules
// saved by one benchmark never reach another.
const std::string& largeSample() {
    static const std::string path = [] {
        const std::string p = tempFolder() + "/conditions-large.kvx";
        auto made = sample::createSampleSchool(p, sample::SampleSize::Large, 1);
        if (!made) throw std::runtime_error(made.message());
        return p;
    }();
    return path;
}

// prompter is declared before session, so it is built first and outlives the session that holds
// it.
struct Opened {
    QuietPrompter prompter;
    session::Session session{prompter, tempFolder()};
    explicit Opened(const std::string& name) {
        const std::string copy = tempFolder() + "/" + name;
        std::filesystem::copy_file(largeSample(), copy, std::filesystem::copy_options::overwrite_existing);
        // Anything other than Opened aborts the benchmark, and the model is loaded only after a
        // successful open.
        if (session.openDataFile(copy) != session::OpenResult::Opened) throw std::runtime_error("no sample");
        model::actLoadTeaDataExecute(*session.db(), session.model());
    }
    // Closes the data file before the session and the prompter are destroyed.
    ~Opened() { session.closeDataFile(); }
};

// A day rule that uses every class id 1..MaxBanID and every subject id 1..KemuOldNum, the largest
// selection the form allows.
conditions::ConditionForm everyClassAndSubject(const model::SchoolModel& m) {
    conditions::ConditionForm f;
    f.kind = conditions::ConditionKind::Day;
    f.weekday = 0;
    f.dayCount = conditions::CountKind::AtMost;
    f.dayNum = 3;
    for (int b = 1; b <= m.MaxBanID; ++b) f.objects.classes.push_back(b);
    for (int k = 1; k <= m.KemuOldNum; ++k) f.objects.subjects.push_back(k);
    return f;
}

void conditionSave_everyClassAndSubject(benchmark::State& state) {
    Opened o("rule.kvx");
    conditions::ConditionEditor editor(o.session);
    conditions::ConditionForm f = everyClassAndSubject(o.session.model());
    // The first save creates the rule. Setting editing to its key makes every timed save overwrite
    // that same rule, so the rule count stays constant.
    auto first = editor.save(f);
    if (!first) throw std::runtime_error(first.message());
    f.editing = *first;
    for (auto _ : state) {
        auto key = editor.save(f);
        if (!key) throw std::runtime_error(key.message());
    }
    // One row per class and subject pair, for example 96 classes × 12 subjects = 1,152 rows.
    state.counters["rows"] = static_cast<double>(f.objects.classes.size() * f.objects.subjects.size());
}

void conditionSave_teachers(benchmark::State& state) {
    Opened o("teachers.kvx");
    conditions::ConditionEditor editor(o.session);
    conditions::ConditionForm f;
    f.kind = conditions::ConditionKind::Period;
    f.placeIndex = 0;
    // A period rule at place 0 that covers every teacher id 1..TeaOldNum.
    for (int t = 1; t <= o.session.model().TeaOldNum; ++t) f.objects.teachers.push_back(t);
    auto first = editor.save(f);
    if (!first) throw std::runtime_error(first.message());
    f.editing = *first;
    for (auto _ : state) {
        auto key = editor.save(f);
        if (!key) throw std::runtime_error(key.message());
    }
    state.counters["teachers"] = static_cast<double>(f.objects.teachers.size());
}

void conditionSave_subjectPair(benchmark::State& state) {
    Opened o("pair.kvx");
    conditions::ConditionEditor editor(o.session);
    conditions::ConditionForm f;
    // A same-day rule for subjects 1 and 2, the smallest case, as a baseline for the saves above.
    f.kind = conditions::ConditionKind::SameDay;
    f.sameDay1 = 1;
    f.sameDay2 = 2;
    auto first = editor.save(f);
    if (!first) throw std::runtime_error(first.message());
    f.editing = *first;
    for (auto _ : state) {
        auto key = editor.save(f);
        if (!key) throw std::runtime_error(key.message());
    }
}

void conditionList_large(benchmark::State& state) {
    Opened o("list.kvx");
    conditions::ConditionEditor editor(o.session);
    // One large rule is saved before timing starts, so the loop times only the list being rebuilt.
    if (!editor.save(everyClassAndSubject(o.session.model()))) throw std::runtime_error("save");
    std::size_t n = 0;
    for (auto _ : state) n = editor.list().size();
    // Taken from the last timed call.
    state.counters["entries"] = static_cast<double>(n);
}

}  // namespace

// All four report in milliseconds.
BENCHMARK(conditionSave_everyClassAndSubject)->Unit(benchmark::kMillisecond);
BENCHMARK(conditionSave_teachers)->Unit(benchmark::kMillisecond);
BENCHMARK(conditionSave_subjectPair)->Unit(benchmark::kMillisecond);
BENCHMARK(conditionList_large)->Unit(benchmark::kMillisecond);
