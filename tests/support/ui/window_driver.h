// WindowDriver: the hands of a window test. Finds controls of the main window by
// objectName, clicks them, answers the next modal dialog or popup menu, and can
// save a picture of the window for a developer to look at.
//
//   AppFixture f;  ...  QVERIFY(f.start(file));
//   WindowDriver ui(f.window());
//   ui.click("btnStep1");
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

class QMenu;

namespace karvela::app {
class MainWindow;
}

namespace karvela::test {

class WindowDriver {
public:
    // Shows the window and makes it the active one (typing needs that).
    explicit WindowDriver(app::MainWindow& window);

    // A control by objectName; fails the test when there is none.
    template <typename T>
    T* find(const char* name) {
        T* found = root()->findChild<T*>(name);
        if (!found) fail(std::string("no control named ") + name);
        return found;
    }
    // Clicks a button found by objectName.
    void click(const char* name);
    // Makes the window the active one again. The offscreen platform does not give
    // activation back after a popup menu closed.
    void activate();

    // Runs `action` on the next modal dialog once it is shown (call it before the
    // command that opens the dialog).
    static void onNextDialog(std::function<void(QDialog*)> action);
    // Runs `action` on the next popup menu once it is shown.
    static void onNextMenu(std::function<void(QMenu*)> action);
    // Closes `menu` and triggers its entry whose text is `text`; false when none.
    static bool triggerMenuEntry(QMenu* menu, const QString& text);

    // With $KARVELA_SCREENSHOT_DIR set, saves a picture of the window there as
    // `name`.png; otherwise does nothing.
    void screenshot(const QString& name);

private:
    QWidget* root() const;
    static void fail(const std::string& message);

    app::MainWindow& window_;
};

}  // namespace karvela::test
