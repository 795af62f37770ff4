// Ending the running copies of karvela: only processes whose executable is the
// karvela of the program folder end; a karvela elsewhere, another program and
// the updater itself keep running.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "updater/running_copies.h"

using namespace karvela::updater;

namespace {

QString copyProgram(const QString& from, const QString& dir, const QString& name) {
    QDir().mkpath(dir);
    const QString to = QDir(dir).filePath(name);
    QFile::copy(from, to);
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return to;
}

}  // namespace

class RunningCopiesTest : public QObject {
    Q_OBJECT
private slots:
    void onlyTheProgramFolderCopiesEnd() {
        QTemporaryDir root;
        const QString ours = copyProgram("/bin/sleep", root.filePath("program"), "karvela");
        const QString elsewhere = copyProgram("/bin/sleep", root.filePath("other"), "karvela");
        // Same file name in another case: another file, another program.
        const QString otherCase = copyProgram("/bin/sleep", root.filePath("program"), "Karvela");
        QProcess a, b, other, notOurs, cased;
        a.start(ours, {"600"});
        b.start(ours, {"600"});
        notOurs.start(elsewhere, {"600"});
        other.start("/bin/sleep", {"600"});
        cased.start(otherCase, {"600"});
        for (QProcess* p : {&a, &b, &notOurs, &other, &cased}) QVERIFY(p->waitForStarted());

        const QList<pid_t> found = findRunningCopies(ours);
        QCOMPARE(found.size(), 2);
        QVERIFY(found.contains(pid_t(a.processId())) && found.contains(pid_t(b.processId())));

        const QList<pid_t> ended = endRunningCopies(ours, 5000);
        QCOMPARE(ended.size(), 2);
        QVERIFY(a.waitForFinished(20000) && b.waitForFinished(20000));
        QCOMPARE(a.exitStatus(), QProcess::CrashExit);  // ended by a signal
        QTest::qWait(100);
        for (QProcess* p : {&notOurs, &other, &cased}) {
            QCOMPARE(p->state(), QProcess::Running);
            p->kill();
            p->waitForFinished();
        }
        QVERIFY(findRunningCopies(ours).isEmpty());
    }

    // A copy whose file was replaced meanwhile reads "… (deleted)" in /proc.
    void aCopyOfAReplacedFileEnds() {
        QTemporaryDir root;
        const QString ours = copyProgram("/bin/sleep", root.filePath("program"), "karvela");
        QProcess p;
        p.start(ours, {"600"});
        QVERIFY(p.waitForStarted());
        QVERIFY(QFile::remove(ours));
        copyProgram("/bin/sleep", root.filePath("program"), "karvela");
        QCOMPARE(endRunningCopies(ours, 5000).size(), 1);
        QVERIFY(p.waitForFinished(20000));
    }

    // A copy that ignores SIGTERM is killed once the grace time is over.
    void aCopyIgnoringTermIsKilled() {
        QTemporaryDir root;
        const QString ours = copyProgram("/bin/sh", root.filePath("program"), "karvela");
        QProcess p;
        p.start(ours, {"-c", "trap '' TERM; echo ready; while :; do sleep 0.05; done"});
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForReadyRead(20000));  // the trap is set
        QCOMPARE(endRunningCopies(ours, 300).size(), 1);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    }

    void neverTheUpdaterItself() {
        const QString self = QFile::symLinkTarget("/proc/self/exe");
        QVERIFY(!self.isEmpty());
        QVERIFY(!findRunningCopies(self).contains(getpid()));
    }
};

QTEST_GUILESS_MAIN(RunningCopiesTest)
#include "running_copies_test.moc"
