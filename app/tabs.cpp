#include "app/tabs.h"

#include <memory>
#include <utility>

#include "app/main_window.h"
#include "model/editors/ui/class_tab.h"
#include "model/editors/ui/groups_dialog.h"
#include "model/editors/ui/subject_tab.h"
#include "model/editors/ui/teacher_grid_tab.h"
#include "model/editors/ui/teacher_list_tab.h"
#include "model/editors/ui/teacher_work.h"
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
    // Step 4 has two views of one working state: the grid (entered by the step) and the list.
    auto teachers = std::make_shared<model::ui::TeacherWork>(window.session(), window.ini());
    teachers->showView = [&window](ui_base::TabId id) { window.switchTab(id); };
    auto* teacherGrid = new model::ui::TeacherGridTab(teachers);
    window.setEditorTab(ui_base::TabId::Tea2, teacherGrid, teacherGrid);
    auto* teacherList = new model::ui::TeacherListTab(teachers);
    window.setEditorTab(ui_base::TabId::Tea, teacherList, teacherList);

    // The groups of teachers and of subjects: one window, both kinds.
    for (auto [entry, kind] : {std::pair{HomeEntry::TeacherGroups, model::GroupKind::Teacher},
                               std::pair{HomeEntry::SubjectGroups, model::GroupKind::Subject}})
        window.setHomeEntry(entry, [&window, kind] {
            model::ui::GroupsDialog groups(window.session(), kind, &window);
            groups.exec();
        });
}

}  // namespace karvela::app
