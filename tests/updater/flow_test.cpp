// The whole update without a window (what `update --apply` runs), against a
// release on the local server signed with a throwaway key: only a release
// whose signature holds is kept, made executable and started, and only then
// are the running copies of karvela ended.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <sys/stat.h>

#include "release_fixture.h"
#include "updater/update_cli.h"

using namespace karvela::updater;
using karvela::testing::ReleaseFixture;
using karvela::testing::Route;
using karvela::testing::installerScript;
using karvela::testing::readFile;
using karvela::testing::writeFile;

namespace {

// Holds what runCli produced: its exit code and everything written to its out and err streams.
struct Run {
    int exit = -1;
    QString out, err;
};

// Runs one CLI command against updater, with JSON output unless told otherwise, and QTextStreams
// write into the Run's two strings.
Run apply(Updater& updater, CliCommand command = CliCommand::Apply, bool json = true) {
    Run r;
    QTextStream out(&r.out), err(&r.err);
    r.exit = runCli(updater, command, json, out, err);
    return r;
}

}  // namespace

// Each slot builds its own ReleaseFixture, with its server, key and folders, and drives an Updater
// through runCli or by calling it directly.
class UpdaterFlowTest : public QObject {
    Q_OBJECT
private slots:
    // A good release must exit with kExitDone, report both versions, end one running copy and
    // start the installer exactly once with its arguments.
    void goodReleaseIsVerifiedAndStartedOnce() {
        ReleaseFixture f;
        f.publish("13.9.1.0");
        // A stale installer from an earlier attempt is replaced, not written into.
        QVERIFY(writeFile(f.finalInstaller(), "stale"));
        // The stale file's inode is kept because writing into a file keeps its inode, while
        // putting a new file in its place gives a different one.
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(f.finalInstaller()).constData(), &before), 0);
        // This is the running copy that the update must end, and the report's ended count of 1
        // refers to it.
        QProcess* copy = f.runCopy(this);
        QCOMPARE(copy->state(), QProcess::Running);

        // One argument holds a space, to check that it reaches the installer as a single argument.
        Updater updater(f.key.pub, f.setup({"--quiet", "two words"}));
        const Run r = apply(updater);
        QCOMPARE(r.exit, kExitDone);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o["local"].toString(), QString("13.9.0.8"));
        QCOMPARE(o["server"].toString(), QString("13.9.1.0"));
        QCOMPARE(o["newer"].toBool(), true);
        QCOMPARE(o["started"].toBool(), true);
        QCOMPARE(o["ended"].toInt(), 1);

        // The installer must hold exactly the published bytes, be a new file, and have mode 0700:
        // read, write and execute for its owner only.
        QCOMPARE(readFile(f.finalInstaller()), installerScript());
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(f.finalInstaller()).constData(), &after), 0);
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(after.st_mode & 0777, 0700u);
        QCOMPARE(f.leftovers(), QStringList{"NewVer10.exe"});
        // QTRY_VERIFY polls with the event loop running, up to its default timeout, until the copy
        // has been ended.
        QTRY_VERIFY(copy->state() == QProcess::NotRunning);

        QTRY_VERIFY(QFile::exists(f.startedLog()));
        // The pause lets a second start, if there were one, write to the log before it is read.
        QTest::qWait(300);
        // Started directly (no shell re-splits the arguments) in the program folder.
        QCOMPARE(readFile(f.startedLog()), QFileInfo(f.programDir).canonicalFilePath().toUtf8() + "|--quiet two words\n");
    }

    // Every way a release can be wrong: nothing is kept, nothing runs, and the
    // running program is left alone.
    void damagedReleaseIsRefused_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        // Each damage name is handled by one branch of damagedReleaseIsRefused, and reason must
        // appear in the CLI's err output.
        QTest::newRow("forged signature") << "forged" << kSignatureFailed;
        QTest::newRow("signed over another version") << "other-version" << kSignatureFailed;
        QTest::newRow("swapped installer") << "swapped" << kSignatureFailed;
        QTest::newRow("truncated download") << "truncated" << "下载不完整";
        QTest::newRow("oversized Content-Length") << "oversized" << "超过了允许的大小";
        QTest::newRow("installer missing") << "no-installer" << "Not Found";
        QTest::newRow("signature missing") << "no-signature" << "Not Found";
        QTest::newRow("signature oversized") << "big-signature" << "超过了允许的大小";
    }
    void damagedReleaseIsRefused() {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        ReleaseFixture f;
        f.publish("13.9.1.0");
        const QByteArray good = installerScript();
        Route route;
        if (damage == "forged") {
            // Replaces the signature with 64 identical bytes, base64-encoded, which no real
            // signature of the release matches.
            route.body = QByteArray(64, '\x5a').toBase64();
            f.server.setRoute("/upfile/NewVer10.sig", route);
        } else if (damage == "other-version") {
            // Publishes the good installer with a third argument, the row whose name says the
            // signature covers another version; it must still fail the signature check.
            f.publish("13.9.1.0", good, "13.9.0.9");
        } else if (damage == "swapped") {
            route.body = installerScript("swapped");
            f.server.setRoute("/upfile/NewVer10.exe", route);
        } else if (damage == "truncated") {
            // Sends half the installer while Content-Length claims all of it, then closes the
            // connection.
            route.body = good.left(good.size() / 2);
            route.claimedLength = good.size();
            f.server.setRoute("/upfile/NewVer10.exe", route);
        } else if (damage == "oversized") {
            // The excess is in the header alone, one byte past kInstallerCap, because the stalled
            // route never sends a body.
            route.claimedLength = kInstallerCap + 1;
            route.stall = true;  // would time out, were the length not refused first
            f.server.setRoute("/upfile/NewVer10.exe", route);
        } else if (damage == "no-installer") {
            f.server.removeRoute("/upfile/NewVer10.exe");
        } else if (damage == "no-signature") {
            f.server.removeRoute("/upfile/NewVer10.sig");
        } else if (damage == "big-signature") {
            // A plain-text signature one byte past kSignatureCap.
            route.body = QByteArray(kSignatureCap + 1, 'A');
            f.server.setRoute("/upfile/NewVer10.sig", route);
        }
        // This copy must still be running after the refusal, and it is killed at the end so it
        // does not outlive the row.
        QProcess* copy = f.runCopy(this);
        Updater updater(f.key.pub, f.setup());
        // With 20 s to wait, the stalled oversized row can only fail in time by refusing the
        // length.
        updater.fetcher().setTimeout(20000);
        const Run r = apply(updater);
        QCOMPARE(r.exit, kExitFailed);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        // A failed apply prints no JSON report at all.
        QVERIFY(r.out.isEmpty());
        QCOMPARE(f.leftovers(), QStringList());
        // No more installer bytes go out than the good installer's size, and for the oversized row
        // none go out at all.
        QCOMPARE(f.server.bodyBytesSent("/upfile/NewVer10.exe") <= good.size(), true);
        // Gives a wrongly started installer time to write its log before the check.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(f.startedLog()));
        QCOMPARE(copy->state(), QProcess::Running);
        copy->kill();
        copy->waitForFinished();
    }

    // Calls check and download directly rather than through runCli, and cancels from the progress
    // signal once 8 KiB have arrived.
    void cancelMidDownload() {
        ReleaseFixture f;
        // 64 KiB in 1 KiB pieces, 20 ms apart: over a second in all.
        const QByteArray big = installerScript() + "#" + QByteArray(64 * 1024, 'x') + "\n";
        // Publishes the padded script first, then swaps its route for a slow one that serves the
        // same bytes.
        f.publish("13.9.1.0", big);
        Route slow;
        slow.body = big;
        slow.pieceSize = 1024;
        slow.pauseMs = 20;
        f.server.setRoute("/upfile/NewVer10.exe", slow);
        Updater updater(f.key.pub, f.setup());
        qint64 seen = 0;
        connect(&updater, &Updater::progress, this, [&](qint64 received, qint64) {
            seen = received;
            if (received >= 8 * 1024) updater.cancel();
        });
        const CheckResult release = updater.check();
        QVERIFY(release.ok && release.newer);
        const DownloadResult got = updater.download(release);
        QVERIFY(!got.ok);
        QCOMPARE(got.error, QString(kInterrupted));
        // seen below the full size shows the download stopped early, and leftovers must then be
        // empty.
        QVERIFY(seen < big.size());
        QCOMPARE(f.leftovers(), QStringList());
    }

    // Each row gives an installed marker, whether the program file exists and the server's version
    // text; local is the version the check must report.
    void versions_data() {
        QTest::addColumn<QByteArray>("installed");  // empty: no marker
        QTest::addColumn<bool>("programThere");
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("local");
        QTest::newRow("equal") << QByteArray("13.9.0.8") << true << QByteArray("13.9.0.8") << kExitNothingNewer
                               << "13.9.0.8";
        // A trailing CR LF on the server text is trimmed, so equal versions stay equal.
        QTest::newRow("equal with a line end")
            << QByteArray("13.9.0.8") << true << QByteArray("13.9.0.8\r\n") << kExitNothingNewer << "13.9.0.8";
        // A replayed older release is never offered: it would be a downgrade.
        QTest::newRow("server older") << QByteArray("13.9.0.8") << true << QByteArray("13.9.0.7")
                                      << kExitNothingNewer << "13.9.0.8";
        QTest::newRow("server older by removing dots")
            << QByteArray("13.9.0.8") << true << QByteArray("13.8.9.99") << kExitNothingNewer << "13.9.0.8";
        QTest::newRow("newer with a line end") << QByteArray("13.9.0.8") << true << QByteArray("13.9.1.0\n")
                                               << kExitDone << "13.9.0.8";
        // A fifth component makes the same four parts newer.
        QTest::newRow("five components") << QByteArray("13.9.0.8") << true << QByteArray("13.9.0.8.1") << kExitDone
                                         << "13.9.0.8";
        // Without a marker, local is kUnknownVersion and even 1.0 counts as newer.
        QTest::newRow("no marker") << QByteArray() << true << QByteArray("1.0") << kExitDone
                                   << kUnknownVersion;
        QTest::newRow("no program") << QByteArray("13.9.0.8") << false << QByteArray("1.0") << kExitDone
                                    << kUnknownVersion;
    }
    // Runs Check and then Apply on the same updater. Check always exits kExitDone, and it must
    // report newer exactly when Apply downloads and starts the release.
    void versions() {
        QFETCH(QByteArray, installed);
        QFETCH(bool, programThere);
        QFETCH(QByteArray, server);
        QFETCH(int, exit);
        QFETCH(QString, local);
        ReleaseFixture f(installed);
        // Removes only the program file, so the marker is still in place.
        if (!programThere) QFile::remove(f.karvela());
        f.publish(server);
        Updater updater(f.key.pub, f.setup());
        const Run checked = apply(updater, CliCommand::Check);
        QCOMPARE(checked.exit, kExitDone);
        const QJsonObject o = QJsonDocument::fromJson(checked.out.toUtf8()).object();
        QCOMPARE(o["local"].toString(), local);
        QCOMPARE(o["server"].toString(), QString::fromLatin1(server).trimmed());
        QCOMPARE(o["newer"].toBool(), exit == kExitDone);
        const Run r = apply(updater);
        QCOMPARE(r.exit, exit);
        // Nothing is downloaded unless it is newer; a newer one is signed over
        // the exact bytes served, line end included, and verifies.
        QCOMPARE(f.server.hits("/upfile/NewVer10.exe"), exit == kExitDone ? 1 : 0);
        QCOMPARE(QFile::exists(f.finalInstaller()), exit == kExitDone);
        if (exit == kExitDone) {
            QTRY_VERIFY(QFile::exists(f.startedLog()));
            // The pause would let a second start show up as a second line in the log.
            QTest::qWait(100);
            QCOMPARE(readFile(f.startedLog()).count('\n'), 1);
        }
    }

    // Every bad answer for the version file must fail Check and Apply alike: exit kExitFailed, a
    // fixed prefix on err, and the fetch's own reason.
    void badServerAnswersFailLikeAFailedFetch_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a version") << QByteArray("<html>hello</html>") << 200 << kBadVersionText;
        // versions_data accepts a single trailing line end, but two are rejected.
        QTest::newRow("two line ends") << QByteArray("13.9.1.0\n\n") << 200 << kBadVersionText;
        // 65 bytes, one more than the 64 that fetcher_test also uses as the cap when fetching the
        // version file.
        QTest::newRow("over the cap") << QByteArray(65, '1') << 200 << "超过了允许的大小";
        QTest::newRow("missing") << QByteArray("gone") << 404 << "Not Found";
        // An empty reason matches any text, so for a 500 only the prefix is checked.
        QTest::newRow("server error") << QByteArray("oops") << 500 << "";
    }
    void badServerAnswersFailLikeAFailedFetch() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, reason);
        ReleaseFixture f;
        f.publish("13.9.1.0");
        Route txt;
        txt.body = body;
        txt.status = status;
        f.server.setRoute("/upfile/NewVer10.txt", txt);
        Updater updater(f.key.pub, f.setup());
        for (CliCommand command : {CliCommand::Check, CliCommand::Apply}) {
            const Run r = apply(updater, command);
            QCOMPARE(r.exit, kExitFailed);
            QVERIFY2(r.err.startsWith("获取升级信息失败，请检查网络连接后重试"), qPrintable(r.err));
            QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        }
        // Neither command asks for the installer once the version fetch has failed.
        QCOMPARE(f.server.hits("/upfile/NewVer10.exe"), 0);
    }
};

// Creates a QCoreApplication with no GUI, whose event loop drives the fixture's server and the
// QTRY waits.
QTEST_GUILESS_MAIN(UpdaterFlowTest)
#include "flow_test.moc"
