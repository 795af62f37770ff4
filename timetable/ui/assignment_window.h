// AssignmentWindow: the page "总任课表" of the timetable tabs, one row per
// teacher over the working state the timetable tab loaded; read-only (changes
// are made in the class, teacher and master views), with the options "显示科目"
// and "显示班级". A combined lesson names only the class of the teacher's own
// assignment. The rows follow the state's change events.
#pragma once

#include <QWidget>
#include <functional>

#include "common/change_notifier.h"
#include "timetable/master_view.h"
#include "ui_base/editor_tab.h"

class QCheckBox;
class QScrollArea;

namespace karvela::session {
class Session;
}

namespace karvela::timetable::ui {

class MasterGrid;

class AssignmentWindow : public QWidget, public ui_base::EditorTab {
    Q_OBJECT
public:
    explicit AssignmentWindow(session::Session& session, QWidget* parent = nullptr);
    ~AssignmentWindow() override;

    // btnBiao4Click: takes the session's timetable state and draws every row.
    void showAssignments();
    void enter() override { showAssignments(); }
    bool save() override { return saveTimetable ? saveTimetable() : true; }
    void leave() override;
    void setReadOnly(bool) override {}
    // "说明：该表只供浏览，调课请于班级表、教师表、总课程表中调课。"
    QString statusTip() const override;

    MasterGrid* grid() const { return grid_; }
    AssignmentOptions options() const;

    // Set by the application: show another view (1 class id, 2 teacher id, 3 the
    // master timetable), save the timetable, leave the timetable tab.
    std::function<void(int selKB, int id)> showView;
    std::function<bool()> saveTimetable;
    std::function<void()> leaveTimetable;
    // "导出打印": the export dialog of the master teacher timetable.
    std::function<void()> openPrint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void detach();
    void redrawAll();
    void redrawRow(int t);

    session::Session& session_;
    TimetableState* state_ = nullptr;
    ChangeNotifier<TimetableChange>::Token token_ = 0;
    QCheckBox* chkKbRkShow1_ = nullptr;
    QCheckBox* chkKbRkShow2_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    MasterGrid* grid_ = nullptr;
};

}  // namespace karvela::timetable::ui
