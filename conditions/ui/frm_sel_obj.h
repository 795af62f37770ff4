// FrmSelObj ("选择对象"): picks the objects of a counting rule: subjects in the
// whole school or in some classes (tab "科目"), or teachers (tab "教师"), with a
// teacher search and "多选◢" menus of the subject and teacher groups. "确定"
// accepts only a complete choice; the refusals are the core's (pickedObjects).
#pragma once

#include <QDialog>

#include "conditions/condition_editor.h"
#include "engine/pai_page.h"

class QListWidget;
class QLineEdit;
class QMenu;
class QTabWidget;
class QPushButton;

namespace karvela::session {
class Session;
}

namespace karvela::conditions::ui {

class FrmSelObj : public QDialog {
    Q_OBJECT
public:
    // Opens on the tab of `current` (teachers when it names teachers) with its
    // objects checked; with nothing picked yet every class is checked.
    FrmSelObj(session::Session& session, const RuleObjects& current, QWidget* parent = nullptr);

    // The objects chosen by "确定".
    const RuleObjects& objects() const { return objects_; }

    // Finds the next teacher after the current one whose name or initials match the box.
    void findTeacher();

private:
    void fillGroupMenu(QMenu* menu, bool teachers);
    void checkOnly(QListWidget* list, const std::vector<int>& ids);
    void showClassChecks();
    void accept() override;

    session::Session& session_;
    RuleObjects objects_;
    engine::ClassChoice classes_;
    std::vector<int> classIds_;
    QTabWidget* tabs_ = nullptr;
    QListWidget* lvSelBan_ = nullptr;
    QListWidget* lvSelKe_ = nullptr;
    QListWidget* lvSelTea_ = nullptr;
    QLineEdit* edtFind_ = nullptr;
};

}  // namespace karvela::conditions::ui
