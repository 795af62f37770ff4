// PreferenceGrid: the week grid of the preference dialogs, one cell per taught
// day (column) and period (row). It only shows texts and reports clicks; the
// dialog decides what a click means. A right click opens the context menu the
// dialog builds (by default "自动", "尽量排", "一定排", "不排").
#pragma once

#include <QTableWidget>
#include <functional>

#include "model/school_model.h"

class QMenu;

namespace karvela::conditions::ui {

class PreferenceGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit PreferenceGrid(QWidget* parent = nullptr);

    // Columns for the taught days of `m`, rows for its periods.
    void setWeek(const model::SchoolModel& m);
    int dayOfColumn(int column) const { return column + 1; }
    int periodOfRow(int row) const { return row + 1; }
    // Sets a cell's text; its colour follows the level words in it.
    void setCellText(int d, int p, const QString& text);
    QString cellText(int d, int p) const;
    // Greys the grid out with a line of text instead of the cells (empty: cells back).
    void setNotice(const QString& text);

    // Fills the context menu of cell (d, p); without it the four levels, which
    // emit levelChosen.
    std::function<void(QMenu& menu, int d, int p)> menuBuilder;
    // The menu a right click on (d, p) shows, built now (tests trigger its actions).
    QMenu* buildMenu(int d, int p);

signals:
    void cellClickedAt(int d, int p);
    void levelChosen(int d, int p, int level);

private:
    QString notice_;
};

}  // namespace karvela::conditions::ui
