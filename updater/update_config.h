// Where the updater finds its settings and the releases: the settings file
// info.ini in the installation directory (the main program's rule: $KARVELA_HOME
// when set, else the program's folder when writable, else $XDG_DATA_HOME/karvela),
// section [Update]: Server= (the update server, default kDefaultServer),
// Offline= (the offline package, default kDefaultOffline), Args= (the
// installer's arguments, none by default).
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace karvela::updater {

inline constexpr const char* kDefaultServer = "https://update.karvela.org";
inline constexpr const char* kDefaultOffline = "https://www.karvela.org/upfile/newver10.exe";

// The release files under the server's "/upfile/".
inline constexpr const char* kVersionFile = "NewVer10.txt";
inline constexpr const char* kNotesFile = "NewVerLogo.txt";
inline constexpr const char* kInstallerFile = "NewVer10.exe";
inline constexpr const char* kSignatureFile = "NewVer10.sig";

// Caps on what the server may send.
inline constexpr qint64 kVersionCap = 64;
inline constexpr qint64 kSignatureCap = 1024;
inline constexpr qint64 kNotesCap = 64 * 1024;
inline constexpr qint64 kInstallerCap = 1024LL * 1024 * 1024;

struct UpdateConfig {
    QString server = kDefaultServer;
    QString offline = kDefaultOffline;
    QStringList installerArgs;

    // The server followed by "/upfile/".
    QUrl base() const;
    QUrl file(const char* name) const { return base().resolved(QUrl(QString::fromLatin1(name))); }
};

// The installation directory of the program in `programDir`, by the rule above.
QString installationHome(const QString& programDir);

// The [Update] settings of info.ini in `home`; defaults for what is missing.
UpdateConfig loadUpdateConfig(const QString& home);

}  // namespace karvela::updater
