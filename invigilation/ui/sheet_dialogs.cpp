/*
 * Implements the three spreadsheet dialogs of a plan: the two-step import, the three-way export
 * and the file chooser for the rooms editor. In the import dialog the step buttons pick a page of
 * a stacked widget; each page writes a template workbook or reads the first sheet of a chosen file
 * into the plan. A successful import emits imported(), reports its message, then either moves to
 * the other step when the import suggests it or closes the dialog. The export dialog writes the
 * clicked kind into a workbook before asking where to save it. The room picker only remembers the
 * chosen path; readInto does the reading.
 */
#include "invigilation/ui/sheet_dialogs.h"

#include <QEnterEvent>
#include <QFrame>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <sys/stat.h>

#include <optional>

#include "invigilation/exam_sheet.h"
#include "invigilation/plan_editors.h"
#include "invigilation/room_sheet.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "ui_base/workbook_save.h"

namespace karvela::invigilation {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// True only for an existing regular file; a directory or a failed stat gives false, so the import
// stops quietly.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The wait cursor while a sheet is read.
struct WaitCursor {
    // The override cursor is restored in the destructor, so every way out of the reading block
    // puts the cursor back.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

constexpr const char* kOpenTitle = "打开";
constexpr const char* kSaveTitle = "保存";
constexpr const char* kImportFilter = "excel表格 (*.xls *.xlsx)";

// Saves a template or export under a name the user chooses ("" proposes nothing).
void saveChosen(Prompter& prompter, const std::string& proposed, const spreadsheet::Workbook& book,
                const std::string& title) {
    // A cancelled or empty choice writes nothing; otherwise the name gets the .xlsx extension and
    // the book is handed to saveWorkbookAndShow with kExportFailed.
    auto chosen = prompter.chooseFile(kSaveTitle, spreadsheet::kSaveFilter, true, proposed);
    if (!chosen || chosen->empty()) return;
    ui_base::saveWorkbookAndShow(book, q(spreadsheet::withXlsxExtension(*chosen)), prompter, title, kExportFailed);
}

}  // namespace

// ---- import -----------------------------------------------------------------

ImportDialog::ImportDialog(InvigilationPlan& plan, const model::SchoolModel& m, Prompter& prompter,
                           QWidget* parent)
    : QDialog(parent), plan_(plan), m_(m), prompter_(prompter) {
    setWindowTitle("从Excel导入数据");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* top = new QVBoxLayout(this);
    auto* steps = new QHBoxLayout;
    const char* stepTexts[] = {"1.科目及时间", "2.试室安排"};
    // Button i shows step i+1. The buttons are checkable so that showStep can mark the chosen one.
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(stepTexts[i], this);
        b->setObjectName(i == 0 ? "btnImportTime" : "btnImportRoom");
        b->setCheckable(true);
        b->setMinimumHeight(50);
        connect(b, &QPushButton::clicked, this, [this, i] { showStep(i + 1); });
        stepButtons_[i] = b;
        steps->addWidget(b);
    }
    top->addLayout(steps);
    // The arrow stays hidden until a step is chosen; showStep then places it under that step's
    // button.
    arrow_ = new QLabel("▼", this);
    arrow_->setObjectName("imgArrow");
    arrow_->hide();
    top->addWidget(arrow_);
    pages_ = new QStackedWidget(this);
    struct Page {
        const char* hint;
        const char* templateText;
        const char* templateName;
        const char* importName;
    };
    // Index 0 is the exams and times page and index 1 the rooms page, matching step - 1 in
    // showStep.
    const Page pages[] = {
        {"表格第1行为表头，从第2行起每行一场考试：\nA列 年级　B列 科目　C列 考试日期\nD列 考试开始时间　E列 考试结束时间\n"
         "（日期、时间须为表格的日期时间格式）",
         "生成表模（1.科目及时间）", "btnCreatXlsKe", "btnInputXlsKe"},
        {"第1行从B列起逐列填写考试年级名称，\nA列从第2行起逐行填写试室名称，\n"
         "各年级在各试室需要的监考教师人数填在对应格中\n（不用该试室的年级不填）。",
         "生成表模（2.试室安排）", "btnCreatXlsRoom", "btnInputXlsRoom"},
    };
    for (int i = 0; i < 2; ++i) {
        auto* page = new QWidget(pages_);
        auto* l = new QVBoxLayout(page);
        auto* hint = new QLabel(pages[i].hint, page);
        hint->setWordWrap(true);
        l->addWidget(hint, 1);
        auto* make = new QPushButton(pages[i].templateText, page);
        make->setObjectName(pages[i].templateName);
        auto* load = new QPushButton("导入...", page);
        load->setObjectName(pages[i].importName);
        l->addWidget(make);
        l->addWidget(load);
        if (i == 0) {
            connect(make, &QPushButton::clicked, this, &ImportDialog::createExamTemplate);
            connect(load, &QPushButton::clicked, this, &ImportDialog::importExams);
        } else {
            connect(make, &QPushButton::clicked, this, &ImportDialog::createRoomTemplate);
            connect(load, &QPushButton::clicked, this, &ImportDialog::importRooms);
        }
        pages_->addWidget(page);
    }
    // The pages stay hidden until a step is chosen, so the collapsed height set in showEvent shows
    // only the step buttons.
    pages_->hide();
    top->addWidget(pages_, 1);
    setFixedWidth(kClientWidth);
}

void ImportDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Collapses only while no step has been chosen, so a dialog shown again after showStep keeps
    // its open height.
    if (step_ == 0) setFixedHeight(kCollapsedHeight);
    if (QScreen* s = screen()) {
        const QRect r = s->geometry();
        // Centres horizontally and centres vertically against a height of 590 rather than the
        // current one, clamped at 0. On a 1920×1080 screen this gives x = (1920-444)/2 = 738 and y
        // = (1080-590)/2 = 245.
        move((r.width() - kClientWidth) / 2, std::max(0, (r.height() - 590) / 2));
    }
}

void ImportDialog::showStep(int step) {
    step_ = step;
    for (int i = 0; i < 2; ++i) stepButtons_[i]->setChecked(i + 1 == step);
    arrow_->setAlignment(step == 1 ? Qt::AlignLeft : Qt::AlignRight);
    // Step 1 aligns left with an 88-pixel left margin. Step 2 aligns right with a right margin of
    // 444-312 = 132.
    arrow_->setContentsMargins(step == 1 ? 88 : 0, 0, step == 1 ? 0 : kClientWidth - 312, 0);
    arrow_->show();
    pages_->setCurrentIndex(step - 1);
    pages_->show();
    setFixedHeight(kOpenHeight);
}

void ImportDialog::createExamTemplate() {
    spreadsheet::Workbook book;
    writeExamTemplate(book, plan_, m_, today());
    saveChosen(prompter_, kExamTemplateName, book, "生成表模");
}

void ImportDialog::createRoomTemplate() {
    spreadsheet::Workbook book;
    writeRoomTemplate(book, plan_, m_);
    saveChosen(prompter_, kRoomTemplateName, book, "生成表模");
}

// Returns empty for a cancelled choice, a missing file or a declined question. `asks` is true when
// the plan already holds that half, for example examCount() > 0.
std::string ImportDialog::fileToImport(bool asks) {
    auto chosen = prompter_.chooseFile(kOpenTitle, kImportFilter, false);
    if (!chosen || !fileExists(*chosen)) return {};
    if (asks &&
        prompter_.ask(kImportQuestionTitle, kImportQuestion, {Button::Ok, Button::Cancel}, Button::Cancel) != Button::Ok)
        return {};
    return *chosen;
}

void ImportDialog::importExams() {
    const std::string path = fileToImport(plan_.examCount() > 0);
    if (path.empty()) return;
    // The cursor is held in an optional so it can be dropped before the message boxes. Disabling
    // the dialog keeps it from taking clicks while the sheet is read.
    std::optional<WaitCursor> busy(std::in_place);
    setEnabled(false);
    auto sheet = spreadsheet::readFirstSheet(path);
    // An unreadable sheet becomes a refusal too, so both kinds of failure reach the same warning
    // below.
    Result<ExamImport> done = sheet ? invigilation::importExams(plan_, m_, *sheet)
                                    : Result<ExamImport>(refuse(unreadableSheetMessage(sheet.message())));
    setEnabled(true);
    busy.reset();
    // On failure no imported() is emitted and the dialog stays open on the same step.
    if (!done) {
        prompter_.inform(kImportQuestionTitle, done.message(), Severity::Warning);
        return;
    }
    // Emitted before the report, so the plan window can react to the new data before the message
    // box is shown.
    emit imported();
    prompter_.inform(kImportQuestionTitle, done->message, Severity::Information);
    // When the import suggests rooms, the dialog moves on to step 2 instead of closing.
    if (done->suggestRooms)
        showStep(2);
    else
        accept();
}

void ImportDialog::importRooms() {
    const std::string path = fileToImport(plan_.roomCount() > 0);
    if (path.empty()) return;
    std::optional<WaitCursor> busy(std::in_place);
    setEnabled(false);
    auto sheet = spreadsheet::readFirstSheet(path);
    Result<RoomImport> done = sheet ? invigilation::importRooms(plan_, m_, *sheet)
                                    : Result<RoomImport>(refuse(unreadableSheetMessage(sheet.message())));
    setEnabled(true);
    busy.reset();
    if (!done) {
        prompter_.inform(kImportQuestionTitle, done.message(), Severity::Warning);
        return;
    }
    emit imported();
    prompter_.inform(kImportQuestionTitle, done->message, Severity::Information);
    // The mirror of importExams: a rooms import that suggests exams goes back to step 1.
    if (done->suggestExams)
        showStep(1);
    else
        accept();
}

// ---- export -----------------------------------------------------------------

LiftingPicture::LiftingPicture(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    QPalette pal = palette();
    // A blue box with bold white text, shown in front of the grey shadow frame that the export
    // dialog places at the same spot.
    pal.setColor(QPalette::Window, QColor(77, 166, 255));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    QFont f = font();
    f.setPointSize(13);
    f.setBold(true);
    setFont(f);
}

// Both stores and moves to the home position. lifted() compares the current position with it.
void LiftingPicture::setHome(const QPoint& p) {
    home_ = p;
    move(p);
}

void LiftingPicture::enterEvent(QEnterEvent* e) {
    // Moves 5 pixels up and left while hovered, exposing the shadow that stays at home.
    move(home_ - QPoint(5, 5));
    QLabel::enterEvent(e);
}

void LiftingPicture::leaveEvent(QEvent* e) {
    move(home_);
    QLabel::leaveEvent(e);
}

void LiftingPicture::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    // Emits clicked only for a left-button release that is still inside the picture, so dragging
    // off before releasing cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

ExportDialog::ExportDialog(const InvigilationPlan& plan, const model::SchoolModel& m, Prompter& prompter,
                           QWidget* parent)
    : QDialog(parent), plan_(plan), m_(m), prompter_(prompter) {
    setWindowTitle(kExportTitle);
    setFixedSize(818, 295);
    auto* label = new QLabel("请选择：", this);
    QFont f("Tahoma");
    f.setPixelSize(27);
    label->setFont(f);
    label->move(24, 16);
    label->adjustSize();
    const char* captions[] = {"监考总表\n（逐级分开格式）", "监考总表\n（多级合并格式）", "教师分工明细表"};
    const QSize size(230, 180);
    for (int i = 0; i < 3; ++i) {
        // The pictures start at x = 40, 300 and 560, each 230 wide with 30-pixel gaps; the last
        // ends at 790, inside the fixed width of 818.
        const QPoint at(40 + i * 260, 80);
        // The shadow frame is created first, and the picture is raised so it stays above it.
        auto* shadow = new QFrame(this);
        shadow->setAutoFillBackground(true);
        QPalette pal = shadow->palette();
        pal.setColor(QPalette::Window, QColor(0xAA, 0xAA, 0xAA));  // 11184810
        shadow->setPalette(pal);
        shadow->setGeometry(QRect(at, size));
        auto* picture = new LiftingPicture(captions[i], this);
        picture->setObjectName(QString("imgBu%1").arg(i + 1));
        picture->resize(size);
        picture->setHome(at);
        picture->raise();
        // The kinds 1 to 3 follow the picture index, just as picture(index) reads pictures_[index
        // - 1].
        const auto kind = static_cast<PlanExport>(i + 1);
        connect(picture, &LiftingPicture::clicked, this, [this, kind] { exportPlan(kind); });
        pictures_[i] = picture;
    }
}

void ExportDialog::exportPlan(PlanExport kind) {
    spreadsheet::Workbook book;
    auto shape = writePlanExport(book, kind, plan_, m_);
    // When the export cannot be written, its message is shown as information and no file is asked
    // for.
    if (!shape) {
        prompter_.inform(kExportTitle, shape.message(), Severity::Information);
        return;
    }
    // Disabled while the save dialog runs, so a second click cannot start another export.
    setEnabled(false);
    saveChosen(prompter_, exportFileName(kind), book, kExportTitle);
    setEnabled(true);
}

// ---- room picker --------------------------------------------------------------

RoomPicker::RoomPicker(Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
    setWindowTitle(kPickerTitle);
    setFixedSize(257, 248);
    auto* l = new QVBoxLayout(this);
    auto* hint = new QLabel("表格A列从第2行起填写试室名称，\nB列填写该试室的监考教师人数\n（不填则为默认人数）。", this);
    hint->setWordWrap(true);
    l->addWidget(hint, 1);
    auto* row = new QHBoxLayout;
    auto* choose = new QPushButton("导入...", this);
    choose->setObjectName("btnImport");
    auto* cancel = new QPushButton("取消", this);
    cancel->setObjectName("btnCancel");
    row->addWidget(choose);
    row->addWidget(cancel);
    l->addLayout(row);
    connect(choose, &QPushButton::clicked, this, &RoomPicker::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void RoomPicker::showEvent(QShowEvent* e) {
    // Cleared on each showing, so a cancelled picker leaves resultStr() empty.
    resultStr_.clear();
    QDialog::showEvent(e);
}

void RoomPicker::choose() {
    auto chosen = prompter_.chooseFile(kOpenTitle, kImportFilter, false);
    // A cancelled or empty choice keeps the picker open.
    if (!chosen || chosen->empty()) return;
    resultStr_ = *chosen;
    accept();
}

bool RoomPicker::readInto(RoomsEditor& editor, const std::string& path, Prompter& prompter) {
    auto sheet = spreadsheet::readFirstSheet(path);
    // An unreadable file gives a warning and false, and nothing is appended to the editor.
    if (!sheet) {
        prompter.inform(kPickerTitle, kPickerUnreadable, Severity::Warning);
        return false;
    }
    appendPickedRooms(editor, pickedRooms(*sheet));
    prompter.inform(kPickerTitle, kPickerImported, Severity::Information);
    return true;
}

}  // namespace karvela::invigilation
