/*
 * Asks for the two fixed parts of the class name rule and previews it on two sample classes. Each
 * textChanged of either field rebuilds the preview, and the caller reads text1 and text2 after an
 * accepted exec.
 */
#include "model/editors/ui/fill_class_names_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace karvela::model::ui {

FillClassNamesDialog::FillClassNamesDialog(const QString& exampleGrade, QWidget* parent)
    : QDialog(parent), exampleGrade_(exampleGrade) {
    setObjectName("FrmBanNameRule");
    setWindowTitle("班名填充规则");
    auto* layout = new QVBoxLayout(this);
    auto* rule = new QHBoxLayout;
    rule->addWidget(new QLabel("年级名+", this));
    edtText1_ = new QLineEdit(this);
    edtText1_->setObjectName("edtText1");
    edtText1_->setMaximumWidth(80);
    rule->addWidget(edtText1_);
    rule->addWidget(new QLabel("+班序+", this));
    edtText2_ = new QLineEdit("班", this);
    edtText2_->setObjectName("edtText2");
    edtText2_->setMaximumWidth(80);
    rule->addWidget(edtText2_);
    layout->addLayout(rule);
    lblPreview_ = new QLabel(this);
    lblPreview_->setObjectName("lblPreview");
    layout->addWidget(lblPreview_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton("确定(&O)", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOk");
    buttons->addButton("取消(&C)", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edtText1_, &QLineEdit::textChanged, this, &FillClassNamesDialog::updatePreview);
    connect(edtText2_, &QLineEdit::textChanged, this, &FillClassNamesDialog::updatePreview);
    updatePreview();
}

QString FillClassNamesDialog::text1() const { return edtText1_->text(); }
QString FillClassNamesDialog::text2() const { return edtText2_->text(); }

// With the example grade "初一", an empty text 1 and the default "班", this shows "例如：初一1班，初一2班 ……".
void FillClassNamesDialog::updatePreview() {
    lblPreview_->setText("例如：" + exampleGrade_ + text1() + "1" + text2() + "，" + exampleGrade_ + text1() + "2" +
                         text2() + " ……");
}

}  // namespace karvela::model::ui
