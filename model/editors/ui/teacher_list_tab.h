// TeacherListTab: the page of the tab "4.教师": the teacher list (number with
// tick box, name, short name, short summary, and the preference column once the
// preference window is plugged in), under it the selected teacher's own
// assignments ("添任课", "删任课", "合班"/"取消合班", drag one onto another to
// combine), and on the right "剩余任课", whose entries are dragged onto a
// teacher (the periods asked in "节数") or given to the selected teacher all at
// once ("批量添加任课"). Every edit is one TeacherEditor operation on the undo
// stack both views share.
#pragma once

#include <QWidget>
#include <memory>

#include "ui_base/editor_tab.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace karvela::model::ui {

class TeacherWork;
class TeacherListModel;
class TeacherTableView;
class TeacherAssignmentsModel;
class RemainingModel;

class TeacherListTab : public QWidget, public ui_base::EditorTab {
    Q_OBJECT
public:
    TeacherListTab(std::shared_ptr<TeacherWork> work, QWidget* parent = nullptr);
    ~TeacherListTab() override;

    void enter() override;
    bool save() override;
    void leave() override;
    QString statusTip() const override;

    TeacherWork& work() { return *work_; }
    TeacherListModel* teacherModel() const { return teachers_; }
    TeacherAssignmentsModel* assignmentsModel() const { return assignments_; }
    RemainingModel* remainingModel() const { return remaining_; }
    void setReadOnly(bool readOnly) override;

    // The commands, as the buttons and drops run them (tests call them too).
    int currentRow() const;
    void selectRow(int row);
    void addTeacher();
    void deleteTeacher();
    void moveTeacher(int how);  // -2 top, -1 up, +1 down, +2 bottom
    void findTeacher();
    void batchAssign();
    void addAssignment();
    void deleteAssignment();
    void combineButton();
    void combine(int fromEntry, int ontoEntry);
    void assignDropped(int row, const QList<int>& cellKeys);
    void openPreferences(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyReadOnly();
    void teacherChanged();
    void syncAssignmentPanel();
    int currentEntry() const;

    std::shared_ptr<TeacherWork> work_;
    TeacherListModel* teachers_;
    TeacherAssignmentsModel* assignments_;
    RemainingModel* remaining_;
    TeacherTableView* lvTea_;
    QTableView* lvRenke_;
    QTableView* lvRemain_;
    QLabel* lblRenkeTitle_;
    QLineEdit* edtFind_;
    QPushButton* btnTeshu_;
    QPushButton* btnHeban_;
    QList<QWidget*> editing_;  // what a viewer cannot use
    int subscription_ = 0;
};

}  // namespace karvela::model::ui
