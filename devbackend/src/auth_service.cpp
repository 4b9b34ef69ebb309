/*
 * Serves the /auth/v1 routes of the local auth server, keeping users, sessions, refresh tokens,
 * e-mail codes and PKCE flow states in ctx_.db. handle routes by path and method; token branches
 * by grant_type into the password, refresh and PKCE grants, otp mails a six-digit code and
 * optionally a PKCE link, and verify redeems the code. New sessions come from issueSession, which
 * stores the session and a hashed refresh token and builds the signed reply through sessionJson
 * and userJson. Failed password and code attempts go to attempts_ under an address key and an
 * account key, and read-then-write steps run inside one ctx_.db.transaction.
 */
#include "devbackend/src/auth_service.h"

#include "devbackend/src/crypto.h"
#include "devbackend/src/mailbox.h"
#include "devbackend/src/password_hash.h"

#include <algorithm>
#include <cctype>

namespace orvo::devbackend {

namespace {

const char *const kInvalidCredentials = "Invalid login credentials";
// The single reply for every failed verify, whether the code is wrong, already used, expired, or
// its user is gone.
const char *const kOtpInvalid = "Token has expired or is invalid";

// Answers nullopt for a non-object body, a missing key and a non-string value alike, so "email": 5
// reads as absent; updateUser pairs it with contains to tell absent from mistyped.
std::optional<std::string> textMember(const json &body, const char *key)
{
    if (!body.is_object() || !body.contains(key) || !body[key].is_string())
        return std::nullopt;
    return body[key].get<std::string>();
}

} // namespace

// The error code goes out twice, in the x-error-code header and in the JSON body beside the
// message.
void sendAuthError(httplib::Response &res, int status, const std::string &code, const std::string &message)
{
    res.set_header("x-error-code", code);
    sendJson(res, status, {{"code", code}, {"message", message}});
}

// The limit comes from config; a value of 0 turns the limiter off.
AuthService::AuthService(Context &ctx, Mailbox &mailbox)
    : ctx_(ctx), mailbox_(mailbox), attempts_(ctx.config.failedAttemptsPerMinute)
{
}

std::vector<std::string> AuthService::attemptKeys(const httplib::Request &req, const std::string &email)
{
    return {"address:" + req.remote_addr, "account:" + normalizeEmail(email)};
}

// The refusal writes the whole 429 reply itself, so callers only return; Retry-After is always the
// full 60-second window, not the time until the oldest failure expires.
bool AuthService::mayAttempt(const std::vector<std::string> &keys, httplib::Response &res)
{
    if (attempts_.allows(keys, ctx_.now()))
        return true;
    res.set_header("Retry-After", "60");
    sendAuthError(res, 429, "over_request_rate_limit", "Request rate limit reached");
    return false;
}

bool AuthService::isValidEmail(const std::string &email)
{
    if (email.empty() || email.size() > 254)
        return false;
    const auto at = email.find('@');
    if (at == 0 || at == std::string::npos || email.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    if (dot == std::string::npos || dot == 0 || domain.back() == '.')
        return false;
    return std::none_of(email.begin(), email.end(),
                        [](unsigned char c) { return std::isspace(c) || std::iscntrl(c) || c == ',' || c >= 0x80; });
}

// Lookups, inserts, code digests and limiter keys all use this form, so they agree on one spelling
// of an address.
std::string AuthService::normalizeEmail(const std::string &email)
{
    return lowerAscii(email);
}

std::string AuthService::secretDigest(const std::string &value) const
{
    // Keyed, so the short e-mail codes cannot be recovered from a copied database by trying them all.
    return crypto::base64UrlEncode(crypto::hmacSha256(ctx_.config.jwtSecret, value));
}

// A nullopt password skips the length check and stores a NULL hash, which is how otp signs up
// address-only users; the length is counted in bytes, so a multibyte character counts more than
// once.
AuthService::NewUser AuthService::createUser(const std::string &rawEmail, const std::optional<std::string> &password)
{
    const std::string email = normalizeEmail(rawEmail);
    if (!isValidEmail(email))
        return {{}, "Unable to validate email address: invalid format"};
    if (password && int(password->size()) < ctx_.config.passwordMinLength)
        return {{}, "Password should be at least " + std::to_string(ctx_.config.passwordMinLength) + " characters."};
    // Hashed before the transaction opens, so the hashing work does not run inside it.
    const std::string hash = password ? password_hash::hash(*password) : std::string();
    // The duplicate check and both inserts share one transaction; a non-empty id in the result
    // means success, an empty id comes with the error text.
    return ctx_.db.transaction([&]() -> NewUser {
        if (ctx_.db.queryOne("SELECT id FROM users WHERE email = ?", {email}))
            return {{}, "A user with this email address has already been registered"};
        const std::string id = crypto::randomUuid();
        const std::string now = isoNow();
        // The address counts as confirmed from creation, and the matching profile row starts with
        // threat protection on.
        ctx_.db.execute("INSERT INTO users (id, email, password_hash, email_confirmed_at, created_at, updated_at) "
                        "VALUES (?, ?, ?, ?, ?, ?)",
                        {id, email, password ? SqlValue(hash) : SqlValue(nullptr), now, now, now});
        ctx_.db.execute("INSERT INTO profiles (id, threat_protection_enabled, created_at, updated_at) VALUES (?, 1, ?, ?)",
                        {id, now, now});
        return {id, {}};
    });
}

void AuthService::deleteUser(const std::string &userId)
{
    // Sessions, profile, peers and monitoring rows go with the account (foreign keys cascade).
    ctx_.db.execute("DELETE FROM users WHERE id = ?", {userId});
}

// Returns false only for paths outside the prefix, so other services can take them; /health
// answers before the API key check, and true after a failed key check still means the request is
// handled.
bool AuthService::handle(const httplib::Request &req, httplib::Response &res)
{
    static const std::string prefix = "/auth/v1";
    // A plain prefix test: "/auth/v1x" also matches, leaving path "x", which falls through to the
    // 404 branch.
    if (req.path.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string path = req.path.substr(prefix.size());
    if (path == "/health" && req.method == "GET") {
        sendJson(res, 200, {{"name", "orvo-devbackend-auth"}, {"description", "local stand-in"}});
        return true;
    }
    if (!checkApiKey(ctx_, req, res))
        return true;
    if (path == "/token" && req.method == "POST")
        token(req, res);
    else if (path == "/otp" && req.method == "POST")
        otp(req, res);
    else if (path == "/verify" && req.method == "POST")
        verify(req, res);
    else if (path == "/user" && req.method == "GET")
        getUser(req, res);
    else if (path == "/user" && req.method == "PUT")
        updateUser(req, res);
    else if (path == "/logout" && req.method == "POST")
        logout(req, res);
    else
        sendAuthError(res, 404, "not_found", "Not found");
    return true;
}

void AuthService::token(const httplib::Request &req, httplib::Response &res)
{
    const auto body = parseBody(req);
    if (!body || !body->is_object()) {
        sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON");
        return;
    }
    // grant_type is read from the query string, not from the parsed body.
    const std::string grant = req.get_param_value("grant_type");
    if (grant == "password")
        passwordGrant(req, *body, res);
    else if (grant == "refresh_token")
        refreshGrant(*body, res);
    else if (grant == "pkce")
        pkceGrant(*body, res);
    else
        sendAuthError(res, 400, "unsupported_grant_type", "unsupported_grant_type");
}

// The limiter is consulted before the database lookup, and only a bad credential adds a failure; a
// success does not clear earlier ones.
void AuthService::passwordGrant(const httplib::Request &req, const json &body, httplib::Response &res)
{
    const auto email = textMember(body, "email");
    const auto password = textMember(body, "password");
    if (!email || !password) {
        // A missing password gets this same message as a missing e-mail.
        sendAuthError(res, 400, "validation_failed", "missing email or phone");
        return;
    }
    const auto keys = attemptKeys(req, *email);
    if (!mayAttempt(keys, res))
        return;
    const auto user = ctx_.db.queryOne("SELECT id, password_hash FROM users WHERE email = ?", {normalizeEmail(*email)});
    // Unknown address, no password set and a wrong password all answer alike.
    if (!user || user->isNull("password_hash") || !password_hash::verify(*password, user->text("password_hash"))) {
        attempts_.failed(keys, ctx_.now());
        sendAuthError(res, 400, "invalid_credentials", kInvalidCredentials);
        return;
    }
    sendJson(res, 200, issueSession(user->text("id"), "password"));
}

// Rotates the refresh token: the presented one is marked used and a fresh one joins the same
// session, so presenting an old token again answers refresh_token_already_used. The session keeps
// its original sign-in method, and no attempt limiting applies here.
void AuthService::refreshGrant(const json &body, httplib::Response &res)
{
    const auto refreshToken = textMember(body, "refresh_token");
    if (!refreshToken || refreshToken->empty()) {
        sendAuthError(res, 400, "validation_failed", "Refresh Token is missing");
        return;
    }
    // Carries the result out of the transaction lambda, so the reply is written only after the
    // transaction ends.
    struct Outcome
    {
        int status;
        std::string code, message;
        json session;
    };
    const Outcome outcome = ctx_.db.transaction([&]() -> Outcome {
        const auto token = ctx_.db.queryOne("SELECT session_id, used FROM refresh_tokens WHERE token_hash = ?",
                                            {crypto::sha256Hex(*refreshToken)});
        if (!token)
            return {400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found", {}};
        if (token->integer("used") != 0)
            return {400, "refresh_token_already_used", "Invalid Refresh Token: Already Used", {}};
        const auto session =
            ctx_.db.queryOne("SELECT id, user_id, method FROM sessions WHERE id = ?", {token->text("session_id")});
        if (!session)
            return {400, "session_not_found", "Invalid Refresh Token: Session not found", {}};
        // Tokens are stored only as SHA-256 hex, so the presented token is hashed again to find
        // its row.
        ctx_.db.execute("UPDATE refresh_tokens SET used = 1 WHERE token_hash = ?", {crypto::sha256Hex(*refreshToken)});
        const std::string next = crypto::randomToken();
        ctx_.db.execute("INSERT INTO refresh_tokens (token_hash, session_id, created_at) VALUES (?, ?, ?)",
                        {crypto::sha256Hex(next), session->text("id"), ctx_.now()});
        return {200, {}, {}, sessionJson(session->text("user_id"), session->text("id"), next, session->text("method"))};
    });
    if (outcome.status != 200)
        sendAuthError(res, outcome.status, outcome.code, outcome.message);
    else
        sendJson(res, 200, outcome.session);
}

// The auth code is found by its keyed digest and must be unused and unexpired; the challenge is
// the unpadded base64url SHA-256 of the verifier and is compared in constant time.
void AuthService::pkceGrant(const json &body, httplib::Response &res)
{
    const auto authCode = textMember(body, "auth_code");
    const auto verifier = textMember(body, "code_verifier");
    if (!authCode || !verifier || authCode->empty() || verifier->empty()) {
        sendAuthError(res, 400, "validation_failed", "invalid request: both auth code and code verifier should be non-empty");
        return;
    }
    struct Outcome
    {
        int status;
        std::string code, message, userId;
    };
    const Outcome outcome = ctx_.db.transaction([&]() -> Outcome {
        const std::string flowHash = secretDigest("flow:" + *authCode);
        const auto flow = ctx_.db.queryOne(
            "SELECT user_id, code_challenge FROM flow_states WHERE auth_code_hash = ? AND used = 0 AND expires_at > ?",
            {flowHash, ctx_.now()});
        if (!flow)
            return {404, "flow_state_not_found", "invalid flow state, no valid flow state found", {}};
        const std::string challenge = crypto::base64UrlEncode(crypto::sha256(*verifier));
        if (!crypto::constantTimeEquals(challenge, flow->text("code_challenge")))
            return {400, "bad_code_verifier", "code challenge does not match previously saved code verifier", {}};
        ctx_.db.execute("UPDATE flow_states SET used = 1 WHERE auth_code_hash = ?", {flowHash});
        // Consuming the flow also consumes the e-mail code sent with it, so a sign-in cannot be
        // completed once by link and again by code.
        ctx_.db.execute("UPDATE email_codes SET used = 1 WHERE flow_hash = ?", {flowHash});
        return {200, {}, {}, flow->text("user_id")};
    });
    if (outcome.status != 200)
        sendAuthError(res, outcome.status, outcome.code, outcome.message);
    else
        sendJson(res, 200, issueSession(outcome.userId, "otp"));
}

// Signs up an unknown address when allowed, refuses a resend inside emailCodeInterval, then stores
// a fresh code digest and mails the code in plain text.
void AuthService::otp(const httplib::Request &req, httplib::Response &res)
{
    const auto body = parseBody(req);
    if (!body || !body->is_object()) {
        sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON");
        return;
    }
    const auto rawEmail = textMember(*body, "email");
    if (!rawEmail || !isValidEmail(*rawEmail)) {
        sendAuthError(res, 400, "validation_failed", "Unable to validate email address: invalid format");
        return;
    }
    const std::string email = normalizeEmail(*rawEmail);
    // Only an absent member or a JSON true allows sign-up; a string "true" or any other value
    // turns it off.
    const bool mayCreate = !body->contains("create_user") || (*body)["create_user"] == true;
    const auto challenge = textMember(*body, "code_challenge");
    const std::string method = lowerAscii(textMember(*body, "code_challenge_method").value_or(""));
    // The method is compared after lowering, so "S256" passes; 43 is the unpadded base64url length
    // of a 32-byte SHA-256 digest.
    if (challenge && (method != "s256" || challenge->size() != 43
                      || !crypto::base64UrlDecode(*challenge))) {
        sendAuthError(res, 400, "validation_failed", "Invalid code challenge or code challenge method");
        return;
    }

    // Sign-up runs in createUser's own transaction, before and apart from the code transaction
    // below.
    if (!ctx_.db.queryOne("SELECT id FROM users WHERE email = ?", {email})) {
        if (!mayCreate) {
            sendAuthError(res, 422, "otp_disabled", "Signups not allowed for otp");
            return;
        }
        const NewUser created = createUser(email, std::nullopt);
        if (created.id.empty()) {
            sendAuthError(res, 422, "signup_failed", created.error);
            return;
        }
    }

    struct Outcome
    {
        bool limited = false;
        long long wait = 0;
        std::string code, link;
    };
    const Outcome outcome = ctx_.db.transaction([&]() -> Outcome {
        const long long now = ctx_.now();
        const auto last = ctx_.db.queryOne("SELECT MAX(sent_at) AS sent_at FROM email_codes WHERE email = ?", {email});
        // Measured from the newest code sent to the address: with an interval of 60, a code at 100
        // and now 130, the caller is told to wait 30 seconds, and nothing is generated or stored.
        if (last && !last->isNull("sent_at") && now - last->integer("sent_at") < ctx_.config.emailCodeInterval)
            return {true, ctx_.config.emailCodeInterval - (now - last->integer("sent_at")), {}, {}};
        const auto user = ctx_.db.queryOne("SELECT id FROM users WHERE email = ?", {email});
        Outcome sent;
        sent.code = crypto::randomDigits(6);
        std::optional<std::string> flowHash;
        // The link carries a random auth code whose keyed digest is the only stored form; the flow
        // expires together with the e-mailed code.
        if (challenge) {
            const std::string authCode = crypto::randomUuid();
            flowHash = secretDigest("flow:" + authCode);
            ctx_.db.execute("INSERT INTO flow_states (auth_code_hash, user_id, code_challenge, expires_at) VALUES (?, ?, ?, ?)",
                            {*flowHash, user->text("id"), *challenge, now + ctx_.config.emailCodeTtl});
            sent.link = ctx_.config.linkBase + "?code=" + authCode;
        }
        // Only the newest code counts.
        ctx_.db.execute("UPDATE email_codes SET used = 1 WHERE email = ? AND used = 0", {email});
        // The code digest binds the address, so the same six digits sent to another address never
        // match this row.
        ctx_.db.execute("INSERT INTO email_codes (email, code_hash, sent_at, expires_at, flow_hash) VALUES (?, ?, ?, ?, ?)",
                        {email, secretDigest("code:" + email + ":" + sent.code), now, now + ctx_.config.emailCodeTtl,
                         flowHash ? SqlValue(*flowHash) : SqlValue(nullptr)});
        return sent;
    });
    if (outcome.limited) {
        sendAuthError(res, 429, "over_email_send_rate_limit",
                      "For security purposes, you can only request this after " + std::to_string(outcome.wait)
                          + " seconds.");
        return;
    }
    // Whole minutes rounded down but never below one: a TTL of 90 or of 30 seconds both read "1
    // minute".
    const long long minutes = std::max<long long>(1, ctx_.config.emailCodeTtl / 60);
    std::string text = "Your Orvo sign-in code is " + outcome.code + ". It expires in " + std::to_string(minutes)
                       + (minutes == 1 ? " minute." : " minutes.");
    if (!outcome.link.empty())
        text += " Or open this link on this device: " + outcome.link;
    // Mail goes out only after the transaction has returned, with the code and link also passed
    // separately from the text.
    mailbox_.send(email, "Your Orvo sign-in code", text, outcome.code,
                  outcome.link.empty() ? std::nullopt : std::optional<std::string>(outcome.link));
    // The same empty reply follows whether the address was just created or already existed.
    sendJson(res, 200, json::object());
}

// The three accepted types are all handled alike; the e-mail is normalized but not format-checked,
// since a bad address simply finds no code.
void AuthService::verify(const httplib::Request &req, httplib::Response &res)
{
    const auto body = parseBody(req);
    if (!body || !body->is_object()) {
        sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON");
        return;
    }
    const auto type = textMember(*body, "type");
    const auto email = textMember(*body, "email");
    const auto token = textMember(*body, "token");
    if (!type || (*type != "email" && *type != "magiclink" && *type != "signup")) {
        sendAuthError(res, 400, "validation_failed", "Verify requires a verification type");
        return;
    }
    if (!email || !token) {
        sendAuthError(res, 400, "validation_failed", "Verify requires an email and a token");
        return;
    }
    const std::string address = normalizeEmail(*email);
    const auto keys = attemptKeys(req, address);
    if (!mayAttempt(keys, res))
        return;
    const std::string userId = ctx_.db.transaction([&]() -> std::string {
        // Finds the newest unused, unexpired code matching the digest of the address and token; a
        // wrong token and an expired code both end up as no row.
        const auto code = ctx_.db.queryOne(
            "SELECT id, flow_hash FROM email_codes WHERE email = ? AND code_hash = ? AND used = 0 AND expires_at > ? "
            "ORDER BY id DESC LIMIT 1",
            {address, secretDigest("code:" + address + ":" + *token), ctx_.now()});
        if (!code)
            return {};
        ctx_.db.execute("UPDATE email_codes SET used = 1 WHERE id = ?", {code->integer("id")});
        // Redeeming the code also consumes its PKCE flow, so the link cannot be used afterwards.
        if (!code->isNull("flow_hash"))
            ctx_.db.execute("UPDATE flow_states SET used = 1 WHERE auth_code_hash = ?", {code->text("flow_hash")});
        const auto user = ctx_.db.queryOne("SELECT id FROM users WHERE email = ?", {address});
        if (!user)
            return {};
        // COALESCE keeps the first confirmation time when the address was already confirmed.
        ctx_.db.execute("UPDATE users SET email_confirmed_at = COALESCE(email_confirmed_at, ?) WHERE id = ?",
                        {isoNow(), user->text("id")});
        return user->text("id");
    });
    // An empty id comes from a missing code or a missing user, and either one counts as a failed
    // attempt.
    if (userId.empty()) {
        attempts_.failed(keys, ctx_.now());
        sendAuthError(res, 403, "otp_expired", kOtpInvalid);
        return;
    }
    sendJson(res, 200, issueSession(userId, "otp"));
}

// Writes the error reply itself and returns nullopt, so callers only return; a missing token is
// 401, every other problem 403.
std::optional<Caller> AuthService::requireUser(const httplib::Request &req, httplib::Response &res)
{
    const CallerResult result = resolveCaller(ctx_, req);
    switch (result.problem) {
    case BearerProblem::missing:
        sendAuthError(res, 401, "no_authorization", "This endpoint requires a Bearer token");
        return std::nullopt;
    case BearerProblem::malformed:
        sendAuthError(res, 403, "bad_jwt", "invalid JWT: unable to parse or verify signature");
        return std::nullopt;
    case BearerProblem::expired:
        sendAuthError(res, 403, "bad_jwt", "invalid JWT: unable to parse or verify signature, token is expired");
        return std::nullopt;
    case BearerProblem::sessionEnded:
        // Tells a deleted account from a session that was logged out by checking whether the
        // token's user still exists.
        if (!ctx_.db.queryOne("SELECT 1 FROM users WHERE id = ?", {result.caller->userId}))
            sendAuthError(res, 403, "user_not_found", "User from sub claim in JWT does not exist");
        else
            sendAuthError(res, 403, "session_not_found", "Session from session_id claim in JWT does not exist");
        return std::nullopt;
    case BearerProblem::none:
        break;
    }
    // A token that resolves to something other than a user, even with a valid signature, is
    // refused here.
    if (result.caller->kind != Caller::Kind::user) {
        sendAuthError(res, 403, "bad_jwt", "invalid claim: missing sub claim");
        return std::nullopt;
    }
    return result.caller;
}

void AuthService::getUser(const httplib::Request &req, httplib::Response &res)
{
    const auto caller = requireUser(req, res);
    if (caller)
        sendJson(res, 200, userJson(caller->userId));
}

void AuthService::updateUser(const httplib::Request &req, httplib::Response &res)
{
    const auto caller = requireUser(req, res);
    if (!caller)
        return;
    const auto body = parseBody(req);
    if (!body || !body->is_object()) {
        sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON");
        return;
    }
    const auto email = textMember(*body, "email");
    const auto password = textMember(*body, "password");
    // A member that is present but not text is refused, while one that is left out leaves that
    // field unchanged.
    if ((body->contains("email") && !email) || (body->contains("password") && !password)) {
        sendAuthError(res, 400, "validation_failed", "email and password must be text");
        return;
    }
    if (email && !isValidEmail(*email)) {
        sendAuthError(res, 400, "validation_failed", "Unable to validate email address: invalid format");
        return;
    }
    if (password && int(password->size()) < ctx_.config.passwordMinLength) {
        res.set_header("x-error-code", "weak_password");
        sendJson(res, 422,
                 {{"code", "weak_password"},
                  {"message", "Password should be at least " + std::to_string(ctx_.config.passwordMinLength)
                                  + " characters."},
                  {"weak_password", {{"reasons", {"length"}}}}});
        return;
    }
    const auto current = ctx_.db.queryOne("SELECT password_hash FROM users WHERE id = ?", {caller->userId});
    // Without a stored hash, as for code-only users, any new password is accepted.
    if (password && current && !current->isNull("password_hash")
        && password_hash::verify(*password, current->text("password_hash"))) {
        sendAuthError(res, 422, "same_password", "New password should be different from the old password.");
        return;
    }
    // Hashed outside the transaction, and only when a password was given.
    const std::string newHash = password ? password_hash::hash(*password) : std::string();
    const bool taken = ctx_.db.transaction([&] {
        if (email) {
            const std::string address = normalizeEmail(*email);
            // A taken address returns before the password branch runs, so a request setting both
            // changes neither.
            if (ctx_.db.queryOne("SELECT 1 FROM users WHERE email = ? AND id <> ?", {address, caller->userId}))
                return true;
            // A changed address is marked confirmed at once, with no code sent to it.
            ctx_.db.execute("UPDATE users SET email = ?, email_confirmed_at = ?, updated_at = ? WHERE id = ?",
                            {address, isoNow(), isoNow(), caller->userId});
        }
        if (password)
            ctx_.db.execute("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?",
                            {newHash, isoNow(), caller->userId});
        return false;
    });
    if (taken) {
        sendAuthError(res, 422, "email_exists", "A user with this email address has already been registered");
        return;
    }
    sendJson(res, 200, userJson(caller->userId));
}

void AuthService::logout(const httplib::Request &req, httplib::Response &res)
{
    // The scope is checked before the token, so an unknown scope answers 400 even without
    // authorization.
    const std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
    if (scope != "global" && scope != "local" && scope != "others") {
        sendAuthError(res, 400, "validation_failed", "Unsupported logout scope");
        return;
    }
    const auto caller = requireUser(req, res);
    if (!caller)
        return;
    // local removes only the caller's session, others every session but the caller's, global every
    // session of the user.
    if (scope == "global")
        ctx_.db.execute("DELETE FROM sessions WHERE user_id = ?", {caller->userId});
    else if (scope == "local")
        ctx_.db.execute("DELETE FROM sessions WHERE id = ?", {caller->sessionId});
    else
        ctx_.db.execute("DELETE FROM sessions WHERE user_id = ? AND id <> ?", {caller->userId, caller->sessionId});
    sendEmpty(res, 204);
}

// The refresh token is stored only as SHA-256 hex, so the plain value exists only in this reply;
// the method, "password" or "otp", is kept for later refreshes.
json AuthService::issueSession(const std::string &userId, const std::string &method)
{
    return ctx_.db.transaction([&] {
        const std::string sessionId = crypto::randomUuid();
        const std::string refreshToken = crypto::randomToken();
        ctx_.db.execute("INSERT INTO sessions (id, user_id, method, created_at) VALUES (?, ?, ?, ?)",
                        {sessionId, userId, method, ctx_.now()});
        ctx_.db.execute("INSERT INTO refresh_tokens (token_hash, session_id, created_at) VALUES (?, ?, ?)",
                        {crypto::sha256Hex(refreshToken), sessionId, ctx_.now()});
        ctx_.db.execute("UPDATE users SET last_sign_in_at = ? WHERE id = ?", {isoNow(), userId});
        return sessionJson(userId, sessionId, refreshToken, method);
    });
}

// One now serves iat, the amr timestamp and the expiry: with now 1000 and accessTokenTtl 3600, exp
// and expires_at are 4600 and expires_in is 3600.
json AuthService::sessionJson(const std::string &userId, const std::string &sessionId, const std::string &refreshToken,
                              const std::string &method)
{
    const json user = userJson(userId);
    const long long now = ctx_.now();
    const long long expiresAt = now + ctx_.config.accessTokenTtl;
    const json claims = {{"iss", ctx_.baseUrl + "/auth/v1"},
                         {"sub", userId},
                         {"aud", "authenticated"},
                         {"exp", expiresAt},
                         {"iat", now},
                         {"email", user["email"]},
                         {"phone", ""},
                         {"app_metadata", user["app_metadata"]},
                         {"user_metadata", json::object()},
                         {"role", "authenticated"},
                         {"aal", "aal1"},
                         {"amr", json::array({{{"method", method}, {"timestamp", now}}})},
                         {"session_id", sessionId},
                         {"is_anonymous", false}};
    return {{"access_token", ctx_.jwt.sign(claims)},
            {"token_type", "bearer"},
            {"expires_in", ctx_.config.accessTokenTtl},
            {"expires_at", expiresAt},
            {"refresh_token", refreshToken},
            {"user", user}};
}

// Answers an empty object when the row is gone; NULL columns become JSON null, and confirmed_at
// repeats email_confirmed_at.
json AuthService::userJson(const std::string &userId)
{
    const auto row = ctx_.db.queryOne(
        "SELECT id, email, email_confirmed_at, last_sign_in_at, created_at, updated_at FROM users WHERE id = ?",
        {userId});
    if (!row)
        return json::object();
    auto optionalText = [&](const char *column) { return row->isNull(column) ? json(nullptr) : json(row->text(column)); };
    return {{"id", row->text("id")},
            {"aud", "authenticated"},
            {"role", "authenticated"},
            {"email", row->text("email")},
            {"email_confirmed_at", optionalText("email_confirmed_at")},
            {"phone", ""},
            {"confirmed_at", optionalText("email_confirmed_at")},
            {"last_sign_in_at", optionalText("last_sign_in_at")},
            {"app_metadata", {{"provider", "email"}, {"providers", {"email"}}}},
            {"user_metadata", json::object()},
            {"identities", json::array()},
            {"created_at", row->text("created_at")},
            {"updated_at", row->text("updated_at")},
            {"is_anonymous", false}};
}

} // namespace orvo::devbackend
