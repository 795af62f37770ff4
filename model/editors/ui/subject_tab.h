// SubjectTab: the page of the tab "3.科目". The subject grid "lvKe" with its
// totals underneath, the per-class view "lvKe_Ban" of a chosen grade, and the
// row and fill commands, all over one SubjectEditor. The placement preference
// window and the room editor belong to other windows: they plug in through
// the two launchers; without them the tab offers neither. Every edit is one
// editor operation on the tab's undo stack (Ctrl+Z, Ctrl+Y); the grids follow
// the editor's change events.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "ui_base/editor_tab.h"
#include "model/editors/subject_editor.h"

class QComboBox;
class QPushButton;
class QTableView;
class QUndoStack;

namespace karvela::session {
class Session;
}

namespace karvela::model::ui {

class SubjectGridModel;
class SubjectTotalsModel;

class SubjectTab : public QWidget, public ui_base::EditorTab {
    Q_OBJECT
public:
    explicit SubjectTab(session::Session& session, QWidget* parent = nullptr);
    ~SubjectTab() override;

    void enter() override;
    bool save() override;
    // Read-only: both grids show without editing, the row and fill commands,
    // the header menus and the preference cells are off; choosing a grade to
    // view stays.
    void setReadOnly(bool readOnly) override;
    QString statusTip() const override;

    SubjectEditor& editor() { return editor_; }
    SubjectGridModel* gridModel() const { return gridModel_; }
    SubjectGridModel* classGridModel() const { return classModel_; }
    QUndoStack* undoStack() const { return undoStack_; }

    // Opens the placement preference window for a row; true when it changed levels.
    std::function<bool(SubjectEditor&, int row)> preferenceLauncher;
    // Wraps the save (set by the main window): the conditions layer checks
    // whether the stored preferences leave anything that can no longer be met.
    // The wrapper runs `store` and returns what it returned.
    std::function<bool(const std::function<bool()>& store)> saveGuard;
    // Opens the room editor; when rooms were saved, what the save did to the
    // room ids (old -> new), which the tab's unsaved rows and undo steps follow
    // before it re-reads the rooms; nullopt when nothing was saved.
    std::function<std::optional<RoomRenumbering>()> roomEditorLauncher;

    // The commands, as the buttons and header menus run them.
    void addSubject();
    void deleteSubject();
    void moveSubject(int to);         // -2 top, -1 up, +1 down, +2 bottom
    void fillShortNames(int choice);  // 0..3 the four fills, 4 undo, 5 clear
    void setRoomMode(bool rooms);
    void showClassesOf(int jiid);  // 0 hides the per-class view
    void openWeights();
    // "导出数据": the subjects and their weekly periods as the page shows them,
    // unsaved edits included, saved where the user says and shown.
    void exportData();
    // "导入数据": the instruction dialog (with its template), the file, then the
    // subjects of the sheet as one step.
    void importFromExcel();
    // "第一步：生成表模": the grades and the subject list as they stand in the tab.
    void writeTemplate();

private:
    // Column widths of both grids, and the footer under them.
    void layoutColumns();
    void pushStep(const char* text);
    int currentRow() const;
    void selectRow(int row);
    void headerClicked(int section);
    void cellClicked(const QModelIndex& index);
    void syncFooter();
    void openPreferences(int row);
    void openRoomEditor();

    session::Session& session_;
    SubjectEditor editor_;
    SubjectGridModel* gridModel_;
    SubjectGridModel* classModel_;
    SubjectTotalsModel* totalsModel_;
    QUndoStack* undoStack_;
    QTableView* lvKe_;
    QTableView* lvKeSum_;
    QTableView* lvKe_Ban_;
    QComboBox* cbbKeBan_;
    QPushButton* btnTeshuset_;
    QList<QPushButton*> commands_;
    bool readOnly_ = false;
};

}  // namespace karvela::model::ui
