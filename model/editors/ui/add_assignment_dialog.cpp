/*
 * Builds the "添任课" window for one teacher row: a class and a subject combo box that carry their
 * ids as item data, and a periods field. The periods field is refilled with what the chosen cell
 * still has left whenever either choice changes. Accepting hands the three values to
 * TeacherEditor::addAssignment, and the window closes only when the editor neither refuses nor
 * cancels.
 */
#include "model/editors/ui/add_assignment_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "common/text.h"
#include "model/editors/editor_save.h"
#include "model/editors/teacher_editor.h"
#include "ui_base/dialog_parts.h"

namespace karvela::model::ui {

AddAssignmentDialog::AddAssignmentDialog(TeacherEditor& editor, Prompter& prompter, int row, QWidget* parent)
    : QDialog(parent), editor_(editor), prompter_(prompter), row_(row) {
    setObjectName("frmAddRenke");
    setWindowTitle("添任课");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromStdString("教师：" + editor.row(row).name), this));
    auto* form = new QFormLayout;
    cbbBan_ = new QComboBox(this);
    cbbBan_->setObjectName("cbbBan");
    // Each item's data is the 1-based class id, which proposePeriods and tryAccept read back
    // through currentData(); the shown text is only the name.
    for (int b = 1; b <= editor.classCount(); ++b) cbbBan_->addItem(QString::fromStdString(editor.className(b)), b);
    cbbKe_ = new QComboBox(this);
    cbbKe_->setObjectName("cbbKe");
    for (int k = 1; k <= editor.subjectCount(); ++k)
        cbbKe_->addItem(QString::fromStdString(editor.subjectName(k)), k);
    edtJieshu_ = new QLineEdit(this);
    edtJieshu_->setObjectName("edtJieshu");
    form->addRow("班级", cbbBan_);
    form->addRow("科目", cbbKe_);
    form->addRow("节数", edtJieshu_);
    layout->addLayout(form);
    auto* buttons = ui_base::okCancelButtons(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &AddAssignmentDialog::tryAccept);
    connect(cbbBan_, &QComboBox::currentIndexChanged, this, &AddAssignmentDialog::proposePeriods);
    connect(cbbKe_, &QComboBox::currentIndexChanged, this, &AddAssignmentDialog::proposePeriods);
    // The combos were filled before their signals were connected, so the first proposal has to be
    // made here by hand.
    proposePeriods();
}

void AddAssignmentDialog::proposePeriods() {
    const int left = editor_.remaining(cbbBan_->currentData().toInt(), cbbKe_->currentData().toInt());
    // A cell that is complete, over-assigned or without weekly periods gives 0 or less, and the
    // field is then emptied rather than showing a non-positive number.
    edtJieshu_->setText(left > 0 ? QString::fromStdString(formatTenths(left)) : QString());
}

void AddAssignmentDialog::tryAccept() {
    const Status st = editor_.addAssignment(row_, cbbBan_->currentData().toInt(), cbbKe_->currentData().toInt(),
                                            edtJieshu_->text().toStdString());
    // A cancelled status keeps the window open and shows nothing.
    if (st.cancelled()) return;
    // A refusal is shown and the window stays open so the input can be corrected; only success
    // reaches accept().
    if (!showIfRefused(prompter_, st, kMessageTitle)) return;
    accept();
}

}  // namespace karvela::model::ui
