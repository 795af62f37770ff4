/*
 * Builds and runs a modal subject picker. The constructor fills a list with subject names, each
 * item tagged with its subject index. chosen() reads that index back from the current item, and
 * pick() wraps construction, exec and that read into one call that returns 0 for any cancel.
 */
#include "versions/ui/frm_sel_ke.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "model/school_model.h"

namespace karvela::versions::ui {

FrmSelKe::FrmSelKe(const model::SchoolModel& m, int preset, QWidget* parent)
    : QDialog(parent), lvKe_(new QListWidget(this)) {
    setObjectName("frmSelKe");
    setWindowTitle("选择科目");
    lvKe_->setObjectName("lvKe");
    // Index 0 is skipped and the count is clamped so KemuName[k] stays inside the vector: with
    // KemuOldNum 12 and 10 names, only subjects 1..9 are listed.
    const int subjects = std::min<int>(m.KemuOldNum, static_cast<int>(m.KemuName.size()) - 1);
    for (int k = 1; k <= subjects; ++k) {
        auto* item = new QListWidgetItem(QString::fromStdString(m.KemuName[k]), lvKe_);
        item->setData(Qt::UserRole, k);
        if (k == preset) lvKe_->setCurrentItem(item);
    }
    connect(lvKe_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton("确定", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    auto* cancel = buttons->addButton("取消", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvKe_, 1);
    layout->addWidget(buttons);
    resize(240, 360);
}

int FrmSelKe::chosen() const {
    const QListWidgetItem* item = lvKe_->currentItem();
    // A current item may exist while unselected, which also yields 0.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

int FrmSelKe::pick(const model::SchoolModel& m, int preset, QWidget* parent) {
    FrmSelKe picker(m, preset, parent);
    return picker.exec() == QDialog::Accepted ? picker.chosen() : 0;
}

}  // namespace karvela::versions::ui
