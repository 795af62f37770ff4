// FrmPaiend: the run report "排课结果", shown modally at the end of every run:
// the report lines in a read-only text box (redt1, both scroll bars, a menu
// with "全选" and "复制"), and "重排一次(&R)", "关闭(&C)" and "打开课程表(&O)".
// RePai tells the scheduling tab that the user asked for another run.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QTextEdit;

namespace karvela {
class Prompter;
}

namespace karvela::engine::ui {

class FrmPaiend : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 482, kClientHeight = 308;

    explicit FrmPaiend(Prompter& prompter, QWidget* parent = nullptr);

    // Empties redt1 and shows `lines`, one a line.
    void showReport(const std::vector<std::string>& lines);
    QString reportText() const;

    // Set by "重排一次(&R)"; cleared by showReport.
    bool RePai = false;
    // "打开课程表(&O)": opens the class timetable; true when it did (the report
    // then closes). Unset until the timetable tab exists: the button says so.
    std::function<bool()> openTimetable;

    QAction* selectAllAction() const { return actSelectAll_; }
    QAction* copyAction() const { return actCopy_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openTimetableClick();

    Prompter& prompter_;
    QTextEdit* redt1_;
    QAction* actSelectAll_;
    QAction* actCopy_;
};

}  // namespace karvela::engine::ui
