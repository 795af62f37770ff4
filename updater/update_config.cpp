/*
 * Resolves the installation directory and reads the [Update] section of its info.ini into an
 * UpdateConfig. Missing or blank values keep the struct's defaults. base() gives the URL that the
 * release file names are resolved against.
 */
#include "updater/update_config.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace karvela::updater {

QUrl UpdateConfig::base() const {
    QString s = server.trimmed();
    while (s.endsWith('/')) s.chop(1);
    return QUrl(s + "/upfile/");
}

QString installationHome(const QString& programDir) {
    const QString env = qEnvironmentVariable("KARVELA_HOME");
    // KARVELA_HOME wins even when it is not writable, and a relative value is made absolute
    // against the current directory.
    if (!env.isEmpty()) return QDir(env).absolutePath();
    if (!programDir.isEmpty() && QFileInfo(programDir).isWritable()) return programDir;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + "/.local/share";
    return data + "/karvela";
}

UpdateConfig loadUpdateConfig(const QString& home) {
    UpdateConfig config;
    const QString ini = QDir(home).filePath("info.ini");
    // Without the file, the defaults are returned and no QSettings object is created.
    if (!QFileInfo::exists(ini)) return config;
    QSettings settings(ini, QSettings::IniFormat);
    settings.beginGroup("Update");
    const QString server = settings.value("Server").toString().trimmed();
    if (!server.isEmpty()) config.server = server;
    const QString offline = settings.value("Offline").toString().trimmed();
    if (!offline.isEmpty()) config.offline = offline;
    // QSettings reads "a b, c" as a list; a plain string is split at blanks.
    const QVariant args = settings.value("Args");
    if (args.typeId() == QMetaType::QStringList)
        config.installerArgs = args.toStringList();
    else
        config.installerArgs = args.toString().split(' ', Qt::SkipEmptyParts);
    settings.endGroup();
    return config;
}

}  // namespace karvela::updater
