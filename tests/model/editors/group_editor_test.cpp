// Teacher and subject groups: the names window's checks and renumbering (members
// stay with their group through renames, moves and deletions), the member
// commands, and export and import through real .xlsx files, both kinds alike.
#include "model/editors/group_editor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "model/editors/group_sheet.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/spreadsheet_facts.h"
#include "support/table_dump.h"
#include "support/temp_home.h"

namespace karvela::model {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// Names of the group's members, in the order the window lists them.
using Names = std::vector<std::string>;

struct GroupFixture : ::testing::TestWithParam<GroupKind> {
    TempHome home;
    SchoolBuilder school{home.path("s.kvx")};
    GroupEditor editor{school.db(), GetParam()};

    void SetUp() override {
        // Teachers 1..4 王, 李, 张三, 李 (two share a name); subjects 1..4 语文, 数学, 英语, 数学.
        school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
        school.teacher("王").teacher("李").teacher("张三").teacher("李");
        school.subject("语文", 50).subject("数学", 40).subject("英语", 30).subject("数学", 10);
    }
    store::Database& db() { return school.db(); }
    bool teachers() const { return GetParam() == GroupKind::Teacher; }
    // The member names of a kind-neutral fixture: the teacher or subject with this id.
    std::string nameOf(int id) {
        static const Names t = {"", "王", "李", "张三", "李"}, s = {"", "语文", "数学", "英语", "数学"};
        return (teachers() ? t : s)[id];
    }
    Names memberNames(int groupId) {
        Names out;
        for (const auto& m : editor.members(groupId)) out.push_back(m.name);
        return out;
    }
    std::vector<std::pair<int, std::string>> groupList() {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& g : editor.groups()) out.emplace_back(g.id, g.name);
        return out;
    }
    // Groups by name with their member names: what survives a round trip.
    std::vector<std::pair<std::string, Names>> byName() {
        std::vector<std::pair<std::string, Names>> out;
        for (const auto& g : editor.groups()) out.emplace_back(g.name, memberNames(g.id));
        return out;
    }
    void makeGroups() {
        ASSERT_TRUE(editor.saveNames({{0, "甲组"}, {0, "乙组"}, {0, "丙组"}}));
        ASSERT_TRUE(editor.addMembers(1, {1, 3}));
        ASSERT_TRUE(editor.addMembers(2, {1}));
        ASSERT_TRUE(editor.addMembers(3, {3, 1}));
    }
};

TEST_P(GroupFixture, RenamingReorderingAndDeletingKeepEachGroupsMembers) {
    makeGroups();
    const Names first = memberNames(1), third = memberNames(3);
    ASSERT_EQ(first, (Names{nameOf(1), nameOf(3)}));
    ASSERT_EQ(third, (Names{nameOf(3), nameOf(1)}));
    // 丙组 moves to the top and is renamed, 乙组 goes, a new group comes last.
    GroupNameList list = editor.nameList();
    ASSERT_TRUE(list.move(2, -1));
    ASSERT_TRUE(list.move(1, -1));
    ASSERT_TRUE(list.rename(0, "丙组（改）"));
    ASSERT_TRUE(list.remove(2));
    list.rename(list.add(), "新组");
    ASSERT_TRUE(editor.saveNames(list.rows()));

    EXPECT_EQ(groupList(), (std::vector<std::pair<int, std::string>>{{1, "丙组（改）"}, {2, "甲组"}, {3, "新组"}}));
    EXPECT_EQ(memberNames(1), third);
    EXPECT_EQ(memberNames(2), first);
    EXPECT_TRUE(memberNames(3).empty());
    // 乙组's member went with it.
    EXPECT_EQ(db().rowCount(editor.tables().members), 4);

    // A second save over ids already 1..n (the shift must clear them) keeps them too.
    list = editor.nameList();
    ASSERT_TRUE(list.move(0, 1));
    ASSERT_TRUE(editor.saveNames(list.rows()));
    EXPECT_EQ(memberNames(1), first);
    EXPECT_EQ(memberNames(2), third);
}

TEST_P(GroupFixture, StoredIdsFarAboveTheListStillRenumber) {
    // Ids a hand-made or old file may carry: 999 and 2000 would meet the shift
    // of a fixed offset.
    const auto& t = editor.tables();
    db().exec(groupSql(t, "INSERT INTO {G}(ZId, ZMC) VALUES(999, 'a'), (2000, 'b'), (1, 'c')"));
    db().exec(groupSql(t, "INSERT INTO {M}(ZId, {MI}) VALUES(999, 1), (2000, 2), (1, 3)"));
    ASSERT_TRUE(editor.saveNames({{2000, "b"}, {999, "a"}, {1, "c"}}));
    EXPECT_EQ(byName(), (std::vector<std::pair<std::string, Names>>{
                            {"b", {nameOf(2)}}, {"a", {nameOf(1)}}, {"c", {nameOf(3)}}}));
    EXPECT_EQ(groupList().back().first, 3);
}

TEST_P(GroupFixture, ANameThatCannotBeSavedStopsTheSaveBeforeAnythingIsWritten) {
    makeGroups();
    const std::string before = test::dumpTables(db());
    std::string fiftyHan, fiftyOneHan;
    for (int i = 0; i < 50; ++i) fiftyHan += "组";
    fiftyOneHan = fiftyHan + "组";
    const struct {
        std::vector<GroupNameRow> rows;
        const char* refusal;  // nullptr: saved
    } cases[] = {
        {{{1, "甲"}, {2, ""}}, "第2组名称未填"},
        {{{1, "甲"}, {2, "乙"}, {0, " 　 "}}, "第3组名称未填"},
        {{{0, fiftyOneHan}}, "第1组名称太长，显示错误，请改正"},
        {{{1, "甲"}, {0, std::string(51, 'a')}, {2, ""}}, "第2组名称太长，显示错误，请改正"},
        // Fifty characters are allowed, though they take 150 bytes.
        {{{1, fiftyHan}}, nullptr},
    };
    for (const auto& c : cases) {
        const Status st = editor.saveNames(c.rows);
        if (c.refusal) {
            EXPECT_EQ(st.message(), c.refusal);
            EXPECT_EQ(test::dumpTables(db()), before) << c.refusal;
        } else {
            EXPECT_TRUE(st) << st.message();
            EXPECT_EQ(groupList(), (std::vector<std::pair<int, std::string>>{{1, fiftyHan}}));
        }
    }
}

TEST_P(GroupFixture, MemberCommands) {
    // Without a group every command asks for a group name first.
    for (const Status& st : {editor.addMembers(1, {1}), editor.addAll(1), editor.removeMembers(1, {1}),
                             editor.clear(1), editor.addMembers(0, {1})})
        EXPECT_EQ(st.message(), kNoGroupYet);
    EXPECT_EQ(db().rowCount(editor.tables().members), 0);

    ASSERT_TRUE(editor.saveNames({{0, "甲组"}, {0, "乙组"}}));
    EXPECT_EQ(editor.nonMembers(1).size(), 4u);
    // Adding one twice, or an id nobody has, adds nothing more.
    ASSERT_TRUE(editor.addMembers(1, {4, 2}));
    ASSERT_TRUE(editor.addMembers(1, {2, 99}));
    EXPECT_EQ(memberNames(1), (Names{nameOf(4), nameOf(2)}));
    EXPECT_EQ(editor.nonMembers(1), (std::vector<GroupMember>{{1, nameOf(1)}, {3, nameOf(3)}}));
    // "add all" adds the rest in id order; another group is untouched.
    ASSERT_TRUE(editor.addMembers(2, {3}));
    ASSERT_TRUE(editor.addAll(1));
    EXPECT_EQ(memberNames(1), (Names{nameOf(4), nameOf(2), nameOf(1), nameOf(3)}));
    EXPECT_TRUE(editor.nonMembers(1).empty());
    ASSERT_TRUE(editor.removeMembers(1, {2, 3}));
    EXPECT_EQ(memberNames(1), (Names{nameOf(4), nameOf(1)}));
    ASSERT_TRUE(editor.clear(1));
    EXPECT_TRUE(memberNames(1).empty());
    EXPECT_EQ(memberNames(2), (Names{nameOf(3)}));
}

// ---- spreadsheets ---------------------------------------------------------------------

TEST_P(GroupFixture, ExportThenImportThroughARealFileKeepsEveryGroup) {
    makeGroups();
    ASSERT_TRUE(editor.saveNames({{1, "甲组"}, {2, "乙组"}, {3, "丙组"}, {0, "空组"}}));
    const auto before = byName();
    const std::string file = home.path(groupExportFileName(GetParam(), 0));
    {
        spreadsheet::Workbook book;
        fillGroupWorkbook(book, GetParam(), groupExportRows(db(), GetParam()));
        ASSERT_TRUE(book.saveAs(file));
    }
    // The groups are wiped and read back from the file.
    ASSERT_TRUE(editor.saveNames({}));
    ASSERT_TRUE(byName().empty());
    auto report = importGroupsFromFile(db(), GetParam(), file);
    ASSERT_TRUE(report) << report.message();
    EXPECT_EQ(byName(), before);
    EXPECT_EQ(report->groups, 4);
    EXPECT_EQ(report->memberships, 5);
    EXPECT_EQ(report->text(GetParam()), "导入完成");

    // What an independent reader finds: the headers and one row per member.
    const auto facts = test::readSpreadsheetFacts(file);
    KARVELA_REQUIRE_FACTS(facts);
    EXPECT_TRUE(facts.has("S0!A1 value s 组名称"));
    EXPECT_TRUE(facts.has("S0!B1 value s 组号"));
    EXPECT_TRUE(facts.has(std::string("S0!C1 value s ") + (teachers() ? "教师" : "科目")));
    EXPECT_TRUE(facts.has("S0!A2 value s 甲组"));
    EXPECT_TRUE(facts.has("S0!B2 value n 1"));
    EXPECT_TRUE(facts.has("S0!C2 value s " + nameOf(1)));
    EXPECT_TRUE(facts.has("S0!A7 value s 空组"));
    EXPECT_FALSE(facts.has("S0!A8 value s 空组"));
}

TEST_P(GroupFixture, AnExportedListEditedByHandImportsWithItsAdditions) {
    makeGroups();
    const std::string file = home.path("edited.xlsx");
    {
        spreadsheet::Workbook book;
        const auto rows = groupExportRows(db(), GetParam());
        fillGroupWorkbook(book, GetParam(), rows);
        auto& sheet = book.sheet(0);
        int r = static_cast<int>(rows.size()) + 2;
        // A member added to 乙组 (with its id), a new group without an id in two rows.
        sheet.cell(r, 1).setText("乙组");
        sheet.cell(r, 2).setNumber(2);
        sheet.cell(r++, 3).setText(nameOf(3));
        sheet.cell(r, 1).setText("新组");
        sheet.cell(r++, 3).setText(nameOf(1));
        sheet.cell(r, 1).setText("新组");
        sheet.cell(r++, 3).setText(nameOf(2));
        ASSERT_TRUE(book.saveAs(file));
    }
    auto report = importGroupsFromFile(db(), GetParam(), file);
    ASSERT_TRUE(report) << report.message();
    const std::string shared = nameOf(2);  // 李 / 数学: two teachers (subjects) have it
    EXPECT_EQ(byName(), (std::vector<std::pair<std::string, Names>>{
                            {"甲组", {nameOf(1), nameOf(3)}},
                            {"乙组", {nameOf(1), nameOf(3)}},
                            {"丙组", {nameOf(3), nameOf(1)}},
                            {"新组", {nameOf(1), shared, shared}}}));
}

TEST_P(GroupFixture, ColumnLayoutReportsSharedNamesAndNamesWithoutAMatch) {
    makeGroups();
    const std::string word = teachers() ? "教师" : "科目";
    const std::string file = home.path("columns.xlsx");
    {
        spreadsheet::Workbook book;
        auto& s = book.addSheet();
        s.cell(1, 1).setText("一组");
        s.cell(2, 1).setText(nameOf(1));
        s.cell(3, 1).setText(nameOf(2));   // shared by two
        s.cell(4, 1).setText(nameOf(1) + " ");  // a space too many: no match
        s.cell(6, 1).setText(nameOf(3));   // below an empty cell: not read
        s.cell(1, 2).setText("二组");
        s.cell(2, 2).setText("没有此名");
        s.cell(3, 2).setText(nameOf(3));
        s.cell(1, 3).setText("三组");
        s.cell(1, 5).setText("不读");      // after an empty header
        s.cell(2, 5).setText(nameOf(1));
        ASSERT_TRUE(book.saveAs(file));
    }
    auto report = importGroupsFromFile(db(), GetParam(), file);
    ASSERT_TRUE(report) << report.message();
    EXPECT_EQ(byName(), (std::vector<std::pair<std::string, Names>>{
                            {"一组", {nameOf(1), nameOf(2), nameOf(4)}}, {"二组", {nameOf(3)}}, {"三组", {}}}));
    EXPECT_EQ(report->unmatched, (Names{nameOf(1) + " (A4)", "没有此名(B2)"}));
    EXPECT_EQ(report->text(GetParam()),
              "导入完成\r\n\r\n原数据中存在重名" + word + "：" + nameOf(2) + "\r\n(重名" + word + "均导入于" + word +
                  "分组中，如不需要手动从分组中移除。)\r\n\r\n无对应名称：" + nameOf(1) +
                  " (A4),没有此名(B2)\r\n(如果确定原数据中已存在对应名称，请检查导入的表格中是否在对应位置误加了空格之类的特殊字符)");
}

TEST_P(GroupFixture, AFileOrSheetThatIsRefusedLeavesTheOldGroups) {
    makeGroups();
    const std::string before = test::dumpTables(db());
    const std::string damaged = home.path("damaged.xlsx");
    test::writeFileBytes(damaged, "PK\x03\x04 not really a workbook");
    std::string longName;
    for (int i = 0; i < 51; ++i) longName += "名";
    const std::string tooLong = home.path("long.xlsx");
    {
        spreadsheet::Workbook book;
        auto& s = book.addSheet();
        s.cell(1, 1).setText("好组");
        s.cell(2, 1).setText(nameOf(1));
        s.cell(1, 2).setText(longName);
        ASSERT_TRUE(book.saveAs(tooLong));
    }
    const std::string valid = home.path("valid.xlsx");
    {
        spreadsheet::Workbook book;
        book.addSheet().cell(1, 1).setText("别的组");
        ASSERT_TRUE(book.saveAs(valid));
    }
    const struct {
        std::string file;
        bool dryRun;
        std::string refusal;  // "" for a dry run that passes
        bool withReason;      // the reader's reason follows on the next line
    } cases[] = {
        {damaged, false, kGroupFileUnreadable, true},
        {home.path("missing.xlsx"), false, kGroupFileUnreadable, true},
        {tooLong, false, "第2组名称太长，显示错误，请改正", false},
        {valid, true, "", false},
    };
    for (const auto& c : cases) {
        auto report = importGroupsFromFile(db(), GetParam(), c.file, c.dryRun);
        if (c.withReason) {
            EXPECT_EQ(report.message().rfind(c.refusal + "\n", 0), 0u) << report.message();
            EXPECT_GT(report.message().size(), c.refusal.size() + 1) << c.file;
        } else {
            EXPECT_EQ(report.message(), c.refusal) << c.file;
        }
        if (report) {
            EXPECT_EQ(report->groups, 1);
        }
        EXPECT_EQ(test::dumpTables(db()), before) << c.file;
    }
}

TEST(GroupSheet, ExportFileNameCarriesTheKindAndTheLocalTime) {
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 8;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    EXPECT_EQ(groupExportFileName(GroupKind::Teacher, when), "教师分组数据20250307080509.xlsx");
    EXPECT_EQ(groupExportFileName(GroupKind::Subject, when), "科目分组数据20250307080509.xlsx");
}

INSTANTIATE_TEST_SUITE_P(BothKinds, GroupFixture, ::testing::Values(GroupKind::Teacher, GroupKind::Subject),
                         [](const auto& info) { return info.param == GroupKind::Teacher ? "Teacher" : "Subject"; });

}  // namespace
}  // namespace karvela::model
