// EditorCommand: one recorded step of an editor (ClassEditor, SubjectEditor,
// WeekEditor) on a tab's QUndoStack. The editor has already done the step when
// the command is pushed, so the push itself changes nothing; later redo() and
// undo() call the editor's redo and undo, which publish their changes to the views.
#pragma once

#include <QString>
#include <QUndoCommand>
#include <QUndoStack>
#include <utility>

namespace karvela::model::ui {

template <typename Editor>
class EditorCommand : public QUndoCommand {
public:
    EditorCommand(Editor& editor, typename Editor::Edit edit, const QString& text)
        : QUndoCommand(text), editor_(editor), edit_(std::move(edit)) {}

    void redo() override {
        if (pushed_) {
            pushed_ = false;  // QUndoStack::push: the editor did it already
            return;
        }
        editor_.redo(edit_);
    }
    void undo() override { editor_.undo(edit_); }

    // The recorded step, for the rare change that must follow it on the stack
    // (the subject rows' room ids after a room save).
    typename Editor::Edit& edit() { return edit_; }

private:
    Editor& editor_;
    typename Editor::Edit edit_;
    bool pushed_ = true;
};

// Puts what the editor's commands recorded since the last call on `stack` as one
// step named `text`; nothing when they changed nothing. Without a stack the
// record is dropped.
template <typename Editor>
void pushEdit(QUndoStack* stack, Editor& editor, const QString& text) {
    auto edit = editor.takeEdit();
    if (edit.empty() || !stack) return;
    stack->push(new EditorCommand<Editor>(editor, std::move(edit), text));
}

}  // namespace karvela::model::ui
