// ClassTab: the page of the tab "1.班级". Shows a ClassEditor as a tree of grades
// and classes with the editing commands around it; every command is one editor
// operation, put on the tab's undo stack (Ctrl+Z, Ctrl+Y), and the tree follows
// the editor's change events. the session is marked dirty through the editor's change notice.
#pragma once

#include <QWidget>

#include "ui_base/editor_tab.h"
#include "model/editors/class_editor.h"

class QLabel;
class QMenu;
class QToolButton;
class QTreeView;
class QUndoStack;

namespace karvela::session {
class Session;
}

namespace karvela::model::ui {

class ClassListModel;

class ClassTab : public QWidget, public ui_base::EditorTab {
    Q_OBJECT
public:
    explicit ClassTab(session::Session& session, QWidget* parent = nullptr);
    ~ClassTab() override;

    void enter() override;
    bool save() override;
    void setReadOnly(bool readOnly) override;
    QString statusTip() const override;

    ClassEditor& editor() { return editor_; }
    QUndoStack* undoStack() const { return undoStack_; }

    // The commands, as the buttons run them (tests call them too).
    void addGrade();
    void addGrades();
    void addClassesTo(int grade);
    void deleteSelectedClass();
    void deleteSelectedGrade();
    void moveSelectedGrade(int delta);
    void fillClassNames();
    void undoFillClassNames();
    void applyGradeFormat(GradeNameFormat format);
    // "导入班级数据..": the instruction dialog, the file, then the grades and
    // classes of the sheet appended as one step; the report is shown.
    void importFromExcel();

private:
    // Makes `at` the current item (nothing for an invalid place).
    void select(ClassPosition at);
    // Puts what the last command did on the undo stack.
    void pushStep(const char* text);
    void showTitle();
    ClassPosition selected() const;
    void rebuildAddClassMenu();

    session::Session& session_;
    ClassEditor editor_;
    ClassListModel* model_;
    QUndoStack* undoStack_;
    QTreeView* lvBanji_;
    QLabel* lblTitle_;
    QMenu* addClassMenu_;
    // The command buttons: disabled while the tab is read-only.
    QList<QToolButton*> commands_;
};

}  // namespace karvela::model::ui
