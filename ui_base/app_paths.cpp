/*
 * Resolves the data and help folders from environment variables with fallbacks, recomputing them
 * on every call. home() and inHome() may create folders as a side effect. helpDir() creates
 * nothing.
 */
#include "ui_base/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace karvela::ui_base {

QString AppPaths::home() {
    const QString env = qEnvironmentVariable("KARVELA_HOME");
    if (!env.isEmpty()) {
        // The folder is created before it is resolved; a relative value is taken against the
        // current directory.
        QDir().mkpath(env);
        return QDir(env).absolutePath();
    }
    const QString exeDir = QCoreApplication::applicationDirPath();
    // The program's folder is returned as it is, without creating anything.
    if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable()) return exeDir;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + "/.local/share";
    const QString dir = data + "/karvela";
    QDir().mkpath(dir);
    return dir;
}

QString AppPaths::inHome(const QString& name) { return QDir(home()).filePath(name); }

QString AppPaths::helpDir() {
    const QString chosen = qEnvironmentVariable("KARVELA_HELP_DIR");
    if (!chosen.isEmpty()) return QDir(chosen).absolutePath();
    const QString beside = QCoreApplication::applicationDirPath() + "/help";
    if (QFileInfo::exists(beside + "/index.html")) return beside;
    // KARVELA_SOURCE_DIR is a string macro set at build time, and this path is returned without
    // checking that it exists.
    return QStringLiteral(KARVELA_SOURCE_DIR) + "/docs/help";
}

}  // namespace karvela::ui_base
