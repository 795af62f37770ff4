/*
 * Shows the distribution figures of teachers and subjects, computed by distribution() from a
 * timetable state at its AtdoNum() position. The figures go into a read-only table: first one row
 * per teacher, then one per subject, each row laid out as name, total, per-period and per-day
 * counts. The same figures_ are written to a workbook by exportTable(). openDistribution() loads
 * teacher and timetable data into a temporary state, shows the window modally through
 * showDistribution() and frees the timetable data after it closes.
 */
#include "versions/ui/frm_see_pos.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <ctime>

#include "model/school_loader.h"
#include "model/school_model.h"
#include "output/workload_sheets.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"
#include "ui_base/app_paths.h"
#include "ui_base/workbook_save.h"

namespace karvela::versions::ui {

namespace {

constexpr int kColumnWidth = 70;

// Count cells are centred; the name cell keeps the default alignment.
QTableWidgetItem* cell(const std::string& text, bool number) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    if (number) item->setTextAlignment(Qt::AlignCenter);
    return item;
}

}  // namespace

FrmSeePos::FrmSeePos(session::Session& session, const timetable::TimetableState& state, QWidget* parent)
    : QDialog(parent), session_(session), sgPos_(new QTableWidget(this)) {
    setObjectName("FrmSeePos");
    setWindowTitle("教师、课程分布情况");
    // The wait cursor covers computing the figures and filling the grid, and is restored before
    // the buttons are built.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    figures_ = distribution(state, state.AtdoNum());

    sgPos_->setObjectName("sgPos");
    sgPos_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPos_->verticalHeader()->hide();
    sgPos_->setColumnCount(static_cast<int>(figures_.columns.size()));
    QStringList headers;
    for (const std::string& c : figures_.columns) headers << QString::fromStdString(c);
    sgPos_->setHorizontalHeaderLabels(headers);
    // Teachers and subjects share one grid, so the row count is their sum and row keeps counting
    // across both lists.
    sgPos_->setRowCount(static_cast<int>(figures_.teachers.size() + figures_.subjects.size()));
    int row = 0;
    for (const auto* rows : {&figures_.teachers, &figures_.subjects})
        for (const DistributionRow& r : *rows) {
            int col = 0;
            sgPos_->setItem(row, col++, cell(r.name, false));
            sgPos_->setItem(row, col++, cell(countText(r.total), true));
            // Each row fills its columns in header order, so the headers in figures_.columns must
            // match name, total, then the period and day counts.
            for (int n : r.periods) sgPos_->setItem(row, col++, cell(countText(n), true));
            for (int n : r.days) sgPos_->setItem(row, col++, cell(countText(n), true));
            ++row;
        }
    sgPos_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    sgPos_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QApplication::restoreOverrideCursor();

    auto* btnOut = new QPushButton("导出至电子表格", this);
    btnOut->setObjectName("btnOut");
    btnOut->setAutoDefault(false);
    connect(btnOut, &QPushButton::clicked, this, &FrmSeePos::exportTable);
    auto* btnExit = new QPushButton("关闭", this);
    btnExit->setObjectName("btnExit");
    btnExit->setAutoDefault(false);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOut);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sgPos_, 1);
    layout->addLayout(buttons);
    // Wide enough for every column when the screen has room, else it scrolls.
    QSize size(static_cast<int>(figures_.columns.size()) * kColumnWidth + 48, 560);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        size = size.boundedTo(QSize(room.width() - 24, room.height() - 60));
    }
    resize(size.expandedTo(QSize(480, 300)));
}

void FrmSeePos::exportTable() {
    Prompter& prompter = session_.prompter();
    const QString initial = ui_base::AppPaths::inHome(
        QString::fromStdString(output::datedFileName("教师及课程分布情况 ", std::time(nullptr))));
    const auto chosen = prompter.chooseFile("保存", spreadsheet::kSaveFilter, true, initial.toStdString());
    // A cancelled file dialog exports nothing.
    if (!chosen) return;
    spreadsheet::Workbook book;
    try {
        fillDistributionSheet(book, figures_);
    } catch (const std::exception&) {
        prompter.inform("提示", std::string("生成Excel程序出错，请联系微信\n") + output::kSupportContact, Severity::Error);
        return;
    }
    // The chosen name is given the .xlsx extension before saving, and any saving failure is
    // reported with "无法正常导出。".
    ui_base::saveWorkbookAndShow(book, QString::fromStdString(spreadsheet::withXlsxExtension(*chosen)), prompter, "提示",
                                 "无法正常导出。");
}

void openDistribution(session::Session& session, QWidget* parent) {
    if (!session.db()) return;
    store::Database& db = *session.db();
    Prompter& prompter = session.prompter();
    model::SchoolModel& m = session.model();
    // The state is built over the session's model before the checks, so an early return just
    // discards it without loading anything.
    timetable::TimetableState state(m);
    try {
        if (db.rowCount("kechenbd") == 0) {
            prompter.inform("提示", "课程表未排，不能统计教师、课程分布情况。");
            return;
        }
        // The teachers are read into the model before the timetable is loaded into the state.
        model::actLoadTeaDataExecute(db, m);
    } catch (const std::exception& e) {
        prompter.inform("提示", e.what(), Severity::Error);
        return;
    }
    // A refused load is shown to the user and no window opens.
    if (!showIfRefused(prompter, state.LoadKeChenData(db))) return;
    showDistribution(session, state, parent);
    // Runs after the modal window has closed, so the timetable data is released only once the
    // figures are no longer shown.
    state.FreeKbData();
}

void showDistribution(session::Session& session, const timetable::TimetableState& state, QWidget* parent) {
    // An unloaded state shows no window and no message.
    if (!state.loaded()) return;
    FrmSeePos window(session, state, parent);
    window.exec();
}

}  // namespace karvela::versions::ui
