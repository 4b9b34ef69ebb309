#pragma once
// The authentication service under /auth/v1: accounts, sessions, rotating refresh tokens and e-mail codes.

#include "devbackend/src/attempt_limiter.h"
#include "devbackend/src/context.h"

#include <optional>
#include <string>
#include <vector>

namespace orvo::devbackend {

class Mailbox;

class AuthService
{
public:
    AuthService(Context &ctx, Mailbox &mailbox);

    // Answers true when it handled the request (any path under /auth/v1).
    bool handle(const httplib::Request &req, httplib::Response &res);

    struct NewUser
    {
        std::string id;
        std::string error; // set when the account could not be created
    };
    // Accounts are made by seeds, the command line and the dev endpoint; without a password, code sign-in only.
    NewUser createUser(const std::string &email, const std::optional<std::string> &password);
    void deleteUser(const std::string &userId);

    static bool isValidEmail(const std::string &email);
    static std::string normalizeEmail(const std::string &email);

private:
    void token(const httplib::Request &req, httplib::Response &res);
    void passwordGrant(const httplib::Request &req, const json &body, httplib::Response &res);
    void refreshGrant(const json &body, httplib::Response &res);
    void pkceGrant(const json &body, httplib::Response &res);
    void otp(const httplib::Request &req, httplib::Response &res);
    void verify(const httplib::Request &req, httplib::Response &res);
    void getUser(const httplib::Request &req, httplib::Response &res);
    void updateUser(const httplib::Request &req, httplib::Response &res);
    void logout(const httplib::Request &req, httplib::Response &res);

    // The signed-in caller of /user and /logout, or an error written to `res`.
    std::optional<Caller> requireUser(const httplib::Request &req, httplib::Response &res);
    json issueSession(const std::string &userId, const std::string &method);
    json sessionJson(const std::string &userId, const std::string &sessionId, const std::string &refreshToken,
                     const std::string &method);
    json userJson(const std::string &userId);
    std::string secretDigest(const std::string &value) const;
    // The limiter keys of one attempt: who sends it and which account it is for.
    static std::vector<std::string> attemptKeys(const httplib::Request &req, const std::string &email);
    // false (and a 429 written) while the sender or the account is over its limit.
    bool mayAttempt(const std::vector<std::string> &keys, httplib::Response &res);

    Context &ctx_;
    Mailbox &mailbox_;
    AttemptLimiter attempts_;
};

void sendAuthError(httplib::Response &res, int status, const std::string &code, const std::string &message);

} // namespace orvo::devbackend
