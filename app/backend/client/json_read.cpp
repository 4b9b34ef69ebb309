/*
 * Each reader looks a member up, checks its JSON type and converts it, throwing FormatException
 * with the key and what was found, such as "\"id\" must be a string, not null". The optional
 * readers return empty for a missing or null member before any type check. Integers go through
 * truncatedInteger, and timestamps go through optionalString.
 */
#include "app/backend/client/json_read.h"

#include "app/backend/client/backend_errors.h"

#include <QtCore/QJsonDocument>
#include <cmath>

namespace orvo::backend::json {

namespace {

[[noreturn]] void fail(const QString &key, const QString &problem)
{
    throw FormatException(QStringLiteral("\"") + key + QStringLiteral("\" ") + problem);
}

// Undefined, which a lookup of an absent key yields, falls out of the switch and reads as
// "missing".
QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("missing");
}

} // namespace

qint64 truncatedInteger(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble())
        fail(key, QStringLiteral("must be a number, not ") + typeName(value));
    // Truncation comes before the range test, so 2.9 yields 2 and -2.9 yields -2; NaN and infinity
    // fail the finiteness check.
    const double number = std::trunc(value.toDouble());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The lower bound is inclusive because -2^63 is the smallest qint64, while +2^63 is one past
    // the largest.
    if (!std::isfinite(number) || number >= limit || number < -limit)
        fail(key, QStringLiteral("is out of range"));
    return static_cast<qint64>(number);
}

QString requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        fail(key, QStringLiteral("must be a string, not ") + typeName(value));
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        fail(key, QStringLiteral("must be a string, not ") + typeName(value));
    return value.toString();
}

qint64 requiredInteger(const QJsonObject &object, const QString &key)
{
    return truncatedInteger(object.value(key), key);
}

std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return truncatedInteger(value, key);
}

// A string "true", the number 1 and a missing member all give false.
bool literalTrue(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

std::optional<QDateTime> optionalTimestamp(const QJsonObject &object, const QString &key)
{
    const std::optional<QString> text = optionalString(object, key);
    if (!text)
        return std::nullopt;
    // The millisecond form is tried first and the plain ISO form second; text that neither accepts
    // is a format error rather than absent.
    QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(*text, Qt::ISODate);
    if (!parsed.isValid())
        fail(key, QStringLiteral("is not an ISO-8601 timestamp"));
    return parsed;
}

QJsonArray optionalArray(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        fail(key, QStringLiteral("must be an array, not ") + typeName(value));
    return value.toArray();
}

QJsonObject parseObject(const QByteArray &bytes, const QString &what)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A parse error, a top-level array and a scalar all give the same FormatException naming
    // `what`, without the parser's position.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FormatException(what + QStringLiteral(" is not a JSON object"));
    return document.object();
}

} // namespace orvo::backend::json
