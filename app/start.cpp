/*
 * Builds the Application in a fixed order: settings, the instance lock, the session and its recent
 * files, the window with its tabs, the data context and commands, then the login. A null result
 * tells the caller to end the program.
 */
#include "app/start.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>

#include "ui_base/app_paths.h"
#include "app/data_commands.h"
#include "app/data_context.h"
#include "ui_base/dialog_parts.h"
#include "ui_base/ini_settings.h"
#include "ui_base/qt_translations.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/tabs.h"
#include "common/prompter.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/file_ops.h"

namespace karvela::app {

// The window goes first, then the data context, then the session both hold references to. Default
// member destruction would free the data context before the window.
Application::~Application() {
    window.reset();
    data.reset();
    session.reset();
}

bool prepareApplication() {
    QApplication::setApplicationName("Karvela");
    QApplication::setApplicationDisplayName("Karvela");
    ui_base::leaveRoomForTitlesOfAllDialogs();
    // False only when no Qt translation was installed.
    return !ui_base::installQtTranslations().isEmpty();
}

std::unique_ptr<Application> startApplication(const QString& fileArgument, std::shared_ptr<Prompter> prompter,
                                              const LoginRunner& runLogin) {
    auto app = std::make_unique<Application>();
    app->prompter = std::move(prompter);
    Prompter& p = *app->prompter;
    const QString home = ui_base::AppPaths::home();

    app->ini = std::make_unique<ui_base::IniSettings>(ui_base::LoadIni());
    app->lock = std::make_unique<SingleInstance>(home);
    // A second instance stops here, before any session or window exists.
    if (!app->lock->tryAcquire()) {
        p.inform("Karvela", "请勿重复运行！", Severity::Warning);
        return nullptr;
    }
    app->session = std::make_unique<session::Session>(p, home.toStdString());
    auto& session = *app->session;
    std::vector<std::string> ordered;
    for (const auto& f : app->ini->recentFiles) ordered.push_back(f.toStdString());
    session.recentFiles.assign(ordered);
    // The command-line file is made absolute and put first in the list.
    if (!fileArgument.isEmpty()) session.recentFiles.putFirst(QFileInfo(fileArgument).absoluteFilePath().toStdString());

    // A first start (or one whose files have all gone) gets the starting file.
    bool anyExists = false;
    // Every recent entry is tested; a single file that still exists skips the starting file.
    for (const auto& f : session.recentFiles.entries()) anyExists = anyExists || store::fileExists(f);
    if (!anyExists) {
        const std::string dbDat = ui_base::AppPaths::inHome("db.dat").toStdString();
        if (!store::fileExists(dbDat)) {
            // When creation fails, the error is shown, and db.dat joins the list only if it exists
            // anyway.
            if (Status st = store::createFreshDataFile(dbDat); !st) p.inform("Karvela", st.message(), Severity::Error);
        }
        if (store::fileExists(dbDat)) session.recentFiles.putFirst(dbDat);
    }

    // The first installed font whose name begins with "楷体" (printed titles use it).
    for (const QString& family : QFontDatabase::families())
        if (family.startsWith("楷体")) {
            session.view().KaiTiName = family.toStdString();
            break;
        }

    app->window = std::make_unique<MainWindow>(session, *app->ini, p);
    installTabs(*app->window);
    app->data = std::make_unique<DataContext>(session, *app->ini);
    app->commands = new DataCommands(*app->window, *app->data);

    FrmLogin login(FrmLogin::Mode::Start, *app->data);
    const bool loggedIn = runLogin ? runLogin(login) : login.exec() == QDialog::Accepted;
    // A login that ends with OK but leaves no file open counts as cancelled.
    if (!loggedIn || !session.isOpen()) {
        // Cancelling the login ends the program; a file it opened rests signed again,
        // and a temporary copy of a history copy (never worked on) is removed.
        session.closeDataFile();
        if (session.temporaryData()) {
            // The temporary file is deleted and dropped from the recent list before savePaths
            // stores that list.
            store::removeFile(session.currentFile());
            session.recentFiles.remove(session.currentFile());
            session.forgetFile();
            app->data->savePaths();
        }
        return nullptr;
    }
    // Paths are stored only after a successful login.
    app->data->savePaths();
    app->window->dataFileOpened();
    return app;
}

}  // namespace karvela::app
