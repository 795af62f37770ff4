// The main program's background check for a newer release, tick by tick,
// against a local server: it asks once, at tick 4, and only about a newer
// version; everything else ends it silently.
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/version_check.h"
#include "local_http_server.h"
#include "support/scripted_prompter.h"

using namespace karvela;
using karvela::testing::LocalHttpServer;
using karvela::testing::Route;

namespace {

// The program's own version, which the remote version text is compared against component by
// component.
const QString kOwn = "13.9.0.8";

// Members are destroyed in reverse order, so the check goes before the timer, window and prompter
// it was built over, and the server goes last.
struct Setup {
    LocalHttpServer server;
    QWidget window;
    QTimer timer;
    test::ScriptedPrompter prompter;
    std::unique_ptr<app::VersionCheck> check;
    QList<QUrl> opened;

    Setup() {
        // Without a server none of the tests can run, so qFatal ends the whole run.
        if (!server.start()) qFatal("no local server");
        updater::UpdateConfig config;
        config.server = server.origin();
        // This is the address a Yes answer opens, as the Yes case checks.
        config.offline = server.origin() + "/upfile/newver10.exe";
        check = std::make_unique<app::VersionCheck>(timer, window, prompter, config, kOwn);
        // Opening a URL is replaced by recording it, so the test can see what a Yes answer asks to
        // open.
        check->openUrl = [this](const QUrl& url) { opened << url; };
        // The check counts no ticks while the window is hidden, so the window is shown first.
        window.show();
        // The tests call tick() themselves instead of waiting a full interval. The interval comes
        // from the check (see timerOfTheCheck).
        timer.start();
    }
    void route(const QString& path, const QByteArray& body, int status = 200) {
        Route r;
        r.body = body;
        r.status = status;
        server.setRoute(path, r);
    }
    // One tick, then the fetch it started is given time to end.
    void tick() {
        check->tick();
        // Waits up to 10 s for any fetch started by this tick, so the next tick sees its result.
        QTRY_VERIFY_WITH_TIMEOUT(!check->fetching(), 10000);
    }
};

}  // namespace

class VersionCheckTest : public QObject {
    Q_OBJECT
private slots:
    void timerOfTheCheck() {
        Setup s;
        QCOMPARE(s.timer.interval(), app::kVersionCheckInterval);
        QCOMPARE(app::kVersionCheckInterval, 9000);
    }

    void tickSequence_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("remote");
        QTest::addColumn<QByteArray>("notes");  // empty: no notes file
        QTest::addColumn<int>("answer");  // Button to answer; -1: no question expected
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("question");
        // Every question starts with this text, followed by the notes. With no notes file the
        // question is this text alone.
        const QString ask = "有新版本可以更新，是否下载更新包？\r\n\r\n";
        QTest::newRow("newer, No") << 200 << QByteArray("13.9.1.0") << QByteArray("修正了若干问题。") << int(Button::No)
                                   << "发现新版本13.9.1.0" << ask + "修正了若干问题。";
        // The trailing CRLF is ignored. 13.10 is newer than 13.9 because 10 > 9 in the second
        // component.
        QTest::newRow("newer, Yes") << 200 << QByteArray("13.10.0.0\r\n") << QByteArray("<b>新</b>") << int(Button::Yes)
                                    << "发现新版本13.10.0.0" << ask + "<b>新</b>";
        // Equal in the first four components, and the extra fifth component still counts as newer.
        QTest::newRow("five components") << 200 << QByteArray("13.9.0.8.1") << QByteArray("x") << int(Button::No)
                                         << "发现新版本13.9.0.8.1" << ask + "x";
        QTest::newRow("notes missing") << 200 << QByteArray("14.0.0.0") << QByteArray() << int(Button::No)
                                       << "发现新版本14.0.0.0" << ask;
        QTest::newRow("equal") << 200 << QByteArray("13.9.0.8") << QByteArray("x") << -1 << "" << "";
        QTest::newRow("older") << 200 << QByteArray("13.9.0.7") << QByteArray("x") << -1 << "" << "";
        // Removing the dots would make it 138999 > 13908: it is older.
        QTest::newRow("older by components") << 200 << QByteArray("13.8.9.99") << QByteArray("x") << -1 << "" << "";
        // A body that is not a version ends the check silently.
        QTest::newRow("not a version") << 200 << QByteArray("<html>busy</html>") << QByteArray("x") << -1 << "" << "";
        // A body of 100 digits is refused by length.
        QTest::newRow("over the cap") << 200 << QByteArray(100, '1') << QByteArray("x") << -1 << "" << "";
        // A 404 ends the check silently, even though the body holds a newer version.
        QTest::newRow("missing") << 404 << QByteArray("13.9.1.0") << QByteArray("x") << -1 << "" << "";
    }
    void tickSequence() {
        QFETCH(int, status);
        QFETCH(QByteArray, remote);
        QFETCH(QByteArray, notes);
        QFETCH(int, answer);
        QFETCH(QString, caption);
        QFETCH(QString, question);
        Setup s;
        s.route("/upfile/NewVer10.txt", remote, status);
        // With no route for the notes, the notes request finds nothing.
        if (!notes.isEmpty()) s.route("/upfile/NewVerLogo.txt", notes);
        if (answer >= 0) s.prompter.answer(Button(answer));

        s.tick();  // 1: the version text is fetched
        QCOMPARE(s.server.hits("/upfile/NewVer10.txt"), 1);
        // The first request must ask caches not to answer it.
        QCOMPARE(s.server.requests().first().headers.value("cache-control"), QByteArray("no-cache"));
        s.tick();  // 2: compared
        // Without a newer version the check ends at tick 2: the timer stops, two ticks are
        // counted, and the notes are never asked for.
        if (answer < 0) {
            QVERIFY(!s.timer.isActive());
            QCOMPARE(s.check->ticks(), 2);
            QVERIFY(!s.check->newerFound());
            QCOMPARE(s.server.hits("/upfile/NewVerLogo.txt"), 0);
            QVERIFY(s.prompter.records().empty());
            return;
        }
        QVERIFY(s.check->newerFound());
        // The notes are fetched on tick 2, once the comparison has found a newer version.
        QCOMPARE(s.server.hits("/upfile/NewVerLogo.txt"), 1);
        s.tick();  // 3: nothing
        QVERIFY(s.prompter.records().empty());
        s.tick();  // 4: the question
        QCOMPARE(s.prompter.records().size(), size_t(1));
        const auto& asked = s.prompter.records().front();
        QCOMPARE(QString::fromStdString(asked.title), caption);
        QCOMPARE(QString::fromStdString(asked.text), question);
        QCOMPARE(asked.defaultButton, Button::No);
        QCOMPARE(s.opened.size(), answer == int(Button::Yes) ? 1 : 0);
        if (!s.opened.isEmpty()) QCOMPARE(s.opened.first(), QUrl(s.server.origin() + "/upfile/newver10.exe"));
        s.tick();  // 5
        s.tick();  // 6
        QVERIFY(s.timer.isActive());
        // The seventh tick only stops the timer and is not counted, so ticks() stays at 6. The
        // server saw two requests: the version text and the notes.
        s.tick();  // 7: the timer stops
        QVERIFY(!s.timer.isActive());
        QCOMPARE(s.check->ticks(), 6);
        QCOMPARE(s.prompter.records().size(), size_t(1));
        QCOMPARE(s.server.requests().size(), 2);
    }

    void nothingWhileTheWindowIsHidden() {
        Setup s;
        s.route("/upfile/NewVer10.txt", "13.9.1.0");
        s.window.hide();
        // None of the eight ticks is counted while the window is hidden, and no request is made.
        // The timer keeps running so the check can resume.
        for (int i = 0; i < 8; ++i) s.tick();
        QCOMPARE(s.check->ticks(), 0);
        QVERIFY(s.server.requests().isEmpty());
        QVERIFY(s.timer.isActive());
        s.window.show();
        // After the window is shown again, the next tick counts as the first and fetches the
        // version text.
        s.tick();
        QCOMPARE(s.check->ticks(), 1);
        QCOMPARE(s.server.hits("/upfile/NewVer10.txt"), 1);
    }

    // A version text not loaded by tick 2 counts as a failure: silent, and the end.
    void versionNotLoadedInTime() {
        Setup s;
        Route stalled;
        stalled.body = "13.9.1.0";
        // The server holds this response back, so the fetch never ends.
        stalled.stall = true;
        s.server.setRoute("/upfile/NewVer10.txt", stalled);
        // Calls tick() directly, because s.tick() would wait for a fetch that never finishes.
        s.check->tick();
        QTRY_COMPARE(s.server.hits("/upfile/NewVer10.txt"), 1);
        // The second tick arrives while the version text is still loading, which ends the check
        // silently.
        s.check->tick();
        QVERIFY(!s.timer.isActive());
        QVERIFY(!s.check->newerFound());
        QVERIFY(s.prompter.records().empty());
    }
};

QTEST_MAIN(VersionCheckTest)
#include "version_check_test.moc"
