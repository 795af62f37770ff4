/*
 * Lets the user name the activity in each gap between periods, one gap at a time, and writes each
 * to the WeekEditor as soon as 添加 is pressed. The gaps come from gapCaptions. Choosing a gap loads
 * its current name through publicName, so 添加 overwrites it, and changed tells the owner to redraw
 * after each write.
 */
#include "model/editors/ui/public_time_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace karvela::model::ui {

PublicTimeDialog::PublicTimeDialog(WeekEditor& editor, int gap, QWidget* parent) : QDialog(parent), editor_(editor) {
    setObjectName("FrmPublicTime");
    setWindowTitle("添加公共时段");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("位置：", this));
    cbbGap_ = new QComboBox(this);
    cbbGap_->setObjectName("cbbGap");
    for (const auto& caption : editor_.gapCaptions()) cbbGap_->addItem(QString::fromStdString(caption));
    // The requested gap is clamped into the list: with 5 gaps, 9 selects index 4 and -1 selects 0.
    // An empty list asks for index 0, which leaves no current item.
    cbbGap_->setCurrentIndex(std::clamp(gap, 0, std::max(cbbGap_->count() - 1, 0)));
    layout->addWidget(cbbGap_);
    layout->addWidget(new QLabel("名称：", this));
    edtName_ = new QLineEdit(this);
    edtName_->setObjectName("edtPublicName");
    edtName_->setPlaceholderText("如：升旗、课间操、眼保健操");
    layout->addWidget(edtName_);
    auto* note = new QLabel("公共时段可随意修改，不影响排课。", this);
    note->setStyleSheet("color: #5a6b80;");
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* btnAdd = new QPushButton("添加", this);
    btnAdd->setObjectName("btnAdd");
    btnAdd->setDefault(true);
    auto* btnClose = new QPushButton("关闭", this);
    btnClose->setObjectName("btnClose");
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(cbbGap_, &QComboBox::currentIndexChanged, this, &PublicTimeDialog::showGap);
    connect(btnAdd, &QPushButton::clicked, this, &PublicTimeDialog::add);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Called once directly, because the index above was set before the connection existed.
    showGap();
}

void PublicTimeDialog::showGap() {
    edtName_->setText(QString::fromStdString(editor_.publicName(cbbGap_->currentIndex())));
    // Selecting all makes typing replace the shown name.
    edtName_->selectAll();
}

void PublicTimeDialog::add() {
    // An index of -1 means there is no gap to write to.
    if (cbbGap_->currentIndex() < 0) return;
    editor_.setPublicTime(cbbGap_->currentIndex(), edtName_->text().trimmed().toStdString());
    emit changed();
}

}  // namespace karvela::model::ui
