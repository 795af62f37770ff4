// The release signature: Ed25519 (libsodium) over
//   "KARVELA-UPDATE-1\n" + the exact bytes of NewVer10.txt + "\n"
//   + the hex SHA-512 of the installer + "\n",
// published base64-encoded as NewVer10.sig (tools/sign-release writes it).
#pragma once

#include <QByteArray>
#include <array>

namespace karvela::updater {

using PublicKey = std::array<unsigned char, 32>;

QByteArray signedMessage(const QByteArray& versionFile, const QByteArray& installerSha512Hex);

// True when `signatureFile` (base64, surrounding blanks and line ends allowed)
// is a valid signature by `key` of the message above.
bool verifyRelease(const PublicKey& key, const QByteArray& versionFile, const QByteArray& installerSha512Hex,
                   const QByteArray& signatureFile);

}  // namespace karvela::updater
