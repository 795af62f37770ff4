// teshuForm: the preference grid behind "设置..." of the subject tab and of the
// teacher tab. It edits a draft of the tab's rows (TeshuDraft); "确定(&O)" hands
// the draft back to the tab's working state, which its own save stores;
// "取消(&C)" drops it. Subjects: the tree "针对范围设置" chooses the classes a click
// applies to, cells whose classes differ read "各班不同". Teachers: a click applies
// to every ticked teacher (the shown one when none is ticked), cells that differ
// read "设置不同". The arrows step to the previous and next subject or teacher.
#pragma once

#include <QDialog>
#include <vector>

#include "conditions/teshu_draft.h"
#include "model/editors/subject_editor.h"
#include "model/editors/teacher_editor.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace karvela::session {
class Session;
}

namespace karvela::conditions::ui {

class PreferenceGrid;

class TeshuForm : public QDialog {
    Q_OBJECT
public:
    TeshuForm(const model::SchoolModel& m, model::SubjectEditor& subjects, int row, QWidget* parent = nullptr);
    TeshuForm(const model::SchoolModel& m, model::TeacherEditor& teachers, int row, QWidget* parent = nullptr);

    // "确定(&O)": hands the draft to the editor; true when any level changed.
    bool apply();
    bool changed() const { return changed_; }

    // The shown subject or teacher row, and the classes the tree chose.
    int shownRow() const { return row_; }
    void showRow(int row);
    void chooseScope(int scope);  // 0 全校, -g a grade, b a class
    PreferenceGrid* grid() const { return grid_; }

    // Opens the window for the launchers of the two tabs: viewers get the
    // refusal, otherwise the window runs and the result is apply()'s.
    static bool launchForSubject(session::Session& s, model::SubjectEditor& e, int row, QWidget* parent);
    static bool launchForTeacher(session::Session& s, model::TeacherEditor& e, int row, QWidget* parent);

private:
    void build();
    void take(int row);
    std::vector<int> objects() const;
    std::vector<int> units() const;
    void refresh();
    void clicked(int d, int p);
    void setLevel(int d, int p, int level);

    const model::SchoolModel& m_;
    model::SubjectEditor* subjects_ = nullptr;
    model::TeacherEditor* teachers_ = nullptr;
    int launchRow_, row_;
    std::vector<int> scopeClasses_;
    TeshuDraft draft_;
    bool changed_ = false;
    QTreeWidget* tree_ = nullptr;
    QLabel* lblName_ = nullptr;
    QPushButton *btnPrev_ = nullptr, *btnNext_ = nullptr;
    PreferenceGrid* grid_ = nullptr;
};

}  // namespace karvela::conditions::ui
