/*
 * Serves HTTP/1.1 on a free localhost port, plain or over TLS, from the route table that setRoute
 * fills. start or startTls creates the listening server. Each accepted socket gathers bytes until
 * the blank line that ends the headers, records the request, and calls answer(). answer() writes
 * the headers, then sends the body all at once, piece by piece from a timer, or not at all for a
 * stalled route. Every response is marked Connection: close, and sent_ counts the body bytes
 * written for each path.
 */
#include "local_http_server.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace karvela::testing {

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent) {}

// Port 0 lets the system pick a free port, which port() and url() read back afterwards.
bool LocalHttpServer::start() {
    server_ = std::make_unique<QTcpServer>();
    connect(server_.get(), &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
    return server_->listen(QHostAddress::LocalHost, 0);
}

bool LocalHttpServer::startTls(const QString& certificatePem, const QString& keyPem) {
    QFile certFile(certificatePem), keyFile(keyPem);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) return false;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
    // The server never asks clients for a certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(config);
    // A TLS connection is handed over once its handshake is done.
    connect(server.get(), &QSslServer::pendingConnectionAvailable, this, &LocalHttpServer::onConnection);
    // Replacing server_ destroys any earlier server, and tls_ makes origin() build https
    // addresses.
    server_ = std::move(server);
    tls_ = true;
    return server_->listen(QHostAddress::LocalHost, 0);
}

int LocalHttpServer::hits(const QString& path) const {
    int n = 0;
    // A bool adds as 0 or 1, and the path must match the request's path byte for byte, including
    // any query.
    for (const auto& r : requests_) n += r.path == path.toUtf8();
    return n;
}

void LocalHttpServer::onConnection() {
    // Drains every pending connection. Each socket gets its own buffer, shared with its readyRead
    // handler, and deletes itself once it disconnects.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // A request whose headers arrive over several reads is parsed only when the blank line
            // has come.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            // Clearing the buffer means each socket answers only one request, which fits the
            // Connection: close it is sent.
            buffer->clear();
            RecordedRequest request;
            // In "GET /path HTTP/1.1" the method and path are the first two words; if either is
            // missing it becomes empty.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
            }
            requests_ << request;
            answer(socket, request);
        });
    }
}

void LocalHttpServer::answer(QTcpSocket* socket, const RecordedRequest& request) {
    const auto it = routes_.constFind(request.path);
    Route route;
    // An unknown path gets a 404 with the body "not found", as a redirect to an unrouted path
    // does.
    if (it == routes_.constEnd()) {
        route.status = 404;
        route.body = "not found";
    } else {
        route = *it;
    }
    // 200 is OK and 404 is Not Found. Any other code below 400, 302 included, is Found, and
    // anything from 400 up is Error.
    const char* reason = route.status == 200 ? "OK" : route.status == 404 ? "Not Found" : route.status < 400 ? "Found" : "Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason + "\r\n";
    head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
    // A claimed length changes only the header. The body is still the route's own, so 10 bytes
    // under a claim of 100 look cut off.
    head += "Content-Length: " +
            QByteArray::number(route.claimedLength >= 0 ? route.claimedLength : route.body.size()) + "\r\n";
    if (!route.location.isEmpty()) head += "Location: " + route.location + "\r\n";
    head += "\r\n";
    socket->write(head);
    // A stalled route keeps the socket open with nothing after the headers, and sent_ for its path
    // stays 0.
    if (route.stall) return;
    const QByteArray path = request.path;
    if (route.pieceSize <= 0) {
        socket->write(route.body);
        sent_[path] += route.body.size();
        socket->disconnectFromHost();
        return;
    }
    // Slow mode: one piece per pause, from a timer that ends with the socket.
    auto offset = std::make_shared<qsizetype>(0);
    // The timer's parent is the socket, so the timer dies with it, and the QPointer turns null if
    // the socket is deleted first.
    auto* timer = new QTimer(socket);
    QPointer<QTcpSocket> guard(socket);
    connect(timer, &QTimer::timeout, socket, [this, guard, timer, offset, route, path] {
        if (!guard) return;
        // offset advances by the piece actually taken, so the last piece can be short: 2500 bytes
        // in pieces of 1024 go out as 1024, 1024 and 452.
        const QByteArray piece = route.body.mid(*offset, route.pieceSize);
        guard->write(piece);
        *offset += piece.size();
        sent_[path] += piece.size();
        if (*offset >= route.body.size()) {
            timer->stop();
            guard->disconnectFromHost();
        }
    });
    // The first piece leaves only after one pause. Then one piece goes out per pause until the
    // body is done and the connection closes.
    timer->start(route.pauseMs);
}

}  // namespace karvela::testing
