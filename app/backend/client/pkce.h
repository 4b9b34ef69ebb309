#pragma once
// Proof key for code exchange: a fresh verifier per one-time-code request and its S256 challenge.

#include <QtCore/QString>

namespace orvo::backend::pkce {

// 56 random bytes, base64url without padding (75 characters).
QString newVerifier();
// base64url(SHA-256(verifier)) without padding (43 characters).
QString challengeFor(const QString &verifier);

} // namespace orvo::backend::pkce
