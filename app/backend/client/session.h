#pragma once
// The signed-in session and its user, as the authentication service hands them out.

#include <QtCore/QJsonObject>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/qnumeric.h>
#include <optional>

namespace orvo::backend {

struct User {
    QString id;
    QString email; // empty when the account has no address
    QJsonObject raw;

    // Throws FormatException when "id" is missing or not text.
    static User fromJson(const QJsonObject &object);
};

struct Session {
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    qint64 expiresIn = 0;
    qint64 expiresAt = 0; // unix seconds
    User user;

    // A full session answer of the authentication service; throws FormatException.
    static Session fromJson(const QJsonObject &object, qint64 nowSeconds);
    // What the preferences store keeps: everything but the two tokens.
    QJsonObject publicJson() const;
    // What the credential store keeps.
    QJsonObject secretJson() const;
    // Joins the two halves again; throws FormatException.
    static Session fromStored(const QJsonObject &publicPart, const QJsonObject &secretPart);

    // Any stored or answered stamp, however far off, without wrapping around.
    bool expiresWithin(qint64 nowSeconds, qint64 marginSeconds) const
    {
        qint64 left = 0;
        if (qSubOverflow(expiresAt, nowSeconds, &left))
            return expiresAt < nowSeconds;
        return left < marginSeconds;
    }
};

enum class AuthEvent { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated };

struct AuthState {
    AuthEvent event = AuthEvent::initialSession;
    std::optional<Session> session;
};

} // namespace orvo::backend

Q_DECLARE_METATYPE(orvo::backend::AuthState)
