/*
 * Implements FrmSelTea3 as one reusable tool window. fill loads a cell's candidates, and the
 * hidden column 4 keeps each row's teacher id. Mouse ticks go through setTicked, which keeps the
 * count column and the summary label in step. eventFilter catches presses on rows and routes them
 * to pressRow, which applies once the tick count equals the cell's need. apply reports through the
 * applied callback, and changeEvent rejects the window when it loses activation after having had
 * it.
 */
#include "invigilation/ui/choice_window.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/pinyin.h"
#include "invigilation/plan_texts.h"
#include "invigilation/ui/sorted_item.h"
#include "model/school_model.h"

namespace karvela::invigilation::ui {

namespace {

constexpr int kIdColumn = 4;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

FrmSelTea3::FrmSelTea3(const model::SchoolModel& m, QWidget* parent)
    : QDialog(parent), m_(m), lv_(new QTreeWidget(this)), line_(new QLabel(this)), edtFind_(new QLineEdit(this)) {
    setObjectName("frmSelTea3");
    setWindowFlag(Qt::Tool, true);
    setModal(false);
    // The window is kept alive on close, so the same one is filled again for each cell.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(460, 380);
    lv_->setObjectName("lvTea");
    lv_->setRootIsDecorated(false);
    lv_->setAllColumnsShowFocus(true);
    lv_->setColumnCount(5);
    lv_->setHeaderLabels({"优先顺序", "教师", "监考次数", "  任课情况", "id"});
    lv_->setColumnHidden(kIdColumn, true);
    lv_->header()->setSectionsClickable(true);
    lv_->viewport()->installEventFilter(this);
    connect(lv_->header(), &QHeaderView::sectionClicked, this, [this](int c) { sortByHeader(lv_, c); });
    line_->setObjectName("lblSel");
    line_->setCursor(Qt::PointingHandCursor);
    line_->installEventFilter(this);
    edtFind_->setObjectName("edtFind");
    edtFind_->setPlaceholderText("教师名或拼音码");
    auto* findButton = new QPushButton("查找(&Enter)", this);
    findButton->setObjectName("btnFind");
    // No button is auto-default, so Enter in the find box runs find and does not press a dialog
    // button.
    findButton->setAutoDefault(false);
    connect(findButton, &QPushButton::clicked, this, &FrmSelTea3::find);
    connect(edtFind_, &QLineEdit::returnPressed, this, &FrmSelTea3::find);
    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton("确定(&O)", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOk");
    ok->setAutoDefault(false);
    QPushButton* cancel = box->addButton("取消(&C)", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &FrmSelTea3::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(edtFind_, 1);
    findRow->addWidget(findButton);
    auto* v = new QVBoxLayout(this);
    v->addWidget(lv_, 1);
    v->addWidget(line_);
    v->addLayout(findRow);
    v->addWidget(box);
}

void FrmSelTea3::fill(int grade, int subject, int room, int need, const std::vector<Choice>& rows) {
    grade_ = grade;
    subject_ = subject;
    room_ = room;
    // A need below 1 is treated as 1, so the tick rules have at least one position.
    need_ = std::max(1, need);
    lv_->clear();
    int n = 0;
    QTreeWidgetItem* firstTicked = nullptr;
    for (const Choice& c : rows) {
        auto* item = new SortedItem(lv_, {0, 2});
        item->setText(0, QString::number(++n));
        // Teacher ids outside TeaName show a blank name, while the id column still holds the
        // number.
        item->setText(1, c.teacher < static_cast<int>(m_.TeaName.size()) ? q(m_.TeaName[c.teacher]) : "");
        item->setText(2, c.count > 0 ? QString::number(c.count) : "");
        item->setText(3, q(RenKeStr(m_, c.teacher)));
        item->setText(kIdColumn, QString::number(c.teacher));
        item->setCheckState(0, c.inCell ? Qt::Checked : Qt::Unchecked);
        if (c.inCell && !firstTicked) firstTicked = item;
    }
    for (int c = 0; c < 3; ++c) lv_->resizeColumnToContents(c);
    setWindowTitle(QString("选择监考教师（共%1人符合）").arg(n));
    if (firstTicked) lv_->scrollToItem(firstTicked);
    rewriteLine();
    // Reset on each fill: the window is closed on deactivation only after it has been active since
    // this fill.
    wasActive_ = false;
}

bool FrmSelTea3::isTicked(int row) const {
    QTreeWidgetItem* item = lv_->topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

std::vector<int> FrmSelTea3::tickedTeachers() const {
    std::vector<int> out;
    for (int i = 0; i < lv_->topLevelItemCount(); ++i)
        if (isTicked(i)) out.push_back(lv_->topLevelItem(i)->text(kIdColumn).toInt());
    return out;
}

void FrmSelTea3::setTicked(int row, bool on) {
    QTreeWidgetItem* item = lv_->topLevelItem(row);
    if (!item || isTicked(row) == on) return;
    auto change = [this](QTreeWidgetItem* it, bool tick) {
        it->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);
        // The count column follows the ticks: ticking a teacher shown with 2 shows 3, and
        // unticking one shown with 1 blanks the cell.
        const int count = it->text(2).toInt() + (tick ? 1 : -1);
        it->setText(2, count > 0 ? QString::number(count) : "");
    };
    if (on) {
        std::vector<int> others;
        for (int i = 0; i < lv_->topLevelItemCount(); ++i)
            if (i != row && isTicked(i)) others.push_back(i);
        // One position behaves like radio buttons. With more, a full set loses its topmost tick in
        // the current row order: with need 2 and rows 0 and 3 ticked, ticking row 5 unticks row 0.
        if (need_ == 1)
            for (int i : others) change(lv_->topLevelItem(i), false);
        else if (static_cast<int>(others.size()) >= need_)
            change(lv_->topLevelItem(others.front()), false);
    }
    change(item, on);
    rewriteLine();
}

void FrmSelTea3::pressRow(int row) {
    if (row < 0 || row >= lv_->topLevelItemCount()) return;
    setTicked(row, !isTicked(row));
    // Checked after the toggle either way, so an untick that brings an over-full cell down to
    // exactly need also applies.
    if (static_cast<int>(tickedTeachers().size()) == need_) apply();
}

void FrmSelTea3::rewriteLine() {
    QString text = QString("该试室需%1名监考教师：").arg(need_);
    QString names;
    for (int i = 0; i < lv_->topLevelItemCount(); ++i)
        if (isTicked(i)) names += " " + lv_->topLevelItem(i)->text(1);
    line_->setText(text + (names.isEmpty() ? QString("(未选择)") : "(已选择:" + names + ")"));
}

void FrmSelTea3::find() {
    const int n = lv_->topLevelItemCount();
    if (n == 0) return;
    QTreeWidgetItem* cur = lv_->currentItem();
    // The search starts after the current row and wraps, so repeating a find steps through the
    // matches; with no match nothing moves.
    const int start = cur ? lv_->indexOfTopLevelItem(cur) + 1 : 0;
    const std::string typed = edtFind_->text().toStdString();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = lv_->topLevelItem((start + i) % n);
        if (matchesFind(item->text(1).toStdString(), typed)) {
            lv_->setCurrentItem(item);
            lv_->scrollToItem(item);
            return;
        }
    }
}

void FrmSelTea3::apply() {
    const std::vector<int> teachers = tickedTeachers();
    const int g = grade_, k = subject_, r = room_;
    // Ticks and cell are read first. Hiding before accept makes isVisible false, so the
    // deactivation that follows does not also reject.
    hide();
    if (applied) applied(g, k, r, teachers);
    QDialog::accept();
}

bool FrmSelTea3::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lv_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        QTreeWidgetItem* item = lv_->itemAt(e->position().toPoint());
        if (item && e->button() == Qt::LeftButton) {
            lv_->setCurrentItem(item);
            // On the tick box or to the right of it, a press toggles the row.
            pressRow(lv_->indexOfTopLevelItem(item));
            // The press is consumed, so it reaches neither the list's own selection nor its
            // check-box handling; pressRow is the only toggle.
            return true;
        }
    }
    if (watched == line_ && event->type() == QEvent::MouseButtonPress) {
        // A press on the summary label scrolls to the topmost ticked row.
        for (int i = 0; i < lv_->topLevelItemCount(); ++i)
            if (isTicked(i)) {
                lv_->scrollToItem(lv_->topLevelItem(i));
                break;
            }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FrmSelTea3::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange) {
        // wasActive_ keeps a window that has not yet been activated from being rejected on an
        // early deactivation notice.
        if (isActiveWindow()) wasActive_ = true;
        else if (wasActive_ && isVisible()) reject();
    }
    QDialog::changeEvent(e);
}

}  // namespace karvela::invigilation::ui
