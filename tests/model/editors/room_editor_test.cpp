// The room editor: the two checks of the save, the renumbering of roombd and
// of the subjects' rooms, the subject editor following that renumbering, and
// the import from a spreadsheet written by our own workbook writer.
#include "model/editors/room_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "model/editors/subject_editor.h"
#include "model/school_model.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "store/database.h"
#include "store/school_rows.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/table_dump.h"
#include "support/temp_home.h"

namespace karvela::model {
namespace {

using test::SchoolBuilder;
using test::TempHome;

struct RoomFixture : ::testing::Test {
    TempHome home;
    SchoolBuilder school{home.path("s.kvx")};
    SchoolModel model;
    RoomEditor editor;

    store::Database& db() { return school.db(); }
    // "id:name:number:capacity" per room in id order.
    std::vector<std::string> rooms() {
        std::vector<std::string> out;
        auto st = db().prepare("SELECT roomid, roomname, roomnum, roomsize FROM roombd ORDER BY roomid");
        while (st.next())
            out.push_back(std::to_string(st.integer(0)) + ":" + st.text(1) + ":" + std::to_string(st.integer(2)) +
                          ":" + std::to_string(st.integer(3)));
        return out;
    }
    // "subject:roomid" per subject in id order.
    std::vector<std::string> subjectRooms() {
        std::vector<std::string> out;
        auto st = db().prepare("SELECT kemuname, roomid FROM kemubd ORDER BY kemuid");
        while (st.next()) out.push_back(st.text(0) + ":" + std::to_string(st.integer(1)));
        return out;
    }
    void setSubjectRoom(int kemuid, int roomid) {
        db().exec("UPDATE kemubd SET roomid=?1 WHERE kemuid=?2", roomid, kemuid);
    }
    // Three rooms and four subjects: 物理 and 化学 share the lab (2), 信息 has the
    // computer room (3), 语文 none.
    void labSchool() {
        school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
        school.subject("语文", 50).subject("物理", 20).subject("化学", 20).subject("信息", 10);
        school.room("音乐室", 1, 1).room("实验室", 2, 1).room("电脑室", 1, 2);
        setSubjectRoom(2, 2);
        setSubjectRoom(3, 2);
        setSubjectRoom(4, 3);
        editor.load(db());
    }
};

TEST_F(RoomFixture, TheChecksRefuseTheSaveAndWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(RoomEditor&)> edit;
        const char* message;
        int row;
    } cases[] = {
        {"number 0", [](RoomEditor& e) { e.setNumber(1, 0); }, RoomEditor::kCountTooSmall, 1},
        {"capacity 0", [](RoomEditor& e) { e.setCapacity(2, 0); }, RoomEditor::kCountTooSmall, 2},
        {"a negative number", [](RoomEditor& e) { e.setNumber(0, -3); }, RoomEditor::kCountTooSmall, 0},
        {"a name twice", [](RoomEditor& e) { e.setName(2, "音乐室"); }, RoomEditor::kDuplicateName, 2},
        {"an added room with a listed name",
         [](RoomEditor& e) { e.setName(e.addRoom(), "实验室"); }, RoomEditor::kDuplicateName, 3},
        {"two added rooms without names", [](RoomEditor& e) { e.addRoom(), e.addRoom(); }, RoomEditor::kDuplicateName, 4},
        // The count check comes first, whichever row is at fault.
        {"both faults",
         [](RoomEditor& e) {
             e.setName(1, "音乐室");
             e.setCapacity(2, 0);
         },
         RoomEditor::kCountTooSmall, 2},
    };
    labSchool();
    const std::string before = test::dumpTables(db());
    for (const auto& c : cases) {
        editor.load(db());
        c.edit(editor);
        const auto saved = editor.save(db(), model);
        ASSERT_FALSE(saved) << c.what;
        EXPECT_EQ(saved.message(), c.message) << c.what;
        EXPECT_EQ(editor.offendingRow(), c.row) << c.what;
        EXPECT_EQ(test::dumpTables(db()), before) << c.what;
    }
}

TEST_F(RoomFixture, ADeletedRoomLeavesBothItsSubjectsWithoutAndTheRestFollowTheirRooms) {
    labSchool();
    editor.deleteRoom(1);  // 实验室, used by 物理 and 化学
    editor.setName(1, "机房");
    editor.setCapacity(1, 3);
    editor.setName(editor.addRoom(), "美术室");
    const auto saved = editor.save(db(), model);
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(rooms(), (std::vector<std::string>{"1:音乐室:1:1", "2:机房:1:3", "3:美术室:1:1"}));
    EXPECT_EQ(subjectRooms(), (std::vector<std::string>{"语文:0", "物理:0", "化学:0", "信息:2"}));
    EXPECT_EQ(saved->newIds, (std::map<int, int>{{1, 1}, {3, 2}}));
    // The model follows the file.
    EXPECT_EQ(model.RoomCount, 3);
    EXPECT_EQ(model.RoomName[2], "机房");
    EXPECT_EQ(model.RoomSize[2], 3);
    EXPECT_EQ(model.KemuRoom[4], 2);
    EXPECT_EQ(model.KemuRoom[2], 0);
    // The list was read again: the rows now carry their new ids.
    ASSERT_EQ(editor.rowCount(), 3);
    EXPECT_EQ(editor.row(2).id, 3);
    EXPECT_FALSE(editor.modified());
}

TEST_F(RoomFixture, IdsThatHadGapsBecomeListPositions) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    school.subject("物理", 20).subject("信息", 10);
    // A file whose rooms were numbered by hand: 5 and 9.
    store::insertRoom(db(), 9, "电脑室", 1, 1);
    store::insertRoom(db(), 5, "实验室", 1, 1);
    setSubjectRoom(1, 5);
    setSubjectRoom(2, 9);
    editor.load(db());
    ASSERT_EQ(editor.row(0).name, "实验室");
    const auto saved = editor.save(db(), model);
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(rooms(), (std::vector<std::string>{"1:实验室:1:1", "2:电脑室:1:1"}));
    EXPECT_EQ(subjectRooms(), (std::vector<std::string>{"物理:1", "信息:2"}));
}

TEST_F(RoomFixture, AFailingStatementLeavesTheFileAsItWas) {
    labSchool();
    editor.deleteRoom(0);
    const std::string before = test::dumpTables(db());
    // The subjects' update fails half-way: roombd must come back too.
    db().execScript(
        "CREATE TRIGGER fail_room BEFORE UPDATE OF roomid ON kemubd BEGIN SELECT RAISE(ABORT, 'injected'); END");
    const auto saved = editor.save(db(), model);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.message().find("injected"), std::string::npos) << saved.message();
    db().execScript("DROP TRIGGER fail_room");
    EXPECT_EQ(test::dumpTables(db()), before);
}

TEST(RoomRenumbering, ComposesTwoSaves) {
    RoomRenumbering first{{{1, 1}, {3, 2}, {4, 3}}};
    RoomRenumbering second{{{2, 1}, {3, 2}}};  // room 1 (old 1) deleted in the second save
    const RoomRenumbering both = first.then(second);
    EXPECT_EQ(both.newIds, (std::map<int, int>{{3, 1}, {4, 2}}));
    EXPECT_EQ(both.newIdOf(1), 0);
    EXPECT_EQ(both.newIdOf(7), 0);
}

// The subject tab holds unsaved rows while the room window saves: their rooms
// follow the renumbering, and the subject save writes the right ids.
TEST_F(RoomFixture, AnOpenSubjectEditorKeepsItsUnsavedRowsRooms) {
    labSchool();
    store::writeSetting(db(), "场室", "显示");
    test::ScriptedPrompter prompter;
    SubjectEditor subjects{prompter};
    subjects.load(db(), model);
    ASSERT_TRUE(subjects.useRooms());
    // Unsaved: 语文 gets the computer room (3), a new subject the music room (1).
    subjects.setRoom(0, "电脑室");
    const int added = subjects.addSubject();
    subjects.setName(added, "音乐");
    subjects.setRoom(added, "音乐室");
    auto step = subjects.takeEdit();

    // The room window deletes the music room and renames the lab.
    editor.deleteRoom(0);
    editor.setName(0, "理化实验室");
    const auto saved = editor.save(db(), model);
    ASSERT_TRUE(saved) << saved.message();
    SubjectEditor::renumberRooms(step, *saved);
    subjects.reloadRooms(db(), *saved);

    EXPECT_EQ(subjects.roomLimitText(0), "电脑室");
    EXPECT_EQ(subjects.roomLimitText(1), "理化实验室");
    EXPECT_EQ(subjects.roomLimitText(added), "");
    EXPECT_EQ(subjects.roomChoices(), (std::vector<std::string>{"免限制", "理化实验室", "电脑室"}));
    // The step on the undo stack names the same rooms after the renumbering.
    subjects.undo(step);
    EXPECT_EQ(subjects.roomLimitText(0), "");
    subjects.redo(step);
    EXPECT_EQ(subjects.roomLimitText(0), "电脑室");

    const auto subjectSave = subjects.SaveKe(db(), model);
    ASSERT_TRUE(subjectSave) << subjectSave.message();
    EXPECT_EQ(subjectRooms(), (std::vector<std::string>{"语文:2", "物理:1", "化学:1", "信息:2", "音乐:0"}));
}

TEST_F(RoomFixture, ImportReadsTheSheetLayoutAndAppends) {
    labSchool();
    spreadsheet::Workbook book;
    auto& ws = book.addSheet();
    ws.cell(1, 1).setText("场室名称");
    ws.cell(1, 2).setText("个数");
    ws.cell(1, 3).setText("容量");
    struct Row {
        spreadsheet::CellValue name, number, capacity;
    } rows[] = {
        {spreadsheet::CellValue::text("舞蹈室"), spreadsheet::CellValue::number(2), spreadsheet::CellValue::number(3)},
        {spreadsheet::CellValue::text("机房"), spreadsheet::CellValue::text("4"), spreadsheet::CellValue::text("多")},
        {spreadsheet::CellValue::text("球场"), spreadsheet::CellValue::number(2.5), {}},
        {spreadsheet::CellValue::number(101), spreadsheet::CellValue::number(0), spreadsheet::CellValue::number(1)},
        {{}, spreadsheet::CellValue::number(9), spreadsheet::CellValue::number(9)},  // an empty name ends the list
        {spreadsheet::CellValue::text("不读"), spreadsheet::CellValue::number(1), spreadsheet::CellValue::number(1)},
    };
    for (int i = 0; i < 6; ++i) {
        ws.cell(i + 2, 1).setValue(rows[i].name);
        ws.cell(i + 2, 2).setValue(rows[i].number);
        ws.cell(i + 2, 3).setValue(rows[i].capacity);
    }
    const std::string file = home.path("场室.xlsx");
    ASSERT_TRUE(book.saveAs(file));

    const auto imported = editor.importFile(file);
    ASSERT_TRUE(imported) << imported.message();
    EXPECT_EQ(*imported, 4);
    ASSERT_EQ(editor.rowCount(), 7);
    const struct {
        const char* name;
        int number, capacity;
    } expected[] = {{"舞蹈室", 2, 3}, {"机房", 4, 1}, {"球场", 1, 1}, {"101", 0, 1}};
    for (int i = 0; i < 4; ++i) {
        const RoomRow& room = editor.row(3 + i);
        EXPECT_EQ(room.id, 0) << i;
        EXPECT_EQ(room.name, expected[i].name) << i;
        EXPECT_EQ(room.number, expected[i].number) << i;
        EXPECT_EQ(room.capacity, expected[i].capacity) << i;
    }
    // Imported rows pass the same checks: the 0 from the sheet stops the save.
    auto refused = editor.save(db(), model);
    EXPECT_EQ(refused.message(), RoomEditor::kCountTooSmall);
    EXPECT_EQ(editor.offendingRow(), 6);
    editor.setNumber(6, 1);
    ASSERT_TRUE(editor.save(db(), model));
    EXPECT_EQ(rooms(), (std::vector<std::string>{"1:音乐室:1:1", "2:实验室:2:1", "3:电脑室:1:2", "4:舞蹈室:2:3",
                                                 "5:机房:4:1", "6:球场:1:1", "7:101:1:1"}));
}

TEST_F(RoomFixture, AnUnreadableFileChangesNothing) {
    labSchool();
    const std::string broken = home.path("坏.xlsx");
    test::writeFileBytes(broken, "PK\x03\x04 not really a workbook");
    for (const std::string& path : {broken, home.path("没有.xlsx")}) {
        const auto imported = editor.importFile(path);
        ASSERT_FALSE(imported) << path;
        // The message, then the reader's reason.
        const std::string head = std::string(RoomEditor::kUnreadableFile) + "\n";
        EXPECT_EQ(imported.message().rfind(head, 0), 0u) << imported.message();
        EXPECT_GT(imported.message().size(), head.size());
        EXPECT_EQ(editor.rowCount(), 3);
        EXPECT_FALSE(editor.modified());
    }
}

}  // namespace
}  // namespace karvela::model
