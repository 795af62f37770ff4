// FrmYuPai2 "预设“尽量排、一定排、不排”": the preferences of many objects at once.
// Tab "科目预设" edits the subjects ticked in lvSelKe in the classes ticked in
// lvSelBan, tab "教师预设" the teachers ticked in lvSelTea; the grid shows the
// common level of the ticked objects or "设置不同". The dialog works on a
// PreferenceSet taken from the model when it opens; "保存(&S)" stores both
// tables in one transaction (savePreferences) and reloads the model.
#pragma once

#include <QDialog>
#include <vector>

#include "conditions/preferences.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace karvela::session {
class Session;
}

namespace karvela::conditions::ui {

class PreferenceGrid;

class FrmYuPai2 : public QDialog {
    Q_OBJECT
public:
    explicit FrmYuPai2(session::Session& session, QWidget* parent = nullptr);

    bool teacherTab() const;
    std::vector<int> checkedClasses() const;
    std::vector<int> checkedSubjects() const;
    std::vector<int> checkedTeachers() const;
    const PreferenceSet& working() const { return set_; }
    PreferenceGrid* grid() const { return grid_; }

    // A click on cell (d, p), as the grid reports it.
    void clickCell(int d, int p);
    // "所选…恢复为自动".
    void allAuto();
    // "查找(Enter)": the next teacher after the current one matching the box.
    void findTeacher();
    // "保存(&S)": true when stored (the dialog then closes).
    bool save();

private:
    QListWidget* checkList(const char* name);
    QToolButton* multiButton(const char* name, QListWidget* list, bool groups, bool teacherGroups);
    void pickOnly(QListWidget* list, QListWidgetItem* item);
    void refresh();
    void setLevel(int d, int p, int level);

    session::Session& session_;
    PreferenceSet set_;
    QTabWidget* pcSel_;
    QListWidget *lvSelBan_, *lvSelKe_, *lvSelTea_;
    QLineEdit* edtFind_;
    QLabel* lblSel_;
    QPushButton* btnAuto_;
    PreferenceGrid* grid_;
    Qt::CheckState pressedState_ = Qt::Unchecked;
};

}  // namespace karvela::conditions::ui
