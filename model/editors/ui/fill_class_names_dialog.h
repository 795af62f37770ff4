// FrmBanNameRule: the window "班名填充规则". The rule reads
// "年级名+" [text 1] "+班序+" [text 2]; text 2 starts as "班".
#pragma once

#include <QDialog>

class QLineEdit;
class QLabel;

namespace karvela::model::ui {

class FillClassNamesDialog : public QDialog {
    Q_OBJECT
public:
    // `exampleGrade` is shown in the preview line.
    explicit FillClassNamesDialog(const QString& exampleGrade, QWidget* parent = nullptr);
    QString text1() const;
    QString text2() const;

private:
    void updatePreview();
    QString exampleGrade_;
    QLineEdit* edtText1_;
    QLineEdit* edtText2_;
    QLabel* lblPreview_;
};

}  // namespace karvela::model::ui
