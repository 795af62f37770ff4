/*
 * Finds and ends other processes that run a given executable, by scanning /proc. Each numeric
 * /proc entry is tested twice: its state from stat must show it alive, and its exe link must equal
 * the canonical program path. endRunningCopies sends SIGTERM, polls until the copies end or the
 * grace time runs out, then rechecks each one before SIGKILL.
 */
#include "updater/running_copies.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <unistd.h>

namespace karvela::updater {

namespace {

QString exeOf(pid_t pid) {
    // The result is empty when the link cannot be read, for example for another user's process, so
    // such processes never match.
    QString target = QFile::symLinkTarget(QString("/proc/%1/exe").arg(pid));
    // QFile::symLinkTarget makes the text absolute and clean; " (deleted)" stays.
    constexpr QStringView deleted = u" (deleted)";
    // The kernel adds " (deleted)" once the file has been replaced, and stripping it lets an old
    // copy match the new file's path.
    if (target.endsWith(deleted)) target.chop(deleted.size());
    return target;
}

// A process that has ended but not been reaped yet counts as ended.
bool stillRunning(pid_t pid, const QString& program) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself contain spaces or ')', so the state is read two
    // bytes past the last ')'. For example, "12 (a b) S" gives 'S'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return false;
    const char state = line.at(close + 2);
    if (state == 'Z' || state == 'X') return false;
    return exeOf(pid) == program;
}

QString canonical(const QString& program) {
    const QString c = QFileInfo(program).canonicalFilePath();
    // A path that does not exist has no canonical form, so the absolute path is used instead.
    return c.isEmpty() ? QFileInfo(program).absoluteFilePath() : c;
}

}  // namespace

QList<pid_t> findRunningCopies(const QString& program) {
    const QString wanted = canonical(program);
    const pid_t self = getpid();
    QList<pid_t> found;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = static_cast<pid_t>(entry.toInt(&numeric));
        // Non-numeric entries such as "self" are skipped.
        if (!numeric || pid == self) continue;
        if (stillRunning(pid, wanted)) found << pid;
    }
    return found;
}

QList<pid_t> endRunningCopies(const QString& program, int graceMs) {
    const QString wanted = canonical(program);
    const QList<pid_t> copies = findRunningCopies(wanted);
    // Every copy is signalled first, so they shut down in parallel rather than one after another.
    for (pid_t pid : copies) ::kill(pid, SIGTERM);
    QElapsedTimer clock;
    clock.start();
    QList<pid_t> left = copies;
    while (!left.isEmpty()) {
        left.removeIf([&](pid_t pid) { return !stillRunning(pid, wanted); });
        if (left.isEmpty() || clock.elapsed() >= graceMs) break;
        // Polls every 50 ms. With graceMs 5000 that is about 100 rounds at most.
        QThread::msleep(50);
    }
    // Check once more just before the kill, so a pid reused in between is spared.
    for (pid_t pid : left)
        if (stillRunning(pid, wanted)) ::kill(pid, SIGKILL);
    // The result lists every copy found, including those that ended after SIGTERM.
    return copies;
}

}  // namespace karvela::updater
