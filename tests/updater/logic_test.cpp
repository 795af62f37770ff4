// The updater's logic without a network: version texts and their order, the
// version marker read from a file's bytes, the release signature (also as
// tools/sign-release makes it) and the settings.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sodium.h>

#include "updater/release_signature.h"
#include "updater/update_config.h"
#include "updater/version_text.h"

using namespace karvela::updater;

namespace {

// Builds a marker as it sits in a file: the prefix, the version text and a closing NUL. marker("")
// gives just the prefix and the NUL, a form the scan must reject.
QByteArray marker(const QByteArray& version) { return QByteArray(KARVELA_VERSION_MARKER_PREFIX) + version + '\0'; }

// Ed25519 key pair made fresh by libsodium for each use. sign returns the detached signature in
// base64, the form verifyRelease is given. initTestCase has already run sodium_init before any
// slot makes one.
struct KeyPair {
    PublicKey pub{};
    // Zero-filled here; crypto_sign_keypair fills it in the constructor.
    unsigned char secret[crypto_sign_SECRETKEYBYTES]{};
    KeyPair() { crypto_sign_keypair(pub.data(), secret); }
    QByteArray sign(const QByteArray& message) const {
        unsigned char sig[crypto_sign_BYTES];
        // Passing nullptr for the length output is allowed, since a detached signature is always
        // crypto_sign_BYTES long.
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<unsigned long long>(message.size()), secret);
        return QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64();
    }
};

// Two 128-character texts that differ only in their last character, so a signature over one must
// fail for the other. 128 is the length of a hex SHA-512 digest, the form signReleaseTool
// computes.
const QByteArray kHashA = QByteArray(128, 'a');
const QByteArray kHashB = QByteArray(127, 'a') + 'b';

}  // namespace

class UpdaterLogicTest : public QObject {
    Q_OBJECT
private slots:
    // sodium_init returns 0 on the first call and 1 if already done, so >= 0 accepts both; a
    // negative value would make every signature row meaningless.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    // order is -1, 0 or 1 for a against b; compare also checks the rows with the operands swapped,
    // so each row tests both directions.
    void compare_data() {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("equal") << QByteArray("13.9.0.8") << QByteArray("13.9.0.8") << 0;
        QTest::newRow("older build") << QByteArray("13.9.0.7") << QByteArray("13.9.0.8") << -1;
        QTest::newRow("newer minor") << QByteArray("13.10.0.0") << QByteArray("13.9.0.8") << 1;
        // Removing the dots would read 138999 > 13908: numbers per component do not.
        QTest::newRow("more digits is not newer") << QByteArray("13.8.9.99") << QByteArray("13.9.0.8") << -1;
        // An extra nonzero fifth component makes a version newer than the same four without it.
        QTest::newRow("five components") << QByteArray("13.9.0.8.1") << QByteArray("13.9.0.8") << 1;
        // A missing component counts as 0, so a trailing ".0" changes nothing.
        QTest::newRow("missing counts 0") << QByteArray("13.9.0.8.0") << QByteArray("13.9.0.8") << 0;
        // Comparison goes component by component from the left, so 14 beats 13 before the shorter
        // length matters.
        QTest::newRow("shorter and newer") << QByteArray("14") << QByteArray("13.99.99.99") << 1;
        // Components compare as numbers, not text: "09" reads as 9.
        QTest::newRow("leading zeros") << QByteArray("13.09.0.8") << QByteArray("13.9.0.8") << 0;
        // 4294967296 is one more than the largest 32-bit unsigned value; a component kept in 32
        // bits would wrap to 0 and order this row the wrong way.
        QTest::newRow("big component") << QByteArray("1.4294967296") << QByteArray("1.4294967295") << 1;
    }
    void compare() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, order);
        // Both texts must parse first; if either fails, QVERIFY ends the row, so compareVersions
        // only ever sees parsed versions.
        const auto va = parseVersion(a), vb = parseVersion(b);
        QVERIFY(va && vb);
        QCOMPARE(compareVersions(*va, *vb), order);
        // Swapping the operands must negate the result; for equal rows this checks that 0 comes
        // back both ways.
        QCOMPARE(compareVersions(*vb, *va), -order);
    }

    // components is checked only where valid is true; the invalid rows carry 0 there.
    void parse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("components");
        QTest::newRow("plain") << QByteArray("13.9.0.8") << true << 4;
        // Exactly one trailing line end, "\n" or "\r\n", is accepted. Two line ends, or a lone
        // "\r", make the text invalid.
        QTest::newRow("line end") << QByteArray("13.9.0.8\n") << true << 4;
        QTest::newRow("crlf") << QByteArray("13.9.0.8\r\n") << true << 4;
        QTest::newRow("one number") << QByteArray("14") << true << 1;
        QTest::newRow("two line ends") << QByteArray("13.9.0.8\n\n") << false << 0;
        QTest::newRow("carriage return only") << QByteArray("13.9.0.8\r") << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("only a line end") << QByteArray("\n") << false << 0;
        QTest::newRow("double dot") << QByteArray("13..9") << false << 0;
        QTest::newRow("leading dot") << QByteArray(".13.9") << false << 0;
        QTest::newRow("trailing dot") << QByteArray("13.9.") << false << 0;
        QTest::newRow("blank") << QByteArray(" 13.9") << false << 0;
        QTest::newRow("sign") << QByteArray("13.-9") << false << 0;
        QTest::newRow("letters") << QByteArray("13.9.0.8b") << false << 0;
        // An error page served instead of the version file must not parse as a version.
        QTest::newRow("an error page") << QByteArray("<html>404</html>") << false << 0;
        // The accepted limit for a component lies between 4294967296, which compare_data parses,
        // and this 19-digit value, which is refused.
        QTest::newRow("overflowing component") << QByteArray("1.1234567890123456789") << false << 0;
    }
    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(int, components);
        const auto v = parseVersion(text);
        QCOMPARE(v.has_value(), valid);
        if (valid) QCOMPARE(int(v->size()), components);
    }

    // An empty expected QString means no marker is found.
    void markerScan_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        const QByteArray filler(3000, '\x7f');
        QTest::newRow("at the start") << marker("13.9.0.8") + filler << "13.9.0.8";
        QTest::newRow("in the middle") << filler + marker("14.0.1.2") + filler << "14.0.1.2";
        // The marker's NUL is the last byte of the file.
        QTest::newRow("at the very end") << filler + marker("2.1") << "2.1";
        // The scanner reads 1 MiB blocks: a marker across the border is found whole.
        QTest::newRow("across a block border")
            << QByteArray((1 << 20) - 10, '\0') + marker("13.9.0.8") + filler << "13.9.0.8";
        QTest::newRow("no marker") << filler << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
        // The updater holds the prefix itself, followed by a NUL: that is no marker.
        QTest::newRow("bare prefix") << filler + marker("") + filler << QString();
        // The version is followed by 'x' instead of a NUL, so this is not a marker.
        QTest::newRow("not ended by NUL") << QByteArray(KARVELA_VERSION_MARKER_PREFIX "13.9.0.8x") << QString();
        // The file ends before the NUL that would close the marker.
        QTest::newRow("cut off at the end") << filler + QByteArray(KARVELA_VERSION_MARKER_PREFIX "13.9") << QString();
        // An invalid marker does not stop the scan; the next valid one is returned.
        QTest::newRow("bad text, then a good marker")
            << marker("13..9") + filler + marker("13.9.0.8") << "13.9.0.8";
    }
    // readVersionMarker is given a path, so each row's bytes are first written to a file named
    // karvela in a temporary folder, which is removed when dir leaves scope.
    void markerScan() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("karvela");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QCOMPARE(readVersionMarker(path), expected);
    }

    void markerOfTheBuiltPrograms() {
        // KARVELA_PROGRAM_PATH and KARVELA_VERSION_TEXT come from the build, so this checks that
        // the real program carries exactly the version it was built with.
        QCOMPARE(readVersionMarker(KARVELA_PROGRAM_PATH), QString(KARVELA_VERSION_TEXT));
        // update holds only the prefix: it never passes for the main program.
        QVERIFY(QFile::exists(KARVELA_UPDATE_PATH));
        QCOMPARE(readVersionMarker(KARVELA_UPDATE_PATH), QString());
        // A file that cannot be opened gives the same empty result as a file with no marker.
        QCOMPARE(readVersionMarker("/nonexistent/karvela"), QString());
    }

    void signature_data() {
        QTest::addColumn<QByteArray>("signedText");
        QTest::addColumn<QByteArray>("signedHash");
        QTest::addColumn<bool>("otherKey");
        QTest::addColumn<QByteArray>("mangle");  // replaces the signature when not empty
        QTest::addColumn<bool>("valid");
        QTest::newRow("good") << QByteArray("13.9.0.9") << kHashA << false << QByteArray() << true;
        QTest::newRow("another version text") << QByteArray("13.9.0.1") << kHashA << false << QByteArray() << false;
        QTest::newRow("text with a line end") << QByteArray("13.9.0.9\n") << kHashA << false << QByteArray() << false;
        QTest::newRow("swapped installer") << QByteArray("13.9.0.9") << kHashB << false << QByteArray() << false;
        QTest::newRow("another key") << QByteArray("13.9.0.9") << kHashA << true << QByteArray() << false;
        // 64 bytes decode to the right length, but they are not a signature under the key.
        QTest::newRow("forged") << QByteArray("13.9.0.9") << kHashA << false << QByteArray(64, 'x').toBase64()
                                << false;
        // '%' is not in the base64 alphabet.
        QTest::newRow("not base64") << QByteArray("13.9.0.9") << kHashA << false << QByteArray("%%%%") << false;
        // "AAAA" decodes to only 3 bytes, far short of the 64 a signature needs.
        QTest::newRow("too short") << QByteArray("13.9.0.9") << kHashA << false << QByteArray("AAAA") << false;
        // A single space, because an empty mangle means the real signature is kept.
        QTest::newRow("empty") << QByteArray("13.9.0.9") << kHashA << false << QByteArray(" ") << false;
    }
    void signature() {
        QFETCH(QByteArray, signedText);
        QFETCH(QByteArray, signedHash);
        QFETCH(bool, otherKey);
        QFETCH(QByteArray, mangle);
        QFETCH(bool, valid);
        // Verification below always uses release.pub, so stranger's signatures must fail.
        const KeyPair release, stranger;
        // The signature covers signedMessage over the row's text and hash. Only the good row
        // matches the version and hash given to verifyRelease. That row passes with "\n" appended
        // to the signature, so one trailing line end on a .sig body is accepted.
        QByteArray sig = (otherKey ? stranger : release).sign(signedMessage(signedText, signedHash));
        // A non-empty mangle replaces the signature.
        if (!mangle.isEmpty()) sig = mangle;
        // What the server sends: the version "13.9.0.9", an installer hashing to kHashA.
        QCOMPARE(verifyRelease(release.pub, "13.9.0.9", kHashA, sig + "\n"), valid);
    }

    // tools/sign-release (openssl) and the updater (libsodium) agree on the
    // key, the message and the signature.
    void signReleaseTool() {
        QTemporaryDir dir;
        // KARVELA_SOURCE_DIR comes from the build, so the script is run straight from the source
        // tree.
        const QString tool = QStringLiteral(KARVELA_SOURCE_DIR) + "/tools/sign-release";
        QProcess make;
        make.start(tool, {"--new-key", dir.filePath("secret.pem")});
        // waitForFinished returns false after 20 s, which fails the test rather than hanging it.
        QVERIFY(make.waitForFinished(20000));
        QCOMPARE(make.exitCode(), 0);
        // The new secret key file must be readable by its owner and not by others.
        QVERIFY(QFileInfo(dir.filePath("secret.pem")).permissions().testFlag(QFile::ReadOwner));
        QVERIFY(!QFileInfo(dir.filePath("secret.pem")).permissions().testFlag(QFile::ReadOther));
        PublicKey pub{};
        int n = 0;
        const QString printed = QString::fromLatin1(make.readAllStandardOutput());
        // The tool prints the public key as "0x.." byte pairs. The loop takes the first 32 in
        // order into pub, and n counts them, so output with fewer than 32 bytes fails the
        // QCOMPARE.
        QRegularExpressionMatchIterator it = QRegularExpression("0x([0-9a-f]{2})").globalMatch(printed);
        while (it.hasNext() && n < 32) pub[n++] = static_cast<unsigned char>(it.next().captured(1).toUInt(nullptr, 16));
        QCOMPARE(n, 32);

        const QString installer = dir.filePath("installer.sh");
        QFile f(installer);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho installed\n");
        f.close();
        QProcess sign;
        sign.start(tool, {"--key", dir.filePath("secret.pem"), "13.9.1.0", installer, dir.filePath("out")});
        QVERIFY(sign.waitForFinished(20000));
        QCOMPARE(sign.exitCode(), 0);
        // With this command the tool writes NewVer10.txt and NewVer10.sig into the given out
        // folder.
        QFile txt(dir.filePath("out/NewVer10.txt")), sig(dir.filePath("out/NewVer10.sig"));
        QVERIFY(txt.open(QIODevice::ReadOnly) && sig.open(QIODevice::ReadOnly));
        const QByteArray text = txt.readAll(), signature = sig.readAll();
        // The version file holds the version exactly, with no line end.
        QCOMPARE(text, QByteArray("13.9.1.0"));
        QFile inst(installer);
        QVERIFY(inst.open(QIODevice::ReadOnly));
        // The hex SHA-512 of the installer's bytes, the same form as kHashA, so verifyRelease here
        // checks the tool's message format as well as its signature.
        const QByteArray hash = QCryptographicHash::hash(inst.readAll(), QCryptographicHash::Sha512).toHex();
        QVERIFY(verifyRelease(pub, text, hash, signature));
        // The same signature must not verify for another version.
        QVERIFY(!verifyRelease(pub, "13.9.1.1", hash, signature));

        // A second --new-key never overwrites the secret key.
        QProcess again;
        again.start(tool, {"--new-key", dir.filePath("secret.pem")});
        QVERIFY(again.waitForFinished(20000));
        QVERIFY(again.exitCode() != 0);
        // A version that is not dot-separated numbers is refused.
        QProcess bad;
        bad.start(tool, {"--key", dir.filePath("secret.pem"), "13.9-beta", installer, dir.filePath("bad")});
        QVERIFY(bad.waitForFinished(20000));
        QVERIFY(bad.exitCode() != 0);
        // Besides failing, the refused run writes no signature.
        QVERIFY(!QFile::exists(dir.filePath("bad/NewVer10.sig")));
    }

    // An empty home with no info.ini must give the built-in settings.
    void defaultsWithoutSettings() {
        QTemporaryDir home;
        const UpdateConfig c = loadUpdateConfig(home.path());
        // The built-in address is checked, never fetched.
        QCOMPARE(c.server, QString(kDefaultServer));
        // Both built-in addresses must use https.
        QCOMPARE(QUrl(c.server).scheme(), QString("https"));
        QCOMPARE(QUrl(c.offline).scheme(), QString("https"));
        // file() puts "/upfile/" and the file name after the server address.
        QCOMPARE(c.file(kVersionFile), QUrl(QString(kDefaultServer) + "/upfile/NewVer10.txt"));
        QVERIFY(c.installerArgs.isEmpty());
    }

    // Each section is written under an [Update] header.
    void settingsFromInfoIni_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("versionUrl");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("server") << QByteArray("Server=http://127.0.0.1:8080\n")
                                << "http://127.0.0.1:8080/upfile/NewVer10.txt" << QStringList();
        // A trailing slash on the server does not double the slash, and the path before /upfile is
        // kept.
        QTest::newRow("trailing slash and a path")
            << QByteArray("Server=https://mirror.example/karvela/\n")
            << "https://mirror.example/karvela/upfile/NewVer10.txt" << QStringList();
        // Args is split at spaces into separate arguments.
        QTest::newRow("arguments") << QByteArray("Args=--quiet --target here\n")
                                   << QString(kDefaultServer) + "/upfile/NewVer10.txt"
                                   << QStringList{"--quiet", "--target", "here"};
        // An empty Server= value falls back to kDefaultServer rather than an empty address.
        QTest::newRow("empty server keeps the default") << QByteArray("Server=\n")
                                                        << QString(kDefaultServer) + "/upfile/NewVer10.txt"
                                                        << QStringList();
    }
    void settingsFromInfoIni() {
        QFETCH(QByteArray, section);
        QFETCH(QString, versionUrl);
        QFETCH(QStringList, args);
        QTemporaryDir home;
        QFile ini(home.filePath("info.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Another section comes before [Update]; the test asserts only the [Update] values.
        ini.write("[Kebiao]\nDataFilePathName=db.dat\n\n[Update]\n" + section);
        ini.close();
        const UpdateConfig c = loadUpdateConfig(home.path());
        QCOMPARE(c.file(kVersionFile).toString(), versionUrl);
        QCOMPARE(c.installerArgs, args);
    }

    void homeFollowsKarvelaHome() {
        QTemporaryDir home, program;
        // KARVELA_HOME, when set, wins over the program folder. The variable is unset again so it
        // does not reach later tests.
        qputenv("KARVELA_HOME", home.path().toUtf8());
        QCOMPARE(installationHome(program.path()), home.path());
        qunsetenv("KARVELA_HOME");
        QCOMPARE(installationHome(program.path()), program.path());
    }
};

// Runs with a QCoreApplication and no widgets.
QTEST_GUILESS_MAIN(UpdaterLogicTest)
#include "logic_test.moc"
