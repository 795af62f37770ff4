/*
 * Shows each subject weight that SubjectWeights::load returns as a table row with an editable
 * weight, and writes them all back through SubjectWeights::store when "确定" is pressed. The
 * constructor builds the table from weights_. store() copies the edited texts back into the same
 * vector by row index, so the table rows and weights_ must keep the same order and count. Load and
 * store failures are both reported through the prompter.
 */
#include "model/editors/ui/subject_weights_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "store/database.h"

namespace karvela::model::ui {

SubjectWeightsDialog::SubjectWeightsDialog(store::Database& db, Prompter& prompter, QWidget* parent)
    : QDialog(parent), db_(db), prompter_(prompter) {
    setObjectName("FrmKemuQz");
    setWindowTitle("科目权重（只用于统计工作量）");
    resize(360, 480);
    auto* layout = new QVBoxLayout(this);
    // A failed load is shown to the user and leaves weights_ empty, so the dialog opens with a
    // table of zero rows.
    try {
        weights_ = SubjectWeights::load(db_);
    } catch (const std::exception& e) {
        prompter_.inform("提示", e.what(), Severity::Error);
    }
    table_ = new QTableWidget(static_cast<int>(weights_.size()), 2, this);
    table_->setObjectName("sgKemuQz");
    table_->setHorizontalHeaderLabels({"科目", "权重"});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int r = 0; r < static_cast<int>(weights_.size()); ++r) {
        auto* name = new QTableWidgetItem(QString::fromStdString(weights_[r].name));
        // The name cell is enabled but neither selectable nor editable, so only the weight column
        // takes input.
        name->setFlags(Qt::ItemIsEnabled);
        table_->setItem(r, 0, name);
        table_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(weights_[r].weight)));
    }
    layout->addWidget(table_);
    auto* hint = new QLabel("权重 1 表示一节课按 1 节计算工作量；如 1.5 表示一节课按 1.5 节计算。", this);
    hint->setWordWrap(true);
    hint->setStyleSheet("color: #5a6b80;");
    layout->addWidget(hint);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("确定", QDialogButtonBox::AcceptRole)->setObjectName("btnOk");
    buttons->addButton("取消", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SubjectWeightsDialog::store);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void SubjectWeightsDialog::store() {
    table_->setCurrentItem(nullptr);  // commits a cell still being edited
    for (int r = 0; r < static_cast<int>(weights_.size()); ++r)
        weights_[r].weight = table_->item(r, 1)->text().toStdString();
    // The dialog closes only when showIfRefused returns true; otherwise it stays open with the
    // typed weights still in place.
    if (showIfRefused(prompter_, SubjectWeights::store(db_, weights_))) accept();
}

}  // namespace karvela::model::ui
