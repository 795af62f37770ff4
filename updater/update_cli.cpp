/*
 * Runs --check or --apply without a window: results go to out, messages to err, and an exit code
 * comes back. Apply keeps a fixed order: check, then download and verify, then end the running
 * copies, then start the installer. Any failure stops at that step through fail, with exit 1.
 */
#include "updater/update_cli.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace karvela::updater {

namespace {

// The program's texts use "\r" as line breaks; a terminal wants "\n".
QString forTerminal(QString text) {
    // "\r\n" is replaced first, so it becomes one line break and not two.
    text.replace("\r\n", "\n").replace('\r', '\n');
    return text.trimmed();
}

void print(QTextStream& out, const QJsonObject& o) {
    // Compact JSON puts one object on each line.
    out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << '\n';
    out.flush();
}

}  // namespace

int runCli(Updater& updater, CliCommand command, bool json, QTextStream& out, QTextStream& err) {
    auto fail = [&](const QString& text) {
        err << forTerminal(text) << '\n';
        err.flush();
        return kExitFailed;
    };
    const CheckResult release = updater.check();
    if (!release.ok) return fail(kCheckFailed + release.error);
    // The check and apply outputs share these three keys, and apply adds its own.
    QJsonObject summary{{"local", release.local}, {"server", release.server}, {"newer", release.newer}};
    if (command == CliCommand::Check) {
        if (json) {
            print(out, summary);
        } else {
            out << "local: " << release.local << "\nserver: " << release.server
                << "\nnewer: " << (release.newer ? "yes" : "no") << '\n';
            out.flush();
        }
        return kExitDone;
    }
    // Exit 3 when nothing is newer. With --json the summary still shows newer as false.
    if (!release.newer) {
        if (json)
            print(out, summary);
        else
            out << kUpToDate << '\n';
        out.flush();
        return kExitNothingNewer;
    }
    // Status goes to stderr, so stdout holds only the result and stays parseable as JSON.
    err << "downloading " << release.server << "...\n";
    err.flush();
    const DownloadResult got = updater.download(release);
    // A signature failure is shown without the kUpdateFailed prefix.
    if (!got.ok) return fail(got.signatureFailed ? got.error : kUpdateFailed + got.error);
    // Runs only after a verified download, and before the installer starts. The count goes into
    // the JSON as "ended".
    const int ended = updater.endRunningCopies();
    QString error;
    if (!updater.startInstaller(got.installer, &error)) return fail(kUpdateFailed + error);
    if (json) {
        summary["installer"] = got.installer;
        summary["ended"] = ended;
        summary["started"] = true;
        print(out, summary);
    } else {
        out << "started " << got.installer << '\n';
        out.flush();
    }
    return kExitDone;
}

}  // namespace karvela::updater
