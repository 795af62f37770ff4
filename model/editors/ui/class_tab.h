// ClassTab: the page of the tab "1.班级". Shows a ClassEditor as a tree of grades
// and classes with the editing commands around it; every command is one editor
// operation, followed by a refresh. DataDirty is set through the editor's
// change notice.
#pragma once

#include <QWidget>

#include "ui_base/editor_tab.h"
#include "model/editors/class_editor.h"

class QLabel;
class QMenu;
class QToolButton;
class QTreeView;

namespace karvela::session {
class Session;
}

namespace karvela::model::ui {

class ClassListModel;

class ClassTab : public QWidget, public ui_base::EditorTab {
    Q_OBJECT
public:
    explicit ClassTab(session::Session& session, QWidget* parent = nullptr);

    void enter() override;
    bool save() override;
    QString statusTip() const override;

    ClassEditor& editor() { return editor_; }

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

private:
    void refresh(ClassPosition select = {});
    ClassPosition selected() const;
    void rebuildAddClassMenu();

    session::Session& session_;
    ClassEditor editor_;
    ClassListModel* model_;
    QTreeView* lvBanji_;
    QLabel* lblTitle_;
    QMenu* addClassMenu_;
};

}  // namespace karvela::model::ui
