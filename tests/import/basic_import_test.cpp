// Basic data from spreadsheets: the class, subject, teacher-name and assignment
// sheets read into the editors and saved by their own saves. Each kind has a
// table of sheets with what the file holds afterwards; refusals (a sheet the
// reader refuses, ids running out, a check or question of the save) leave the
// data file byte for byte as it was.
#include "import/basic_import.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <memory>
#include <string>
#include <vector>

#include "model/school_model.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela::imports {
namespace {

using spreadsheet::CellValue;
using spreadsheet::SheetData;
using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

// A cell of a test sheet: text, or a number when `isNumber`.
struct C {
    // Rows and columns count from 1 as on the sheet, so {1, 1, "初三"} is cell A1 and {2, 3, ...} is
    // C2. sheetOf reads number only when isNumber is set, and text otherwise.
    int row, column;
    std::string text;
    double number = 0;
    bool isNumber = false;
};
// Leaves text empty and sets isNumber, so num(2, 1, 301) puts the number 301 into A2, which the
// class table expects to read back as the name "301".
C num(int row, int column, double x) { return C{row, column, "", x, true}; }

// A zip file of the given entries, deflated.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    // Builds a package by hand so the reader can be given archives that no workbook writer would
    // make; ZIP_TRUNCATE replaces whatever file lies at path.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // An ASSERT in a void helper only returns from the helper; the calling test goes on and fails
    // later on the missing or broken file.
    ASSERT_NE(z, nullptr);
    for (const auto& [name, content] : entries) {
        // libzip reads this buffer only when the archive is closed, so every content string must
        // still be alive at zip_close; that holds here because entries stays referenced until the
        // helper returns.
        zip_source_t* source = zip_source_buffer(z, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// Cells are added in the vector's order, which in the tables below is often not row order. finish
// is called once, after the last cell and before an import sees the sheet.
SheetData sheetOf(const std::vector<C>& cells) {
    SheetData sheet;
    for (const auto& c : cells)
        sheet.add(c.row, c.column, c.isNumber ? CellValue::number(c.number) : CellValue::text(c.text));
    sheet.finish();
    return sheet;
}

// Each table case calls smallSchool for a file of its own, while model and prompter live for the
// whole test, so answers queued on the prompter carry over until they are used or cleared.
struct BasicImportFixture : ::testing::Test {
    TempHome home;
    std::unique_ptr<SchoolBuilder> school;
    model::SchoolModel model;
    ScriptedPrompter prompter;
    // Counts the files made so far; the names s1.kvx, s2.kvx and so on put every case on an
    // untouched file.
    int files = 0;

    // Only valid after smallSchool, since school stays null until then.
    store::Database& db() { return school->db(); }
    // A new file, kept open: 初一 (初一1班, 初一2班) and 初二 (初二1班); 语文 5
    // and 数学 4 periods; 王老师 teaches 语文 in 初一1班.
    void smallSchool() {
        // Assigning a new builder destroys the previous case's builder; the new file starts from
        // the fixed content below.
        school = std::make_unique<SchoolBuilder>(home.path("s" + std::to_string(++files) + ".kvx"));
        school->weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
        // Grades get ids 1 and 2 and classes 1 to 3 in this order; the expected "id:name" rows of
        // the class tests rely on it.
        school->grade("初一", {"初一1班", "初一2班"}).grade("初二", {"初二1班"});
        // Periods are given in tenths: 50 is 5 and 40 is 4 periods a week, which is where subject
        // rows such as "1:1:50" and "2:3:40" come from.
        school->subject("语文", 50).subject("数学", 40);
        // This is the single renkebd row "1:1:1:50" that the teacher-name cases expect to survive
        // an import.
        school->teacher("王老师", "王").assign(1, 1, 1, 50);
    }
    // Joins the columns of each result row with ':' as text, one string per row, so a teabd row
    // reads "1:王老师:王" and an empty short name leaves the line ending in ':'.
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        auto st = db().prepare(sql);
        while (st.next()) {
            std::string line;
            for (int i = 0; i < st.columnCount(); ++i) line += (i ? ":" : "") + st.text(i);
            out.push_back(line);
        }
        return out;
    }
    // The whole data file as bytes, so a refusal can be shown to have written nothing at all, not
    // just no rows.
    std::string fileBytes() { return test::readFileBytes(school->path()); }
    // Goes through importAndSave with the fixture's model and prompter, so a case meets the same
    // questions and refusals as a real import.
    Result<BasicImportReport> run(BasicSheet kind, const std::vector<C>& cells) {
        return importAndSave(db(), model, prompter, kind, sheetOf(cells));
    }
};

TEST(BasicImportText, CleanTextAndPairTenths) {
    const struct {
        const char* in;
        bool commas;
        const char* out;
    } clean[] = {
        {" 王 老师 ", false, "王老师"},
        {"王\xE3\x80\x80老师\r\n", false, "王老师"},
        {"张三，2", true, "张三,2"},
        {"张三，2", false, "张三，2"},
        {"", true, ""},
    };
    // In the second case the escaped character and the line break are dropped along with the
    // spaces; the full-width comma turns into ',' only when commas is set.
    for (const auto& c : clean) EXPECT_EQ(cleanText(c.in, c.commas), c.out) << c.in;

    const struct {
        const char* in;
        std::optional<int> tenths;
    } pairs[] = {
        {"2", 20}, {"1.5", 15}, {".5", 5}, {"1.55", 15}, {"2.", 20}, {"0", 0}, {"0.05", 0},
        {"-1", -10}, {"-0.5", -5}, {"", std::nullopt}, {".", std::nullopt}, {"1.2.3", std::nullopt},
        {"两", std::nullopt}, {"3节", std::nullopt}, {"+2", std::nullopt}, {"99999999999999", 10'000'000},
    };
    // Read from the table: one decimal digit counts and later ones are cut, not rounded ("1.55"
    // gives 15, "0.05" gives 0). A leading '-' is accepted but '+' is not, text, units or a second
    // point give nothing, and a huge value stops at 10,000,000 tenths.
    for (const auto& p : pairs) EXPECT_EQ(pairTenths(p.in), p.tenths) << p.in;
}

// ---- classes ------------------------------------------------------------------------

TEST_F(BasicImportFixture, ClassSheets) {
    // Row 1 holds grade names, one per column from A, and the cells below a name list that grade's
    // classes. New grades and classes take ids after the existing ones, so the three kept classes
    // stay at 1 to 3 and each added class has banid above 3.
    const struct {
        const char* what;
        std::vector<C> cells;
        std::vector<std::string> grades;  // jibd after the save, "id:name"
        std::vector<std::string> added;   // banbd rows above the three kept, "id:name:jiid"
    } cases[] = {
        {"two grades appended after the existing ones",
         {{1, 1, "初三"}, {2, 1, "初三1班"}, {3, 1, "初三2班"}, {1, 2, "初四"}, {2, 2, "初四1班"}},
         {"1:初一", "2:初二", "3:初三", "4:初四"},
         {"4:初三1班:3", "5:初三2班:3", "6:初四1班:4"}},
        {"an empty A1 imports nothing", {{2, 1, "初三1班"}, {1, 2, "初四"}, {2, 2, "初四1班"}}, {"1:初一", "2:初二"}, {}},
        {"an empty class cell ends the grade's list, an empty header the grades",
         {{1, 1, "初三"}, {2, 1, "初三1班"}, {4, 1, "初三9班"}, {1, 3, "初五"}, {2, 3, "初五1班"}},
         {"1:初一", "2:初二", "3:初三"},
         {"4:初三1班:3"}},
        {"a grade without classes adds nothing; the next column still counts",
         {{1, 1, "初三"}, {1, 2, "初四"}, {2, 2, "初四1班"}},
         {"1:初一", "2:初二", "3:初四"},
         {"4:初四1班:3"}},
        {"names as read: spaces stay, a number is its whole number",
         {{1, 1, " 初三 "}, num(2, 1, 301)},
         {"1:初一", "2:初二", "3: 初三 "},
         {"4:301:3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file per case, so one case's grades never become another case's duplicates.
        smallSchool();
        auto report = run(BasicSheet::Classes, c.cells);
        ASSERT_TRUE(report) << report.message();
        EXPECT_EQ(report->message, "成功从Excel导入班级名称");
        EXPECT_EQ(rows("SELECT jiid, jiname FROM jibd ORDER BY jiid"), c.grades);
        // banid above 3 selects exactly what the import added, in id order.
        EXPECT_EQ(rows("SELECT banid, banname, jiid FROM banbd WHERE banid>3 ORDER BY banid"), c.added);
        EXPECT_EQ(report->classes, static_cast<int>(c.added.size()));
        // The kept classes keep their ids and names.
        EXPECT_EQ(rows("SELECT banid, banname FROM banbd WHERE banid<=3 ORDER BY banid"),
                  (std::vector<std::string>{"1:初一1班", "2:初一2班", "3:初二1班"}));
    }
}

// ---- subjects -----------------------------------------------------------------------

TEST_F(BasicImportFixture, SubjectSheets) {
    // Row 1 names grades from column B, and column A names subjects from row 2. A value counts for
    // every class of its grade, or gives one value per class when it holds commas. In the first
    // case 语文 becomes 60 in 初一's two classes and 30 in 初二; 物理 gets id 3 and a row only for 初二, the
    // one grade whose cell holds a value.
    const struct {
        const char* what;
        std::vector<C> cells;
        std::vector<std::string> subjects;  // kemubd after the save, "id:name"
        std::vector<std::string> periods;   // kemujieshu, "kemuid:banid:tenths"
        int added, changed;
        std::vector<std::string> unmatched;
    } cases[] = {
        {"an existing subject per grade, a new one with the next id",
         {{1, 1, "科目"}, {1, 2, "初一"}, {1, 3, "初二"}, {2, 1, "语文"}, num(2, 2, 6), num(2, 3, 3),
          {3, 1, "物理"}, {3, 3, "2"}},
         {"1:语文", "2:数学", "3:物理"},
         {"1:1:60", "1:2:60", "1:3:30", "2:1:40", "2:2:40", "2:3:40", "3:3:20"},
         1, 1, {}},
        {"a number keeps its half; a text with another decimal gives 0; a blank cell clears the grade",
         {{1, 2, "初一"}, {1, 3, "初二"}, {2, 1, "语文"}, num(2, 2, 2.5), {3, 1, "数学"}, {3, 2, "2.3"}},
         {"1:语文", "2:数学"},
         {"1:1:25", "1:2:25"},
         0, 2, {}},
        {"per-class values with a full-width comma; a header that is no grade is ignored",
         {{1, 2, "高一"}, {1, 3, "初一"}, {2, 1, " 数 学 "}, {2, 2, "9"}, {2, 3, "3，3.5"}},
         {"1:语文", "2:数学"},
         {"1:1:50", "1:2:50", "1:3:50", "2:1:30", "2:2:35", "2:3:40"},
         0, 1, {"高一"}},
        {"headers are matched exactly; an empty subject cell ends the list",
         {{1, 2, "初一 "}, {1, 3, "初二"}, {2, 1, "物理"}, {2, 2, "1"}, {2, 3, "1"}, {4, 1, "化学"}, {4, 3, "1"}},
         {"1:语文", "2:数学", "3:物理"},
         {"1:1:50", "1:2:50", "1:3:50", "2:1:40", "2:2:40", "2:3:40", "3:3:10"},
         1, 0, {"初一 "}},
        {"a new name listed twice is added once, the later row wins",
         {{1, 2, "初一"}, {2, 1, "物理"}, {2, 2, "1"}, {3, 1, "物理"}, {3, 2, "2"}},
         {"1:语文", "2:数学", "3:物理"},
         {"1:1:50", "1:2:50", "1:3:50", "2:1:40", "2:2:40", "2:3:40", "3:1:20", "3:2:20"},
         1, 0, {}},
    };
    // In the third case 初二 is not in the sheet, so its 数学 keeps 40, while "3，3.5" gives 初一1班 30
    // and 初一2班 35.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        smallSchool();
        auto report = run(BasicSheet::Subjects, c.cells);
        ASSERT_TRUE(report) << report.message();
        EXPECT_EQ(rows("SELECT kemuid, kemuname FROM kemubd ORDER BY kemuid"), c.subjects);
        EXPECT_EQ(rows("SELECT kemuid, banid, jieshu FROM kemujieshu ORDER BY kemuid, banid"), c.periods);
        // added counts new subject names, changed counts existing subjects the sheet touched, and
        // unmatched holds headers that name no grade.
        EXPECT_EQ(report->subjects, c.added);
        EXPECT_EQ(report->subjectsChanged, c.changed);
        EXPECT_EQ(report->unmatched, c.unmatched);
    }
}

// ---- teacher names -------------------------------------------------------------------

TEST_F(BasicImportFixture, TeacherNameSheets) {
    // Names are read from column A from row 2 on, with row 1 as a header, and short names from
    // column B. New teachers take ids after the existing 王老师, and a blank short name is stored
    // empty.
    const struct {
        const char* what;
        std::vector<C> cells;
        std::vector<std::string> teachers;  // teabd after the save, "id:name:short"
        std::vector<std::string> duplicates;
    } cases[] = {
        {"appended after the existing teacher, names and short names cleaned",
         {{1, 1, "姓名"}, {2, 1, "李 老师"}, {2, 2, "李\r\n"}, {3, 1, "赵\xE3\x80\x80老师"}},
         {"1:王老师:王", "2:李老师:李", "3:赵老师:"},
         {}},
        {"an empty name ends the list; a name of spaces is empty", {{2, 1, "李老师"}, {3, 1, "  "}, {4, 1, "赵老师"}},
         {"1:王老师:王", "2:李老师:"}, {}},
        {"nothing below the header adds nothing", {{1, 1, "姓名"}}, {"1:王老师:王"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        smallSchool();
        auto report = run(BasicSheet::Teachers, c.cells);
        ASSERT_TRUE(report) << report.message();
        EXPECT_EQ(report->message, "导入教师名单完成");
        EXPECT_EQ(rows("SELECT teaid, teaname, teaname2 FROM teabd ORDER BY teaid"), c.teachers);
        // No case here repeats a stored name, so duplicates stays empty and no question is asked.
        EXPECT_EQ(report->duplicates, c.duplicates);
        // The existing assignment stays.
        EXPECT_EQ(rows("SELECT teaid, banid, keid, jieshu FROM renkebd"), (std::vector<std::string>{"1:1:1:50"}));
    }
}

// ---- assignments ---------------------------------------------------------------------

TEST_F(BasicImportFixture, AssignmentSheets) {
    // Row 1: classes from B; column A: subjects.
    const std::vector<C> head{{1, 2, "初一1班"}, {1, 3, "初一2班"}, {1, 4, "初二1班"}, {2, 1, "语文"}, {3, 1, "数学"}};
    // Puts the header cells first, so each case lists only its own cells and the class and subject
    // names stay the same for all cases.
    auto with = [&](std::vector<C> cells) {
        cells.insert(cells.begin(), head.begin(), head.end());
        return cells;
    };
    // A cell holds either one teacher, who takes the subject's whole weekly periods for that
    // class, or name and period pairs. "王老师" alone in 初一2班 takes 语文's 50 tenths and "李四" alone in
    // 初二1班 takes 数学's 40. skipped lists each refused pair with its cell, as "张三,两(B2)".
    struct Case {
        const char* what;
        std::vector<C> cells;
        std::vector<std::string> assignments;  // renkebd after the save, "teacher:class:subject:tenths"
        std::vector<std::string> skipped;
        std::vector<std::string> unmatched;
    };
    // In the fourth case 张三 takes 30 of 语文's 50 in 初一1班, the second listing's single name gets the
    // 20 left, and the third listing finds nothing left and adds no row. The stored 王老师 assignment
    // is absent from every expected list, the empty sheet's included.
    const std::vector<Case> table{
        {"pairs, decimal periods, one name taking the weekly periods",
         with({{2, 2, "张三,2,李四,1.5"}, {2, 3, "王老师"}, {3, 4, "李四"}}),
         {"张三:初一1班:语文:20", "李四:初一1班:语文:15", "王老师:初一2班:语文:50", "李四:初二1班:数学:40"},
         {},
         {}},
        {"pairs that are not a number, 0 or negative are skipped; the others of the cell stay",
         with({{2, 2, "张三,两,李四,0,赵五,-2,钱六,3"}, {3, 2, "孙七,"}}),
         {"钱六:初一1班:语文:30"},
         {"张三,两(B2)", "李四,0(B2)", "赵五,-2(B2)", "孙七,(B3)"},
         {}},
        {"a half period in a pair; a full-width comma and spaces are cleaned; a number alone is a name",
         with({{2, 2, "张 三，2.5"}, num(3, 2, 3)}),
         {"张三:初一1班:语文:25", "3:初一1班:数学:40"},
         {},
         {}},
        {"a subject listed again: one name takes what is left; nothing left adds nothing",
         with({{2, 2, "张三,3"}, {4, 1, "语文"}, {4, 2, "李四"}, {5, 1, "语文"}, {5, 2, "赵五"}}),
         {"张三:初一1班:语文:30", "李四:初一1班:语文:20"},
         {},
         {}},
        {"unknown classes and subjects are skipped with their cells",
         with({{1, 5, "高一1班"}, {2, 5, "张三,2"}, {4, 1, "物理"}, {4, 2, "李四,2"}, {2, 2, "赵五"}}),
         {"赵五:初一1班:语文:50"},
         {},
         {"高一1班", "物理"}},
        {"an empty sheet clears every assignment", {}, {}, {}, {}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        smallSchool();
        auto report = run(BasicSheet::Assignments, c.cells);
        ASSERT_TRUE(report) << report.message();
        // Joins back to the names so that rows compare as "teacher:class:subject:tenths", ordered
        // by difid.
        EXPECT_EQ(rows("SELECT teaname, banname, kemuname, jieshu FROM renkebd r JOIN teabd t ON t.teaid=r.teaid "
                       "JOIN banbd b ON b.banid=r.banid JOIN kemubd k ON k.kemuid=r.keid ORDER BY difid"),
                  c.assignments);
        EXPECT_EQ(report->skipped, c.skipped);
        EXPECT_EQ(report->unmatched, c.unmatched);
        EXPECT_EQ(report->message.rfind("导入完成", 0), 0u) << report->message;
    }
}

// Every refusal: the message, and the data file byte for byte as it was.
TEST_F(BasicImportFixture, RefusalsLeaveTheFileAsItWas) {
    smallSchool();
    // The file has 2 subjects and 1 teacher. With the limits the messages state, 500 and 1000,
    // that leaves 498 and 999 free ids, and each list below asks for exactly one more than fits.
    std::vector<C> manySubjects{{1, 2, "初一"}}, manyTeachers, manyPairs{{1, 2, "初一1班"}, {2, 1, "语文"}};
    for (int i = 0; i < 499; ++i) manySubjects.push_back({i + 2, 1, "科" + std::to_string(i)});
    for (int i = 0; i < 1000; ++i) manyTeachers.push_back({i + 2, 1, "师" + std::to_string(i)});
    std::string pairs;
    // One cell of 1000 pairs "师0,0.1,师1,0.1,...", each naming a teacher the file lacks with 1
    // tenth, so this assignment import alone would need 1000 new teachers.
    for (int i = 0; i < 1000; ++i) pairs += (i ? "," : "") + ("师" + std::to_string(i)) + ",0.1";
    manyPairs.push_back({2, 2, pairs});
    // answers are queued on the prompter before the run, and an empty list means the refusal must
    // come without a question. 语文 at 40 in 初一 and the stored 王老师 each raise a question; answered
    // Cancel, the refusal carries an empty message.
    const struct {
        const char* what;
        BasicSheet kind;
        std::vector<C> cells;
        std::vector<Button> answers;
        const char* message;  // "" for a question answered Cancel
    } cases[] = {
        {"a grade the file has", BasicSheet::Classes, {{1, 1, "初一"}, {2, 1, "初一3班"}}, {}, "年级名称不能重复"},
        {"a class the file has", BasicSheet::Classes, {{1, 1, "初三"}, {2, 1, "初一1班"}}, {}, "班级名称不能重复，请修正。"},
        {"499 new subjects where 498 ids are free", BasicSheet::Subjects, manySubjects, {}, "科目数量已达上限（500个）。"},
        {"a grade over its capacity, not confirmed", BasicSheet::Subjects, {{1, 2, "初一"}, {2, 1, "语文"}, {2, 2, "40"}},
         {Button::Cancel}, ""},
        {"1000 names where 999 ids are free", BasicSheet::Teachers, manyTeachers, {}, "教师数量已达上限（1000个）。"},
        {"a teacher the file has, the duplicate not confirmed", BasicSheet::Teachers, {{2, 1, "王老师"}},
         {Button::Cancel}, ""},
        {"1000 unknown teachers in one cell", BasicSheet::Assignments, manyPairs, {}, "教师数量已达上限（1000个）。"},
        {"a name longer than 50 characters", BasicSheet::Teachers, {{2, 1, std::string(51, 'x')}}, {},
         "第2行教师名“xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx”的字数太多，请检查更正"},
    };
    // Taken once for all cases: every case runs on the same file, so a refusal that wrote anything
    // would also show in every later comparison.
    const std::string before = fileBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (Button b : c.answers) prompter.answer(b);
        auto report = run(c.kind, c.cells);
        ASSERT_FALSE(report);
        EXPECT_EQ(report.message(), c.message);
        // With answers given, exactly that many questions were asked; none may stay queued, and
        // clear readies the prompter for the next case.
        if (!c.answers.empty()) EXPECT_EQ(prompter.records().size(), c.answers.size());
        EXPECT_EQ(prompter.pendingAnswers(), 0u);
        prompter.clear();
        EXPECT_TRUE(fileBytes() == before);
    }
}

TEST_F(BasicImportFixture, UnreadableSheetsAreRefusedWithTheReadersReason) {
    smallSchool();
    // Hostile packages: an entity declaration, and a sheet of 20 MB of blanks deflated to a few kilobytes.
    const std::string doctype = R"(<?xml version="1.0"?><!DOCTYPE workbook [<!ENTITY e SYSTEM "file:///etc/passwd">]>)"
                                R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">&e;</workbook>)";
    // The packages hold a single entry each; the test only asks that the read is refused with a
    // reason.
    writeZip(home.path("entity.xlsx"), {{"xl/workbook.xml", doctype}});
    // 20 << 20 is 20,971,520 blanks in one entry.
    writeZip(home.path("bomb.xlsx"), {{"xl/worksheets/sheet1.xml", std::string(20 << 20, ' ')}});
    // Plain comma-separated text under an .xlsx name, and next to it an empty file: neither is a
    // zip package.
    test::writeFileBytes(home.path("text.xlsx"), "姓名,节数\n张三,12\n");
    test::writeFileBytes(home.path("empty.xls"), "");
    // A valid workbook is written, then cut to its first half, so the package starts correctly but
    // its end is missing.
    spreadsheet::Workbook good;
    good.addSheet().cell(1, 1).setText("初三");
    ASSERT_TRUE(good.saveAs(home.path("good.xlsx")));
    const std::string goodBytes = test::readFileBytes(home.path("good.xlsx"));
    test::writeFileBytes(home.path("truncated.xlsx"), goodBytes.substr(0, goodBytes.size() / 2));
    const std::string before = fileBytes();
    // none.xlsx is never written, so a missing file must be refused in the same way.
    for (const std::string& path :
         {home.path("text.xlsx"), home.path("empty.xls"), home.path("truncated.xlsx"), home.path("none.xlsx"),
          home.path("entity.xlsx"), home.path("bomb.xlsx")}) {
        SCOPED_TRACE(path);
        auto read = readImportSheet(path);
        ASSERT_FALSE(read);
        // Each message starts with kUnreadableSheet and a line break, and the reader's own reason
        // follows.
        const std::string head = std::string(kUnreadableSheet) + "\n";
        EXPECT_EQ(read.message().rfind(head, 0), 0u) << read.message();
        EXPECT_GT(read.message().size(), head.size()) << "the reader's reason follows";
        EXPECT_EQ(read.refusal().severity, Severity::Error);
    }
    // Only readImportSheet ran, and the data file is unchanged after all six reads.
    EXPECT_TRUE(fileBytes() == before);
}

// An import is one step of the editor: undone, the working state is as loaded.
TEST_F(BasicImportFixture, AnImportIsOneStepToUndo) {
    smallSchool();
    // importAssignments works on the loaded editor, and nothing is saved in this test.
    model::TeacherEditor editor(prompter);
    editor.load(db(), model);
    const auto assignmentsBefore = editor.assignments();
    const int rowsBefore = editor.rowCount();
    auto report = importAssignments(
        editor, sheetOf({{1, 2, "初一1班"}, {1, 3, "初一2班"}, {2, 1, "语文"}, {2, 2, "张三,2,李四,3"}, {2, 3, "赵五"}}));
    ASSERT_TRUE(report) << report.message();
    // 张三, 李四 and 赵五 are all new, so three teachers and three assignments are added.
    EXPECT_EQ(report->teachers, 3);
    EXPECT_EQ(report->assignments, 3);
    EXPECT_EQ(editor.rowCount(), rowsBefore + 3);
    // 赵五 alone in 初一2班 takes all 5 periods of 语文, shown as "赵五,5".
    EXPECT_EQ(editor.cellText(2, 1, true), "赵五,5");
    // takeEdit hands over everything since load as one step; undoing it must restore both the row
    // count and the assignments.
    const auto step = editor.takeEdit();
    editor.undo(step);
    EXPECT_EQ(editor.rowCount(), rowsBefore);
    // Entries for which isFree is true are dropped before comparing, so only live assignments must
    // match the loaded ones.
    std::vector<model::Assignment> live;
    for (const auto& a : editor.assignments())
        if (!a.isFree()) live.push_back(a);
    EXPECT_EQ(live, assignmentsBefore);
    // After the undo no edit is pending.
    EXPECT_TRUE(editor.takeEdit().empty());
}

}  // namespace
}  // namespace karvela::imports
