// karvela-cli invigilate as a user runs it: a sample plan arranged with seeds,
// checked, shown, cloned, renamed and deleted; refusals exit 2 and leave the
// file byte for byte; a breach written by hand makes --check exit 1.
#include <gtest/gtest.h>

#include <string>

#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "store/data_file.h"
#include "store/database.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::parseJson;
using test::readFileBytes;
using test::runCli;

// Each test starts from a fresh small sample school (seed 4) holding one plan, 期中考试, made with
// --sample. That plan gets id 1, and later commands name it by id "1" or by name.
class CliInvigilate : public ::testing::Test {
protected:
    void SetUp() override {
        file = home.path("s.kvx");
        // A fatal failure in SetUp skips the test body, so tests never run without a file and a
        // plan.
        ASSERT_EQ(runCli({"sample", file, "--size", "small", "--seed", "4"}).exitCode, 0);
        const auto made = runCli({"invigilate", file, "--new", "期中考试", "--sample", "--json"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const auto j = parseJson(made.out);
        EXPECT_EQ(j.at("id").number(), 1);
        // There are positions to fill, so an arrange has work to do.
        EXPECT_GT(j.at("positions").number(), 0);
    }
    test::TempHome home;
    std::string file;
};

// Seed 5 appears first and last. The final run is compared with the first after three other seeds
// have rewritten the plan, so the match shows the seed alone decides the result.
TEST_F(CliInvigilate, ArrangeWithSeedsThenCheckFindsNoBreach) {
    std::string firstShow;
    for (int seed : {5, 6, 7, 8, 5}) {
        SCOPED_TRACE(seed);
        const auto run = runCli({"invigilate", file, "--plan", "期中考试", "--arrange", "--seed",
                                 std::to_string(seed), "--json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto j = parseJson(run.out);
        EXPECT_EQ(j.at("seed").number(), seed);
        // filled equals positions and empty is 0: every position got a teacher.
        EXPECT_EQ(j.at("filled").number(), j.at("positions").number());
        EXPECT_EQ(j.at("empty").number(), 0);
        EXPECT_EQ(j.at("room_conflicts").number(), 0);
        // All four breach counters must be 0 after an arrange.
        for (const char* b : {"time_clash", "avoidance", "preset", "half_day"})
            EXPECT_EQ(j.at("breaches").at(b).number(), 0) << b;
        EXPECT_LE(j.at("min_count").number(), j.at("max_count").number());
        // Exit 0 from --check means it found no breach in what arrange stored.
        const auto checked = runCli({"invigilate", file, "--plan", "1", "--check", "--json"});
        EXPECT_EQ(checked.exitCode, 0) << checked.out;
        const auto show = runCli({"invigilate", file, "--plan", "1", "--show", "--json"});
        ASSERT_EQ(show.exitCode, 0);
        // The firstShow.empty() test keeps the repeated seed 5 from overwriting the first
        // recording.
        if (seed == 5 && firstShow.empty()) {
            firstShow = show.out;
        } else if (seed == 5) {
            EXPECT_EQ(show.out, firstShow) << "the same seed gives the same plan";
        }
    }
    const auto shown = parseJson(firstShow);
    EXPECT_EQ(shown.at("name").string(), "期中考试");
    // Nine rule values, the same count --rules takes below.
    EXPECT_EQ(shown.at("rules").size(), 9u);
    ASSERT_GT(shown.at("cells").size(), 0u);
    const auto& cell = shown.at("cells").at(0);
    EXPECT_FALSE(cell.at("marked").boolean());
    // The first cell's first teacher is filled in, not null.
    EXPECT_FALSE(cell.at("teachers").at(0).isNull());
}

TEST_F(CliInvigilate, PresetsRulesAndDryRun) {
    // Two teachers a plain run gives positions to: one is then set to never, one to once.
    ASSERT_EQ(runCli({"invigilate", file, "--plan", "1", "--arrange", "--seed", "9"}).exitCode, 0);
    // After a plain arrange with seed 9, teachers with a count of at least 1 are gathered. The
    // first two become the "never" and "once" teachers.
    const auto show = parseJson(runCli({"invigilate", file, "--plan", "1", "--show", "--json"}).out);
    std::vector<std::string> used;
    for (std::size_t i = 0; i < show.at("teachers").size(); ++i)
        if (show.at("teachers").at(i).at("count").number() >= 1)
            used.push_back(show.at("teachers").at(i).at("name").string());
    // At least two teachers with positions are needed to set one to never and one to once.
    ASSERT_GE(used.size(), 2u);
    const std::string never = used[0], once = used[1];
    // Finds a teacher's JSON entry by name. It throws if the name is absent, so the test fails
    // instead of reading a wrong entry.
    auto teacher = [](const test::JsonValue& shown, const std::string& name) -> const test::JsonValue& {
        for (std::size_t i = 0; i < shown.at("teachers").size(); ++i)
            if (shown.at("teachers").at(i).at("name").string() == name) return shown.at("teachers").at(i);
        throw std::runtime_error("no teacher " + name);
    };
    const std::string before = readFileBytes(file);
    // The same arguments as the real run below, plus --dry-run; the file must stay byte for byte.
    const auto dry = runCli({"invigilate", file, "--plan", "1", "--preset", never + "=0", "--preset", once + "=1",
                             "--rules", "3,1,0,0,0,0,0,1,0", "--arrange", "--seed", "10", "--dry-run", "--json"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(readFileBytes(file), before) << "--dry-run writes nothing";
    const auto run = runCli({"invigilate", file, "--plan", "1", "--preset", never + "=0", "--preset", once + "=1",
                             "--rules", "3,1,0,0,0,0,0,1,0", "--arrange", "--seed", "10", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // With the eighth rule set to 1, the run still has no half_day breach.
    EXPECT_EQ(parseJson(run.out).at("breaches").at("half_day").number(), 0);
    const auto after = parseJson(runCli({"invigilate", file, "--plan", "1", "--show", "--json"}).out);
    // The presets are stored and obeyed: "never" has preset 0 and count 0, and "once" has preset 1
    // and count exactly 1.
    EXPECT_EQ(teacher(after, never).at("preset").number(), 0);
    EXPECT_EQ(teacher(after, never).at("count").number(), 0);
    EXPECT_EQ(teacher(after, once).at("preset").number(), 1);
    EXPECT_EQ(teacher(after, once).at("count").number(), 1);
    // Index 7 is the eighth --rules value, 1 in "3,1,0,0,0,0,0,1,0".
    EXPECT_EQ(after.at("rules").at(7).number(), 1);
    // Back to automatic (-1): the preset row goes.
    ASSERT_EQ(runCli({"invigilate", file, "--plan", "1", "--preset", never + "=-1"}).exitCode, 0);
    // Setting the preset back to -1 reads back as -1.
    EXPECT_EQ(teacher(parseJson(runCli({"invigilate", file, "--plan", "1", "--show", "--json"}).out), never)
                  .at("preset").number(),
              -1);
}

// Each bad command exits 2 with its message on stderr, and the file keeps the bytes taken after 空表
// was made.
TEST_F(CliInvigilate, RefusalsExitTwoAndLeaveTheFile) {
    // An empty plan, so arranging one with no exam info can be refused.
    ASSERT_EQ(runCli({"invigilate", file, "--new", "空表"}).exitCode, 0);
    const std::string before = readFileBytes(file);
    struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--plan", "99", "--arrange"}, "没有找到监考表“99”"},
        {{"--plan", "1", "--preset", "无此人=1"}, "没有找到教师“无此人”"},
        {{"--plan", "空表", "--arrange", "--seed", "1"}, "还未设置任何考试信息"},
        {{"--plan", "1", "--rules", "6,1,0,0,0,0,0,0,0"}, "--rules"},
        {{"--plan", "1", "--rules", "3,1,0"}, "--rules"},
        {{"--plan", "1", "--seed", "3"}, "--seed belongs to --arrange"},
        {{"--delete", "nothing"}, "没有找到监考表"},
        {{"--list", "--plan", "1"}, "exactly one"},
        {{"--plan", "1", "--show", "--arrange"}, "stand alone"},
    };
    // Each case is compared with the same before bytes, so a write by any case is caught.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"invigilate", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readFileBytes(file), before) << c.message;
    }
}

// A clone gets id 2 and can be renamed. The list then shows both plans, the clone's cells match
// plan 1's, and deleting plan 1 leaves one plan, whose old name no longer resolves.
TEST_F(CliInvigilate, CloneRenameDeleteAndList) {
    ASSERT_EQ(runCli({"invigilate", file, "--plan", "1", "--arrange", "--seed", "2"}).exitCode, 0);
    const auto cloned = runCli({"invigilate", file, "--clone", "期中考试", "--json"});
    ASSERT_EQ(cloned.exitCode, 0) << cloned.err;
    // The clone gets the next id, 2, after plan 1.
    EXPECT_EQ(parseJson(cloned.out).at("id").number(), 2);
    ASSERT_EQ(runCli({"invigilate", file, "--rename", "2", "期末考试"}).exitCode, 0);
    const auto list = parseJson(runCli({"invigilate", file, "--list", "--json"}).out);
    ASSERT_EQ(list.at("plans").size(), 2u);
    EXPECT_EQ(list.at("plans").at(1).at("name").string(), "期末考试");
    // The clone holds the same positions.
    auto cellsOf = [&](const std::string& p) {
        const auto s = runCli({"invigilate", file, "--plan", p, "--show", "--json"}).out;
        // The show text from "cells" up to the start of the teachers array, compared as raw text.
        // If the end marker is missing, the length is huge and substr takes the rest of the text.
        return s.substr(s.find("\"cells\""), s.find("\"teachers\":[{") - s.find("\"cells\""));
    };
    // Plan 1 is found by id and the clone by its new name.
    EXPECT_EQ(cellsOf("1"), cellsOf("期末考试"));
    ASSERT_EQ(runCli({"invigilate", file, "--delete", "1"}).exitCode, 0);
    EXPECT_EQ(parseJson(runCli({"invigilate", file, "--list", "--json"}).out).at("plans").size(), 1u);
    // After plan 1 is deleted, its name no longer resolves, so --show exits 2.
    EXPECT_EQ(runCli({"invigilate", file, "--plan", "期中考试", "--show"}).exitCode, 2);
}

// A hand edit makes one teacher watch two rooms of the same exam; --check must exit 1 and count at
// least one time clash.
TEST_F(CliInvigilate, CheckFindsABreachWrittenByHand) {
    ASSERT_EQ(runCli({"invigilate", file, "--plan", "1", "--arrange", "--seed", "3"}).exitCode, 0);
    // The stored form is decoded in place for the edit and encoded again before the CLI reads it.
    ASSERT_TRUE(store::uncrypMDB(file));
    {
        // Scoped so the database is closed before encrypMDB rewrites the file.
        auto db = store::Database::open(file);
        ASSERT_TRUE(db);
        // The teacher of one position also takes another room of the same exam.
        (*db)->exec(
            "UPDATE JianKao_Tea SET TeaID=(SELECT TeaID FROM JianKao_Tea WHERE SelJiKeId=1 ORDER BY RoomId LIMIT 1)"
            " WHERE rowid=(SELECT rowid FROM JianKao_Tea WHERE SelJiKeId=1 ORDER BY RoomId DESC LIMIT 1)");
    }
    // The CLI reads the stored form, so the file is encoded again before --check runs.
    ASSERT_TRUE(store::encrypMDB(file));
    const auto r = runCli({"invigilate", file, "--plan", "1", "--check", "--json"});
    // Exit 1 marks breaches found, distinct from the 2 of a refusal.
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_GE(parseJson(r.out).at("breaches").at("time_clash").number(), 1);
}

// The template has a header row plus one row per teacher, with names in column 2. A filled copy is
// imported: once as a dry run, then for real.
TEST_F(CliInvigilate, PresetsTemplateAndImport) {
    const std::string out = home.path("预设.xlsx");
    const auto made = runCli({"invigilate", file, "--plan", "1", "--presets-template", out});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The template file is read back to check its layout.
    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet.isOk()) << sheet.message();
    const auto show = parseJson(runCli({"invigilate", file, "--plan", "1", "--show", "--json"}).out);
    // One header row plus one row per teacher.
    ASSERT_EQ(static_cast<std::size_t>(sheet->lastRow()), show.at("teachers").size() + 1);
    // Row 2 holds the first teacher, with the name in column 2.
    EXPECT_EQ(sheet->text(2, 2), show.at("teachers").at(0).at("name").string());

    // Filled in: teacher 1 never, teacher 2 twice, a wrong name and a bad count.
    spreadsheet::Workbook book;
    auto& ws = book.addSheet();
    // Copies four columns of the template so rows and names line up before the edits below.
    for (int row = 1; row <= sheet->lastRow(); ++row)
        for (int col = 1; col <= 4; ++col) ws.cell(row, col).setValue(sheet->value(row, col));
    // Row 2 is the first teacher, set to 0 (never).
    ws.cell(2, 3).setNumber(0);
    // Row 3 is the second teacher, set to 2.
    ws.cell(3, 3).setNumber(2);
    // Row 4's name no longer matches, so that row counts as mismatched and is skipped.
    ws.cell(4, 2).setText("不是这个人");
    // Row 5's count is text, so it counts as bad and is skipped.
    ws.cell(5, 3).setText("很多");
    const std::string filled = home.path("filled.xlsx");
    ASSERT_TRUE(book.saveAs(filled).isOk());
    const std::string before = readFileBytes(file);
    // The dry run must leave the file's bytes unchanged.
    const auto dry = runCli({"invigilate", file, "--plan", "1", "--import-presets", filled, "--dry-run", "--json"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(readFileBytes(file), before);
    const auto r = runCli({"invigilate", file, "--plan", "1", "--import-presets", filled, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = parseJson(r.out);
    const int teachers = static_cast<int>(show.at("teachers").size());
    // The two spoiled rows are not matched: with 30 teachers, matched would be 28, with 1 bad and
    // 1 mismatched.
    EXPECT_EQ(j.at("matched").number(), teachers - 2);
    EXPECT_EQ(j.at("bad").number(), 1);
    EXPECT_EQ(j.at("mismatched").number(), 1);
    EXPECT_EQ(j.at("message").string(), "导入完成（匹配" + std::to_string(teachers - 2) +
                                            "条数据）（注意：有1人数据格式不符　有1行姓名序号不对应）");
    const auto after = parseJson(runCli({"invigilate", file, "--plan", "1", "--show", "--json"}).out);
    EXPECT_EQ(after.at("teachers").at(0).at("preset").number(), 0);
    EXPECT_EQ(after.at("teachers").at(1).at("preset").number(), 2);
    // The third teacher, whose row had the wrong name, keeps -1 (automatic).
    EXPECT_EQ(after.at("teachers").at(2).at("preset").number(), -1);
    // A missing spreadsheet is refused with exit 2.
    EXPECT_EQ(runCli({"invigilate", file, "--plan", "1", "--import-presets", home.path("none.xlsx")}).exitCode, 2);
}

}  // namespace
}  // namespace karvela
