// The fetcher against the local server: what it asks for, and every answer it
// must refuse (a missing file, a cut-off body, a body over its cap, a stalled
// transfer) or follow (a redirect).
#include <QTest>

#include "local_http_server.h"
#include "updater/fetcher.h"

using namespace karvela::updater;
using karvela::testing::LocalHttpServer;
using karvela::testing::Route;

class FetcherTest : public QObject {
    Q_OBJECT
private slots:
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
        QCOMPARE(server.requests().size(), 1);
        const auto& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/upfile/NewVer10.txt"));
        QCOMPARE(request.headers.value("cache-control"), QByteArray("no-cache"));
    }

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
        QTest::newRow("exactly at the cap") << 200 << ten << qint64(-1) << QByteArray() << false << qint64(10) << true << "";
        QTest::newRow("one byte over the cap") << 200 << ten + "x" << qint64(-1) << QByteArray() << false << qint64(10)
                                               << false << "超过了允许的大小";
        // The length alone is refused: the server never sends a byte of it.
        QTest::newRow("oversized Content-Length")
            << 200 << QByteArray() << qint64(1) << QByteArray() << true << qint64(0) << false << "超过了允许的大小";
        QTest::newRow("cut-off body") << 200 << ten << qint64(100) << QByteArray() << false << qint64(1000) << false
                                      << "下载不完整";
        QTest::newRow("not found") << 404 << QByteArray("no such file") << qint64(-1) << QByteArray() << false
                                   << qint64(1000) << false << "Not Found";
        QTest::newRow("redirect followed") << 302 << QByteArray() << qint64(-1) << QByteArray("/upfile/moved.txt")
                                           << false << qint64(1000) << true << "";
        QTest::newRow("redirect to nothing") << 302 << QByteArray() << qint64(-1) << QByteArray("/upfile/gone.txt")
                                             << false << qint64(1000) << false << "Not Found";
        QTest::newRow("stalled") << 200 << ten << qint64(10) << QByteArray() << true << qint64(1000) << false
                                 << "连接超时";
    }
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
        if (ok) QCOMPARE(got.body, location.isEmpty() ? body : QByteArray("moved here"));
        else QVERIFY(got.body.isEmpty());
    }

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
        const auto watch = connect(&fetcher, &Fetcher::progress, this, [&](qint64 received, qint64 total) {
            QVERIFY(received >= last);
            last = received;
            totals << total;
            if (received >= 4096) fetcher.cancel();
        });
        qint64 written = 0;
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

    void onlyWebAddresses() {
        Fetcher fetcher;
        const FetchResult got = fetcher.fetchText(QUrl("file:///etc/passwd"), 100000);
        QVERIFY(!got.ok);
        QVERIFY(got.body.isEmpty());
    }
};

QTEST_GUILESS_MAIN(FetcherTest)
#include "fetcher_test.moc"
