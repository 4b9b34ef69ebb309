#pragma once
// HS256 JSON Web Tokens: the anonymous key and the users' access tokens.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace orvo::devbackend {

class Jwt
{
public:
    explicit Jwt(std::string secret);

    std::string sign(const nlohmann::json &claims) const;

    enum class Failure { malformed, badSignature, expired };
    struct Verified
    {
        std::optional<nlohmann::json> claims;
        Failure failure = Failure::malformed;
    };
    // Checks the header, the signature and "exp" against `now` (unix seconds).
    Verified verify(const std::string &token, long long now) const;

private:
    std::string secret_;
};

} // namespace orvo::devbackend
