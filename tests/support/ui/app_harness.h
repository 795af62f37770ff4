// AppHarness: the real main window, with every tab installed, on a data file,
// answering questions from a ScriptedPrompter: what a window test drives. Tests
// run offscreen (QT_QPA_PLATFORM=offscreen) inside a TempHome.
//
//   TempHome home;
//   SchoolBuilder b(home.path("s.kvx")); b.grade("初一", {"1班"});
//   AppHarness app(b.finish());
//   app.window().enterStep(1);
//   app.click("btnSave");
#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "app/ini_settings.h"
#include "app/main_window.h"
#include "session/session.h"
#include "support/scripted_prompter.h"

class QMenu;

namespace karvela::test {

class AppHarness {
public:
    // Opens `dataFile` (at rest, signed) in a freshly built main window.
    explicit AppHarness(const std::string& dataFile);
    ~AppHarness();

    app::MainWindow& window() { return *window_; }
    session::Session& session() { return *session_; }
    ScriptedPrompter& prompter() { return prompter_; }
    app::IniSettings& ini() { return ini_; }

    // A control of the main window by objectName; fails the test when missing.
    template <typename T>
    T* find(const char* name) {
        T* found = window_->findChild<T*>(name);
        if (!found) fail(std::string("no control named ") + name);
        return found;
    }
    // Clicks a button of the main window found by objectName.
    void click(const char* name);
    // Makes the main window the active one again. The offscreen platform does not
    // give activation back after a popup menu closes; typing needs it.
    void activate();

    // Runs `action` on the next modal dialog once it is shown (call before the
    // command that opens it).
    static void onNextDialog(std::function<void(QDialog*)> action);
    // Runs `action` on the next popup menu once it is shown.
    static void onNextMenu(std::function<void(QMenu*)> action);
    // Triggers the entry of a menu whose text is `text`; false when there is none.
    static bool triggerMenuEntry(QMenu* menu, const QString& text);

    // With $KARVELA_SCREENSHOT_DIR set, saves a picture of the main window there
    // as `name`.png (for looking at a tab during development); otherwise nothing.
    void screenshot(const QString& name);

private:
    static void fail(const std::string& message);

    ScriptedPrompter prompter_;
    app::IniSettings ini_;
    std::unique_ptr<session::Session> session_;
    std::unique_ptr<app::MainWindow> window_;
};

}  // namespace karvela::test
