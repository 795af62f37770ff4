// The preset panel of the scheduling tab: "设置" opens FrmYuPai2, "全清" clears
// every preference after its question, "隐藏尽量排" and the log redtYupaiLog
// (reshowYupaiAtStartPai, from the loaded model). A plain widget, so a larger
// panel can embed it.
#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTextEdit;

namespace karvela::session {
class Session;
}

namespace karvela::conditions::ui {

class PresetPanel : public QWidget {
    Q_OBJECT
public:
    explicit PresetPanel(session::Session& session, QWidget* parent = nullptr);

    // Rebuilds the log from the model.
    void reshowYupaiAtStartPai();
    // "设置": the dialog on the model reloaded, unless the user is a viewer or
    // it is already open.
    void openPresets();
    // "全清".
    void clearAll();
    // The log's lines as shown.
    QStringList logLines() const;

signals:
    // The preferences were stored (saved or cleared).
    void presetsChanged();

private:
    session::Session& session_;
    QPushButton* btnSet_;
    QPushButton* btnClearSet_;
    QCheckBox* chkHideJinlianPai_;
    QTextEdit* redtYupaiLog_;
    bool dialogOpen_ = false;
};

}  // namespace karvela::conditions::ui
