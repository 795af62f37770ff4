// The program's start: settings, the single-instance guard, the main window
// (created hidden), and the login window that chooses the data file and the
// user. Kept apart from main() so tests can drive it.
#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace karvela {
class Prompter;
namespace session {
class Session;
}
}  // namespace karvela

namespace karvela::ui_base {
struct IniSettings;
}

namespace karvela::app {

class DataCommands;
class DataContext;
class FrmLogin;
class MainWindow;
class SingleInstance;

struct Application {
    std::shared_ptr<Prompter> prompter;
    std::unique_ptr<ui_base::IniSettings> ini;
    std::unique_ptr<session::Session> session;
    std::unique_ptr<SingleInstance> lock;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<DataContext> data;
    DataCommands* commands = nullptr;  // owned by the window
    ~Application();
};

// Names the application, installs Qt's Chinese texts (standard buttons, file
// dialogs) and has every dialog leave room for its title. main() calls it once the QApplication exists; tests call it to see
// what the program shows. False when Qt's catalogue is not installed: Qt's own
// texts then stay in English and everything else runs as usual.
bool prepareApplication();

// Runs the login window at start; true when it ended with OK. The program uses
// exec(); tests drive the window themselves.
using LoginRunner = std::function<bool(FrmLogin&)>;

// Starts the program: returns null when it must end at once (a second instance,
// the login cancelled). `fileArgument` is a data file named on the command line
// ("open with"): it goes first in the recent files, so the login counts down to it.
std::unique_ptr<Application> startApplication(const QString& fileArgument, std::shared_ptr<Prompter> prompter,
                                              const LoginRunner& runLogin = {});

}  // namespace karvela::app
