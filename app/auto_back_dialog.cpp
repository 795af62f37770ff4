#include "app/auto_back_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/data_context.h"
#include "session/session.h"

namespace karvela::app {

FrmAutoBackNum::FrmAutoBackNum(DataContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName("FrmAutoBackNum");
    setWindowTitle("设置自动备份数量");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("每个数据文件自动备份镜像的最多个数:", this), 0, 0, 1, 2);
    edtNum_ = new QLineEdit(QString::number(context_.backups().autoBackNum), this);
    edtNum_->setObjectName("edtNum");
    layout->addWidget(edtNum_, 1, 0);
    layout->addWidget(new QLabel("10～500", this), 1, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("确定", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton("取消", this);
    cancel->setObjectName("btnCancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 2, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &FrmAutoBackNum::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmAutoBackNum::btnOkClick() {
    auto n = session::Backups::parseAutoBackNum(edtNum_->text().toStdString());
    if (!n) {
        context_.session().prompter().warn("提示", n.message());
        edtNum_->setFocus();
        return;
    }
    context_.setAutoBackNum(*n);
    accept();
}

}  // namespace karvela::app
