// The fetcher against the local server: what it asks for, and every answer it
// must refuse (a missing file, a cut-off body, a body over its cap, a stalled
// transfer) or follow (a redirect).
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include "local_http_server.h"
#include "updater/fetcher.h"

using namespace karvela::updater;
using karvela::testing::LocalHttpServer;
using karvela::testing::Route;

// Each slot builds its own LocalHttpServer on a free localhost port and its own Fetcher, so no two
// slots share routes, recorded requests or timeouts.
class FetcherTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the request itself: exactly one GET for the path as given, with cache-control set to
    // no-cache. The 8-byte body must come back untouched under a cap of 64.
    void asksForAFreshCopyOfThePlainPath() {
        LocalHttpServer server;
        QVERIFY(server.start());
        Route r;
        r.body = "13.9.1.0";
        server.setRoute("/upfile/NewVer10.txt", r);
        Fetcher fetcher;
        const FetchResult got = fetcher.fetchText(server.url("/upfile/NewVer10.txt"), 64);
        QVERIFY2(got.ok, qPrintable(got.error));
        QCOMPARE(got.body, QByteArray("13.9.1.0"));
        // Exactly one recorded request shows the fetcher neither retried nor sent a request first.
        QCOMPARE(server.requests().size(), 1);
        const auto& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/upfile/NewVer10.txt"));
        QCOMPARE(request.headers.value("cache-control"), QByteArray("no-cache"));
    }

    // Each row is one answer on /upfile/file: status, body, claimed Content-Length (-1 sends the
    // real size), redirect Location, whether it stalls after the headers, and the cap. ok and
    // reason describe the result, and reason is matched as a substring of the error.
    void answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("claimed");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("reason");
        const QByteArray ten("0123456789");
        // The cap is inclusive: 10 bytes under a cap of 10 pass, while the next row's 11 bytes
        // fail.
        QTest::newRow("exactly at the cap") << 200 << ten << qint64(-1) << QByteArray() << false << qint64(10) << true << "";
        QTest::newRow("one byte over the cap") << 200 << ten + "x" << qint64(-1) << QByteArray() << false << qint64(10)
                                               << false << "超过了允许的大小";
        // The length alone is refused: the server never sends a byte of it.
        QTest::newRow("oversized Content-Length")
            << 200 << QByteArray() << qint64(1) << QByteArray() << true << qint64(0) << false << "超过了允许的大小";
        // The header claims 100 bytes but only 10 arrive before the close, so the fetch must fail
        // rather than return 10 bytes. A cap of 1000 keeps the size check out of the way.
        QTest::newRow("cut-off body") << 200 << ten << qint64(100) << QByteArray() << false << qint64(1000) << false
                                      << "下载不完整";
        QTest::newRow("not found") << 404 << QByteArray("no such file") << qint64(-1) << QByteArray() << false
                                   << qint64(1000) << false << "Not Found";
        // An error page larger than the cap is still reported as what it is.
        QTest::newRow("large error page") << 404 << QByteArray(500, 'e') << qint64(-1) << QByteArray() << false
                                          << qint64(64) << false << "Not Found";
        // The 302 points at /upfile/moved.txt, which answers() also routes, so success means the
        // second request's body was returned.
        QTest::newRow("redirect followed") << 302 << QByteArray() << qint64(-1) << QByteArray("/upfile/moved.txt")
                                           << false << qint64(1000) << true << "";
        // /upfile/gone.txt has no route, so the server's default 404 must become the result
        // instead of the redirect's empty body.
        QTest::newRow("redirect to nothing") << 302 << QByteArray() << qint64(-1) << QByteArray("/upfile/gone.txt")
                                             << false << qint64(1000) << false << "Not Found";
        // The header promises 10 bytes, but the stalled route sends none and keeps the connection
        // open, so only the fetcher's timeout can end this fetch.
        QTest::newRow("stalled") << 200 << ten << qint64(10) << QByteArray() << true << qint64(1000) << false
                                 << "连接超时";
    }
    // Runs one row. A passing row's empty reason matches any error text, and every failed fetch
    // must return an empty body, never a partial one.
    void answers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, claimed);
        QFETCH(QByteArray, location);
        QFETCH(bool, stall);
        QFETCH(qint64, cap);
        QFETCH(bool, ok);
        QFETCH(QString, reason);
        LocalHttpServer server;
        QVERIFY(server.start());
        Route r;
        r.status = status;
        r.body = body;
        r.claimedLength = claimed;
        r.location = location;
        r.stall = stall;
        server.setRoute("/upfile/file", r);
        Route moved;
        moved.body = "moved here";
        server.setRoute("/upfile/moved.txt", moved);
        Fetcher fetcher;
        // Long enough that only the stalled row can reach it.
        fetcher.setTimeout(stall && reason == "连接超时" ? 300 : 20000);
        const FetchResult got = fetcher.fetchText(server.url("/upfile/file"), cap);
        QVERIFY2(got.ok == ok, qPrintable(got.error));
        QVERIFY2(got.error.contains(reason), qPrintable(got.error));
        // A row with a Location can pass only by following it, so it expects the moved route's
        // body rather than its own empty one.
        if (ok) QCOMPARE(got.body, location.isEmpty() ? body : QByteArray("moved here"));
        else QVERIFY(got.body.isEmpty());
    }

    // 40 KiB sent in 1 KiB pieces 15 ms apart takes about 600 ms, which leaves time to cancel from
    // inside a progress signal.
    void progressAndCancel() {
        LocalHttpServer server;
        QVERIFY(server.start());
        Route slow;
        slow.body = QByteArray(40 * 1024, 'k');
        slow.pieceSize = 1024;
        slow.pauseMs = 15;
        server.setRoute("/upfile/NewVer10.exe", slow);
        Fetcher fetcher;
        QList<qint64> totals;
        qint64 last = 0;
        // received must never go backwards, and some signal must report the full 40 KiB total
        // taken from Content-Length.
        const auto watch = connect(&fetcher, &Fetcher::progress, this, [&](qint64 received, qint64 total) {
            QVERIFY(received >= last);
            last = received;
            totals << total;
            // Cancel is called from within the fetcher's own signal, yet fetchTo must still return
            // and leave busy() false.
            if (received >= 4096) fetcher.cancel();
        });
        qint64 written = 0;
        // The sink accepts every piece and only counts bytes. The result must show kInterrupted,
        // and the count must lie between 4096 and the full size.
        const FetchResult got = fetcher.fetchTo(server.url("/upfile/NewVer10.exe"), 1 << 20,
                                                [&](const QByteArray& piece) {
                                                    written += piece.size();
                                                    return true;
                                                });
        QVERIFY(!got.ok);
        QCOMPARE(got.error, QString(kInterrupted));
        QVERIFY(totals.contains(40 * 1024));
        QVERIFY(written >= 4096 && written < 40 * 1024);
        QVERIFY(!fetcher.busy());
        // The fetcher serves again after a cancel.
        disconnect(watch);
        Route small;
        small.body = "ok";
        server.setRoute("/x", small);
        QVERIFY(fetcher.fetchText(server.url("/x"), 10).ok);
    }

    // A sink that returns false ends the fetch, and the error is then the text passed as fetchTo's
    // fourth argument, word for word.
    void sinkRefusalEndsTheFetch() {
        LocalHttpServer server;
        QVERIFY(server.start());
        Route r;
        r.body = QByteArray(2048, 'z');
        server.setRoute("/f", r);
        Fetcher fetcher;
        const FetchResult got =
            fetcher.fetchTo(server.url("/f"), 4096, [](const QByteArray&) { return false; }, "磁盘已满");
        QVERIFY(!got.ok);
        QCOMPARE(got.error, QString("磁盘已满"));
    }

    // Over TLS a redirect to another https address is followed; one to plain
    // http is refused before anything is asked of the http server.
    void httpsNeverRedirectsToHttp() {
        // The certificate and key sit in a temporary folder that is removed when dir goes out of
        // scope.
        QTemporaryDir dir;
        const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1"});
        // Needs an openssl executable on PATH, and allows 30 s for key generation.
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile pem(cert);
        QVERIFY(pem.open(QIODevice::ReadOnly));
        // The test's own certificate authority, for this process only.
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        trust.addCaCertificates(QSslCertificate::fromData(pem.readAll(), QSsl::Pem));
        // Changing the process default makes every later TLS socket trust this certificate, the
        // fetcher's included. startTls also starts from this default.
        QSslConfiguration::setDefaultConfiguration(trust);

        LocalHttpServer plain, secure;
        QVERIFY(plain.start());
        // The key is loaded as QSsl::Ec, which matches the ec key generated above.
        QVERIFY(secure.startTls(cert, key));
        Route body;
        body.body = "13.9.1.0";
        plain.setRoute("/upfile/NewVer10.txt", body);
        secure.setRoute("/upfile/moved.txt", body);
        Route toSecure;
        toSecure.status = 302;
        // An absolute https address on the same server, so following it keeps the scheme.
        toSecure.location = secure.url("/upfile/moved.txt").toEncoded();
        secure.setRoute("/upfile/a.txt", toSecure);
        Route toPlain;
        toPlain.status = 302;
        // The plain server serves the very same body at this address, so a failure can only come
        // from refusing the switch to http.
        toPlain.location = plain.url("/upfile/NewVer10.txt").toEncoded();
        secure.setRoute("/upfile/NewVer10.txt", toPlain);

        Fetcher fetcher;
        const FetchResult followed = fetcher.fetchText(secure.url("/upfile/a.txt"), 64);
        QVERIFY2(followed.ok, qPrintable(followed.error));
        QCOMPARE(followed.body, QByteArray("13.9.1.0"));

        const FetchResult refused = fetcher.fetchText(secure.url("/upfile/NewVer10.txt"), 64);
        QVERIFY(!refused.ok);
        QVERIFY2(refused.error.contains("不加密"), qPrintable(refused.error));
        QVERIFY(refused.body.isEmpty());
        // Zero recorded requests on plain shows the redirect was refused before any request
        // reached it, not after its answer was read.
        QCOMPARE(plain.requests().size(), 0);
    }

    // A file: URL must fail with an empty body, even under a cap large enough for an ordinary
    // file.
    void onlyWebAddresses() {
        Fetcher fetcher;
        const FetchResult got = fetcher.fetchText(QUrl("file:///etc/passwd"), 100000);
        QVERIFY(!got.ok);
        QVERIFY(got.body.isEmpty());
    }
};

// Creates a QCoreApplication but no GUI, which gives the server and the fetcher the event loop
// they run on.
QTEST_GUILESS_MAIN(FetcherTest)
#include "fetcher_test.moc"
