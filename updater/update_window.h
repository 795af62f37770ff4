// The window "Karvela在线升级": the version line (Panel1), the status and
// progress line (Label3), "在线升级" and "取消", and the link to the offline
// package. "在线升级" checks the server; a newer release is downloaded after
// the user agrees, verified, the running copies of Karvela are ended, the
// installer started and the window closed. A failure leaves the window open to
// try again; "取消" ends the updater at any time.
#pragma once

#include <QWidget>
#include <functional>

#include "updater/updater.h"

class QLabel;
class QPushButton;

namespace karvela::updater {

// How the window asks and tells; tests answer from a script.
struct WindowHooks {
    // OK/Cancel question; true for OK.
    std::function<bool(const QString& caption, const QString& text)> askOkCancel;
    std::function<void(const QString& caption, const QString& text)> showError;
    std::function<void(const QUrl& url)> openUrl;
    // Boxes the program shows (the defaults of the hooks above).
    static WindowHooks messageBoxes(QWidget* parent);
};

class UpdateWindow : public QWidget {
    Q_OBJECT
public:
    UpdateWindow(Updater& updater, WindowHooks hooks, QWidget* parent = nullptr);

    // The version line for the installed and the release version.
    void DispPanelVer(const CheckResult& release);
    bool cancelled() const { return cancelled_; }
    // True once the installer was started.
    bool installerStarted() const { return started_; }
    void setWindowHooks(WindowHooks hooks) { hooks_ = std::move(hooks); }

public slots:
    void btn_UpdateClick();
    void Btn_CancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showProgress(qint64 received, qint64 total);

    Updater& updater_;
    WindowHooks hooks_;
    QLabel* lbl1_;
    QLabel* panel1_;
    QLabel* label3_;
    QPushButton* btnUpdate_;
    QPushButton* btnCancel_;
    QLabel* lblHttp_;
    bool cancelled_ = false;
    bool started_ = false;
};

}  // namespace karvela::updater
