// TeacherPicker: the small teacher menu a click on a grid cell opens: a find box
// (name or pinyin initials), the teachers (optionally with their assignments),
// and below them the cell's commands, which the tab adds. Choosing a teacher
// emits chosen(row) and closes the menu.
#pragma once

#include <QMenu>

class QLineEdit;
class QListWidget;

namespace karvela::model {
class TeacherEditor;
}

namespace karvela::model::ui {

class TeacherPicker : public QMenu {
    Q_OBJECT
public:
    TeacherPicker(const TeacherEditor& editor, bool showAssignments, QWidget* parent = nullptr);

    QLineEdit* findBox() const { return edtSelTea_; }
    QListWidget* list() const { return lstSelTea_; }
    // Shows only the teachers whose name or initials contain `typed`.
    void filter(const QString& typed);

signals:
    void chosen(int row);

private:
    void choose(int row);

    const TeacherEditor& editor_;
    QLineEdit* edtSelTea_;
    QListWidget* lstSelTea_;
};

}  // namespace karvela::model::ui
