// update: the online updater of Karvela. Without arguments it shows the window
// "Karvela在线升级"; --check and --apply run without one (see update_cli.h).
#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <memory>

#include "updater/release_key.h"
#include "updater/update_cli.h"
#include "updater/update_window.h"

using namespace karvela::updater;

namespace {

// The settings come from info.ini in the installation home, which can differ from programDir, for
// example when KARVELA_HOME is set.
UpdaterSetup setupFor(const QString& programDir) {
    UpdaterSetup setup;
    setup.programDir = programDir;
    setup.config = loadUpdateConfig(installationHome(programDir));
    return setup;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false, apply = false, json = false;
    // Flags may come in any order, and repeating one has no further effect.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--check") == 0) {
            check = true;
        } else if (std::strcmp(a, "--apply") == 0) {
            apply = true;
        } else if (std::strcmp(a, "--json") == 0) {
            json = true;
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            // Help exits before any Qt application object is created.
            std::printf("usage: update [--check | --apply] [--json]\n");
            return 0;
        } else {
            std::fprintf(stderr, "update: unknown argument %s\nusage: update [--check | --apply] [--json]\n", a);
            // Usage errors exit with 2, a code runCli never returns.
            return 2;
        }
    }
    if (check && apply) {
        std::fprintf(stderr, "update: --check and --apply exclude each other\n");
        return 2;
    }
    // The command-line path uses QCoreApplication, so it needs no display. --json alone falls
    // through to the window.
    if (check || apply) {
        QCoreApplication app(argc, argv);
        Updater updater(kReleasePublicKey, setupFor(QCoreApplication::applicationDirPath()));
        QTextStream out(stdout), err(stderr);
        return runCli(updater, check ? CliCommand::Check : CliCommand::Apply, json, out, err);
    }
    QApplication app(argc, argv);
    Updater updater(kReleasePublicKey, setupFor(QCoreApplication::applicationDirPath()));
    // The window starts with empty hooks. Message boxes are set next because they need the window
    // as their parent.
    UpdateWindow window(updater, {});
    window.setWindowHooks(WindowHooks::messageBoxes(&window));
    window.show();
    // Returns when the event loop quits, by default after the last window closes.
    return QApplication::exec();
}
