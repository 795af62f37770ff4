// The undo stack of a tab or window: Ctrl+Z and Ctrl+Y ("撤消", "重做") act on it
// while the focus is anywhere inside the widget. Every editing view uses it.
#pragma once

class QUndoStack;
class QWidget;

namespace karvela::ui_base {

// Creates a QUndoStack owned by `owner` and named `objectName`, and adds its undo
// and redo actions to `owner` with the standard shortcuts.
QUndoStack* addUndoStack(QWidget* owner, const char* objectName);

// Adds the undo and redo actions of `stack` to `owner` with the standard
// shortcuts: for a second view of the same working state.
void addUndoShortcuts(QWidget* owner, QUndoStack* stack);

}  // namespace karvela::ui_base
