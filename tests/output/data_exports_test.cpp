// The data exports of the basic-data pages, read back: the subjects sheet says
// what the subject page shows, the assignments sheet read by the assignment
// import's rules rebuilds every assignment, and the statistic and the division
// of work agree with the assignments.
#include "output/data_exports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <tuple>

#include "common/text.h"
#include "model/editors/subject_editor.h"
#include "model/editors/teacher_editor.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "output/workload_sheets.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/spreadsheet_facts.h"
#include "support/temp_home.h"

namespace karvela::output {
namespace {

using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

// The enum values follow the order in which the fixture adds teachers and subjects, and the
// fixture's assignments use them directly as ids.
enum Teacher { kWang = 1, kLi, kZhang, kZhao, kIdle };
enum Subject { kChinese = 1, kMaths, kSport, kMusic };

// Two grades: 初一 (1班, 2班) and 初二 (3班). 语文 5, 数学 5 but 6 in 2班, 体育
// 2.5, 音乐 nowhere. Assignments:
//   语文 1班 王 5 (whole)          语文 2班 王 2.5 + 张 2.5       语文 3班 李 5
//   数学 1班 李 3 + 张 2           数学 2班 李 6 (whole)         数学 3班 张 5 + 王 1 (over)
//   体育 1班, 2班, 3班 赵 2.5 each, one combined lesson
// 钱 teaches nothing.
struct DataExportFixture : ::testing::Test {
    // Members are built in declaration order, so home must come before b, which takes its file
    // path from home.
    TempHome home;
    SchoolBuilder b{home.path("d.kvx")};
    ScriptedPrompter prompter;
    model::SchoolModel m;

    DataExportFixture() {
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).grade("初二", {"3班"});
        b.subject("语文", 50).subject("数学", 50).subject("体育", 25).subject("音乐", 0);
        // Periods are stored in tenths. This sets 数学 in 2班 to 6 periods, while the subject default
        // of 50 gives 5 everywhere else.
        b.db().exec("UPDATE kemujieshu SET jieshu=60 WHERE kemuid=2 AND banid=2");
        b.teacher("王老师").teacher("李老师").teacher("张老师").teacher("赵老师").teacher("钱老师");
        b.assign(kWang, 1, kChinese, 50).assign(kWang, 2, kChinese, 25).assign(kZhang, 2, kChinese, 25);
        b.assign(kLi, 3, kChinese, 50);
        b.assign(kLi, 1, kMaths, 30).assign(kZhang, 1, kMaths, 20).assign(kLi, 2, kMaths, 60);
        b.assign(kZhang, 3, kMaths, 50).assign(kWang, 3, kMaths, 10);
        // The fifth argument puts all three 体育 rows of 赵 into combined group 1, which yields one
        // combined lesson across the three classes.
        for (int ban = 1; ban <= 3; ++ban) b.assign(kZhao, ban, kSport, 25, 1);
    }

    // This loads days and classes, then subjects, then teachers with their assignments into m. The
    // tests that read the model call it before building any table.
    void loadModel() {
        model::LoadDayBanJi(b.db(), m);
        model::actLoadKemuDataExecute(b.db(), m);
        model::actLoadTeaDataExecute(b.db(), m);
    }

    // The path is returned even when the save fails. The failure is recorded, and the test's own
    // read of the file then reports it.
    std::string save(const spreadsheet::Workbook& book, const std::string& name) {
        const std::string path = home.path(name);
        const Status saved = book.saveAs(path);
        EXPECT_TRUE(saved) << saved.message();
        return path;
    }
};

// Reads an assignments sheet by the assignment import's rules: row 1 from B the
// class names, column A from row 2 the subject names (both until empty, matched
// by exact name), blanks and line breaks removed, "，" read as ","; a cell with
// "," is name,periods pairs (periods × 10, cut to whole tenths; a pair whose
// periods are no number is skipped), a cell without is one name taking what
// earlier cells left of the weekly periods. Returns (class, subject, teacher) -> tenths.
using Taught = std::map<std::tuple<std::string, std::string, std::string>, int>;
// Worked example: "李老师,3,张老师,2" splits into four parts, which add 30 and 20 tenths. A bare "李老师"
// in 2班 数学 gets 60 minus what was already assigned to that class and subject. An odd last part
// without a number is ignored by the pair loop.
Taught reimport(const spreadsheet::SheetData& sheet, const model::SchoolModel& m) {
    auto clean = [](std::string s) {
        // The full-width space is removed as well as the ASCII space and line breaks, before "，"
        // is read as a comma.
        for (const char* gone : {" ", "　", "\n", "\r"}) s = replaceAll(s, gone, "");
        return replaceAll(s, "，", ",");
    };
    // Ids are looked up from 1 to last. A result of 0 means the name is unknown, and the row or
    // column is skipped.
    auto idOf = [](const std::vector<std::string>& names, int last, const std::string& name) {
        for (int i = 1; i <= last; ++i)
            if (names[i] == name) return i;
        return 0;
    };
    Taught out;
    std::map<std::pair<int, int>, int> assigned;
    // Row 1 is the head. Reading stops at the first row whose subject cell is empty.
    for (int row = 2; !sheet.text(row, 1).empty(); ++row) {
        const int ke = idOf(m.KemuName, m.KemuOldNum, sheet.text(row, 1));
        if (!ke) continue;
        for (int col = 2; !sheet.text(1, col).empty(); ++col) {
            const int ban = idOf(m.BanName, m.MaxBanID, sheet.text(1, col));
            const std::string cell = clean(sheet.text(row, col));
            if (!ban || cell.empty()) continue;
            auto add = [&](const std::string& name, int tenths) {
                out[{m.BanName[ban], m.KemuName[ke], name}] += tenths;
                assigned[{ban, ke}] += tenths;
            };
            if (cell.find(',') == std::string::npos) {
                // The assigned map is keyed by class and subject. A bare name therefore takes only
                // what is left, and nothing at all when earlier cells already reached the weekly
                // count.
                const int rest = m.KemuJieshu(ke, ban) - assigned[{ban, ke}];
                if (rest > 0) add(cell, rest);
                continue;
            }
            std::vector<std::string> parts;
            // When no comma remains, find returns npos and substr takes the rest of the cell, so
            // the last part is always kept.
            for (std::size_t start = 0;;) {
                const std::size_t comma = cell.find(',', start);
                parts.push_back(cell.substr(start, comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
                char* end = nullptr;
                const double periods = std::strtod(parts[i + 1].c_str(), &end);
                // A nonzero *end means text follows the number. The pair is skipped, as it is when
                // either part is empty. The cast truncates, so 2.55 becomes 25 tenths.
                if (parts[i].empty() || parts[i + 1].empty() || *end) continue;
                add(parts[i], static_cast<int>(periods * 10));
            }
        }
    }
    return out;
}

TEST_F(DataExportFixture, TheAssignmentsSheetReadBackRebuildsEveryAssignment) {
    loadModel();
    spreadsheet::Workbook book;
    fillAssignmentsSheet(book, AssignmentTable::fromModel(m));
    auto sheet = spreadsheet::readFirstSheet(save(book, "a.xlsx"));
    ASSERT_TRUE(sheet) << sheet.message();

    Taught expected;
    // Only rows with a real teacher id are expected. Each of the combined 体育 rows counts for its
    // own class.
    for (int r = 0; r < m.RenKeNum; ++r)
        if (m.RenkeTea[r] > 0)
            expected[{m.BanName[m.RenkeBan[r]], m.KemuName[m.RenkeKe[r]], m.TeaName[m.RenkeTea[r]]}] += m.RenkeJieshu[r];
    ASSERT_EQ(expected.size(), 12u) << "the fixture's assignments, the combined lesson's three included";
    EXPECT_EQ(reimport(*sheet, m), expected);
}

// A bare name appears only when one teacher holds the whole count. Otherwise the cell lists
// name,periods pairs, and a lone name would be read back as taking the rest.
TEST_F(DataExportFixture, AnAssignmentCellNamesTheTeacherAloneOnlyForTheWholeCount) {
    loadModel();
    const AssignmentTable table = AssignmentTable::fromModel(m);
    struct Case {
        int ban, ke;
        const char* text;
    } cases[] = {
        {1, kChinese, "王老师"},                      // the whole 5 periods
        {2, kChinese, "王老师,2.5,张老师,2.5"},        // halves are written as decimals
        {1, kMaths, "李老师,3,张老师,2"},
        {2, kMaths, "李老师"},                        // 6, the class's own count
        {3, kMaths, "王老师,1,张老师,5"},              // over-assigned: a bare name would pair with the next
        {1, kSport, "赵老师"},                        // one class of a combined lesson
        {1, kMusic, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ban) + "/" + std::to_string(c.ke));
        EXPECT_EQ(assignmentCellText(table, c.ban, c.ke), c.text);
    }
}

// The head row holds 科目 and then the three classes with nothing after. Column A holds the four
// subjects, and row 6 is empty.
TEST_F(DataExportFixture, TheAssignmentsSheetHasTheImportHeads) {
    loadModel();
    spreadsheet::Workbook book;
    fillAssignmentsSheet(book, AssignmentTable::fromModel(m));
    const std::string path = save(book, "heads.xlsx");
    auto sheet = spreadsheet::readFirstSheet(path);
    ASSERT_TRUE(sheet) << sheet.message();
    EXPECT_EQ(sheet->text(1, 1), "科目");
    EXPECT_EQ(sheet->text(1, 2), "1班");
    EXPECT_EQ(sheet->text(1, 4), "3班");
    EXPECT_TRUE(sheet->value(1, 5).isEmpty());
    EXPECT_EQ(sheet->text(5, 1), "音乐");
    EXPECT_TRUE(sheet->value(6, 1).isEmpty());
    // Cell (3, 4) is 数学 in 3班, written as "王老师,1,张老师,5". A numeric cell there could lose the
    // pairing text.
    EXPECT_EQ(sheet->value(3, 4).kind(), spreadsheet::ValueKind::Text) << "periods stay text, never rounded numbers";
    const spreadsheet::Worksheet& ws = book.sheet(0);
    // 0xC0C0C0 reads the same in BGR and RGB order, so the file fact below can check the same
    // grey.
    const auto grey = spreadsheet::Color::fromBgr(0xC0C0C0);
    for (auto [row, column] : {std::pair{1, 1}, {1, 4}, {5, 1}}) EXPECT_EQ(ws.style(row, column).fill, grey) << row << "," << column;
    EXPECT_FALSE(ws.style(2, 2).fill.has_value());
    EXPECT_FALSE(ws.style(6, 1).fill.has_value());

    // The facts come from the saved file, so the grey fill is checked as written and not only as
    // held in memory.
    const auto facts = test::readSpreadsheetFacts(path);
    KARVELA_REQUIRE_FACTS(facts);
    for (const char* cell : {"A1", "D1", "A5"}) EXPECT_TRUE(facts.has(std::string("S0!") + cell + " fill C0C0C0")) << cell;
    EXPECT_FALSE(facts.has("S0!B2 fill C0C0C0"));
}

// The editor's unsaved rows are exported. 美术 is added with a name, which makes five subjects,
// while the blank row added after it is left out.
TEST_F(DataExportFixture, TheSubjectsSheetShowsThePageTexts) {
    ScriptedPrompter p;
    model::SubjectEditor editor(p);
    editor.load(b.db(), m);
    // Unsaved edits count: the sheet is what the page shows now.
    editor.setName(editor.addSubject(), "美术");
    editor.InputJie("1,1.5", 1, editor.rowCount() - 1);
    editor.addSubject();  // a row without a name is not a subject yet

    spreadsheet::Workbook book;
    EXPECT_EQ(fillSubjectsSheet(book, editor), 5);
    const std::string path = save(book, "s.xlsx");
    auto sheet = spreadsheet::readFirstSheet(path);
    ASSERT_TRUE(sheet) << sheet.message();
    EXPECT_EQ(sheet->text(1, 1), "科目");
    const auto grades = editor.gradeIds();
    ASSERT_EQ(grades.size(), 2u);
    for (std::size_t g = 0; g < grades.size(); ++g) EXPECT_EQ(sheet->text(1, 2 + static_cast<int>(g)), editor.gradeName(grades[g]));
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(sheet->text(2 + r, 1), editor.row(r).name);
        for (std::size_t g = 0; g < grades.size(); ++g) {
            EXPECT_EQ(sheet->value(2 + r, 2 + static_cast<int>(g)).text(), editor.gradeCellText(r, grades[g])) << r << "/" << g;
            EXPECT_NE(sheet->value(2 + r, 2 + static_cast<int>(g)).kind(), spreadsheet::ValueKind::Float);
        }
    }
    // The texts themselves, so a page that showed something else would be caught too.
    EXPECT_EQ(sheet->text(3, 2), "5,6");
    EXPECT_EQ(sheet->text(4, 3), "2.5");
    EXPECT_TRUE(sheet->value(5, 2).isEmpty()) << "no periods: an empty cell, as the page shows it";
    EXPECT_EQ(sheet->text(6, 2), "1,1.5");
    EXPECT_TRUE(sheet->value(7, 1).isEmpty());

    // The head is grey up to the last grade, in the workbook and in the file.
    const spreadsheet::Worksheet& ws = book.sheet(0);
    const auto grey = spreadsheet::Color::fromBgr(0xC0C0C0);
    EXPECT_EQ(ws.style(1, 1).fill, grey);
    EXPECT_EQ(ws.style(1, 3).fill, grey);
    // With two grades the head ends at column 3, so column 4 gets no fill.
    EXPECT_FALSE(ws.style(1, 4).fill.has_value());
    EXPECT_FALSE(ws.style(2, 1).fill.has_value());
    const auto facts = test::readSpreadsheetFacts(path);
    KARVELA_REQUIRE_FACTS(facts);
    EXPECT_TRUE(facts.has("S0!A1 fill C0C0C0"));
    EXPECT_TRUE(facts.has("S0!C1 fill C0C0C0"));
    EXPECT_FALSE(facts.has("S0!D1 fill C0C0C0")) << "grey up to the last grade only";
    EXPECT_FALSE(facts.has("S0!A2 fill C0C0C0"));
}

// The new teacher 孙 takes 1班 语文 from 王 only inside the editor. The table built from the editor
// must show the change without a save.
TEST_F(DataExportFixture, TheTeachersPageExportsItsUnsavedAssignments) {
    model::TeacherEditor editor(prompter);
    editor.load(b.db(), m);
    const int row = editor.addTeacher();
    editor.setName(row, "孙老师");
    editor.clearCell(1, kChinese);
    ASSERT_TRUE(editor.chooseTeacher(row, 1, kChinese));
    const AssignmentTable table = AssignmentTable::fromEditor(editor);
    EXPECT_EQ(assignmentCellText(table, 1, kChinese), "孙老师");
    EXPECT_EQ(table.teachers.back().name, "孙老师");

    spreadsheet::Workbook book;
    fillAssignmentStatSheet(book, table);
    auto sheet = spreadsheet::readFirstSheet(save(book, "stat.xlsx"));
    ASSERT_TRUE(sheet) << sheet.message();
    const int id = editor.row(row).id;
    // The statistic sheet puts teacher id n on row n + 1 below the head row. 王 keeps 2.5 for 2班 语文
    // and 1 for 3班 数学, which is 3.5.
    EXPECT_EQ(sheet->text(id + 1, 1), "孙老师");
    EXPECT_DOUBLE_EQ(sheet->value(id + 1, 2).number(), 5);
    EXPECT_EQ(sheet->text(id + 1, 3), "1班【语文】5节");
    EXPECT_DOUBLE_EQ(sheet->value(kWang + 1, 2).number(), 3.5) << "王 lost 语文 1班: 2.5 + 1 are left";
}

TEST_F(DataExportFixture, TheWorkloadWindowsWeeklySheetIsTheStatistic) {
    loadModel();
    spreadsheet::Workbook weekly, stat;
    fillWeeklyWorkloadSheet(weekly, m);
    fillAssignmentStatSheet(stat, AssignmentTable::fromModel(m));
    auto a = spreadsheet::readFirstSheet(save(weekly, "w.xlsx"));
    auto c = spreadsheet::readFirstSheet(save(stat, "st.xlsx"));
    ASSERT_TRUE(a && c);
    // Both sheets are compared cell by cell in read order, so position and text must match
    // exactly.
    ASSERT_EQ(a->cells().size(), c->cells().size());
    for (std::size_t i = 0; i < a->cells().size(); ++i) {
        EXPECT_EQ(a->cells()[i].row, c->cells()[i].row);
        EXPECT_EQ(a->cells()[i].column, c->cells()[i].column);
        EXPECT_EQ(a->cells()[i].value.text(), c->cells()[i].value.text());
    }
    // Row 4 is teacher 3, 张. From column 3 each assignment is one cell in the form
    // class【subject】periods节.
    EXPECT_EQ(a->text(4, 3), "2班【语文】2.5节");
    EXPECT_EQ(a->text(4, 4), "1班【数学】2节");
}

TEST_F(DataExportFixture, TheDivisionOfWorkListsClassesAndPeriodsPerSubject) {
    loadModel();
    spreadsheet::Workbook book;
    fillDivisionSheet(book, AssignmentTable::fromModel(m));
    const std::string path = save(book, "div.xlsx");
    auto sheet = spreadsheet::readFirstSheet(path);
    ASSERT_TRUE(sheet) << sheet.message();
    EXPECT_EQ(sheet->text(1, 1), "教师任课分工表");
    EXPECT_EQ(sheet->text(3, 1), "　　科目\n教师");
    EXPECT_EQ(sheet->text(3, 2), "节数\n合计");
    // Subject k heads columns 3 + 2(k-1) and the one after.
    const char* subjects[] = {"语文", "数学", "体育", "音乐"};
    // Subject k heads columns 1+2k and 2+2k, so 语文 is at 3–4 and 音乐 at 9–10.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(sheet->text(3, 1 + 2 * k), subjects[k - 1]);
        EXPECT_EQ(sheet->text(4, 1 + 2 * k), "班级");
        EXPECT_EQ(sheet->text(4, 2 + 2 * k), "节数");
    }
    struct Row {
        const char* name;
        double total;
        std::vector<std::pair<const char*, double>> bySubject;  // 语文, 数学, 体育; {"", 0} none
    } rows[] = {
        {"王老师", 8.5, {{"1班、2班", 7.5}, {"3班", 1}, {"", 0}}},
        {"李老师", 14, {{"3班", 5}, {"1班、2班", 9}, {"", 0}}},
        {"张老师", 9.5, {{"2班", 2.5}, {"1班、3班", 7}, {"", 0}}},
        {"赵老师", 7.5, {{"", 0}, {"", 0}, {"1班、2班、3班", 7.5}}},
        {"钱老师", 0, {{"", 0}, {"", 0}, {"", 0}}},
    };
    for (int i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        const int row = 5 + i;
        SCOPED_TRACE(r.name);
        EXPECT_EQ(sheet->text(row, 1), r.name);
        EXPECT_DOUBLE_EQ(sheet->value(row, 2).number(), r.total);
        for (int k = 1; k <= 3; ++k) {
            const auto& [classes, periods] = r.bySubject[static_cast<std::size_t>(k - 1)];
            EXPECT_EQ(sheet->value(row, 1 + 2 * k).text(), classes);
            // When a teacher has no classes in a subject, the class text is empty and the periods
            // cell must be empty too, not 0.
            if (*classes)
                EXPECT_DOUBLE_EQ(sheet->value(row, 2 + 2 * k).number(), periods);
            else
                EXPECT_TRUE(sheet->value(row, 2 + 2 * k).isEmpty());
        }
    }
    EXPECT_TRUE(sheet->value(10, 1).isEmpty());

    const spreadsheet::Worksheet& ws = book.sheet(0);
    const auto title = ws.mergedArea(1, 1);
    ASSERT_TRUE(title);
    // Two head columns plus four subject pairs end at column 10.
    EXPECT_EQ(title->lastColumn, 10) << "the title spans the head and the four subjects' pairs";
    const auto chinese = ws.mergedArea(3, 3);
    ASSERT_TRUE(chinese);
    EXPECT_EQ(chinese->lastColumn, 4);
    EXPECT_EQ(ws.style(1, 1).fontName, "黑体");
    EXPECT_EQ(ws.style(1, 1).fontSize, 20);
    EXPECT_EQ(ws.style(6, 3).fontSize, 12);
    EXPECT_EQ(ws.rowHeight(5), 20);
    EXPECT_EQ(ws.rowHeight(9), 20);
    // The widths are 10 for the name and 5 for the total, then 11 for classes and 5 for periods in
    // each subject pair.
    const double widths[] = {10, 5, 11, 5, 11, 5};
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(ws.columnWidth(c), widths[c - 1]) << c;

    const auto facts = test::readSpreadsheetFacts(path);
    KARVELA_REQUIRE_FACTS(facts);
    EXPECT_TRUE(facts.has("S0 merge A1:J1")) << facts.startingWith("S0 merge");
    EXPECT_TRUE(facts.has("S0 merge C3:D3"));
    EXPECT_TRUE(facts.has("S0!A1 font 黑体"));
    EXPECT_TRUE(facts.has("S0!A1 size 20"));
    EXPECT_TRUE(facts.has("S0!C5 size 12"));
    EXPECT_TRUE(facts.has("S0!5 height 20"));
    // The file facts confirm only that widths exist for columns A to D, not their values.
    for (const char* w : {"S0!A width", "S0!B width", "S0!C width", "S0!D width"})
        EXPECT_NE(facts.startingWith(w), "") << w;
}

TEST(DataExportNames, DefaultNamesCarryPrefixDateAndTime) {
    // tm_year counts from 1900 and tm_mon from 0, so 8 is the ninth month. tm_isdst -1 lets mktime
    // decide daylight saving, so the local fields come back unchanged.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 8;
    t.tm_mday = 1;
    t.tm_hour = 8;
    t.tm_min = 5;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    EXPECT_EQ(datedFileName(kSubjectsPrefix, when), "科目节数 数据2026.9.1  8.05.xlsx");
    EXPECT_EQ(datedFileName(kAssignmentsPrefix, when), "任课数据2026.9.1  8.05.xlsx");
    EXPECT_EQ(datedFileName(kAssignmentStatsPrefix, when), "教师任课统计2026.9.1  8.05.xlsx");
    EXPECT_EQ(datedFileName(kDivisionPrefix, when), "教师任课分工表2026.9.1  8.05.xlsx");
}

}  // namespace
}  // namespace karvela::output
