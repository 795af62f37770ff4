// The small windows over a plan's inputs, each a dialog over one of the plain
// editors of invigilation/plan_editors: "设置考试科目" (exams of a grade),
// "选择试室" (rooms and the grade's needs), "设置该试室监考人数" (one room's
// count), "监考表规则" (the rules) and "选择科目" (the avoidance list). Each
// works on its editor's copy and writes into the plan only on its OK.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "invigilation/plan_editors.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace karvela {
class Prompter;
}

namespace karvela::invigilation::ui {

class ExamsDialog : public QDialog {
    Q_OBJECT
public:
    ExamsDialog(InvigilationPlan& plan, const model::SchoolModel& m, Prompter& prompter, int grade,
                QWidget* parent = nullptr);

    ExamsEditor& editor() { return editor_; }
    QComboBox* gradeBox() const { return cbbJi_; }
    QTreeWidget* list() const { return lv_; }
    // The context menu's commands for the subject of a row.
    void sameForWholeSchool(int subject);
    void copyTimes(int subject);
    void pasteTimes(int subject);
    // "确定(&O)": the checks, then the exams go into the plan.
    void accept() override;

private:
    void showGrade();
    void showRow(int subject);
    void rowSelected();
    void removePickers();

    InvigilationPlan& plan_;
    const model::SchoolModel& m_;
    Prompter& prompter_;
    ExamsEditor editor_;
    QComboBox* cbbJi_;
    QTreeWidget* lv_;
    QTreeWidgetItem* pickerRow_ = nullptr;
    bool filling_ = false;
};

class RoomsDialog : public QDialog {
    Q_OBJECT
public:
    RoomsDialog(InvigilationPlan& plan, Prompter& prompter, int grade, QWidget* parent = nullptr);

    RoomsEditor& editor() { return editor_; }
    QTableWidget* table() const { return table_; }
    QLabel* helpPanel() const { return help_; }
    // "添加(&A)" and "删除(&D)" (the latter asks when another grade uses the room).
    void addRoom();
    void deleteRoom();
    // "导入试室...": the rooms of a sheet chosen in "从EXCEL或WPS表格导入试室",
    // appended with this grade's count.
    void importRooms();
    // Called with the grade list's room text after every change.
    std::function<void(const std::string&)> roomsTextChanged;
    void accept() override;

private:
    void fill();

    InvigilationPlan& plan_;
    Prompter& prompter_;
    RoomsEditor editor_;
    QTableWidget* table_;
    QLabel* help_;
    bool filling_ = false;
};

class NeedDialog : public QDialog {
    Q_OBJECT
public:
    NeedDialog(int current, QWidget* parent = nullptr);
    int value() const;
    QSpinBox* box() const { return box_; }
    QLabel* hint() const { return hint_; }

private:
    void showValue();
    QSpinBox* box_;
    QLabel* hint_;
};

class AvoidanceDialog : public QDialog {
    Q_OBJECT
public:
    AvoidanceDialog(InvigilationPlan& plan, const model::SchoolModel& m, QWidget* parent = nullptr);
    QTreeWidget* list() const { return lv_; }
    void find();
    void accept() override;

private:
    InvigilationPlan& plan_;
    const model::SchoolModel& m_;
    AvoidanceList ticks_;
    QTreeWidget* lv_;
    QLineEdit* edtFind_;
};

class RulesDialog : public QDialog {
    Q_OBJECT
public:
    RulesDialog(InvigilationPlan& plan, const model::SchoolModel& m, QWidget* parent = nullptr);

    QButtonGroup* avoidance() const { return group_; }
    QCheckBox* rule(int n) const { return ticks_[n]; }
    // "恢复默认值".
    void restoreDefaults();
    // "选择...": value 4 and the avoidance list, stored at its own OK.
    void chooseSubjects();
    // Called when the avoidance list was stored (the plan changed).
    std::function<void()> avoidanceStored;
    void accept() override;

private:
    void showRules();

    InvigilationPlan& plan_;
    const model::SchoolModel& m_;
    RulesEditor editor_;
    QButtonGroup* group_;
    QCheckBox* ticks_[9] = {};
};

}  // namespace karvela::invigilation::ui
