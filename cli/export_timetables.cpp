// The timetable kinds of karvela-cli export: `--what class|teacher|room` writes
// one table per chosen class, teacher or shared room, `--what master-class|
// master-teacher` the master timetable on one sheet, with the builders and the
// options of the export dialogs. Defaults come from the file's PrintSetting row;
// the page is always set up (there is no printer to ask about) and the school
// name stands as text at A3 (there is no window to paint it). Every option is
// checked before anything is written (exit 2); the data file is only read.
// `--task ID` exports a substitution task's own state, `--date D` the timetable
// in force that day, instead of the stored timetable.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/data_transfer.h"
#include "cli/json.h"
#include "cli/temp_options.h"
#include "common/text.h"
#include "model/editors/subject_colours.h"
#include "model/school_loader.h"
#include "output/master_export.h"
#include "output/print_settings.h"
#include "output/timetable_export.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"
#include "timetable/timetable_state.h"
#include "timetable/timetable_view.h"

namespace karvela::cli {
namespace {

using output::TableKind;

// The five kinds: Class, Teacher and Room are built by TimetableExport, the two master kinds by
// MasterExport.
enum class What { Class, Teacher, Room, MasterClass, MasterTeacher };

// The --what value echoed in the JSON summary.
const char* whatName(What w) {
    switch (w) {
        case What::Class: return "class";
        case What::Teacher: return "teacher";
        case What::Room: return "room";
        case What::MasterClass: return "master-class";
        case What::MasterTeacher: return "master-teacher";
    }
    return "";
}

// Reports a refused input on stderr and gives exit 2.
int badInput(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return kExitBadInput;
}

// "all" or "3,5,7": every id must be one of `known`, none twice.
Result<std::vector<int>> parseIds(const std::optional<std::string>& text, const std::vector<int>& known,
                                  const std::string& noun) {
    // No --ids or "all" gives every known id in the order of `known`. Otherwise items are split on
    // commas, and because the loop runs while start <= size, an empty item anywhere ("", "3,",
    // "3,,5") reaches parseNumber and is refused. For "3,5": item "3" ends at 1 and start becomes
    // 2; find then gives npos, so comma is 3 and the item is "5"; start 4 ends the loop.
    if (!text || *text == "all") return known;
    std::vector<int> ids;
    std::size_t start = 0;
    while (start <= text->size()) {
        const std::size_t comma = std::min(text->find(',', start), text->size());
        auto id = parseNumber("--ids", std::string_view(*text).substr(start, comma - start), 1, kMaxClassId);
        if (!id) return id.refusal();
        const int value = static_cast<int>(*id);
        // Every id must name a known object and may appear only once; either refusal names the
        // value.
        if (std::find(known.begin(), known.end(), value) == known.end())
            return refuse("--ids: 没有编号为 " + std::to_string(value) + " 的" + noun);
        if (std::find(ids.begin(), ids.end(), value) != ids.end())
            return refuse("--ids: " + std::to_string(value) + " 给了两次");
        ids.push_back(value);
        start = comma + 1;
    }
    return ids;
}

// Uses the same comma splitting as parseIds; each item is 0 to 297 millimetres and exactly four
// are needed, in the order top, bottom, left, right, e.g. "10,10,15,15".
Result<output::Margins> parseMargins(const std::string& text) {
    std::vector<int64_t> v;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        auto n = parseNumber("--margins", std::string_view(text).substr(start, comma - start), 0, 297);
        if (!n) return n.refusal();
        v.push_back(*n);
        start = comma + 1;
    }
    if (v.size() != 4) return refuse("--margins: give top,bottom,left,right in millimetres");
    output::Margins m;
    m.top = static_cast<double>(v[0]);
    m.bottom = static_cast<double>(v[1]);
    m.left = static_cast<double>(v[2]);
    m.right = static_cast<double>(v[3]);
    return m;
}

struct Today {
    int year, month;
};
// The local year and month pick which PrintSetting row is loaded.
Today today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1};
}

// Saves the workbook, giving exit 1 with the system's message if that fails. It then prints the
// output path, or with --json the output as file, the data file, the kind and the sheet and table
// counts.
int finish(const spreadsheet::Workbook& book, const ExportRequest& r, What what,
           const output::ExportSummary& summary) {
    if (Status saved = book.saveAs(r.output); !saved) {
        std::fprintf(stderr, "%s\n", saved.message().c_str());
        return kExitFailed;
    }
    if (r.json)
        std::printf("%s\n", JsonObject()
                                .add("file", r.output)
                                .add("data_file", r.dataFile)
                                .add("what", whatName(what))
                                .add("sheets", summary.sheets)
                                .add("tables", summary.tables)
                                .str()
                                .c_str());
    else
        std::printf("%s\n", r.output.c_str());
    return kExitOk;
}

// Runs in a fixed order: choose and load the timetable, check the print settings and the grid,
// resolve --ids, then fill the per-object or master options and build; any refusal on the way is
// exit 2 and nothing is written.
int exportTimetables(session::Session& session, const ExportRequest& r, What what) {
    const Args& args = *r.args;
    store::Database& db = *session.db();
    model::SchoolModel& m = session.model();
    timetable::TimetableState state(m);
    const Today day = today();
    auto settings = output::PrintSettings::load(db, day.year, day.month);
    std::vector<model::SubjectColour> colours;
    std::string schoolName;
    // The --task/--date choice is parsed before anything is loaded, so a bad choice is exit 2
    // without touching the model.
    auto choice = parseTimetableChoice(args);
    if (!choice) return badInput(choice.message());
    // Exceptions while loading give exit 1; a timetable the choice cannot open gives exit 2.
    try {
        model::actLoadTeaDataExecute(db, m);
        if (Status st = loadChosenTimetable(db, m, state, *choice); !st) return badInput(st.message());
        colours = model::SubjectColours::load(db);
        schoolName = output::loadSchoolName(db);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
    // A refused settings load is reported only after the data has loaded, as exit 2.
    if (!settings) return badInput(settings.message());
    settings->applyFontFallback("", "");
    // Without days or periods there is no grid to export.
    if (m.theDay == 0 || m.PeriodsPerDay() == 0) return badInput("请先设置上课的日子和节数。");

    const bool master = what == What::MasterClass || what == What::MasterTeacher;
    // Classes and teachers are numbered from 1 to the state's counts; rooms come from the room
    // picker. The noun names the object kind in --ids refusals.
    std::vector<int> known;
    std::string noun;
    if (what == What::Class || what == What::MasterClass) {
        for (int b = 1; b <= state.classes(); ++b) known.push_back(b);
        noun = "班级";
    } else if (what == What::Teacher || what == What::MasterTeacher) {
        for (int t = 1; t <= state.teachers(); ++t) known.push_back(t);
        noun = "教师";
    } else {
        for (const auto& [id, name] : timetable::roomPicker(m)) known.push_back(id);
        noun = "场室";
    }
    auto ids = parseIds(args.value("--ids"), known, noun);
    if (!ids) return badInput(ids.message());
    // Reached when "all" finds no objects; master and per-object tables each have their own
    // message.
    if (ids->empty()) return badInput(master ? output::kNoObjects : output::kNoSelection);

    // Both parts of a cell are shown unless turned off; the per-object and master kinds both read
    // these flags.
    const bool showSubject = !args.has("--no-subject"), showOther = !args.has("--no-teacher");
    const std::string subtitle = args.value("--subtitle").value_or(settings->TimeHead);
    spreadsheet::Workbook book;

    if (!master) {
        output::TimetableExportOptions o;
        // A view layout of 1 gives table layout 2, anything else gives layout 1; --layout 1 or 2
        // overrides it.
        o.layout = session.view().KbDayLayout == 1 ? 2 : 1;
        if (auto v = args.value("--layout")) {
            auto n = parseNumber("--layout", *v, 1, 2);
            if (!n) return badInput(n.message());
            o.layout = static_cast<int>(*n);
        }
        // The stored paper is kept only if it names a known arrangement, else A4; a given --paper
        // must be known.
        o.paper = output::paperArrangement(settings->Paper) ? settings->Paper : "A4";
        if (auto v = args.value("--paper")) {
            if (!output::paperArrangement(*v)) return badInput("--paper: A4, A4L, A5, A42, A4L2 or A52, not \"" + *v + "\"");
            o.paper = *v;
        }
        if (auto v = args.value("--margins")) {
            auto margins = parseMargins(*v);
            if (!margins) return badInput(margins.message());
            o.margins = *margins;
        }
        // Never null here, because both branches above leave o.paper a known arrangement. The
        // margins, given or default, must leave printable space: portrait passes the short side
        // first, landscape the long side.
        const output::PaperArrangement* paper = output::paperArrangement(o.paper);
        const bool a4 = paper->paperSize == spreadsheet::kPaperA4;
        const double longSide = a4 ? output::kA4Long : output::kA5Long, shortSide = a4 ? output::kA4Short : output::kA5Short;
        if (!output::leavesPrintableArea(o.margins, paper->landscape ? longSide : shortSide,
                                         paper->landscape ? shortSide : longSide))
            return badInput("--margins: 页边距太大，纸张上没有可打印的地方。");
        o.font1 = settings->font1;
        o.font2 = settings->font2;
        o.showFirst = showSubject;
        o.showSecond = showOther;
        o.blankText = args.value("--blank").value_or("");
        o.coloured = args.has("--colour");
        // One colour slot per subject id from 0 to KemuOldNum, 0 where none is stored; stored
        // colours outside that range are skipped.
        o.subjectColours.assign(static_cast<std::size_t>(m.KemuOldNum) + 1, 0);
        for (const auto& c : colours)
            if (c.kemuid >= 0 && c.kemuid <= m.KemuOldNum) o.subjectColours[static_cast<std::size_t>(c.kemuid)] = c.colour;
        // Times print when asked for or when any period has a time set; --no-times wins over both.
        o.printTimes = args.has("--times") || output::anyPeriodTimes(m);
        if (args.has("--no-times")) o.printTimes = false;
        o.teacherCount = args.has("--teacher-count");
        o.subtitle = subtitle;
        o.note = args.value("--note").value_or(settings->BottomText);
        o.pageSetup = true;
        o.schoolName = schoolName;
        output::TimetableSelection selection;
        (what == What::Class ? selection.classes : what == What::Teacher ? selection.teachers : selection.rooms) = *ids;
        const output::TimetableExport exporter(state, o);
        auto summary = exporter.build(book, selection);
        // A refusal from the builder is exit 2; otherwise finish saves and reports.
        if (!summary) return badInput(summary.message());
        return finish(book, r, what, *summary);
    }

    output::MasterExportOptions o;
    o.kind = what == What::MasterClass ? output::MasterKind::Classes : output::MasterKind::Teachers;
    // Master options: --format takes 1 to 3 here, the paper is A3 unless the stored all-table
    // paper is A4, and --paper takes only A3 or A4.
    if (auto v = args.value("--format")) {
        auto n = parseNumber("--format", *v, 1, 3);
        if (!n) return badInput(n.message());
        o.format = static_cast<int>(*n);
    }
    o.paper = settings->PaperAll == "A4" ? "A4" : "A3";
    if (auto v = args.value("--paper")) {
        if (*v != "A3" && *v != "A4") return badInput("--paper: A3 or A4, not \"" + *v + "\"");
        o.paper = *v;
    }
    o.showSubject = showSubject;
    o.showOther = showOther;
    // --short turns off the full text of both cell parts.
    o.fullSubject = o.fullOther = !args.has("--short");
    o.fixedTexts = args.has("--fixed-texts");
    o.font1 = settings->fontAll1;
    o.font2 = settings->fontAll2;
    o.subtitle = subtitle;
    o.schoolName = schoolName;
    o.pageSetup = true;
    o.templateMode = args.has("--template");
    // Only the class master has an import template.
    if (o.templateMode && o.kind != output::MasterKind::Classes) return badInput("--template: 只有总课程表有导入表模。");
    o.ids = *ids;
    // --subjects reuses parseIds over subject ids 1 to KemuOldNum (so "all" picks every subject)
    // and becomes one flag per subject id, with index 0 unused; without it o.subjects keeps its
    // default.
    if (auto v = args.value("--subjects")) {
        std::vector<int> subjects;
        for (int k = 1; k <= m.KemuOldNum; ++k) subjects.push_back(k);
        auto chosen = parseIds(std::string(*v), subjects, "科目");
        if (!chosen) return badInput(chosen.message());
        o.subjects.assign(static_cast<std::size_t>(m.KemuOldNum) + 1, false);
        for (int k : *chosen) o.subjects[static_cast<std::size_t>(k)] = true;
    }
    const output::MasterExport exporter(state, o);
    auto summary = exporter.build(book);
    if (!summary) return badInput(summary.message());
    return finish(book, r, what, *summary);
}

// The options each table kind accepts besides --what, -o and --json; --task and --date feed
// parseTimetableChoice.
const std::vector<std::string> kTableValues = {"--ids",   "--layout",   "--paper", "--margins", "--blank",
                                               "--subtitle", "--note", "--task", "--date"};
const std::vector<std::string> kTableFlags = {"--times", "--no-times", "--no-subject", "--no-teacher", "--teacher-count", "--colour"};
const std::vector<std::string> kMasterValues = {"--ids",      "--paper",    "--format", "--subjects",
                                                "--subtitle", "--task", "--date"};
const std::vector<std::string> kMasterFlags = {"--short", "--no-subject", "--no-teacher", "--fixed-texts", "--template"};

// Each registration binds one What value to exportTimetables with the shared option lists.
ExportKindRegistration classTables(
    {"class", "class timetables, one table per class (--ids all|ID,...)",
     [](session::Session& s, const ExportRequest& r) { return exportTimetables(s, r, What::Class); }, kTableValues,
     kTableFlags});
ExportKindRegistration teacherTables(
    {"teacher", "teacher timetables, one table per teacher (--ids all|ID,...)",
     [](session::Session& s, const ExportRequest& r) { return exportTimetables(s, r, What::Teacher); }, kTableValues,
     kTableFlags});
ExportKindRegistration roomTables(
    {"room", "shared-room timetables, one table per room (--ids all|ID,...)",
     [](session::Session& s, const ExportRequest& r) { return exportTimetables(s, r, What::Room); }, kTableValues,
     kTableFlags});
ExportKindRegistration classMaster(
    {"master-class", "the master class timetable 总课程表 (--format 1|2|3)",
     [](session::Session& s, const ExportRequest& r) { return exportTimetables(s, r, What::MasterClass); },
     kMasterValues, kMasterFlags});
ExportKindRegistration teacherMaster(
    {"master-teacher", "the master teacher timetable 总任课表 (--format 1|2)",
     [](session::Session& s, const ExportRequest& r) { return exportTimetables(s, r, What::MasterTeacher); },
     kMasterValues, kMasterFlags});

}  // namespace
}  // namespace karvela::cli
