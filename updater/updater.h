// Updater: the update of one installation, without any window. The window
// "Karvela在线升级" and `update --check/--apply` both run it:
//   check()     fetch NewVer10.txt, compare with the installed version;
//   download()  NewVer10.exe into a temporary file (0600), hashed on the way,
//               then NewVer10.sig; only when the signature holds is the file
//               made executable (0700) and renamed to its final name;
//   endRunningCopies(), startInstaller().
// The release key is a constructor argument: the program passes the built-in
// kReleasePublicKey, tests a throwaway pair.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "updater/fetcher.h"
#include "updater/release_signature.h"
#include "updater/update_config.h"

namespace karvela::updater {

// The texts the user sees.
inline constexpr const char* kCheckFailed = "获取升级信息失败，请检查网络连接后重试\r\r";
inline constexpr const char* kUpdateFailed = "升级过程中出现了错误了,错误信息如下：\r\r";
inline constexpr const char* kSignatureFailed = "升级文件签名校验失败，已删除下载的文件。";
inline constexpr const char* kUpToDate = "您现在使用的最新版本，无需升级。";
inline constexpr const char* kBadVersionText = "服务器上的版本号格式不正确。";

struct UpdaterSetup {
    QString programDir;  // where karvela lies and the installer is saved
    UpdateConfig config;
    QString cacheDir;  // used when programDir is not writable; empty: $XDG_CACHE_HOME/karvela
};

struct CheckResult {
    bool ok = false;
    QString error;  // the reason, when not ok
    QString local;  // the installed version text (kUnknownVersion without a marker)
    bool localFound = false;  // karvela exists in the program folder
    QString server;  // the release's version text, line end removed
    QByteArray serverBytes;  // the exact body of NewVer10.txt (what was signed)
    bool newer = false;
};

struct DownloadResult {
    bool ok = false;
    bool signatureFailed = false;
    QString error;  // the reason, when not ok
    QString installer;  // the verified installer's path
};

class Updater : public QObject {
    Q_OBJECT
public:
    Updater(const PublicKey& key, UpdaterSetup setup, QObject* parent = nullptr);

    const UpdaterSetup& setup() const { return setup_; }
    Fetcher& fetcher() { return fetcher_; }
    QString programPath() const;
    // The installed version: the marker in karvela, or kUnknownVersion.
    QString localVersion() const;

    CheckResult check();
    DownloadResult download(const CheckResult& release);
    // Ends the running copies of karvela in the program folder; their number.
    int endRunningCopies(int graceMs = 5000);
    // Starts the installer directly (no shell) in the program folder with the
    // configured arguments; false when it could not be started.
    bool startInstaller(const QString& installer, QString* error = nullptr);

    void cancel() { fetcher_.cancel(); }

signals:
    void progress(qint64 received, qint64 total);

private:
    QString downloadDir() const;

    PublicKey key_;
    UpdaterSetup setup_;
    Fetcher fetcher_;
    bool downloadingInstaller_ = false;
};

}  // namespace karvela::updater
