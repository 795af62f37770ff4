/*
 * Carries out the update's steps over one Fetcher. check reads the local version marker and the
 * server's version file and compares them. download streams the installer into a temporary file
 * while hashing it, fetches the signature, and verifies it over the version file bytes from check
 * plus the hash. Only then does it rename the file into place. download needs the CheckResult from
 * check, because the signed message uses serverBytes exactly as fetched.
 */
#include "updater/updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdio>
#include <utility>

#include "updater/running_copies.h"
#include "updater/version_text.h"

namespace karvela::updater {

Updater::Updater(const PublicKey& key, UpdaterSetup setup, QObject* parent)
    : QObject(parent), key_(key), setup_(std::move(setup)), fetcher_(this) {
    // Progress is the installer's: the small files around it do not count.
    connect(&fetcher_, &Fetcher::progress, this, [this](qint64 received, qint64 total) {
        // downloadingInstaller_ is true only during the installer's fetchTo, so the version and
        // signature fetches emit nothing.
        if (downloadingInstaller_) emit progress(received, total);
    });
}

QString Updater::programPath() const { return QDir(setup_.programDir).filePath("karvela"); }

QString Updater::localVersion() const {
    const QString marker = readVersionMarker(programPath());
    return marker.isEmpty() ? QString(kUnknownVersion) : marker;
}

CheckResult Updater::check() {
    CheckResult r;
    // Whether the program file exists is separate from whether it has a marker.
    r.localFound = QFileInfo::exists(programPath());
    const QString marker = readVersionMarker(programPath());
    r.local = marker.isEmpty() ? QString(kUnknownVersion) : marker;
    const FetchResult got = fetcher_.fetchText(setup_.config.file(kVersionFile), kVersionCap);
    if (!got.ok) {
        r.error = got.error;
        return r;
    }
    const auto server = parseVersion(got.body);
    if (!server) {
        // Text that does not parse as a version fails the check.
        r.error = kBadVersionText;
        return r;
    }
    // The raw bytes are kept for the signature, and the trimmed text is kept for display.
    r.serverBytes = got.body;
    r.server = QString::fromLatin1(got.body).trimmed();
    // A program without a marker is older than any release.
    r.newer = marker.isEmpty() || compareVersions(*server, *parseVersion(marker.toLatin1())) > 0;
    r.ok = true;
    return r;
}

QString Updater::downloadDir() const {
    // A writable program folder keeps the installer beside the program; otherwise the cache folder
    // is used.
    if (QFileInfo(setup_.programDir).isWritable()) return setup_.programDir;
    QString dir = setup_.cacheDir;
    if (dir.isEmpty()) {
        QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
        if (cache.isEmpty()) cache = QDir::homePath() + "/.cache";
        dir = cache + "/karvela";
    }
    // A failing mkpath shows up as the temporary file failing to open.
    QDir().mkpath(dir);
    return dir;
}

DownloadResult Updater::download(const CheckResult& release) {
    DownloadResult r;
    const QDir dir(downloadDir());
    // QTemporaryFile makes the file 0600; it is removed unless it is verified.
    QTemporaryFile part(dir.filePath(QString(kInstallerFile) + ".XXXXXX.part"));
    if (!part.open()) {
        r.error = QString("无法创建下载文件：%1").arg(part.errorString());
        return r;
    }
    QCryptographicHash sha(QCryptographicHash::Sha512);
    downloadingInstaller_ = true;
    const FetchResult got = fetcher_.fetchTo(
        setup_.config.file(kInstallerFile), kInstallerCap,
        [&](const QByteArray& piece) {
            sha.addData(piece);
            // A short write returns false, which ends the fetch with the message below.
            return part.write(piece) == piece.size();
        },
        QString("无法写入下载文件：%1").arg(part.fileName()));
    // Cleared before the result check, so a failed download also stops forwarding progress.
    downloadingInstaller_ = false;
    if (!got.ok) {
        r.error = got.error;
        return r;
    }
    // Pushes QFile's buffer out to the file before it is checked and renamed.
    if (!part.flush()) {
        r.error = QString("无法写入下载文件：%1").arg(part.errorString());
        return r;
    }
    const FetchResult sig = fetcher_.fetchText(setup_.config.file(kSignatureFile), kSignatureCap);
    if (!sig.ok) {
        r.error = sig.error;
        return r;
    }
    // Lowercase hex of SHA-512, 128 characters, as in the signed message.
    const QByteArray hash = sha.result().toHex();
    if (!verifyRelease(key_, release.serverBytes, hash, sig.body)) {
        r.signatureFailed = true;
        // signatureFailed lets callers show this message without the update-failed prefix.
        r.error = kSignatureFailed;
        return r;
    }
    // If the rename below fails, auto-remove is still on, so the .part file is deleted with part.
    part.close();
    // Owner-only read, write and execute, so the installer can be started.
    QFile::setPermissions(part.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // rename(2) replaces a stale installer in one step; it is never written in place.
    const QString final = dir.filePath(kInstallerFile);
    // The temporary file sits in the same directory, so the rename stays within one filesystem.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(final).constData()) != 0) {
        r.error = QString("无法保存下载的文件：%1").arg(final);
        return r;
    }
    // Turned off only after the rename succeeds.
    part.setAutoRemove(false);
    r.ok = true;
    r.installer = final;
    return r;
}

int Updater::endRunningCopies(int graceMs) {
    // The count covers every copy found, whether it ended on SIGTERM or SIGKILL.
    return static_cast<int>(updater::endRunningCopies(programPath(), graceMs).size());
}

bool Updater::startInstaller(const QString& installer, QString* error) {
    QProcess process;
    process.setProgram(installer);
    process.setArguments(setup_.config.installerArgs);
    process.setWorkingDirectory(setup_.programDir);
    // Detached, so the installer runs on after the updater exits, in the program folder with the
    // configured arguments.
    if (process.startDetached()) return true;
    // error may be null when the caller does not want the text.
    if (error) *error = QString("无法启动升级文件：%1").arg(installer);
    return false;
}

}  // namespace karvela::updater
