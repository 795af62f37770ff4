#include "app/tabs.h"

#include "app/main_window.h"

namespace karvela::app {

void installTabs(MainWindow& window) {
    // One line per tab: window.setEditorTab(TabId::..., page, logic).
    (void)window;
}

}  // namespace karvela::app
