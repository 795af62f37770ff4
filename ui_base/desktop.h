// The desktop's services: opening addresses and files, and showing a file
// selected in the file manager (org.freedesktop.FileManager1.ShowItems over
// D-Bus, falling back to opening its folder). Tests replace the handlers so that
// nothing is launched.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace karvela::ui_base {

struct DesktopHandlers {
    std::function<void(const QUrl&)> openUrl;
    std::function<void(const QString&)> showInFileManager;
};

// The handlers in use (the real ones unless a test replaced them).
DesktopHandlers& desktop();

void openUrl(const QUrl& url);
void showInFileManager(const QString& path);

}  // namespace karvela::ui_base
