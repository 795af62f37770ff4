// FrmKemuColor: the window "多彩课表设置". The options of coloured timetables
// (INI "color" and "color_til"), one colour per subject ("科目", "颜色") chosen
// from the palette or freely, and a sample ("颜色示例:") of the chosen subject's
// cell. "确定" says when coloured timetables are on but no subject has a colour,
// stores the options and the colours (SubjectColours) and closes. A viewer sees
// the colours and is refused the store.
#pragma once

#include <QDialog>
#include <QPoint>
#include <vector>

#include "model/editors/subject_colours.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace karvela::session {
class Session;
}
namespace karvela::ui_base {
struct IniSettings;
}

namespace karvela::model::ui {

class SubjectColourDialog : public QDialog {
    Q_OBJECT
public:
    SubjectColourDialog(session::Session& session, ui_base::IniSettings& ini, QWidget* parent = nullptr);

    QTableWidget* table() const { return sgKemuColor_; }
    const std::vector<SubjectColour>& colours() const { return colours_; }
    // The commands, as the window runs them: a subject's colour (0x00BBGGRR, 0
    // none), the title colour, and "确定".
    void setColour(int row, int64_t bgr);
    void setTitleColour(int64_t bgr);
    int64_t titleColour() const { return titleColour_; }
    bool store();

private:
    // The palette, "无颜色" and "其他颜色..." as a menu at `at` (global); the value
    // chosen, or -1.
    int64_t chooseColour(int64_t current, QPoint at);
    void showRow(int row);
    void showSample();
    void showTitleColour();

    session::Session& session_;
    ui_base::IniSettings& ini_;
    std::vector<SubjectColour> colours_;
    int64_t titleColour_ = 0;
    bool readOnly_ = false;
    QCheckBox* chkColor_;
    QPushButton* btnTitleColor_;
    QTableWidget* sgKemuColor_;
    QLabel* lblSample_;
};

}  // namespace karvela::model::ui
