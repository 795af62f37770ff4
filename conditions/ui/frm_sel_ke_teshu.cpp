/*
 * Lists the subjects with their level from levels_ and edits levels_ in place. Each row stores its
 * subject index k, and showLevels repaints the level column from levels_ after every change. The
 * context menu sets the level of the selected rows, the find box moves the selection, and
 * "清除预设(&C)" zeroes every level. FrmYuPai reads levels() only when exec returns Accepted.
 */
#include "conditions/ui/frm_sel_ke_teshu.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/pinyin.h"
#include "conditions/preferences.h"

namespace karvela::conditions::ui {

FrmSelKeTeshu::FrmSelKeTeshu(const model::SchoolModel& m, std::vector<uint8_t> levels, QWidget* parent)
    : QDialog(parent), m_(m), levels_(std::move(levels)) {
    setObjectName("FrmSelKeTeshu");
    setWindowTitle("科目预排");
    edtFind_ = new QLineEdit(this);
    edtFind_->setObjectName("edtFind");
    edtFind_->setPlaceholderText("科目或拼音首码");
    edtFind_->setToolTip("输入科目或拼音简码后回车");
    lvKe_ = new QTreeWidget(this);
    lvKe_->setObjectName("lvKe");
    lvKe_->setHeaderLabels({"科目", "预设"});
    lvKe_->setRootIsDecorated(false);
    lvKe_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvKe_->setContextMenuPolicy(Qt::CustomContextMenu);
    // k starts at 1 because index 0 of levels_ is unused, so a vector of size 4 gives three rows,
    // k = 1, 2, 3. A k past the end of KemuName gets an empty name rather than an out-of-range
    // read.
    for (std::size_t k = 1; k < levels_.size(); ++k) {
        auto* item = new QTreeWidgetItem(lvKe_, {QString::fromStdString(k < m_.KemuName.size() ? m_.KemuName[k] : ""), ""});
        // The row keeps its subject index so showLevels and setSelectedLevel can index levels_ by
        // subject, whatever the row's position.
        item->setData(0, Qt::UserRole, static_cast<int>(k));
    }
    menu_ = new QMenu(this);
    menu_->setObjectName("pmTeshu");
    // The menu lists levels 1, 2 and 3 first, then 0; only level 0 has fixed text, and the others
    // take their text from levelText.
    for (int level : {1, 2, 3, 0}) {
        QAction* a = menu_->addAction(level == 0 ? QString("不预设") : QString::fromUtf8(levelText(level)));
        connect(a, &QAction::triggered, this, [this, level] { setSelectedLevel(level); });
    }
    auto* btnOk = new QPushButton("确定(&O)", this);
    btnOk->setObjectName("btnOk");
    auto* btnCancel = new QPushButton("取消(Esc)", this);
    btnCancel->setObjectName("btnCancel");
    auto* btnClear = new QPushButton("清除预设(&C)", this);
    btnClear->setObjectName("btnClear");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnClear);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edtFind_);
    layout->addWidget(lvKe_, 1);
    layout->addLayout(buttons);
    resize(360, 480);

    connect(lvKe_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(lvKe_->viewport()->mapToGlobal(at)); });
    connect(edtFind_, &QLineEdit::returnPressed, this, &FrmSelKeTeshu::findSubject);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClear, &QPushButton::clicked, this, &FrmSelKeTeshu::clearAll);
    showLevels();
}

void FrmSelKeTeshu::showLevels() {
    for (int i = 0; i < lvKe_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvKe_->topLevelItem(i);
        const int k = item->data(0, Qt::UserRole).toInt();
        item->setText(1, QString::fromUtf8(levelText(levels_[k])));
    }
}

void FrmSelKeTeshu::setSelectedLevel(int level) {
    for (QTreeWidgetItem* item : lvKe_->selectedItems())
        levels_[item->data(0, Qt::UserRole).toInt()] = static_cast<uint8_t>(level);
    showLevels();
}

void FrmSelKeTeshu::findSubject() {
    const std::string typed = edtFind_->text().trimmed().toStdString();
    const int n = lvKe_->topLevelItemCount();
    // Empty text or an empty list leaves the selection as it is.
    if (typed.empty() || n == 0) return;
    // With no current item this index is -1, so the search starts at row 0. The modulo wraps past
    // the end, and the current row is tried last. Example: with n = 5 and start = 3, the rows
    // tried are 4, 0, 1, 2, 3.
    const int start = lvKe_->indexOfTopLevelItem(lvKe_->currentItem());
    for (int step = 1; step <= n; ++step) {
        QTreeWidgetItem* item = lvKe_->topLevelItem((start + step + n) % n);
        if (matchesFind(item->text(0).toStdString(), typed)) {
            // The old selection is cleared so that a level chosen next from the menu reaches only
            // the found row.
            lvKe_->clearSelection();
            lvKe_->setCurrentItem(item);
            item->setSelected(true);
            return;
        }
    }
}

void FrmSelKeTeshu::clearAll() {
    std::fill(levels_.begin(), levels_.end(), 0);
    showLevels();
    // Clearing also accepts, so the caller keeps the all-zero levels as if "确定(&O)" had been
    // pressed.
    accept();
}

}  // namespace karvela::conditions::ui
