/*
 * Builds the plan's editing dialogs. The exams, rooms, avoidance and rules dialogs each wrap an
 * editor object built from the plan, write every widget change into it and redraw from it. On
 * accept they hand it to the plan through apply. The exams and rooms dialogs stay open and point
 * at the failing row when a check fails. A filling_ flag or a QSignalBlocker keeps redraws from
 * being read back as user edits. NeedDialog only bounds one number.
 */
#include "invigilation/ui/plan_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "invigilation/ui/sheet_dialogs.h"
#include "model/school_model.h"

namespace karvela::invigilation::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QDialogButtonBox* okCancel(QDialog* d, const char* ok = "确定(&O)", const char* cancel = "取消(&C)") {
    auto* box = new QDialogButtonBox(d);
    QPushButton* b = box->addButton(ok, QDialogButtonBox::AcceptRole);
    b->setObjectName("btnOk");
    QPushButton* c = box->addButton(cancel, QDialogButtonBox::RejectRole);
    c->setObjectName("btnCancel");
    // Wired to the virtual accept, so a dialog's own accept override runs and can keep the dialog
    // open.
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Not auto-default, so these buttons never become the dialog's Enter button.
    b->setAutoDefault(false);
    return b;
}

// Converts between QDate and the plan's day numbers through dayNumber and civilDate.
int dayOf(const QDate& d) { return dayNumber(d.year(), d.month(), d.day()); }
QDate dateOf(int day) {
    int y = 0, m = 0, d = 0;
    civilDate(day, y, m, d);
    return QDate(y, m, d);
}

// The count column of the rooms list: digits only, at most two.
class CountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, o, i);
        // Accepts empty text or up to two digits; an emptied cell reads back as count 0 through
        // toInt.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,2}"), e));
        return w;
    }
};

}  // namespace

// ---- 设置考试科目 ------------------------------------------------------------

ExamsDialog::ExamsDialog(InvigilationPlan& plan, const model::SchoolModel& m, Prompter& prompter, int grade,
                         QWidget* parent)
    : QDialog(parent),
      plan_(plan),
      m_(m),
      prompter_(prompter),
      editor_(plan, grade),
      cbbJi_(new QComboBox(this)),
      lv_(new QTreeWidget(this)) {
    setObjectName("FrmJianKao_AddKe");
    setWindowTitle("设置考试科目");
    resize(560, 480);
    cbbJi_->setObjectName("cbbJi");
    // A grade with no name in JiName is listed by its number.
    for (int g = 1; g <= plan.grades(); ++g)
        cbbJi_->addItem(g < static_cast<int>(m.JiName.size()) ? q(m.JiName[g]) : QString::number(g));
    // Combo index i stands for grade i+1. The handler is connected after this call, so the
    // starting grade is not sent to the editor again.
    cbbJi_->setCurrentIndex(grade - 1);
    connect(cbbJi_, &QComboBox::currentIndexChanged, this, [this](int i) {
        editor_.setGrade(i + 1);
        showGrade();
    });
    lv_->setObjectName("lvKe");
    lv_->setRootIsDecorated(false);
    lv_->setHeaderLabels({"科目", "考试日期", "开考时间", "结束时间"});
    lv_->header()->resizeSection(0, 140);
    lv_->header()->resizeSection(1, 130);
    lv_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lv_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only column-0 check changes made by the user are handled. showRow then redraws from the
        // editor, so the row shows what the editor holds after the tick, and rowSelected adds or
        // drops the pickers.
        if (filling_ || column != 0) return;
        const int k = lv_->indexOfTopLevelItem(item) + 1;
        editor_.tick(k, item->checkState(0) == Qt::Checked);
        showRow(k);
        rowSelected();
    });
    // Toggles the check box, which then runs the itemChanged handler above.
    connect(lv_, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item, int) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(lv_, &QTreeWidget::currentItemChanged, this, [this] { rowSelected(); });
    connect(lv_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QTreeWidgetItem* item = lv_->itemAt(p);
        // k is 0 when no row is under the cursor. Then ticked is false, so copy and paste stay
        // disabled and their k=0 lambdas cannot run.
        const int k = item ? lv_->indexOfTopLevelItem(item) + 1 : 0;
        const bool ticked = k > 0 && editor_.exam(k).has;
        QMenu menu(this);
        if (ticked) {
            QAction* same = menu.addAction("设全校的“" + q(m_.KemuName[k]) + "”均为此考试时间");
            connect(same, &QAction::triggered, this, [this, k] { sameForWholeSchool(k); });
        }
        QAction* copy = menu.addAction("复制考试时间");
        copy->setEnabled(ticked);
        connect(copy, &QAction::triggered, this, [this, k] { copyTimes(k); });
        QAction* paste = menu.addAction("粘贴考试时间");
        // Paste also needs something copied, as reported by the editor's canPaste.
        paste->setEnabled(ticked && editor_.canPaste());
        connect(paste, &QAction::triggered, this, [this, k] { pasteTimes(k); });
        menu.exec(lv_->viewport()->mapToGlobal(p));
    });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("年级：", this));
    top->addWidget(cbbJi_);
    top->addStretch();
    auto* all = button(this, "btnAll", "全选");
    auto* none = button(this, "btnNone", "全不选");
    connect(all, &QPushButton::clicked, this, [this] {
        editor_.tickAll(true);
        showGrade();
    });
    connect(none, &QPushButton::clicked, this, [this] {
        editor_.tickAll(false);
        showGrade();
    });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(all);
    bottom->addWidget(none);
    bottom->addStretch();
    bottom->addWidget(okCancel(this));
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(new QLabel("选择需要考试的科目，在前面打上“√”。", this));
    v->addWidget(lv_, 1);
    v->addLayout(bottom);
    showGrade();
}

void ExamsDialog::removePickers() {
    // Must run before lv_->clear(), because clearing deletes the items and pickerRow_ would then
    // point at a deleted row.
    if (pickerRow_)
        for (int c = 1; c <= 3; ++c) lv_->removeItemWidget(pickerRow_, c);
    pickerRow_ = nullptr;
}

void ExamsDialog::showGrade() {
    removePickers();
    // Without this flag, setCheckState would fire itemChanged and tick or untick subjects in the
    // editor while the list is built.
    filling_ = true;
    lv_->clear();
    for (int k = 1; k <= plan_.subjects(); ++k) {
        auto* item = new QTreeWidgetItem(lv_, {k < static_cast<int>(m_.KemuName.size()) ? q(m_.KemuName[k]) : ""});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    for (int k = 1; k <= plan_.subjects(); ++k) showRow(k);
    filling_ = false;
}

void ExamsDialog::showRow(int k) {
    QTreeWidgetItem* item = lv_->topLevelItem(k - 1);
    if (!item) return;
    const Exam& e = editor_.exam(k);
    // The flag is saved and restored, so a call from showGrade keeps suppression on and a lone
    // call turns it off again.
    const bool was = filling_;
    filling_ = true;
    item->setCheckState(0, e.has ? Qt::Checked : Qt::Unchecked);
    // A ticked subject without a date or time shows placeholders, and an unticked one shows
    // blanks. These texts sit under the picker widgets when the row has them.
    item->setText(1, e.has ? (e.date == kNoDate ? QString("-　-") : q(dateText(e.date))) : QString());
    item->setText(2, e.has ? (e.from == kNoTime ? QString(":") : q(timeText(e.from))) : QString());
    item->setText(3, e.has ? (e.to == kNoTime ? QString(":") : q(timeText(e.to))) : QString());
    filling_ = was;
}

void ExamsDialog::rowSelected() {
    removePickers();
    QTreeWidgetItem* item = lv_->currentItem();
    if (!item) return;
    const int k = lv_->indexOfTopLevelItem(item) + 1;
    const Exam& e = editor_.exam(k);
    // Pickers appear only on a ticked subject; selecting an unticked row just removes the old
    // ones.
    if (!e.has) return;
    pickerRow_ = item;
    // Today is only a display value. The editor keeps kNoDate until the date is changed, because
    // the handlers are connected after construction.
    auto* date = new QDateEdit(e.date == kNoDate ? QDate::currentDate() : dateOf(e.date));
    date->setObjectName("dtpDate");
    date->setDisplayFormat("yyyy-MM-dd");
    date->setCalendarPopup(true);
    // Minutes after midnight become a time, so 490 shows as 08:10; a negative value shows as
    // 00:00.
    auto* from = new QTimeEdit(QTime(0, 0).addSecs(60 * std::max(0, e.from)));
    from->setObjectName("dtpFrom");
    auto* to = new QTimeEdit(QTime(0, 0).addSecs(60 * std::max(0, e.to)));
    to->setObjectName("dtpTo");
    for (QTimeEdit* t : {from, to}) t->setDisplayFormat("HH:mm");
    connect(date, &QDateEdit::dateChanged, this, [this, k](const QDate& d) {
        editor_.setDate(k, dayOf(d));
        showRow(k);
    });
    connect(from, &QTimeEdit::timeChanged, this, [this, k](const QTime& t) {
        // Times go back as minutes after midnight, so 14:30 gives 870, and each change is written
        // at once.
        editor_.setFrom(k, t.hour() * 60 + t.minute());
        showRow(k);
    });
    connect(to, &QTimeEdit::timeChanged, this, [this, k](const QTime& t) {
        editor_.setTo(k, t.hour() * 60 + t.minute());
        showRow(k);
    });
    lv_->setItemWidget(item, 1, date);
    lv_->setItemWidget(item, 2, from);
    lv_->setItemWidget(item, 3, to);
}

void ExamsDialog::sameForWholeSchool(int subject) {
    prompter_.inform("提示", editor_.sameForWholeSchool(subject));
}

void ExamsDialog::copyTimes(int subject) { editor_.copyTimes(subject); }

void ExamsDialog::pasteTimes(int subject) {
    editor_.pasteTimes(subject);
    showRow(subject);
    // The pickers are rebuilt when the pasted row is the current one, so they show the pasted
    // times.
    if (lv_->currentItem() == lv_->topLevelItem(subject - 1)) rowSelected();
}

void ExamsDialog::accept() {
    if (Status st = editor_.validate(); !st) {
        const int k = editor_.failedSubject();
        // Switches to the grade of the failed check; the combo handler redraws if the index
        // changes. It then redraws anyway for the same-index case and selects the subject, which
        // builds its pickers through currentItemChanged.
        cbbJi_->setCurrentIndex(editor_.grade() - 1);
        showGrade();
        lv_->setCurrentItem(lv_->topLevelItem(k - 1));
        prompter_.inform("提示", st.message());
        // On a missing date, focus goes to the date picker of the failing row, if that row got
        // one.
        if (pickerRow_ && st.message() == kNeedDate) lv_->itemWidget(pickerRow_, 1)->setFocus();
        return;
    }
    // The dialog closes only when showIfRefused returns true for the apply result.
    if (!showIfRefused(prompter_, editor_.apply(plan_))) return;
    QDialog::accept();
}

// ---- 选择试室 ----------------------------------------------------------------

RoomsDialog::RoomsDialog(InvigilationPlan& plan, Prompter& prompter, int grade, QWidget* parent)
    : QDialog(parent),
      plan_(plan),
      prompter_(prompter),
      editor_(plan, grade),
      table_(new QTableWidget(this)),
      help_(new QLabel(this)) {
    setObjectName("FrmJianKao_AddRoom");
    setWindowTitle("选择试室");
    resize(340, 440);
    table_->setObjectName("lvRoom");
    table_->setColumnCount(2);
    table_->setHorizontalHeaderLabels({"全校\r\n试室名称", "监考\r\n教师数"});
    table_->horizontalHeader()->resizeSection(0, 170);
    table_->setItemDelegateForColumn(1, new CountDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_) return;
        const int r = item->row() + 1;
        // Names are trimmed before they reach the editor, and counts go through toInt, so an empty
        // cell is 0.
        if (item->column() == 0) editor_.setName(r, item->text().trimmed().toStdString());
        else editor_.setCount(r, item->text().toInt());
        filling_ = true;
        // The count cell is rewritten from the editor, blank when 0, with filling_ on so the
        // rewrite does not loop back here.
        if (item->column() == 1) item->setText(editor_.count(r) > 0 ? QString::number(editor_.count(r)) : QString());
        filling_ = false;
        // Every handled edit reports the editor's rooms text to whoever set roomsTextChanged.
        if (roomsTextChanged) roomsTextChanged(editor_.roomsText());
    });
    help_->setObjectName("pnlHelp");
    help_->setText(
        "1.如果该年级要用到某个试室，在旁边\r\n　填上教师数就行，这表示考试时这个\r\n　试室中需要多少人监考（默认为1）。"
        "\r\n\r\n2.若该年级不用这个试室，人数不用填。\r\n\r\n3.试室是全校共用的，删除时请注意。");
    help_->setFrameShape(QFrame::Box);
    help_->setAutoFillBackground(true);
    // The help panel starts hidden; the tall tip button shows and hides it.
    help_->hide();
    auto* tip = button(this, "btnTip", "提\n示");
    connect(tip, &QPushButton::clicked, this, [this] { help_->setVisible(!help_->isVisible()); });
    auto* add = button(this, "btnAdd", "添加(&A)");
    add->setToolTip("添加试室");
    connect(add, &QPushButton::clicked, this, &RoomsDialog::addRoom);
    auto* del = button(this, "btnDelete", "删除(&D)");
    del->setToolTip("删除试室");
    connect(del, &QPushButton::clicked, this, &RoomsDialog::deleteRoom);
    auto* fromSheet = button(this, "btnImportRoom", "导入试室...");
    fromSheet->setToolTip("从EXCEL或WPS表格导入试室");
    connect(fromSheet, &QPushButton::clicked, this, &RoomsDialog::importRooms);

    auto* side = new QHBoxLayout;
    side->addWidget(table_, 1);
    side->addWidget(tip, 0, Qt::AlignTop);
    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch();
    row->addWidget(fromSheet);
    auto* v = new QVBoxLayout(this);
    v->addLayout(side, 1);
    v->addWidget(help_);
    v->addLayout(row);
    v->addWidget(okCancel(this));
    fill();
}

void RoomsDialog::fill() {
    filling_ = true;
    // Redraws every row from the editor; rows are 1-based in the editor and 0-based in the table.
    table_->setRowCount(editor_.rows());
    for (int r = 1; r <= editor_.rows(); ++r) {
        table_->setItem(r - 1, 0, new QTableWidgetItem(q(editor_.name(r))));
        table_->setItem(r - 1, 1, new QTableWidgetItem(editor_.count(r) > 0 ? QString::number(editor_.count(r)) : ""));
    }
    filling_ = false;
}

void RoomsDialog::addRoom() {
    const int r = editor_.add();
    // add returns less than 1 when no room can be added, and nothing changes then.
    if (r < 1) return;
    fill();
    table_->setCurrentCell(r - 1, 0);
    // Opens the new row's name cell for typing straight away.
    table_->editItem(table_->item(r - 1, 0));
    if (roomsTextChanged) roomsTextChanged(editor_.roomsText());
}

void RoomsDialog::importRooms() {
    RoomPicker picker(prompter_, this);
    // Nothing happens on cancel or an empty resultStr, nor when readInto fails; the table is
    // redrawn only after a successful read.
    if (picker.exec() != QDialog::Accepted || picker.resultStr().empty()) return;
    if (!RoomPicker::readInto(editor_, picker.resultStr(), prompter_)) return;
    fill();
    if (roomsTextChanged) roomsTextChanged(editor_.roomsText());
}

void RoomsDialog::deleteRoom() {
    const int r = table_->currentRow() + 1;
    if (r < 1 || r > editor_.rows()) return;
    // Only rooms the editor flags ask first, with Cancel as the default answer; other rooms are
    // removed at once.
    if (editor_.deleteAsks(r) &&
        prompter_.ask(kDeleteRoomTitle, kDeleteSharedRoom, {Button::Ok, Button::Cancel}, Button::Cancel) != Button::Ok)
        return;
    const int next = editor_.remove(r);
    fill();
    // remove gives the row to select next; a value of 0 or less leaves the selection to the table.
    if (next > 0) table_->setCurrentCell(next - 1, 0);
    if (roomsTextChanged) roomsTextChanged(editor_.roomsText());
}

void RoomsDialog::accept() {
    if (Status st = editor_.apply(plan_); !st) {
        // On failure the offending room's row is selected and the message shown, and the dialog
        // stays open.
        table_->setCurrentCell(editor_.failedRoom() - 1, 0);
        prompter_.inform("提示", st.message());
        return;
    }
    QDialog::accept();
}

// ---- 设置该试室监考人数 ----------------------------------------------------------

NeedDialog::NeedDialog(int current, QWidget* parent) : QDialog(parent), box_(new QSpinBox(this)), hint_(new QLabel(this)) {
    setObjectName("frmInputIntBox");
    setWindowTitle("设置该试室监考人数");
    box_->setObjectName("edtValue");
    box_->setRange(0, kMaxNeed);
    // The spin box is limited to 0..kMaxNeed, and both the starting value and value() also pass
    // through boundedNeed.
    box_->setValue(boundedNeed(current));
    // The text field is read-only, so the value changes only by stepping, never by typing.
    if (auto* edit = box_->findChild<QLineEdit*>()) edit->setReadOnly(true);
    hint_->setObjectName("lblHint");
    hint_->setText(kZeroNeedHint);
    hint_->setStyleSheet("color: red");
    hint_->setWordWrap(true);
    connect(box_, &QSpinBox::valueChanged, this, &NeedDialog::showValue);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("监考人数：", this));
    row->addWidget(box_);
    row->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addLayout(row);
    v->addWidget(hint_);
    v->addWidget(okCancel(this, "确定", "取消"));
    showValue();
}

int NeedDialog::value() const { return boundedNeed(box_->value()); }

void NeedDialog::showValue() {
    // Zero shows the red hint and red digits; any other value hides the hint.
    hint_->setVisible(box_->value() == 0);
    box_->setStyleSheet(box_->value() == 0 ? "color: red" : "");
}

// ---- 选择科目 ----------------------------------------------------------------

AvoidanceDialog::AvoidanceDialog(InvigilationPlan& plan, const model::SchoolModel& m, QWidget* parent)
    : QDialog(parent), plan_(plan), m_(m), ticks_(plan), lv_(new QTreeWidget(this)), edtFind_(new QLineEdit(this)) {
    setObjectName("frmSelKe2");
    setWindowTitle("选择科目");
    resize(320, 440);
    lv_->setObjectName("lvKe");
    lv_->setRootIsDecorated(false);
    lv_->setHeaderLabels({"序号", "科目"});
    for (int k = 1; k <= plan.subjects(); ++k) {
        auto* item = new QTreeWidgetItem(lv_, {QString::number(k), k < static_cast<int>(m.KemuName.size()) ? q(m.KemuName[k]) : ""});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Check states are set before the itemChanged connection, so building the list toggles
        // nothing in ticks_.
        item->setCheckState(0, ticks_.ticked(k) ? Qt::Checked : Qt::Unchecked);
    }
    connect(lv_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column != 0) return;
        const int k = lv_->indexOfTopLevelItem(item) + 1;
        // Toggles only when the box and ticks_ disagree, so setting a box to the state it already
        // has changes nothing.
        if ((item->checkState(0) == Qt::Checked) != ticks_.ticked(k)) ticks_.toggle(k);
    });
    connect(lv_, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item, int) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    auto* all = button(this, "btnAll", "全选");
    auto* none = button(this, "btnNone", "全不选");
    for (auto [b, on] : {std::pair{all, true}, std::pair{none, false}})
        connect(b, &QPushButton::clicked, this, [this, on = on] {
            for (int i = 0; i < lv_->topLevelItemCount(); ++i)
                lv_->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        });
    edtFind_->setObjectName("edtFind");
    auto* findButton = button(this, "btnFind", "查找");
    connect(findButton, &QPushButton::clicked, this, &AvoidanceDialog::find);
    connect(edtFind_, &QLineEdit::returnPressed, this, &AvoidanceDialog::find);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(edtFind_, 1);
    findRow->addWidget(findButton);
    auto* row = new QHBoxLayout;
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("选择需避嫌的科目，在前面打上“√”。", this));
    v->addWidget(lv_, 1);
    v->addLayout(findRow);
    v->addLayout(row);
    v->addWidget(okCancel(this, "确定", "取消"));
}

void AvoidanceDialog::find() {
    const int from = lv_->currentItem() ? lv_->indexOfTopLevelItem(lv_->currentItem()) + 1 : 0;
    const int k = ticks_.find(m_, edtFind_->text().toStdString(), from);
    // The row after the current one is passed as the start; a result of 0 or less leaves the
    // selection alone.
    if (k > 0) {
        lv_->setCurrentItem(lv_->topLevelItem(k - 1));
        lv_->scrollToItem(lv_->currentItem());
    }
}

void AvoidanceDialog::accept() {
    ticks_.apply(plan_);
    // ticks_.apply writes the ticked subjects to the plan before closing, with no check in
    // between.
    QDialog::accept();
}

// ---- 监考表规则 --------------------------------------------------------------

RulesDialog::RulesDialog(InvigilationPlan& plan, const model::SchoolModel& m, QWidget* parent)
    : QDialog(parent), plan_(plan), m_(m), editor_(plan), group_(new QButtonGroup(this)) {
    setObjectName("frmJianKao_Set");
    setWindowTitle("监考表规则");
    static const char* const avoidCaptions[] = {"不用避嫌",
                                                "任同级的教师都避嫌",
                                                "任同科目的教师都避嫌",
                                                "任考试科目(同级)的教师都避嫌(默认)",
                                                "任所选择科目(同级)的教师避嫌",
                                                "任同科目(同级)的教师避嫌"};
    // Index 0 is empty, so caption i belongs to rule i; only 1..8 are used.
    static const char* const ruleCaptions[] = {"",
                                               "尽量平均分配教师工作量",
                                               "尽量安排“同科”的教师监考",
                                               "教师多次监考时，尽量在一天内完成",
                                               "教师尽量不换试室",
                                               "教师尽量整午监考(不考虑平均分配工作量)",
                                               "尽量安排“同级”的教师监考",
                                               "教师每天只监考一午(如:早上监考下午不监考)",
                                               "尽量安排“同级科”的教师监考"};
    auto* avoidBox = new QGroupBox("教师避嫌", this);
    auto* av = new QVBoxLayout(avoidBox);
    for (int i = 0; i <= 5; ++i) {
        auto* rb = new QRadioButton(avoidCaptions[i], avoidBox);
        rb->setObjectName(QString("rb%1").arg(i));
        // The button id is the avoidance value, 0 to 5, that chooseAvoidance takes and avoidance
        // returns.
        group_->addButton(rb, i);
        // Option 4 has the subject list button beside it.
        if (i == 4) {
            auto* row = new QHBoxLayout;
            row->addWidget(rb);
            auto* choose = button(avoidBox, "btnChoose", "选择...");
            connect(choose, &QPushButton::clicked, this, &RulesDialog::chooseSubjects);
            row->addWidget(choose);
            row->addStretch();
            av->addLayout(row);
        } else {
            av->addWidget(rb);
        }
    }
    // Redrawn after every choice, so the controls show whatever the editor holds.
    connect(group_, &QButtonGroup::idClicked, this, [this](int v) {
        editor_.chooseAvoidance(v);
        showRules();
    });
    auto* otherBox = new QGroupBox("其它规则", this);
    auto* ov = new QVBoxLayout(otherBox);
    for (int i = 1; i <= 8; ++i) {
        ticks_[i] = new QCheckBox(ruleCaptions[i], otherBox);
        ticks_[i]->setObjectName(QString("chk%1").arg(i));
        // Each user toggle is written to the editor at once; showRules blocks these signals while
        // it redraws.
        connect(ticks_[i], &QCheckBox::toggled, this, [this, i](bool on) { editor_.tick(i, on); });
        ov->addWidget(ticks_[i]);
    }
    auto* defaults = button(this, "btnDefault", "恢复默认值");
    connect(defaults, &QPushButton::clicked, this, &RulesDialog::restoreDefaults);
    auto* row = new QHBoxLayout;
    row->addWidget(defaults);
    row->addStretch();
    row->addWidget(okCancel(this, "确定", "取消"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(avoidBox);
    v->addWidget(otherBox);
    v->addLayout(row);
    showRules();
}

void RulesDialog::showRules() {
    // An avoidance value with no button leaves the radio buttons as they were.
    if (QAbstractButton* b = group_->button(editor_.avoidance())) b->setChecked(true);
    for (int i = 1; i <= 8; ++i) {
        const QSignalBlocker block(ticks_[i]);
        ticks_[i]->setChecked(editor_.ticked(i));
    }
}

void RulesDialog::restoreDefaults() {
    editor_.restoreDefaults();
    showRules();
}

void RulesDialog::chooseSubjects() {
    editor_.chooseAvoidance(4);
    showRules();
    // Choosing subjects switches to option 4 first. The subject dialog works on plan_ and stores
    // its ticks in its own accept, whether or not this dialog is later cancelled.
    AvoidanceDialog list(plan_, m_, this);
    if (list.exec() == QDialog::Accepted && avoidanceStored) avoidanceStored();
}

void RulesDialog::accept() {
    // The rules are applied without a check, and the dialog closes.
    editor_.apply(plan_);
    QDialog::accept();
}

}  // namespace karvela::invigilation::ui
