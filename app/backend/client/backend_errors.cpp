/*
 * Builds the text of each backend error: every constructor moves its arguments into the public
 * fields, then calls setText, so what() and toString() name the class and its key fields.
 */
#include "app/backend/client/backend_errors.h"

#include <utility>

namespace orvo::backend {

TransportException::TransportException(QString message_) : message(std::move(message_))
{
    setText(QStringLiteral("TransportException(") + message + QStringLiteral(")"));
}

FormatException::FormatException(QString message_) : message(std::move(message_))
{
    setText(QStringLiteral("FormatException(") + message + QStringLiteral(")"));
}

AuthException::AuthException(int status_, QString code_, QString message_)
    : status(status_), code(std::move(code_)), message(std::move(message_))
{
    // For example, status 401, code "bad_jwt" and message "expired" give "AuthException(401
    // bad_jwt: expired)".
    setText(QStringLiteral("AuthException(") + QString::number(status) + QStringLiteral(" ") + code + QStringLiteral(": ") + message + QStringLiteral(")"));
}

AuthException AuthException::sessionMissing()
{
    // isSessionMissing() matches only status 0 with this code, so a server refusal with a real
    // status never counts as this one.
    return AuthException(0, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
}

TableException::TableException(int status_, QString code_, QString message_, QString details_, QString hint_)
    : status(status_), code(std::move(code_)), message(std::move(message_)), details(std::move(details_)),
      hint(std::move(hint_))
{
    // Details and hint stay in their fields and are left out of the text.
    setText(QStringLiteral("TableException(") + QString::number(status) + QStringLiteral(" ") + code + QStringLiteral(": ") + message + QStringLiteral(")"));
}

FunctionException::FunctionException(int status_, FunctionBody details_, QString reasonPhrase_)
    : status(status_), details(std::move(details_)), reasonPhrase(std::move(reasonPhrase_))
{
    // The decoded body stays in details; the text holds only status and reason phrase.
    setText(QStringLiteral("FunctionException(") + QString::number(status) + QStringLiteral(": ") + reasonPhrase + QStringLiteral(")"));
}

QString describe(const std::exception &error)
{
    // setText stores UTF-8 from toStdString, so fromUtf8 restores the text; any std::exception is
    // accepted.
    return QString::fromUtf8(error.what());
}

} // namespace orvo::backend
