/*
 * Runs the master timetable re-import dialog. open() refuses users who cannot modify, builds a
 * MasterTimetableImport from the session database, and shows the modal dialog only when the school
 * has classes and periods. Choosing a file reads its first sheet and runs check() on the import
 * object. The unmatched classes, new subjects, new teachers and problems then go into the lists
 * and the error box, and the OK button follows clean(). Importing calls commit() with a stage
 * callback, reloads the school and closes the dialog. The template button exports the master sheet
 * in template mode from freshly loaded lessons.
 */
#include "import/ui/frm_excel_to_kb.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "model/school_loader.h"
#include "output/change_notices.h"
#include "output/master_export.h"
#include "output/workload_sheets.h"
#include "session/session.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"
#include "timetable/timetable_state.h"
#include "ui_base/app_paths.h"
#include "ui_base/desktop.h"
#include "ui_base/workbook_save.h"

namespace karvela::import::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kOpenTitle = "选择Excel总课表";
constexpr const char* kSheetFilter = "excel表格 (*.xls *.xlsx)";

// Puts the caption in row 0 and the list in row 1 of the given grid column, so the four lists line
// up side by side as titled columns.
QListWidget* listWithTitle(QWidget* parent, QGridLayout* grid, int column, const char* title, const char* name) {
    auto* label = new QLabel(QString::fromUtf8(title), parent);
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    grid->addWidget(label, 0, column);
    grid->addWidget(list, 1, column);
    return list;
}

// Clears first, so a new check replaces the earlier entries instead of appending to them.
void fill(QListWidget* list, const std::vector<std::string>& items) {
    list->clear();
    for (const auto& s : items) list->addItem(q(s));
}

}  // namespace

// The order matters: the permission check comes first, then construction, which may throw while
// reading the database and is reported as an error without a dialog, then the basics check.
// `imported` runs only when the dialog recorded a written import.
void FrmExcelToKb::open(session::Session& session, QWidget* parent, const std::function<void()>& imported) {
    Prompter& prompter = session.prompter();
    if (!showIfRefused(prompter, session.canModify())) return;
    std::unique_ptr<MasterTimetableImport> master;
    try {
        master = std::make_unique<MasterTimetableImport>(*session.db());
    } catch (const std::exception& e) {
        prompter.inform("提示", e.what(), Severity::Error);
        return;
    }
    if (!master->hasBasics()) {
        prompter.inform("提示", kMasterImportNeedsBasics, Severity::Warning);
        return;
    }
    // The dialog takes ownership of the import object, so its working data lives exactly as long
    // as the modal run.
    FrmExcelToKb dialog(session, std::move(master), parent);
    dialog.exec();
    if (dialog.imported() && imported) imported();
}

FrmExcelToKb::FrmExcelToKb(session::Session& session, std::unique_ptr<MasterTimetableImport> master, QWidget* parent)
    : QDialog(parent), session_(session), master_(std::move(master)) {
    setObjectName("FrmExcelToKb");
    setWindowTitle(q(kMasterImportCaption));
    auto* layout = new QVBoxLayout(this);

    auto* warning = new QLabel(q(kMasterImportWarning), this);
    warning->setObjectName("lblWarning");
    warning->setWordWrap(true);
    warning->setStyleSheet("color: #c00000; font-weight: bold;");
    layout->addWidget(warning);

    auto* buttons = new QHBoxLayout;
    btnOpen_ = new QPushButton(QString::fromUtf8(kOpenTitle), this);
    btnOpen_->setObjectName("btnOpen");
    btnOk_ = new QPushButton("确认导入！", this);
    btnOk_->setObjectName("btnOk");
    btnOk_->setEnabled(false);
    btnModel_ = new QPushButton("示例表模", this);
    btnModel_->setObjectName("btnModel");
    btnClose_ = new QPushButton("退出", this);
    btnClose_->setObjectName("btnClose");
    for (QPushButton* b : {btnOpen_, btnOk_, btnModel_}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose_);
    layout->addLayout(buttons);

    lblFile_ = new QLabel(this);
    lblFile_->setObjectName("lblFile");
    layout->addWidget(lblFile_);

    auto* grid = new QGridLayout;
    lvBan_ = listWithTitle(this, grid, 0, "原有班级", "lvBan");
    lvNoBan_ = listWithTitle(this, grid, 1, "未能对应导入的班级", "lvNoBan");
    lvKemu_ = listWithTitle(this, grid, 2, "导入后将会新增的科目", "lvKemu");
    lvTea_ = listWithTitle(this, grid, 3, "导入后将会新增的教师", "lvTea");
    layout->addLayout(grid, 3);

    layout->addWidget(new QLabel("错误信息：", this));
    memErr_ = new QPlainTextEdit(this);
    memErr_->setObjectName("memErr");
    memErr_->setReadOnly(true);
    layout->addWidget(memErr_, 2);

    lblStage_ = new QLabel(this);
    lblStage_->setObjectName("lblStage");
    layout->addWidget(lblStage_);

    const model::SchoolModel& m = master_->school();
    // BanName is indexed from 1, so the existing classes are listed in id order 1..MaxBanID. Slot
    // 0 is never shown.
    for (int b = 1; b <= m.MaxBanID; ++b) lvBan_->addItem(q(m.BanName[static_cast<std::size_t>(b)]));

    connect(btnOpen_, &QPushButton::clicked, this, [this] {
        // openSheet() returns false only when the duplicate-teacher question is answered No, and
        // that closes the whole dialog.
        if (!openSheet()) reject();
    });
    connect(btnOk_, &QPushButton::clicked, this, [this] { importSheet(); });
    connect(btnModel_, &QPushButton::clicked, this, [this] { writeTemplate(); });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    // F1: how the sheet must look.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] {
        const QString page = ui_base::AppPaths::helpDir() + "/master-import.html";
        if (!QFileInfo::exists(page)) {
            session_.prompter().inform("提示", "此页面暂无帮助说明。");
            return;
        }
        ui_base::openUrl(QUrl::fromLocalFile(page));
    });
    resize(900, 600);
}

FrmExcelToKb::~FrmExcelToKb() = default;

// The duplicate-name question is asked again before every file choice. A cancelled file chooser
// leaves the previous check and its lists as they were and still returns true.
bool FrmExcelToKb::openSheet() {
    Prompter& prompter = session_.prompter();
    if (master_->hasDuplicateTeachers() && !prompter.askYesNo("提示", kDuplicateTeachersQuestion)) return false;
    auto chosen = prompter.chooseFile(kOpenTitle, kSheetFilter, false, "");
    if (chosen) checkFile(q(*chosen));
    return true;
}

void FrmExcelToKb::checkFile(const QString& path) {
    // OK is disabled first, so an unreadable file cannot leave the button enabled from an earlier
    // clean check. The read failure path empties the three result lists but keeps the
    // existing-class list.
    btnOk_->setEnabled(false);
    lblStage_->clear();
    lblFile_->setText(path);
    auto sheet = spreadsheet::readFirstSheet(path.toStdString());
    if (!sheet) {
        fill(lvNoBan_, {});
        fill(lvKemu_, {});
        fill(lvTea_, {});
        memErr_->setPlainText(q(std::string("　　") + kUnreadableSheet));
        session_.prompter().inform("提示", std::string(kUnreadableSheet) + "\n" + sheet.message(), Severity::Warning);
        return;
    }
    // check() replaces any earlier working data before the outcome is shown.
    master_->check(*sheet);
    showOutcome();
    const auto& problems = master_->problems();
    // The format problem is found by its exact text among the problems, and it also gets a warning
    // box on top of the error list.
    if (std::find(problems.begin(), problems.end(), std::string(kBadFormatProblem)) != problems.end())
        session_.prompter().inform("提示", kBadSheetFormat, Severity::Warning);
}

void FrmExcelToKb::showOutcome() {
    fill(lvNoBan_, master_->unmatchedClasses());
    fill(lvKemu_, master_->newSubjects());
    fill(lvTea_, master_->newTeachers());
    QString errors;
    for (const auto& p : master_->problems()) errors += q(p) + "\n";
    memErr_->setPlainText(errors);
    btnOk_->setEnabled(master_->clean());
    if (master_->clean()) {
        const MasterImportCounts n = master_->counts();
        // The lesson count is the number of kechenbd rows, so a slot split into two half lessons
        // counts as two.
        lblStage_->setText(QString("可以导入：%1 个班级，%2 节课。").arg(n.classes).arg(n.lessons));
    }
}

void FrmExcelToKb::importSheet() {
    Prompter& prompter = session_.prompter();
    // Permission is checked again at the click. OK is then disabled so a second click cannot start
    // another commit while this one pumps events.
    if (!showIfRefused(prompter, session_.canModify())) return;
    btnOk_->setEnabled(false);
    Status st = master_->commit(prompter, [this](const std::string& stage) {
        lblStage_->setText(q(stage));
        QApplication::processEvents();
    });
    if (!st) {
        lblStage_->clear();
        // OK comes back only for a cancelled commit (nothing written) while the check is still
        // clean. A refused or failed write leaves it off, so the user must check a file again.
        btnOk_->setEnabled(master_->clean() && st.cancelled());
        showIfRefused(prompter, st);
        return;
    }
    // The flag is set before the reload, so open()'s callback still runs when reloading fails
    // after a successful write.
    imported_ = true;
    prompter.inform("提示", kMasterImportDone);
    // The whole school again, as after opening the file.
    try {
        // The session model is reloaded from the database, because write() changed subjects,
        // teachers, assignments and lessons. A reload error is shown, but the dialog still closes
        // as accepted.
        model::actLoadTeaDataExecute(*session_.db(), session_.model());
        session_.LoadMain();
    } catch (const std::exception& e) {
        prompter.inform("提示", e.what(), Severity::Error);
    }
    accept();
}

void FrmExcelToKb::writeTemplate() {
    Prompter& prompter = session_.prompter();
    try {
        // Teacher data and stored lessons are loaded freshly into the session model and a
        // TimetableState, so the template's class rows match the database. The file name comes
        // from the current date and time, and the extension is forced to xlsx.
        model::actLoadTeaDataExecute(*session_.db(), session_.model());
        timetable::TimetableState state(session_.model());
        if (Status st = state.LoadKeChenData(*session_.db()); !showIfRefused(prompter, st)) return;
        output::MasterExportOptions o;
        o.templateMode = true;
        const QDateTime now = QDateTime::currentDateTime();
        const std::string name = output::masterFileName(o, now.date().year(), now.date().month(), now.date().day(),
                                                        now.time().hour(), now.time().minute());
        auto chosen = prompter.chooseFile("示例表模", spreadsheet::kSaveFilter, true, name);
        if (!chosen) return;
        spreadsheet::Workbook book;
        auto built = output::MasterExport(state, o).build(book);
        if (!showIfRefused(prompter, built.status())) return;
        ui_base::saveWorkbookAndShow(book, q(spreadsheet::withXlsxExtension(*chosen)), prompter, "提示",
                                     std::string(output::kNoticesFailed) + "\n" + output::kSupportContact);
    } catch (const std::exception& e) {
        prompter.inform("提示", e.what(), Severity::Error);
    }
}

}  // namespace karvela::import::ui
