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

class AppFixture {
public:
    // Starts the program; false when it ended at once.
    bool start(const QString& fileArgument = {}) {
        app = app::startApplication(fileArgument, prompter_);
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
