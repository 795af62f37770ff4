// EditorTab: what the main window needs from a tab's own logic. A tab plugs in
// with MainWindow::setEditorTab; a step of the home page whose tab has not
// plugged in is not offered.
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
    // Called before the window closes or another data file opens: ends any work
    // the tab runs in the background and waits for it, storing nothing.
    virtual void stopWork() {}
    // Called before enter(): true shows the data for viewing only (a viewer, a
    // file that may not be written), with nothing in the tab that changes them;
    // false gives the editing back. The window itself disables "保存".
    virtual void setReadOnly(bool readOnly) = 0;
    // The status line tip while the tab is shown.
    virtual QString statusTip() const { return {}; }
};

// The tabs of the main window; their captions are the tab titles.
enum class TabId { Home, Ban, KeJie, Kemu, Tea, Tea2, Pai, Kb, KbAll, RkAll };

}  // namespace karvela::ui_base
