// FrmSeePos: "教师、课程分布情况", the table of how each teacher's and each
// subject's lessons spread over the period numbers and the days of a timetable
// state's working position (versions::distribution), and its export
// "导出至电子表格". The counting is the core's; this window shows it.
#pragma once

#include <QDialog>

#include "versions/free_teachers.h"

class QTableWidget;

namespace karvela::session {
class Session;
}

namespace karvela::versions::ui {

class FrmSeePos : public QDialog {
    Q_OBJECT
public:
    // The table of `state`'s working position, built at once.
    FrmSeePos(session::Session& session, const timetable::TimetableState& state, QWidget* parent = nullptr);

    QTableWidget* table() const { return sgPos_; }
    const Distribution& figures() const { return figures_; }
    // "导出至电子表格": the table as shown, header row first.
    void exportTable();

private:
    session::Session& session_;
    Distribution figures_;
    QTableWidget* sgPos_;
};

// The home page's "分布情况": "课程表未排，不能统计教师、课程分布情况。" without a
// timetable; otherwise the teachers and the permanent timetable are loaded (no
// temporary task applied) and the window is shown modally.
void openDistribution(session::Session& session, QWidget* parent);

// The "分布" buttons of the timetable pages: the window over the state they show.
void showDistribution(session::Session& session, const timetable::TimetableState& state, QWidget* parent);

}  // namespace karvela::versions::ui
