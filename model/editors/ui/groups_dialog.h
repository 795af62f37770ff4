// GroupsDialog: the window "教师分组" or "科目分组" (one window, both kinds). A
// group chooser with "组名称..." (GroupNamesDialog), the teachers (subjects)
// not in the chosen group on the left and its members on the right, the four
// member commands between them, "导出..." and "导入...". Every change goes
// through GroupEditor and is written at once; viewers are refused every change.
#pragma once

#include <QDialog>

#include "model/editors/group_editor.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace karvela {
class Prompter;
}
namespace karvela::session {
class Session;
}

namespace karvela::model::ui {

class GroupsDialog : public QDialog {
    Q_OBJECT
public:
    GroupsDialog(session::Session& session, GroupKind kind, QWidget* parent = nullptr);

    // The id of the chosen group; 0 when there is none.
    int currentGroupId() const;
    // Reads the groups and both lists again, keeping the chosen group when it is still there.
    void reload();

    void addSelected();
    void addAll();
    void removeSelected();
    void clearGroup();
    void editNames();
    void exportGroups();
    void importGroups();

private:
    void fillLists();
    // Refuses viewers and read-only files (shown); true when changes are allowed.
    bool mayChange();
    std::vector<int> selectedIds(QListWidget* list) const;
    // Shows a refusal, then shows the lists as they are now.
    void finish(const Status& st);

    session::Session& session_;
    GroupEditor editor_;
    QComboBox* groups_;
    QListWidget* outside_;
    QListWidget* inside_;
    QLabel* outsideLabel_;
    QLabel* insideLabel_;
};

// The window "组名称": the groups as a list with "序号" and "组名称"; add, delete,
// move up and down; "确定" saves them (GroupEditor::saveNames) or shows why not.
class GroupNamesDialog : public QDialog {
    Q_OBJECT
public:
    GroupNamesDialog(GroupEditor& editor, Prompter& prompter, QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }

private:
    void showRows(int selectRow);
    // Takes the typed names into the list; returns the row that was current (-1: none).
    int takeNames();
    void save();

    GroupEditor& editor_;
    Prompter& prompter_;
    GroupNameList list_;
    QTableWidget* table_;
};

}  // namespace karvela::model::ui
