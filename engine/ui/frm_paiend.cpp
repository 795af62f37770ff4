/*
 * A results dialog that shows the report lines in a read-only plain-text box, with select-all and
 * copy reachable by shortcut and by a context menu, and three buttons. The caller reads RePai
 * after the dialog closes: the rerun button sets it and accepts, the close button rejects, and the
 * open-timetable button calls the openTimetable callback and accepts only when it returns true.
 * showReport resets RePai, so each report starts with it false.
 */
#include "engine/ui/frm_paiend.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include "common/prompter.h"

namespace karvela::engine::ui {

namespace {

// What a command says until the window it opens exists.
constexpr const char* kNotBuilt = "此功能尚未完成。";

}  // namespace

FrmPaiend::FrmPaiend(Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
    setObjectName("frmPaiend");
    setWindowTitle("排课结果");
    auto* layout = new QVBoxLayout(this);
    redt1_ = new QTextEdit(this);
    redt1_->setObjectName("redt1");
    redt1_->setReadOnly(true);
    redt1_->setAcceptRichText(false);
    // Long lines scroll sideways rather than wrap: both scroll bars are always there.
    redt1_->setLineWrapMode(QTextEdit::NoWrap);
    redt1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redt1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A custom menu replaces QTextEdit's built-in one, so only the two actions here are offered.
    redt1_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(redt1_, 1);

    actSelectAll_ = new QAction("全选", this);
    actSelectAll_->setObjectName("mniSelectAll");
    actSelectAll_->setShortcut(QKeySequence("Ctrl+A"));
    // This shortcut context lets Ctrl+A and Ctrl+C work while focus is inside the text box, since
    // the actions belong to the dialog.
    actSelectAll_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(actSelectAll_, &QAction::triggered, redt1_, &QTextEdit::selectAll);
    actCopy_ = new QAction("复制", this);
    actCopy_->setObjectName("mniCopy");
    actCopy_->setShortcut(QKeySequence("Ctrl+C"));
    actCopy_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Copy starts disabled; copyAvailable switches it on and off as the selection appears and
    // disappears.
    actCopy_->setEnabled(false);
    connect(actCopy_, &QAction::triggered, redt1_, &QTextEdit::copy);
    connect(redt1_, &QTextEdit::copyAvailable, actCopy_, &QAction::setEnabled);
    addAction(actSelectAll_);
    addAction(actCopy_);
    connect(redt1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.setObjectName("pmRedt1");
        menu.addAction(actSelectAll_);
        menu.addAction(actCopy_);
        // For a scroll area the requested position is in viewport coordinates, hence the mapping
        // through the viewport.
        menu.exec(redt1_->viewport()->mapToGlobal(at));
    });

    auto* buttons = new QHBoxLayout;
    auto* again = new QPushButton("重排一次(&R)", this);
    again->setObjectName("btnRePai");
    auto* close = new QPushButton("关闭(&C)", this);
    close->setObjectName("btnClose");
    // Being the default button, Close is what Enter presses.
    close->setDefault(true);
    auto* open = new QPushButton("打开课程表(&O)", this);
    open->setObjectName("btnOpenKb");
    buttons->addWidget(again);
    buttons->addStretch(1);
    buttons->addWidget(open);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(again, &QPushButton::clicked, this, [this] {
        // Set before accept() so the caller can read it once exec() returns.
        RePai = true;
        accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(open, &QPushButton::clicked, this, &FrmPaiend::openTimetableClick);
    resize(kClientWidth, kClientHeight);
}

void FrmPaiend::showReport(const std::vector<std::string>& lines) {
    RePai = false;
    QStringList text;
    for (const auto& line : lines) text << QString::fromStdString(line);
    // Joined with newlines; an empty report line becomes a blank line.
    redt1_->setPlainText(text.join('\n'));
}

QString FrmPaiend::reportText() const { return redt1_->toPlainText(); }

void FrmPaiend::openTimetableClick() {
    // Without a callback the user is told the feature is not ready and the dialog stays open.
    if (!openTimetable) {
        prompter_.inform("提示", kNotBuilt);
        return;
    }
    // The dialog closes only when the callback returns true; RePai stays false.
    if (openTimetable()) accept();
}

void FrmPaiend::showEvent(QShowEvent* event) {
    // Centred on the screen, whatever window opened it.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The base handler runs after the move, so the dialog appears already centred.
    QDialog::showEvent(event);
}

}  // namespace karvela::engine::ui
