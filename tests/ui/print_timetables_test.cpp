// The dialog "导出、打印课程表" offscreen on a real data file: tables picked by
// grade and by item 0, an export read back, cancelling in the middle (nothing
// written, "已取消"), the settings kept on closing, direct print through a
// stand-in office program, and the margins dialog refusing a page with no room.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "model/school_loader.h"
#include "output/print_settings.h"
#include "output/ui/frm_pr_kb.h"
#include "session/session.h"
#include "spreadsheet/sheet_reader.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"
#include "timetable/timetable_state.h"
#include "ui_base/desktop.h"
#include "ui_base/ini_settings.h"
#include "ui_base/workbook_print.h"

using namespace karvela;
using karvela::output::FrmPrKb;

namespace {

// Each test builds its own Opened. `home` is declared first, so it is built before, and destroyed
// after, the session whose data file and home directory lie under its path.
struct Opened {
    test::TempHome home;
    test::ScriptedPrompter prompter;
    std::unique_ptr<session::Session> session;
    ui_base::IniSettings ini;
    QStringList shown;

    Opened() {
        test::SchoolBuilder b(home.path("s.kvx"));
        // Two grades with three classes in all. This is why the class list later holds four items:
        // 全校 plus one per class.
        b.weekdays({1, 2}).periods(2, 1, 0).grade("初一", {"1班", "2班"}).grade("初二", {"3班"});
        b.subject("语文", 10, "语").teacher("王", "王").teacher("李", "李");
        b.assign(1, 1, 1, 10).assign(2, 2, 1, 10).assign(2, 3, 1, 10);
        b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 2, 2, 1).lesson(2, 1, 3, 2, 1);
        const std::string file = b.finish();
        session = std::make_unique<session::Session>(prompter, home.path(""));
        // The session is given the scripted prompter, so any message or file question it raises is
        // answered by the script instead of a real dialog.
        QVERIFY(session->openDataFile(file) == session::OpenResult::Opened);
        model::actLoadTeaDataExecute(*session->db(), session->model());
        // Teacher data is loaded into the model first; the timetable is then loaded into the
        // session from the same database, and both must succeed before a dialog is built.
        QVERIFY(session->openTimetable().LoadKeChenData(*session->db()));
        // The hook is global and captures `this`, so it is only valid while this Opened is alive.
        // It records each path an export would reveal instead of opening a file manager.
        ui_base::desktop().showInFileManager = [this](const QString& p) { shown << p; };
    }
};

// Returns null when no list has that object name; callers here dereference the result at once.
QListWidget* list(FrmPrKb& d, const char* name) { return d.findChild<QListWidget*>(name); }

// Counts ticked items from index 1, skipping item 0, the whole-list toggle. With all three classes
// ticked the result is 3, even though the list has four items.
int checkedCount(QListWidget* lv) {
    int n = 0;
    for (int i = 1; i < lv->count(); ++i) n += lv->item(i)->checkState() == Qt::Checked;
    return n;
}

}  // namespace

class PrintTimetablesTest : public QObject {
    Q_OBJECT
private slots:
    // Preselecting one class makes the dialog open with exactly that class ticked and the teacher
    // table unpicked, as the two labels checked below show.
    void picksExportsAndKeepsSettings() {
        Opened o;
        FrmPrKb d(*o.session, o.ini, o.prompter);
        d.preselect({2}, {}, {});
        d.show();
        QCOMPARE(d.windowTitle(), QString("导出、打印课程表"));
        // Fits a 1024x768 screen less a taskbar and the frame.
        QVERIFY2(d.sizeHint().width() <= 1000 && d.sizeHint().height() <= 700,
                 qPrintable(QString("%1x%2").arg(d.sizeHint().width()).arg(d.sizeHint().height())));
        QListWidget* ban = list(d, "lvSelBan");
        // The class list has four rows: the toggle plus the three classes built in Opened.
        QCOMPARE(ban->count(), 4);  // 全校 + three classes
        QCOMPARE(ban->item(0)->text(), QString("全校"));
        QCOMPARE(checkedCount(ban), 1);
        QCOMPARE(d.findChild<QLabel*>("lblSelBan")->text(), QString("班级表(已选择1班)"));
        QCOMPARE(d.findChild<QLabel*>("lblSelTea")->text(), QString("教师表(未选择)"));

        // "年级◢": the second grade's classes only.
        auto* pick = d.findChild<QPushButton*>("btnSelBan");
        // The grade picker is a menu on the button. Emitting aboutToShow by hand stands in for
        // opening it, and the grade actions are searched for only afterwards.
        QMenu* menu = pick->menu();
        QMetaObject::invokeMethod(menu, "aboutToShow");
        QAction* grade2 = menu->findChild<QAction*>("MnSelBanZ002");
        QVERIFY(grade2);
        grade2->trigger();
        // Picking a grade replaces the earlier choice. The preselected class is unticked, and only
        // item 3, the one class of 初二, stays ticked.
        QCOMPARE(checkedCount(ban), 1);
        QCOMPARE(ban->item(3)->checkState(), Qt::Checked);
        // Item 0 ticks the whole list.
        ban->item(0)->setCheckState(Qt::Checked);
        // Ticking item 0 ticks all three classes, and the label count follows.
        QCOMPARE(checkedCount(ban), 3);
        QCOMPARE(d.findChild<QLabel*>("lblSelBan")->text(), QString("班级表(已选择3班)"));
        // Unticking any single class also unticks item 0, so the toggle never claims a whole list
        // that is not fully ticked.
        ban->item(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(ban->item(0)->checkState(), Qt::Unchecked);

        d.findChild<QLineEdit*>("edtWuke")->setText("自习");
        d.findChild<QLineEdit*>("edtTimeHead")->setText("测试副标题");
        const QString out = QString::fromStdString(o.home.path("课程表.xlsx"));
        // Queues the path the save-file question will return, so the export click below writes
        // there without showing a dialog.
        o.prompter.answerFile(out.toStdString());
        QTest::mouseClick(d.findChild<QPushButton*>("btnOutExcel"), Qt::LeftButton);
        // A finished export reveals exactly the written file, once.
        QCOMPARE(o.shown, QStringList{out});
        auto sheet = spreadsheet::readFirstSheet(out.toStdString());
        QVERIFY2(sheet, sheet.message().c_str());
        // The subtitle typed into edtTimeHead lands in row 2, column 1 of the first sheet.
        QCOMPARE(QString::fromStdString(sheet->text(2, 1)), QString("测试副标题"));
        // After an export the button reads 关闭; while an export runs it reads 取消 (see the cancel
        // test).
        QCOMPARE(d.findChild<QPushButton*>("btnCancel")->text(), QString("关闭"));

        // Closing keeps the settings: the PrintSetting row and the ini file.
        d.findChild<QAbstractButton*>("btnPaper5")->click();
        // Closing is what stores the settings: the paper choice and subtitle go to the database
        // row, and the blank-lesson text goes to the ini file.
        d.findChild<QPushButton*>("btnCancel")->click();
        QVERIFY(!d.isVisible());
        // Reads the stored settings back with the same key arguments the dialog used. Clicking
        // btnPaper5 shows up as the paper value "A4L2".
        auto stored = output::PrintSettings::load(*o.session->db(), 2026, 1);
        QVERIFY(stored);
        QCOMPARE(QString::fromStdString(stored->Paper), QString("A4L2"));
        QCOMPARE(QString::fromStdString(stored->TimeHead), QString("测试副标题"));
        QCOMPARE(ui_base::LoadIni().blankKe, QString("自习"));
    }

    void nothingPickedAndCancelled() {
        Opened o;
        FrmPrKb d(*o.session, o.ini, o.prompter);
        d.show();
        QTest::mouseClick(d.findChild<QPushButton*>("btnOutExcel"), Qt::LeftButton);
        // With no table ticked, the export stops with this message before asking for a file.
        QCOMPARE(QString::fromStdString(o.prompter.last()), QString("请至少选择一张表。"));

        list(d, "lvSelBan")->item(0)->setCheckState(Qt::Checked);
        list(d, "lvSelTea")->item(0)->setCheckState(Qt::Checked);
        const QString out = QString::fromStdString(o.home.path("cancelled.xlsx"));
        o.prompter.answerFile(out.toStdString());
        // The close button of the running export asks to stop; the export checks after every table.
        QTimer::singleShot(0, &d, [&d] {
            QVERIFY(d.running());
            QCOMPARE(d.findChild<QPushButton*>("btnCancel")->text(), QString("取消"));
            d.findChild<QPushButton*>("btnCancel")->click();
        });
        // Called directly, so this call does not return until the export has either finished or
        // been cancelled.
        d.exportToFile();
        QCOMPARE(QString::fromStdString(o.prompter.last()), QString("已取消"));
        // A cancelled export leaves no partial file behind and reveals nothing.
        QVERIFY(!QFile::exists(out));
        QVERIFY2(d.isVisible(), "closing during an export only cancels it");
        QVERIFY(o.shown.isEmpty());
    }

    void printsThroughTheOfficeProgram() {
        Opened o;
        QTemporaryDir bin;
        const QString office = bin.filePath("soffice");
        QFile f(office);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"%1/args\"\n"
                        "for a in \"$@\"; do case \"$a\" in *.xlsx) cp \"$a\" \"%1/printed.xlsx\";; esac; done\nexit 0\n")
                    .arg(bin.path())
                    .toUtf8());
        f.close();
        // Owner read, write and execute permission lets the shell run the script.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Both printing hooks are global. One points printing at the script, and the other reports
        // a printer so the print path runs without one.
        ui_base::printing().officeProgram = [office] { return office; };
        ui_base::printing().hasPrinter = [] { return true; };
        FrmPrKb d(*o.session, o.ini, o.prompter);
        d.preselect({1}, {1}, {});
        d.show();
        // Printing writes a workbook to a temporary file, hands it to the office program, and
        // removes the file afterwards.
        d.printDirectly();
        QVERIFY(QFile::exists(bin.filePath("printed.xlsx")));
        auto sheet = spreadsheet::readFirstSheet(bin.filePath("printed.xlsx").toStdString());
        QVERIFY2(sheet, sheet.message().c_str());
        QFile args(bin.filePath("args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The last line of "args" is the last argument passed, which is read as the path of the
        // temporary workbook.
        const QString printedPath = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts).last();
        // The copy made by the script survives, but the dialog's own temporary file has been
        // deleted.
        QVERIFY2(!QFile::exists(printedPath), "the private temporary file is removed");
        QVERIFY2(o.shown.isEmpty(), "a print shows no file");
    }

    void marginsLeavingNothingRefused() {
        // A landscape page is 210 high according to the check below. Top 20 plus the other
        // vertical margin of 30 leaves room, so OK starts enabled.
        output::FrmSetSide side({20, 30, 20, 20}, true);
        auto* ok = side.findChild<QPushButton*>("btnOk");
        QVERIFY(ok->isEnabled());
        side.findChild<QSpinBox*>("edtTop")->setValue(180);
        // Top 180 plus 30 uses the whole 210, so OK is disabled. At 179 one unit is left and OK is
        // enabled again.
        QVERIFY2(!ok->isEnabled(), "180 + 30 leaves nothing of a landscape page's 210");
        side.findChild<QSpinBox*>("edtTop")->setValue(179);
        QVERIFY(ok->isEnabled());
        QCOMPARE(side.margins().top, 179.0);
    }
};

// Creates the application and runs each private slot in turn. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(PrintTimetablesTest)
#include "print_timetables_test.moc"
