// "导入课表" from the home page in the real main window, driven offscreen: refused
// without classes; a sheet with a problem lists it and keeps "确认导入！" off; a
// clean sheet fills the lists, imports with its stage labels and "导入完成", and
// the timetable tab then shows the imported lessons; "示例表模" writes the empty
// sheet the import reads.
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/main_window.h"
#include "import/master_timetable_import.h"
#include "import/ui/frm_excel_to_kb.h"
#include "model/school_loader.h"
#include "output/master_export.h"
#include "session/session.h"
#include "spreadsheet/cell_ref.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/controls.h"
#include "support/ui/modal.h"
#include "timetable/timetable_state.h"
#include "timetable/ui/timetable_tab.h"

using namespace karvela;
using karvela::import::ui::FrmExcelToKb;
using karvela::test::AppFixture;

namespace {

// One lesson to write into a filled template: the subject goes in the cell at row and column, and
// the teacher in the cell one row below in the same column.
struct Filled {
    int row;
    const char* column;
    const char* subject;
    const char* teacher;
};

// 一班 (rows 6/7), 二班 (8/9); Monday..Friday, 2+2 periods (Monday B..E).
// Writes the school, and one filled template per list of lessons.
QString schoolAndSheets(AppFixture& f, const std::vector<std::pair<std::string, std::vector<Filled>>>& sheets) {
    test::SchoolBuilder b(f.home.path("school.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(2, 2, 0).grade("初一", {"一班", "二班"});
    b.subject("语文", 20, "语").subject("数学", 20, "数");
    b.teacher("王", "王").teacher("李", "李");
    b.assign(1, 1, 1, 20).assign(2, 1, 2, 20).assign(1, 2, 1, 20).assign(2, 2, 2, 20);
    // The one stored lesson; checkThenImport expects the import of good.xlsx to replace it, so
    // that class's Monday 1 reads empty afterwards.
    b.lesson(1, 1, 1, 1, 1);
    model::SchoolModel m;
    model::actLoadTeaDataExecute(b.db(), m);
    // The exporter builds its template from a loaded timetable state, so the model and the stored
    // lessons are read first; qFatal stops the whole test binary if they fail.
    timetable::TimetableState state(m);
    if (!state.LoadKeChenData(b.db())) qFatal("timetable");
    // Each entry names a file and the lessons to write into it. An empty list, as
    // templateIsTheSheetTheImportReads passes, writes no sheet and still returns the school file.
    for (const auto& [name, lessons] : sheets) {
        output::MasterExportOptions o;
        o.templateMode = true;
        spreadsheet::Workbook book;
        // Template mode gives the empty sheet the import reads; only its first worksheet is filled
        // in here.
        if (!output::MasterExport(state, o).build(book)) qFatal("template");
        auto& ws = book.sheet(0);
        for (const Filled& l : lessons) {
            const int c = spreadsheet::columnNumber(l.column);
            ws.cell(l.row, c).setText(l.subject);
            ws.cell(l.row + 1, c).setText(l.teacher);
        }
        if (!book.saveAs(f.home.path(name))) qFatal("save");
    }
    // finish() is called only after every sheet is saved, and its result is the school file handed
    // to AppFixture::start.
    return QString::fromStdString(b.finish());
}

// Row texts in list order, so a whole list can be compared with one QStringList.
QStringList items(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Opens the dialog from the home page and runs `body` on it; closes it unless it closed itself.
bool withDialog(AppFixture& f, const std::function<void(FrmExcelToKb*)>& body) {
    bool ran = false;
    // The handler runs for the modal dialog that the click below opens. A dialog of another type
    // does not run body, so ran stays false.
    test::whenModal([&](QDialog* d) {
        if (auto* w = qobject_cast<FrmExcelToKb*>(d)) {
            body(w);
            ran = true;
        }
        // A successful import closes the dialog itself (checkThenImport checks that it is hidden),
        // so it is rejected only if it is still visible.
        if (d->isVisible()) d->reject();
    });
    // The dialog runs modally inside this click, so ran is final when the click returns.
    QTest::mouseClick(f.window().homeEntryButton(app::HomeEntry::TimetableImport), Qt::LeftButton);
    return ran;
}

}  // namespace

class MasterImportWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The school has weekdays and periods but no grade or class, so the home entry only shows the
    // kMasterImportNeedsBasics message.
    void refusedWithoutClasses() {
        AppFixture f;
        test::SchoolBuilder b(f.home.path("empty.kvx"));
        b.weekdays({1, 2, 3, 4, 5}).periods(2, 2, 0);
        QVERIFY(f.start(QString::fromStdString(b.finish())));
        f.window().show();
        QTest::mouseClick(f.window().homeEntryButton(app::HomeEntry::TimetableImport), Qt::LeftButton);
        QCOMPARE(f.prompter().last(), std::string(import::kMasterImportNeedsBasics));
    }

    void checkThenImport() {
        AppFixture f;
        // In bad.xlsx, 王 is placed in column B of rows 6 and 8, the same slot in 一班 and 二班, which
        // is reported at row 8, column B. In good.xlsx, row 6 column C is a split lesson whose 体育
        // and 孙 are unknown, so they are listed as new.
        const QString file = schoolAndSheets(
            f, {{"bad.xlsx", {{6, "B", "语文", "王"}, {8, "B", "语文", "王"}}},
                {"good.xlsx", {{6, "C", "体育 | 数学", "孙 | 李"}, {8, "B", "数学", "李"}, {8, "F", "语文", "王"}}}});
        QVERIFY(f.start(file));
        f.window().show();
        QStringList stages;
        const bool ran = withDialog(f, [&](FrmExcelToKb* w) {
            QCOMPARE(w->windowTitle(), QString::fromUtf8(import::kMasterImportCaption));
            QCOMPARE(items(w->classList()), (QStringList{"一班", "二班"}));
            // OK stays disabled until a sheet has been opened and checked without problems.
            QVERIFY(!w->okButton()->isEnabled());

            f.prompter().answerFile(f.home.path("bad.xlsx"));
            test::click(*w, "btnOpen");
            QVERIFY(!w->okButton()->isEnabled());
            QVERIFY2(w->errorBox()->toPlainText().contains("第8行第B列 王 出现同时上多个班的情况"),
                     qPrintable(w->errorBox()->toPlainText()));

            f.prompter().answerFile(f.home.path("good.xlsx"));
            test::click(*w, "btnOpen");
            QVERIFY2(w->okButton()->isEnabled(), qPrintable(w->errorBox()->toPlainText()));
            QCOMPARE(w->errorBox()->toPlainText(), QString());
            QCOMPARE(items(w->subjectList()), QStringList{"体育"});
            QCOMPARE(items(w->teacherList()), QStringList{"孙"});
            QCOMPARE(items(w->unmatchedList()), QStringList{});

            // Answers Yes to the confirmation that comes before the import runs.
            f.prompter().answer(Button::Yes);
            test::click(*w, "btnOk");
            // Read inside the dialog, before it is gone; it must hold the last of
            // masterImportStages.
            stages << w->stageLabel()->text();
            QVERIFY(w->imported());
            QVERIFY(!w->isVisible());
        });
        QVERIFY(ran);
        QCOMPARE(stages, QStringList{QString::fromStdString(import::masterImportStages().back())});
        QCOMPARE(f.prompter().last(), std::string(import::kMasterImportDone));
        // The model was loaded again: the new subject and teacher are there.
        QCOMPARE(f.session().model().KemuOldNum, 3);
        QCOMPARE(f.session().model().TeaName[3], std::string("孙"));

        // Step 6 shows the imported lessons: 一班 Monday 2 split, 二班 Tuesday 1.
        auto& w = f.window();
        // Step 6 opens the timetable tab, which the next lines check.
        w.enterStep(6);
        auto* tab = qobject_cast<timetable::ui::TimetableTab*>(w.tabPage(ui_base::TabId::Kb));
        QVERIFY(tab && w.visibleTab() == ui_base::TabId::Kb);
        const auto& m = f.session().model();
        tab->showClass(1);
        QVERIFY2(tab->grid()->cellText(m.slotOf(1, 2)).contains("体育"), qPrintable(tab->grid()->cellText(m.slotOf(1, 2))));
        QVERIFY(tab->grid()->cellText(m.slotOf(1, 2)).contains("数学"));
        // Monday 1 of 一班 held the stored lesson, and the import left it empty.
        QVERIFY(tab->grid()->cellText(m.slotOf(1, 1)).isEmpty());  // the stored Monday 1 was replaced
        tab->showClass(2);
        QVERIFY(tab->grid()->cellText(m.slotOf(2, 1)).contains("语文"));
    }

    void templateIsTheSheetTheImportReads() {
        AppFixture f;
        QVERIFY(f.start(schoolAndSheets(f, {})));
        f.window().show();
        // Records each path shown in the file manager, so the check below can require exactly the
        // template file.
        test::FileManagerSpy spy;
        const std::string path = f.home.path("表模.xlsx");
        const bool ran = withDialog(f, [&](FrmExcelToKb* w) {
            f.prompter().answerFile(path);
            // btnModel writes the template to the answered path, and btnOpen then reads that same
            // file back.
            test::click(*w, "btnModel");
            // Read straight back: a clean check with nothing to add.
            f.prompter().answerFile(path);
            test::click(*w, "btnOpen");
            QVERIFY2(w->okButton()->isEnabled(), qPrintable(w->errorBox()->toPlainText()));
            QCOMPARE(items(w->subjectList()), QStringList{});
        });
        QVERIFY(ran);
        QCOMPARE(spy.shown, QStringList{QString::fromStdString(path)});
        auto sheet = spreadsheet::readFirstSheet(path);
        QVERIFY(sheet);
        // The first cell of the written sheet holds the template title.
        QCOMPARE(sheet->text(1, 1), std::string(output::kTemplateTitle));
    }
};

QTEST_MAIN(MasterImportWindowTest)
#include "master_import_window_test.moc"
