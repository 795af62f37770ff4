/*
 * Builds the fixed-size update dialog by hand and drives the whole update from one button: check,
 * confirm, download and verify, end running copies, start the installer, close. Each step runs
 * synchronously through Updater, whose Fetcher waits in a nested event loop. The cancel button
 * therefore stays clickable, and btn_UpdateClick rechecks cancelled_ after each blocking step.
 * Questions and errors go through WindowHooks so they can be replaced, and download progress
 * arrives through Updater::progress.
 */
#include "updater/update_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "updater/version_text.h"

namespace karvela::updater {

namespace {

// The caption of every error box.
const char* kCaption = "系统提示";

// Restores the button and the cursor however the action ends.
class ActionGuard {
public:
    // Disabling the button stops a second click from entering btn_UpdateClick while a nested loop
    // runs. The destructor undoes both on every return path.
    explicit ActionGuard(QPushButton* button) : button_(button) {
        button_->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~ActionGuard() {
        button_->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }

private:
    QPushButton* button_;
};

}  // namespace

WindowHooks WindowHooks::messageBoxes(QWidget* parent) {
    WindowHooks h;
    // The box is modal over parent and runs its own event loop until answered.
    h.askOkCancel = [parent](const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
        box.button(QMessageBox::Ok)->setText("确定");
        box.button(QMessageBox::Cancel)->setText("取消");
        // Keeps the question above other windows.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        return box.exec() == QMessageBox::Ok;
    };
    h.showError = [parent](const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
        box.button(QMessageBox::Ok)->setText("确定");
        box.exec();
    };
    h.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return h;
}

UpdateWindow::UpdateWindow(Updater& updater, WindowHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      updater_(updater),
      hooks_(std::move(hooks)) {
    // The object names let findChild locate widgets by name.
    setObjectName("Form1");
    setWindowTitle("Karvela在线升级");
    // Every child is placed in pixels inside this fixed size, so changing fonts or texts means
    // adjusting the geometries.
    setFixedSize(295, 186);
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);

    lbl1_ = new QLabel("注意：升级安装前请关闭Karvela。", this);
    lbl1_->setObjectName("lbl1");
    lbl1_->setGeometry(12, 8, 213, 26);
    lbl1_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    panel1_ = new QLabel(this);
    panel1_->setObjectName("Panel1");
    panel1_->setGeometry(8, 40, 281, 41);
    panel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel1_->setAlignment(Qt::AlignCenter);
    panel1_->setWordWrap(true);

    label3_ = new QLabel(this);
    label3_->setObjectName("Label3");
    label3_->setGeometry(15, 94, 270, 18);
    label3_->setAttribute(Qt::WA_TranslucentBackground);

    btnUpdate_ = new QPushButton("在线升级", this);
    btnUpdate_->setObjectName("btn_Update");
    btnUpdate_->setGeometry(24, 117, 105, 33);
    btnUpdate_->setFlat(true);
    btnUpdate_->setStyleSheet("QPushButton { border: 1px solid #8a98ad; border-radius: 2px; background: #f2f5f9; }"
                              "QPushButton:hover { background: #e2eaf5; }"
                              "QPushButton:disabled { color: #9aa3ae; }");
    btnCancel_ = new QPushButton("取消", this);
    btnCancel_->setObjectName("Btn_Cancel");
    btnCancel_->setGeometry(168, 117, 105, 33);
    btnCancel_->setFlat(true);
    btnCancel_->setStyleSheet(btnUpdate_->styleSheet());

    lblHttp_ = new QLabel("若速度太慢，请至官网手动下载离线升级包", this);
    lblHttp_->setObjectName("lblHttp");
    lblHttp_->setGeometry(31, 162, 228, 17);
    QPalette blue = lblHttp_->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblHttp_->setPalette(blue);
    QFont link = f;
    link.setUnderline(true);
    lblHttp_->setFont(link);
    lblHttp_->setCursor(Qt::PointingHandCursor);
    // The label acts as a link: eventFilter handles its mouse release.
    lblHttp_->installEventFilter(this);

    connect(btnUpdate_, &QPushButton::clicked, this, &UpdateWindow::btn_UpdateClick);
    connect(btnCancel_, &QPushButton::clicked, this, &UpdateWindow::Btn_CancelClick);
    // Updater forwards only the installer's progress, so the small files leave label3_ alone.
    connect(&updater_, &Updater::progress, this, &UpdateWindow::showProgress);

    // Centres the window on the primary screen, and skips this when there is none.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool UpdateWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblHttp_ && event->type() == QEvent::MouseButtonRelease) {
        // The offline URL is read from the config at click time. An unset hook is skipped, and
        // returning true keeps the event from the label.
        if (hooks_.openUrl) hooks_.openUrl(QUrl(updater_.setup().config.offline));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void UpdateWindow::DispPanelVer(const CheckResult& release) {
    // When the installed version is known and equals the release, the line is left as it is.
    if (release.localFound && release.local == release.server) return;
    // An unknown installed version, or one containing "65535", shows only the release version.
    if (!release.localFound || release.local.contains("65535"))
        panel1_->setText(QString("从旧版本升级到新版本( %1 )").arg(release.server));
    else
        panel1_->setText(QString("从旧版本( %1 )升级到新版本( %2 )").arg(release.local, release.server));
}

void UpdateWindow::showProgress(qint64 received, qint64 total) {
    // An unknown total (-1) shows as 0. Integer division gives KB, for example 1536 bytes received
    // shows as 1.
    label3_->setText(QString("共%1KB，已下载%2KB").arg(qMax<qint64>(total, 0) / 1024).arg(received / 1024));
}

void UpdateWindow::btn_UpdateClick() {
    // Ignores clicks while a fetch is running.
    if (updater_.fetcher().busy()) return;
    ActionGuard guard(btnUpdate_);
    // Reset so an earlier cancel does not stop this attempt.
    cancelled_ = false;
    label3_->setText("正在获取升级配置文件,请稍候...");
    // repaint() paints the status text now, before check() blocks.
    repaint();
    const CheckResult release = updater_.check();
    // Cancelling closes the window, so no error box follows.
    if (cancelled_) return;
    if (!release.ok) {
        label3_->clear();
        hooks_.showError(kCaption, kCheckFailed + release.error);
        return;
    }
    label3_->setText("正在启动升级配置文件...");
    DispPanelVer(release);
    repaint();
    if (!release.newer) {
        // The up-to-date text replaces the version line just set.
        panel1_->setText(kUpToDate);
        label3_->clear();
        return;
    }
    if (!hooks_.askOkCancel("在线升级",
                            "检测到新版本" + release.server + "，确定关闭Karvela，并开始在线升级吗？"))
        return;
    // A cancel can arrive while the question box's own loop runs.
    if (cancelled_) return;
    label3_->setText("正在后台下载更新文件，请稍候...");
    repaint();
    const DownloadResult got = updater_.download(release);
    repaint();
    if (!got.ok) {
        label3_->clear();
        // A signature failure is shown without the kUpdateFailed prefix, as in the command line.
        if (got.signatureFailed)
            hooks_.showError(kCaption, got.error);
        else
            hooks_.showError(kCaption, kUpdateFailed + got.error);
        return;
    }
    // Checked again, because ending the running copies cannot be undone.
    if (cancelled_) return;
    // Only a verified installer ends the running program.
    updater_.endRunningCopies();
    QString error;
    // If starting fails, the copies have already been ended; the window stays open for another
    // try.
    if (!updater_.startInstaller(got.installer, &error)) {
        hooks_.showError(kCaption, kUpdateFailed + error);
        return;
    }
    // Set before close(), so installerStarted() is true for whoever checks it afterwards.
    started_ = true;
    close();
}

void UpdateWindow::Btn_CancelClick() {
    // Set before updater_.cancel(), so btn_UpdateClick sees the flag when its fetch returns
    // kInterrupted.
    cancelled_ = true;
    updater_.cancel();
    close();
}

}  // namespace karvela::updater
