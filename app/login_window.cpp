/*
 * Two-page dialog for choosing a data file and then a user, in Start, SwitchUser or DataManage
 * mode. The file page wraps DataFilePanel. Its open and history requests go through
 * DataFileManager, and handleSwitchOutcome moves to the user page when an open succeeds. In Start
 * mode with an existing first file, the window grows from a short height and then counts down to
 * opening that file; any interaction stops both timers. In DataManage mode the current file is
 * closed while the window is shown, and done() reconnects it when no other file was opened.
 */
#include "app/login_window.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/data_context.h"
#include "ui_base/busy.h"
#include "ui_base/dialog_parts.h"
#include "app/data_file_panel.h"
#include "app/history_window.h"
#include "session/data_file_manager.h"
#include "session/session.h"
#include "store/file_ops.h"

namespace karvela::app {

using session::OnFailure;
using session::OpenOutcome;

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kWidth = 620;
// Height the grow animation starts from; it climbs until kFullHeight.
constexpr int kStartHeight = 168;
constexpr int kFullHeight = 365;
// Height used for the smaller user page.
constexpr int kUserHeight = 259;
// The default user is let in after a short pause, so the window is seen to pass.
constexpr int kDefaultLoginDelayMs = 200;
}  // namespace

FrmLogin::FrmLogin(Mode mode, DataContext& context, QWidget* parent)
    : QDialog(parent), mode_(mode), context_(context), login_(context.session()), grow_(this), countdown_(this) {
    setObjectName(mode == Mode::DataManage ? "FrmDataManage" : "FrmLogin");
    setWindowTitle(mode == Mode::DataManage ? "管理数据" : "登录");
    auto* layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);
    buildFilePage();
    buildUserPage();

    grow_.setObjectName("tmrGrow");
    // On every 15 ms tick the window grows by growStep_ pixels.
    grow_.setInterval(15);
    connect(&grow_, &QTimer::timeout, this, &FrmLogin::growTick);
    countdown_.setObjectName("tmrCountdown");
    countdown_.setInterval(1000);
    connect(&countdown_, &QTimer::timeout, this, &FrmLogin::countdownTick);

    resize(kWidth, kFullHeight);
    // SwitchUser skips the file page and goes straight to the users of the current file.
    if (mode_ == Mode::SwitchUser) enterUserStep();
}

FrmLogin::~FrmLogin() = default;

void FrmLogin::buildFilePage() {
    auto* page = new QWidget(pages_);
    page->setObjectName("pnlFilePage");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = new DataFilePanel(context_, page);
    layout->addWidget(panel_, 1);

    auto* bottom = new QHBoxLayout;
    lblCountdown_ = new QLabel(page);
    lblCountdown_->setObjectName("lblCountdown");
    lblCountdown_->setStyleSheet("font-size: 16pt; font-weight: bold; color: #d0312d;");
    lblCountdownText_ = new QLabel("秒后自动登录上次数据...", page);
    lblCountdownText_->setObjectName("lblCountdownText");
    lblCountdown_->hide();
    lblCountdownText_->hide();
    bottom->addWidget(lblCountdown_);
    bottom->addWidget(lblCountdownText_);
    bottom->addStretch();
    btnLogin_ = new QPushButton(mode_ == Mode::DataManage ? "登录(Enter ←┘)" : "登录(Enter跳过)", page);
    btnLogin_->setObjectName("btnLogin");
    btnLogin_->setDefault(true);
    btnCancel_ = new QPushButton(mode_ == Mode::DataManage ? "关闭" : "取消", page);
    btnCancel_->setObjectName("btnCancel");
    btnCancel_->setAutoDefault(false);
    bottom->addWidget(btnLogin_);
    bottom->addWidget(btnCancel_);
    layout->addLayout(bottom);
    pages_->addWidget(page);

    // Any click in the panel cancels the automatic login.
    connect(panel_, &DataFilePanel::interacted, this, &FrmLogin::stopCountdown);
    connect(panel_, &DataFilePanel::openRequested, this, &FrmLogin::openFile);
    connect(panel_, &DataFilePanel::historyRequested, this, &FrmLogin::openHistoryOf);
    connect(btnLogin_, &QPushButton::clicked, this, &FrmLogin::btnLoginClick);
    connect(btnCancel_, &QPushButton::clicked, this, [this] {
        stopCountdown();
        reject();
    });
}

void FrmLogin::buildUserPage() {
    auto* page = new QWidget(pages_);
    page->setObjectName("pnlUserPage");
    auto* layout = new QVBoxLayout(page);
    lblUserFile_ = new QLabel(page);
    lblUserFile_->setObjectName("lblUserFile");
    lblUserFile_->setWordWrap(true);
    layout->addWidget(lblUserFile_);
    auto* form = new QFormLayout;
    cbbUser_ = new QComboBox(page);
    cbbUser_->setObjectName("cbbUser");
    edtPassword_ = ui_base::passwordField(page, "edtPassword");
    form->addRow("用户：", cbbUser_);
    form->addRow("密码：", edtPassword_);
    layout->addLayout(form);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnUserLogin_ = new QPushButton("登录", page);
    btnUserLogin_->setObjectName("btnUserLogin");
    auto* cancel = new QPushButton("取消", page);
    cancel->setObjectName("btnUserCancel");
    cancel->setAutoDefault(false);
    buttons->addWidget(btnUserLogin_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    pages_->addWidget(page);
    connect(btnUserLogin_, &QPushButton::clicked, this, &FrmLogin::btnUserLoginClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show runs the mode's setup, so showing the window again neither closes the
    // file twice nor restarts the countdown.
    if (shownOnce_) return;
    shownOnce_ = true;
    if (mode_ == Mode::DataManage) {
        // While the window is shown the current file rests signed, free to be
        // copied; it is connected again when the window closes.
        context_.session().closeDataFile();
        panel_->refresh();
        // In this mode btnLoginClick treats row 0 like the current file and simply closes the
        // dialog.
        panel_->selectRow(0);
        return;
    }
    if (mode_ != Mode::Start) return;
    const auto entries = context_.files().entries();
    // The countdown starts only when the first listed file still exists; otherwise the window
    // stays at full height and waits for the user.
    if (!entries.empty() && entries.front().exists) {
        panel_->selectRow(0);
        remaining_ = 3;
        // Steps shrink by one each tick. From 168 px the heights run 206, 243, 279, 314, 348, and
        // then 381 is capped at 365, so the growth takes six ticks.
        growStep_ = 38;
        resize(width(), kStartHeight);
        grow_.start();
    }
}

void FrmLogin::growTick() {
    const int h = std::min(height() + growStep_, kFullHeight);
    growStep_ = std::max(1, growStep_ - 1);
    resize(width(), h);
    // Growth ends once either the computed or the actual height reaches the target, and the
    // three-second countdown then begins.
    if (h < kFullHeight && height() < kFullHeight) return;
    grow_.stop();
    remaining_ = 3;
    lblCountdown_->setText(QString::number(remaining_));
    lblCountdown_->show();
    lblCountdownText_->show();
    countdown_.start();
}

void FrmLogin::countdownTick() {
    // Guards against a tick arriving after the count has already reached zero.
    if (remaining_ <= 0) return;
    --remaining_;
    lblCountdown_->setText(QString::number(remaining_));
    if (remaining_ > 0) return;
    // The timers stop before the open, so a failed open leaves no countdown running.
    stopCountdown();
    panel_->selectRow(0);
    const auto entries = context_.files().entries();
    // The list is read again, and the first file is opened only if it still exists at this moment.
    if (!entries.empty() && entries.front().exists) openFile(q(entries.front().path));
}

void FrmLogin::stopCountdown() {
    if (!grow_.isActive() && !countdown_.isActive()) return;
    grow_.stop();
    countdown_.stop();
    // The window is brought to at least full height, since the growth may have been cut short.
    resize(width(), std::max(height(), kFullHeight));
    btnLogin_->setText("登录(Enter跳过)");
    lblCountdown_->hide();
    lblCountdownText_->hide();
}

void FrmLogin::btnLoginClick() {
    stopCountdown();
    const int row = panel_->selectedRow();
    if (row < 0) {
        context_.session().prompter().inform("提示", "请选择要登录的数据文件");
        return;
    }
    // In DataManage mode, row 0 or the current file needs no switch; reject closes the dialog and
    // done() reconnects the file.
    if (mode_ == Mode::DataManage &&
        (row == 0 || store::sameFile(panel_->selectedPath().toStdString(), context_.session().currentFile()))) {
        // The current file: nothing to switch.
        reject();
        return;
    }
    openFile(panel_->selectedPath());
}

void FrmLogin::openFile(const QString& path) {
    // Once the default user is being let in, further open requests are ignored until the dialog
    // closes.
    if (loggingIn_) return;
    if (!QFileInfo::exists(path)) {
        context_.session().prompter().warn("提示", "文件 \"" + path.toStdString() + "\" 不存在");
        // The list is refreshed so the missing file shows its state.
        panel_->refresh();
        return;
    }
    if (mode_ == Mode::DataManage && store::sameFile(path.toStdString(), context_.session().currentFile())) {
        reject();
        return;
    }
    // In DataManage mode a failed open returns to the previous file; the other modes pass
    // OnFailure::Stay.
    const OnFailure onFailure = mode_ == Mode::DataManage ? OnFailure::ReturnToPrevious : OnFailure::Stay;
    handleSwitchOutcome(context_.files().open(path.toStdString(), onFailure));
}

void FrmLogin::openHistoryOf(const QString& dataFile) {
    FrmHistoryBack history(context_, dataFile, this);
    if (history.exec() != QDialog::Accepted) return;
    const OnFailure onFailure = mode_ == Mode::DataManage ? OnFailure::ReturnToPrevious : OnFailure::Stay;
    handleSwitchOutcome(context_.files().openHistoryCopy(history.chosenCopy().toStdString(),
                                                         history.temporaryPath().toStdString(), onFailure));
}

void FrmLogin::handleSwitchOutcome(OpenOutcome outcome) {
    // The list is refreshed first in every case, because an open attempt can change the recent
    // files or their notes.
    panel_->refresh();
    switch (outcome) {
        case OpenOutcome::Opened:
            // switched_ records a real change of file only in DataManage mode, where the caller
            // must refresh or exit.
            switched_ = mode_ == Mode::DataManage;
            enterUserStep();
            break;
        case OpenOutcome::MustExit:
            mustExit_ = true;
            reject();
            break;
        case OpenOutcome::Cancelled:
        case OpenOutcome::Failed:
        case OpenOutcome::InUse:
        // These outcomes leave the dialog on the file page for another choice.
        case OpenOutcome::ReturnedToPrevious: break;
    }
}

void FrmLogin::enterUserStep() {
    // If the users cannot be read, the error is shown and the dialog stays on its current page.
    if (Status st = login_.readUsers(); !st) {
        context_.session().prompter().inform("提示", st.message(), Severity::Error);
        return;
    }
    if (login_.defaultUserApplies()) {
        login_.logInDefault();
        loggingIn_ = true;
        // accept is delayed by kDefaultLoginDelayMs, and loggingIn_ blocks new opens in the
        // meantime.
        QTimer::singleShot(kDefaultLoginDelayMs, this, [this] { accept(); });
        return;
    }
    lblUserFile_->setText("数据文件：" + q(context_.session().currentFile()));
    cbbUser_->clear();
    for (const auto& u : login_.users()) cbbUser_->addItem(q(u.name));
    cbbUser_->setCurrentIndex(0);
    edtPassword_->setText(QString());
    // The default button moves to the user page's login button, so Enter submits the password.
    btnLogin_->setDefault(false);
    btnUserLogin_->setDefault(true);
    pages_->setCurrentIndex(1);
    resize(width(), kUserHeight);
    edtPassword_->setFocus();
}

void FrmLogin::btnUserLoginClick() {
    // The typed text is not kept: the field is emptied before the check. The
    // check takes a noticeable moment: it runs under a wait cursor while the
    // window keeps painting.
    std::string password = ui_base::takePassword(edtPassword_);
    // The callback runs the password comparison through ui_base::runBusy and returns its result.
    Status st = login_.logIn(cbbUser_->currentIndex(), password, [](const std::function<bool()>& compare) {
        return ui_base::runBusy(compare);
    });
    if (!st) {
        context_.session().prompter().warn("提示", st.message());
        edtPassword_->setFocus();
        return;
    }
    accept();
}

void FrmLogin::done(int result) {
    grow_.stop();
    countdown_.stop();
    // Reconnect only when this dialog closed the file, no other file was opened since, and no exit
    // was already demanded. A failed reconnect sets mustExit_ for the caller.
    if (mode_ == Mode::DataManage && !mustExit_ && !context_.session().isOpen()) {
        if (Status st = context_.session().reconnect(); !st) {
            context_.session().prompter().inform("提示", st.message(), Severity::Error);
            mustExit_ = true;
        }
    }
    // The base done() runs last, so mustExit_ is already set when exec() returns to the caller.
    QDialog::done(result);
}

}  // namespace karvela::app
