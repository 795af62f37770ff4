// EditorTab: what the main window needs from a tab's own logic. Each editing
// issue plugs its tab in with MainWindow::setEditorTab.
#pragma once

#include <QString>

namespace karvela::ui_base {

class EditorTab {
public:
    virtual ~EditorTab() = default;
    // Loads the tab's data when its step is entered.
    virtual void enter() = 0;
    // Saves the tab; true when everything was stored (the window then marks the session saved).
    virtual bool save() = 0;
    // Called when the window returns to the home page: close auxiliary windows.
    virtual void leave() {}
    // The status line tip while the tab is shown.
    virtual QString statusTip() const { return {}; }
};

// The tabs of the main window; their captions are the tab titles.
enum class TabId { Home, Ban, KeJie, Kemu, Tea, Tea2, Pai, Kb, KbAll, RkAll };

}  // namespace karvela::ui_base
