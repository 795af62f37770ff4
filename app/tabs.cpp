#include "app/tabs.h"

#include "app/main_window.h"
#include "model/editors/ui/class_tab.h"
#include "model/editors/ui/subject_tab.h"
#include "model/editors/ui/week_tab.h"

namespace karvela::app {

void installTabs(MainWindow& window) {
    // One line per tab: window.setEditorTab(ui_base::TabId::..., page, logic).
    auto* classes = new model::ui::ClassTab(window.session());
    window.setEditorTab(ui_base::TabId::Ban, classes, classes);
    auto* week = new model::ui::WeekTab(window.session(), window.ini());
    window.setEditorTab(ui_base::TabId::KeJie, week, week);
    auto* subjects = new model::ui::SubjectTab(window.session());
    window.setEditorTab(ui_base::TabId::Kemu, subjects, subjects);
}

}  // namespace karvela::app
