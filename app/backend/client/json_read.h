#pragma once
// Strict readers for JSON from the network: every mismatch is a FormatException, never a crash or a
// silently wrong value.

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <optional>

namespace orvo::backend::json {

// A JSON number truncated toward zero; non-finite or outside the 64-bit range is a format error.
qint64 truncatedInteger(const QJsonValue &value, const QString &key);

// Members of `object` by key. "Required" fails when the member is missing or of another type;
// "optional" treats missing and null alike as absent and fails on another type.
QString requiredString(const QJsonObject &object, const QString &key);
std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
qint64 requiredInteger(const QJsonObject &object, const QString &key);
std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key);
// True only for the JSON literal true.
bool literalTrue(const QJsonObject &object, const QString &key);
// An ISO-8601 text parsed strictly; absent when missing or null.
std::optional<QDateTime> optionalTimestamp(const QJsonObject &object, const QString &key);
// An array of objects / of strings; empty when missing or null.
QJsonArray optionalArray(const QJsonObject &object, const QString &key);

// Parses a whole document that must be a JSON object.
QJsonObject parseObject(const QByteArray &bytes, const QString &what);

} // namespace orvo::backend::json
