// Printing a saved workbook through the office program, and the save-and-show
// step of exports. A stand-in office program (a script that records how it was
// called) takes the place of LibreOffice; messages go to the scripted prompter.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ui_base/desktop.h"
#include "ui_base/workbook_print.h"
#include "ui_base/workbook_save.h"
#include "support/scripted_prompter.h"

using karvela::spreadsheet::Workbook;
using karvela::test::ScriptedPrompter;
namespace ui = karvela::ui_base;

namespace {

// The tests check that a failure shows exactly this title and this text through the prompter.
const char* const kTitle = "无法直接打印";
const char* const kText = "无法调用Excel或WPS直接打印，建议导出后再打开打印。";

// Writes an executable script that records its arguments (one per line) and exits with `code`.
QString writeOffice(const QString& dir, const QString& name, int code) {
    // The script writes each argument it gets on a line of its own to "args" in dir and exits with
    // code; the code 3 becomes "exit 3".
    const QString path = dir + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"%1/args\"\nexit %2\n")
                .arg(dir)
                .arg(code)
                .toUtf8());
    f.close();
    // Only the owner may read, write and run the script, which is enough for it to start as a
    // program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList recordedArgs(const QString& dir) {
    QFile f(dir + "/args");
    // A missing args file yields an empty list, which the tests read as a sign that the program
    // never ran.
    if (!f.open(QIODevice::ReadOnly)) return {};
    // SkipEmptyParts drops the empty piece after the last newline.
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

class WorkbookPrintTest : public QObject {
    Q_OBJECT

private slots:
    // The printing handlers are global; each test replaces them, so init keeps a copy and cleanup
    // puts it back.
    void init() { saved_ = ui::printing(); }
    void cleanup() { ui::printing() = saved_; }

    // Columns: whether an office program is found, whether a printer exists, the script's exit
    // code, and the expected result; only the first row prints.
    void printsEverySheetThroughTheOfficeProgram_data() {
        QTest::addColumn<bool>("office");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("printed");
        QTest::newRow("installed, printer, success") << true << true << 0 << true;
        QTest::newRow("no office program") << false << true << 0 << false;
        QTest::newRow("no printer") << true << false << 0 << false;
        QTest::newRow("office program fails") << true << true << 3 << false;
    }
    void printsEverySheetThroughTheOfficeProgram() {
        QFETCH(bool, office);
        QFETCH(bool, printer);
        QFETCH(int, exitCode);
        QFETCH(bool, printed);
        QTemporaryDir dir;
        const QString program = writeOffice(dir.path(), "soffice", exitCode);
        // The lambdas capture the fetched flags and the program path by reference, and those stay
        // alive until printWorkbook returns.
        ui::printing().officeProgram = [&] { return office ? program : QString(); };
        ui::printing().hasPrinter = [&] { return printer; };
        Workbook book;
        book.addSheet().cell(1, 1).setText("课程表");
        book.addSheet().cell(1, 1).setText("第二页");
        const QString file = dir.path() + "/~kbprtemp~123.xlsx";
        QVERIFY(book.saveAs(file.toStdString()));

        ScriptedPrompter prompter;
        QCOMPARE(karvela::ui_base::printWorkbook(file, prompter, kTitle, kText), printed);
        if (printed) {
            QVERIFY(prompter.records().empty());
            // On success the program is called with --headless, --norestore, -p and the file, and
            // no message is shown.
            QCOMPARE(recordedArgs(dir.path()), (QStringList{"--headless", "--norestore", "-p", file}));
        } else {
            QCOMPARE(prompter.records().size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(prompter.records()[0].title), QString(kTitle));
            QCOMPARE(QString::fromStdString(prompter.last()), QString(kText));
            // The program is only started when it can print.
            QCOMPARE(recordedArgs(dir.path()).isEmpty(), !office || !printer);
        }
    }

    void aMissingFileIsNotHandedOver() {
        QTemporaryDir dir;
        const QString program = writeOffice(dir.path(), "soffice", 0);
        ui::printing().officeProgram = [&] { return program; };
        ui::printing().hasPrinter = [] { return true; };
        ScriptedPrompter prompter;
        // A missing file fails before the program is started, yet it shows the same message.
        QVERIFY(!karvela::ui_base::printWorkbook(dir.path() + "/gone.xlsx", prompter, kTitle, kText));
        QVERIFY(recordedArgs(dir.path()).isEmpty());
        QVERIFY(prompter.saw(kText));
    }

    void findsTheOfficeProgramOnThePath() {
        QTemporaryDir dir;
        struct PathGuard {
            // PathGuard restores PATH when the test ends, whichever check fails first.
            QByteArray old = qgetenv("PATH");
            ~PathGuard() { qputenv("PATH", old); }
        } guard;
        qputenv("PATH", dir.path().toUtf8());
        // saved_ holds the real handlers copied in init; with only the empty folder on PATH, no
        // program is found.
        QCOMPARE(saved_.officeProgram(), QString());
        const QString libreoffice = writeOffice(dir.path(), "libreoffice", 0);
        QCOMPARE(saved_.officeProgram(), libreoffice);
        const QString soffice = writeOffice(dir.path(), "soffice", 0);
        // Once both names exist in the folder, soffice is chosen over libreoffice.
        QCOMPARE(saved_.officeProgram(), soffice);  // the first choice
    }

    void savesAndShowsTheFile() {
        QTemporaryDir dir;
        QString shown;
        // The file-manager hook is replaced so the shown path is captured, and the old hook is put
        // back at the end.
        auto oldShow = karvela::ui_base::desktop().showInFileManager;
        karvela::ui_base::desktop().showInFileManager = [&](const QString& p) { shown = p; };
        Workbook book;
        book.addSheet().cell(1, 1).setText("导出");
        ScriptedPrompter prompter;

        const QString file = dir.path() + "/总课程表.xlsx";
        QVERIFY(karvela::ui_base::saveWorkbookAndShow(book, file, prompter, "导出", "无法正常导出。"));
        QCOMPARE(shown, file);
        QVERIFY(QFile::exists(file));
        QVERIFY(prompter.records().empty());

        shown.clear();
        // A target inside a folder that does not exist fails to save, so nothing is shown and the
        // error text reaches the prompter.
        QVERIFY(!karvela::ui_base::saveWorkbookAndShow(book, dir.path() + "/没有/x.xlsx", prompter, "导出", "无法正常导出。"));
        QVERIFY(shown.isEmpty());
        QCOMPARE(QString::fromStdString(prompter.last()), QString("无法正常导出。"));
        karvela::ui_base::desktop().showInFileManager = oldShow;
    }

private:
    // A copy of the global printing handlers, taken before each test and restored after it.
    karvela::ui_base::PrintHandlers saved_;
};

QTEST_MAIN(WorkbookPrintTest)
#include "workbook_print_test.moc"
