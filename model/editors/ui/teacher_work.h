// TeacherWork: what the two views of step 4 share, the assignment grid "4.教师2"
// and the teacher list "4.教师": one TeacherEditor, one undo stack (a step taken
// in one view is undone in the other), the read-only state of a viewer, and the
// plugs other windows fill in (the preference window, switching views). Both
// tabs hold it; the one that goes last takes it along.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "model/editors/teacher_editor.h"
#include "ui_base/editor_tab.h"

class QMenu;
class QPushButton;
class QUndoStack;
class QWidget;

namespace karvela::ui_base {
struct IniSettings;
}
namespace karvela::session {
class Session;
}

namespace karvela::model::ui {

class TeacherWork {
public:
    TeacherWork(session::Session& session, ui_base::IniSettings& ini);
    ~TeacherWork();
    TeacherWork(const TeacherWork&) = delete;
    TeacherWork& operator=(const TeacherWork&) = delete;

    session::Session& session() { return session_; }
    ui_base::IniSettings& ini() { return ini_; }
    TeacherEditor& editor() { return editor_; }
    QUndoStack* undoStack() const { return undoStack_.get(); }

    // Entering the step: the editor is loaded, the undo stack emptied, and the
    // views become read-only for a viewer or a read-only file.
    void enter();
    bool loaded() const { return loaded_; }
    // Read-only: nothing can be changed, and the save is refused with the viewer's
    // message. Each view applies it when entered or shown.
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // Returning to the home page from either view: every view closes its
    // auxiliary windows through the hook it registered (and removes it when it goes).
    void setLeaveHook(const void* view, std::function<void()> hook);
    void leave();

    // btnSaveTeaClick from either view: refused for viewers, then the outcome is
    // shown; true when saved.
    bool save();

    // Puts what the editor's commands did since the last step on the undo stack.
    void push(const QString& text);
    // The short-name menu of the "简称" heading, for both views.
    void fillShortNames(int choice);  // 0..4 the five fills, 5 undo, 6 clear
    void showShortNameMenu(QWidget* parent, const QPoint& globalPos);

    // The data exports of both views, from what the editor holds now (unsaved
    // edits included): "任课数据（可用于导入）" (the assignment import's layout),
    // "任课统计表格" (the assignment statistic) and "教师任课分工表". Each asks
    // where to save, writes and shows the file; viewers may export.
    enum class DataExport { Assignments, Statistic, Division };
    void exportData(DataExport what);
    // A button ("导出数据◢", "导出◢") whose menu offers the three exports.
    QPushButton* exportButton(QWidget* parent, const QString& text, const char* objectName);
    // The spreadsheet imports of step 4, for both views. "导入教师任课信息": the
    // instruction dialog (with its template), the file, "确定导入任课数据吗？…"
    // (Cancel the default), then every assignment replaced by the sheet's as one
    // step. "只导入教师姓名 (添加)": the dialog, the file, "确定导入教师吗？…" when
    // teachers exist, then the names appended as one step. Each shows its report.
    void importAssignments(QWidget* parent);
    void importTeacherNames(QWidget* parent);
    void writeAssignmentTemplate();
    // The popup of "导入数据◢" / "导入◢" with the two imports.
    QMenu* importMenu(QWidget* parent);

    // Opens the placement preference window for a row (it reads the ticked rows
    // too and changes levels through setPreferences); true when it changed levels.
    std::function<bool(TeacherEditor&, int row)> preferenceLauncher;
    // Wraps the save (set by the main window): the conditions layer checks
    // whether the stored preferences leave anything that can no longer be met.
    // The wrapper runs `store` and returns what it returned.
    std::function<bool(const std::function<bool()>& store)> saveGuard;
    // Shows the other view (set by the main window).
    std::function<void(ui_base::TabId)> showView;

private:
    session::Session& session_;
    ui_base::IniSettings& ini_;
    TeacherEditor editor_;
    std::unique_ptr<QUndoStack> undoStack_;
    std::map<const void*, std::function<void()>> leaveHooks_;
    bool loaded_ = false;
    bool readOnly_ = false;
};

}  // namespace karvela::model::ui
