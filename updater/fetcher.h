// Fetcher: one HTTP GET at a time, waited for in a local event loop so the
// windows stay responsive (and "取消" can end it). Every request asks for a
// fresh copy (Cache-Control: no-cache), follows redirects but never from https
// to http, refuses a body above its cap (a larger Content-Length before a byte
// is read), a body shorter than its Content-Length, and a transfer that stalls
// longer than the timeout.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace karvela::updater {

// The reason a fetch cancelled by the user gives.
inline constexpr const char* kInterrupted = "已被用户中断";

struct FetchResult {
    bool ok = false;
    QString error;  // why it failed, for the user
    QByteArray body;  // fetchText only
    qint64 received = 0;
};

class Fetcher : public QObject {
    Q_OBJECT
public:
    explicit Fetcher(QObject* parent = nullptr);
    ~Fetcher() override;

    // A transfer that receives nothing for this long fails.
    void setTimeout(int ms) { timeoutMs_ = ms; }
    int timeout() const { return timeoutMs_; }

    // The whole body, at most `cap` bytes.
    FetchResult fetchText(const QUrl& url, qint64 cap);
    // The body handed to `sink` piece by piece (false from it ends the fetch
    // with `sinkError`), at most `cap` bytes; progress() reports on the way.
    FetchResult fetchTo(const QUrl& url, qint64 cap, const std::function<bool(const QByteArray&)>& sink,
                        const QString& sinkError = {});

    // Ends a running fetch; it fails with kInterrupted. Harmless when idle.
    void cancel();
    bool cancelled() const { return cancelled_; }
    bool busy() const { return reply_ != nullptr; }

signals:
    // Bytes received so far and the expected total (-1 when the server did not say).
    void progress(qint64 received, qint64 total);

private:
    FetchResult run(const QUrl& url, qint64 cap, const std::function<bool(const QByteArray&)>& sink,
                    const QString& sinkError);

    QNetworkAccessManager* manager_;
    QNetworkReply* reply_ = nullptr;
    int timeoutMs_ = 30000;
    bool cancelled_ = false;
};

}  // namespace karvela::updater
