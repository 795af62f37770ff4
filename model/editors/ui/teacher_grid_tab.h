// TeacherGridTab: the page of the tab "4.教师2", where step 4 begins: the
// assignment grid, classes by subjects. A click on a cell opens the small
// teacher menu (find box, teachers, and the cell's commands: copy mode, "修改任课
// 节数", clearing the cell, "教师名单"); choosing a teacher runs the selection
// rule. In copy mode ("（点击鼠标左键粘贴，右键取消）") every left click assigns the
// copied teacher. "显示节数" is kept in the settings file ("RkGd2"/"ShowJie").
// Every edit is one TeacherEditor operation on the undo stack both views share.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "ui_base/editor_tab.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace karvela::model::ui {

class TeacherWork;
class TeacherGridModel;
class TeacherListWindow;

class TeacherGridTab : public QWidget, public ui_base::EditorTab {
    Q_OBJECT
public:
    TeacherGridTab(std::shared_ptr<TeacherWork> work, QWidget* parent = nullptr);
    ~TeacherGridTab() override;

    void enter() override;
    bool save() override;
    void leave() override;
    QString statusTip() const override;

    TeacherWork& work() { return *work_; }
    TeacherGridModel* gridModel() const { return model_; }
    QTableView* grid() const { return sgRenke_; }
    // The teacher window, created on first use.
    TeacherListWindow* teacherWindow();
    void setReadOnly(bool readOnly) override;

    // The commands, as clicks and menus run them (tests call them too).
    // A click on the cell: copy mode pastes, otherwise the teacher menu opens.
    void cellClicked(const QModelIndex& index);
    // Teacher row `row` on the cell: the selection rule, one step.
    void chooseTeacher(int row, int banid, int kemuid);
    void startCopy(int banid, int kemuid);
    void cancelCopy();
    bool copying() const { return copyTeacher_ != 0; }
    void openSplit(int banid, int kemuid);
    void clearCell(int banid, int kemuid);
    void openTeacherWindow();
    void setShowPeriods(bool show);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyReadOnly();
    void showSummaryOf(int teaid);
    void layoutGrid();

    std::shared_ptr<TeacherWork> work_;
    TeacherGridModel* model_;
    QTableView* sgRenke_;
    QCheckBox* chkShowJie_;
    QLabel* lblCopy_;
    QLabel* lblTeaSum_;
    QPushButton* btnTeaList_;
    QPushButton* btnExcelToTea_ = nullptr;
    QPointer<TeacherListWindow> window_;
    int copyTeacher_ = 0;     // the teacher id copy mode pastes, 0 none
    int summaryTeacher_ = 0;  // the teacher id lblTeaSum shows
    int subscription_ = 0;
};

}  // namespace karvela::model::ui
