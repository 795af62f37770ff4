// The data exports from the windows, in the real program offscreen: the
// subjects page's "导出数据" writes what the page shows (an unsaved change
// included) and stays available read-only; the teachers page's "导出数据◢"
// writes the assignments the import reads back; the workload window's
// "教师任课分工表" is enabled and writes the division of work. Each asks for
// the file, shows it in the file manager, and a cancelled choice writes nothing.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "../output/workload_fixture.h"
#include "app/main_window.h"
#include "model/editors/ui/subject_tab.h"
#include "output/ui/frm_out_work_num.h"
#include "spreadsheet/sheet_reader.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"
#include "support/ui/window_driver.h"
#include "ui_base/desktop.h"

using karvela::test::AppFixture;
using karvela::test::SchoolBuilder;
using karvela::test::WindowDriver;
using karvela::ui_base::TabId;

namespace {

// Records what would be shown in the file manager while alive.
struct ShownFiles {
    // Every path handed to showInFileManager since construction, in call order. Tests compare it
    // to a one-element list to prove exactly one file was shown.
    QStringList shown;
    // A member initializer runs before the constructor body, so this captures the hook as it was
    // before the replacement below. The destructor puts it back.
    std::function<void(const QString&)> saved = karvela::ui_base::desktop().showInFileManager;
    ShownFiles() {
        // The replacement lambda holds this, so it records into this object only for as long as
        // the object lives and the hook is not restored.
        karvela::ui_base::desktop().showInFileManager = [this](const QString& p) { shown << p; };
    }
    ~ShownFiles() { karvela::ui_base::desktop().showInFileManager = saved; }
};

// Turns a cell's std::string into a QString so QCOMPARE can match it against QString literals.
QString text(const karvela::spreadsheet::SheetData& sheet, int row, int column) {
    return QString::fromStdString(sheet.text(row, column));
}

// Counts only regular .xlsx files directly in dir, not subdirectories. A result of 0 after a
// cancelled choice shows nothing was written.
int spreadsheetsIn(const std::string& dir) {
    return static_cast<int>(QDir(QString::fromStdString(dir)).entryList({"*.xlsx"}, QDir::Files).size());
}

}  // namespace

class DataExportEntriesTest : public QObject {
    Q_OBJECT
private slots:
    // The builder sets 语文 to 50 and 数学 to 40. The sheet must show "5" for 语文 under 初一 and "4" for
    // 数学 under 初二. Only 初一's 数学 cell carries the unsaved "4,4.5", which proves the export reads
    // the editor and not the file.
    void theSubjectsPageExportsWhatItShows() {
        AppFixture f;
        SchoolBuilder b(f.home.path("school.kvx"));
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).grade("初二", {"3班"});
        b.subject("语文", 50).subject("数学", 40);
        QVERIFY(f.start(QString::fromStdString(b.finish())));
        WindowDriver ui(f.window());
        ShownFiles files;
        ui.click("btnStep3");
        QCOMPARE(f.window().visibleTab(), TabId::Kemu);
        // The cast reaches the page's editor so the test can make a change that is never saved
        // before exporting.
        auto* tab = qobject_cast<karvela::model::ui::SubjectTab*>(f.window().tabPage(TabId::Kemu));
        // Unsaved: 数学 in 初一 becomes 4 and 4.5.
        tab->editor().InputJie("4,4.5", 1, 1);

        // A nullopt answer scripts the file dialog as cancelled, so the click must leave the home
        // directory without any .xlsx.
        f.prompter().answerFile(std::nullopt);
        ui.click("btnKeToExcel");
        QCOMPARE(spreadsheetsIn(f.home.dir()), 0);

        // The path has no extension. The export appends ".xlsx", which is why both the shown path
        // and the read path add it.
        const std::string target = f.home.path("科目");
        f.prompter().answerFile(target);
        ui.click("btnKeToExcel");
        QCOMPARE(files.shown, QStringList{QString::fromStdString(target + ".xlsx")});
        auto sheet = karvela::spreadsheet::readFirstSheet(target + ".xlsx");
        QVERIFY(sheet);
        QCOMPARE(text(*sheet, 1, 1), QString("科目"));
        QCOMPARE(text(*sheet, 1, 3), QString("初二"));
        QCOMPARE(text(*sheet, 2, 2), QString("5"));
        QCOMPARE(text(*sheet, 3, 2), QString("4,4.5"));
        QCOMPARE(text(*sheet, 3, 3), QString("4"));
        QCOMPARE(f.prompter().unscripted(), 0);

        // Exporting only reads: it stays for a read-only page while editing stops.
        tab->setReadOnly(true);
        QVERIFY(ui.find<QPushButton>("btnKeToExcel")->isEnabled());
        QVERIFY(!ui.find<QPushButton>("btnAddKe")->isEnabled());
    }

    // Of the four assignments, the two 25s in 2班 语文 merge into one cell "王老师,2.5,李老师,2.5". The 40
    // for 数学 puts 李老师 under 1班, and 数学 in 2班 stays empty because nothing assigns it.
    void theTeachersPageExportsItsAssignments() {
        AppFixture f;
        SchoolBuilder b(f.home.path("school.kvx"));
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
        b.subject("语文", 50, "语").subject("数学", 40, "数").teacher("王老师", "王").teacher("李老师", "李");
        b.assign(1, 1, 1, 50).assign(1, 2, 1, 25).assign(2, 2, 1, 25).assign(2, 1, 2, 40);
        QVERIFY(f.start(QString::fromStdString(b.finish())));
        WindowDriver ui(f.window());
        ShownFiles files;
        ui.click("btnStep4");
        QCOMPARE(f.window().visibleTab(), TabId::Tea2);
        auto* button = ui.find<QPushButton>("btnTeaToExcel2");
        // The export button carries a menu instead of a direct action. The item texts are checked
        // in order.
        QVERIFY(button->menu());
        QStringList items;
        for (QAction* a : button->menu()->actions()) items << a->text();
        QCOMPARE(items, (QStringList{"任课数据（可用于导入）", "任课统计表格", "教师任课分工表"}));

        const std::string target = f.home.path("任课");
        f.prompter().answerFile(target);
        // The action is found by object name and triggered directly, so the menu never has to be
        // shown.
        button->menu()->findChild<QAction*>("mniRenkeToExcel")->trigger();
        QCOMPARE(files.shown, QStringList{QString::fromStdString(target + ".xlsx")});
        auto sheet = karvela::spreadsheet::readFirstSheet(target + ".xlsx");
        QVERIFY(sheet);
        QCOMPARE(text(*sheet, 1, 1), QString("科目"));
        QCOMPARE(text(*sheet, 2, 2), QString("王老师"));
        QCOMPARE(text(*sheet, 2, 3), QString("王老师,2.5,李老师,2.5"));
        QCOMPARE(text(*sheet, 3, 2), QString("李老师"));
        QVERIFY(sheet->value(3, 3).isEmpty());

        // The list view has the same menu.
        ui.click("btnToTeaList");
        QCOMPARE(f.window().visibleTab(), TabId::Tea);
        const std::string stat = f.home.path("统计");
        f.prompter().answerFile(stat);
        ui.find<QPushButton>("btnTeaToExcel")->menu()->findChild<QAction*>("mniRenkeStat")->trigger();
        auto statSheet = karvela::spreadsheet::readFirstSheet(stat + ".xlsx");
        QVERIFY(statSheet);
        QCOMPARE(text(*statSheet, 2, 3), QString("1班【语文】5节"));
        // 李老师's total is the 2.5 shared in 2班 语文 plus the 4 from the 40 in 1班 数学, giving 6.5.
        QCOMPARE(statSheet->value(3, 2).number(), 2.5 + 4);
        QCOMPARE(f.prompter().unscripted(), 0);
    }

    // whenModal's handler runs while the dialog opened by the home entry is up, and mouseClick
    // returns once the handler has closed it. ran proves the handler actually met the workload
    // window and not some other dialog.
    void theWorkloadWindowExportsTheDivisionOfWork() {
        AppFixture f;
        SchoolBuilder b(f.home.path("school.kvx"));
        karvela::test::writeWorkloadSchool(b);
        QVERIFY(f.start(QString::fromStdString(b.finish())));
        f.window().show();
        ShownFiles files;
        const std::string target = f.home.path("分工");
        f.prompter().answerFile(target);
        bool ran = false;
        karvela::test::whenModal([&](QDialog* d) {
            if (auto* w = qobject_cast<karvela::output::ui::FrmOutWorkNum*>(d)) {
                auto* item = w->findChild<QPushButton*>("btnToExcel")->menu()->findChild<QAction*>("mniRkFenGong");
                // QVERIFY returns from the enclosing function, which here is the lambda. On
                // failure the trigger and ran = true are skipped, and QVERIFY(ran) below then
                // fails the test.
                QVERIFY(item);
                QVERIFY(item->isEnabled());
                item->trigger();
                ran = true;
            }
            // Every dialog the handler sees is rejected, including any that is not the workload
            // window, so the modal wait ends and the click can return.
            d->reject();
        });
        QTest::mouseClick(f.window().homeEntryButton(karvela::app::HomeEntry::Workload), Qt::LeftButton);
        QVERIFY(ran);
        QCOMPARE(files.shown, QStringList{QString::fromStdString(target + ".xlsx")});
        auto sheet = karvela::spreadsheet::readFirstSheet(target + ".xlsx");
        QVERIFY(sheet);
        QCOMPARE(text(*sheet, 1, 1), QString("教师任课分工表"));
        QCOMPARE(text(*sheet, 5, 1), QString("王老师"));
        QCOMPARE(text(*sheet, 5, 3), QString("1班"));  // 语文
        QCOMPARE(text(*sheet, 8, 7), QString("1班、2班、3班"));  // 赵's combined 体育
        QCOMPARE(sheet->value(8, 8).number(), 3.0);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(DataExportEntriesTest)
#include "data_export_entries_test.moc"
