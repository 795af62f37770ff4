/*
 * Stacks an optional preset panel above a ConditionList in a vertical layout without margins; the
 * panel is reparented to this widget and replaced by deleting the previous one.
 * openConditionsWindow reloads the model first, refuses when classes, subjects or teachers are
 * missing, and otherwise shows a ConditionsPanel with a PresetPanel in a modal dialog.
 */
#include "conditions/ui/conditions_panel.h"

#include <QDialog>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "conditions/ui/condition_list.h"
#include "conditions/ui/preset_panel.h"
#include "model/editors/editor_save.h"
#include "model/school_model.h"
#include "session/session.h"

namespace karvela::conditions::ui {

ConditionsPanel::ConditionsPanel(session::Session& session, QWidget* parent) : QWidget(parent) {
    setObjectName("conditionsPanel");
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    list_ = new ConditionList(session, this);
    layout_->addWidget(list_, 1);
}

void ConditionsPanel::setPresetPanel(QWidget* panel) {
    // The previous panel is taken out of the layout and deleted, since setParent made this widget
    // its owner.
    if (preset_) {
        layout_->removeWidget(preset_);
        delete preset_;
    }
    preset_ = panel;
    if (panel) {
        panel->setParent(this);
        // Index 0 puts the panel above the list added in the constructor.
        layout_->insertWidget(0, panel);
        panel->show();
    }
}

void openConditionsWindow(session::Session& session, QWidget* parent) {
    // The names and ids the window shows come from the file as it is now.
    if (!showIfRefused(session.prompter(), model::reloadModel(*session.db(), session.model()))) return;
    const model::SchoolModel& m = session.model();
    if (m.MaxBanID < 1 || m.KemuOldNum < 1 || m.TeaOldNum < 1) {
        session.prompter().inform("提示", kNeedBasicData, Severity::Information);
        return;
    }
    QDialog window(parent);
    window.setObjectName("frmConditions");
    window.setWindowTitle("自定义条件");
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new ConditionsPanel(session, &window);
    panel->setPresetPanel(new PresetPanel(session));
    layout->addWidget(panel);
    window.resize(760, 640);
    // exec blocks; the stack dialog destroys the panel and its children when the function returns.
    window.exec();
}

}  // namespace karvela::conditions::ui
