// The program `update` itself, run headless from a program folder beside a
// karvela, its settings in $KARVELA_HOME/info.ini pointing at the local
// server. It holds the real release key, which the test cannot sign with: a
// release signed with any other key is refused, whatever else is right.
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "release_fixture.h"
#include "updater/update_cli.h"

using namespace karvela::updater;
using karvela::testing::ReleaseFixture;
using karvela::testing::writeFile;

namespace {

// Outcome of one run of update. exit stays -1 if the process never started, and is -2 if it ended
// by a signal, including the kill after the deadline.
struct Run {
    int exit = -1;
    QString out, err;
};

}  // namespace

class UpdateProgramTest : public QObject {
    Q_OBJECT

    Run run(ReleaseFixture& f, const QStringList& args, const QString& server = {}) {
        // update runs from the program folder beside karvela; that is why leftovers lists "update"
        // later on.
        const QString program = QDir(f.programDir).filePath("update");
        if (!QFile::exists(program)) {
            QFile::copy(KARVELA_UPDATE_PATH, program);
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QString home = f.root.filePath("home");
        QDir().mkpath(home);
        // An empty server means the fixture's local server; otherwise the given address is
        // written.
        writeFile(home + "/info.ini", "[Update]\nServer=" + (server.isEmpty() ? f.server.origin() : server).toUtf8() + "\n");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KARVELA_HOME", home);
        p.setProcessEnvironment(env);
        p.start(program, args);
        Run r;
        if (!p.waitForStarted()) return r;
        // The server answers on this thread: keep its event loop turning.
        QDeadlineTimer deadline(60000);
        while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) QTest::qWait(20);
        // Still running after 60 s: it is killed, so the run reports -2 instead of hanging.
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
        r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    // The same check runs twice, once as JSON and once as plain text, so the version file is
    // requested twice.
    void checkReportsBothVersions() {
        ReleaseFixture f;
        f.publish("13.9.1.0\n");
        const Run json = run(f, {"--check", "--json"});
        QCOMPARE(json.exit, kExitDone);
        const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(o, (QJsonObject{{"local", "13.9.0.8"}, {"server", "13.9.1.0"}, {"newer", true}}));
        const Run plain = run(f, {"--check"});
        QCOMPARE(plain.exit, kExitDone);
        QCOMPARE(plain.out, QString("local: 13.9.0.8\nserver: 13.9.1.0\nnewer: yes\n"));
        // Only the version file was asked for.
        QCOMPARE(f.server.hits("/upfile/NewVer10.txt"), 2);
        // Exactly two requests in all, so neither the installer nor the signature was fetched.
        QCOMPARE(f.server.requests().size(), 2);
    }

    // The fixture signs with its own throwaway key, not the key built into update, so verification
    // must fail. The installer is fetched once, yet it must not be started, must not stay in the
    // folder and must not end the running copy.
    void applyRefusesAReleaseNotSignedByTheReleaseKey() {
        ReleaseFixture f;
        f.publish("13.9.1.0");
        QProcess* copy = f.runCopy(this);
        const Run r = run(f, {"--apply", "--json"});
        QCOMPARE(r.exit, kExitFailed);
        QVERIFY2(r.err.contains(kSignatureFailed), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(f.server.hits("/upfile/NewVer10.exe"), 1);
        QCOMPARE(f.leftovers(), QStringList{"update"});
        // Gives an installer, had one started, time to write its log.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(f.startedLog()));
        QCOMPARE(copy->state(), QProcess::Running);
        copy->kill();
        copy->waitForFinished();
    }

    void applyWithNothingNewer() {
        ReleaseFixture f;
        f.publish("13.9.0.8");
        const Run r = run(f, {"--apply"});
        // Equal versions end with kExitNothingNewer, and the installer is never requested.
        QCOMPARE(r.exit, kExitNothingNewer);
        QCOMPARE(r.out.trimmed(), QString(kUpToDate));
        QCOMPARE(f.server.hits("/upfile/NewVer10.exe"), 0);
    }

    void unreachableServer() {
        ReleaseFixture f;
        // A port nobody listens on: the fixture's server is stopped by using another.
        quint16 closed = 0;
        {
            // Port 0 lets the system pick a free port; the probe closes at the end of the block,
            // so nothing listens there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closed = probe.serverPort();
        }
        // Both commands fail the same way when the version file cannot be fetched.
        for (const QString& command : {QString("--check"), QString("--apply")}) {
            const Run r = run(f, {command}, QString("http://127.0.0.1:%1").arg(closed));
            QCOMPARE(r.exit, kExitFailed);
            QVERIFY2(r.err.startsWith("获取升级信息失败，请检查网络连接后重试"), qPrintable(r.err));
        }
    }

    void badArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown") << QStringList{"--force"};
        QTest::newRow("both commands") << QStringList{"--check", "--apply"};
    }
    // Rejected arguments exit with 2, name update on stderr and make no request.
    void badArguments() {
        QFETCH(QStringList, args);
        ReleaseFixture f;
        const Run r = run(f, args);
        QCOMPARE(r.exit, 2);
        QVERIFY(r.err.contains("update"));
        QVERIFY(f.server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(UpdateProgramTest)
#include "update_program_test.moc"
