// WeekGridModel: the grid of the week tab for a WeekEditor. Laid out as a
// logical grid (row 0 the day headings, one row per period or public activity;
// column 0 the half-day, column 1 the period, then one column per teaching day)
// and shown either that way (days as columns, "日列") or transposed (days as
// rows, "日行"). The cells of the days show what the editor says for its scope.
// The model keeps the shape it last showed and follows the editor's change
// events: labels become dataChanged of their slots; a new shape (days, lines,
// direction) becomes the rows and columns that went and came, so that views
// never start afresh after an edit.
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
    ~WeekGridModel() override;

    Cell cellAt(const QModelIndex& index) const;
    QModelIndex slotIndex(int weekday, int period) const;
    // The merged cells, in model coordinates.
    std::vector<Span> spans() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // One row or column of the shown grid: a logical row (the headings, a period,
    // a public activity) or a logical column (the half-day, the period, a day).
    struct Key {
        enum Kind { Headings, Period, Public, NoonColumn, LabelColumn, Day } kind;
        int index = 0;  // period number, gap, weekday
        bool operator==(const Key&) const = default;
    };

private:
    void editorChanged(const EditorChange& change);
    // The shape the editor has now.
    std::vector<Key> logicalRows() const;
    std::vector<Key> logicalColumns() const;
    // Brings the shown rows (or columns) from what they are to `target`: first
    // those that went are removed, then those that came are inserted.
    void reshape(std::vector<Key>& shown, const std::vector<Key>& target, bool rows);
    Cell cellOf(const Key& row, const Key& column) const;
    int lineNoon(int period) const;

    WeekEditor& editor_;
    ChangeNotifier<EditorChange>::Token subscription_;
    std::vector<Key> rows_, columns_;  // as shown
};

}  // namespace karvela::model::ui
