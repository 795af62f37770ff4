#include "ui_base/dialog_parts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace karvela::ui_base {

QLineEdit* passwordField(QWidget* parent, const char* objectName) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

std::string takePassword(QLineEdit* field) {
    std::string text = field->text().toStdString();
    field->setText(QString());
    return text;
}

QDialogButtonBox* okCancelButtons(QDialog* dialog) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton("确定", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    box->addButton("取消", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

QString titleBarText(const QString& title) {
    // As the desktop shows it: the application's display name follows the title.
    const QString app = QGuiApplication::applicationDisplayName();
    if (app.isEmpty() || title.endsWith(app)) return title.isEmpty() ? QCoreApplication::applicationName() : title;
    return title.isEmpty() ? app : title + QStringLiteral(" \u2014 ") + app;
}

int widthForTitle(const QWidget* window, const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The icon and up to three buttons (minimise, maximise, close) share the bar
    // with the title, each about a line high, with some padding between.
    const int decorations = 6 * metrics.height();
    const int needed = metrics.horizontalAdvance(titleBarText(title)) + decorations;
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return needed;
    return std::min(needed, screen->availableGeometry().width() / 2);
}

namespace {
// The width already set aside in a dialog, so that a second call (the prompter's,
// then the application's filter when the box is shown) adds nothing.
const char* const kTitleRoomProperty = "karvelaTitleRoom";

// Gives every dialog its title's room as it is first shown.
class TitleRoomFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow()) leaveRoomForTitle(dialog);
        }
        return false;
    }
};
}  // namespace

void leaveRoomForTitle(QDialog* dialog) {
    const int width = widthForTitle(dialog, dialog->windowTitle());
    if (dialog->property(kTitleRoomProperty).toInt() >= width) return;
    dialog->setProperty(kTitleRoomProperty, width);
    // A spacer as wide as the title needs: the layout's minimum width grows, which
    // is what a message box measures when it fixes its size.
    auto* room = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        grid->addItem(room, grid->rowCount(), 0, 1, std::max(grid->columnCount(), 1));
    } else if (auto* box = qobject_cast<QBoxLayout*>(dialog->layout());
               box && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
        box->addSpacerItem(room);
    } else {
        delete room;
        dialog->setMinimumWidth(std::max(dialog->minimumWidth(), width));
    }
}

void leaveRoomForTitlesOfAllDialogs() {
    static QPointer<TitleRoomFilter> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new TitleRoomFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

}  // namespace karvela::ui_base
