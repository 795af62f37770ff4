/*
 * Shows the workload window for a date range. open() first has WorkloadCount prepare the timetable
 * arrays from the database and the model; if that fails it shows the message and opens nothing,
 * otherwise it runs the dialog modally with the two callbacks the caller gave. Inside the dialog,
 * reShowData asks counter_ to recompute for the range in dtp1/dtp2, fills lv1 with one row per
 * teacher and keeps the result in figures_, which the workload export needs. canRecompute_ stops
 * date changes from recomputing until the first show has computed once, and done() clears it again
 * and closes the FrmTmpKb timetable window.
 */
#include "output/ui/frm_out_work_num.h"

#include <QAction>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <ctime>

#include "common/pinyin.h"
#include "common/text.h"
#include "model/school_model.h"
#include "output/teacher_week.h"
#include "output/ui/frm_tmp_kb.h"
#include "output/data_exports.h"
#include "output/workload_sheets.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"
#include "ui_base/app_paths.h"
#include "ui_base/desktop.h"
#include "ui_base/workbook_save.h"

namespace karvela::output::ui {

namespace {

// Formats the picker date as yyyy-MM-dd text and hands it to parseDay. The parse result is
// ignored, and out starts at 0 before the call.
Day dayOf(const QDate& d) {
    Day out = 0;
    parseDay(d.toString("yyyy-MM-dd").toStdString(), out);
    return out;
}

QString tenths(int v) { return QString::fromStdString(formatTenths(v)); }

}  // namespace

// Without a database nothing happens. When prepare fails, its own message and severity go to the
// prompter and no window is built.
void FrmOutWorkNum::open(session::Session& session, QWidget* parent, std::function<void(QWidget*)> openWeights,
                         std::function<void(QWidget*)> divisionExport) {
    if (!session.db()) return;
    auto arrays = WorkloadCount::prepare(*session.db(), session.model());
    if (!arrays) {
        session.prompter().inform("提示", arrays.message(), arrays.severity());
        return;
    }
    // The arrays are moved into the dialog, and the callbacks are set before exec. The buttons
    // read them only when clicked, so setting them after construction is enough.
    FrmOutWorkNum dialog(session, std::move(*arrays), parent);
    dialog.openWeights = std::move(openWeights);
    dialog.divisionExport = std::move(divisionExport);
    dialog.exec();
}

// counter_ is built over the member arrays_, not the moved-from parameter. This depends on arrays_
// being declared before counter_, because members are initialised in declaration order.
FrmOutWorkNum::FrmOutWorkNum(session::Session& session, timetable::TimetableArrays arrays, QWidget* parent)
    : QDialog(parent),
      session_(session),
      arrays_(std::move(arrays)),
      counter_(session.model(), arrays_),
      dtp1_(new QDateEdit(QDate::currentDate(), this)),
      dtp2_(new QDateEdit(QDate::currentDate(), this)),
      lv1_(new QTreeWidget(this)),
      status_(new QLabel(this)),
      edtFnTea_(new QLineEdit(this)),
      btnToExcel_(new QPushButton("导出电子表格◢", this)),
      pmOut_(new QMenu(this)) {
    setObjectName("FrmOutWorkNum");
    setWindowTitle("工作量统计");
    dtp1_->setObjectName("dtp1");
    dtp2_->setObjectName("dtp2");
    for (QDateEdit* d : {dtp1_, dtp2_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("yyyy-MM-dd");
    }
    // Each picker tells datesChanged which of the two moved, so the other one is the one that gets
    // adjusted.
    connect(dtp1_, &QDateEdit::dateChanged, this, [this] { datesChanged(true); });
    connect(dtp2_, &QDateEdit::dateChanged, this, [this] { datesChanged(false); });

    lv1_->setObjectName("lv1");
    lv1_->setRootIsDecorated(false);
    lv1_->setUniformRowHeights(true);
    // The eight columns match the setText indices 0–7 used in reShowData.
    lv1_->setHeaderLabels({"序号", "姓名", "应上节数", "实上节数", "调代节数", "应上权重", "实上权重", "调代权重"});
    lv1_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // ActionsContextMenu makes the list's own actions its right-click menu, so 查看课表 opens on
    // right-click as well as on double-click.
    lv1_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* look = new QAction("查看课表", lv1_);
    look->setObjectName("mniLookKb");
    lv1_->addAction(look);
    connect(look, &QAction::triggered, this, &FrmOutWorkNum::showTimetable);
    connect(lv1_, &QTreeWidget::itemDoubleClicked, this, [this] { showTimetable(); });

    status_->setObjectName("lblStatus");
    edtFnTea_->setObjectName("edtFnTea");
    edtFnTea_->setPlaceholderText("输入教师名或拼音码");
    connect(edtFnTea_, &QLineEdit::returnPressed, this, &FrmOutWorkNum::findTeacher);
    auto* btnFind = new QPushButton("查找(Enter)", this);
    btnFind->setObjectName("btnFind");
    // With autoDefault off, no button becomes the dialog default, so Enter in the find box runs
    // findTeacher only once.
    btnFind->setAutoDefault(false);
    connect(btnFind, &QPushButton::clicked, this, &FrmOutWorkNum::findTeacher);

    btnToExcel_->setObjectName("btnToExcel");
    btnToExcel_->setAutoDefault(false);
    auto* mniTimeWork = pmOut_->addAction("实际统计工作量", this, &FrmOutWorkNum::exportWorkload);
    mniTimeWork->setObjectName("mniTimeWork");
    auto* mniWeekWork = pmOut_->addAction("平均每周工作量", this, &FrmOutWorkNum::exportWeekly);
    mniWeekWork->setObjectName("mniWeekWork");
    // A caller-supplied divisionExport replaces the window's own exportDivision.
    auto* mniRkFenGong = pmOut_->addAction("教师任课分工表", this, [this] {
        if (divisionExport)
            divisionExport(this);
        else
            exportDivision();
    });
    mniRkFenGong->setObjectName("mniRkFenGong");
    btnToExcel_->setMenu(pmOut_);

    auto* btnQz = new QPushButton("科目权重", this);
    btnQz->setObjectName("btnQz");
    btnQz->setAutoDefault(false);
    // Once the weight window returns, the figures are recomputed so the weight columns follow any
    // change made there.
    connect(btnQz, &QPushButton::clicked, this, [this] {
        if (!openWeights) return;
        openWeights(this);
        reShowData();
    });
    auto* btnHelp = new QPushButton("帮助", this);
    btnHelp->setObjectName("btnHelp");
    btnHelp->setAutoDefault(false);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        const QString page = ui_base::AppPaths::helpDir() + "/workload.html";
        // A missing help page gives a notice instead of trying to open a file that does not exist.
        if (!QFileInfo::exists(page)) {
            session_.prompter().inform("提示", "此页面暂无帮助说明。");
            return;
        }
        ui_base::openUrl(QUrl::fromLocalFile(page));
    });
    auto* btnClose = new QPushButton("关闭", this);
    btnClose->setObjectName("btnClose");
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("统计期限:", this));
    top->addWidget(dtp1_);
    top->addWidget(new QLabel("～", this));
    top->addWidget(dtp2_);
    top->addStretch();
    top->addWidget(edtFnTea_);
    top->addWidget(btnFind);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(btnQz);
    bottom->addWidget(btnToExcel_);
    bottom->addWidget(btnHelp);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lv1_, 1);
    layout->addLayout(bottom);
    resize(900, 600);
}

// Only the first show after construction or after done() computes. It then enables date-driven
// recomputes, so later date changes recompute on their own.
void FrmOutWorkNum::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!canRecompute_) {
        reShowData();
        canRecompute_ = true;
    }
}

// Clearing the flag here makes the next show of a reused dialog recompute fresh figures.
void FrmOutWorkNum::done(int r) {
    canRecompute_ = false;
    if (tmpKb_) tmpKb_->close();
    QDialog::done(r);
}

void FrmOutWorkNum::datesChanged(bool firstMoved) {
    // Keep dtp1 <= dtp2 by moving the other picker; one recompute for both.
    if (dtp1_->date() > dtp2_->date()) {
        QDateEdit* other = firstMoved ? dtp2_ : dtp1_;
        // Without the blocker, setDate would emit dateChanged and call datesChanged again,
        // recomputing before this call does.
        const QSignalBlocker block(other);
        other->setDate(firstMoved ? dtp1_->date() : dtp2_->date());
    }
    if (canRecompute_) reShowData();
}

// The list and figures_ are cleared first, so a missing database or a failed recompute leaves both
// empty. exportWorkload then does nothing.
void FrmOutWorkNum::reShowData() {
    lv1_->clear();
    figures_.reset();
    if (!session_.db()) return;
    auto f = counter_.recompute(*session_.db(), dayOf(dtp1_->date()), dayOf(dtp2_->date()));
    if (!f) {
        status_->clear();
        session_.prompter().inform("提示", f.message(), f.severity());
        return;
    }
    const model::SchoolModel& m = session_.model();
    QList<QTreeWidgetItem*> items;
    int n = 0;
    // Rows follow the order of f->teachers and are numbered from 1 in column 0.
    for (const TeacherWorkload& t : f->teachers) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::number(++n));
        item->setText(1, QString::fromStdString(m.TeaName[t.id]));
        item->setText(2, tenths(t.planned));
        item->setText(3, tenths(t.actual));
        // The two difference columns stay blank for teachers where differs() is false.
        item->setText(4, t.differs() ? tenths(t.diff()) : QString());
        item->setText(5, tenths(t.plannedW));
        item->setText(6, tenths(t.actualW));
        item->setText(7, t.differs() ? tenths(t.diffW()) : QString());
        // The teacher id is kept in UserRole because the row shows only the name, and
        // showTimetable needs the id.
        item->setData(0, Qt::UserRole, t.id);
        for (int c = 2; c < 8; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    lv1_->addTopLevelItems(items);
    status_->setText(QString("共%1人;应上课节数共%2节;实际上课节数共%3节。")
                         .arg(f->teachers.size())
                         .arg(tenths(static_cast<int>(f->planned)))
                         .arg(tenths(static_cast<int>(f->actual))));
    // figures_ is set last, so it holds figures only after a successful recompute.
    figures_ = std::move(*f);
}

// Searches forward from the row after the current one and wraps round. With no current row, start
// is -1 and the search begins at row 0. Example: five rows with row 3 current checks rows 4, 0, 1,
// 2, then 3 itself last.
void FrmOutWorkNum::findTeacher() {
    const int rows = lv1_->topLevelItemCount();
    if (rows == 0) return;
    const std::string typed = edtFnTea_->text().toStdString();
    QTreeWidgetItem* current = lv1_->currentItem();
    const int start = current ? lv1_->indexOfTopLevelItem(current) : -1;
    for (int i = 1; i <= rows; ++i) {
        QTreeWidgetItem* item = lv1_->topLevelItem((start + i) % rows);
        if (matchesFind(item->text(1).toStdString(), typed)) {
            lv1_->setCurrentItem(item);
            lv1_->scrollToItem(item);
            return;
        }
    }
}

// The FrmTmpKb window is created on first use and then reused; each call refills it with the
// selected teacher's week.
void FrmOutWorkNum::showTimetable() {
    QTreeWidgetItem* item = lv1_->currentItem();
    if (!item) return;
    const int t = item->data(0, Qt::UserRole).toInt();
    const model::SchoolModel& m = session_.model();
    if (!tmpKb_) tmpKb_ = new FrmTmpKb(this);
    tmpKb_->showWeek(QString::fromStdString(m.TeaName[t]) + "的课程表", m,
                     [&](int J) { return teacherSlotText(m, arrays_, t, J); });
    tmpKb_->show();
    tmpKb_->raise();
}

// Only works with figures_ set. The suggested file name comes from the range those figures were
// counted for, not from the pickers' current dates.
void FrmOutWorkNum::exportWorkload() {
    if (!figures_) return;
    Prompter& prompter = session_.prompter();
    const QString initial = ui_base::AppPaths::inHome(QString::fromStdString(workloadFileName(figures_->from, figures_->to)));
    const auto chosen = prompter.chooseFile("保存", spreadsheet::kSaveFilter, true, initial.toStdString());
    if (!chosen) return;
    spreadsheet::Workbook book;
    try {
        // An exception while filling the sheet ends the export with an error notice, and nothing
        // is saved.
        fillWorkloadSheet(book, session_.model(), *figures_);
    } catch (const std::exception&) {
        prompter.inform("提示", std::string(kWorkloadSheetFailed) + "\n" + kSupportContact, Severity::Error);
        return;
    }
    ui_base::saveWorkbookAndShow(book, QString::fromStdString(spreadsheet::withXlsxExtension(*chosen)), prompter, "提示",
                                 kCannotSaveExcel);
}

// Uses only the model, not figures_, so it works even when the last recompute failed. The file
// name is built from the current time.
void FrmOutWorkNum::exportWeekly() {
    Prompter& prompter = session_.prompter();
    const QString initial = ui_base::AppPaths::inHome(QString::fromStdString(weeklyWorkloadFileName(std::time(nullptr))));
    const auto chosen = prompter.chooseFile("保存", spreadsheet::kSaveFilter, true, initial.toStdString());
    if (!chosen) return;
    spreadsheet::Workbook book;
    try {
        fillWeeklyWorkloadSheet(book, session_.model());
    } catch (const std::exception&) {
        prompter.inform("提示", std::string(kWeeklySheetFailed) + "\n" + kSupportContact, Severity::Error);
        return;
    }
    ui_base::saveWorkbookAndShow(book, QString::fromStdString(spreadsheet::withXlsxExtension(*chosen)), prompter, "提示",
                                 kCannotSaveExcel);
}

void FrmOutWorkNum::exportDivision() {
    // The teachers and assignments as opening the window reloaded them.
    ui_base::exportWorkbook(
        session_.prompter(), datedFileName(kDivisionPrefix, std::time(nullptr)),
        [this](spreadsheet::Workbook& book) { fillDivisionSheet(book, AssignmentTable::fromModel(session_.model())); },
        withSupportContact(kDivisionSheetFailed), kCannotSaveExcel);
}

}  // namespace karvela::output::ui
