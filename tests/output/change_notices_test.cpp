// Change notices on the workload fixture's school: the permanent timetable is
// the base; the changed timetable is the same cells with a few lessons moved.
// The sheet is read back by our reader.
#include <gtest/gtest.h>

#include "output/change_notices.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "workload_fixture.h"

namespace karvela::output {
namespace {

using namespace test;

struct Loaded {
    WorkloadSchool s;
    timetable::TimetableArrays a;
    ClassCells base;
    Loaded() {
        auto arrays = WorkloadCount::prepare(s.b.db(), s.m);
        EXPECT_TRUE(arrays) << arrays.message();
        a = std::move(*arrays);
        base = cellsOf(s.m, a);
    }
    int J(int weekday, int period) const { return s.m.slotOf(weekday, period); }
};

CellLesson& cell(ClassCells& c, int b, int J, int half = 0) {
    return c.cells[(static_cast<std::size_t>(b) * (c.S + 2) + J) * 2 + half];
}

std::vector<std::string> flat(const NoticeBlock& b) {
    std::vector<std::string> out{b.title};
    for (const auto& r : b.rows) out.push_back(r.a + "|" + r.b + "|" + r.c + "|" + r.d);
    return out;
}

// A teacher block's title is the name followed by "老师调代课通知"; the fixture's
// names end in 老师 themselves.
TEST(ChangeNotices, BlocksOfTeachersAndClasses) {
    struct Case {
        const char* name;
        std::function<void(Loaded&, ClassCells& base, ClassCells& now)> change;
        bool classes;
        std::vector<std::vector<std::string>> blocks;
    };
    const std::vector<Case> cases = {
        {"swap_within_one_teacher",  // 王 teaches 1班 on Monday 1 and 2班 on Monday 3; the two swap
         [](Loaded& l, ClassCells& base, ClassCells& now) {
             cell(base, 2, l.J(1, 3)) = {kWang, kChinese};
             now = base;
             cell(now, 1, l.J(1, 1)) = {};
             cell(now, 2, l.J(1, 3)) = {};
             cell(now, 2, l.J(1, 1)) = {kWang, kChinese};
             cell(now, 1, l.J(1, 3)) = {kWang, kChinese};
         },
         false,
         {{"王老师老师调代课通知", "1班|语文|星期一第1节|星期一第3节", "2班|语文|星期一第3节|星期一第1节"}}},
        {"substitution_in_both_blocks",  // 张 takes 王's Monday 语文
         [](Loaded& l, ClassCells&, ClassCells& now) { cell(now, 1, l.J(1, 1)) = {kZhang, kChinese}; }, true,
         {{"王老师老师调代课通知", "1班|语文|星期一第1节|"},
          {"张老师老师调代课通知", "1班|语文||星期一第1节"},
          {"1班调课通知", "星期一第1节|语文（不变）|王老师|张老师"}}},
        {"removed_and_replaced_subjects",  // 李's 数学 goes; 赵 gives 体育 instead of 王's 语文
         [](Loaded& l, ClassCells&, ClassCells& now) {
             cell(now, 1, l.J(1, 2)) = {};
             cell(now, 1, l.J(1, 1)) = {kZhao, kSport};
         },
         true,
         {{"王老师老师调代课通知", "1班|语文|星期一第1节|"},
          {"李老师老师调代课通知", "1班|数学|星期一第2节|"},
          {"赵老师老师调代课通知", "1班|体育||星期一第1节"},
          {"1班调课通知", "星期一第1节|语文→体育|王老师|赵老师", "星期一第2节|数学 不上|李老师|"}}},
        {"second_half_of_a_split_slot",  // 张 takes 李's half on Tuesday; 王's half stays
         [](Loaded& l, ClassCells&, ClassCells& now) { cell(now, 1, l.J(2, 1), 1) = {kZhang, kMaths}; }, true,
         {{"李老师老师调代课通知", "1班|数学|星期二第1节（后半节）|"},
          {"张老师老师调代课通知", "1班|数学||星期二第1节（后半节）"},
          {"1班调课通知", "星期二第1节（后半节）|数学（不变）|李老师|张老师"}}},
        {"a_new_lesson_in_an_empty_slot",
         [](Loaded& l, ClassCells&, ClassCells& now) { cell(now, 3, l.J(5, 4)) = {kZhang, kChinese}; }, true,
         {{"张老师老师调代课通知", "3班|语文||星期五第4节"}, {"3班调课通知", "星期五第4节|语文||张老师"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l;
        ClassCells base = l.base, now = l.base;
        c.change(l, base, now);
        NoticeSettings settings;
        settings.classes = c.classes;
        const auto blocks = changeNoticeBlocks(l.s.m, base, now, settings);
        std::vector<std::vector<std::string>> got;
        for (const auto& b : blocks) got.push_back(flat(b));
        EXPECT_EQ(got, c.blocks);
    }
}

TEST(ChangeNotices, SheetLayoutReadBack) {
    Loaded l;
    ClassCells now = l.base;
    cell(now, 1, l.J(1, 1)) = {kZhang, kChinese};
    NoticeSettings settings;
    settings.intro = "第一行\n第二行\n";
    settings.date = "2026.9.1";
    settings.limit = "9月1日至9月30日";
    spreadsheet::Workbook book;
    auto blocks = fillChangeNotices(book, l.s.m, l.base, now, settings);
    ASSERT_TRUE(blocks) << blocks.message();
    EXPECT_EQ(*blocks, 2);
    const TempHome& home = l.s.home;
    const std::string out = home.path("notices.xlsx");
    ASSERT_TRUE(book.saveAs(out));
    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet) << sheet.message();
    // Block 1: title, intro (trailing break dropped), header, one row, then period, signature and date.
    EXPECT_EQ(sheet->value(1, 1).text(), "王老师老师调代课通知");
    EXPECT_EQ(sheet->value(2, 1).text(), "第一行\n第二行");
    EXPECT_EQ(sheet->value(3, 1).text(), "调代课班级");
    EXPECT_EQ(sheet->value(3, 4).text(), "现上课时间");
    EXPECT_EQ(sheet->value(4, 3).text(), "星期一第1节");
    EXPECT_TRUE(sheet->value(4, 4).isEmpty());
    EXPECT_EQ(sheet->value(5, 2).text(), "期限:9月1日至9月30日");
    EXPECT_EQ(sheet->value(5, 4).text(), "教务处");
    EXPECT_EQ(sheet->value(6, 4).text(), "2026.9.1");
    EXPECT_EQ(sheet->value(8, 1).text(), "张老师老师调代课通知");
    // Looks, from the workbook itself.
    const auto& ws = book.sheet(0);
    EXPECT_DOUBLE_EQ(ws.rowHeight(2), 30.0);  // two lines, 7 characters
    EXPECT_DOUBLE_EQ(ws.columnWidth(2), 31.0);
    EXPECT_TRUE(ws.mergedArea(1, 1).has_value());
    EXPECT_EQ(ws.border(3, 1, spreadsheet::Side::Left).weight, spreadsheet::LineWeight::Thick);
    EXPECT_EQ(ws.border(4, 2, spreadsheet::Side::Left).weight, spreadsheet::LineWeight::Thin);
    EXPECT_EQ(ws.pageSetup().paperSize, spreadsheet::kPaperA4);

    // No period: no "期限:" row text.
    settings.limit.clear();
    spreadsheet::Workbook second;
    ASSERT_TRUE(fillChangeNotices(second, l.s.m, l.base, now, settings));
    EXPECT_TRUE(second.sheet(0).value(5, 2).isEmpty());
}

TEST(ChangeNotices, NothingChangedIsRefused) {
    Loaded l;
    spreadsheet::Workbook book;
    auto r = fillChangeNotices(book, l.s.m, l.base, l.base, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.message(), kNothingChanged);
}

TEST(ChangeNotices, IntroRowHeight) {
    struct H {
        std::string intro;
        double points;
    };
    const H cases[] = {
        {"一行", 15},
        {"一\n二\n三", 45},
        {"一\n二\n", 30},                          // the trailing break is not a line
        {std::string(38, 'a'), 30},               // 38 characters add a line
        {std::string(37, 'a'), 15},
        {[] { std::string s; for (int i = 0; i < 38; ++i) s += "字"; return s; }(), 30},  // counted in characters
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(introRowHeight(c.intro), c.points) << c.intro;
}

}  // namespace
}  // namespace karvela::output
