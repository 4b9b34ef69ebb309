/*
 * Builds the PKCE pair: newVerifier draws random bytes from OpenSSL and encodes them, and
 * challengeFor hashes a verifier with SHA-256. Both use base64url without padding.
 */
#include "app/backend/client/pkce.h"

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <openssl/rand.h>
#include <stdexcept>

namespace orvo::backend::pkce {

namespace {
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
}

QString newVerifier()
{
    QByteArray bytes(56, Qt::Uninitialized);
    // RAND_bytes returns 1 on success; any other result throws instead of returning the
    // uninitialised buffer.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size())) != 1)
        throw std::runtime_error("no random bytes for the code verifier");
    return QString::fromLatin1(bytes.toBase64(kBase64Url));
}

QString challengeFor(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(kBase64Url));
}

} // namespace orvo::backend::pkce
