// FrmJieTime: the window "节次时间...": a table of the periods of the day (and
// the public activities between them) with their names and clock times. Enter
// moves to the next row, Delete empties a cell; "确定(&O)" hands the table to the
// editor, which refuses duplicate names.
#pragma once

#include <QDialog>
#include <vector>

#include "model/editors/week_editor.h"

class QTableWidget;

namespace karvela::model::ui {

class PeriodTimeDialog : public QDialog {
    Q_OBJECT
public:
    PeriodTimeDialog(WeekEditor& editor, QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeTable();
    void moveToNextRow();

    WeekEditor& editor_;
    std::vector<PeriodTableRow> rows_;
    QTableWidget* table_;
};

}  // namespace karvela::model::ui
