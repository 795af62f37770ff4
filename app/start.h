// The program's start: settings, the single-instance guard, the data file to
// open, and the main window. Kept apart from main() so tests can drive it.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace karvela {
class Prompter;
namespace session {
class Session;
}
}  // namespace karvela

namespace karvela::app {

class MainWindow;
class SingleInstance;
struct IniSettings;

struct Application {
    std::shared_ptr<Prompter> prompter;
    std::unique_ptr<IniSettings> ini;
    std::unique_ptr<session::Session> session;
    std::unique_ptr<SingleInstance> lock;
    std::unique_ptr<MainWindow> window;
    ~Application();
};

// Starts the program: returns null when it must end at once (a second instance,
// no data file that can be opened). `fileArgument` is a data file named on the
// command line ("open with"); empty to open the last one used.
std::unique_ptr<Application> startApplication(const QString& fileArgument, std::shared_ptr<Prompter> prompter);

// The file to open at start: `fileArgument` when given, else entry 0 of the recent
// files, else "db.dat" in the home folder (created from the base schema when missing).
QString startFile(const QString& fileArgument, const QStringList& recentFiles);

}  // namespace karvela::app
