// The classes editor: editing commands, the save's checks, and the renumbering
// that the relations carry to everything that refers to grades and classes.
#include "model/editors/class_editor.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/editors/combined_class_repair.h"
#include "model/school_model.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/table_dump.h"
#include "support/temp_home.h"

namespace karvela::model {
namespace {

using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

// Each test gets its own temporary school file; the editor asks its questions through the scripted
// prompter, whose queued answers and recorded texts the tests use.
struct ClassFixture : ::testing::Test {
    TempHome home;
    SchoolBuilder school{home.path("s.kvx")};
    ScriptedPrompter prompter;
    SchoolModel model;
    ClassEditor editor{prompter};

    store::Database& db() { return school.db(); }
    // Reads the grades and classes from the file into the editor; every test loads before editing.
    void load() { editor.load(db()); }
    // The standard school names its classes "1班".."3班" in both grades; class
    // names must be unique across the school to be saved.
    void standardSchoolWithUniqueNames() {
        school.standardSchool();
        // Prefixes each class name with its grade name, so 1班 in 初一 becomes 初一1班.
        db().exec("UPDATE banbd SET banname=(SELECT jiname FROM jibd WHERE jibd.jiid=banbd.jiid) || banname");
    }
    // The first column of every result row, as text.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        auto st = db().prepare(sql);
        while (st.next()) out.push_back(st.text(0));
        return out;
    }
    // "name:grade" of every class in id order.
    std::vector<std::string> classes() {
        // Each entry reads id:name@grade, for example 1:1班@1.
        return column("SELECT banid || ':' || banname || '@' || jiid FROM banbd ORDER BY banid");
    }
};

// Fails the test with the refusal's message when the save was refused.
#define ASSERT_SAVED(expr)                                 \
    do {                                                   \
        const SaveOutcome outcome_ = (expr);               \
        ASSERT_TRUE(outcome_) << outcome_.message();       \
    } while (0)

// Builds names of an exact character count for the length checks.
std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Each case edits a freshly loaded editor and saves: the refusal text, the offending position
// (class -1 for a grade), an unchanged file and no question asked are checked. Checks run by kind
// over the whole school, so an empty grade is reported before an empty class even when the class
// comes first.
TEST_F(ClassFixture, TheSaveChecksTheNamesInOrderAndWritesNothingOnAFault) {
    struct Case {
        const char* what;
        std::function<void(ClassEditor&)> edit;
        const char* message;
        ClassPosition offending;
    };
    const Case cases[] = {
        {"empty grade", [](ClassEditor& e) { e.renameGrade(1, ""); }, "年级名称不能为空白", {1, -1}},
        {"empty class",
         [](ClassEditor& e) {
             e.renameClass({1, 1}, "");
         },
         "班级名称不能为空白",
         {1, 1}},
        {"two faults, the first check wins",
         [](ClassEditor& e) {
             e.renameClass({0, 0}, "");
             e.renameGrade(1, "");
         },
         "年级名称不能为空白",
         {1, -1}},
        {"same grade names", [](ClassEditor& e) { e.renameGrade(1, "初一"); }, "年级名称不能重复", {1, -1}},
        {"grade of 101 characters",
         [](ClassEditor& e) { e.renameGrade(0, repeated("年", 101)); },
         "年级名称太长，明显错误，请改正。",
         {0, -1}},
        {"class of 101 characters",
         [](ClassEditor& e) {
             e.renameClass({0, 1}, repeated("班", 101));
         },
         "班级名称太长，显示错误，请改正。",
         {0, 1}},
        {"unnamed grade", [](ClassEditor& e) { e.addGrades(1); }, "请填好年级名称", {2, -1}},
        {"unnamed class", [](ClassEditor& e) { e.addClasses(0, 1); }, "请填好班级名称（可以批量填充）", {0, 2}},
        {"same class names in two grades",
         [](ClassEditor& e) {
             e.renameClass({1, 0}, "初一1班");
         },
         "班级名称不能重复，请修正。",
         {1, 0}},
    };
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
    school.grade("初一", {"初一1班", "初一2班"}).grade("初二", {"初二1班", "初二2班"});
    // Dumped once; every refused save must leave exactly this.
    const std::string before = test::dumpTables(db());
    for (const auto& c : cases) {
        load();
        c.edit(editor);
        // Cleared so texts() holds only what the save itself asks.
        prompter.clear();
        const SaveOutcome outcome = editor.save(db(), model);
        EXPECT_FALSE(outcome) << c.what;
        EXPECT_EQ(outcome.message(), c.message) << c.what;
        EXPECT_TRUE(prompter.texts().empty()) << c.what;
        EXPECT_EQ(editor.offending(), c.offending) << c.what;
        EXPECT_EQ(test::dumpTables(db()), before) << c.what;
    }
    // Lengths count characters: 100 Chinese characters (300 bytes) are allowed.
    load();
    editor.renameGrade(0, repeated("年", 100));
    EXPECT_TRUE(editor.save(db(), model));
}

// With 初二's only class gone the grade goes too, and deleteClass returns an empty position, having
// no class left there to select.
TEST_F(ClassFixture, DeletingTheOnlyClassOfAGradeRemovesTheGradeAndAllThatBelongedToIt) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
    school.grade("初一", {"1班", "2班"}).grade("初二", {"3班"});
    school.subject("语文", 50).teacher("王老师");
    // Each of the three classes gets an assignment, a lesson and a fixed free period, so the
    // deletion shows in every table.
    for (int b = 1; b <= 3; ++b) school.assign(1, b, 1, 50).lesson(1, b, b, 1, 1).fixedFree(b, 5, 7, "自习");
    school.subjectPreference(1, 3, 2, 2, 3).subjectPreference(1, 1, 2, 2, 1);
    load();
    EXPECT_EQ(editor.deleteClass({1, 0}), (ClassPosition{}));
    EXPECT_EQ(editor.grades().size(), 1u);
    prompter.answer(Button::Ok);  // the lesson of the class deleted goes with it
    ASSERT_SAVED(editor.save(db(), model));
    EXPECT_EQ(column("SELECT jiname FROM jibd"), std::vector<std::string>{"初一"});
    EXPECT_EQ(classes(), (std::vector<std::string>{"1:1班@1", "2:2班@1"}));
    // Class 3's rows are gone from each of these four tables.
    for (const char* sql :
         {"SELECT DISTINCT banid FROM kemujieshu ORDER BY 1", "SELECT DISTINCT banid FROM renkebd ORDER BY 1",
          "SELECT DISTINCT theban FROM kechenbd ORDER BY 1", "SELECT DISTINCT theban FROM gudinbd ORDER BY 1"})
        EXPECT_EQ(column(sql), (std::vector<std::string>{"1", "2"})) << sql;
    // Of the two preference rows, only the one for class 1 remains.
    EXPECT_EQ(column("SELECT banid FROM teshuke"), std::vector<std::string>{"1"});
    // The save refreshes the model to the two classes left.
    EXPECT_EQ(model.MaxBanID, 2);
    // The window shows the outcome; the save itself only asked.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{lessonsRemovedQuestion(1)});
}

// The condition rows name classes through their relation: a deleted class's
// rows go, the others follow their class's new id; "every class" stays so.
TEST_F(ClassFixture, ConditionRowsFollowTheirClassOrGoWithIt) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
    school.grade("初一", {"1班", "2班", "3班"});
    school.subject("语文", 50);
    // Row 1 names class 1, row 2 class 3 and row 3 no class; the day row names class 2.
    db().exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES"
              " (1, 1, 1, NULL, 1, 1000), (2, 1, 3, NULL, 2, 1), (3, 1, NULL, NULL, 101, -1)");
    db().exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(1, 1, 2, NULL, 2, 1)");
    load();
    // Deleting class 1 moves 2班 to id 1 and 3班 to id 2.
    editor.deleteClass({0, 0});
    ASSERT_SAVED(editor.save(db(), model));
    EXPECT_EQ(classes(), (std::vector<std::string>{"1:2班@1", "2:3班@1"}));
    // Rows are checked through the class's name, so the check holds whatever id each class ended
    // with.
    const char* named = " LEFT JOIN banbd b ON b.banid=x.BanId ORDER BY x.OptId";
    EXPECT_EQ(column(std::string("SELECT x.OptId || ':' || ifnull(b.banname, '-') FROM PaiOptJie x") + named),
              (std::vector<std::string>{"2:3班", "3:-"}));
    EXPECT_EQ(column(std::string("SELECT x.OptId || ':' || b.banname FROM PaiOptDay x") + named),
              std::vector<std::string>{"1:2班"});
}

// B is moved in front of A: they swap ids 1 and 2, and each class's lessons and weekly periods
// follow the class, not the id.
TEST_F(ClassFixture, MovingAClassInFrontOfAnotherSwapsTheirIdsAndTheLessonsFollow) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
    school.grade("初一", {"A", "B"});
    school.subject("语文", 50).subject("数学", 40).teacher("王老师").teacher("李老师");
    // Only class B has 60 for subject 1, so its row can be followed to id 1.
    db().exec("UPDATE kemujieshu SET jieshu=60 WHERE banid=2 AND kemuid=1");
    school.assign(1, 1, 1, 50).assign(2, 2, 2, 40).lesson(1, 1, 1, 1, 1).lesson(1, 2, 2, 2, 2);
    load();
    EXPECT_EQ(editor.moveClass({0, 1}, 0, 0), (ClassPosition{0, 0}));
    ASSERT_SAVED(editor.save(db(), model));
    EXPECT_EQ(classes(), (std::vector<std::string>{"1:B@1", "2:A@1"}));
    EXPECT_EQ(column("SELECT theban || '<' || thetea FROM kechenbd ORDER BY thejie"),
              (std::vector<std::string>{"2<1", "1<2"}));
    EXPECT_EQ(column("SELECT jieshu FROM kemujieshu WHERE kemuid=1 ORDER BY banid"),
              (std::vector<std::string>{"60", "50"}));
}

// A class added to 初一 copies class 2's fixed free period and weekly periods; the first class of
// the new grade gets none.
TEST_F(ClassFixture, ANewClassTakesTheFreePeriodsAndWeeklyPeriodsOfItsGradesLastClass) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
    school.grade("初一", {"1班", "2班"}).grade("初二", {"3班"});
    school.subject("语文", 50).subject("数学", 40);
    db().exec("UPDATE kemujieshu SET jieshu=60 WHERE banid=2 AND kemuid=2");
    school.fixedFree(2, 5, 7, "自习").fixedFree(3, 1, 1, "劳动");
    load();
    editor.addClasses(0, 1);
    editor.renameClass({0, 2}, "新班");
    const int g = editor.addGrades(1);
    editor.renameGrade(g, "初三");
    editor.renameClass({g, 0}, "初三1班");
    ASSERT_SAVED(editor.save(db(), model));
    // 初一: 1, 2, new 3; 初二: 4; 初三: 5.
    EXPECT_EQ(classes(), (std::vector<std::string>{"1:1班@1", "2:2班@1", "3:新班@1", "4:3班@2", "5:初三1班@3"}));
    EXPECT_EQ(column("SELECT gudinname || theday || thejie FROM gudinbd WHERE theban=3"),
              std::vector<std::string>{"自习57"});
    EXPECT_EQ(column("SELECT kemuid || '=' || jieshu FROM kemujieshu WHERE banid=3 ORDER BY kemuid"),
              (std::vector<std::string>{"1=50", "2=60"}));
    EXPECT_TRUE(column("SELECT theban FROM gudinbd WHERE theban=5").empty());
    EXPECT_TRUE(column("SELECT banid FROM kemujieshu WHERE banid=5").empty());
    EXPECT_EQ(model.ClassSlotsFree[3], 34);
}

// Moving 初二 above 初一 renumbers grades and classes, carrying the lesson from class 4 to 1 and the
// fixed period from 5 to 2; saving again with no edits must leave every table as it was.
TEST_F(ClassFixture, MovingGradesRenumbersEverythingAndASecondSaveChangesNothing) {
    standardSchoolWithUniqueNames();
    school.lesson(1, 1, 4, 1, 1).fixedFree(5, 2, 3, "劳动");
    load();
    EXPECT_TRUE(editor.moveGrade(1, -1));
    // The first grade cannot move further up.
    EXPECT_FALSE(editor.moveGrade(0, -1));
    ASSERT_SAVED(editor.save(db(), model));
    EXPECT_EQ(column("SELECT jiid || jiname FROM jibd ORDER BY jiid"), (std::vector<std::string>{"1初二", "2初一"}));
    // 初二's classes 4, 5, 6 are now 1, 2, 3.
    EXPECT_EQ(column("SELECT banid || '@' || jiid FROM banbd ORDER BY banid"),
              (std::vector<std::string>{"1@1", "2@1", "3@1", "4@2", "5@2", "6@2"}));
    EXPECT_EQ(column("SELECT theban FROM kechenbd"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT theban FROM gudinbd"), std::vector<std::string>{"2"});
    EXPECT_EQ(model.JiName[1], "初二");

    const std::string after = test::dumpTables(db());
    load();
    ASSERT_SAVED(editor.save(db(), model));
    EXPECT_EQ(test::dumpTables(db()), after);
}

// Moving A into 初二 at place 1 empties 初一, which is removed, so the returned position is in grade
// 0.
TEST_F(ClassFixture, DraggingAClassIntoAnotherGradeRemovesTheGradeItLeftEmpty) {
    school.grade("初一", {"A"}).grade("初二", {"B", "C"});
    load();
    EXPECT_EQ(editor.moveClass({0, 0}, 1, 1), (ClassPosition{0, 1}));
    ASSERT_EQ(editor.grades().size(), 1u);
    std::vector<std::string> names;
    for (const auto& c : editor.grades()[0].classes) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "C"}));
    // Within a grade: dropping a class on its own place changes nothing.
    EXPECT_EQ(editor.moveClass({0, 1}, 0, 2), (ClassPosition{0, 1}));
    // Dropping the first class at place 3 puts it last, at index 2, since taking it out shifts the
    // rest down by one.
    EXPECT_EQ(editor.moveClass({0, 0}, 0, 3), (ClassPosition{0, 2}));
    ASSERT_SAVED(editor.save(db(), model));
    EXPECT_EQ(classes(), (std::vector<std::string>{"1:A@1", "2:C@1", "3:B@1"}));
    EXPECT_EQ(column("SELECT jiname FROM jibd"), std::vector<std::string>{"初二"});
}

// The empty grade appears in the editor but is dropped on save, and 初一 then takes grade id 1.
TEST_F(ClassFixture, AGradeWithoutClassesIsShownButNotKept) {
    school.grade("空年级", {}).grade("初一", {"A"});
    load();
    ASSERT_EQ(editor.grades().size(), 2u);
    ASSERT_SAVED(editor.save(db(), model));
    EXPECT_EQ(column("SELECT jiid || jiname FROM jibd"), std::vector<std::string>{"1初一"});
    EXPECT_EQ(classes(), std::vector<std::string>{"1:A@1"});
}

// Answers are used in order: Cancel keeps both grades and returns false, Ok deletes 初一 with its
// class.
TEST_F(ClassFixture, DeletingAGradeAsksFirst) {
    school.grade("初一", {"A"}).grade("初二", {"B"});
    load();
    prompter.answer(Button::Cancel).answer(Button::Ok);
    EXPECT_FALSE(editor.deleteGrade(0));
    EXPECT_EQ(prompter.last(), "删除级组时，会将下属的班级一概删除，真的要删除吗？");
    EXPECT_EQ(editor.grades().size(), 2u);
    EXPECT_TRUE(editor.deleteGrade(0));
    EXPECT_EQ(editor.grades().front().name, "初二");
}

// With one class the title shows no count; addGrades returns the first new grade's index, and
// after the additions six classes are counted: 1, 4 and 1.
TEST_F(ClassFixture, NewGradesAndClassesAreUnnamedAndTheTitleCountsThem) {
    school.grade("初一", {"A"});
    load();
    EXPECT_EQ(editor.title(), "     班级管理");
    EXPECT_EQ(editor.addGrades(2), 1);
    editor.addClasses(1, 3);
    ASSERT_EQ(editor.grades().size(), 3u);
    EXPECT_EQ(editor.grades()[2].name, ClassEditor::kNewGrade);
    EXPECT_EQ(editor.grades()[1].classes.size(), 4u);
    EXPECT_EQ(editor.grades()[1].classes.back().name, ClassEditor::kNewClass);
    EXPECT_EQ(editor.title(), "     班级管理（共6班）");
    // Deleting within a grade selects the class now at that place, else the one before.
    EXPECT_EQ(editor.deleteClass({1, 1}), (ClassPosition{1, 1}));
    // Deleting the last class, at index 2, selects index 1 before it.
    EXPECT_EQ(editor.deleteClass({1, 2}), (ClassPosition{1, 1}));
}

// fillClassNames builds grade name, prefix, place number and suffix; undo restores the names from
// before the fill even after later moves, a class added after the fill keeps kNewClass, and undo
// works once.
TEST_F(ClassFixture, ClassNamesAreFilledFromTheRuleAndTheFillCanBeUndone) {
    school.grade("初一", {"甲", "乙"}).grade("初二", {"丙"});
    load();
    EXPECT_FALSE(editor.canUndoFill());
    editor.fillClassNames("(", ")班");
    EXPECT_EQ(editor.grades()[0].classes[1].name, "初一(2)班");
    EXPECT_EQ(editor.grades()[1].classes[0].name, "初二(1)班");
    editor.moveClass({1, 0}, 0, 0);
    editor.addClasses(0, 1);
    ASSERT_TRUE(editor.undoFillClassNames());
    std::vector<std::string> names;
    for (const auto& c : editor.grades()[0].classes) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"丙", "甲", "乙", ClassEditor::kNewClass}));
    EXPECT_FALSE(editor.undoFillClassNames());
}

// Each format renames grades from the first onward, highest first; grades beyond those the format
// names keep theirs, as g4 and g7 show, and College gives the last grade the year passed, 2024,
// each earlier one a year less.
TEST(GradeNameFormats, NamesGoByPositionAndTheRestKeepTheirs) {
    struct Case {
        GradeNameFormat format;
        int grades;
        std::vector<std::string> expected;
    } cases[] = {
        {GradeNameFormat::Primary, 6, {"六", "五", "四", "三", "二", "一"}},
        {GradeNameFormat::SevenToNine, 4, {"九", "八", "七", "g4"}},
        {GradeNameFormat::Chuji, 2, {"初三", "初二"}},
        {GradeNameFormat::NineYear, 9, {"九", "八", "七", "六", "五", "四", "三", "二", "一"}},
        {GradeNameFormat::Senior, 3, {"高三", "高二", "高一"}},
        {GradeNameFormat::Complete, 7, {"高三", "高二", "高一", "九年", "八年", "七年", "g7"}},
        {GradeNameFormat::College, 3, {"2022级    专业", "2023级    专业", "2024级    专业"}},
    };
    for (const auto& c : cases) {
        TempHome home;
        SchoolBuilder school(home.path("g.kvx"));
        // One class per grade; the formats rename grades only.
        for (int g = 1; g <= c.grades; ++g) school.grade("g" + std::to_string(g), {"c" + std::to_string(g)});
        ScriptedPrompter prompter;
        ClassEditor editor(prompter);
        editor.load(school.db());
        editor.applyGradeFormat(c.format, 2024);
        std::vector<std::string> names;
        for (const auto& g : editor.grades()) names.push_back(g.name);
        EXPECT_EQ(names, c.expected) << static_cast<int>(c.format);
    }
}

// Deleting class 1 removes its lesson after one question, leaves the other member of its group,
// now id 1, ungrouped, and returns kHebanBrokenMessage as the outcome's notice.
TEST_F(ClassFixture, DeletingAMemberOfACombinedClassDissolvesTheGroup) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
    school.grade("初一", {"1班", "2班", "3班"}).subject("体育", 20).teacher("王老师");
    school.assign(1, 1, 1, 20, 1).assign(1, 2, 1, 20, 1).assign(1, 3, 1, 20);
    school.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 1, 1);
    load();
    editor.deleteClass({0, 0});
    prompter.answer(Button::Ok);
    const SaveOutcome outcome = editor.save(db(), model);
    ASSERT_TRUE(outcome) << outcome.message();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{lessonsRemovedQuestion(1)});
    EXPECT_EQ(db().rowCount("kechenbd"), 1);
    EXPECT_EQ(column("SELECT banid || ':' || heban FROM renkebd ORDER BY banid"),
              (std::vector<std::string>{"1:0", "2:0"}));
    EXPECT_EQ(*outcome, std::vector<SaveNotice>{{kHebanBrokenMessage}});
}

// A trigger refusing every insert into banbd fails the save after several edits; the file must
// match the earlier dump, and the message starts with the fixed prefix and carries the database's
// reason.
TEST_F(ClassFixture, AFailedSaveLeavesTheFileAsItWasAndSaysWhy) {
    standardSchoolWithUniqueNames();
    db().execScript("CREATE TRIGGER refuse BEFORE INSERT ON banbd BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    load();
    const std::string before = test::dumpTables(db());
    editor.moveGrade(0, 1);
    editor.deleteClass({0, 0});
    editor.addClasses(1, 1);
    editor.renameClass({1, 3}, "新班");
    const SaveOutcome outcome = editor.save(db(), model);
    EXPECT_FALSE(outcome);
    EXPECT_EQ(test::dumpTables(db()), before);
    EXPECT_EQ(outcome.message().rfind("保存失败，数据没有改动。\n(", 0), 0u);
    EXPECT_NE(outcome.message().find("disk is full"), std::string::npos);
    // The edits stay in the editor after the failure: 初一, now second, holds its three classes plus
    // the new one.
    EXPECT_EQ(editor.grades()[1].classes.size(), 4u);
}

}  // namespace
}  // namespace karvela::model
