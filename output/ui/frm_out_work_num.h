// TFrmOutWorkNum: the window "工作量统计". Two dates ("统计期限:"), the list lv1
// of every teacher's planned, actual and substituted periods and weights, the
// status line, "查找(Enter)", "科目权重", "查看课表" (FrmTmpKb), "帮助" and
// "导出电子表格◢" with its three sheets. The counting is the core's
// (output::WorkloadCount); this window only shows it.
//
// The figures are recomputed when the window is shown and on every date change
// while it is shown; a failing recompute shows its error and leaves the list
// empty (no partial figures).
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "output/workload_count.h"
#include "timetable/timetable_state.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace karvela::session {
class Session;
}

namespace karvela::output::ui {

class FrmTmpKb;

class FrmOutWorkNum : public QDialog {
    Q_OBJECT
public:
    // The main window's workload command: "课程表未排，不能计算工作量。" without a
    // timetable; otherwise reloads the teachers and the permanent timetable and
    // shows the window modally. `openWeights` opens the subject-weight window;
    // `divisionExport` replaces the window's own "教师任课分工表" export.
    static void open(session::Session& session, QWidget* parent, std::function<void(QWidget*)> openWeights,
                     std::function<void(QWidget*)> divisionExport = {});

    FrmOutWorkNum(session::Session& session, timetable::TimetableArrays arrays, QWidget* parent = nullptr);

    std::function<void(QWidget*)> openWeights;
    std::function<void(QWidget*)> divisionExport;

    // ReShowData.
    void reShowData();
    // "查找(Enter)": the next teacher after the selected row (wrapping round)
    // whose name or pinyin initials contain the typed text.
    void findTeacher();
    // "查看课表": the selected teacher's week in FrmTmpKb.
    void showTimetable();
    void exportWorkload();
    void exportWeekly();
    // "教师任课分工表" of the teachers and assignments the window loaded.
    void exportDivision();

    QDateEdit* dtp1() const { return dtp1_; }
    QDateEdit* dtp2() const { return dtp2_; }
    QTreeWidget* list() const { return lv1_; }
    QLabel* statusLine() const { return status_; }
    FrmTmpKb* timetableWindow() const { return tmpKb_; }
    const std::optional<WorkloadFigures>& figures() const { return figures_; }

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void datesChanged(bool firstMoved);

    session::Session& session_;
    timetable::TimetableArrays arrays_;
    WorkloadCount counter_;
    bool canRecompute_ = false;
    std::optional<WorkloadFigures> figures_;
    QDateEdit* dtp1_;
    QDateEdit* dtp2_;
    QTreeWidget* lv1_;
    QLabel* status_;
    QLineEdit* edtFnTea_;
    QPushButton* btnToExcel_;
    QMenu* pmOut_;
    FrmTmpKb* tmpKb_ = nullptr;
};

}  // namespace karvela::output::ui
