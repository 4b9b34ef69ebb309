/*
 * Turns raw backend answers into values and errors. Every body is parsed through parseJsonValue,
 * which also accepts bare scalars. lenientObject and firstText pick message and code fields out of
 * error bodies for authError and tableError, which fall back to the HTTP status line when the body
 * says nothing. decodeFunctionBody sorts a function answer by media type into JSON, bytes or text,
 * and maybeSingleRow accepts at most one object row. compact and percent are the encoders that the
 * request builders share.
 */
#include "app/backend/client/answer_readers.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>

namespace orvo::backend::answers {

namespace {

QString mediaType(const QString &contentType)
{
    // Drops parameters and case, so "Application/JSON; charset=utf-8" compares equal to
    // "application/json".
    return contentType.section(u';', 0, 0).trimmed().toLower();
}

QString fallbackMessage(int status, const QString &reasonPhrase)
{
    // A 503 with an empty reason phrase becomes "HTTP 503".
    return reasonPhrase.isEmpty() ? QStringLiteral("HTTP ") + QString::number(status) : reasonPhrase;
}

} // namespace

std::optional<QJsonValue> parseJsonValue(const QByteArray &bytes)
{
    QJsonParseError error{};
    // Wrapping the bytes in brackets lets scalars such as `42` or `"ok"` parse. The single-element
    // check rejects input like `1,2`, which would parse as a two-element array. Empty input
    // becomes `[]` and yields nullopt.
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

QJsonObject lenientObject(const QByteArray &bytes)
{
    const std::optional<QJsonValue> value = parseJsonValue(bytes);
    // A body that is not JSON, or is JSON but not an object, gives an empty object, so every field
    // lookup below falls through to its fallback.
    return value && value->isObject() ? value->toObject() : QJsonObject{};
}

QString firstText(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        // Non-string values and empty strings are skipped, so a later key can still supply the
        // text.
        if (value.isString() && !value.toString().isEmpty()) return value.toString();
    }
    return {};
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString percent(const QString &text, const QByteArray &keep)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

AuthException authError(int status, const QString &reasonPhrase, const QByteArray &errorCodeHeader,
                        const QByteArray &body)
{
    const QJsonObject object = lenientObject(body);
    QString message = firstText(object, {"message", "msg", "error_description", "error"});
    QString code = firstText(object, {"code", "error_code"});
    // The error-code header is used only when the body carries no code.
    if (code.isEmpty()) code = QString::fromUtf8(errorCodeHeader);
    if (message.isEmpty()) message = fallbackMessage(status, reasonPhrase);
    return AuthException(status, code, message);
}

TableException tableError(int status, const QString &reasonPhrase, const QByteArray &body)
{
    const QJsonObject object = lenientObject(body);
    QString message = firstText(object, {"message"});
    if (message.isEmpty()) message = fallbackMessage(status, reasonPhrase);
    return TableException(status, firstText(object, {"code"}), message, firstText(object, {"details"}),
                          firstText(object, {"hint"}));
}

FunctionBody decodeFunctionBody(const QString &contentType, const QByteArray &bytes, bool strict)
{
    FunctionBody body;
    const QString media = mediaType(contentType);
    if (media == u"application/json") {
        // An empty or whitespace-only JSON answer is reported as text, and body.text is left
        // unset.
        if (bytes.trimmed().isEmpty()) {
            body.kind = FunctionBody::Kind::text;
            return body;
        }
        if (const std::optional<QJsonValue> value = parseJsonValue(bytes)) {
            body.kind = FunctionBody::Kind::json;
            body.json = *value;
            return body;
        }
        // In non-strict mode, malformed JSON falls through and is kept as raw text below.
        if (strict) throw FormatException(QStringLiteral("the function answered malformed JSON"));
    } else if (media == u"application/octet-stream") {
        body.kind = FunctionBody::Kind::bytes;
        body.bytes = bytes;
        return body;
    }
    // Reached for any other media type and for malformed JSON in non-strict mode; the bytes are
    // read as UTF-8.
    body.kind = FunctionBody::Kind::text;
    body.text = QString::fromUtf8(bytes);
    return body;
}

std::optional<QJsonObject> maybeSingleRow(const QByteArray &body, const QString &table)
{
    const std::optional<QJsonValue> rows = parseJsonValue(body);
    if (!rows || !rows->isArray())
        throw FormatException(QStringLiteral("the rows of \"") + table + QStringLiteral("\" are not a JSON array"));
    const QJsonArray array = rows->toArray();
    // `[]` means no matching row, which is not an error.
    if (array.isEmpty()) return std::nullopt;
    // Two rows, or a single element that is not an object, break the single-row contract.
    if (array.size() > 1 || !array.first().isObject())
        throw FormatException(QStringLiteral("expected at most one row of \"") + table + u'"');
    return array.first().toObject();
}

} // namespace orvo::backend::answers
