/*
 * Derives a lock-file name from the absolute home folder and holds a QLockFile on it, so only one
 * process per home folder gets the lock.
 */
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace karvela::app {

SingleInstance::SingleInstance(const QString& homeDir) {
    const QByteArray key = (QDir(homeDir).absolutePath() + "kvpaike10").toUtf8();
    const QString name = "karvela-" + QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24) +
                         ".lock";
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The runtime location can be empty; the temp folder is used then.
    if (dir.isEmpty()) dir = QDir::tempPath();
    path_ = QDir(dir).filePath(name);
}

bool SingleInstance::tryAcquire() {
    // A lock already held is kept.
    if (lock_ && lock_->isLocked()) return true;
    lock_ = std::make_unique<QLockFile>(path_);
    lock_->setStaleLockTime(0);  // a lock whose process has died is taken over
    return lock_->tryLock(0);
}

}  // namespace karvela::app
