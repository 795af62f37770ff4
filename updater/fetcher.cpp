/*
 * Downloads one http or https resource while waiting in a local QEventLoop, so the caller's
 * windows keep handling events until the reply finishes. fetchText gathers the body into a buffer,
 * and fetchTo hands each piece to a caller's sink; both go through run. run enforces the byte cap,
 * emits progress and turns the reply's end state into one message. run shares reply_ and
 * cancelled_ with cancel(), which may be called from a slot while run's loop is running; only one
 * run may be active at a time.
 */
#include "updater/fetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace karvela::updater {

namespace {

constexpr int kMaxRedirects = 5;

// One text serves both cap checks: the announced Content-Length and the bytes actually counted.
QString capText(qint64 cap) { return QString("文件超过了允许的大小（%1 字节）").arg(cap); }

}  // namespace

Fetcher::Fetcher(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    // The manager follows redirects itself but refuses https to http, which ends the reply with
    // InsecureRedirectError.
    manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

Fetcher::~Fetcher() { cancel(); }

void Fetcher::cancel() {
    // The flag is set before abort() so that run, resuming after the abort, reports kInterrupted
    // instead of the timeout text.
    cancelled_ = true;
    if (reply_) reply_->abort();
}

FetchResult Fetcher::fetchText(const QUrl& url, qint64 cap) {
    QByteArray body;
    FetchResult r = run(
        url, cap,
        [&](const QByteArray& piece) {
            // run checks the cap before calling the sink, so body never grows past cap.
            body += piece;
            return true;
        },
        {});
    // The body is kept only on success, so partial data is dropped.
    if (r.ok) r.body = body;
    return r;
}

FetchResult Fetcher::fetchTo(const QUrl& url, qint64 cap, const std::function<bool(const QByteArray&)>& sink,
                             const QString& sinkError) {
    return run(url, cap, sink, sinkError);
}

FetchResult Fetcher::run(const QUrl& url, qint64 cap, const std::function<bool(const QByteArray&)>& sink,
                         const QString& sinkError) {
    Q_ASSERT(!reply_);
    FetchResult result;
    // Reset here, so a cancel() made while idle does not fail the next fetch.
    cancelled_ = false;
    // Other schemes, such as ftp or file, fail here without a request or a progress signal.
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
        result.error = QString("无效的地址：%1").arg(url.toString());
        return result;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // An expired transfer timeout aborts the reply as OperationCanceledError, which the mapping
    // below turns into the timeout text.
    request.setTransferTimeout(timeoutMs_);

    QEventLoop loop;
    QPointer<QNetworkReply> reply = manager_->get(request);
    reply_ = reply;
    QString failure;  // set by us when we end the transfer
    qint64 expected = -1;
    // Only the first reason is kept. abort() ends the reply, and finished then quits the loop.
    auto fail = [&](const QString& why) {
        if (failure.isEmpty()) failure = why;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A redirect's target answers; an error page is refused as an error, whatever its size.
        if (status >= 300) return;
        // An oversized announcement fails before any body is read. For example, with cap 64 and
        // Content-Length 100 the fetch fails at once.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            expected = length.toLongLong();
            if (expected > cap) return fail(capText(cap));
        }
        emit progress(result.received, expected);
    });
    // Runs on every readyRead and once more after the loop. Every piece is counted against the cap
    // before the sink sees it.
    auto consume = [&] {
        if (!failure.isEmpty() || !reply) return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300) return;  // an error page or a redirect's body: never the file
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty()) return;
        result.received += piece.size();
        // For example, with cap 64 and 60 bytes already received, a 10-byte piece gives 70 and
        // fails without reaching the sink.
        if (result.received > cap) return fail(capText(cap));
        if (!sink(piece)) return fail(sinkError.isEmpty() ? QString("无法写入下载的文件") : sinkError);
        emit progress(result.received, expected);
    };
    connect(reply, &QNetworkReply::readyRead, &loop, consume);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks here while events are still handled, so a click on a cancel button can reach
    // cancel().
    loop.exec();
    // Cleared before the final drain, so busy() is false once the loop has ended.
    reply_ = nullptr;
    // Drains bytes that arrived together with finished but were not yet read in a readyRead.
    if (!cancelled_ && reply->error() == QNetworkReply::NoError) consume();

    const QNetworkReply::NetworkError error = reply->error();
    const QString errorString = reply->errorString();
    reply->deleteLater();
    // Order matters: fail() also aborts with OperationCanceledError, so cancellation and our own
    // reason must be tested before the timeout case.
    if (cancelled_) {
        result.error = kInterrupted;
    } else if (!failure.isEmpty()) {
        result.error = failure;
    } else if (error == QNetworkReply::OperationCanceledError) {
        // For example, 30000 ms reads as 30 seconds.
        result.error = QString("连接超时（%1 秒内没有收到数据）").arg(timeoutMs_ / 1000.0);
    } else if (error == QNetworkReply::InsecureRedirectError) {
        result.error = "服务器要求从加密连接转到不加密的地址，已拒绝。";
    } else if (expected >= 0 && result.received != expected &&
               (error == QNetworkReply::NoError || error == QNetworkReply::RemoteHostClosedError)) {
        // For example, Content-Length 1000 with 800 bytes received, and the host closing the
        // connection, gives this message rather than Qt's generic one.
        result.error = QString("下载不完整（收到 %1 字节，应为 %2 字节）").arg(result.received).arg(expected);
    } else if (error != QNetworkReply::NoError) {
        result.error = errorString;
    } else {
        result.ok = true;
    }
    return result;
}

}  // namespace karvela::updater
