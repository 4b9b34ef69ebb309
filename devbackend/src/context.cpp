/*
 * Provides the shared state and request helpers that the services build on. Context opens the
 * database and the signer from the settings and mints the anonymous key. The free functions format
 * times, write JSON answers, parse bodies and identify the caller. checkApiKey checks the apikey
 * header and resolveCaller checks the Authorization header; both verify tokens with the same
 * signer against the shifted clock from now().
 */
#include "devbackend/src/context.h"

#include "devbackend/src/crypto.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

namespace orvo::devbackend {

// db and jwt read config in the initializer list, which works because Context declares config
// before them; the moved-from parameter c is not used again.
Context::Context(Config c) : config(std::move(c)), db(config.databasePath()), jwt(config.jwtSecret)
{
    // Defaults that the config's anon_key object may override; role is reset afterwards, so no
    // config can turn this key into a service_role key.
    json claims = {{"iss", "orvo-devbackend-api"}, {"ref", "localhost"}, {"role", "anon"}, {"iat", 1765000000},
                   {"exp", 2080000000}};
    claims.update(config.anonKeyClaims);
    claims["role"] = "anon";
    anonKey = jwt.sign(claims);
    // A fresh random value on each start, so a dev token from an earlier run never matches.
    devToken = crypto::randomToken();
}

long long Context::now() const
{
    // The offset is loaded atomically because /_dev/clock may change it while requests run; a
    // negative offset moves the clock back.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
               .count()
        + clockOffsetSeconds.load();
}

std::string lowerAscii(std::string text)
{
    // The unsigned char cast keeps bytes above 127 from reaching tolower as negative values, which
    // would be undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string isoTime(long long unixSeconds)
{
    const std::time_t t = std::time_t(unixSeconds);
    std::tm tm{};
    // Converts to UTC with the re-entrant gmtime_r, so concurrent requests do not share one static
    // tm.
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

std::string isoNow()
{
    // Reads the system clock directly, so unlike Context::now it ignores the clock offset.
    const auto now = std::chrono::system_clock::now();
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const long long micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::string text = isoTime(seconds);
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%06lld", micros);
    // Inserted before the trailing Z: "...:05Z" with 123 microseconds becomes "...:05.000123Z".
    text.insert(text.size() - 1, fraction);
    return text;
}

void sendJson(httplib::Response &res, int status, const json &body)
{
    // The dump is compact (-1) and keeps non-ASCII characters as UTF-8 rather than escaping them.
    res.status = status;
    // Echoed request text may hold invalid UTF-8; it must not turn an answer into a failure.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void sendEmpty(httplib::Response &res, int status)
{
    res.status = status;
    // Only the body is cleared; any headers set earlier stay.
    res.body.clear();
}

std::optional<json> parseBody(const httplib::Request &req)
{
    // An empty body does not parse either, so it also yields none.
    auto value = json::parse(req.body, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

namespace {

std::optional<json> claimsOf(Context &ctx, const std::string &token, BearerProblem &problem)
{
    const auto verified = ctx.jwt.verify(token, ctx.now());
    if (!verified.claims) {
        // Only expiry is told apart; every other verification failure counts as malformed.
        problem = verified.failure == Jwt::Failure::expired ? BearerProblem::expired : BearerProblem::malformed;
        return std::nullopt;
    }
    return verified.claims;
}

} // namespace

bool checkApiKey(Context &ctx, const httplib::Request &req, httplib::Response &res)
{
    if (!req.has_header("apikey")) {
        sendJson(res, 401,
                 {{"message", "No API key found in request"},
                  {"hint", "No `apikey` request header or url param was found."}});
        return false;
    }
    BearerProblem problem = BearerProblem::none;
    const auto claims = claimsOf(ctx, req.get_header_value("apikey"), problem);
    // Only the project's own keys: a user's access token is signed alike but is no API key.
    const bool projectKey = claims && claims->contains("role") && (*claims)["role"].is_string()
        && ((*claims)["role"] == "anon" || (*claims)["role"] == "service_role");
    if (!projectKey) {
        sendJson(res, 401, {{"message", "Invalid API key"}, {"hint", "Double check your API key."}});
        return false;
    }
    return true;
}

CallerResult resolveCaller(Context &ctx, const httplib::Request &req)
{
    CallerResult result;
    // The ids stay filled for an ended session, so the auth service can tell which part is gone.
    const std::string header = req.get_header_value("Authorization");
    static const std::string prefix = "Bearer ";
    // Requires the exact capitalised prefix and at least one character after it; "bearer x" and a
    // bare "Bearer " both count as missing.
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) {
        result.problem = BearerProblem::missing;
        return result;
    }
    const auto claims = claimsOf(ctx, header.substr(prefix.size()), result.problem);
    if (!claims)
        return result;
    auto text = [&](const char *key) {
        return claims->contains(key) && (*claims)[key].is_string() ? (*claims)[key].get<std::string>() : std::string();
    };
    const std::string role = text("role");
    Caller caller;
    // anon and service_role tokens carry no session, so no database lookup is made for them.
    if (role == "anon") {
        caller.kind = Caller::Kind::anon;
    } else if (role == "service_role") {
        caller.kind = Caller::Kind::service;
    } else if (role == "authenticated" && !text("sub").empty() && !text("session_id").empty()) {
        caller.kind = Caller::Kind::user;
        caller.userId = text("sub");
        caller.sessionId = text("session_id");
        caller.email = text("email");
        // A signed token outlives sign-out and account deletion; the session row is the truth.
        if (!ctx.db.queryOne("SELECT 1 FROM sessions WHERE id = ? AND user_id = ?",
                             {caller.sessionId, caller.userId}))
            result.problem = BearerProblem::sessionEnded;
    } else {
        // caller stays empty here, unlike in the sessionEnded case.
        result.problem = BearerProblem::malformed;
        return result;
    }
    result.caller = caller;
    return result;
}

} // namespace orvo::devbackend
