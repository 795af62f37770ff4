/*
 * Instruction dialogs for the spreadsheet imports, built from one Layout per ExcelImportKind, plus
 * the steps those imports share. askImportFile runs the dialog and reads IsOpenExcel and ResultStr
 * after exec. The class dialog chooses its file inside importPressed, while the other kinds ask
 * for the file once the dialog has closed. readSheetOrTell turns a refused file into an error
 * message and nullopt. saveTemplate asks for a destination, forces the .xlsx extension and saves
 * the workbook.
 */
#include "model/editors/ui/excel_import_dialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "import/basic_import.h"
#include "model/editors/group_sheet.h"
#include "spreadsheet/workbook.h"
#include "store/file_ops.h"
#include "ui_base/workbook_save.h"

namespace karvela::model::ui {

namespace {

// withTemplate adds the "第一步" template button and the "第二步" label before the import button;
// importCaption is that button's text.
struct Layout {
    const char* objectName;
    const char* caption;
    const char* note;
    std::vector<std::vector<const char*>> sample;  // rows of the sample sheet
    bool withTemplate;
    const char* importCaption;
};

// One layout per kind; the first sample row sets the table's column count for every row.
Layout layoutOf(ExcelImportKind kind) {
    switch (kind) {
        case ExcelImportKind::Classes:
            return {"FrmExcelToBan", "从EXCEL或WPS表格导入年级、班级名称",
                    "注意:每级一列，第1行填年级名称，第2行起填各班名称。",
                    {{"初一", "初二", "初三"}, {"初一(1)班", "初二(1)班", "初三(1)班"}, {"初一(2)班", "初二(2)班", "初三(2)班"}},
                    false, "导入..."};
        case ExcelImportKind::Subjects:
            return {"FrmExcelToKe", "从EXCEL或WPS导入科目节数",
                    "第1行填年级名称（与“1.班级”中的年级名称相同），A列填科目名称，交叉处填该年级每周节数；"
                    "各班节数不同时用“,”分隔，如“5,5,6”。",
                    {{"科目", "初一", "初二"}, {"语文", "5", "5"}, {"数学", "5", "5,5,6"}, {"英语", "4.5", "4"}},
                    true, "第三步：导入..."};
        case ExcelImportKind::Assignments:
            return {"frmExcelToTea", "从EXCEL或WPS导入教师任课数据",
                    "第1行填班级名称，A列填科目名称，交叉处填任课教师；一个班的一科由几位教师分担时填"
                    "“教师,节数,教师,节数”。导入会覆盖现有任课信息。",
                    {{"科目", "初一(1)班", "初一(2)班"}, {"语文", "王老师", "王老师"}, {"数学", "李老师", "张老师,3,赵老师,2"}},
                    true, "第三步：导入..."};
        case ExcelImportKind::TeacherNames:
            return {"FrmExcelToTeaName", "从EXCEL或WPS导入教师姓名", "说明:\r\n此处只导入教师姓\r\n名和简称，不包含\r\n任课。",
                    {{"姓名", "简称"}, {"王小明", "王"}, {"李红", "李"}},
                    false, "导入..."};
    }
    return {};
}

}  // namespace

ExcelImportDialog::ExcelImportDialog(ExcelImportKind kind, Prompter& prompter, std::function<void()> writeTemplate,
                                     QWidget* parent)
    : QDialog(parent), kind_(kind), prompter_(prompter) {
    const Layout layout = layoutOf(kind);
    setObjectName(layout.objectName);
    setWindowTitle(layout.caption);
    setModal(true);
    auto* box = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    // Sized from the sample: the class layout gives 3 rows by 3 columns, and the subject layout 4
    // rows by 3 columns.
    auto* sample = new QTableWidget(static_cast<int>(layout.sample.size()), static_cast<int>(layout.sample[0].size()), this);
    sample->setObjectName("sgSample");
    for (int r = 0; r < static_cast<int>(layout.sample.size()); ++r)
        for (int c = 0; c < static_cast<int>(layout.sample[r].size()); ++c) {
            auto* item = new QTableWidgetItem(QString::fromUtf8(layout.sample[r][c]));
            // The first row is always greyed as the header. Column A is greyed only for subjects
            // and assignments, whose first column holds subject names; classes and teacher names
            // have data there.
            if (r == 0 || (c == 0 && kind != ExcelImportKind::Classes && kind != ExcelImportKind::TeacherNames))
                item->setBackground(QColor(0xC0, 0xC0, 0xC0));
            sample->setItem(r, c, item);
        }
    sample->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sample->setSelectionMode(QAbstractItemView::NoSelection);
    sample->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    sample->setMinimumWidth(300);
    sample->setMaximumHeight(170);
    body->addWidget(sample, 1);
    // The teacher-name note is written with \r\n breaks, and these become \n so the label shows
    // them as line breaks.
    auto* note = new QLabel(QString::fromUtf8(layout.note).replace("\r\n", "\n"), this);
    note->setObjectName("lblNote");
    note->setWordWrap(true);
    note->setMaximumWidth(220);
    note->setStyleSheet("color: #1f3b63;");
    body->addWidget(note);
    box->addLayout(body);

    auto* buttons = new QHBoxLayout;
    if (layout.withTemplate) {
        auto* btnTemplate = new QPushButton("第一步：生成表模", this);
        btnTemplate->setObjectName("btnTemplate");
        // The function is copied into the slot, and an empty one makes the button do nothing.
        connect(btnTemplate, &QPushButton::clicked, this, [writeTemplate] {
            if (writeTemplate) writeTemplate();
        });
        buttons->addWidget(btnTemplate);
        auto* step2 = new QLabel("第二步：在表模中填好数据", this);
        step2->setObjectName("lblStep2");
        buttons->addWidget(step2);
    }
    auto* btnImport = new QPushButton(layout.importCaption, this);
    btnImport->setObjectName("btnImport");
    btnImport->setDefault(true);
    connect(btnImport, &QPushButton::clicked, this, &ExcelImportDialog::importPressed);
    auto* btnCancel = new QPushButton("取消", this);
    btnCancel->setObjectName("btnCancel");
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);
    box->addLayout(buttons);
}

// ResultStr is cleared on every press. For classes, cancelling the file chooser returns without
// accept, so the dialog stays open for another try. The other kinds accept at once.
void ExcelImportDialog::importPressed() {
    ResultStr.clear();
    if (kind_ == ExcelImportKind::Classes) {
        auto file = prompter_.chooseFile("打开", kExcelFilter, false);
        if (!file) return;
        ResultStr = *file;
    }
    IsOpenExcel = true;
    accept();
}

// The exec result is not used: IsOpenExcel is only set by the import button, so cancelling or
// closing leaves it false and gives nullopt.
std::optional<std::string> askImportFile(ExcelImportKind kind, Prompter& prompter,
                                         std::function<void()> writeTemplate, QWidget* parent) {
    ExcelImportDialog dialog(kind, prompter, std::move(writeTemplate), parent);
    dialog.exec();
    if (!dialog.IsOpenExcel) return std::nullopt;
    std::optional<std::string> file = dialog.ResultStr;
    if (kind != ExcelImportKind::Classes) file = prompter.chooseFile("打开", kExcelFilter, false);
    // A file that is not there ends the import silently.
    if (!file || file->empty() || !store::fileExists(*file)) return std::nullopt;
    return file;
}

// A failed read shows the reader's message as an error; on success the sheet is moved out of the
// result.
std::optional<spreadsheet::SheetData> readSheetOrTell(Prompter& prompter, const std::string& path) {
    auto read = imports::readImportSheet(path);
    if (!read) {
        prompter.inform("提示", read.message(), Severity::Error);
        return std::nullopt;
    }
    return std::move(*read);
}

// A cancelled or empty choice saves nothing. On failure the message is the given failure text and
// the support line, joined by a line break.
void saveTemplate(Prompter& prompter, const spreadsheet::Workbook& book, const char* defaultName,
                  const char* failure) {
    auto path = prompter.chooseFile("保存表模", spreadsheet::kSaveFilter, true, defaultName);
    if (!path || path->empty()) return;
    const QString file = QString::fromStdString(spreadsheet::withXlsxExtension(*path));
    ui_base::saveWorkbookAndShow(book, file, prompter, "提示",
                                 std::string(failure) + "\n" + model::kSpreadsheetSupportLine);
}

}  // namespace karvela::model::ui
