/*
 * Builds the real main window with every tab installed over a session opened on a data file, shows
 * it offscreen and waits until it is active, so a test can click controls, answer the next modal
 * dialog or popup menu and save screenshots. The session is built first because the window is
 * built on it. Teardown clears the dirty flag and forces exit before closing, destroys the window,
 * then closes the data file. Every failure goes through QTest::qFail, which fails the running test
 * function.
 */
#include "support/ui/app_harness.h"

#include <QAbstractButton>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "app/app_paths.h"
#include "app/tabs.h"

namespace karvela::test {

AppHarness::AppHarness(const std::string& dataFile) {
    session_ = std::make_unique<session::Session>(prompter_, app::AppPaths::home().toStdString());
    window_ = std::make_unique<app::MainWindow>(*session_, ini_, prompter_);
    app::installTabs(*window_);
    // An empty result from loadDataFile means the file did not open; the prompter's last message
    // carries the reason into the failure text.
    if (session_->loadDataFile(dataFile).empty()) fail("cannot open " + dataFile + ": " + prompter_.last());
    window_->dataFileOpened();
    window_->resize(1280, 800);
    window_->show();
    window_->activateWindow();
    if (!QTest::qWaitForWindowActive(window_.get())) fail("the main window was not shown");
}

AppHarness::~AppHarness() {
    // Nothing may be asked while the test tears the window down.
    session_->DataDirty = false;
    window_->forcedExit = true;
    window_->close();
    // The window is destroyed while the data file is still open; closeDataFile runs only after it
    // is gone.
    window_.reset();
    session_->closeDataFile();
}

void AppHarness::click(const char* name) {
    auto* button = find<QAbstractButton>(name);
    // find has already failed the test when the button is missing; the null check only skips the
    // click.
    if (button) QTest::mouseClick(button, Qt::LeftButton);
}

void AppHarness::activate() {
    window_->activateWindow();
    if (!QTest::qWaitForWindowActive(window_.get())) fail("the main window could not be activated");
}

void AppHarness::onNextDialog(std::function<void(QDialog*)> action) {
    // A zero-delay timer fires only once the event loop runs, which here is the exec() loop of the
    // dialog opened by the next command, so this must be called before that command.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return fail("no dialog was open");
        action(dialog);
    });
}

void AppHarness::onNextMenu(std::function<void(QMenu*)> action) {
    QTimer::singleShot(0, [action] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return fail("no menu was open");
        action(menu);
    });
}

bool AppHarness::triggerMenuEntry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) {
            // The menu is closed before the action runs so its handler does not run under an open
            // popup; it is also closed when no entry matches.
            menu->close();
            action->trigger();
            return true;
        }
    menu->close();
    return false;
}

void AppHarness::screenshot(const QString& name) {
    const QString dir = qEnvironmentVariable("KARVELA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    window_->grab().save(dir + "/" + name + ".png");
}

void AppHarness::fail(const std::string& message) { QTest::qFail(message.c_str(), __FILE__, __LINE__); }

}  // namespace karvela::test
