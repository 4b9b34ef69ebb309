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
// Numbers from the network: a token that lives longer than ten years, or expires after the year 9999,
// is not a session answer, and arithmetic on it must not overflow.
constexpr qint64 kLongestLifetimeSeconds = 10LL * 366 * 24 * 3600;
constexpr qint64 kLatestExpirySeconds = 253402300799LL;
} // namespace

User User::fromJson(const QJsonObject &object)
{
    User user;
    user.id = json::requiredString(object, QStringLiteral("id"));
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
    session.expiresIn = json::optionalInteger(object, kExpiresIn).value_or(3600);
    if (session.expiresIn < 0 || session.expiresIn > kLongestLifetimeSeconds)
        throw FormatException(QStringLiteral("\"expires_in\" is out of range"));
    // Servers that leave out "expires_at" mean "expires_in" from now.
    session.expiresAt = json::optionalInteger(object, kExpiresAt).value_or(nowSeconds + session.expiresIn);
    if (session.expiresAt < 0 || session.expiresAt > kLatestExpirySeconds)
        throw FormatException(QStringLiteral("\"expires_at\" is out of range"));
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
    joined.insert(kAccessToken, secretPart.value(kAccessToken));
    joined.insert(kRefreshToken, secretPart.value(kRefreshToken));
    // The secret half is written with the tokens it belongs to; its expiry wins.
    if (secretPart.contains(kExpiresAt))
        joined.insert(kExpiresAt, secretPart.value(kExpiresAt));
    return fromJson(joined, 0);
}

} // namespace orvo::backend
