#include "app/start.h"

#include <QFileInfo>
#include <QFontDatabase>

#include "app/app_paths.h"
#include "app/ini_settings.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/tabs.h"
#include "common/prompter.h"
#include "session/session.h"
#include "store/data_file.h"

namespace karvela::app {

Application::~Application() {
    window.reset();
    session.reset();
}

QString startFile(const QString& fileArgument, const QStringList& recentFiles) {
    if (!fileArgument.isEmpty()) return QFileInfo(fileArgument).absoluteFilePath();
    if (!recentFiles.isEmpty() && QFileInfo::exists(recentFiles.first())) return recentFiles.first();
    return AppPaths::inHome("db.dat");
}

std::unique_ptr<Application> startApplication(const QString& fileArgument, std::shared_ptr<Prompter> prompter) {
    auto app = std::make_unique<Application>();
    app->prompter = std::move(prompter);
    Prompter& p = *app->prompter;
    const QString home = AppPaths::home();

    app->ini = std::make_unique<IniSettings>(LoadIni());
    app->lock = std::make_unique<SingleInstance>(home);
    if (!app->lock->tryAcquire()) {
        p.inform("Karvela", "请勿重复运行！", Severity::Warning);
        return nullptr;
    }
    app->session = std::make_unique<session::Session>(p, home.toStdString());
    auto& session = *app->session;
    std::vector<std::string> ordered;
    for (const auto& f : app->ini->recentFiles) ordered.push_back(f.toStdString());
    session.recentFiles.assign(ordered);

    // The first installed font whose name begins with "楷体" (printed titles use it).
    for (const QString& family : QFontDatabase::families())
        if (family.startsWith("楷体")) {
            session.model().KaiTiName = family.toStdString();
            break;
        }

    app->window = std::make_unique<MainWindow>(session, *app->ini, p);
    installTabs(*app->window);

    // Until the login window exists, the default user opens the file directly.
    QString file = startFile(fileArgument, app->ini->recentFiles);
    const QString dbDat = AppPaths::inHome("db.dat");
    if (file == dbDat && !QFileInfo::exists(dbDat)) {
        if (Status st = store::createFreshDataFile(dbDat.toStdString()); !st) {
            p.inform("Karvela", st.message(), Severity::Error);
            return nullptr;
        }
    }
    std::string opened = session.loadDataFile(file.toStdString());
    if (opened.empty() && fileArgument.isEmpty() && file != dbDat) {
        // The last file cannot be opened: fall back to the starting file.
        if (!QFileInfo::exists(dbDat)) (void)store::createFreshDataFile(dbDat.toStdString());
        opened = session.loadDataFile(dbDat.toStdString());
    }
    if (opened.empty()) return nullptr;
    app->ini->pathsValid = true;
    app->ini->recentFiles.clear();
    for (const auto& f : session.recentFiles.entries()) app->ini->recentFiles << QString::fromStdString(f);
    SavePathIni(*app->ini);
    app->window->dataFileOpened();
    return app;
}

}  // namespace karvela::app
