#pragma once
// What every service of the stand-in shares: settings, the database, the signer and the clock.

#include "devbackend/src/config.h"
#include "devbackend/src/database.h"
#include "devbackend/src/jwt.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>
#include <string>

namespace orvo::devbackend {

using nlohmann::json;

struct Context
{
    explicit Context(Config c);

    Config config;
    Database db;
    Jwt jwt;
    std::string anonKey;
    // Required by the /_dev endpoints: made anew on every start, shown only to whoever started us.
    std::string devToken;
    std::string baseUrl; // filled once the port is known

    long long now() const; // unix seconds, shifted by `clockOffsetSeconds`
    // Set through /_dev/clock: tests move the server's idea of "now" as they move the app's.
    std::atomic<long long> clockOffsetSeconds{0};
};

std::string lowerAscii(std::string text);
std::string isoTime(long long unixSeconds);
std::string isoNow();

void sendJson(httplib::Response &res, int status, const json &body);
void sendEmpty(httplib::Response &res, int status);
// The body as a JSON value, or none when it does not parse.
std::optional<json> parseBody(const httplib::Request &req);

// Who sent a request: the apikey header checked, then the bearer token.
struct Caller
{
    enum class Kind { anon, user, service };
    Kind kind = Kind::anon;
    std::string userId;
    std::string sessionId;
    std::string email;
};

enum class BearerProblem { none, missing, malformed, expired, sessionEnded };

struct CallerResult
{
    // Usable only when `problem` is none.
    std::optional<Caller> caller;
    BearerProblem problem = BearerProblem::none;
};

// false (and a 401 written) when the apikey header is missing or not one of ours.
bool checkApiKey(Context &ctx, const httplib::Request &req, httplib::Response &res);
CallerResult resolveCaller(Context &ctx, const httplib::Request &req);

} // namespace orvo::devbackend
