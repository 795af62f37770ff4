// VersionCheck: the background check for a newer release, run by the main
// window's timer tmrChkVer (every 9 s, only while the window is visible), one
// step per tick:
//   tick 1  start fetching NewVer10.txt from the update server;
//   tick 2  compare it with the program's own version, component by
//           component; newer: start fetching the release notes, else stop;
//   tick 4  newer: ask "发现新版本" …, No the default; Yes opens the offline
//           package in the browser.
// The timer stops on its seventh tick at the latest. Every failure (no
// network, a fetch not finished, a text that is no version) stays silent.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "updater/update_config.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWidget;

namespace karvela {
class Prompter;
}

namespace karvela::app {

inline constexpr int kVersionCheckInterval = 9000;

class VersionCheck : public QObject {
    Q_OBJECT
public:
    // Ticks on `timer` (which it sets to the interval) while `window` is visible.
    VersionCheck(QTimer& timer, QWidget& window, Prompter& prompter, updater::UpdateConfig config,
                 QString ownVersion, QObject* parent = nullptr);
    ~VersionCheck() override;

    void tick();
    int ticks() const { return ticks_; }
    bool newerFound() const { return newer_; }
    QString remoteVersion() const { return remote_; }
    // True while a fetch it started is still running.
    bool fetching() const;

    // How the offline package is opened (the desktop's browser unless replaced).
    std::function<void(const QUrl&)> openUrl;

private:
    struct Fetch;
    void start(Fetch& fetch, const QUrl& url, qint64 cap);
    // The body when the fetch has finished well; nullopt otherwise.
    std::optional<QByteArray> result(const Fetch& fetch) const;

    QTimer& timer_;
    QWidget& window_;
    Prompter& prompter_;
    updater::UpdateConfig config_;
    QString own_;
    QNetworkAccessManager* manager_;
    std::unique_ptr<Fetch> version_, notes_;
    int ticks_ = 0;
    bool newer_ = false;
    QString remote_;
};

}  // namespace karvela::app
