/*
 * Drives a main window it holds by reference and does not own. Construction sizes it to 1280 by
 * 800, shows it and waits until it is active. find searches the window's children, and the dialog
 * and menu helpers queue zero-delay timer callbacks that run inside the event loop of whatever the
 * next command opens. Failures go through QTest::qFail.
 */
#include "support/ui/window_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "app/main_window.h"

namespace karvela::test {

WindowDriver::WindowDriver(app::MainWindow& window) : window_(window) {
    window_.resize(1280, 800);
    window_.show();
    activate();
}

QWidget* WindowDriver::root() const { return &window_; }

void WindowDriver::click(const char* name) {
    // A missing button has already failed the test inside find; null only skips the click.
    if (auto* button = find<QAbstractButton>(name)) QTest::mouseClick(button, Qt::LeftButton);
}

void WindowDriver::activate() {
    window_.activateWindow();
    // qWaitForWindowActive gives up after its timeout, and then the test fails here.
    if (!QTest::qWaitForWindowActive(&window_)) fail("the main window could not be activated");
}

void WindowDriver::onNextDialog(std::function<void(QDialog*)> action) {
    // The callback runs once the event loop spins, normally inside the exec() of the dialog the
    // following command opens.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return fail("no dialog was open");
        action(dialog);
    });
}

void WindowDriver::onNextMenu(std::function<void(QMenu*)> action) {
    QTimer::singleShot(0, [action] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return fail("no menu was open");
        action(menu);
    });
}

bool WindowDriver::triggerMenuEntry(QMenu* menu, const QString& text) {
    // Here the menu is closed before the search, so it ends up closed whether or not an entry
    // matches.
    menu->close();
    for (QAction* action : menu->actions())
        if (action->text() == text) {
            action->trigger();
            return true;
        }
    return false;
}

void WindowDriver::screenshot(const QString& name) {
    const QString dir = qEnvironmentVariable("KARVELA_SCREENSHOT_DIR");
    // Without the variable nothing is written; with it, mkpath creates any missing folders first.
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    window_.grab().save(dir + "/" + name + ".png");
}

void WindowDriver::fail(const std::string& message) { QTest::qFail(message.c_str(), __FILE__, __LINE__); }

}  // namespace karvela::test
