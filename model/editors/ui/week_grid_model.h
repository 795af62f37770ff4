// WeekGridModel: the grid of the week tab for a WeekEditor. Laid out as a
// logical grid (row 0 the day headings, one row per period or public activity;
// column 0 the half-day, column 1 the period, then one column per teaching day)
// and shown either that way (days as columns, "日列") or transposed (days as
// rows, "日行"). The cells of the days show what the editor says for its scope.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "model/editors/week_editor.h"

namespace karvela::model::ui {

class WeekGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Cell {
        enum Kind { None, Corner, DayHeading, Noon, PeriodLabel, PublicLabel, Slot } kind = None;
        int weekday = 0;  // Slot, DayHeading
        int period = 0;   // Slot, PeriodLabel
        int gap = -1;     // PublicLabel
    };
    struct Span {
        int row, column, rows, columns;
    };

    explicit WeekGridModel(WeekEditor& editor, QObject* parent = nullptr);

    // Re-reads lines, days and layout from the editor.
    void refresh();
    // Only the cell texts changed.
    void refreshCells();

    Cell cellAt(const QModelIndex& index) const;
    QModelIndex slotIndex(int weekday, int period) const;
    // The merged cells, in model coordinates.
    std::vector<Span> spans() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    Cell logicalCell(int row, int column) const;
    int logicalRows() const { return static_cast<int>(lines_.size()) + 1; }
    int logicalColumns() const { return static_cast<int>(days_.size()) + 2; }

    WeekEditor& editor_;
    std::vector<WeekLine> lines_;
    std::vector<int> days_;
    bool transposed_ = false;
};

}  // namespace karvela::model::ui
