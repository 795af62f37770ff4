// karvela-cli template, import --invigilation and export of invigilation plans
// as a user runs them: templates filled and imported back, every refusal exits
// 2 with the sheet's message and leaves the data file byte for byte, and the
// three exports read back by our reader and by openpyxl.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/spreadsheet_facts.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::parseJson;
using test::readFileBytes;
using test::runCli;

// Returns true only when stat succeeds on the path. Any stat failure counts as absent, which is
// how the export tests decide whether a file was written.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Each test starts in a fresh temp home with one sample data file and two invigilation plans. The
// filled plan is created first and the empty plan second, so the tests can name them by number, 1
// and 2, or by name; the import and export JSON reports confirm the empty plan is number 2.
class CliInvigilationSheets : public ::testing::Test {
protected:
    void SetUp() override {
        file = home.path("s.kvx");
        // The fixed size and seed make the sample school the same on every run, so the row and
        // room counts read back from templates repeat.
        ASSERT_EQ(runCli({"sample", file, "--size", "small", "--seed", "4"}).exitCode, 0);
        // With --sample this plan is created already filled; it becomes plan 1.
        ASSERT_EQ(runCli({"invigilate", file, "--new", "期中考试", "--sample"}).exitCode, 0);
        // Created without --sample, this plan has no exams and no rooms, which the template,
        // import and unfinished-export tests rely on.
        ASSERT_EQ(runCli({"invigilate", file, "--new", "空表"}).exitCode, 0);
    }
    test::JsonValue show(const std::string& plan) {
        // A non-zero exit is recorded as a failure, but stdout is still parsed, so a later at() on
        // the result shows the fault as well.
        const auto r = runCli({"invigilate", file, "--plan", plan, "--show", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return parseJson(r.out);
    }
    // A copy of a written sheet with changes, as a user fills it in.
    std::string filled(const spreadsheet::SheetData& sheet, const std::string& name,
                       const std::function<void(spreadsheet::Worksheet&)>& change) {
        spreadsheet::Workbook book;
        auto& ws = book.addSheet();
        // Only cell values are copied into the new workbook, so the written template's styles are
        // dropped and the importer is fed a sheet that carries values only.
        for (const auto& c : sheet.cells()) ws.cell(c.row, c.column).setValue(c.value);
        // The edits are applied after the copy, so they overwrite the template's own values in the
        // same cells.
        change(ws);
        const std::string path = home.path(name);
        // A failed save is recorded, but the path is still returned to the caller.
        EXPECT_TRUE(book.saveAs(path).isOk());
        return path;
    }
    test::TempHome home;
    std::string file;
};

// Writes the exam template for the empty plan, shows that --dry-run reports written=false and
// leaves the bytes alone, then imports for real and checks the counts, the message and one exam's
// times.
TEST_F(CliInvigilationSheets, ExamTemplateFilledAndImported) {
    const std::string out = home.path("exams.xlsx");
    // The plan is chosen by name here, and the JSON reports its number.
    const auto made = runCli({"template", file, "--invigilation", "exams", "--plan", "空表", "-o", out, "--json"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(parseJson(made.out).at("plan").number(), 2);
    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet.isOk()) << sheet.message();
    // Row 1 is the header, so the data rows are lastRow minus 1; for example, lastRow 5 gives 4
    // exam rows.
    const int rows = sheet->lastRow() - 1;
    ASSERT_GE(rows, 2);

    const std::string before = readFileBytes(file);
    // Here the plan is given by number, and by name in the real import below; both must select the
    // same plan.
    const auto dry = runCli({"import", file, "--invigilation", "exams", out, "--plan", "2", "--dry-run", "--json"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_FALSE(parseJson(dry.out).at("written").boolean());
    EXPECT_EQ(readFileBytes(file), before);

    const auto r = runCli({"import", file, "--invigilation", "exams", out, "--plan", "空表", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = parseJson(r.out);
    EXPECT_EQ(j.at("plan").number(), 2);
    EXPECT_EQ(j.at("kind").string(), "exams");
    // Every prefilled row must match and become an exam. Rooms stay 0 because only the exam sheet
    // was imported.
    EXPECT_EQ(j.at("matched").number(), rows);
    EXPECT_EQ(j.at("exams").number(), rows);
    EXPECT_EQ(j.at("rooms").number(), 0);
    EXPECT_TRUE(j.at("written").boolean());
    EXPECT_EQ(j.at("message").string(),
              "导入完成（匹配" + std::to_string(rows) + "条考试科目安排数据）\n建议继续导入试室安排");
    const auto shown = show("2");
    ASSERT_EQ(shown.at("exams").size(), static_cast<std::size_t>(rows));
    bool found = false;
    for (std::size_t i = 0; i < shown.at("exams").size(); ++i) {
        const auto& e = shown.at("exams").at(i);
        // Finds the exam from the template's first data row by grade (column A) and subject
        // (column B). The sheet went in unedited, so its times must come back as 08:10 and 09:30.
        if (e.at("grade").string() == sheet->text(2, 1) && e.at("subject").string() == sheet->text(2, 2)) {
            found = true;
            EXPECT_EQ(e.at("from").string(), "08:10");
            EXPECT_EQ(e.at("to").string(), "09:30");
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(CliInvigilationSheets, RoomTemplateFilledAndImportedEmptiesPositions) {
    // Arranging first puts teachers into the positions, so the later null check proves that the
    // room import emptied them.
    ASSERT_EQ(runCli({"invigilate", file, "--plan", "1", "--arrange", "--seed", "3"}).exitCode, 0);
    const auto before = show("1");
    const std::size_t rooms = before.at("rooms").size();
    ASSERT_GE(rooms, 2u);
    const std::string out = home.path("rooms.xlsx");
    ASSERT_EQ(runCli({"template", file, "--invigilation", "rooms", "--plan", "1", "-o", out}).exitCode, 0);
    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet.isOk()) << sheet.message();
    // Template rows list the rooms from row 2 down, in the same order --show gives them.
    for (std::size_t k = 0; k < rooms; ++k)
        EXPECT_EQ(sheet->text(static_cast<int>(k) + 2, 1), before.at("rooms").at(k).at("name").string());
    // Every grade needs two invigilators in the first room only.
    const int gradeColumns = sheet->lastColumn() - 2;  // the note stands right of the grades
    const std::string path = filled(*sheet, "rooms-filled.xlsx", [&](spreadsheet::Worksheet& ws) {
        // Only row 2, the first room, gets a count; every other room is left without counts.
        for (int c = 2; c < 2 + gradeColumns; ++c) ws.cell(2, c).setNumber(2);
    });
    const auto r = runCli({"import", file, "--invigilation", "rooms", path, "--plan", "1", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = parseJson(r.out);
    // Every room row is matched, including the rooms whose counts were left empty.
    EXPECT_EQ(j.at("matched").number(), static_cast<double>(rooms));
    EXPECT_EQ(j.at("message").string(), "成功导入试室安排");
    const auto after = show("1");
    // One need per grade column that was filled.
    EXPECT_EQ(after.at("needs").size(), static_cast<std::size_t>(gradeColumns));
    for (std::size_t i = 0; i < after.at("cells").size(); ++i) {
        const auto& cell = after.at("cells").at(i);
        // Counts exist only in the first room, so every arranged cell must fall in that room.
        EXPECT_EQ(cell.at("room").string(), before.at("rooms").at(0).at("name").string());
        for (std::size_t p = 0; p < cell.at("teachers").size(); ++p) EXPECT_TRUE(cell.at("teachers").at(p).isNull());
    }
}

// For each refusal, both with and without --dry-run, the command exits 2, names the cause on
// stderr and leaves the data file's bytes unchanged. The final check shows that --json still
// reports on stdout when it refuses.
TEST_F(CliInvigilationSheets, RefusalsExitTwoAndLeaveTheFile) {
    const std::string out = home.path("exams.xlsx");
    // The exam template of plan 1 is the base for the edited sheets, and it also serves as the
    // valid path in the option-error cases.
    ASSERT_EQ(runCli({"template", file, "--invigilation", "exams", "--plan", "1", "-o", out}).exitCode, 0);
    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet.isOk());
    const std::string badTime = filled(*sheet, "bad-time.xlsx", [](spreadsheet::Worksheet& ws) {
        // Row 3, column D holds a start time; replacing it with this text makes the import refuse
        // with a message that names the cell and the value.
        ws.cell(3, 4).setText("8:10");
    });
    const std::string partial = filled(*sheet, "partial.xlsx", [](spreadsheet::Worksheet& ws) {
        // Clearing a single cell leaves row 2 partly filled, which the import refuses as
        // incomplete.
        ws.cell(2, 5).clearContents();
    });
    const std::string noCounts = home.path("no-counts.xlsx");
    // A room template left unedited has no invigilator counts anywhere.
    ASSERT_EQ(runCli({"template", file, "--invigilation", "rooms", "--plan", "1", "-o", noCounts}).exitCode, 0);
    const std::string notASheet = home.path("not.xlsx");
    {
        // The file has an .xlsx name but holds plain text, so the spreadsheet reader fails on it.
        FILE* f = std::fopen(notASheet.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("这不是表格", f);
        std::fclose(f);
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;  // what stderr holds
    };
    // For option errors, only a fragment is expected: the unknown plan, the --plan option, the
    // unknown kind or the file name.
    const std::vector<Case> cases = {
        {"a time typed as text", {"--invigilation", "exams", badTime, "--plan", "1"},
         "导入到表格第3行D列时，发现填写的考试开始时间8:10格式不符，请修正后再导入！(正确示例:8:10)"},
        {"a partly filled row", {"--invigilation", "exams", partial, "--plan", "1"},
         "表格第2行填写不完整（有的地方有填，有的却没有），请检查表格。"},
        {"rooms without counts", {"--invigilation", "rooms", noCounts, "--plan", "1"},
         "表格中所有的试室都未填监考老师的人数，请填写正确后再导入。"},
        {"a file that is no spreadsheet", {"--invigilation", "rooms", notASheet, "--plan", "1"},
         "导入Excel程序出错，请联系微信"},
        {"an unknown plan", {"--invigilation", "exams", out, "--plan", "期末"}, "期末"},
        {"no plan", {"--invigilation", "exams", out}, "--plan"},
        {"an unknown sort", {"--invigilation", "teachers", out, "--plan", "1"}, "teachers"},
        {"a missing sheet", {"--invigilation", "exams", home.path("none.xlsx"), "--plan", "1"}, "none.xlsx"},
    };
    // Every case is compared against these same bytes, since no refusal may write the file.
    const std::string before = readFileBytes(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"import", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readFileBytes(file), before);
        // Adding --dry-run must not turn a refusal into a success.
        args.push_back("--dry-run");
        EXPECT_EQ(runCli(args).exitCode, 2);
    }
    // With --json, a refusal still writes a report to stdout that carries written=false and the
    // same message as stderr.
    const auto json = runCli({"import", file, "--invigilation", "exams", badTime, "--plan", "1", "--json"});
    const auto j = parseJson(json.out);
    EXPECT_FALSE(j.at("written").boolean());
    EXPECT_EQ(j.at("message").string(),
              "导入到表格第3行D列时，发现填写的考试开始时间8:10格式不符，请修正后再导入！(正确示例:8:10)");
}

// Pairs an export kind with the title expected in A1 and with fact strings that must appear among
// those readSpreadsheetFacts reports for the written file.
struct ExportCase {
    const char* what;
    const char* title;
    std::vector<std::string> facts;
};

// Checks each export of plan 1 in turn: the data file stays unchanged, and the JSON reports the
// output path, a positive table count and a row count that matches the sheet. The file reads back
// with the title in A1 and the listed formatting facts.
TEST_F(CliInvigilationSheets, ThreeExportsReadBack) {
    ASSERT_EQ(runCli({"invigilate", file, "--plan", "1", "--arrange", "--seed", "3"}).exitCode, 0);
    const auto shown = show("1");
    const std::vector<ExportCase> cases = {
        {"invigilation-grades", "监考安排表",
         {"S0!A1 size 20", "S0!A1 bold", "S0!A1 valign top", "S0 gridlines False", "S0!A3 border.top thick auto",
          "S0!A3 halign center", "S0!A3 valign center", "S0!3 height 55"}},
        {"invigilation-all", "监考安排表",
         {"S0!A3 value s 年级", "S0!A7 value s 结束时间", "S0!B5 numfmt mm月dd日", "S0!B6 numfmt h:mm",
          "S0!A1 halign centerContinuous", "S0!B3 shrink", "S0!A7 border.bottom thick auto",
          "S0!A4 border.top thin auto", "S0!A3 border.right thick auto"}},
        {"invigilation-teachers", "教师分工明细表",
         {"S0!A1 color 008B9B", "S0!A2 value s 教师", "S0!B2 value s 节数\\n合计", "S0!3 height 65",
          "S0!A2 border.top thick auto"}},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = home.path(std::string(c.what) + ".xlsx");
        const std::string before = readFileBytes(file);
        // The plan is given by name; it is plan 1, the one arranged above.
        const auto r = runCli({"export", file, "--what", c.what, "--plan", "期中考试", "-o", out, "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readFileBytes(file), before);
        const auto j = parseJson(r.out);
        EXPECT_EQ(j.at("file").string(), out);
        EXPECT_GT(j.at("tables").number(), 0);
        auto sheet = spreadsheet::readFirstSheet(out);
        ASSERT_TRUE(sheet.isOk()) << sheet.message();
        EXPECT_EQ(sheet->text(1, 1), c.title);
        // The reported row count must equal the sheet's last used row.
        EXPECT_EQ(sheet->lastRow(), j.at("rows").number());
        const auto facts = test::readSpreadsheetFacts(out);
        // When the facts reader cannot run, the style checks for this export are skipped with a
        // printed note instead of failing.
        if (!facts.facts) {
            std::printf("openpyxl facts not checked: %s\n", facts.why.c_str());
            continue;
        }
        ASSERT_EQ(facts.failure, "");
        // When a fact is missing, the message lists every reported fact for column A cells to
        // compare against.
        for (const auto& f : c.facts) EXPECT_TRUE(facts.has(f)) << f << "\n" << facts.startingWith("S0!A");
    }
    // Export 3's first teacher row is the teacher of the first cell (grades, subjects, rooms, positions).
    auto teachers = spreadsheet::readFirstSheet(home.path("invigilation-teachers.xlsx"));
    ASSERT_TRUE(teachers.isOk());
    // Row 3, column A must hold a teacher name, not be left blank.
    EXPECT_FALSE(teachers->text(3, 1).empty());
}

// Runs exports on plan 2 before and after its exam import. Before the import, the grade and full
// exports are refused while the teacher export succeeds. After the import, the grade export
// succeeds and the full export is still refused. A refused export creates no file.
TEST_F(CliInvigilationSheets, UnfinishedPlansAreRefusedWithoutAFile) {
    // 空表 has neither exams nor rooms; after the exam import it has exams but no rooms.
    struct Case {
        const char* what;
        bool afterExams;
        int exit;
    };
    const std::string exams = home.path("exams.xlsx");
    // The template is written before any import, so the same sheet serves as the exam import for
    // the later cases.
    ASSERT_EQ(runCli({"template", file, "--invigilation", "exams", "--plan", "2", "-o", exams}).exitCode, 0);
    const std::vector<Case> cases = {
        {"invigilation-grades", false, 2}, {"invigilation-all", false, 2}, {"invigilation-teachers", false, 0},
        {"invigilation-all", true, 2},     {"invigilation-grades", true, 0},
    };
    bool imported = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.afterExams ? " after exams" : ""));
        // The exam import runs once, just before the first after-exams case, so the cases are
        // ordered with every before-exams case first.
        if (c.afterExams && !imported) {
            ASSERT_EQ(runCli({"import", file, "--invigilation", "exams", exams, "--plan", "2"}).exitCode, 0);
            imported = true;
        }
        // Each case gets its own file name, so a file left by one case cannot satisfy another
        // case's existence check.
        const std::string out = home.path(std::string("unfinished-") + c.what + (c.afterExams ? "-e" : "") + ".xlsx");
        const auto r = runCli({"export", file, "--what", c.what, "--plan", "2", "-o", out});
        EXPECT_EQ(r.exitCode, c.exit) << r.err;
        // A file exists exactly when the export succeeded.
        EXPECT_EQ(exists(out), c.exit == 0);
        if (c.exit == 2) EXPECT_NE(r.err.find("监考表未设计完成，无法导出。"), std::string::npos) << r.err;
    }
}

// Fills the presets template of plan 1 with a single 0 and imports it as its own kind; every row
// must match and the first teacher's preset must read back as 0.
TEST_F(CliInvigilationSheets, PresetsTemplateAndImportAsAKind) {
    const std::string out = home.path("presets.xlsx");
    ASSERT_EQ(runCli({"template", file, "--invigilation", "presets", "--plan", "1", "-o", out}).exitCode, 0);
    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet.isOk());
    const std::string path = filled(*sheet, "presets-filled.xlsx", [](spreadsheet::Worksheet& ws) {
        // Row 2, column C is the first teacher's preset; a 0 here must be stored as the number 0,
        // not taken as empty.
        ws.cell(2, 3).setNumber(0);
    });
    const auto r = runCli({"import", file, "--invigilation", "presets", path, "--plan", "1", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(parseJson(r.out).at("matched").number(), sheet->lastRow() - 1);
    EXPECT_EQ(show("1").at("teachers").at(0).at("preset").number(), 0);
}

}  // namespace
}  // namespace karvela
