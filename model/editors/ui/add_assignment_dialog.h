// AddAssignmentDialog: "添任课" of the teacher list: a class, a subject and the
// periods for the selected teacher. "确定" hands them to
// TeacherEditor::addAssignment; a refusal is shown and the window stays open.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace karvela {
class Prompter;
}
namespace karvela::model {
class TeacherEditor;
}

namespace karvela::model::ui {

class AddAssignmentDialog : public QDialog {
    Q_OBJECT
public:
    AddAssignmentDialog(TeacherEditor& editor, Prompter& prompter, int row, QWidget* parent = nullptr);

    QComboBox* classes() const { return cbbBan_; }
    QComboBox* subjects() const { return cbbKe_; }
    QLineEdit* periods() const { return edtJieshu_; }

private:
    void proposePeriods();
    void tryAccept();

    TeacherEditor& editor_;
    Prompter& prompter_;
    int row_;
    QComboBox* cbbBan_;
    QComboBox* cbbKe_;
    QLineEdit* edtJieshu_;
};

}  // namespace karvela::model::ui
