// AppFixture: starts the real application in a temporary home with a scripted
// prompter, for window tests driven offscreen.
#pragma once

#include <QString>
#include <memory>

#include "app/main_window.h"
#include "app/start.h"
#include "session/session.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela::test {

// Drives the login window at start the way a user in a hurry does: stops the
// countdown and logs into the first recent file (the default user). True when
// the window ended with OK.
bool logInToFirstFile(app::FrmLogin& login);

// As logInToFirstFile, then picks user `userIndex` on the user page and types
// `password`; the runner returns true when the window ended with OK.
app::LoginRunner logInAs(int userIndex, const QString& password);

class AppFixture {
public:
    AppFixture() = default;
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;
    // Teardown: every scripted answer must have been asked for.
    ~AppFixture() {
        app.reset();
        prompter_->checkAllAnswersTaken();
    }

    // Starts the program through the login window (logInToFirstFile); false when
    // it ended at once.
    bool start(const QString& fileArgument = {}) { return start(fileArgument, logInToFirstFile); }
    bool start(const QString& fileArgument, const app::LoginRunner& runLogin) {
        app = app::startApplication(fileArgument, prompter_, runLogin);
        return app != nullptr;
    }
    void stop() { app.reset(); }

    app::MainWindow& window() { return *app->window; }
    session::Session& session() { return *app->session; }
    ScriptedPrompter& prompter() { return *prompter_; }

    TempHome home;
    std::unique_ptr<app::Application> app;

private:
    std::shared_ptr<ScriptedPrompter> prompter_ = std::make_shared<ScriptedPrompter>();
};

}  // namespace karvela::test
