// TeacherListWindow: the window "教师名单" of the assignment grid: the teachers
// with their numbers and tick boxes ("序号<双击>"), names edited in place and
// their assignments ("  已任课  >>>"); teachers are added, deleted and found
// here, ticked by group ("选择"组名"的成员", "全选", "不选"), and a double click
// on a number chooses the teacher for the grid's current cell (chooseRequested).
// It shows the same TeacherEditor as the tabs; it is not modal.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace karvela::model::ui {

class TeacherWork;
class TeacherListModel;
class TeacherTableView;

class TeacherListWindow : public QDialog {
    Q_OBJECT
public:
    TeacherListWindow(TeacherWork& work, QWidget* parent = nullptr);
    ~TeacherListWindow() override;

    TeacherTableView* table() const { return lvTea2_; }
    TeacherListModel* model() const { return model_; }
    // Selects row `row` and scrolls to it.
    void selectRow(int row);
    int currentRow() const;
    void applyReadOnly();

    void addTeacher();
    void deleteTeacher();
    void findNext();
    void showGroupMenu();

signals:
    void chooseRequested(int row);

private:
    TeacherWork& work_;
    TeacherListModel* model_;
    TeacherTableView* lvTea2_;
    QLineEdit* edtFind_;
    QPushButton* btnAdd_;
    QPushButton* btnDel_;
};

}  // namespace karvela::model::ui
