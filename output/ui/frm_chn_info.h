// TfrmChnInfo: the window "调课通知". The introduction (mmo1), the signature
// (edtName), the date under it (edtTime), the period (edtLmtTime), "教师通知"
// and "班级通知". "导出电子表格" stores the settings in info.ini, asks where to
// save and writes the notices of the two timetables given (ChangeNotices);
// "取消" closes.
#pragma once

#include <QDialog>

#include "output/change_notices.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace karvela {
class Prompter;
}
namespace karvela::model {
struct SchoolModel;
}

namespace karvela::output::ui {

class FrmChnInfo : public QDialog {
    Q_OBJECT
public:
    // Nothing changed: "您的课程表未有任何调动，无需导出调课通知。" and no window.
    static void open(const model::SchoolModel& m, ClassCells base, ClassCells now, Prompter& prompter,
                     QWidget* parent);

    FrmChnInfo(const model::SchoolModel& m, ClassCells base, ClassCells now, Prompter& prompter,
               QWidget* parent = nullptr);
    // btnOut: stores the settings, then exports; true when a file was written.
    bool exportNotices();
    NoticeSettings settings() const;

private:
    const model::SchoolModel& m_;
    ClassCells base_, now_;
    Prompter& prompter_;
    QPlainTextEdit* mmo1_;
    QLineEdit* edtName_;
    QLineEdit* edtTime_;
    QLineEdit* edtLmtTime_;
    QCheckBox* chkTea_;
    QCheckBox* chkBan_;
};

}  // namespace karvela::output::ui
