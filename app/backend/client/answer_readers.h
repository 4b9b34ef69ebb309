#pragma once
// How the backend's answers are read: error bodies into the error types, function bodies by their
// media type, single-row selects, and the small encoders the requests share.

#include "app/backend/client/backend_errors.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <initializer_list>
#include <optional>

namespace orvo::backend::answers {

// Backend answers are small; anything larger is not an answer we understand.
inline constexpr qint64 kBackendMaxBytes = 16 * 1024 * 1024;

// Any JSON value, scalars included (the document parser takes only objects and arrays).
std::optional<QJsonValue> parseJsonValue(const QByteArray &bytes);
// The object of an error body, or an empty one for anything else.
QJsonObject lenientObject(const QByteArray &bytes);
// The first of `keys` holding a non-empty text.
QString firstText(const QJsonObject &object, std::initializer_list<const char *> keys);

QByteArray compact(const QJsonObject &object);
QString percent(const QString &text, const QByteArray &keep = {});

AuthException authError(int status, const QString &reasonPhrase, const QByteArray &errorCodeHeader,
                        const QByteArray &body);
TableException tableError(int status, const QString &reasonPhrase, const QByteArray &body);

// `strict`: a JSON answer that does not parse is a FormatException; for an error answer it is kept
// as text.
FunctionBody decodeFunctionBody(const QString &contentType, const QByteArray &bytes, bool strict);
// The rows of a single-row select: none, or the one object; throws FormatException.
std::optional<QJsonObject> maybeSingleRow(const QByteArray &body, const QString &table);

} // namespace orvo::backend::answers
