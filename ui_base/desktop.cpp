/*
 * Sends opening a URL and revealing a file through one shared pair of handlers. desktop() builds
 * them on first use as a function-local static: QDesktopServices::openUrl and a file-manager
 * request over the session D-Bus. The free functions call through whatever the pair holds at call
 * time.
 */
#include "ui_base/desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace karvela::ui_base {

namespace {
void realShowInFileManager(const QString& path) {
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems takes a list of file URIs and a startup id, which is left empty here.
    call << QStringList{url.toString()} << QString();
    // Blocks for up to 3000 ms. On an error or a timeout, the containing folder is opened instead,
    // without selecting the file.
    QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
}  // namespace

DesktopHandlers& desktop() {
    static DesktopHandlers handlers{[](const QUrl& url) { QDesktopServices::openUrl(url); }, realShowInFileManager};
    return handlers;
}

void openUrl(const QUrl& url) { desktop().openUrl(url); }
void showInFileManager(const QString& path) { desktop().showInFileManager(path); }

}  // namespace karvela::ui_base
