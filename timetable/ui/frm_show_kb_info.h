// FrmShowKbInfo: the floating window "课程检测" beside the timetable tab. It
// shows the lines of the class check (timetable/class_check, ShowKbInfo_B) for
// the class on view in a read-only text box; "是否检测进度一致" (chkYizi) decides
// whether the pace check runs and asks the tab to check again when clicked.
// Closing the window tells the tab, which unchecks "检测窗口". The text box's
// popup offers "全选", "复制" (only with a selection) and "关闭".
#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QMenu;
class QTextEdit;

namespace karvela::timetable::ui {

class FrmShowKbInfo : public QWidget {
    Q_OBJECT
public:
    explicit FrmShowKbInfo(QWidget* parent = nullptr);

    // The lines of one check, one paragraph each.
    void showLines(const std::vector<std::string>& lines);
    QString text() const;
    bool progressCheck() const;
    void setProgressCheck(bool on);
    // FormCreate's place: the lower right of the screen the window is on,
    // 20 pixels from the right edge and 60 from the bottom.
    void placeAtLowerRight();
    // The popup of the text box, with "复制" enabled as it would be shown now.
    QMenu* popupMenu();

signals:
    // chkYiziClick: the user changed "是否检测进度一致".
    void progressCheckClicked(bool on);
    // FormClose.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QCheckBox* chkYizi_ = nullptr;
    QTextEdit* redtInfo_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction* mniSelAll_ = nullptr;
    QAction* mniCopy_ = nullptr;
    QAction* mniClose_ = nullptr;
};

}  // namespace karvela::timetable::ui
