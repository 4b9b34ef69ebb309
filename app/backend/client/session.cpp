/*
 * Turns authentication answers into Session and User values, and splits a session into a public
 * half for the preferences and a secret half for the credential store. fromStored joins the halves
 * back into one object and runs it through fromJson, so a restored session passes the same checks
 * as a fresh answer.
 */
#include "app/backend/client/session.h"

#include "app/backend/client/backend_errors.h"
#include "app/backend/client/json_read.h"

namespace orvo::backend {

namespace {
const QString kAccessToken = QStringLiteral("access_token");
const QString kRefreshToken = QStringLiteral("refresh_token");
const QString kExpiresAt = QStringLiteral("expires_at");
const QString kExpiresIn = QStringLiteral("expires_in");
const QString kTokenType = QStringLiteral("token_type");
const QString kUser = QStringLiteral("user");
} // namespace

User User::fromJson(const QJsonObject &object)
{
    User user;
    user.id = json::requiredString(object, QStringLiteral("id"));
    // An absent or null email becomes an empty string; a non-string email still throws.
    user.email = json::optionalString(object, QStringLiteral("email")).value_or(QString());
    user.raw = object;
    return user;
}

Session Session::fromJson(const QJsonObject &object, qint64 nowSeconds)
{
    Session session;
    session.accessToken = json::requiredString(object, kAccessToken);
    session.refreshToken = json::requiredString(object, kRefreshToken);
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty())
        throw FormatException(QStringLiteral("the session has an empty token"));
    session.tokenType = json::optionalString(object, kTokenType).value_or(QStringLiteral("bearer"));
    // A missing expires_in defaults to 3600; with nowSeconds 1000 and no expires_at, expiresAt
    // becomes 4600.
    session.expiresIn = json::optionalInteger(object, kExpiresIn).value_or(3600);
    // Servers that leave out "expires_at" mean "expires_in" from now.
    if (const std::optional<qint64> expiresAt = json::optionalInteger(object, kExpiresAt))
        session.expiresAt = *expiresAt;
    else if (qAddOverflow(nowSeconds, session.expiresIn, &session.expiresAt))
        throw FormatException(QStringLiteral("\"expires_in\" is out of range"));
    if (!object.value(kUser).isObject())
        throw FormatException(QStringLiteral("the session has no user"));
    session.user = User::fromJson(object.value(kUser).toObject());
    return session;
}

QJsonObject Session::publicJson() const
{
    return QJsonObject{{kTokenType, tokenType},
                       {kExpiresIn, double(expiresIn)},
                       {kExpiresAt, double(expiresAt)},
                       {kUser, user.raw}};
}

QJsonObject Session::secretJson() const
{
    return QJsonObject{{kAccessToken, accessToken}, {kRefreshToken, refreshToken}, {kExpiresAt, double(expiresAt)}};
}

Session Session::fromStored(const QJsonObject &publicPart, const QJsonObject &secretPart)
{
    QJsonObject joined = publicPart;
    // A token missing from the secret half erases the key, since inserting an undefined value
    // removes it, and fromJson then rejects it as missing.
    joined.insert(kAccessToken, secretPart.value(kAccessToken));
    joined.insert(kRefreshToken, secretPart.value(kRefreshToken));
    // The secret half is written with the tokens it belongs to; its expiry wins.
    if (secretPart.contains(kExpiresAt))
        joined.insert(kExpiresAt, secretPart.value(kExpiresAt));
    // nowSeconds is 0 because the halves from publicJson and secretJson both carry expires_at; if
    // neither did, expiresAt would be expiresIn itself, for example 3600.
    return fromJson(joined, 0);
}

} // namespace orvo::backend
