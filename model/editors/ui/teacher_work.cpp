/*
 * Implements the shared state behind both step-4 views: one TeacherEditor loaded from the
 * session's database and model, one undo stack filled by push, a read-only flag, and per-view
 * leave hooks. Commands that change data first check the session's canModify or the read-only
 * flag, then run the editor operation, then push a named undo step. Saves, imports and exports
 * report through the session's prompter. enter must run before the views use the editor, because
 * it loads the editor and resets the undo stack and the read-only state.
 */
#include "model/editors/ui/teacher_work.h"

#include <QMenu>
#include <QPushButton>
#include <ctime>
#include <QUndoStack>

#include "model/editors/ui/editor_command.h"
#include "model/editors/ui/save_outcome.h"
#include "output/data_exports.h"
#include "output/workload_sheets.h"
#include "ui_base/workbook_save.h"
#include "common/prompter.h"
#include "import/basic_import.h"
#include "import/basic_templates.h"
#include "spreadsheet/workbook.h"
#include "model/editors/ui/excel_import_dialog.h"
#include "session/session.h"
#include "store/database.h"

namespace karvela::model::ui {

TeacherWork::TeacherWork(session::Session& session, ui_base::IniSettings& ini)
    : session_(session), ini_(ini), editor_(session.prompter()), undoStack_(std::make_unique<QUndoStack>()) {
    undoStack_->setObjectName("undoTea");
    editor_.onModified = [this] { session_.markDirty(); };
}

TeacherWork::~TeacherWork() = default;

void TeacherWork::enter() {
    // A failing load is reported rather than rethrown, and loaded_ tells the views whether the
    // editor holds data. The undo stack is cleared in either case, so no step from an earlier
    // visit can be undone.
    try {
        editor_.load(*session_.db(), session_.model());
        loaded_ = true;
    } catch (const std::exception& e) {
        loaded_ = false;
        session_.prompter().inform("提示", e.what(), Severity::Error);
    }
    undoStack_->clear();
    setReadOnly(!session_.canModify().isOk());
}

// Hooks are keyed by the view's address. Registering again replaces that view's hook, and an empty
// function removes it.
void TeacherWork::setLeaveHook(const void* view, std::function<void()> hook) {
    if (hook)
        leaveHooks_[view] = std::move(hook);
    else
        leaveHooks_.erase(view);
}

void TeacherWork::leave() {
    // Runs every registered hook, in the map's key order.
    for (auto& [view, hook] : leaveHooks_) hook();
}

bool TeacherWork::save() {
    // The save is refused before anything is stored when the session cannot be modified. store
    // performs the editor's save and shows its outcome; when saveGuard is set, it decides whether
    // to call store. The undo stack is cleared only after a successful save.
    if (!showIfRefused(session_.prompter(), session_.canModify())) return false;
    const auto store = [&] {
        return showSaveOutcome(session_.prompter(), editor_.btnSaveTeaClick(*session_.db(), session_.model()));
    };
    const bool saved = saveGuard ? saveGuard(store) : store();
    if (saved) undoStack_->clear();
    return saved;
}

void TeacherWork::push(const QString& text) { pushEdit(undoStack_.get(), editor_, text); }

void TeacherWork::writeAssignmentTemplate() {
    // Class and subject numbers start at 1, so a class count of 3 fetches className(1) through
    // className(3).
    std::vector<std::string> classes, subjects;
    for (int b = 1; b <= editor_.classCount(); ++b) classes.push_back(editor_.className(b));
    for (int k = 1; k <= editor_.subjectCount(); ++k) subjects.push_back(editor_.subjectName(k));
    spreadsheet::Workbook book;
    imports::fillAssignmentTemplate(book, classes, subjects);
    saveTemplate(session_.prompter(), book, imports::kAssignmentTemplateName, imports::kAssignmentTemplateFailed);
}

void TeacherWork::importAssignments(QWidget* parent) {
    Prompter& prompter = session_.prompter();
    if (!showIfRefused(prompter, session_.canModify())) return;
    const auto file =
        askImportFile(ExcelImportKind::Assignments, prompter, [this] { writeAssignmentTemplate(); }, parent);
    if (!file) return;
    // Cancel is the default answer here. The teacher-name import instead defaults to Ok and asks
    // only when teachers already exist.
    if (prompter.ask(imports::kAssignmentQuestionTitle, imports::kAssignmentQuestion, {Button::Ok, Button::Cancel},
                     Button::Cancel) != Button::Ok)
        return;
    const auto sheet = readSheetOrTell(prompter, *file);
    if (!sheet) return;
    auto report = imports::importAssignments(editor_, *sheet);
    // The undo step is pushed before the report is checked, so it is recorded whether the report
    // is a success or a refusal.
    push("导入任课");
    if (!report) {
        showIfRefused(prompter, report.refusal());
        return;
    }
    prompter.inform("提示", report->message, Severity::Information);
}

void TeacherWork::importTeacherNames(QWidget* parent) {
    Prompter& prompter = session_.prompter();
    if (!showIfRefused(prompter, session_.canModify())) return;
    const auto file = askImportFile(ExcelImportKind::TeacherNames, prompter, {}, parent);
    if (!file) return;
    if (editor_.rowCount() > 0 &&
        prompter.ask("提示", imports::kTeacherQuestion, {Button::Ok, Button::Cancel}, Button::Ok) != Button::Ok)
        return;
    const auto sheet = readSheetOrTell(prompter, *file);
    if (!sheet) return;
    auto report = imports::importTeacherNames(editor_, *sheet);
    push("导入教师姓名");
    if (!report) {
        showIfRefused(prompter, report.refusal());
        return;
    }
    prompter.inform("提示", report->message, Severity::Information);
}

QMenu* TeacherWork::importMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("pmExcelToTea");
    // Both actions use parent as their context object. The menu is also parented to parent and is
    // returned to the caller.
    menu->addAction("导入教师任课信息", parent, [this, parent] { importAssignments(parent); });
    menu->addAction("只导入教师姓名 (添加)", parent, [this, parent] { importTeacherNames(parent); });
    return menu;
}

void TeacherWork::fillShortNames(int choice) {
    // Read-only mode returns before any change. A choice outside 0..6 also returns, without
    // pushing an undo step.
    if (readOnly_) return;
    switch (choice) {
        case 0: editor_.fillShortNames(TeacherShortName::WithoutSurname); break;
        case 1: editor_.fillShortNames(TeacherShortName::FirstChar); break;
        case 2: editor_.fillShortNames(TeacherShortName::LastChar); break;
        case 3: editor_.fillShortNames(TeacherShortName::Number); break;
        case 4: editor_.fillShortNames(TeacherShortName::FullName); break;
        case 5: editor_.undoShortNames(); break;
        case 6: editor_.clearShortNames(); break;
        default: return;
    }
    push("教师简称");
}

void TeacherWork::showShortNameMenu(QWidget* parent, const QPoint& globalPos) {
    QMenu menu(parent);
    menu.setObjectName("pmTeaName2");
    const char* const fills[] = {"=不含姓氏的名字", "=姓名首字", "=姓名末字", "=序号", "=姓名全称", "撤消", "清除"};
    for (int i = 0; i < 7; ++i) {
        // Indices 0..6 match fillShortNames' choices. The separator sets undo and clear apart from
        // the fills, and every action is disabled in read-only mode.
        if (i == 5) menu.addSeparator();
        menu.addAction(fills[i], parent, [this, i] { fillShortNames(i); })->setEnabled(!readOnly_);
    }
    menu.exec(globalPos);
}

void TeacherWork::exportData(DataExport what) {
    // The defaults describe the Assignments export. Statistic swaps the prefix and the fill
    // function but keeps the weekly failure text, while Division swaps all three.
    const char* prefix = output::kAssignmentsPrefix;
    std::string failure = output::kWeeklySheetFailed;
    void (*fill)(spreadsheet::Workbook&, const output::AssignmentTable&) = output::fillAssignmentsSheet;
    if (what == DataExport::Statistic) {
        prefix = output::kAssignmentStatsPrefix;
        fill = output::fillAssignmentStatSheet;
    } else if (what == DataExport::Division) {
        prefix = output::kDivisionPrefix;
        failure = output::kDivisionSheetFailed;
        fill = output::fillDivisionSheet;
    }
    // The file name carries the current time. The table is built from the editor inside the
    // callback, so it reflects whatever the editor holds at that moment.
    ui_base::exportWorkbook(
        session_.prompter(), output::datedFileName(prefix, std::time(nullptr)),
        [&](spreadsheet::Workbook& book) { fill(book, output::AssignmentTable::fromEditor(editor_)); },
        output::withSupportContact(failure), output::kCannotSaveExcel);
}

QPushButton* TeacherWork::exportButton(QWidget* parent, const QString& text, const char* objectName) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // The menu is parented to the button. Each action captures which export it starts and gets its
    // own object name.
    auto* menu = new QMenu(button);
    menu->setObjectName("pmTeaToExcel");
    struct Item {
        const char* text;
        const char* name;
        DataExport what;
    };
    for (const Item& item : {Item{"任课数据（可用于导入）", "mniRenkeToExcel", DataExport::Assignments},
                             Item{"任课统计表格", "mniRenkeStat", DataExport::Statistic},
                             Item{"教师任课分工表", "mniRkFenGong", DataExport::Division}}) {
        QAction* action = menu->addAction(item.text, parent, [this, w = item.what] { exportData(w); });
        action->setObjectName(item.name);
    }
    button->setMenu(menu);
    return button;
}

}  // namespace karvela::model::ui
