/*
 * Overrides only Tab (MoveNext), and only once setTabColumns has named a name column; every other
 * cursor move is left to QTableView.
 */
#include "model/editors/ui/teacher_table_view.h"

namespace karvela::model::ui {

QModelIndex TeacherTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    if (cursorAction != MoveNext || !current.isValid() || nameColumn_ < 0)
        return QTableView::moveCursor(cursorAction, modifiers);
    const int last = shortNameColumn_ >= 0 ? shortNameColumn_ : nameColumn_;
    if (current.column() == nameColumn_ && shortNameColumn_ >= 0) return current.siblingAtColumn(shortNameColumn_);
    if (current.column() == last) {
        // With the name in column 1 and the short name in column 2, Tab at (3,1) gives (3,2), then
        // (4,1). On the last row the cursor stays where it is.
        const int next = current.row() + 1;
        if (next < model()->rowCount()) return model()->index(next, nameColumn_);
        return current;
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

}  // namespace karvela::model::ui
