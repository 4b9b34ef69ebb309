/*
 * Signs claims as HS256 tokens with the one secret given at construction. It also verifies tokens
 * made the same way before handing back their claims.
 */
#include "devbackend/src/jwt.h"

#include "devbackend/src/crypto.h"

namespace orvo::devbackend {

namespace {
// Fixed text so that the same claims always give the same token (the default anonymous key is a build setting).
const std::string kHeader = R"({"alg":"HS256","typ":"JWT"})";
} // namespace

Jwt::Jwt(std::string secret) : secret_(std::move(secret)) {}

std::string Jwt::sign(const nlohmann::json &claims) const
{
    const std::string signingInput = crypto::base64UrlEncode(kHeader) + "." + crypto::base64UrlEncode(claims.dump());
    // The HMAC covers the exact base64url text of the header and payload, which is why verify
    // re-signs the token's own first two parts.
    return signingInput + "." + crypto::base64UrlEncode(crypto::hmacSha256(secret_, signingInput));
}

Jwt::Verified Jwt::verify(const std::string &token, long long now) const
{
    Verified result;
    const auto firstDot = token.find('.');
    const auto secondDot = firstDot == std::string::npos ? std::string::npos : token.find('.', firstDot + 1);
    // Exactly two dots are required, so "a.b" and "a.b.c.d" are both malformed.
    if (secondDot == std::string::npos || token.find('.', secondDot + 1) != std::string::npos)
        return result;
    const std::string signingInput = token.substr(0, secondDot);
    const auto signature = crypto::base64UrlDecode(token.substr(secondDot + 1));
    const auto header = crypto::base64UrlDecode(token.substr(0, firstDot));
    const auto payload = crypto::base64UrlDecode(token.substr(firstDot + 1, secondDot - firstDot - 1));
    if (!signature || !header || !payload)
        return result;
    const auto headerJson = nlohmann::json::parse(*header, nullptr, false);
    // The algorithm is checked before the signature, so a token naming another algorithm is
    // malformed, never badSignature.
    if (!headerJson.is_object() || !headerJson.contains("alg") || headerJson["alg"] != "HS256")
        return result;
    if (!crypto::constantTimeEquals(*signature, crypto::hmacSha256(secret_, signingInput))) {
        result.failure = Failure::badSignature;
        return result;
    }
    // The payload is parsed only after the signature matches.
    auto claims = nlohmann::json::parse(*payload, nullptr, false);
    if (!claims.is_object())
        return result;
    const auto exp = claims.find("exp");
    if (exp == claims.end() || !exp->is_number()) // tokens without an expiry are not ours
        return result;
    // Expiry is exclusive: a token with exp 1000 checked at now 1000 is already expired.
    if (exp->get<double>() <= double(now)) {
        result.failure = Failure::expired;
        return result;
    }
    result.claims = std::move(claims);
    return result;
}

} // namespace orvo::devbackend
