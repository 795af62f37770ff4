// The teachers editor: the selection rule, the split window, drags from what is
// left, summaries, combined classes, teacher rows, and what btnSaveTeaClick does
// to teachers, assignments, preferences, lessons, pairs, groups and conditions.
#include "model/editors/teacher_editor.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/editors/combined_class_repair.h"
#include "model/school_model.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/table_dump.h"
#include "support/temp_home.h"

namespace karvela::model {
namespace {

using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

// Each test gets a fresh file in a temporary home, built through SchoolBuilder. A ScriptedPrompter
// answers the editor's questions and records them. Members are built in declaration order, so home
// exists before school asks it for a path, and prompter exists before editor is built with it.
struct TeacherFixture : ::testing::Test {
    TempHome home;
    SchoolBuilder school{home.path("s.kvx")};
    ScriptedPrompter prompter;
    SchoolModel model;
    TeacherEditor editor{prompter};

    store::Database& db() { return school.db(); }
    // Tests that change tables directly call load again so the editor sees the file as it now
    // stands.
    void load() { editor.load(db(), model); }
    // The cell as "teacher:periods" per assignment.
    std::string cell(int banid, int kemuid) {
        // Periods are shown in tenths as stored, so 50 is five periods. The order is that of
        // entriesOfCell: a teacher already in the cell comes before one added later, as in "乙:30
        // 甲:20".
        std::string out;
        for (int i : editor.entriesOfCell(banid, kemuid)) {
            const Assignment& a = editor.assignments()[i];
            if (!out.empty()) out += " ";
            // The name is reached from the assignment's teacher id through rowOfId, so the text
            // follows renames and row moves.
            out += editor.row(editor.rowOfId(a.tea)).name + ":" + std::to_string(a.jieshu);
        }
        return out;
    }
    // Collects the first column of every result row as text, in the query's order, so saved tables
    // can be compared as lists.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        auto st = db().prepare(sql);
        while (st.next()) out.push_back(st.text(0));
        return out;
    }
    // Returns -1 when no row has the name.
    int rowNamed(const std::string& name) {
        for (int r = 0; r < editor.rowCount(); ++r)
            if (editor.row(r).name == name) return r;
        return -1;
    }
    SaveOutcome save() {
        SaveOutcome outcome = editor.btnSaveTeaClick(db(), model);
        // Any question the test had not scripted an answer for makes the test fail here, whatever
        // the save returned.
        EXPECT_EQ(prompter.unscripted(), 0);
        return outcome;
    }
};

// One class, 语文 with 5 periods; teachers 甲, 乙, 丙.
struct SmallSchool : TeacherFixture {
    // Weeks have five days of 4 + 3 + 0 periods. The two classes are ids 1 and 2. Weekly periods
    // are in tenths: 语文 50, 数学 45 (a half period), 美术 0. The tests take the teachers as ids 1 to 3
    // on rows 0 to 2.
    void SetUp() override {
        school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
        school.subject("语文", 50).subject("数学", 45).subject("美术", 0);
        school.teacher("甲").teacher("乙").teacher("丙");
    }
};

// A whole number stays whole, and any decimal part becomes exactly a half, so "2.3" and "2.0" both
// give 25. Surrounding spaces are ignored. Signs, commas, a lone dot, a second dot and empty text
// give no value. A very large number is clamped to 99990 tenths rather than refused.
TEST(AssignedPeriods, WholeNumbersOrHalvesFromAnyDecimalAndNothingElse) {
    struct Case {
        const char* typed;
        std::optional<int> tenths;
    } cases[] = {
        {"3", 30},  {"2.3", 25},  {"2.5", 25},          {"2.0", 25},          {".5", 5},           {"3.", 30},
        {" 4 ", 40}, {"0", 0},    {"-1", std::nullopt}, {"+1", std::nullopt}, {"", std::nullopt}, {".", std::nullopt},
        {"a", std::nullopt},      {"1,5", std::nullopt}, {"1.2.3", std::nullopt}, {"99999999", 99'990},
    };
    for (const auto& c : cases) EXPECT_EQ(parseAssignedPeriods(c.typed), c.tenths) << c.typed;
}

// chooseTeacher gives the chosen teacher what the cell still lacks. With 乙 on 30 of 50, 甲 gets 20;
// with 乙 on 45, 甲 gets 5. Choosing a teacher already in the cell gives that teacher all 50. A full
// or over-assigned cell asks the replace question. Ok leaves only the chosen teacher, with the
// full 50. Cancel keeps the cell and returns a status that is not ok.
TEST_F(SmallSchool, TheSelectionRuleAddsWhatIsLeftOrAsksToReplace) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> before;  // (teacher id, tenths) on 1班 语文
        int chosen;                               // teacher id
        std::optional<Button> answer;             // the replace question, when it is asked
        const char* after;
    } cases[] = {
        {"empty cell", {}, 1, std::nullopt, "甲:50"},
        {"part assigned", {{2, 30}}, 1, std::nullopt, "乙:30 甲:20"},
        {"half a period left", {{2, 45}}, 1, std::nullopt, "乙:45 甲:5"},
        {"the same teacher again", {{1, 30}}, 1, std::nullopt, "甲:50"},
        {"full, replaced", {{2, 30}, {3, 20}}, 1, Button::Ok, "甲:50"},
        {"full, kept", {{2, 30}, {3, 20}}, 1, Button::Cancel, "乙:30 丙:20"},
        {"over-assigned, replaced", {{2, 60}}, 3, Button::Ok, "丙:50"},
    };
    for (const auto& c : cases) {
        // Each case starts from no assignments and reloads, so no case sees another's cells.
        db().exec("DELETE FROM renkebd");
        for (const auto& [t, tenths] : c.before) school.assign(t, 1, 1, tenths);
        load();
        if (c.answer) prompter.answer(*c.answer);
        // clear only forgets the questions recorded so far. The answer queued just above must
        // survive it, or the record check below and the final unscripted count would fail.
        prompter.clear();
        const Status st = editor.chooseTeacher(editor.rowOfId(c.chosen), 1, 1);
        // nullopt compares unequal to Cancel, so cases that ask nothing expect success.
        EXPECT_EQ(st.isOk(), c.answer != Button::Cancel) << c.what;
        EXPECT_EQ(cell(1, 1), c.after) << c.what;
        if (c.answer) {
            ASSERT_EQ(prompter.records().size(), 1u) << c.what;
            EXPECT_EQ(prompter.records()[0].title, "是否替换原任课教师");
            EXPECT_EQ(prompter.records()[0].text, "任课节数已分配，无需再添加。\r\n是否替换");
        } else {
            EXPECT_TRUE(prompter.records().empty()) << c.what;
        }
        // Every accepted choice marks the editor modified; a kept cell after Cancel does not.
        EXPECT_EQ(editor.modified(), c.answer != Button::Cancel) << c.what;
    }
    EXPECT_EQ(prompter.unscripted(), 0);
}

// Subject 3 has no weekly periods. Choosing a teacher for it returns cancelled, asks nothing and
// marks nothing.
TEST_F(SmallSchool, ACellWithoutWeeklyPeriodsTakesNoTeacher) {
    load();
    EXPECT_EQ(editor.cellState(1, 3), CellState::NoPeriods);
    EXPECT_TRUE(editor.chooseTeacher(0, 1, 3).cancelled());
    EXPECT_EQ(cell(1, 3), "");
    EXPECT_FALSE(editor.modified());
}

// splitLines lists each teacher of the cell with their periods as text, so 20 tenths shows as "2".
// applySplit parses every line like parseAssignedPeriods and refuses the whole split when any line
// fails, or when the sum exceeds the weekly periods: "3" and "2.3" give 30 + 25 = 55 > 50. A
// refused split leaves the cell as it was. A line of "0" removes that teacher, and a sum under 50
// is accepted.
TEST_F(SmallSchool, TheSplitWindowChecksEveryValueAndTheSum) {
    struct Case {
        std::vector<std::string> typed;  // 甲 (3 periods), 乙 (2 periods)
        const char* refusal;             // "" when accepted
        const char* after;
    } cases[] = {
        {{"3", "2.3"}, "设置了5.5节，超过了1班\"语文\"的节数(5节)", "甲:30 乙:20"},
        {{"2", "2.3"}, "", "甲:20 乙:25"},
        {{"1.", "4"}, "", "甲:10 乙:40"},
        {{"0", "5"}, "", "乙:50"},
        {{"0", "0"}, "", ""},
        {{"a", "2"}, "节数必须录入数字", "甲:30 乙:20"},
        {{"3", "-1"}, "节数必须录入数字", "甲:30 乙:20"},
        {{"", "2"}, "节数必须录入数字", "甲:30 乙:20"},
        {{"9", "0"}, "设置了9节，超过了1班\"语文\"的节数(5节)", "甲:30 乙:20"},
    };
    for (const auto& c : cases) {
        db().exec("DELETE FROM renkebd");
        // Each case starts from 甲 on 30 and 乙 on 20.
        school.assign(1, 1, 1, 30).assign(2, 1, 1, 20);
        load();
        const auto lines = editor.splitLines(1, 1);
        ASSERT_TRUE(lines);
        ASSERT_EQ(lines->size(), 2u);
        EXPECT_EQ((*lines)[0].teacher, "甲");
        EXPECT_EQ((*lines)[1].periods, "2");
        const Status st = editor.applySplit(1, 1, c.typed);
        EXPECT_EQ(st.message(), c.refusal) << c.typed[0] << "," << c.typed[1];
        EXPECT_EQ(cell(1, 1), c.after) << c.typed[0] << "," << c.typed[1];
        // modified is true exactly when the split was accepted.
        EXPECT_EQ(editor.modified(), std::string(c.refusal).empty());
    }
    load();
    // With the cell emptied, splitLines refuses with a message instead of returning an empty list.
    db().exec("DELETE FROM renkebd");
    load();
    EXPECT_EQ(editor.splitLines(1, 1).message(), "未填充教师，没必要修改。");
}

// copySource gives the row of a cell's only teacher. A cell with several teachers is refused with
// a message, and an empty cell (1班 数学 here) returns cancelled.
TEST_F(SmallSchool, CopyModeTakesTheOneTeacherOfACell) {
    school.assign(1, 1, 1, 30).assign(2, 1, 1, 20).assign(3, 2, 1, 50);
    load();
    EXPECT_EQ(editor.copySource(1, 1).message(), "此处存在多位教师任课，不能复制。");
    EXPECT_EQ(*editor.copySource(2, 1), editor.rowOfId(3));
    EXPECT_TRUE(editor.copySource(1, 2).cancelled());
    // Pasting is the selection rule on each clicked cell.
    ASSERT_TRUE(editor.chooseTeacher(*editor.copySource(2, 1), 1, 2).isOk());
    // 数学 has 45 tenths, so the pasted teacher takes all of them.
    EXPECT_EQ(cell(1, 2), "丙:45");
}

// remainingEntries lists (class, subject, tenths left) for each cell not fully assigned, by class,
// then subject. 美术 never appears, having no periods. 1班 数学 shows 45 − 20 = 25.
TEST_F(SmallSchool, DraggingWhatIsLeftAsksHowManyPeriodsAtMostWhatIsLeft) {
    school.assign(2, 1, 2, 20);
    load();
    EXPECT_EQ(editor.remainingEntries(),
              (std::vector<RemainingEntry>{{1, 1, 50}, {1, 2, 25}, {2, 1, 50}, {2, 2, 45}}));
    struct Case {
        const char* typed;
        const char* refusal;
    } cases[] = {
        {"3", "节数不能超过剩余节数（2.5节）。"}, {"x", "节数必须录入数字"}, {"-2", "节数必须录入数字"},
        {"2.2", ""},  // 2.5: exactly what is left
    };
    for (const auto& c : cases)
        EXPECT_EQ(editor.assignRemaining(0, 1, 2, c.typed).message(), c.refusal) << c.typed;
    EXPECT_EQ(cell(1, 2), "乙:20 甲:25");
    // The completed cell drops out of the list.
    EXPECT_EQ(editor.remainingEntries(), (std::vector<RemainingEntry>{{1, 1, 50}, {2, 1, 50}, {2, 2, 45}}));
    EXPECT_EQ(editor.assignRemaining(-1, 1, 1, "1").message(), "请选择教师进行添加任课。");
    EXPECT_EQ(editor.assignAll(-1, {{1, 1}}).message(), "请选择教师进行添加任课。");
    // assignAll gives each listed cell's remainder to one row: 1班 语文 and 2班 数学 get 丙 in full. 1班
    // 数学 was already complete, so it keeps its two teachers.
    ASSERT_TRUE(editor.assignAll(2, {{1, 1}, {2, 2}, {1, 2}}).isOk());
    EXPECT_EQ(cell(1, 1), "丙:50");
    EXPECT_EQ(cell(2, 2), "丙:45");
    EXPECT_EQ(cell(1, 2), "乙:20 甲:25");
}

// 甲 holds 50 on 1班 语文 and 45 on 2班 数学, 9.5 periods in all. The long form joins every assignment
// with ";  ". The short form keeps the first and adds " ...   " only when there are more; 乙 has
// one, so no ellipsis. A row without assignments gives an empty summary and the bare title.
TEST_F(SmallSchool, SummariesListTheAssignmentsAndTheShortFormTheFirst) {
    school.assign(1, 1, 1, 50).assign(1, 2, 2, 45).assign(2, 2, 1, 30);
    load();
    EXPECT_EQ(editor.summary(0, false), "共9.5节:[1班<语文>5节];  [2班<数学>4.5节]");
    EXPECT_EQ(editor.summary(0, true), "共9.5节:[1班<语文>5节] ...   ");
    EXPECT_EQ(editor.summary(1, true), "共3节:[2班<语文>3节]");
    EXPECT_EQ(editor.summary(2, false), "");
    EXPECT_EQ(editor.assignmentTitle(0), "任课情况（已分配9.5节）");
    EXPECT_EQ(editor.assignmentTitle(2), "任课情况");
    // With true, the periods follow the name after a comma. 乙 holds 30 of 50 there, so the cell is
    // Incomplete, while 甲's full 50 on 1班 语文 is Complete.
    EXPECT_EQ(editor.cellText(2, 1, true), "乙,3");
    EXPECT_EQ(editor.cellText(2, 1, false), "乙");
    EXPECT_EQ(editor.cellState(1, 1), CellState::Complete);
    EXPECT_EQ(editor.cellState(2, 1), CellState::Incomplete);
}

// The replace on 1班 语文, held by 乙, publishes one event for the cell, identified by cellKey,
// followed by one for each of the two rows it changed. describe renders each event as text for
// comparison.
TEST_F(SmallSchool, OneStepPublishesOnlyTheCellAndTheTeachersItChanged) {
    school.assign(2, 1, 1, 50);
    load();
    std::vector<std::string> seen;
    editor.changes().subscribe([&](const EditorChange& c) { seen.push_back(describe(c)); });
    prompter.answer(Button::Ok);
    ASSERT_TRUE(editor.chooseTeacher(0, 1, 1).isOk());
    const int key = TeacherEditor::cellKey(1, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"values -2 [0,-1] fields=4 keys=" + std::to_string(key),
                                              "values -1 [0,0] fields=4", "values -1 [1,1] fields=4"}));
    // Renaming a teacher changes the cells that show the name.
    seen.clear();
    // A rename publishes the renamed row, then the cell whose text shows that name, and nothing
    // for 乙.
    editor.setName(0, "甲乙");
    EXPECT_EQ(seen, (std::vector<std::string>{"values -1 [0,0] fields=1",
                                              "values -2 [0,-1] fields=4 keys=" + std::to_string(key)}));
}

// deleteTeacher returns the removed row and takes that teacher's assignments out of every cell.
// takeEdit hands over the recorded step. undo puts 甲 back on row 0 with his 30, and redo removes
// him again. The same step can be replayed more than once.
TEST_F(SmallSchool, StepsAreUndoneAndRedoneWithTheAssignmentsOfADeletedTeacher) {
    school.assign(1, 1, 1, 30).assign(2, 1, 1, 20);
    load();
    const int deleted = editor.deleteTeacher(0);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(cell(1, 1), "乙:20");
    auto step = editor.takeEdit();
    editor.undo(step);
    EXPECT_EQ(editor.row(0).name, "甲");
    EXPECT_EQ(cell(1, 1), "甲:30 乙:20");
    editor.redo(step);
    EXPECT_EQ(editor.rowCount(), 2);
    EXPECT_EQ(cell(1, 1), "乙:20");
    editor.undo(step);
    // After the undo, choosing 丙 (row 2) for 1班 数学 is recorded as a separate step, taken and
    // replayed on its own.
    ASSERT_TRUE(editor.chooseTeacher(2, 1, 2).isOk());
    auto second = editor.takeEdit();
    editor.undo(second);
    EXPECT_EQ(cell(1, 2), "");
    editor.redo(second);
    EXPECT_EQ(cell(1, 2), "丙:45");
}

// With ids 1 to 3 loaded, the first new teacher is row 3 with id 4. Deleting id 2 does not free it
// before a save, so the next new teacher gets 5.
TEST_F(SmallSchool, ANewTeacherGetsTheSmallestFreeIdAboveThoseLoadedAndThe1001stIsRefused) {
    load();
    EXPECT_EQ(editor.addTeacher(), 3);
    EXPECT_EQ(editor.row(3).id, 4);
    editor.deleteTeacher(1);  // id 2 is not given out again before the save
    EXPECT_EQ(editor.row(editor.addTeacher()).id, 5);

    // The reload drops the unsaved rows, so ids restart at 4. Rows 3 to 999 get ids 4 to 1000
    // without a question. The 1001st is refused through the prompter, and so is an import under an
    // unknown name, since it would need a new teacher.
    load();
    while (editor.rowCount() < 1000) ASSERT_GE(editor.addTeacher(), 0);
    EXPECT_EQ(editor.row(999).id, 1000);
    EXPECT_TRUE(prompter.records().empty());
    EXPECT_EQ(editor.addTeacher(), -1);
    EXPECT_EQ(prompter.last(), "教师数量已达上限（1000个）。");
    EXPECT_EQ(editor.rowCount(), 1000);
    EXPECT_EQ(editor.inputRenke("新来的", 1, 1, 10).message(), "教师数量已达上限（1000个）。");
}

// The new teacher 丁 is row 3. 丁 takes 2班 数学 (45), is ticked and given kNever on day 2, period 3.
// TeshuStr_Tea shows a different text for rows with a preference than for rows without.
TEST_F(SmallSchool, ANewTeacherCanBeAssignedTickedGivenPreferencesAndSaved) {
    load();
    const int r = editor.addTeacher();
    editor.setName(r, "丁");
    ASSERT_TRUE(editor.chooseTeacher(r, 2, 2).isOk());
    editor.setTicked(r, true);
    Grid<uint8_t, 2> levels = editor.row(r).teshu;
    levels(2, 3) = kNever;
    editor.setPreferences(r, levels);
    EXPECT_EQ(editor.tickedRows(), std::vector<int>{r});
    EXPECT_EQ(editor.TeshuStr_Tea(r), "有预设");
    EXPECT_EQ(editor.TeshuStr_Tea(0), "...");
    // The save numbers teachers by row order. Moving 丁 to the top gives 丁 id 1 and shifts the
    // others to 2 to 4, and 丁's assignment and preference are written under id 1.
    editor.moveRow(r, 0);
    ASSERT_TRUE(save());
    EXPECT_EQ(column("SELECT teaid || teaname FROM teabd ORDER BY teaid"),
              (std::vector<std::string>{"1丁", "2甲", "3乙", "4丙"}));
    EXPECT_EQ(column("SELECT teaid || ':' || banid || ':' || keid || ':' || jieshu FROM renkebd"),
              std::vector<std::string>{"1:2:2:45"});
    EXPECT_EQ(column("SELECT teaid || ':' || theday || ':' || thejie || ':' || teshu FROM teshutea"),
              std::vector<std::string>{"1:2:3:3"});
    EXPECT_EQ(model.TeshuTea(1, 2, 3), kNever);
    EXPECT_EQ(editor.row(0).name, "丁");
    EXPECT_FALSE(editor.row(0).isNew);
}

TEST_F(SmallSchool, ShortNamesAreFilledForEveryRowAndTheLastFillCanBeUndone) {
    // 欧阳明月 starts with the short name 旧, and 李 is a one-character name, so each rule shows its
    // effect on a longer name and on a single character.
    school.teacher("欧阳明月", "旧").teacher("李");
    load();
    struct Case {
        TeacherShortName fill;
        std::vector<std::string> names;
    } cases[] = {
        {TeacherShortName::WithoutSurname, {"甲", "乙", "丙", "明月", "李"}},
        {TeacherShortName::FirstChar, {"甲", "乙", "丙", "欧", "李"}},
        {TeacherShortName::LastChar, {"甲", "乙", "丙", "月", "李"}},
        {TeacherShortName::Number, {"1", "2", "3", "4", "5"}},
        {TeacherShortName::FullName, {"甲", "乙", "丙", "欧阳明月", "李"}},
    };
    for (const auto& c : cases) {
        // Each fill replaces every row's short name. Number uses the 1-based row.
        editor.fillShortNames(c.fill);
        std::vector<std::string> names;
        for (int r = 0; r < editor.rowCount(); ++r) names.push_back(editor.row(r).shortName);
        EXPECT_EQ(names, c.names);
    }
    // undoShortNames restores the names from before the last fill: after FullName, row 3 is back
    // to the Number fill's "4". clearShortNames is undone the same way.
    EXPECT_TRUE(editor.undoShortNames());
    EXPECT_EQ(editor.row(3).shortName, "4");
    editor.clearShortNames();
    EXPECT_EQ(editor.row(3).shortName, "");
    EXPECT_TRUE(editor.undoShortNames());
    EXPECT_EQ(editor.row(3).shortName, "4");
}

// find accepts initials in either case or the name's own characters. It searches rows after the
// given one and wraps: from -1 it finds 张三 (0), from 0 it finds 张思 (2), and from 2 it wraps back
// to 0. No match gives -1.
TEST_F(TeacherFixture, FindingATeacherByInitialsGoesRoundTheList) {
    school.grade("初一", {"1班"}).teacher("张三").teacher("李四").teacher("张思");
    load();
    EXPECT_EQ(editor.find("zs", -1), 0);
    EXPECT_EQ(editor.find("zs", 0), 2);
    EXPECT_EQ(editor.find("ZS", 2), 0);
    EXPECT_EQ(editor.find("李", 0), 1);
    EXPECT_EQ(editor.find("ww", 0), -1);
}

// 语文组 holds ids 1 and 3, which are rows 0 and 2. tickGroup replaces the ticks rather than adding
// to them, so ticking 数学组 afterwards leaves only row 1.
TEST_F(TeacherFixture, GroupTicksTickExactlyTheMembers) {
    school.grade("初一", {"1班"}).teacher("甲").teacher("乙").teacher("丙");
    db().exec("INSERT INTO Z_Tea(ZId, ZMC) VALUES(1, '语文组'), (2, '数学组')");
    db().exec("INSERT INTO Z_TeaMD(ZId, TeaId) VALUES(1, 1), (1, 3), (2, 2)");
    load();
    ASSERT_EQ(editor.groups().size(), 2u);
    EXPECT_EQ(editor.groups()[0].name, "语文组");
    editor.tickGroup(0);
    EXPECT_EQ(editor.tickedRows(), (std::vector<int>{0, 2}));
    editor.tickGroup(1);
    EXPECT_EQ(editor.tickedRows(), std::vector<int>{1});
    editor.tickAll(true);
    EXPECT_EQ(editor.tickedRows().size(), 3u);
    editor.tickAll(false);
    EXPECT_TRUE(editor.tickedRows().empty());
    // Ticking, by group or all at once, is not an edit.
    EXPECT_FALSE(editor.modified());
}

TEST_F(SmallSchool, AssignmentsOfOneTeacherAndSubjectAreCombinedByDraggingOneOntoAnother) {
    school.grade("初二", {"3班"});
    // grade adds the class but no weekly periods, so 3班 gets 语文 50 and 数学 45 here. 甲 holds only 40
    // on 3班 语文.
    db().exec("INSERT INTO kemujieshu(kemuid, banid, jieshu) VALUES(1, 3, 50), (2, 3, 45)");
    school.assign(1, 1, 1, 50).assign(1, 2, 1, 50).assign(1, 3, 1, 40).assign(1, 1, 2, 45).assign(1, 3, 2, 45);
    school.assign(2, 2, 2, 45);
    load();
    // Takes the first assignment of a cell.
    auto entry = [&](int ban, int ke) { return editor.entriesOfCell(ban, ke).front(); };
    struct Case {
        int fromBan, fromKe, ontoBan, ontoKe;
        const char* refusal;
    } refused[] = {
        {1, 1, 3, 1, "节数不一致"},   {1, 2, 3, 2, "半节课不能合班"}, {1, 1, 1, 2, "非同一科目"},
        {2, 2, 1, 2, "非同一教师"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(editor.combine(entry(c.fromBan, c.fromKe), entry(c.ontoBan, c.ontoKe)).message(), c.refusal);
    EXPECT_FALSE(editor.modified());
    // An assignment outside any combined class cannot be dissolved; the refusal says how to
    // combine instead.
    EXPECT_EQ(editor.dissolveCombined(entry(1, 1)).message(), "将课节拖放在一起就可以合班");

    // Both assignments get the same positive heban, while 3班 keeps 0.
    ASSERT_TRUE(editor.combine(entry(2, 1), entry(1, 1)).isOk());
    const int group = editor.assignments()[entry(1, 1)].heban;
    EXPECT_GT(group, 0);
    EXPECT_EQ(editor.assignments()[entry(2, 1)].heban, group);
    ASSERT_TRUE(save());
    EXPECT_EQ(column("SELECT banid || ':' || heban FROM renkebd WHERE keid=1 ORDER BY banid"),
              (std::vector<std::string>{"1:1", "2:1", "3:0"}));

    // Dissolving from either member clears heban on both.
    ASSERT_TRUE(editor.dissolveCombined(entry(2, 1)).isOk());
    EXPECT_EQ(editor.assignments()[entry(1, 1)].heban, 0);
    ASSERT_TRUE(save());
    EXPECT_EQ(db().queryInt("SELECT count(*) FROM renkebd WHERE heban<>0"), 0);
}

// A known name adds to that teacher's row (乙 is row 1). An unknown name adds a new teacher row (戊
// is row 3), which the next import under that name reuses. A class not in the file, or zero
// periods, adds nothing.
TEST_F(SmallSchool, TheImportAddsAssignmentsByTeacherNameAndNewTeachersWhereNeeded) {
    load();
    EXPECT_EQ(*editor.inputRenke("乙", 1, 1, 30), 1);
    EXPECT_EQ(*editor.inputRenke("戊", 1, 1, 20), 3);
    EXPECT_EQ(*editor.inputRenke("戊", 2, 2, 45), 3);
    EXPECT_TRUE(editor.row(3).isNew);
    EXPECT_EQ(cell(1, 1), "乙:30 戊:20");
    EXPECT_FALSE(editor.inputRenke("乙", 9, 1, 30));
    EXPECT_FALSE(editor.inputRenke("乙", 1, 1, 0));
    // clearAssignments empties every cell but keeps all rows, including the imported new teacher.
    editor.clearAssignments();
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(editor.rowCount(), 4);
}

// Rows are checked before anything is written: a name or short name over 50 characters, or a name
// that is empty or only spaces. The message names the 1-based row, offendingRow gives the 0-based
// one, and the tables stay byte for byte as they were. A blank name is refused even when it has a
// short name.
TEST_F(SmallSchool, TheSaveRefusesBadRowsAndWritesNothing) {
    struct Case {
        int row;
        std::string name, shortName;
        std::string message;
    } cases[] = {
        {1, std::string(51, 'a'), "", "第2行教师名“" + std::string(51, 'a') + "”的字数太多，请检查更正"},
        {2, "丙", std::string(51, 'b'), "第3行教师简称“" + std::string(51, 'b') + "”的字数太多，请检查更正"},
        {0, "", "甲", "第1行教师名字空白未填\n（如果是空行请删除，否则请先填写完整）"},
        {0, "  ", "", "第1行教师名字空白未填\n（如果是空行请删除，否则请先填写完整）"},
    };
    school.assign(1, 1, 1, 50);
    for (const auto& c : cases) {
        // Each case reloads, so the previous case's bad row does not carry over.
        load();
        const std::string before = test::dumpTables(db());
        editor.setName(c.row, c.name);
        editor.setShortName(c.row, c.shortName);
        const SaveOutcome outcome = save();
        EXPECT_EQ(outcome.message(), c.message);
        EXPECT_EQ(editor.offendingRow(), c.row);
        EXPECT_EQ(test::dumpTables(db()), before);
        EXPECT_TRUE(editor.modified());
    }
    // Fifty characters are fine, counted as characters.
    load();
    editor.setName(0, std::string(50 * 1, 'a'));
    // 48 plus 2 characters, 50 in all but far more than 50 bytes, so the limit counts characters.
    editor.setShortName(0, "二十五个汉字二十五个汉字二十五个汉字二十五个汉字二十五个汉字二十五个汉字二十五个汉字二十五个汉字一二");
    EXPECT_TRUE(save());
    EXPECT_FALSE(editor.offendingRow());
}

// With 甲 and 乙 each present twice, the save asks once and lists each duplicate with its count.
// Cancel writes nothing, and Ok saves all five rows.
TEST_F(SmallSchool, DuplicateNamesAreSavedOnlyAfterConfirming) {
    school.teacher("甲").teacher("乙");
    load();
    const std::string before = test::dumpTables(db());
    prompter.answer(Button::Cancel);
    EXPECT_TRUE(save().cancelled());
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].title, "重名");
    EXPECT_EQ(prompter.records()[0].text, "发现有教师重名，确认正确继续保存吗？\n 2位甲 2位乙");
    EXPECT_EQ(test::dumpTables(db()), before);
    prompter.answer(Button::Ok);
    EXPECT_TRUE(save());
    EXPECT_EQ(db().rowCount("teabd"), 5);
}

// Four teachers with everything that can refer to a teacher; 乙 (id 2) is
// deleted and 丁 (id 4) moved to the top, so every other id changes too.
TEST_F(TeacherFixture, AfterDeletingAndRenumberingEveryRowStaysWithItsTeacher) {
    // Every table that can name a teacher gets a row per teacher, so the renumbering is checked
    // everywhere.
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    school.subject("语文", 50).subject("数学", 50);
    school.teacher("甲").teacher("乙").teacher("丙").teacher("丁");
    school.assign(1, 1, 1, 50).assign(2, 2, 1, 50).assign(3, 1, 2, 50).assign(4, 2, 2, 50);
    school.lesson(1, 1, 1, 1, 1).lesson(1, 2, 2, 2, 1).lesson(1, 3, 1, 3, 2).lesson(1, 4, 2, 4, 2);
    // Each teacher t gets a preference on period t of day 1, so the saved period shows which
    // teacher the row stayed with.
    for (int t = 1; t <= 4; ++t) school.teacherPreference(t, 1, t, 3);
    // Pairs: 甲 with 乙 (1), 丙 with 丁 (2).
    db().exec("INSERT INTO teaman(wmid, man) VALUES(1, 1), (3, 3)");
    db().exec("INSERT INTO teawife(wmid, wife) VALUES(1, 2), (3, 4)");
    db().exec("INSERT INTO Z_Tea(ZId, ZMC) VALUES(1, '组')");
    db().exec("INSERT INTO Z_TeaMD(ZId, TeaId) VALUES(1, 2), (1, 3), (1, 4)");
    // Condition rows 1 to 3 name 乙, 丙 and 丁 by TeaId; row 4 names a subject and no teacher.
    db().exec(
        "INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(1, NULL, NULL, 2, 1, 1),"
        " (2, NULL, NULL, 3, 2, 1), (3, NULL, NULL, 4, 3, 1), (4, 1, NULL, NULL, 4, 1)");
    db().exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(1, NULL, NULL, 2, 1, 1),"
              " (2, NULL, NULL, 4, 2, 1)");
    load();
    // Deleting 乙 and moving 丁 (now row 2) to the top gives 丁 1, 甲 2, 丙 3. Traced: the conditions
    // of 乙 go, 丙's stays 3, 丁's 4 becomes 1, and the pair 丙–丁 is stored as man 3, wife 1.
    editor.deleteTeacher(1);
    editor.moveRow(2, 0);  // 丁 甲 丙
    ASSERT_TRUE(save());

    auto byName = [&](const std::string& sql) { return column(sql); };
    // The joins go through teacher names, so each check holds whatever id a teacher ended with.
    EXPECT_EQ(byName("SELECT teaid || teaname FROM teabd ORDER BY teaid"),
              (std::vector<std::string>{"1丁", "2甲", "3丙"}));
    const char* named = " JOIN teabd t ON t.teaid=";
    EXPECT_EQ(byName(std::string("SELECT t.teaname || x.banid || x.keid FROM renkebd x") + named +
                     "x.teaid ORDER BY t.teaname"),
              (std::vector<std::string>{"丁22", "丙12", "甲11"}));
    EXPECT_EQ(byName(std::string("SELECT t.teaname || x.theban || x.theke FROM kechenbd x") + named +
                     "x.thetea ORDER BY t.teaname"),
              (std::vector<std::string>{"丁22", "丙12", "甲11"}));
    EXPECT_EQ(byName(std::string("SELECT t.teaname || x.thejie FROM teshutea x") + named +
                     "x.teaid ORDER BY t.teaname"),
              (std::vector<std::string>{"丁4", "丙3", "甲1"}));
    // The pair that lost 乙 is gone, both halves; the other names 丙 and 丁.
    EXPECT_EQ(byName("SELECT wmid FROM teaman UNION ALL SELECT wmid FROM teawife"),
              (std::vector<std::string>{"3", "3"}));
    EXPECT_EQ(byName(std::string("SELECT t.teaname FROM teaman x") + named + "x.man"), std::vector<std::string>{"丙"});
    EXPECT_EQ(byName(std::string("SELECT t.teaname FROM teawife x") + named + "x.wife"),
              std::vector<std::string>{"丁"});
    EXPECT_EQ(byName(std::string("SELECT t.teaname FROM Z_TeaMD x") + named + "x.TeaId ORDER BY t.teaid"),
              (std::vector<std::string>{"丁", "丙"}));
    // Conditions: those of 乙 are gone, the others follow their teacher (through
    // the relation); a row naming no teacher is left alone.
    EXPECT_EQ(byName("SELECT OptId || ':' || ifnull(TeaId, '-') FROM PaiOptJie ORDER BY OptId"),
              (std::vector<std::string>{"2:3", "3:1", "4:-"}));
    EXPECT_EQ(byName("SELECT OptId || ':' || TeaId FROM PaiOptDay ORDER BY OptId"), std::vector<std::string>{"2:1"});
    // The model follows; the renumbering's helper indexes are gone.
    EXPECT_EQ(model.TeaName[1], "丁");
    EXPECT_EQ(model.TeaOldNum, 3);
    EXPECT_EQ(db().queryInt("SELECT count(*) FROM sqlite_master WHERE type='index' AND name LIKE 'karvela%'"), 0);
}

// 甲's four lessons are stored on days 2, 1, 3, 4, not in day order, so the check shows which one
// goes.
TEST_F(TeacherFixture, LessonsBeyondAnAssignmentsPeriodsGoInStoredOrder) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    school.subject("语文", 40).subject("数学", 40);
    school.teacher("甲").teacher("乙");
    school.assign(1, 1, 1, 40).assign(2, 1, 2, 40);
    school.lesson(2, 1, 1, 1, 1).lesson(1, 1, 1, 1, 1).lesson(3, 1, 1, 1, 1).lesson(4, 1, 1, 1, 1);
    // 乙 has a whole lesson, two halves in one slot and another whole one, in that stored order.
    school.lesson(1, 2, 1, 2, 2).lesson(1, 3, 1, 2, 2, 1).lesson(1, 3, 1, 2, 2, 2).lesson(2, 2, 1, 2, 2);
    load();
    // 甲 from 4 periods to 3: the fourth lesson stored goes.
    ASSERT_TRUE(editor.applySplit(1, 1, {"3"}).isOk());
    // 乙 from 4 to 2.5: a whole and two halves stay (the halves count 0.5 each).
    ASSERT_TRUE(editor.applySplit(1, 2, {"2.5"}).isOk());
    ASSERT_TRUE(save());
    EXPECT_EQ(column("SELECT thetea || ':' || theday || ':' || thejie || ':' || ishalf FROM kechenbd ORDER BY rowid"),
              (std::vector<std::string>{"1:2:1:0", "1:1:1:0", "1:3:1:0", "2:1:2:0", "2:1:3:1", "2:1:3:2"}));
}

// Deleting row 0 takes out that teacher's lessons and assignments. The remaining lesson's teacher
// is renumbered to 1.
TEST_F(TeacherFixture, ADeletedTeachersLessonsGoAndOthersStay) {
    school.standardSchool().lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2).lesson(1, 3, 2, 1, 1);
    load();
    editor.deleteTeacher(0);
    ASSERT_TRUE(save());
    EXPECT_EQ(column("SELECT thetea || ':' || theke FROM kechenbd"), std::vector<std::string>{"1:2"});
    EXPECT_EQ(db().queryInt("SELECT count(*) FROM renkebd WHERE keid=1"), 0);
    EXPECT_EQ(model.RenKeNum, 12);
}

// Two triggers make the save fail at two points: inserting preferences, and deleting the second
// half of a pair.
TEST_F(TeacherFixture, AFailureMidSaveLeavesEveryTableAsItWas) {
    school.standardSchool().lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2);
    school.teacherPreference(2, 1, 1, kPrefer);
    db().exec("INSERT INTO teaman(wmid, man) VALUES(1, 1)");
    db().exec("INSERT INTO teawife(wmid, wife) VALUES(1, 3)");
    // Early (the preferences, once teachers and assignments are written) and late
    // (the pair left without its first half, once every id has changed).
    const char* failures[] = {
        "CREATE TRIGGER refuse BEFORE INSERT ON teshutea BEGIN SELECT RAISE(ABORT, 'disk is full'); END",
        "CREATE TRIGGER refuse BEFORE DELETE ON teawife BEGIN SELECT RAISE(ABORT, 'disk is full'); END",
    };
    for (const char* failure : failures) {
        // Only one failure trigger is in place on each pass.
        db().execScript("DROP TRIGGER IF EXISTS refuse");
        db().execScript(failure);
        // The reload discards the previous pass's edits, so each pass makes the same changes.
        load();
        const std::string before = test::dumpTables(db());
        // The schema count is compared too, so a failed save must leave no index or other object
        // of its own behind.
        const int64_t schema = db().queryInt("SELECT count(*) FROM sqlite_master");
        editor.deleteTeacher(0);
        editor.moveRow(1, 0);
        editor.addTeacher();
        editor.setName(2, "新老师");
        ASSERT_TRUE(editor.chooseTeacher(2, 1, 1).isOk());
        const SaveOutcome outcome = save();
        EXPECT_FALSE(outcome) << failure;
        // The message carries a fixed opening plus the database's own error text.
        EXPECT_NE(outcome.message().find("保存失败，数据没有改动。"), std::string::npos);
        EXPECT_NE(outcome.message().find("disk is full"), std::string::npos);
        EXPECT_EQ(test::dumpTables(db()), before) << failure;
        EXPECT_EQ(db().queryInt("SELECT count(*) FROM sqlite_master"), schema) << failure;
        // The work is still there to try again.
        EXPECT_EQ(editor.row(0).name, "张老师");
        EXPECT_TRUE(editor.modified());
    }
}

// Both assignments share heban 1.
TEST_F(TeacherFixture, ABrokenCombinedClassIsRepairedInTheSaveAndSaysSo) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).subject("语文", 50);
    school.teacher("甲").assign(1, 1, 1, 50, 1).assign(1, 2, 1, 50, 1);
    school.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 1, 1);
    load();
    // Cutting 2班 to 4 periods leaves the pair with different periods. The save clears heban for
    // both and reports one notice.
    ASSERT_TRUE(editor.applySplit(2, 1, {"4"}).isOk());
    const SaveOutcome outcome = save();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, std::vector<SaveNotice>{{kHebanBrokenMessage}});
    EXPECT_EQ(db().queryInt("SELECT count(*) FROM renkebd WHERE heban<>0"), 0);
    // Two lessons of one teacher in one slot outside a group go back.
    EXPECT_EQ(db().rowCount("kechenbd"), 0);
}

}  // namespace
}  // namespace karvela::model
