// The windows "公共场室" and "多彩课表设置" in the real main window: opened from
// their home-page entries and (rooms) from the subject grid's "设置场室...";
// the room checks, import and renumbering as the subject tab sees it, the
// colours and options stored and read back, the black-and-white warning, and a
// viewer refused.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>
#include <functional>

#include "model/editors/room_editor.h"
#include "model/editors/subject_colours.h"
#include "model/editors/ui/room_dialog.h"
#include "model/editors/ui/subject_colour_dialog.h"
#include "model/editors/ui/subject_grid_model.h"
#include "model/editors/ui/subject_tab.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "store/database.h"
#include "store/school_rows.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/controls.h"
#include "support/ui/modal.h"
#include "support/ui/window_driver.h"
#include "ui_base/ini_settings.h"

using namespace karvela;
using model::RoomEditor;
using model::SubjectColours;
using model::ui::RoomDialog;
using model::ui::SubjectColourDialog;
using test::AppFixture;
using test::SchoolBuilder;
using test::WindowDriver;
using Kind = model::ui::SubjectGridModel::ColumnKind;

namespace {

// 语文 without a room, 物理 and 化学 in the lab (1), 信息 in the computer room
// (2); the music room (3) unused. Room mode is on.
std::string labSchool(AppFixture& f) {
    // Subject ids follow the order of the subject() calls, so 语文 to 信息 are ids 1 to 4, and rooms
    // likewise get ids 1 to 3.
    SchoolBuilder b(f.home.path("school.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    b.subject("语文", 50).subject("物理", 20).subject("化学", 20).subject("信息", 10);
    // The two numbers become roomnum and roomsize; 电脑室 reads back as "1:电脑室:1:1".
    b.room("实验室", 2, 1).room("电脑室", 1, 1).room("音乐室", 1, 1);
    // Rooms are set with plain SQL on kemubd: ids 2 and 3 (物理, 化学) get the lab, and id 4 (信息) gets
    // the computer room.
    b.db().exec("UPDATE kemubd SET roomid=1 WHERE kemuid IN (2, 3)");
    b.db().exec("UPDATE kemubd SET roomid=2 WHERE kemuid=4");
    store::writeSetting(b.db(), "场室", "显示");
    return b.finish();
}

// Returns column 0 of each result row as text. The queries join fields with ':', so each row
// compares as a single string.
QStringList column(store::Database& db, const char* sql) {
    QStringList out;
    auto st = db.prepare(sql);
    while (st.next()) out << QString::fromStdString(st.text(0));
    return out;
}

// One "id:name:number:size" string per room in id order, for example "4:舞蹈室:2:3".
QStringList roomsOf(session::Session& s) {
    return column(*s.db(), "SELECT roomid || ':' || roomname || ':' || roomnum || ':' || roomsize FROM roombd ORDER BY roomid");
}
// One "subject:roomid" string per subject in subject-id order; 0 means no room.
QStringList subjectRoomsOf(session::Session& s) {
    return column(*s.db(), "SELECT kemuname || ':' || roomid FROM kemubd ORDER BY kemuid");
}

// Runs `action` on the next modal dialog; a check that failed inside leaves the
// dialog open, so it is closed afterwards whatever happened.
void inDialog(std::function<void(QDialog*)> action) {
    // The action is registered before the click that opens the dialog, because exec() blocks that
    // click until the dialog closes.
    test::whenModal([action](QDialog* d) {
        // Typing needs the dialog to be the active window.
        d->activateWindow();
        // Only warns and goes on, so the checks still run and report what went wrong.
        if (!QTest::qWaitForWindowActive(d)) qWarning("the dialog did not become active");
        action(d);
        if (d->isVisible()) d->reject();
    });
}

// Sets the cell text on the item directly, without an editor. The item must already exist, since
// item() gives null for an empty cell.
void setCell(QTableWidget* table, int row, int column, const QString& text) { table->item(row, column)->setText(text); }

}  // namespace

class RoomColourWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void roomsFromTheHomePage() {
        AppFixture f;
        // Every test starts the real main window on a fresh copy of the lab school.
        QVERIFY(f.start(QString::fromStdString(labSchool(f))));
        auto& prompter = f.prompter();
        const std::string sheet = f.home.path("场室.xlsx");
        {
            spreadsheet::Workbook book;
            auto& ws = book.addSheet();
            ws.cell(1, 1).setText("场室");
            ws.cell(2, 1).setText("舞蹈室");
            ws.cell(2, 2).setNumber(2);
            ws.cell(2, 3).setNumber(3);
            QVERIFY(book.saveAs(sheet));
        }
        const std::string broken = f.home.path("坏.xlsx");
        // A file the importer cannot read, used to prove that a failed import leaves the table
        // unchanged.
        test::writeFileBytes(broken, "PK\x03\x04 broken");
        // Set at the end of the action, so a dialog that never opened, or a check that returned
        // early, shows up as a failure.
        bool ran = false;
        inDialog([&](QDialog* d) {
            auto* dialog = qobject_cast<RoomDialog*>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("公共场室"));
            auto* table = dialog->table();
            // The three rooms of the lab school in id order; row 1 is the computer room.
            QCOMPARE(table->rowCount(), 3);
            QCOMPARE(table->item(1, 0)->text(), QString("电脑室"));

            // A new room with number 0 is refused; nothing is written.
            test::click(*dialog, "btnAddRoom");
            QCOMPARE(table->rowCount(), 4);
            // The new room's name is open for typing.
            auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(name);
            name->insert("琴房");  // typed through an input method: QTest types ASCII only
            QTest::keyClick(name, Qt::Key_Return);
            QCoreApplication::processEvents();  // the view commits an edit on its next turn
            QCOMPARE(dialog->editor().row(3).name, std::string("琴房"));
            // Column 1 holds the room number. Saving with 0 is refused with kCountTooSmall, the
            // current row moves to the bad row, and the dialog stays open.
            setCell(table, 3, 1, "0");
            test::click(*dialog, "btnSaveRoom");
            QCOMPARE(prompter.last(), std::string(RoomEditor::kCountTooSmall));
            QCOMPARE(table->currentRow(), 3);
            QVERIFY(dialog->isVisible());
            // A name twice is refused.
            setCell(table, 3, 1, "1");
            // Reusing an existing room's name is refused with kDuplicateName.
            setCell(table, 3, 0, "音乐室");
            test::click(*dialog, "btnSaveRoom");
            QCOMPARE(prompter.last(), std::string(RoomEditor::kDuplicateName));
            QCOMPARE(table->currentRow(), 3);
            // Neither refusal wrote anything: the database still holds three rooms.
            QCOMPARE(roomsOf(f.session()).size(), 3);
            setCell(table, 3, 0, "琴房");

            // Import: a damaged file changes nothing, a good one appends.
            prompter.answerFile(broken);
            test::click(*dialog, "btnExcelToRoom");
            // The message begins with kUnreadableFile followed by a newline. rfind at position 0
            // tests for that prefix, and further detail may follow.
            QVERIFY(prompter.last().rfind(std::string(RoomEditor::kUnreadableFile) + "\n", 0) == 0);
            QCOMPARE(table->rowCount(), 4);
            prompter.answerFile(sheet);
            test::click(*dialog, "btnExcelToRoom");
            QCOMPARE(prompter.last(), std::string(RoomEditor::kImported));
            // A good import appends the sheet's room as row 4; column 2 holds its size, 3.
            QCOMPARE(table->rowCount(), 5);
            QCOMPARE(table->item(4, 0)->text(), QString("舞蹈室"));
            QCOMPARE(table->item(4, 2)->text(), QString("3"));

            // The lab, which two subjects use, goes; the save closes the window.
            table->setCurrentCell(0, 0);
            // Deleting row 0 removes the lab, and the rows below move up.
            test::click(*dialog, "btnDelRoom");
            QCOMPARE(table->item(0, 0)->text(), QString("电脑室"));
            test::click(*dialog, "btnSaveRoom");
            QVERIFY(!dialog->isVisible());
            // Deleting a room changed the ids, so the dialog holds a renumbering once it has
            // saved.
            QVERIFY(dialog->renumbering().has_value());
            ran = true;
        });
        // Opening the window from the home page runs the queued action while the dialog is modal.
        f.window().homeEntryButton(app::HomeEntry::Rooms)->click();
        QVERIFY(ran);
        // Rooms are renumbered densely in order: 电脑室 2→1, 音乐室 3→2, 琴房 3, 舞蹈室 4. New rooms default
        // to number 1 and size 1.
        QCOMPARE(roomsOf(f.session()), (QStringList{"1:电脑室:1:1", "2:音乐室:1:1", "3:琴房:1:1", "4:舞蹈室:2:3"}));
        // The subjects follow the renumbering: 物理 and 化学 lost the deleted lab and fall to 0, and
        // 信息 moves from 2 to 1.
        QCOMPARE(subjectRoomsOf(f.session()), (QStringList{"语文:0", "物理:0", "化学:0", "信息:1"}));
        QCOMPARE(f.session().model().RoomCount, 4);
        // The model's room names are indexed by the new ids, so 4 is the imported room.
        QCOMPARE(f.session().model().RoomName[4], std::string("舞蹈室"));
    }

    // The subject tab has unsaved rooms when "设置场室..." renumbers the rooms:
    // its rows keep the rooms they named, also through undo, and its save
    // writes the new ids.
    void theOpenSubjectTabKeepsItsUnsavedRooms() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(labSchool(f))));
        WindowDriver ui(f.window());
        ui.click("btnStep3");
        auto* tab = qobject_cast<model::ui::SubjectTab*>(f.window().tabPage(ui_base::TabId::Kemu));
        auto* lvKe = ui.find<QTableView>("lvKe");
        // The column of the subject grid that holds each subject's room.
        const int roomColumn = tab->gridModel()->columnOf(Kind::RoomLimit);
        // Clicking the room cell opens a combo editor, which takes focus. The choice is selected
        // by its text, and Return commits it on the next event turn.
        auto chooseRoom = [&](int row, const QString& choice) {
            QTest::mouseClick(lvKe->viewport(), Qt::LeftButton, {},
                              lvKe->visualRect(tab->gridModel()->index(row, roomColumn)).center());
            auto* rooms = qobject_cast<QComboBox*>(QApplication::focusWidget());
            QVERIFY(rooms);
            rooms->setCurrentIndex(rooms->findText(choice));
            QVERIFY(rooms->currentIndex() >= 0);
            QTest::keyClick(rooms, Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        // The text the room column shows for a row; an empty string means no room.
        auto cell = [&](int row) { return tab->gridModel()->index(row, roomColumn).data().toString(); };

        chooseRoom(0, "音乐室");  // 语文, unsaved: room 3
        QCOMPARE(cell(0), QString("音乐室"));
        bool ran = false;
        inDialog([&](QDialog* d) {
            auto* dialog = qobject_cast<RoomDialog*>(d);
            QVERIFY(dialog);
            dialog->table()->setCurrentCell(0, 0);
            test::click(*dialog, "btnDelRoom");  // the lab: music room 3 -> 2, computer room 2 -> 1
            test::click(*dialog, "btnSaveRoom");
            ran = true;
        });
        // Choosing this entry opens the room dialog instead of naming a room. QTRY_VERIFY keeps
        // processing events until the queued action has run.
        chooseRoom(1, "设置场室...");
        QTRY_VERIFY(ran);
        QCoreApplication::processEvents();
        // Row 0 still shows 音乐室 although its id went from 3 to 2. Row 1 (物理) lost the deleted lab
        // and is empty, and row 3 (信息) still shows 电脑室, now id 1.
        QCOMPARE(cell(0), QString("音乐室"));
        QCOMPARE(cell(1), QString(""));
        QCOMPARE(cell(3), QString("电脑室"));
        // The room choice on the undo stack names the same room.
        tab->undoStack()->undo();
        QCOMPARE(cell(0), QString(""));
        tab->undoStack()->redo();
        QCOMPARE(cell(0), QString("音乐室"));

        ui.activate();
        // Ctrl+S saves the subject tab.
        QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.prompter().last(), std::string("保存完成"));
        // 语文 is written with 2, the music room's new id, and the other subjects keep the ids from
        // the room save.
        QCOMPARE(subjectRoomsOf(f.session()), (QStringList{"语文:2", "物理:0", "化学:0", "信息:1"}));
        // No message appeared that the test had not scripted.
        QCOMPARE(f.prompter().unscripted(), 0);
    }

    void coloursStoredAndReadBack() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(labSchool(f))));
        auto& prompter = f.prompter();
        bool ran = false;
        inDialog([&](QDialog* d) {
            auto* dialog = qobject_cast<SubjectColourDialog*>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("多彩课表设置"));
            auto* table = dialog->table();
            QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("科目"));
            QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("颜色"));
            QCOMPARE(table->rowCount(), 4);
            QVERIFY(!test::child<QCheckBox>(*d, "chkColor")->isChecked());
            // The first palette colour for 物理, from the menu of its colour cell.
            WindowDriver::onNextMenu([](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "#59ACFF")); });
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 1)).center());
            // Row 1 is 物理. The colour #59ACFF is stored as 0xFFAC59, its three bytes in reverse
            // order, while the cell background shows 59, AC, FF.
            QCOMPARE(dialog->colours()[1].colour, int64_t{0xFFAC59});
            QCOMPARE(table->item(1, 1)->background().color(), QColor(0x59, 0xAC, 0xFF));
            // The sample shows the subject chosen last.
            auto* sample = test::child<QLabel>(*d, "lblSample");
            QCOMPARE(sample->text(), QString("物理"));
            // The sample's style sheet carries the colour in lower-case hex.
            QVERIFY(sample->styleSheet().contains("#59acff"));
            // Row 3 is 信息, subject id 4, which is why a row for id 4 appears below.
            dialog->setColour(3, 0x123456);
            dialog->setTitleColour(0xC0C0C0);
            // Ticking chkColor is stored as color = 1 in the ini file, and the title colour is
            // stored alongside it.
            test::child<QCheckBox>(*d, "chkColor")->setChecked(true);
            test::click(*d, "btnOk");
            QVERIFY(!dialog->isVisible());
            ran = true;
        });
        f.window().homeEntryButton(app::HomeEntry::Colours)->click();
        QVERIFY(ran);
        // Only subjects with a colour have a row; the values keep their byte order.
        QCOMPARE(column(*f.session().db(), "SELECT KemuId || ':' || KemuColor FROM KemuColor ORDER BY KemuId"),
                 (QStringList{"2:" + QString::number(0xFFAC59), "4:" + QString::number(0x123456)}));
        const ui_base::IniSettings ini = ui_base::LoadIni();
        QCOMPARE(ini.color, 1);
        QCOMPARE(ini.color_til, 0xC0C0C0);
        // The black-and-white warning does not appear while some subject still has a colour.
        QVERIFY(!prompter.saw(SubjectColours::kAllBlackAndWhite));

        // Read back; then every colour taken away with coloured timetables on: the warning, and no rows.
        ran = false;
        inDialog([&](QDialog* d) {
            auto* dialog = qobject_cast<SubjectColourDialog*>(d);
            QVERIFY(test::child<QCheckBox>(*d, "chkColor")->isChecked());
            QCOMPARE(dialog->titleColour(), int64_t{0xC0C0C0});
            QCOMPARE(dialog->colours()[1].colour, int64_t{0xFFAC59});
            QCOMPARE(dialog->colours()[3].colour, int64_t{0x123456});
            // 语文 never had a colour: it reads 0 and its cell shows 无颜色.
            QCOMPARE(dialog->colours()[0].colour, int64_t{0});
            QCOMPARE(dialog->table()->item(0, 1)->text(), QString("无颜色"));
            WindowDriver::onNextMenu([](QMenu* menu) { QVERIFY(WindowDriver::triggerMenuEntry(menu, "无颜色")); });
            auto* table = dialog->table();
            // Clears 物理 through the menu and 信息 directly, which leaves no colour at all while
            // chkColor is still ticked.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 1)).center());
            dialog->setColour(3, 0);
            test::click(*d, "btnOk");
            ran = true;
        });
        f.window().homeEntryButton(app::HomeEntry::Colours)->click();
        QVERIFY(ran);
        // Saving with coloured timetables on but no colours left shows the warning and stores no
        // rows.
        QVERIFY(prompter.saw(SubjectColours::kAllBlackAndWhite));
        QCOMPARE(f.session().db()->rowCount("KemuColor"), 0);
        QCOMPARE(prompter.unscripted(), 0);
    }

    void aViewerIsRefused() {
        AppFixture f;
        const QString file = test::schoolWithUsers(f.home, "s.kvx", {{"教务", "jw", 1}, {"看客", "kk", 2}});
        QVERIFY(f.start(file, test::logInAs(1, "kk")));
        QCOMPARE(f.session().user.type, session::UserType::Viewer);
        // The room count before, kept as text to compare with after the refusals.
        const std::string before = column(*f.session().db(), "SELECT count(*) FROM roombd").join(",").toStdString();
        bool ran = false;
        inDialog([&](QDialog* d) {
            auto* dialog = qobject_cast<RoomDialog*>(d);
            QVERIFY(dialog);
            for (const char* name : {"btnAddRoom", "btnDelRoom", "btnExcelToRoom", "btnSaveRoom"})
                QVERIFY2(!test::child<QPushButton>(*d, name)->isEnabled(), name);
            QCOMPARE(test::child<QLabel>(*d, "lblReadOnly")->text(), QString(session::kViewerRefusal));
            QCOMPARE(dialog->table()->editTriggers(), QAbstractItemView::NoEditTriggers);
            // Calling addRoom directly gets past the disabled button, but the refusal still comes
            // from the dialog, and the table stays empty.
            dialog->addRoom();
            QCOMPARE(f.prompter().last(), std::string(session::kViewerRefusal));
            QCOMPARE(dialog->table()->rowCount(), 0);
            // Saving is refused in the same way and reports false.
            QVERIFY(!dialog->saveRooms());
            d->reject();
            ran = true;
        });
        f.window().homeEntryButton(app::HomeEntry::Rooms)->click();
        QVERIFY(ran);
        ran = false;
        inDialog([&](QDialog* d) {
            auto* dialog = qobject_cast<SubjectColourDialog*>(d);
            QVERIFY(dialog);
            QVERIFY(!test::child<QPushButton>(*d, "btnOk")->isEnabled());
            dialog->setColour(0, 0x4A4AFF);
            // Clearing the prompter makes last() show only what store() says.
            f.prompter().clear();
            QVERIFY(!dialog->store());
            QCOMPARE(f.prompter().last(), std::string(session::kViewerRefusal));
            d->reject();
            ran = true;
        });
        f.window().homeEntryButton(app::HomeEntry::Colours)->click();
        QVERIFY(ran);
        // Neither dialog wrote anything: there are no colour rows, and the room count is
        // unchanged.
        QCOMPARE(f.session().db()->rowCount("KemuColor"), 0);
        QCOMPARE(column(*f.session().db(), "SELECT count(*) FROM roombd").join(",").toStdString(), before);
    }
};

// Creates the application and runs the four slots in turn. The moc include supports the Q_OBJECT
// class defined in this file.
QTEST_MAIN(RoomColourWindowsTest)
#include "room_colour_windows_test.moc"
