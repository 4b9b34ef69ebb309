// The stand-in backend as the app and its tests meet it: a real process over HTTP.

#include "tests/support/dev_backend.h"

#include <orvo/build_settings.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Serializes an object as compact JSON. Every request body in this test is built here, so bodies
// are single-line bytes without indentation.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Encodes with the URL-safe Base64 alphabet and drops the '=' padding. For example, 56 bytes
// become 72 characters for the 18 full triples plus 3 for the two leftover bytes, 75 in all. A
// 32-byte SHA-256 digest becomes 43 characters.
QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

// Qt Test runs the private slots in declaration order against one shared backend process.
// Accounts, sessions, peers and stored rows made by one slot stay visible to the later ones. Slots
// that need isolated settings or a restart start their own DevBackend instead.
class DevBackendProtocolTest : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase and shared by all slots. Each slot that calls addUser uses a
    // fresh address, because a non-empty result is what the test takes to mean the address was
    // still free.
    DevBackend backend;

    // Anonymous headers carry the anon key twice: as apikey and as the bearer token.
    Headers anon() const { return {{"apikey", backend.anonKey().toUtf8()}, {"Authorization", "Bearer " + backend.anonKey().toUtf8()}}; }
    // The apikey stays the anon key while the bearer carries the caller's token. Passing the anon
    // key itself as the token checks that a project key does not count as a signed-in user.
    Headers user(const QString &token) const { return {{"apikey", backend.anonKey().toUtf8()}, {"Authorization", "Bearer " + token.toUtf8()}}; }

    // Password grant. The raw reply is returned so callers can assert on refusals as well as
    // successes.
    DevBackend::Reply signIn(const QString &email, const QString &password) const
    {
        return backend.request("POST", "/auth/v1/token?grant_type=password",
                               json({{"email", email}, {"password", password}}), anon());
    }
    // Any non-200 answer yields an empty object. Lookups such as ["access_token"] then give empty
    // strings, so a failed sign-in shows up in the caller's later comparisons rather than here.
    QJsonObject session(const QString &email, const QString &password) const
    {
        const auto reply = signIn(email, password);
        return reply.status == 200 ? reply.json().toObject() : QJsonObject();
    }
    // Refresh grant. It is always sent with anonymous headers, as the refresh token alone
    // identifies the session.
    DevBackend::Reply refresh(const QString &refreshToken) const
    {
        return backend.request("POST", "/auth/v1/token?grant_type=refresh_token",
                               json({{"refresh_token", refreshToken}}), anon());
    }
    // Function calls always go through user(), so the token argument decides who the backend sees
    // as the caller.
    DevBackend::Reply callFunction(const QString &name, const QJsonObject &body, const QString &token) const
    {
        return backend.request("POST", "/functions/v1/" + name, json(body), user(token));
    }
    // Reads the "code" field of an error body. It gives an empty string when the body is not an
    // object or has no such field, which makes a comparison fail visibly.
    static QString codeOf(const DevBackend::Reply &reply) { return reply.json().toObject().value("code").toString(); }

private slots:
    // Runs before every other slot. If start fails, the error text it filled in becomes the
    // failure message and the whole run stops.
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start(&error), qPrintable(error));
    }

    // The key is compared by shape only: a fixed length and three dot-separated parts.
    void announcesItselfOnLoopback()
    {
        QCOMPARE(backend.baseUrl().host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(backend.anonKey().size(), 208);
        QCOMPARE(backend.anonKey().count('.'), 2);
    }

    // Four rows expect a refusal: a password one character short, an account that has no password
    // (tried with an empty one) and an address with no account. Another row writes the stored
    // address in mixed case and must still succeed, so address matching ignores case.
    void passwordSignIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("seeded demo account") << "demo@orvo.example" << "orvo-demo-password" << 200;
        QTest::newRow("address in another case") << "Demo@Orvo.example" << "orvo-demo-password" << 200;
        QTest::newRow("wrong password") << "demo@orvo.example" << "orvo-demo-passwor" << 400;
        QTest::newRow("account without password") << "code@orvo.example" << "" << 400;
        QTest::newRow("unknown address") << "nobody@orvo.example" << "orvo-demo-password" << 400;
    }

    // Each failing row expects the same code and message, so the reply does not differ between a
    // wrong password, a passwordless account and an unknown address.
    void passwordSignIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, status);
        const auto reply = signIn(email, password);
        QCOMPARE(reply.status, status);
        if (status != 200) {
            QCOMPARE(codeOf(reply), QStringLiteral("invalid_credentials"));
            QCOMPARE(reply.json()["message"].toString(), QStringLiteral("Invalid login credentials"));
            return;
        }
        // The session reports the stored lowercase address even for the mixed-case row. The
        // refresh token is only checked to be at least 12 characters long.
        const QJsonObject s = reply.json().toObject();
        QCOMPARE(s["token_type"].toString(), QStringLiteral("bearer"));
        QCOMPARE(s["expires_in"].toInt(), 3600);
        QVERIFY(s["refresh_token"].toString().size() >= 12);
        QCOMPARE(s["user"]["email"].toString(), QStringLiteral("demo@orvo.example"));
        QCOMPARE(s["user"]["aud"].toString(), QStringLiteral("authenticated"));
        // The new access token must work at once on the user endpoint, and must name the same id
        // as the session's user object.
        const auto me = backend.request("GET", "/auth/v1/user", {}, user(s["access_token"].toString()));
        QCOMPARE(me.status, 200);
        QCOMPARE(me.json()["id"].toString(), s["user"]["id"].toString());
    }

    // Three key checks all expect 401. The first sends no apikey at all. The second replaces the
    // key's last two characters with "AA". The third keeps the key's middle part behind a new
    // first part whose "alg" is a number instead of a string.
    void requestsWithoutAValidKeyAreRefused()
    {
        const auto missing = backend.request("GET", "/rest/v1/profiles", {}, {});
        QCOMPARE(missing.status, 401);
        const auto forged = backend.request("GET", "/rest/v1/profiles", {},
                                            {{"apikey", backend.anonKey().chopped(2).toUtf8() + "AA"}});
        QCOMPARE(forged.status, 401);
        const QByteArray oddHeader = base64Url(R"({"alg":5})").toLatin1() + "." + backend.anonKey().section('.', 1).toLatin1();
        QCOMPARE(backend.request("GET", "/rest/v1/profiles", {}, {{"apikey", oddHeader}}).status, 401);
        // Request text echoed in an error may be invalid UTF-8; the answer stays a clear 400.
        const QString token = session("demo@orvo.example", "orvo-demo-password")["access_token"].toString();
        // %ff%fe decodes to bytes that are not valid UTF-8, used as a column name. The reply must
        // still parse as JSON with the unknown-column code, or codeOf would return an empty
        // string.
        const auto badColumn = backend.request("GET", "/rest/v1/profiles?%ff%fe=eq.1", {}, user(token));
        QCOMPARE(badColumn.status, 400);
        QCOMPARE(codeOf(badColumn), QStringLiteral("42703"));
        // An apikey without any Authorization header reaches the user endpoint as no caller at
        // all. It gets no_authorization rather than an invalid-token error.
        const auto me = backend.request("GET", "/auth/v1/user", {}, {{"apikey", backend.anonKey().toUtf8()}});
        QCOMPARE(me.status, 401);
        QCOMPARE(codeOf(me), QStringLiteral("no_authorization"));
    }

    // Every refresh hands out a new token and burns the old one. Order matters here: the first
    // token is refreshed once successfully before its reuse is tried.
    void refreshTokensRotateAndAreSingleUse()
    {
        const QJsonObject first = session("demo@orvo.example", "orvo-demo-password");
        const auto rotated = refresh(first["refresh_token"].toString());
        QCOMPARE(rotated.status, 200);
        const QString second = rotated.json()["refresh_token"].toString();
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first["refresh_token"].toString());

        // Reusing a burned token gets a distinct code, refresh_token_already_used, that differs
        // from the one for a token never issued.
        const auto reused = refresh(first["refresh_token"].toString());
        QCOMPARE(reused.status, 400);
        QCOMPARE(codeOf(reused), QStringLiteral("refresh_token_already_used"));
        // This also spends the second token, which the slot no longer needs.
        QCOMPARE(refresh(second).status, 200);
        const auto unknown = refresh("not-a-token-we-issued");
        QCOMPARE(unknown.status, 400);
        QCOMPARE(codeOf(unknown), QStringLiteral("refresh_token_not_found"));
    }

    // Three independent sessions of one account. A local logout ends only the calling session,
    // while a global logout ends every session of that account, including ones the caller never
    // used.
    void logoutScopes()
    {
        const QJsonObject a = session("demo@orvo.example", "orvo-demo-password");
        const QJsonObject b = session("demo@orvo.example", "orvo-demo-password");
        const QJsonObject c = session("demo@orvo.example", "orvo-demo-password");

        QCOMPARE(backend.request("POST", "/auth/v1/logout?scope=local", {}, user(a["access_token"].toString())).status, 204);
        // Once its session is gone, a refresh token reports session_not_found, not already_used,
        // even though it was never spent.
        QCOMPARE(codeOf(refresh(a["refresh_token"].toString())), QStringLiteral("session_not_found"));
        QCOMPARE(backend.request("GET", "/auth/v1/user", {}, user(b["access_token"].toString())).status, 200);

        QCOMPARE(backend.request("POST", "/auth/v1/logout?scope=global", {}, user(b["access_token"].toString())).status, 204);
        // Both b (the caller of the global logout) and c must now be dead on all three paths:
        // refresh, the user endpoint (403) and functions (401).
        for (const QJsonObject &ended : {b, c}) {
            QCOMPARE(codeOf(refresh(ended["refresh_token"].toString())), QStringLiteral("session_not_found"));
            const auto me = backend.request("GET", "/auth/v1/user", {}, user(ended["access_token"].toString()));
            QCOMPARE(me.status, 403);
            QCOMPARE(codeOf(me), QStringLiteral("session_not_found"));
            // The signed token is still unexpired, but it no longer opens anything.
            QCOMPARE(callFunction("dwm-list", {{"ack", false}}, ended["access_token"].toString()).status, 401);
        }
    }

    // Sets up a passwordless account, so only the email code can sign it in. create_user is false
    // throughout, so a request can never create the account.
    void emailCodesAreSingleUseAndRateLimited()
    {
        const QString email = "coder@orvo.example";
        QVERIFY(!backend.addUser(email).isEmpty());
        // A successful send answers 200 with an empty object and leaves the code in the backend's
        // mailbox.
        const auto sent = backend.request("POST", "/auth/v1/otp", json({{"email", email}, {"create_user", false}, {"data", QJsonObject()}}), anon());
        QCOMPARE(sent.status, 200);
        QCOMPARE(sent.json().toObject(), QJsonObject());
        // latestCode reads the newest mailed code, which must be exactly six digits.
        const QString code = backend.latestCode(email);
        QVERIFY(QRegularExpression("^\\d{6}$").match(code).hasMatch());

        // A second send straight away falls inside the per-address interval. It gets 429, and the
        // mailbox still holds a single message.
        const auto again = backend.request("POST", "/auth/v1/otp", json({{"email", email}, {"create_user", false}}), anon());
        QCOMPARE(again.status, 429);
        QCOMPARE(codeOf(again), QStringLiteral("over_email_send_rate_limit"));
        QCOMPARE(backend.mailbox(email).size(), 1);

        // Picks a six-digit value that cannot match the real code: 111111 if the code happens to
        // be 000000, otherwise 000000.
        const QString wrong = code == "000000" ? "111111" : "000000";
        const QByteArray verifyWrong = json({{"type", "email"}, {"email", email}, {"token", wrong}});
        // A wrong code reports otp_expired, the same code used for a code that really timed out.
        QCOMPARE(codeOf(backend.request("POST", "/auth/v1/verify", verifyWrong, anon())), QStringLiteral("otp_expired"));
        const QByteArray verify = json({{"type", "email"}, {"email", email}, {"token", code}});
        const auto verified = backend.request("POST", "/auth/v1/verify", verify, anon());
        QCOMPARE(verified.status, 200);
        QCOMPARE(verified.json()["user"]["email"].toString(), email);
        // A correct code works once. Sending it again gives 403 with the generic
        // expired-or-invalid message.
        const auto replayed = backend.request("POST", "/auth/v1/verify", verify, anon());
        QCOMPARE(replayed.status, 403);
        QCOMPARE(replayed.json()["message"].toString(), QStringLiteral("Token has expired or is invalid"));
    }

    // An address without an account gets 422 otp_disabled and no mail is queued.
    void codeForUnknownAddressCreatesNoAccount()
    {
        const QString email = "stranger@orvo.example";
        const auto reply = backend.request("POST", "/auth/v1/otp", json({{"email", email}, {"create_user", false}}), anon());
        QCOMPARE(reply.status, 422);
        QCOMPARE(codeOf(reply), QStringLiteral("otp_disabled"));
        QCOMPARE(reply.json()["message"].toString(), QStringLiteral("Signups not allowed for otp"));
        QVERIFY(backend.mailbox(email).isEmpty());
        // Still free, so no account was made on the way.
        QVERIFY(!backend.addUser(email).isEmpty());
    }

    // Uses a private instance with a 1-second code lifetime and no send interval. That way two
    // sends in a row both succeed and expiry can be reached with a short wait.
    void codesExpireAndOnlyTheNewestCounts()
    {
        DevBackend quick;
        quick.setExtraArguments({"--email-code-ttl", "1", "--email-code-interval", "0"});
        QString error;
        QVERIFY2(quick.start(&error), qPrintable(error));
        // This instance has its own seeded accounts. This is the same address the sign-in table
        // uses as an account with no password.
        const QString email = "code@orvo.example";
        // Only an apikey header is sent here. Nothing in this slot requires a bearer token.
        const Headers key = {{"apikey", quick.anonKey().toUtf8()}};
        const QByteArray ask = json({{"email", email}, {"create_user", false}});
        QCOMPARE(quick.request("POST", "/auth/v1/otp", ask, key).status, 200);
        const QString older = quick.latestCode(email);
        QCOMPARE(quick.request("POST", "/auth/v1/otp", ask, key).status, 200);
        const QString newer = quick.latestCode(email);
        // Codes are random, so the two sends can produce the same six digits. The older code is
        // only tried when it differs, because an equal value is the newest code and could be
        // accepted, consuming it.
        if (older != newer)
            QCOMPARE(quick.request("POST", "/auth/v1/verify", json({{"type", "email"}, {"email", email}, {"token", older}}), key).status, 403);
        // Waits 2.1 s, comfortably past the 1-second lifetime, before trying the newest code.
        QTest::qWait(2100);
        const auto late = quick.request("POST", "/auth/v1/verify", json({{"type", "email"}, {"email", email}, {"token", newer}}), key);
        QCOMPARE(late.status, 403);
        QCOMPARE(codeOf(late), QStringLiteral("otp_expired"));
    }

    // The verifier is 75 characters, from 56 'v' bytes. The challenge is the 43-character
    // base64url of the SHA-256 of the verifier text, and it is sent with the method written in
    // lowercase.
    void pkceExchangeChecksTheVerifier()
    {
        const QString email = "linker@orvo.example";
        QVERIFY(!backend.addUser(email).isEmpty());
        const QString verifier = base64Url(QByteArray(56, 'v'));
        const QString challenge = base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
        const auto sent = backend.request("POST", "/auth/v1/otp",
                                          json({{"email", email}, {"create_user", false}, {"data", QJsonObject()},
                                                {"code_challenge", challenge}, {"code_challenge_method", "s256"}}),
                                          anon());
        QCOMPARE(sent.status, 200);
        // The mailed message carries a link, and the auth code is taken as all text after its
        // "code=".
        const QString link = backend.mailbox(email).last().toObject()["link"].toString();
        const QString authCode = link.mid(link.indexOf("code=") + 5);
        QVERIFY(!authCode.isEmpty());

        auto exchange = [&](const QString &codeVerifier) {
            return backend.request("POST", "/auth/v1/token?grant_type=pkce",
                                   json({{"auth_code", authCode}, {"code_verifier", codeVerifier}}), anon());
        };
        // A wrong verifier is refused without consuming the code, since the correct verifier still
        // succeeds on the next call.
        const auto bad = exchange(base64Url(QByteArray(56, 'w')));
        QCOMPARE(bad.status, 400);
        QCOMPARE(codeOf(bad), QStringLiteral("bad_code_verifier"));
        QCOMPARE(exchange(verifier).status, 200);
        // A successful exchange ends the flow, so repeating it with the right verifier gets 404
        // flow_state_not_found.
        const auto replay = exchange(verifier);
        QCOMPARE(replay.status, 404);
        QCOMPARE(codeOf(replay), QStringLiteral("flow_state_not_found"));
    }

    // Four refused updates are tried with one token, then two accepted ones. The final sign-in
    // with both new values shows the refusals changed nothing, while the accepted changes took
    // effect.
    void userUpdateRefusals()
    {
        const QString email = "updater@orvo.example";
        QVERIFY(!backend.addUser(email, "first-password").isEmpty());
        const QString token = session(email, "first-password")["access_token"].toString();
        // Each case pairs a request body with the expected status and error code.
        struct Case { QJsonObject body; int status; QString code; };
        const QList<Case> cases = {
            {{{"email", "demo@orvo.example"}}, 422, "email_exists"},
            {{{"password", "first-password"}}, 422, "same_password"},
            {{{"password", "abc"}}, 422, "weak_password"},
            {{{"email", "not an address"}}, 400, "validation_failed"},
        };
        for (const Case &c : cases) {
            const auto reply = backend.request("PUT", "/auth/v1/user", json(c.body), user(token));
            QCOMPARE(reply.status, c.status);
            QCOMPARE(codeOf(reply), c.code);
        }
        // The reply to an email change already shows the new address. The later password change
        // uses the same, still valid, token.
        const auto moved = backend.request("PUT", "/auth/v1/user", json({{"email", "moved@orvo.example"}}), user(token));
        QCOMPARE(moved.status, 200);
        QCOMPARE(moved.json()["email"].toString(), QStringLiteral("moved@orvo.example"));
        QCOMPARE(backend.request("PUT", "/auth/v1/user", json({{"password", "second-password"}}), user(token)).status, 200);
        QCOMPARE(signIn("moved@orvo.example", "second-password").status, 200);
    }

    // Two fresh accounts check that profile rows follow their owner. The select helper asks for
    // one column, filters with id=eq.<id> and names the public schema in Accept-Profile.
    void profileRowsBelongToTheirUser()
    {
        QVERIFY(!backend.addUser("alice@orvo.example", "alice-password").isEmpty());
        QVERIFY(!backend.addUser("bob@orvo.example", "bob-password").isEmpty());
        const QJsonObject alice = session("alice@orvo.example", "alice-password");
        const QJsonObject bob = session("bob@orvo.example", "bob-password");
        const QString aliceId = alice["user"]["id"].toString();
        const QString bobId = bob["user"]["id"].toString();
        const QString aliceToken = alice["access_token"].toString();
        const QString bobToken = bob["access_token"].toString();
        auto select = [&](const QString &id, const QString &token) {
            return backend.request("GET", "/rest/v1/profiles?select=threat_protection_enabled&id=eq." + id, {},
                                   user(token) << std::pair<QByteArray, QByteArray>("Accept-Profile", "public"));
        };
        // A user sees their own row, with threat protection on by default. Asking for another
        // user's id gives an empty array, not an error.
        QCOMPARE(select(aliceId, aliceToken).json().toArray(), QJsonArray({QJsonObject{{"threat_protection_enabled", true}}}));
        QCOMPARE(select(bobId, aliceToken).json().toArray(), QJsonArray());

        const QByteArray off = json({{"threat_protection_enabled", false}});
        // Patching another user's row still answers 204, but the owner reads it back unchanged.
        // Patching one's own row does take effect.
        QCOMPARE(backend.request("PATCH", "/rest/v1/profiles?id=eq." + bobId, off, user(aliceToken)).status, 204);
        QCOMPARE(select(bobId, bobToken).json()[0]["threat_protection_enabled"].toBool(), true);
        QCOMPARE(backend.request("PATCH", "/rest/v1/profiles?id=eq." + aliceId, off, user(aliceToken)).status, 204);
        QCOMPARE(select(aliceId, aliceToken).json()[0]["threat_protection_enabled"].toBool(), false);

        // The anon key alone cannot read profiles: 401 with code 42501.
        const auto anonymous = backend.request("GET", "/rest/v1/profiles?id=eq." + aliceId, {}, anon());
        QCOMPARE(anonymous.status, 401);
        QCOMPARE(codeOf(anonymous), QStringLiteral("42501"));
        // A string for a boolean column is refused with 400, and the stored false is kept.
        const auto wrongType = backend.request("PATCH", "/rest/v1/profiles?id=eq." + aliceId, json({{"threat_protection_enabled", "no"}}), user(aliceToken));
        QCOMPARE(wrongType.status, 400);
        QCOMPARE(select(aliceId, aliceToken).json()[0]["threat_protection_enabled"].toBool(), false);
        // An unknown table answers with code PGRST205.
        QCOMPARE(codeOf(backend.request("GET", "/rest/v1/nothing", {}, user(aliceToken))), QStringLiteral("PGRST205"));
        // A filter value is data, never SQL.
        QCOMPARE(select("x' OR '1'='1", aliceToken).json().toArray(), QJsonArray());
    }

    // Client error rows are checked case by case. Only the first and fourth cases are accepted, so
    // exactly two rows must be added, in that order.
    void clientErrorRowsCarryOnlyTheSendersId()
    {
        const QJsonObject carol = session("demo@orvo.example", "orvo-demo-password");
        const QString carolId = carol["user"]["id"].toString();
        const QString token = carol["access_token"].toString();
        // A well-formed id that is not the caller's. A signed-in user naming it is refused with
        // 403.
        const QString otherId = "00000000-0000-4000-8000-000000000000";
        struct Case { Headers headers; QJsonObject row; int status; };
        const QList<Case> cases = {
            {anon(), {{"platform", "linux"}, {"area", "auth"}, {"message", "requestEmailOtp failed"}}, 201},
            {anon(), {{"user_id", carolId}, {"area", "auth"}}, 401},
            {user(token), {{"user_id", otherId}, {"area", "connect"}}, 403},
            {user(token), {{"user_id", carolId}, {"area", "connect"}, {"message", "brain_500"}, {"detail", "x"}}, 201},
            {user(token), {{"area", "connect"}, {"secret_column", "x"}}, 400},
        };
        // Other slots may already have stored rows in the shared backend, so the count before is
        // recorded and the new rows are read from that index on.
        const int before = QJsonDocument::fromJson(backend.get("/_dev/client_errors")).array().size();
        for (const Case &c : cases) {
            const auto reply = backend.request("POST", "/rest/v1/client_errors", json(c.row), c.headers);
            QCOMPARE(reply.status, c.status);
            // An accepted row answers 201 with an empty body.
            if (c.status == 201)
                QVERIFY(reply.body.isEmpty());
        }
        const QJsonArray rows = QJsonDocument::fromJson(backend.get("/_dev/client_errors")).array();
        // The anonymous row stores a null user_id. The signed-in row keeps the sender's id and its
        // extra detail field.
        QCOMPARE(rows.size(), before + 2);
        QVERIFY(rows[before]["user_id"].isNull());
        QCOMPARE(rows[before + 1]["user_id"].toString(), carolId);
        QCOMPARE(rows[before + 1]["detail"].toString(), QStringLiteral("x"));
    }

    // Two identical requests must issue two distinct peers. Each reply carries four string fields,
    // and the config embeds the reply's own endpoint.
    void vpnConfigIssuesAFreshPeerEachCall()
    {
        const QString token = session("demo@orvo.example", "orvo-demo-password")["access_token"].toString();
        const auto first = callFunction("get-vpn-config", {{"country_code", "GB"}}, token);
        const auto second = callFunction("get-vpn-config", {{"country_code", "GB"}}, token);
        QCOMPARE(first.status, 200);
        QCOMPARE(second.status, 200);
        for (const char *key : {"country_code", "endpoint", "wg_quick_config", "clientid"}) {
            QVERIFY2(first.json()[key].isString(), key);
        }
        const QString a = first.json()["wg_quick_config"].toString();
        const QString b = second.json()["wg_quick_config"].toString();
        // Captures a 44-character key (the padded Base64 length for 32 bytes) and the Address
        // value, each ending at a newline.
        const QRegularExpression privateKey("PrivateKey = (\\S{44})\\n");
        const QRegularExpression address("Address = (\\S+)\\n");
        QVERIFY(privateKey.match(a).hasMatch());
        QVERIFY(a.contains("[Peer]") && a.contains("Endpoint = " + first.json()["endpoint"].toString()));
        QVERIFY(privateKey.match(a).captured(1) != privateKey.match(b).captured(1));
        QVERIFY(address.match(a).captured(1) != address.match(b).captured(1));

        // The dev peer list joins each clientid with its allowed_ips. Both issued peers must
        // appear, with allowed_ips equal to the Address their client config received.
        const QJsonArray peers = QJsonDocument::fromJson(backend.get("/_dev/peers?country=GB")).array();
        QStringList issued;
        for (const QJsonValue &peer : peers)
            issued << peer["clientid"].toString() + " " + peer["allowed_ips"].toString();
        QVERIFY(issued.contains(first.json()["clientid"].toString() + " " + address.match(a).captured(1)));
        QVERIFY(issued.contains(second.json()["clientid"].toString() + " " + address.match(b).captured(1)));
        // The dev peer list in its wg format never includes private key lines.
        QVERIFY(!backend.get("/_dev/peers?country=GB&format=wg").contains("PrivateKey"));

        // A country without a server gets 404 unknown_country. The anon key sent as a bearer token
        // is refused with 401.
        const auto soon = callFunction("get-vpn-config", {{"country_code", "SG"}}, token);
        QCOMPARE(soon.status, 404);
        QCOMPARE(soon.json()["error"].toString(), QStringLiteral("unknown_country"));
        QCOMPARE(callFunction("get-vpn-config", {{"country_code", "GB"}}, backend.anonKey()).status, 401);
    }

    // Registers a GB server through the dev endpoint. The public key is the 44-character Base64 of
    // 32 'k' bytes.
    void ownServerCanBeRegisteredForACountry()
    {
        const QString key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
        const QJsonObject server{{"country_code", "GB"}, {"endpoint", "127.0.0.1:51999"}, {"public_key", key},
                                 {"address_pool", "10.99.0.0/24"}, {"allowed_ips", "10.99.0.1/32"}};
        QCOMPARE(backend.request("POST", "/_dev/servers", json(server)).status, 200);
        // An endpoint containing a line break is refused with 400, since each value becomes a line
        // of the generated config.
        QCOMPARE(backend.request("POST", "/_dev/servers", json({{"country_code", "GB"}, {"endpoint", "x\nPostUp = rm"}, {"public_key", key}})).status, 400);
        const QString token = session("demo@orvo.example", "orvo-demo-password")["access_token"].toString();
        const auto reply = callFunction("get-vpn-config", {{"country_code", "GB"}}, token);
        QCOMPARE(reply.status, 200);
        const QString config = reply.json()["wg_quick_config"].toString();
        QVERIFY(config.contains("Endpoint = 127.0.0.1:51999"));
        QVERIFY(config.contains("PublicKey = " + key));
        QVERIFY(config.contains("Address = 10.99.0.2/32"));
        QVERIFY(config.contains("AllowedIPs = 10.99.0.1/32"));
    }

    // The file scan takes either one hash or a batch. Hashes are matched regardless of letter case
    // and reported back in lowercase, and a value that is not a hash gets 400.
    void scansAndBreachMonitoring()
    {
        const QString token = session("demo@orvo.example", "orvo-demo-password")["access_token"].toString();
        const auto eicar = callFunction("scan-file", {{"sha256", "275a021bbfb6489e54d471899f7db9d1663fc695ec2fe2a2c4538aabf651fd0f"}}, token);
        QCOMPARE(eicar.json()["found"].toBool(), true);
        QVERIFY(eicar.json()["signature"].isString());
        const QString clean(64, 'a');
        const auto batch = callFunction("scan-file", {{"hashes", QJsonArray{clean, "275A021BBFB6489E54D471899F7DB9D1663FC695EC2FE2A2C4538AABF651FD0F"}}}, token);
        QCOMPARE(batch.json()["results"][0]["found"].toBool(), false);
        QCOMPARE(batch.json()["results"][1]["sha256"].toString(), QStringLiteral("275a021bbfb6489e54d471899f7db9d1663fc695ec2fe2a2c4538aabf651fd0f"));
        QCOMPARE(callFunction("scan-file", {{"sha256", "xyz"}}, token).status, 400);
        // URL scanning answers even when the bearer is only the anon key.
        QCOMPARE(callFunction("scan-url", {{"url", "https://login.phishing.orvo-test.example/a"}}, backend.anonKey()).json()["verdict"].toString(), QStringLiteral("malicious"));
        QCOMPARE(callFunction("scan-url", {{"url", "https://orvo-test.example/"}}, token).json()["verdict"].toString(), QStringLiteral("clean"));

        // The password check takes the uppercase hex SHA-1 split into a 5-character prefix and a
        // 35-character suffix.
        const QByteArray sha1 = QCryptographicHash::hash("password", QCryptographicHash::Sha1).toHex().toUpper();
        const auto leaked = callFunction("dwm-check-password", {{"prefix", QString(sha1.left(5))}, {"suffix", QString(sha1.mid(5))}}, token);
        QCOMPARE(leaked.json()["leaked"].toBool(), true);
        QVERIFY(leaked.json()["count"].toInt() > 0);

        // After an address is added as a watched asset, the list shows it with status "leaked".
        // total_hits must equal the number of hits returned, and be at least 3.
        QCOMPARE(callFunction("dwm-add-asset", {{"kind", "email"}, {"email", "leaked@orvo.example"}}, token).status, 200);
        const QJsonObject summary = callFunction("dwm-list", {{"ack", false}}, token).json().toObject();
        QCOMPARE(summary["enabled"].toBool(), true);
        QStringList watched;
        for (const QJsonValue &asset : summary["assets"].toArray())
            watched << asset["value"].toString() + ":" + asset["status"].toString();
        QVERIFY(watched.contains("leaked@orvo.example:leaked"));
        QCOMPARE(summary["total_hits"].toInt(), summary["hits"].toArray().size());
        QVERIFY(summary["total_hits"].toInt() >= 3);
    }

    // Deleting the account through the function ends its sessions. The refresh token reports
    // session_not_found, the still-signed access token reports user_not_found, and the password no
    // longer signs in.
    void deletingTheAccountEndsItsSessions()
    {
        QVERIFY(!backend.addUser("leaving@orvo.example", "leaving-password").isEmpty());
        const QJsonObject s = session("leaving@orvo.example", "leaving-password");
        const auto deleted = callFunction("admin-delete-user", {}, s["access_token"].toString());
        QCOMPARE(deleted.status, 200);
        QVERIFY(deleted.json().isObject());
        QCOMPARE(codeOf(refresh(s["refresh_token"].toString())), QStringLiteral("session_not_found"));
        QCOMPARE(codeOf(backend.request("GET", "/auth/v1/user", {}, user(s["access_token"].toString()))), QStringLiteral("user_not_found"));
        QCOMPARE(signIn("leaving@orvo.example", "leaving-password").status, 400);
    }

    // By default an injected answer replaces exactly one call, and the call after it is normal.
    void faultSwitchAnswersOnceThenStepsAside()
    {
        const QString token = session("demo@orvo.example", "orvo-demo-password")["access_token"].toString();
        QVERIFY(backend.setFault("/functions/v1/dwm-list", 202, R"({"error":5})"));
        const auto faulted = callFunction("dwm-list", {{"ack", false}}, token);
        QCOMPARE(faulted.status, 202);
        QCOMPARE(faulted.json()["error"].toInt(), 5);
        QCOMPARE(callFunction("dwm-list", {{"ack", false}}, token).status, 200);

        // A bare function name is accepted as the target here. With count 2, two calls get the
        // plain-text 500 and the third is back to 200.
        QVERIFY(backend.setFault("get-vpn-config", 500, "plain failure", "text/plain", 0, 2));
        for (int i = 0; i < 2; ++i) {
            const auto reply = callFunction("get-vpn-config", {{"country_code", "GB"}}, token);
            QCOMPARE(reply.status, 500);
            QCOMPARE(reply.body, QByteArray("plain failure"));
            QVERIFY(reply.contentType.startsWith("text/plain"));
        }
        QCOMPARE(callFunction("get-vpn-config", {{"country_code", "GB"}}, token).status, 200);

        // Status 0 leaves the real answer in place and only delays it. With 300 as the delay, the
        // 200 must take at least 250 ms.
        QVERIFY(backend.setFault("/version.json", 0, {}, "application/json", 300));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(backend.request("GET", "/version.json").status, 200);
        QVERIFY(timer.elapsed() >= 250);
        // An injection request without an endpoint is refused with 400.
        QCOMPARE(backend.request("POST", "/_dev/faults", json({{"status", 500}})).status, 400);
    }

    // Writes one object into the malware-db bucket and one file in the data folder outside
    // storage. This checks both what is served and what must stay unreachable.
    void publicStorageAndWebsite()
    {
        const QString bucket = backend.dataDir() + "/storage/malware-db";
        QVERIFY(QDir().mkpath(bucket));
        QFile index(bucket + "/latest.json");
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(R"({"builtAt": 7, "url": "x"})");
        index.close();
        QFile secret(backend.dataDir() + "/outside.txt");
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("not public");
        secret.close();

        // The cache-busting query string is ignored, and the object comes back byte for byte as
        // application/json.
        const auto found = backend.request("GET", "/storage/v1/object/public/malware-db/latest.json?_=123");
        QCOMPARE(found.status, 200);
        QCOMPARE(found.contentType, QStringLiteral("application/json"));
        QCOMPARE(found.body, QByteArray(R"({"builtAt": 7, "url": "x"})"));

        // A missing object, a missing bucket and both encoded and raw "../" paths all answer HTTP
        // 400. Each carries a string statusCode of "404" and never the outside file's text.
        for (const char *path : {"/storage/v1/object/public/malware-db/missing.bin",
                                 "/storage/v1/object/public/no-bucket/latest.json",
                                 "/storage/v1/object/public/malware-db/%2e%2e/%2e%2e/outside.txt",
                                 "/storage/v1/object/public/malware-db/../../outside.txt"}) {
            const auto reply = backend.request("GET", path);
            QCOMPARE(reply.status, 400);
            QVERIFY2(!reply.body.contains("not public"), path);
            QCOMPARE(reply.json()["statusCode"].toString(), QStringLiteral("404"));
        }
        QCOMPARE(backend.request("GET", "/storage/v1/object/public/malware-db/missing.bin").json()["code"].toString(), QStringLiteral("NoSuchKey"));

        // The manifest serves build 26 as the latest Windows build, with a minimum no higher than
        // that.
        const QJsonObject manifest = backend.request("GET", "/version.json").json()["windows"].toObject();
        QCOMPARE(manifest["latest_build"].toInt(), 26);
        QVERIFY(manifest["min_build"].toInt() <= 26);
        for (const char *page : {"/privacy.html", "/privacy", "/terms", "/"})
            QCOMPARE(backend.request("GET", page).status, 200);
    }

    // Each body is broken in its own way: not JSON, the wrong top-level type, or fields of the
    // wrong type. Every reply must be a 4xx JSON object, and the final sign-in shows the backend
    // kept serving.
    void malformedInputGetsAClearErrorAndLosesNothing()
    {
        const QString token = session("demo@orvo.example", "orvo-demo-password")["access_token"].toString();
        const QList<std::pair<QString, QByteArray>> cases = {
            {"/auth/v1/token?grant_type=password", "{not json"},
            {"/auth/v1/token?grant_type=password", "[]"},
            {"/auth/v1/token?grant_type=password", R"({"email": 5, "password": null})"},
            {"/auth/v1/otp", R"({"email": ["a"]})"},
            {"/auth/v1/verify", R"({"type": "email"})"},
            {"/functions/v1/get-vpn-config", "\"GB\""},
            {"/functions/v1/get-vpn-config", R"({"country_code": 7})"},
            {"/functions/v1/dwm-check-password", R"({"prefix": "ZZZZZ", "suffix": 1})"},
            {"/functions/v1/scan-file", R"({"hashes": "abc"})"},
            {"/rest/v1/client_errors", "{"},
        };
        for (const auto &[path, body] : cases) {
            const auto reply = backend.request("POST", path, body, user(token));
            QVERIFY2(reply.status >= 400 && reply.status < 500, qPrintable(path + " " + QString::number(reply.status)));
            QVERIFY2(reply.json().isObject(), qPrintable(path));
        }
        QCOMPARE(signIn("demo@orvo.example", "orvo-demo-password").status, 200);
    }

    // Runs the backend binary as a one-off command against the running server's data folder.
    void commandLineAddsAccounts()
    {
        const QString binary = qEnvironmentVariable("ORVO_TEST_BINARY_DIR") + "/devbackend/orvo-devbackend";
        // Feeds optional stdin and then closes it, so a read from stdin ends. A process still
        // running after 15 s is killed, and a killed or crashed run returns -1 rather than an exit
        // code.
        auto run = [&](const QStringList &arguments, const QByteArray &input = {}) {
            QProcess process;
            process.start(binary, arguments);
            process.write(input);
            process.closeWriteChannel();
            if (!process.waitForFinished(15000))
                process.kill();
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        // Beside the running server, on its data folder. Secrets never come on the command line.
        QTemporaryDir secrets;
        QFile passwordFile(secrets.filePath("password"));
        QVERIFY(passwordFile.open(QIODevice::WriteOnly));
        passwordFile.write("cli-password\n");
        passwordFile.close();
        // A password given as an argument, or a secret passed on the command line, exits with 2. A
        // password file or stdin exits with 0, with the trailing newline not part of the password.
        QCOMPARE(run({"--data", backend.dataDir(), "--add-user", "cli@orvo.example", "--password", "cli-password"}), 2);
        QCOMPARE(run({"--data", backend.dataDir(), "--jwt-secret", QString(40, 'x')}), 2);
        QCOMPARE(run({"--data", backend.dataDir(), "--add-user", "cli@orvo.example", "--password-file", passwordFile.fileName()}), 0);
        QCOMPARE(run({"--data", backend.dataDir(), "--add-user", "piped@orvo.example", "--password-stdin"}, "piped-password\n"), 0);
        // Adding an address that already exists exits with 1.
        QCOMPARE(run({"--data", backend.dataDir(), "--add-user", "cli@orvo.example"}), 1);
        // Port 70000 is out of range and gives 2, as does port 0 without a data folder.
        QCOMPARE(run({"--data", backend.dataDir(), "--port", "70000"}), 2);
        QCOMPARE(run({"--port", "0"}), 2);
        // Accounts written by the separate process sign in on the already running server.
        QCOMPARE(signIn("cli@orvo.example", "cli-password").status, 200);
        QCOMPARE(signIn("piped@orvo.example", "piped-password").status, 200);
    }

    // 260 connections exceed the 253 addresses of the registered /24 (256 minus .0, .1 and .255).
    // All must succeed, and the GB peer list must stay at ten or fewer.
    void tunnelAddressesComeBack()
    {
        // One account connecting again and again never drains the pool (a /24: 253 addresses).
        const QString token = session("demo@orvo.example", "orvo-demo-password")["access_token"].toString();
        QString last;
        for (int connect = 0; connect < 260; ++connect) {
            const auto reply = callFunction("get-vpn-config", {{"country_code", "GB"}}, token);
            QVERIFY2(reply.status == 200, qPrintable(QString::number(connect) + ": " + reply.body));
            last = reply.json()["clientid"].toString();
        }
        QVERIFY(QJsonDocument::fromJson(backend.get("/_dev/peers?country=GB")).array().size() <= 8 + 2);
        // Deleting a peer by clientid works once and answers 404 the second time.
        QCOMPARE(backend.request("DELETE", "/_dev/peers?clientid=" + last).status, 200);
        QCOMPARE(backend.request("DELETE", "/_dev/peers?clientid=" + last).status, 404);
    }

    // Hosts that only start with a loopback name, or have a non-numeric port, get 421 on ordinary
    // and dev paths alike. Loopback names in any case, with any port or in bracketed IPv6 form,
    // are served.
    void onlyLoopbackNamesAndProjectKeys()
    {
        // A page that rebound its own name to 127.0.0.1 gets nothing, dev endpoints included.
        for (const QByteArray &host : {"evil.example", "evil.example:54321", "127.0.0.1.evil.example", "localhost:x"})
            QCOMPARE(backend.request("GET", "/version.json", {}, {{"Host", host}}).status, 421);
        QCOMPARE(backend.request("GET", "/_dev/client_errors", {}, {{"Host", "evil.example"}}).status, 421);
        for (const QByteArray &host : {"localhost", "LOCALHOST:8080", "127.0.0.1:1", "[::1]:54321"})
            QCOMPARE(backend.request("GET", "/version.json", {}, {{"Host", host}}).status, 200);

        // The dev endpoints want this run's token.
        QCOMPARE(backend.request("GET", "/_dev/client_errors", {}, {{"X-Dev-Token", ""}}).status, 401);
        QCOMPARE(backend.request("GET", "/_dev/client_errors", {}, {{"X-Dev-Token", "guess"}}).status, 401);
        QCOMPARE(backend.request("GET", "/_dev/client_errors", {}, {{"X-Dev-Token", backend.devToken().toUtf8()}}).status, 200);
        QFile tokenFile(backend.dataDir() + "/dev-token");
        QVERIFY(tokenFile.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(tokenFile.readAll()).trimmed(), backend.devToken());
        QCOMPARE(tokenFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        // A user's access token is signed like the keys but is not one.
        const QString token = session("demo@orvo.example", "orvo-demo-password")["access_token"].toString();
        // Sending a user access token as the apikey is refused with 401, even though it is validly
        // signed.
        const auto asKey = backend.request("GET", "/auth/v1/user", {}, {{"apikey", token.toUtf8()}, {"Authorization", "Bearer " + token.toUtf8()}});
        QCOMPARE(asKey.status, 401);
    }

    // A private instance allows three failed attempts. The code interval is 0, so only the failure
    // limit can cause a 429 here.
    void failedSignInsAreLimited()
    {
        DevBackend limited;
        limited.setExtraArguments({"--failed-attempts", "3", "--email-code-interval", "0"});
        QString error;
        QVERIFY2(limited.start(&error), qPrintable(error));
        const Headers key{{"apikey", limited.anonKey().toUtf8()}};
        auto signInTo = [&](const char *password) {
            return limited.request("POST", "/auth/v1/token?grant_type=password",
                                   json({{"email", "demo@orvo.example"}, {"password", password}}), key);
        };
        for (int attempt = 0; attempt < 3; ++attempt)
            QCOMPARE(signInTo("guess").status, 400);
        // Past the limit even the right password waits, and so do code checks from the same sender.
        const auto refused = signInTo("orvo-demo-password");
        QCOMPARE(refused.status, 429);
        QCOMPARE(refused.json()["code"].toString(), QStringLiteral("over_request_rate_limit"));
        const auto code = limited.request("POST", "/auth/v1/verify",
                                          json({{"type", "email"}, {"email", "code@orvo.example"}, {"token", "123456"}}), key);
        QCOMPARE(code.status, 429);
        // A minute later the sender may try again.
        QVERIFY(limited.setClockOffset(61));
        QCOMPARE(signInTo("orvo-demo-password").status, 200);
    }

    // stampOf reads a little-endian 32-bit value at byte offset 10 of a filter file. A fresh
    // instance must publish the seed file unchanged and report that stamp as builtAt in both index
    // files.
    void freshStartPublishesTheMalwareSeeds()
    {
        QFile seedFile(qEnvironmentVariable("ORVO_SOURCE_DIR") + "/assets/malware/bloom_seed.bin");
        QVERIFY(seedFile.open(QIODevice::ReadOnly));
        const QByteArray seed = seedFile.readAll();
        auto stampOf = [](const QByteArray &filter) {
            return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(filter.constData()) + 10);
        };
        const QString bucket = "/storage/v1/object/public/malware-db/";

        DevBackend fresh;
        QString error;
        QVERIFY2(fresh.start(&error), qPrintable(error));
        QJsonObject index = fresh.request("GET", bucket + "latest.json").json().toObject();
        QCOMPARE(quint32(index["builtAt"].toDouble()), stampOf(seed));
        const QUrl filterUrl(index["url"].toString());
        // The index URL points at this instance's own port, and its path serves the seed bytes.
        QCOMPARE(filterUrl.port(), fresh.baseUrl().port());
        QCOMPARE(fresh.request("GET", filterUrl.path()).body, seed);
        QCOMPARE(quint32(fresh.request("GET", bucket + "indicators.json").json()["builtAt"].toDouble()), stampOf(seed));

        // A newer stamp on request: the app's refresh has something to take.
        fresh.stop();
        // When a stamp is requested, the published file has the same size and carries the new
        // stamp. Everything from byte 14 on is identical to the seed.
        fresh.setExtraArguments({"--publish-malware-db", "1865800000"});
        QVERIFY2(fresh.start(&error), qPrintable(error));
        index = fresh.request("GET", bucket + "latest.json").json().toObject();
        QCOMPARE(index["builtAt"].toDouble(), 1865800000.0);
        const QByteArray newer = fresh.request("GET", QUrl(index["url"].toString()).path()).body;
        QCOMPARE(newer.size(), seed.size());
        QCOMPARE(stampOf(newer), 1865800000u);
        QCOMPARE(newer.mid(14), seed.mid(14));
        QCOMPARE(fresh.request("GET", bucket + "indicators.json").json()["builtAt"].toDouble(), 1865800000.0);

        // Restarting leaves that publication alone.
        fresh.stop();
        // A restart without the option keeps the newer publication instead of republishing the
        // seed.
        fresh.setExtraArguments({});
        QVERIFY2(fresh.start(&error), qPrintable(error));
        QCOMPARE(fresh.request("GET", bucket + "latest.json").json()["builtAt"].toDouble(), 1865800000.0);
    }

    // With dev mode off, every _dev path answers 404 for reads and writes alike, while public
    // paths still work.
    void devEndpointsAbsentWithoutDevMode()
    {
        DevBackend plain;
        plain.setDevMode(false);
        QString error;
        QVERIFY2(plain.start(&error), qPrintable(error));
        for (const char *path : {"/_dev/mailbox/demo@orvo.example", "/_dev/peers", "/_dev/client_errors"})
            QCOMPARE(plain.request("GET", path).status, 404);
        QCOMPARE(plain.request("POST", "/_dev/faults", json({{"endpoint", "/version.json"}, {"status", 500}})).status, 404);
        QCOMPARE(plain.request("POST", "/_dev/users", json({{"email", "x@orvo.example"}})).status, 404);
        QCOMPARE(plain.request("GET", "/version.json").status, 200);
        // The key a default build carries is the one the server answers to.
        QCOMPARE(plain.anonKey(), QString::fromUtf8(orvo::build::kAnonKey));
    }
};

// Builds a test main without a GUI application object.
QTEST_GUILESS_MAIN(DevBackendProtocolTest)
#include "devbackend_protocol_test.moc"
