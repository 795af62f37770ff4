// The invigilation spreadsheet dialogs driven offscreen on a plan of a real
// data file: "从Excel导入数据" (collapsed until a step is chosen, the question
// only when the plan holds that half, the other step after an import that
// leaves a half missing, a refused sheet changing nothing), "导出监考数据"
// (pictures lifting off their shadows, the refusal of an unfinished plan, a
// written export) and the room picker of the rooms editor.
#include <QEnterEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "../invigilation/invigilation_fixture.h"
#include "invigilation/exam_sheet.h"
#include "invigilation/plan_editors.h"
#include "invigilation/room_sheet.h"
#include "invigilation/ui/plan_dialogs.h"
#include "invigilation/ui/sheet_dialogs.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "support/scripted_prompter.h"
#include "support/ui/modal.h"
#include "ui_base/desktop.h"
#include "invigilation/ui/plan_dialogs.h"

using namespace karvela;
using namespace karvela::invigilation;
using karvela::test::InvigilationSchool;

namespace {

using spreadsheet::CellValue;

// Rows and columns are 0-based in the vector but 1-based in the sheet, so rows[0][0] lands in cell
// (1, 1).
std::string writeSheet(const std::string& path, const std::vector<std::vector<CellValue>>& rows) {
    spreadsheet::Workbook book;
    auto& ws = book.addSheet();
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            ws.cell(static_cast<int>(r) + 1, static_cast<int>(c) + 1).setValue(rows[r][c]);
    return book.saveAs(path).isOk() ? path : std::string();  // an unwritten sheet fails the test that reads it
}

// A header row followed by two exams on the same day.
std::vector<std::vector<CellValue>> examRows() {
    auto t = [](const char* s) { return CellValue::text(s); };
    // A time of day is stored as a fraction of a day. For 8:00 that is (8·60 + 0) / 1440 = 480 /
    // 1440 ≈ 0.333.
    auto at = [](int h, int m) { return CellValue::dateTime((h * 60 + m) / 1440.0); };
    const CellValue d = CellValue::dateTime(serialOf(test::kDay));
    return {{t("年级"), t("科目"), t("考试日期"), t("考试开始时间"), t("考试结束时间")},
            {t("初一"), t("语文"), d, at(8, 0), at(10, 0)},
            {t("初二"), t("英语"), d, at(14, 0), at(16, 0)}};
}

// Room 101 needs 2 invigilators for 初一, which is what plan.need(1, 1) reads back after the import.
std::vector<std::vector<CellValue>> roomRows() {
    auto t = [](const char* s) { return CellValue::text(s); };
    return {{t("试室"), t("初一")}, {t("101"), CellValue::number(2)}};
}

// Returns null when no button has that name, so a wrong name crashes the test at its first use.
QPushButton* button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }

}  // namespace

class InvigilationSheetDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // The dialog opens at its collapsed height with no step chosen, and choosing a step expands
    // it.
    void importCollapsedUntilAStepIsChosen() {
        InvigilationSchool s;
        InvigilationPlan plan = s.plan();
        test::ScriptedPrompter prompter;
        ImportDialog d(plan, s.m, prompter);
        d.show();
        QCOMPARE(d.height(), ImportDialog::kCollapsedHeight);
        QCOMPARE(d.step(), 0);
        QTest::mouseClick(button(&d, "btnImportRoom"), Qt::LeftButton);
        QCOMPARE(d.step(), 2);
        QCOMPARE(d.height(), ImportDialog::kOpenHeight);
        // The two step buttons act as a pair: checking one leaves the other unchecked.
        QVERIFY(button(&d, "btnImportRoom")->isChecked());
        QVERIFY(!button(&d, "btnImportTime")->isChecked());
        QVERIFY(button(&d, "btnInputXlsRoom")->isVisible());
        // The dialog must fit within 1000 × 700.
        QVERIFY(d.width() <= 1000 && d.height() <= 700);
    }

    void examImportAsksThenAppliesAndCloses() {
        InvigilationSchool s;
        InvigilationPlan plan = s.plan();
        // These positions are set before the import, and the check at the end shows they survive
        // it.
        plan.setPositions(1, 1, 1, {2, 0, 0});
        const std::string sheet = writeSheet(s.home.path("exams.xlsx"), examRows());
        test::ScriptedPrompter prompter;
        ImportDialog d(plan, s.m, prompter);
        // The spy counts each emission of imported, so the test can tell when an import was
        // applied.
        QSignalSpy imported(&d, &ImportDialog::imported);
        d.show();
        d.showStep(1);
        // Cancel leaves everything.
        prompter.answerFile(sheet).answer(Button::Cancel);
        QTest::mouseClick(button(&d, "btnInputXlsKe"), Qt::LeftButton);
        // Cancel is the question's default button, so simply confirming the question changes
        // nothing.
        QCOMPARE(prompter.records().back().defaultButton, Button::Cancel);
        QCOMPARE(prompter.last(), std::string(kImportQuestion));
        QCOMPARE(imported.count(), 0);
        // Still 5 exams: after Cancel nothing was read in.
        QCOMPARE(plan.examCount(), 5);
        // OK imports, reports and closes (the plan has rooms).
        prompter.answerFile(sheet).answer(Button::Ok);
        QTest::mouseClick(button(&d, "btnInputXlsKe"), Qt::LeftButton);
        QCOMPARE(imported.count(), 1);
        QCOMPARE(prompter.last(), std::string("导入完成（匹配2条考试科目安排数据）"));
        // The import replaced the 5 existing exams with the 2 rows of the sheet.
        QCOMPARE(plan.examCount(), 2);
        QVERIFY(plan.exam(2, 3).has);
        QCOMPARE(plan.positions(1, 1, 1)[0], 2);
        // The dialog accepts and closes only because the plan already has rooms.
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void importLeavingAHalfMissingTurnsToTheOtherStep() {
        InvigilationSchool s;
        // An empty plan sized from the model, so neither exams nor rooms exist yet.
        InvigilationPlan plan(s.m.MaxJiID, s.m.KemuOldNum, s.m.TeaOldNum);
        const std::string exams = writeSheet(s.home.path("exams.xlsx"), examRows());
        const std::string rooms = writeSheet(s.home.path("rooms.xlsx"), roomRows());
        test::ScriptedPrompter prompter;
        ImportDialog d(plan, s.m, prompter);
        QSignalSpy imported(&d, &ImportDialog::imported);
        d.show();
        d.showStep(2);
        prompter.answerFile(rooms);  // no rooms yet: no question
        QTest::mouseClick(button(&d, "btnInputXlsRoom"), Qt::LeftButton);
        QCOMPARE(prompter.last(), std::string("成功导入试室安排，建议继续导入考试科目时间安排"));
        // A room import that leaves the exams missing switches to step 1 and keeps the dialog
        // open.
        QCOMPARE(d.step(), 1);
        QVERIFY(d.isVisible());
        QCOMPARE(imported.count(), 1);
        prompter.answerFile(exams);  // no exams yet: no question
        QTest::mouseClick(button(&d, "btnInputXlsKe"), Qt::LeftButton);
        QCOMPARE(prompter.last(), std::string("导入完成（匹配2条考试科目安排数据）"));
        QCOMPARE(imported.count(), 2);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(plan.roomCount(), 1);
        QCOMPARE(plan.need(1, 1), 2);
    }

    void refusedSheetsChangeNothing() {
        InvigilationSchool s;
        InvigilationPlan plan(s.m.MaxJiID, s.m.KemuOldNum, s.m.TeaOldNum);
        auto rows = examRows();
        // rows[2][3] is sheet row 3, column D, which is the place the refusal message names.
        rows[2][3] = CellValue::text("8:10");
        const std::string bad = writeSheet(s.home.path("bad.xlsx"), rows);
        // This file is plain text, not a workbook.
        const std::string junk = s.home.path("junk.xlsx");
        {
            FILE* f = std::fopen(junk.c_str(), "w");
            std::fputs("no", f);
            std::fclose(f);
        }
        test::ScriptedPrompter prompter;
        ImportDialog d(plan, s.m, prompter);
        QSignalSpy imported(&d, &ImportDialog::imported);
        d.show();
        d.showStep(1);
        prompter.answerFile(bad);
        d.importExams();
        QCOMPARE(prompter.last(),
                 std::string("导入到表格第3行D列时，发现填写的考试开始时间8:10格式不符，请修正后再导入！(正确示例:8:10)"));
        prompter.answerFile(junk);
        d.importRooms();
        // The check is that the message starts with kReadFailed; rfind at position 0 matches only
        // a prefix.
        QVERIFY(prompter.last().rfind(kReadFailed, 0) == 0);
        prompter.answerFile(s.home.path("missing.xlsx"));  // a name that is no file: nothing at all
        const auto shown = prompter.records().size();
        d.importExams();
        QCOMPARE(prompter.records().size(), shown + 1);  // only the file question
        QCOMPARE(imported.count(), 0);
        // None of the three refused files changed the plan, emitted imported or closed the dialog.
        QCOMPARE(plan.examCount(), 0);
        QCOMPARE(plan.roomCount(), 0);
        QVERIFY(d.isVisible());
    }

    void templatesAreSavedAndShown() {
        InvigilationSchool s;
        InvigilationPlan plan = s.plan();
        QString shown;
        // Capturing the path shown in the file manager lets the test read back the file that was
        // written.
        ui_base::desktop().showInFileManager = [&](const QString& p) { shown = p; };
        test::ScriptedPrompter prompter;
        ImportDialog d(plan, s.m, prompter);
        // The name has no extension; ".xlsx" is added, as the check on shown proves.
        prompter.answerFile(s.home.path("房间"));
        d.createRoomTemplate();
        QCOMPARE(prompter.records().front().title, std::string("保存"));
        QCOMPARE(shown.toStdString(), s.home.path("房间.xlsx"));
        auto sheet = spreadsheet::readFirstSheet(shown.toStdString());
        QVERIFY(sheet.isOk());
        QCOMPARE(sheet->text(2, 1), std::string("A"));
        // A cancelled file question writes nothing and shows nothing.
        prompter.answerFile(std::nullopt);  // cancelled: nothing written
        shown.clear();
        d.createExamTemplate();
        QVERIFY(shown.isEmpty());
    }

    void exportPicturesLiftAndWrite() {
        InvigilationSchool s;
        InvigilationPlan plan = s.plan();
        plan.setPositions(1, 1, 1, {2, 0, 0});
        QString shown;
        ui_base::desktop().showInFileManager = [&](const QString& p) { shown = p; };
        test::ScriptedPrompter prompter;
        ExportDialog d(plan, s.m, prompter);
        d.show();
        QVERIFY(d.width() <= 1000 && d.height() <= 700);
        LiftingPicture* p = d.picture(1);
        const QPoint home = p->pos();
        // Entering the picture lifts it 5 pixels up and left; leaving puts it back where it
        // started.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(p, &enter);
        QCOMPARE(p->pos(), home - QPoint(5, 5));
        QVERIFY(p->lifted());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(p, &leave);
        QCOMPARE(p->pos(), home);

        const std::string out = s.home.path("总表.xlsx");
        prompter.answerFile(out);
        // Clicking a picture asks for a file name, writes the export there and shows it.
        QTest::mouseClick(p, Qt::LeftButton);
        QCOMPARE(shown.toStdString(), out);
        auto sheet = spreadsheet::readFirstSheet(out);
        QVERIFY(sheet.isOk());
        QCOMPARE(sheet->text(1, 1), std::string("监考安排表"));
        QCOMPARE(sheet->text(4, 2), std::string("李二"));  // 初一 语文 (the first exam) in room A
    }

    void exportOfAnUnfinishedPlanIsRefused() {
        InvigilationSchool s;
        InvigilationPlan plan = s.plan();
        while (plan.roomCount() > 0) plan.removeRoom(1);
        test::ScriptedPrompter prompter;
        ExportDialog d(plan, s.m, prompter);
        d.show();
        QTest::mouseClick(d.picture(2), Qt::LeftButton);
        // The refusal is the only message shown, so no file question was asked.
        QCOMPARE(prompter.texts(), std::vector<std::string>{kNotFinished});
    }

    void roomPickerChoosesAndTheEditorReads() {
        InvigilationSchool s;
        test::ScriptedPrompter prompter;
        RoomPicker picker(prompter);
        QVERIFY(picker.width() <= 1000);
        // The header row, then "一" with a count of 2 and "二" with none; "二" is read as 1 below.
        const std::string list = writeSheet(s.home.path("list.xlsx"),
                                            {{CellValue::text("试室")},
                                             {CellValue::text("一"), CellValue::text("2")},
                                             {CellValue::text("二")}});
        prompter.answerFile(list);
        picker.show();
        QTest::mouseClick(picker.findChild<QPushButton*>("btnImport"), Qt::LeftButton);
        // The picked path is kept in resultStr and the picker accepts.
        QCOMPARE(picker.resultStr(), list);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        picker.show();
        // Showing the picker again clears the earlier choice.
        QVERIFY(picker.resultStr().empty());
        picker.hide();

        InvigilationPlan plan = s.plan();
        RoomsEditor editor(plan, 1);
        QVERIFY(RoomPicker::readInto(editor, list, prompter));
        QCOMPARE(prompter.last(), std::string(kPickerImported));
        // The two rooms are appended after the plan's three existing rows, giving rows 4 and 5.
        QCOMPARE(editor.rows(), 5);
        QCOMPARE(editor.name(4), std::string("一"));
        QCOMPARE(editor.count(4), 2);
        QCOMPARE(editor.count(5), 1);
        const std::string junk = s.home.path("junk.xlsx");
        FILE* f = std::fopen(junk.c_str(), "w");
        std::fputs("no", f);
        std::fclose(f);
        // An unreadable file is refused with its own message and adds no rows.
        QVERIFY(!RoomPicker::readInto(editor, junk, prompter));
        QCOMPARE(prompter.last(), std::string(kPickerUnreadable));
        QCOMPARE(editor.rows(), 5);

        // "导入试室..." of the rooms editor: the picker, then the rooms appended to its list.
        ui::RoomsDialog rooms(plan, prompter, 1);
        std::string roomsText;
        rooms.roomsTextChanged = [&](const std::string& t) { roomsText = t; };
        const int before = rooms.table()->rowCount();
        prompter.answerFile(list);
        // This handler is registered before the click below, which opens the picker as a modal
        // dialog.
        test::whenModal([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("btnImport"), Qt::LeftButton); });
        QTest::mouseClick(rooms.findChild<QPushButton*>("btnImportRoom"), Qt::LeftButton);
        // Each room in the sheet becomes one table row, holding its name and its count.
        QCOMPARE(rooms.table()->rowCount(), before + 2);
        QCOMPARE(rooms.table()->item(before, 0)->text(), QString("一"));
        QCOMPARE(rooms.table()->item(before, 1)->text(), QString("2"));
        QVERIFY(!roomsText.empty());
    }
};

QTEST_MAIN(InvigilationSheetDialogsTest)
#include "invigilation_sheet_dialogs_test.moc"
