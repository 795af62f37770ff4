// FrmTmpKb: the small timetable window, one person's week as a grid (days
// across, periods down). Reusable: a caller gives the caption and the texts;
// showing it again for someone else refreshes it in place.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QTableWidget;

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::output::ui {

class FrmTmpKb : public QDialog {
    Q_OBJECT
public:
    explicit FrmTmpKb(QWidget* parent = nullptr);
    // Fills the grid for the school's week; `text(J)` is the cell of slot J.
    void showWeek(const QString& caption, const model::SchoolModel& m, const std::function<std::string(int J)>& text);
    QTableWidget* grid() const { return grid_; }

private:
    QTableWidget* grid_;
};

}  // namespace karvela::output::ui
