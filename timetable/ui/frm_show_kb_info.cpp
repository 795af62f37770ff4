/*
 * Builds the floating check window: a checkbox above a read-only text box that has its own popup
 * menu. showLines replaces the whole text, a user click on the checkbox is passed on as
 * progressCheckClicked, and closing the window emits closed. The Copy action follows the text
 * selection both through copyAvailable and whenever popupMenu is fetched.
 */
#include "timetable/ui/frm_show_kb_info.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

namespace karvela::timetable::ui {

// As a Qt::Tool window it floats as a small tool window over its parent.
FrmShowKbInfo::FrmShowKbInfo(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("FrmShowKbInfo");
    setWindowTitle("课程检测");
    // It floats beside the main window without taking the keyboard from it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(380, 260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    chkYizi_ = new QCheckBox("是否检测进度一致", this);
    chkYizi_->setObjectName("chkYizi");
    chkYizi_->setChecked(true);
    layout->addWidget(chkYizi_);
    redtInfo_ = new QTextEdit(this);
    redtInfo_->setObjectName("redtInfo");
    redtInfo_->setReadOnly(true);
    redtInfo_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(redtInfo_, 1);

    popup_ = new QMenu(this);
    popup_->setObjectName("pmInfo");
    mniSelAll_ = popup_->addAction("全选");
    mniSelAll_->setObjectName("mniSelAll");
    mniCopy_ = popup_->addAction("复制");
    mniCopy_->setObjectName("mniCopy");
    popup_->addSeparator();
    mniClose_ = popup_->addAction("关闭");
    mniClose_->setObjectName("mniClose");
    connect(mniSelAll_, &QAction::triggered, redtInfo_, &QTextEdit::selectAll);
    connect(mniCopy_, &QAction::triggered, redtInfo_, &QTextEdit::copy);
    connect(mniClose_, &QAction::triggered, this, &QWidget::close);
    // Copy is enabled and disabled as the selection in the text box appears and disappears.
    connect(redtInfo_, &QTextEdit::copyAvailable, mniCopy_, &QAction::setEnabled);
    mniCopy_->setEnabled(false);
    connect(redtInfo_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu()->popup(redtInfo_->viewport()->mapToGlobal(at)); });
    // clicked rather than toggled: only a user click asks for a new check, so setProgressCheck
    // does not trigger one.
    connect(chkYizi_, &QCheckBox::clicked, this, &FrmShowKbInfo::progressCheckClicked);
}

void FrmShowKbInfo::showLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    redtInfo_->setPlainText(text.join('\n'));
    // The new text starts with no selection, so Copy starts disabled.
    mniCopy_->setEnabled(false);
}

QString FrmShowKbInfo::text() const { return redtInfo_->toPlainText(); }

bool FrmShowKbInfo::progressCheck() const { return chkYizi_->isChecked(); }

void FrmShowKbInfo::setProgressCheck(bool on) { chkYizi_->setChecked(on); }

void FrmShowKbInfo::placeAtLowerRight() {
    // The parent's screen is used, else the primary screen; with neither, the window stays where
    // it is.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Once shown, the frame size includes the title bar and border; the larger of frame and client
    // size is used.
    const QSize size = frameGeometry().size().expandedTo(this->size());
    // With an available area whose right is 1919 and bottom 1039 and a 380×260 window: x = 1919 −
    // 20 − 380 + 1 = 1520 and y = 720, so the right edge sits at 1899.
    move(area.right() - 20 - size.width() + 1, area.bottom() - 60 - size.height() + 1);
}

QMenu* FrmShowKbInfo::popupMenu() {
    // The state is recomputed from the cursor because a caller can fetch the menu without going
    // through the context-menu signal.
    mniCopy_->setEnabled(redtInfo_->textCursor().hasSelection());
    return popup_;
}

void FrmShowKbInfo::closeEvent(QCloseEvent* event) {
    // The close goes ahead, and the signal then lets the tab react to it.
    event->accept();
    emit closed();
}

}  // namespace karvela::timetable::ui
