// SIGTERM (the updater ending the running program, a logout, a shutdown) ends
// Karvela like a close without questions: the window closes, unsaved edits are
// dropped, the data file is let go and signed. The signal only wakes the event
// loop; the close runs there.
#pragma once

namespace karvela::app {

class MainWindow;

// Installs the handler for `window`; call once, after the QApplication exists.
void closeOnTermination(MainWindow& window);

}  // namespace karvela::app
