// karvela-cli invigilate: exam-invigilation plans of a data file. Lists,
// creates (optionally with the sample plan), clones, renames and deletes plans;
// changes a plan's rules and presets, arranges it with a seed and saves it;
// shows a plan and checks it independently of the arrangement's score.
// A refusal (unknown plan or teacher, a run's refusal) exits 2 and writes
// nothing; --check exits 1 when it finds a breach.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "invigilation/arrangement.h"
#include "invigilation/plan_check.h"
#include "invigilation/plan_store.h"
#include "invigilation/plan_texts.h"
#include "invigilation/preset_sheet.h"
#include "invigilation/sample_plan.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"

namespace karvela::cli {
namespace {

using namespace invigilation;

// Shown by usage() for every command-line refusal; each line is one mode, and the checks in
// runInvigilate refuse any mix the lines do not allow.
const char* kUsage =
    "usage: karvela-cli invigilate FILE --list [--json]\n"
    "       karvela-cli invigilate FILE --new NAME [--sample] [--json]\n"
    "       karvela-cli invigilate FILE (--clone P | --rename P NAME | --delete P) [--json]\n"
    "       karvela-cli invigilate FILE --plan P [--rules R0,...,R8] [--preset TEACHER=N]... "
    "[--arrange [--seed N]] [--dry-run] [--json]\n"
    "       karvela-cli invigilate FILE --plan P (--show | --check) [--json]\n"
    "       karvela-cli invigilate FILE --plan P --presets-template OUT.xlsx\n"
    "       karvela-cli invigilate FILE --plan P --import-presets SHEET [--dry-run] [--json]";

int usage(const std::string& why = {}) { return usageError(kUsage, why); }

// Sends the message to stderr and, with --json, also prints it as {"error": ...} on stdout, so a
// script reading only stdout still sees why nothing was done. Every caller returns its
// kExitBadInput.
int refused(const std::string& message, bool json) {
    std::fprintf(stderr, "%s\n", message.c_str());
    if (json) std::printf("%s\n", JsonObject().add("error", message).str().c_str());
    return kExitBadInput;
}

// Out-of-range ids give an empty string rather than reading past the name list, so a plan that
// points past the model's grades, subjects or teachers prints a blank name.
std::string nameAt(const std::vector<std::string>& names, int id) {
    return id >= 0 && id < static_cast<int>(names.size()) ? names[id] : std::string();
}

// Needs exactly nine comma-separated values. R0 may be 0 to 5 and R1 to R8 only 0 or 1; for
// example "3,1,0,0,1,1,0,0,1" gives rules {3,1,0,0,1,1,0,0,1}.
Result<std::array<int, 9>> parseRules(const std::string& text) {
    std::array<int, 9> rules{};
    std::size_t begin = 0;
    for (int i = 0; i < 9; ++i) {
        const std::size_t comma = text.find(',', begin);
        // The first eight items must each end at a comma and the ninth must not: "1,2" is refused
        // at i = 1 because no comma follows, and ten values are refused at i = 8 because a comma
        // still follows.
        if ((comma == std::string::npos) != (i == 8)) return refuse("--rules: give nine values R0,...,R8");
        const std::string item = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        auto v = parseNumber("--rules", item, 0, i == 0 ? 5 : 1);
        if (!v) return Refusal{v.message()};
        rules[i] = static_cast<int>(*v);
        // After the ninth item comma is npos, so begin wraps to 0, but the loop ends before it is
        // used.
        begin = comma + 1;
    }
    return rules;
}

// A teacher by name or id.
int teacherOf(const model::SchoolModel& m, const std::string& text) {
    // A name match is tried first, so a teacher whose name is all digits is found by name, and
    // among duplicate names the lowest id wins. Only then is the text read as an id from 1 to
    // TeaOldNum.
    for (int t = 1; t <= m.TeaOldNum; ++t)
        if (m.TeaName[t] == text) return t;
    auto id = parseNumber("teacher", text, 1, m.TeaOldNum);
    // 0 means "not found" to callers; parseNumber's own message is dropped here.
    return id ? static_cast<int>(*id) : 0;
}

std::string intList(const std::vector<int>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s + "]";
}

// One JSON object per stored plan, in the order store.list() returned them.
std::string listJson(const std::vector<PlanListRow>& rows) {
    std::string s = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        JsonObject o;
        o.add("id", rows[i].id).add("name", rows[i].name).add("created", rows[i].created).add("changed",
                                                                                              rows[i].changed);
        s += (i ? "," : "") + o.str();
    }
    return s + "]";
}

// The four breach counts, keyed by kind; room conflicts and empty positions are reported beside it
// by the callers.
std::string breachesJson(const PlanFindings& f) {
    JsonObject b;
    b.add("time_clash", f.timeClash).add("avoidance", f.avoidance).add("preset", f.preset).add("half_day", f.halfDay);
    return b.str();
}

// Builds each JSON array as text. Exams are listed for every grade and subject that has one. Cells
// follow examOrder per grade, and teachers are listed by id with their preset and the count from
// counts().
std::string showJson(const InvigilationPlan& p, const model::SchoolModel& m) {
    JsonObject o;
    o.add("id", p.id).add("name", p.name).addRaw("rules", intList(std::vector<int>(p.rules.begin(), p.rules.end())));
    std::string exams = "[", rooms = "[", needs = "[", cells = "[", teachers = "[";
    for (int g = 1; g <= p.grades(); ++g)
        for (int k = 1; k <= p.subjects(); ++k) {
            const Exam& e = p.exam(g, k);
            if (!e.has) continue;
            JsonObject x;
            x.add("grade", nameAt(m.JiName, g)).add("subject", nameAt(m.KemuName, k)).add("date", dateText(e.date));
            x.add("from", timeText(e.from)).add("to", timeText(e.to));
            // Exams without e.has are skipped, so the comma test asks whether the array holds more
            // than "[" rather than looking at the loop index; needs and cells do the same.
            exams += (exams.size() > 1 ? "," : "") + x.str();
        }
    for (int r = 1; r <= p.roomCount(); ++r) {
        JsonObject x;
        x.add("name", p.room(r).name).add("default", p.room(r).defaultNeed);
        rooms += (r > 1 ? "," : "") + x.str();
    }
    for (int r = 1; r <= p.roomCount(); ++r)
        for (int g = 1; g <= p.grades(); ++g) {
            if (p.need(g, r) < 1) continue;
            JsonObject x;
            x.add("grade", nameAt(m.JiName, g)).add("room", p.room(r).name).add("count", p.need(g, r));
            needs += (needs.size() > 1 ? "," : "") + x.str();
        }
    for (int g = 1; g <= p.grades(); ++g)
        for (int k : p.examOrder(g))
            for (int r = 1; r <= p.roomCount(); ++r) {
                if (!p.isCell(g, k, r)) continue;
                const Positions pos = p.positions(g, k, r);
                std::string names = "[";
                // A marked cell lists no teachers and reports marked: true. Otherwise it lists
                // need(g, r) entries: a name for a positive id and null for an unfilled position.
                if (pos[0] != kMarked)
                    for (int i = 0; i < p.need(g, r); ++i)
                        names += std::string(i ? "," : "") + (pos[i] > 0 ? jsonString(nameAt(m.TeaName, pos[i])) : "null");
                names += "]";
                JsonObject x;
                x.add("grade", nameAt(m.JiName, g)).add("subject", nameAt(m.KemuName, k)).add("room", p.room(r).name);
                x.add("marked", pos[0] == kMarked).addRaw("teachers", names);
                cells += (cells.size() > 1 ? "," : "") + x.str();
            }
    const std::vector<int> counts = p.counts();
    for (int t = 1; t <= p.teachers(); ++t) {
        JsonObject x;
        x.add("name", nameAt(m.TeaName, t)).add("preset", p.preset[t]).add("count", counts[t]);
        teachers += (t > 1 ? "," : "") + x.str();
    }
    o.addRaw("exams", exams + "]").addRaw("rooms", rooms + "]").addRaw("needs", needs + "]");
    o.addRaw("cells", cells + "]").addRaw("teachers", teachers + "]");
    // The same error text that printShow prints at its end.
    o.add("errors", TestRoomErr(p, m).text);
    return o.str();
}

// Text form of --show: one header line per exam, then one line per room that is a cell of that
// exam.
void printShow(const InvigilationPlan& p, const model::SchoolModel& m) {
    std::printf("%d\t%s\n", p.id, p.name.c_str());
    for (int g = 1; g <= p.grades(); ++g)
        for (int k : p.examOrder(g)) {
            const Exam& e = p.exam(g, k);
            std::printf("%s %s %s %s～%s\n", nameAt(m.JiName, g).c_str(), nameAt(m.KemuName, k).c_str(),
                        dateText(e.date).c_str(), timeText(e.from).c_str(), timeText(e.to).c_str());
            for (int r = 1; r <= p.roomCount(); ++r) {
                if (!p.isCell(g, k, r)) continue;
                std::string text = cellText(p, m, g, k, r);
                // A cell's text may span lines; newlines become spaces so that each room stays on
                // one output line.
                std::replace(text.begin(), text.end(), '\n', ' ');
                std::printf("  %s: %s\n", p.room(r).name.c_str(), text.c_str());
            }
        }
    const std::string errors = TestRoomErr(p, m).text;
    if (!errors.empty()) std::printf("%s", errors.c_str());
}

// Runs one mode per call. It checks the command line fully before opening anything, opens a
// snapshot for read-only modes, and opens the file for writing otherwise. Every exit after the
// open goes through finish.
int runInvigilate(const Args& rawArgs) {
    // --preset may be given many times; the others once.
    std::vector<std::string> presetTexts, rest;
    for (std::size_t i = 0; i < rawArgs.all().size(); ++i) {
        const std::string& a = rawArgs.all()[i];
        if (a == "--preset") {
            // A trailing "--preset" with nothing after it is refused here, because Args never sees
            // --preset.
            if (i + 1 >= rawArgs.all().size()) return usage("--preset needs TEACHER=N");
            presetTexts.push_back(rawArgs.all()[++i]);
        } else if (a.rfind("--preset=", 0) == 0) {
            // 9 is the length of "--preset=", so "--preset=Li=3" yields "Li=3".
            presetTexts.push_back(a.substr(9));
        } else {
            rest.push_back(a);
        }
    }
    const Args args(rest);
    const std::vector<std::string> withValue = {"--new",   "--clone", "--rename", "--delete", "--plan", "--rules",
                                                "--seed", "--presets-template", "--import-presets"};
    if (Status st = args.checkOptions(withValue, {"--list", "--sample", "--arrange", "--dry-run", "--json", "--show",
                                                  "--check"});
        !st)
        return usage(st.message());
    // The first word is the data file; only --rename takes a second word, the new name.
    const auto words = args.positional(withValue);
    if (words.empty()) return usage();
    const std::string path = absolutePath(words[0]);
    const bool json = args.has("--json");
    // Counts the modes given. Anything but exactly one, including none, is refused.
    int modes = 0;
    for (const char* o : {"--new", "--clone", "--rename", "--delete", "--plan"}) modes += args.value(o) ? 1 : 0;
    modes += args.has("--list") ? 1 : 0;
    if (modes != 1) return usage("give exactly one of --list, --new, --clone, --rename, --delete, --plan");
    const bool onPlan = args.value("--plan").has_value();
    const bool show = args.has("--show"), check = args.has("--check");
    if (words.size() != (args.value("--rename") ? 2u : 1u))
        return usage(args.value("--rename") ? "--rename P takes the new NAME" : "unexpected word \"" + words.back() + "\"");
    if (args.has("--sample") && !args.value("--new")) return usage("--sample belongs to --new");
    const auto templateOut = args.value("--presets-template");
    const auto presetSheet = args.value("--import-presets");
    for (const char* o : {"--rules", "--seed", "--presets-template", "--import-presets"})
        if (args.value(o) && !onPlan) return usage(std::string(o) + " belongs to --plan");
    for (const char* o : {"--arrange", "--dry-run", "--show", "--check"})
        if (args.has(o) && !onPlan) return usage(std::string(o) + " belongs to --plan");
    if (!presetTexts.empty() && !onPlan) return usage("--preset belongs to --plan");
    if (args.value("--seed") && !args.has("--arrange")) return usage("--seed belongs to --arrange");
    // Any of these makes the run a change to the plan, which --show, --check and the preset
    // template/import modes refuse.
    const bool changes = args.value("--rules") || !presetTexts.empty() || args.has("--arrange");
    if ((show || check) && (changes || args.has("--dry-run") || (show && check)))
        return usage("--show and --check stand alone");
    if ((templateOut || presetSheet) && (changes || show || check || (templateOut && presetSheet)))
        return usage("--presets-template and --import-presets stand alone");
    if (templateOut && args.has("--dry-run")) return usage("--dry-run does not go with --presets-template");
    std::optional<std::array<int, 9>> rules;
    // Rules and seed are parsed before the file is opened, so a malformed value never touches the
    // data file.
    if (auto r = args.value("--rules")) {
        auto parsed = parseRules(*r);
        if (!parsed) return usage(parsed.message());
        rules = *parsed;
    }
    std::optional<uint64_t> seed;
    if (auto s = args.value("--seed")) {
        auto n = parseNumber("--seed", *s, 0, kMaxSeed);
        if (!n) return usage(n.message());
        seed = static_cast<uint64_t>(*n);
    }
    if (!requireDataFilePath(path)) return kExitBadInput;

    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    // Checked before the data file is opened, so a missing sheet exits without loading anything.
    if (presetSheet && !store::fileExists(absolutePath(*presetSheet))) {
        std::fprintf(stderr, "文件 \"%s\" 不存在\n", absolutePath(*presetSheet).c_str());
        return kExitBadInput;
    }
    // These modes open a read-only snapshot. --dry-run may still change the plan in memory, but
    // nothing is ever saved.
    const bool readOnly = args.has("--list") || show || check || args.has("--dry-run") || templateOut;
    if (readOnly) {
        if (session.openSnapshot(path) != session::OpenResult::Opened) return kExitBadInput;
    } else {
        if (session.loadDataFile(path).empty()) return kExitBadInput;
    }
    // Closes the data file and passes the exit code through; every return after the open uses it.
    auto finish = [&](int code) {
        session.closeDataFile();
        return code;
    };
    // Only a writable open is checked with canModify. A refusal is reported like any other, in
    // JSON too when asked.
    if (!readOnly)
        if (Status st = session.canModify(); !st) return finish(refused(st.message(), json));
    try {
        auto& db = *session.db();
        model::SchoolModel& m = session.model();
        // Fills the model from the database before any plan is built or loaded. The plan sizes
        // used by --new and the names printed later come from it.
        model::actLoadTeaDataExecute(db, m);
        PlanStore store(db);
        if (args.has("--list")) {
            const auto rows = store.list();
            if (json)
                std::printf("%s\n", JsonObject().addRaw("plans", listJson(rows)).str().c_str());
            else
                for (const auto& r : rows)
                    std::printf("%d\t%s\t%s\t%s\n", r.id, r.name.c_str(), r.created.c_str(), r.changed.c_str());
            return finish(kExitOk);
        }
        // --sample builds the sample plan dated today; otherwise an empty plan sized by the
        // model's grades, subjects and teachers.
        if (auto name = args.value("--new")) {
            InvigilationPlan plan = args.has("--sample") ? buildSamplePlan(m, today())
                                                         : InvigilationPlan(m.MaxJiID, m.KemuOldNum, m.TeaOldNum);
            // The empty name is refused only after the plan is built, but before anything is
            // saved.
            if (name->empty()) return finish(refused("监考表名称不能为空", json));
            if (Status st = store.save(plan, *name, today()); !st) return finish(refused(st.message(), json));
            if (json)
                std::printf("%s\n", JsonObject()
                                        .add("id", plan.id)
                                        .add("name", plan.name)
                                        .add("exams", plan.examCount())
                                        .add("rooms", plan.roomCount())
                                        .add("positions", plan.positionCount())
                                        .str()
                                        .c_str());
            else
                std::printf("%d\t%s\n", plan.id, plan.name.c_str());
            return finish(kExitOk);
        }
        // The option that names the existing plan; store.find turns its text into an id or a
        // refusal that ends the run unchanged.
        const char* which = args.value("--clone") ? "--clone" : args.value("--rename") ? "--rename"
                            : args.value("--delete")                                   ? "--delete"
                                                                                        : "--plan";
        auto id = store.find(*args.value(which));
        if (!id) return finish(refused(id.message(), json));
        if (args.value("--clone")) {
            // The new plan's id is printed, with the source id too in JSON.
            auto n = store.clone(*id, today());
            if (!n) return finish(refused(n.message(), json));
            if (json)
                std::printf("%s\n", JsonObject().add("id", *n).add("source", *id).str().c_str());
            else
                std::printf("%d\n", *n);
            return finish(kExitOk);
        }
        if (args.value("--rename")) {
            if (Status st = store.rename(*id, words[1]); !st) return finish(refused(st.message(), json));
            if (json) std::printf("%s\n", JsonObject().add("id", *id).add("name", words[1]).str().c_str());
            return finish(kExitOk);
        }
        if (args.value("--delete")) {
            if (Status st = store.remove(*id); !st) return finish(refused(st.message(), json));
            if (json) std::printf("%s\n", JsonObject().add("deleted", *id).str().c_str());
            return finish(kExitOk);
        }
        // Loads the plan against the current model; the remaining modes (show, template, import,
        // check, change) all work on this copy.
        auto loaded = store.load(m, *id);
        if (!loaded) return finish(refused(loaded.message(), json));
        InvigilationPlan plan = std::move(*loaded);
        if (show) {
            if (json)
                std::printf("%s\n", showJson(plan, m).c_str());
            else
                printShow(plan, m);
            return finish(kExitOk);
        }
        if (templateOut) {
            spreadsheet::Workbook book;
            writePresetTemplate(book, plan, m);
            // withXlsxExtension decides the final name; that path is what gets saved and printed.
            const std::string out = spreadsheet::withXlsxExtension(absolutePath(*templateOut));
            if (Status st = book.saveAs(out); !st) return finish(refused("无法正常导出。" + st.message(), json));
            std::printf("%s\n", out.c_str());
            return finish(kExitOk);
        }
        if (presetSheet) {
            auto sheet = spreadsheet::readFirstSheet(absolutePath(*presetSheet));
            if (!sheet) return finish(refused("导入Excel程序出错：" + sheet.message(), json));
            // The plan is saved only when at least one row matched and --dry-run is absent. A
            // sheet with no matches, or a dry run, still prints the result and exits kExitOk.
            const PresetImport r = importPresets(plan, m, *sheet);
            if (r.matched > 0 && !args.has("--dry-run"))
                if (Status st = store.save(plan, "", today()); !st) return finish(refused(st.message(), json));
            if (json) {
                JsonObject o;
                o.add("plan", plan.id).add("matched", r.matched).add("bad", r.bad).add("mismatched", r.mismatched);
                o.add("message", r.message);
                std::printf("%s\n", o.str().c_str());
            } else {
                std::printf("%s\n", r.message.c_str());
            }
            return finish(kExitOk);
        }
        // The exit code depends only on breaches(): room conflicts and empty positions are
        // reported but still give kExitOk.
        if (check) {
            const PlanFindings f = checkPlan(plan, m);
            if (json) {
                std::string lines = "[";
                for (std::size_t i = 0; i < f.lines.size(); ++i) lines += (i ? "," : "") + jsonString(f.lines[i]);
                JsonObject o;
                o.add("plan", plan.id).addRaw("breaches", breachesJson(f)).add("room_conflicts", f.roomConflicts);
                o.add("empty", f.emptyPositions).addRaw("findings", lines + "]");
                std::printf("%s\n", o.str().c_str());
            } else {
                for (const auto& l : f.lines) std::printf("%s\n", l.c_str());
                std::printf("breaches %d, room conflicts %d, empty positions %d\n", f.breaches(), f.roomConflicts,
                            f.emptyPositions);
            }
            return finish(f.breaches() > 0 ? kExitFailed : kExitOk);
        }
        // Changes, then the run, then the save.
        if (rules) plan.rules = *rules;
        // Presets are applied in the order given, so a repeated teacher keeps the last value.
        for (const std::string& text : presetTexts) {
            // Splits at the last '=', so a teacher name containing '=' still works: "A=B=3" sets
            // teacher "A=B" to 3.
            const std::size_t eq = text.rfind('=');
            if (eq == std::string::npos) return finish(usage("--preset: \"" + text + "\" is not TEACHER=N"));
            const int t = teacherOf(m, text.substr(0, eq));
            if (t == 0) return finish(refused("没有找到教师“" + text.substr(0, eq) + "”", json));
            // N may be -1 to 1,000,000. A bad number exits through finish(usage(...)), so the file
            // is closed.
            auto n = parseNumber("--preset", text.substr(eq + 1), -1, 1'000'000);
            if (!n) return finish(usage(n.message()));
            plan.preset[t] = static_cast<int>(*n);
        }
        // The timer covers the arrange call only; it stops before the save.
        const auto started = std::chrono::steady_clock::now();
        std::optional<ArrangeResult> run;
        if (args.has("--arrange")) {
            // Without --seed, the clock count masked with kMaxSeed is used. The seed is reported
            // so the same arrangement can be repeated with --seed.
            const uint64_t s = seed.value_or(static_cast<uint64_t>(
                std::chrono::system_clock::now().time_since_epoch().count() & static_cast<int64_t>(kMaxSeed)));
            auto r = arrange(plan, m, s);
            if (!r) return finish(refused(r.message(), json));
            run = *r;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        // The plan is saved unless --dry-run, even when only rules or presets changed or nothing
        // changed at all.
        if (!args.has("--dry-run"))
            if (Status st = store.save(plan, "", today()); !st) return finish(refused(st.message(), json));
        const PlanFindings f = checkPlan(plan, m);
        const std::vector<int> counts = plan.counts();
        // Teachers with isPai of 1 or preset 0 are left out. minCount stays -1 until a teacher
        // counts, and is reported as 0 when none does; counts 3 and 5 give min 3, max 5.
        int minCount = -1, maxCount = 0;
        for (int t = 1; t <= plan.teachers(); ++t) {
            if (plan.isPai[t] == 1 || plan.preset[t] == 0) continue;
            minCount = minCount < 0 ? counts[t] : std::min(minCount, counts[t]);
            maxCount = std::max(maxCount, counts[t]);
        }
        int cellCount = 0;
        for (int g = 1; g <= plan.grades(); ++g)
            for (int k = 1; k <= plan.subjects(); ++k)
                for (int r = 1; r <= plan.roomCount(); ++r) cellCount += plan.isCell(g, k, r) ? 1 : 0;
        // avg is positions per available teacher, or 0 when no teacher is available, which avoids
        // dividing by zero.
        const int positions = plan.positionCount(), available = plan.availableTeachers();
        const int filled = plan.totalGiven();
        if (json) {
            JsonObject o;
            o.add("plan", plan.id);
            if (run)
                o.add("seed", static_cast<int64_t>(run->seed));
            else
                o.addNull("seed");
            o.add("exams", plan.examCount()).add("rooms", plan.roomCount()).add("cells", cellCount);
            o.add("positions", positions).add("filled", filled).add("empty", f.emptyPositions);
            o.add("available", available).addNumber("avg", available > 0 ? double(positions) / available : 0.0);
            o.add("min_count", std::max(minCount, 0)).add("max_count", maxCount);
            o.add("room_conflicts", f.roomConflicts).addRaw("breaches", breachesJson(f)).addNumber("ms", ms);
            std::printf("%s\n", o.str().c_str());
        } else {
            std::printf("plan %d: %d of %d positions filled, %d empty, %d room conflicts, %d breaches%s\n", plan.id,
                        filled, positions, f.emptyPositions, f.roomConflicts, f.breaches(),
                        run ? (", seed " + std::to_string(run->seed)).c_str() : "");
        }
        // Only an arrange run prints this; TestRoomErr's pairs choose between the two messages.
        if (run)
            std::fprintf(stderr, "%s\n", TestRoomErr(plan, m).pairs > 0 ? kArrangedWithConflicts : kArranged);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return finish(kExitFailed);
    }
    return finish(kExitOk);
}

CommandRegistration invigilateCommand({"invigilate", "invigilate FILE --list|--new|--clone|--rename|--delete|--plan ...",
                                       "exam-invigilation plans: list, create, arrange with a seed, show, check",
                                       runInvigilate});

}  // namespace
}  // namespace karvela::cli
