// A release on the local server and an installation to update: a program
// folder holding `karvela` (a copy of /bin/sleep carrying a version marker, so
// it can run as a copy to end), a throwaway release key, and under /upfile/
// NewVer10.txt, NewVer10.exe (a script that appends its working folder and
// arguments to started.log) and NewVer10.sig.
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sodium.h>

#include "local_http_server.h"
#include "updater/release_signature.h"
#include "updater/updater.h"
#include "updater/version_text.h"

namespace karvela::testing {

struct ReleaseKey {
    updater::PublicKey pub{};
    unsigned char secret[crypto_sign_SECRETKEYBYTES]{};
    ReleaseKey() {
        if (sodium_init() < 0) qFatal("libsodium");
        crypto_sign_keypair(pub.data(), secret);
    }
    QByteArray sign(const QByteArray& message) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<unsigned long long>(message.size()), secret);
        return QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64();
    }
};

inline QByteArray installerScript(const QByteArray& tag = "release") {
    return "#!/bin/sh\n# " + tag + "\nprintf '%s|%s\\n' \"$(pwd)\" \"$*\" >> \"$(pwd)/started.log\"\n";
}

inline QByteArray sha512Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha512).toHex();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReleaseFixture {
public:
    ReleaseKey key;
    LocalHttpServer server;
    QTemporaryDir root;
    QString programDir;

    // `installed`: the version marker of the installed karvela; empty: no marker.
    explicit ReleaseFixture(const QByteArray& installed = "13.9.0.8") {
        if (!server.start()) qFatal("no local server");
        programDir = root.filePath("program");
        QDir().mkpath(programDir);
        QByteArray program = readFile("/bin/sleep");
        if (!installed.isEmpty()) program += QByteArray(KARVELA_VERSION_MARKER_PREFIX) + installed + '\0';
        writeFile(karvela(), program);
        QFile::setPermissions(karvela(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString karvela() const { return QDir(programDir).filePath("karvela"); }
    QString finalInstaller() const { return QDir(programDir).filePath("NewVer10.exe"); }
    QString startedLog() const { return QDir(programDir).filePath("started.log"); }

    // Publishes a release: `text` as NewVer10.txt, `installer`, and a signature
    // over `signedText` (default: text) and the installer's hash.
    void publish(const QByteArray& text, const QByteArray& installer = installerScript(),
                 const QByteArray& signedText = {}) {
        Route txt;
        txt.body = text;
        server.setRoute("/upfile/NewVer10.txt", txt);
        Route exe;
        exe.body = installer;
        server.setRoute("/upfile/NewVer10.exe", exe);
        Route sig;
        sig.body = key.sign(updater::signedMessage(signedText.isEmpty() ? text : signedText, sha512Hex(installer)));
        server.setRoute("/upfile/NewVer10.sig", sig);
    }

    updater::UpdaterSetup setup(const QStringList& args = {}) const {
        updater::UpdaterSetup s;
        s.programDir = programDir;
        s.config.server = server.origin();
        s.config.installerArgs = args;
        s.cacheDir = root.filePath("cache");
        return s;
    }

    // Files the download left in the program folder besides karvela and started.log.
    QStringList leftovers() const {
        QStringList files = QDir(programDir).entryList(QDir::Files);
        files.removeAll("karvela");
        files.removeAll("started.log");
        return files;
    }

    // Starts the installed karvela as a running copy.
    QProcess* runCopy(QObject* parent) const {
        auto* p = new QProcess(parent);
        p->start(karvela(), {"600"});
        p->waitForStarted();
        return p;
    }
};

}  // namespace karvela::testing
