// DataContext: what the login, data-management and history windows share: the
// session, the settings file, and the core objects that manage data files and
// backups. It keeps the settings file's list of recent files in step with the
// session's (ui_base::SavePathIni whenever the list changes).
#pragma once

#include "ui_base/ini_settings.h"
#include "session/backups.h"
#include "session/data_file_manager.h"

namespace karvela::session {
class Session;
}

namespace karvela::app {

class DataContext {
public:
    DataContext(session::Session& session, ui_base::IniSettings& ini);
    DataContext(const DataContext&) = delete;
    DataContext& operator=(const DataContext&) = delete;

    session::Session& session() { return session_; }
    ui_base::IniSettings& ini() { return ini_; }
    session::Backups& backups() { return backups_; }
    session::DataFileManager& files() { return files_; }

    // Copies the session's recent files into the settings and writes the paths
    // section (ui_base::SavePathIni).
    void savePaths();
    // The same, then every setting (ui_base::SaveIni).
    void saveAll();
    // Stores a new number of history copies per file (already validated).
    void setAutoBackNum(int n);

private:
    void syncPaths();

    session::Session& session_;
    ui_base::IniSettings& ini_;
    session::Backups backups_;
    session::DataFileManager files_;
};

}  // namespace karvela::app
