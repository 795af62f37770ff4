// LocalHttpServer: a small HTTP/1.1 server on 127.0.0.1 for the updater's
// tests, serving a table of paths. A route can answer slowly (the body in
// pieces with a pause between them), stall after its headers, claim a
// Content-Length other than its body's (a cut-off body, an oversized file) or
// redirect. Every request is recorded. It runs on the test's own event loop.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <memory>

namespace karvela::testing {

struct Route {
    int status = 200;
    QByteArray body;
    QByteArray location;  // Location of a redirect
    qint64 claimedLength = -1;  // Content-Length sent instead of the body's size; the connection closes after the body
    int pieceSize = 0;  // slow mode: the body in pieces of this size ...
    int pauseMs = 0;  // ... with this pause between them
    bool stall = false;  // headers, then nothing (the connection stays open)
};

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
};

class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    explicit LocalHttpServer(QObject* parent = nullptr);
    bool start();
    // Serves over TLS with this certificate and key (PEM files).
    bool startTls(const QString& certificatePem, const QString& keyPem);
    quint16 port() const { return server_->serverPort(); }
    QString origin() const { return QString("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(port()); }
    QUrl url(const QString& path) const { return QUrl(origin() + path); }

    void setRoute(const QString& path, Route route) { routes_[path.toUtf8()] = std::move(route); }
    void removeRoute(const QString& path) { routes_.remove(path.toUtf8()); }
    const QList<RecordedRequest>& requests() const { return requests_; }
    int hits(const QString& path) const;
    // Bytes of bodies sent so far on `path`.
    qint64 bodyBytesSent(const QString& path) const { return sent_.value(path.toUtf8()); }

private:
    void onConnection();
    void answer(class QTcpSocket* socket, const RecordedRequest& request);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    QMap<QByteArray, Route> routes_;
    QList<RecordedRequest> requests_;
    QMap<QByteArray, qint64> sent_;
};

}  // namespace karvela::testing
