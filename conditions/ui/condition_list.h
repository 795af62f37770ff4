// ConditionList: the list "自定义条件" (lvPaiItm) of the stored custom conditions
// with "添加", "编辑" and "删除"; "编辑" and "删除" (and their menu items) are
// enabled while an entry is selected. Every change goes through ConditionEditor
// and the list is rebuilt from the file afterwards.
#pragma once

#include <QWidget>
#include <functional>

#include "conditions/condition_editor.h"

class QPushButton;
class QTreeWidget;
class QAction;

namespace karvela::session {
class Session;
}

namespace karvela::conditions::ui {

class FrmPaiOpt;

class ConditionList : public QWidget {
    Q_OBJECT
public:
    explicit ConditionList(session::Session& session, QWidget* parent = nullptr);

    // Rebuilds the list from the file (actLoadPaiDataExecute).
    void reload();
    // The keys of the entries in list order.
    std::vector<std::string> keys() const;

    // "添加" (btnAddOptClick), "编辑" (LoadPaiOpt), "删除" (btnDelOptClick).
    void addCondition();
    void editCondition();
    void deleteConditions();

    // Runs the dialog modally; tests may drive it before it is shown.
    std::function<void(FrmPaiOpt&)> beforeDialog;

signals:
    // A condition was added, changed or deleted.
    void conditionsChanged();

private:
    void updateButtons();
    void runDialog(const ConditionForm& form);

    session::Session& session_;
    QTreeWidget* lvPaiItm_ = nullptr;
    QPushButton *btnAdd_ = nullptr, *btnEdit_ = nullptr, *btnDel_ = nullptr;
    QAction *mniEdit_ = nullptr, *mniDel_ = nullptr;
    bool dialogOpen_ = false;
};

}  // namespace karvela::conditions::ui
