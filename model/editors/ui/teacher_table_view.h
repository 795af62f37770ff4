// TeacherTableView: the teacher lists' table. Tab moves the cell editor from the
// name to the short name, and from there to the next row's name (from the name
// straight to the next row's name where there is no short-name column).
#pragma once

#include <QTableView>

namespace karvela::model::ui {

class TeacherTableView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

    void setTabColumns(int nameColumn, int shortNameColumn) {
        nameColumn_ = nameColumn;
        shortNameColumn_ = shortNameColumn;
    }

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    int nameColumn_ = -1;
    int shortNameColumn_ = -1;
};

}  // namespace karvela::model::ui
