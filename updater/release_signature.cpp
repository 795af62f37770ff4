/*
 * Builds the exact byte string a release signature covers, and checks a base64 Ed25519 detached
 * signature over it with libsodium. verifyRelease rebuilds the message through signedMessage, so
 * the signer must produce this same layout byte for byte.
 */
#include "updater/release_signature.h"

#include <sodium.h>

namespace karvela::updater {

QByteArray signedMessage(const QByteArray& versionFile, const QByteArray& installerSha512Hex) {
    return QByteArray("KARVELA-UPDATE-1\n") + versionFile + '\n' + installerSha512Hex + '\n';
}

bool verifyRelease(const PublicKey& key, const QByteArray& versionFile, const QByteArray& installerSha512Hex,
                   const QByteArray& signatureFile) {
    // libsodium must be initialised before use, and calling sodium_init again is allowed.
    if (sodium_init() < 0) return false;
    const auto decoded = QByteArray::fromBase64Encoding(signatureFile.trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Invalid base64, or any length other than crypto_sign_BYTES (64), is rejected before
    // verification.
    if (!decoded || decoded.decoded.size() != crypto_sign_BYTES) return false;
    const QByteArray message = signedMessage(versionFile, installerSha512Hex);
    // crypto_sign_verify_detached returns 0 only for a valid signature.
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()), key.data()) == 0;
}

}  // namespace karvela::updater
