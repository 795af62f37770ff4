#include "app/tabs.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "conditions/ui/condition_list.h"
#include "conditions/ui/conditions_panel.h"
#include "conditions/ui/preset_panel.h"
#include "conditions/ui/frm_yupai.h"
#include "conditions/ui/precheck_warning.h"
#include "conditions/ui/teshu_form.h"
#include "engine/ui/pai_tab.h"
#include "invigilation/ui/plan_list_window.h"
#include "import/ui/frm_excel_to_kb.h"
#include "model/editors/ui/class_tab.h"
#include "model/editors/ui/heban_dialog.h"
#include "model/editors/ui/room_dialog.h"
#include "model/editors/ui/subject_colour_dialog.h"
#include "model/editors/ui/groups_dialog.h"
#include "model/editors/ui/subject_tab.h"
#include "model/editors/ui/subject_weights_dialog.h"
#include "model/editors/ui/teacher_grid_tab.h"
#include "model/editors/ui/teacher_list_tab.h"
#include "model/editors/ui/teacher_work.h"
#include "model/editors/ui/week_tab.h"
#include "output/ui/frm_chn_info.h"
#include "output/ui/frm_out_work_num.h"
#include "output/ui/frm_pr_kb.h"
#include "output/ui/frm_pr_kb_all.h"
#include "session/session.h"
#include "timetable/ui/assignment_window.h"
#include "timetable/ui/master_grid.h"
#include "timetable/ui/master_window.h"
#include "timetable/ui/timetable_tab.h"
#include "versions/ui/frm_free_tea.h"
#include "versions/ui/frm_see_pos.h"
#include "versions/ui/frm_new_tmp_kb.h"

namespace karvela::app {

void installTabs(MainWindow& window) {
    // One line per tab: window.setEditorTab(ui_base::TabId::..., page, logic).
    auto* classes = new model::ui::ClassTab(window.session());
    window.setEditorTab(ui_base::TabId::Ban, classes, classes);
    auto* week = new model::ui::WeekTab(window.session(), window.ini());
    window.setEditorTab(ui_base::TabId::KeJie, week, week);
    auto* subjects = new model::ui::SubjectTab(window.session());
    window.setEditorTab(ui_base::TabId::Kemu, subjects, subjects);
    subjects->preferenceLauncher = [&window](model::SubjectEditor& editor, int row) {
        return conditions::ui::TeshuForm::launchForSubject(window.session(), editor, row, &window);
    };
    // A subject or teacher save stores preferences too: it says what they make impossible.
    const auto warnOfNewFindings = [&window](const std::function<bool()>& store) {
        return conditions::ui::saveWarningOfNewFindings(window.session(), store);
    };
    subjects->saveGuard = warnOfNewFindings;
    // "公共场室": from the home page, and from the subject grid's room chooser,
    // which takes the new room ids along.
    subjects->roomEditorLauncher = [&window]() -> std::optional<model::RoomRenumbering> {
        model::ui::RoomDialog dialog(window.session(), &window);
        dialog.exec();
        return dialog.renumbering();
    };
    window.setHomeEntry(HomeEntry::Rooms, [&window] {
        model::ui::RoomDialog dialog(window.session(), &window);
        dialog.exec();
    });
    // "多彩课表设置": from the home page until the print dialog opens it.
    window.setHomeEntry(HomeEntry::Colours, [&window] {
        model::ui::SubjectColourDialog dialog(window.session(), window.ini(), &window);
        dialog.exec();
    });
    // Step 4 has two views of one working state: the grid (entered by the step) and the list.
    auto teachers = std::make_shared<model::ui::TeacherWork>(window.session(), window.ini());
    teachers->showView = [&window](ui_base::TabId id) { window.switchTab(id); };
    teachers->preferenceLauncher = [&window](model::TeacherEditor& editor, int row) {
        return conditions::ui::TeshuForm::launchForTeacher(window.session(), editor, row, &window);
    };
    teachers->saveGuard = warnOfNewFindings;
    auto* teacherGrid = new model::ui::TeacherGridTab(teachers);
    window.setEditorTab(ui_base::TabId::Tea2, teacherGrid, teacherGrid);
    auto* teacherList = new model::ui::TeacherListTab(teachers);
    window.setEditorTab(ui_base::TabId::Tea, teacherList, teacherList);

    // "预排": the subject preferences seen from the slots.
    window.setHomeEntry(HomeEntry::PrePlacement,
                        [&window] { conditions::ui::FrmYuPai::open(window.session(), &window); });
    window.setHomeEntry(HomeEntry::Heban, [&window] {
        model::ui::HebanDialog dialog(window.session(), &window);
        dialog.exec();
    });
    // Step 5; its report's "打开课程表(&O)" leaves it for step 6 on the class view.
    auto* scheduling = new engine::ui::PaiTab(window.session(), window.ini());
    window.setEditorTab(ui_base::TabId::Pai, scheduling, scheduling);
    // The preset log and the custom condition list, in the tab's condition host;
    // both are read again each time the tab is entered.
    auto* conditionsPanel = new conditions::ui::ConditionsPanel(window.session());
    auto* presets = new conditions::ui::PresetPanel(window.session());
    conditionsPanel->setPresetPanel(presets);
    scheduling->conditionHost()->layout()->addWidget(conditionsPanel);
    scheduling->entered = [conditionsPanel, presets] {
        presets->reshowYupaiAtStartPai();
        conditionsPanel->conditionList()->reload();
    };
    // Step 6: the timetable views.
    auto* timetableTab = new timetable::ui::TimetableTab(window.session(), window.ini());
    window.setEditorTab(ui_base::TabId::Kb, timetableTab, timetableTab);
    scheduling->openTimetable = [&window, timetableTab] {
        window.actFormBackExecute();
        window.enterStep(6);
        if (window.visibleTab() != ui_base::TabId::Kb) return false;
        timetableTab->showFirstClass();
        return true;
    };
    // "总课程表" and "总任课表": pages beside the timetable tab over its working
    // state; saving and leaving are the timetable tab's.
    auto* master = new timetable::ui::MasterWindow(window.session(), window.ini());
    window.setEditorTab(ui_base::TabId::KbAll, master, master);
    auto* assignments = new timetable::ui::AssignmentWindow(window.session());
    window.setEditorTab(ui_base::TabId::RkAll, assignments, assignments);
    // "分布" of the three pages: the distribution of the working state.
    auto openDistribution = [&window] {
        const timetable::TimetableState* state = window.session().timetable();
        if (state && state->loaded()) versions::ui::showDistribution(window.session(), *state, &window);
    };
    timetableTab->openDistribution = openDistribution;
    auto showView = [&window, timetableTab, master, assignments, openDistribution](int selKB, int id) {
        if (selKB == timetable::ui::kDistributionView) {
            openDistribution();
        } else if (selKB == 3) {
            window.switchTab(ui_base::TabId::KbAll);
            master->showMaster();
        } else if (selKB == 4) {
            window.switchTab(ui_base::TabId::RkAll);
            assignments->showAssignments();
        } else {
            window.switchTab(ui_base::TabId::Kb);
            if (selKB == 2) timetableTab->showTeacher(id);
            else timetableTab->showClass(id);
        }
    };
    timetableTab->openMaster = [showView](int selKB) { showView(selKB, 0); };
    // "导出、打印课程表" and "调课通知" over the tab's working state.
    timetableTab->openPrint = [&window](std::vector<int> classes, std::vector<int> teachers, std::vector<int> rooms) {
        output::FrmPrKb dialog(window.session(), window.ini(), window.prompter(), &window);
        dialog.preselect(std::move(classes), std::move(teachers), std::move(rooms));
        dialog.openColours = [&window](QWidget* parent) {
            model::ui::SubjectColourDialog colours(window.session(), window.ini(), parent);
            colours.exec();
        };
        dialog.exec();
    };
    // "寻找教师代课" of an open substitution task: the free-teacher window in its
    // substitution mode over the task's working state, then the view redrawn.
    timetableTab->setFindSubstituteHook([&window, timetableTab] {
        timetable::TimetableState* state = window.session().timetable();
        if (!state || !state->loaded()) return;
        const timetable::TimetableView& view = timetableTab->view();
        versions::ui::ShownTimetable shown;
        shown.teacherView = view.kind == timetable::ViewKind::Teacher;
        shown.id = view.id;
        shown.options = timetableTab->viewOptions();
        if (!versions::ui::openSubstitution(*state, window.session(), &window, shown)) return;
        if (shown.teacherView) timetableTab->showTeacher(view.id);
        else timetableTab->showClass(view.id);
    });
    timetableTab->openChangeNotices = [&window, timetableTab] {
        const timetable::TimetableState* state = timetableTab->state();
        if (!state || !state->loaded()) return;
        output::ui::FrmChnInfo::open(window.session().model(), output::baseCellsOf(*state),
                                     output::workingCellsOf(*state), window.prompter(), &window);
    };
    // "导出打印" of the two master pages: the master export over the working state,
    // its defaults from the page it is opened from.
    auto openMasterPrint = [&window, master](output::MasterSource source) {
        const auto& m = window.session().model();
        for (int k = 1; k <= m.KemuOldNum; ++k)
            if (master->highlights().subject(k) != 0) source.highlightedSubjects.push_back(k);
        output::FrmPrKbAll dialog(window.session(), window.ini(), window.prompter(), &window);
        dialog.setSource(std::move(source));
        dialog.exec();
    };
    master->openPrint = [master, openMasterPrint] {
        const timetable::MasterOptions o = master->options();
        openMasterPrint({output::MasterKind::Classes, o.fullNames, o.showSubject, o.showTeacher, o.perClassTables, {}});
    };
    assignments->openPrint = [assignments, openMasterPrint] {
        const timetable::AssignmentOptions o = assignments->options();
        openMasterPrint({output::MasterKind::Teachers, true, o.showSubject, o.showClass, false, {}});
    };
    master->showView = assignments->showView = showView;
    master->saveTimetable = assignments->saveTimetable = [timetableTab] { return timetableTab->save(); };
    master->leaveTimetable = assignments->leaveTimetable = [timetableTab] { timetableTab->leave(); };
    // lblJdyz "设置...": the subject tab (step 3) holds "需要同级进度一致".
    scheduling->openJdyzSetting = [&window] {
        window.actFormBackExecute();
        window.enterStep(3);
    };
    // "自定义条件": the condition panel in a window until the scheduling tab hosts it.
    window.setHomeEntry(HomeEntry::CustomConditions,
                        [&window] { conditions::ui::openConditionsWindow(window.session(), &window); });
    // The groups of teachers and of subjects: one window, both kinds.
    for (auto [entry, kind] : {std::pair{HomeEntry::TeacherGroups, model::GroupKind::Teacher},
                               std::pair{HomeEntry::SubjectGroups, model::GroupKind::Subject}})
        window.setHomeEntry(entry, [&window, kind] {
            model::ui::GroupsDialog groups(window.session(), kind, &window);
            groups.exec();
        });
    // "空闲教师" and "分布情况": the free-teacher query (today's dated tasks
    // applied) and the distribution table of the permanent timetable.
    window.setHomeEntry(HomeEntry::FreeTeachers,
                        [&window] { versions::ui::openFreeTeacherQuery(window.session(), &window); });
    window.setHomeEntry(HomeEntry::Distribution,
                        [&window] { versions::ui::openDistribution(window.session(), &window); });
    // "临时课表": the task window; a task chosen there opens in the timetable tab,
    // and "退回" from it comes back to the window.
    auto openTasks = [&window] {
        window.session().view().KbOpenMode = 0;
        if (!versions::ui::FrmNewTmpKb::open(window.session(), &window)) return;
        window.temporaryTimetableOpen = true;
        window.enterStep(6);
        if (window.visibleTab() == ui_base::TabId::Kb) return;
        window.temporaryTimetableOpen = false;
        window.session().view().KbOpenMode = 0;
    };
    window.setHomeEntry(HomeEntry::TemporaryTimetables, openTasks);
    window.returnedHome = [&window, openTasks](ui_base::TabId left) {
        const bool timetable = left == ui_base::TabId::Kb || left == ui_base::TabId::KbAll || left == ui_base::TabId::RkAll;
        if (!timetable || window.session().view().KbOpenMode != 1) return;
        window.temporaryTimetableOpen = false;
        openTasks();
    };
    // "工作量统计": its "科目权重" opens the subjects' weight window.
    window.setHomeEntry(HomeEntry::Workload, [&window] {
        output::ui::FrmOutWorkNum::open(window.session(), &window, [&window](QWidget* parent) {
            if (!showIfRefused(window.prompter(), window.session().canModify())) return;
            model::ui::SubjectWeightsDialog dialog(*window.session().db(), window.prompter(), parent);
            dialog.exec();
        });
    });
    // "监考安排": the plan list; the plan window's spreadsheet hooks are set in `setup`.
    window.setHomeEntry(HomeEntry::Invigilation,
                        [&window] {
                            invigilation::ui::openInvigilation(window.session(), &window,
                                                               invigilation::ui::sheetDialogs(window.session()));
                        });
    // "导入课表": a filled master class timetable read back in (the home page is read again after it).
    window.setHomeEntry(HomeEntry::TimetableImport,
                        [&window] { karvela::import::ui::FrmExcelToKb::open(window.session(), &window); });
}

}  // namespace karvela::app
