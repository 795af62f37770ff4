// Helpers the window tests share: finding and clicking controls by objectName,
// a school file with users, the data context without a main window, and a spy
// in place of the file manager.
#pragma once

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/data_context.h"
#include "ui_base/desktop.h"
#include "ui_base/ini_settings.h"
#include "session/session.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela::test {

// A control by objectName; ends the test run when there is none.
template <typename T>
T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

inline void click(QWidget& w, const char* button) { child<QPushButton>(w, button)->click(); }

// The standard school with the given users (name, password, type), closed and signed.
QString schoolWithUsers(TempHome& home, const std::string& name,
                        const std::vector<std::tuple<std::string, std::string, int>>& users = {});

// A session and the data-file windows' context, without the main window.
struct DataContextFixture {
    ScriptedPrompter prompter;
    session::Session session;
    ui_base::IniSettings ini;
    app::DataContext context;
    explicit DataContextFixture(TempHome& home, const QStringList& recentFiles = {});
};

// Records what would have been shown in the file manager.
struct FileManagerSpy {
    QStringList shown;
    std::function<void(const QString&)> saved = ui_base::desktop().showInFileManager;
    FileManagerSpy() {
        ui_base::desktop().showInFileManager = [this](const QString& p) { shown << p; };
    }
    ~FileManagerSpy() { ui_base::desktop().showInFileManager = saved; }
};

}  // namespace karvela::test
