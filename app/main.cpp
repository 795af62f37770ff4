// karvela: the timetabling application.
#include <QApplication>
#include <QFontDatabase>
#include <cstdio>
#include <cstring>

#include "ui_base/ini_settings.h"
#include "app/main_window.h"
#include "app/message_box_prompter.h"
#include "app/start.h"
#include "app/termination.h"
#include "app/version_check.h"
#include "ui_base/app_paths.h"
#include "common/version.h"
#include "updater/version_text.h"

// The version marker: `update` reads the installed version from these bytes of
// the program's file, without running it.
extern "C" __attribute__((used)) const char karvela_version_marker[] =
    KARVELA_VERSION_MARKER_PREFIX KARVELA_VERSION_TEXT;

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", karvela::kVersionText);
            return 0;
        }
    }
    QApplication qapp(argc, argv);
    if (!karvela::app::prepareApplication())
        std::fprintf(stderr, "karvela: qtbase_zh_CN not found; Qt's own buttons and dialogs stay in English\n");

    const QStringList args = QApplication::arguments();
    const QString fileArgument = args.size() > 1 ? args.at(1) : QString();
    auto app = karvela::app::startApplication(fileArgument, std::make_shared<karvela::app::MessageBoxPrompter>());
    if (!app) return 1;

    auto& window = *app->window;
    const auto& ini = *app->ini;
    karvela::app::closeOnTermination(window);
    // The background check for a newer release; it ticks only while the window is shown.
    new karvela::app::VersionCheck(*window.tmrChkVer(), window, *app->prompter,
                                   karvela::updater::loadUpdateConfig(karvela::ui_base::AppPaths::home()),
                                   karvela::kVersionText, &window);
    window.tmrChkVer()->start();
    if (!ini.windowMaximized && ini.width > 0 && ini.height > 0) {
        window.setGeometry(ini.left, ini.top, ini.width, ini.height);
        window.show();
    } else {
        window.showMaximized();
    }
    return QApplication::exec();
}
