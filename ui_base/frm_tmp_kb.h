// FrmTmpKb: the small timetable window, one person's week as a grid (days
// across, periods down). Shared by the windows that preview a teacher's week
// (the workload list, the free-teacher query): a caller gives the caption, the
// texts and optionally the fill of each cell; showing it again for someone else
// refreshes it in place. Esc closes it.
#pragma once

#include <QColor>
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QTableWidget;

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::ui_base {

class FrmTmpKb : public QDialog {
    Q_OBJECT
public:
    explicit FrmTmpKb(QWidget* parent = nullptr);
    // Fills the grid for the school's week; `text(J)` is the cell of slot J and
    // `fill(J)`, when given, its background (nullopt: the grid's own).
    void showWeek(const QString& caption, const model::SchoolModel& m, const std::function<std::string(int J)>& text,
                  const std::function<std::optional<QColor>(int J)>& fill = {});
    QTableWidget* grid() const { return grid_; }

private:
    QTableWidget* grid_;
};

}  // namespace karvela::ui_base
