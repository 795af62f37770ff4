/*
 * Joins the session to the settings file. The constructor gives Backups the stored copy limit and
 * callbacks, so changes made by the core are written back. syncPaths copies the session's path
 * state into IniSettings; savePaths writes only the paths section, while saveAll writes every
 * setting.
 */
#include "app/data_context.h"

#include "session/session.h"

namespace karvela::app {

DataContext::DataContext(session::Session& session, ui_base::IniSettings& ini)
    : session_(session), ini_(ini), backups_(session), files_(session, backups_) {
    backups_.autoBackNum = ini_.autoBackNum;
    backups_.settingsChanged = [this] { saveAll(); };
    files_.pathsChanged = [this] { savePaths(); };
}

void DataContext::syncPaths() {
    ini_.pathsValid = session_.pathsValid();
    ini_.recentFiles.clear();
    for (const auto& f : session_.recentFiles.entries()) ini_.recentFiles << QString::fromStdString(f);
}

void DataContext::savePaths() {
    syncPaths();
    ui_base::SavePathIni(ini_);
}

void DataContext::saveAll() {
    syncPaths();
    ui_base::SaveIni(ini_);
}

void DataContext::setAutoBackNum(int n) {
    ini_.autoBackNum = n;
    backups_.autoBackNum = n;
    ui_base::SavePathIni(ini_);
}

}  // namespace karvela::app
