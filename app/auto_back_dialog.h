// FrmAutoBackNum ("设置自动备份数量"): how many history copies each data file
// keeps, 10 to 500. The number is checked by the core; a refused number keeps
// the window open with the refusal shown.
#pragma once

#include <QDialog>

class QLineEdit;

namespace karvela::app {

class DataContext;

class FrmAutoBackNum : public QDialog {
    Q_OBJECT
public:
    explicit FrmAutoBackNum(DataContext& context, QWidget* parent = nullptr);

public slots:
    void btnOkClick();

private:
    DataContext& context_;
    QLineEdit* edtNum_ = nullptr;
};

}  // namespace karvela::app
