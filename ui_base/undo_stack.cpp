/*
 * Creates the undo and redo actions of a QUndoStack and attaches them to a widget with the
 * platform's standard Undo and Redo keys.
 */
#include "ui_base/undo_stack.h"

#include <QAction>
#include <QKeySequence>
#include <QUndoStack>
#include <QWidget>

namespace karvela::ui_base {

void addUndoShortcuts(QWidget* owner, QUndoStack* stack) {
    auto addShortcut = [owner](QAction* action, QKeySequence::StandardKey key) {
        action->setShortcut(key);
        // WidgetWithChildrenShortcut makes the keys act only while focus is inside owner. Two
        // views in one window, each with its own stack, therefore each get their own Ctrl+Z.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        owner->addAction(action);
    };
    addShortcut(stack->createUndoAction(owner, "撤消"), QKeySequence::Undo);
    addShortcut(stack->createRedoAction(owner, "重做"), QKeySequence::Redo);
}

QUndoStack* addUndoStack(QWidget* owner, const char* objectName) {
    auto* stack = new QUndoStack(owner);
    stack->setObjectName(objectName);
    addUndoShortcuts(owner, stack);
    return stack;
}

}  // namespace karvela::ui_base
