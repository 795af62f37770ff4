// installTabs: plugs every editing tab's page and logic into the main window.
// Each tab is created here once, at start, and lives as long as the window.
#pragma once

namespace karvela::app {

class MainWindow;

void installTabs(MainWindow& window);

}  // namespace karvela::app
