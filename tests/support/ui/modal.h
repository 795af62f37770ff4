// Helpers for window tests: act on a modal dialog once its own event loop runs
// (exec() blocks the test until the dialog closes), and start the program the
// way a user does, through the login window.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "app/start.h"

namespace karvela::test {

class ScriptedPrompter;

// Runs `action` with the next modal dialog that is not the one active now.
// Call it before the code that opens the dialog.
void whenModal(std::function<void(QDialog*)> action);

// Starts the program on the home folder of the running test (KARVELA_HOME) with
// `files` as the recent files: the login window opens the first one (the
// default user) and is left with OK. Null when that did not happen. `prompter`
// receives the program's prompter so the test can script and read it.
std::unique_ptr<app::Application> startLoggedIn(const QStringList& files, ScriptedPrompter*& prompter);

// Writes the recent files into info.ini, as a previous run would have.
void writeRecentFiles(const QStringList& files);

}  // namespace karvela::test
