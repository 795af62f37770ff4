/*
 * Prints a workbook by running the office program headless with -p and waiting for it inside a
 * local event loop. Finding the program and checking for a printer go through replaceable
 * handlers. Any outcome other than a normal exit with code 0 shows the caller's message.
 */
#include "ui_base/workbook_print.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace karvela::ui_base {

namespace {
// LibreOffice's first start on a machine can take a while; a print job never does.
constexpr int kPrintTimeoutMs = 3 * 60 * 1000;

QString findOffice() {
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) return path;
    }
    return {};
}
}  // namespace

PrintHandlers& printing() {
    // The handlers are built on first use. The real officeProgram searches PATH again on each
    // call.
    static PrintHandlers handlers{findOffice, [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); }};
    return handlers;
}

QStringList printerNames() { return QPrinterInfo::availablePrinterNames(); }

bool hasPrinter() { return printing().hasPrinter(); }

bool printWorkbook(const QString& file, Prompter& prompter, const std::string& failureTitle,
                   const std::string& failureText) {
    const QString program = printing().officeProgram();
    bool printed = false;
    // Without a program, a printer, or an existing regular file, nothing is started and printed
    // stays false.
    if (!program.isEmpty() && printing().hasPrinter() && QFileInfo(file).isFile()) {
        QProcess office;
        office.setProgram(program);
        office.setArguments({"--headless", "--norestore", "-p", QFileInfo(file).absoluteFilePath()});
        office.setStandardOutputFile(QProcess::nullDevice());
        office.setStandardErrorFile(QProcess::nullDevice());
        QEventLoop loop;
        QObject::connect(&office, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&office, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        // Finishing, an error or the timeout each quit the loop, whichever comes first.
        QTimer::singleShot(kPrintTimeoutMs, &loop, &QEventLoop::quit);
        office.start();
        if (office.waitForStarted()) {
            // The state is checked first because the process may already have ended before exec.
            // ExcludeUserInputEvents keeps the window painting while ignoring clicks and keys.
            if (office.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
            // A process still running after the loop has timed out. It is killed and counted as a
            // failure.
            if (office.state() != QProcess::NotRunning) {
                office.kill();
                office.waitForFinished();
            } else {
                // A crash or a nonzero exit code leaves printed false, so the message is shown.
                printed = office.exitStatus() == QProcess::NormalExit && office.exitCode() == 0;
            }
        }
    }
    if (!printed) prompter.inform(failureTitle, failureText, Severity::Information);
    return printed;
}

}  // namespace karvela::ui_base
