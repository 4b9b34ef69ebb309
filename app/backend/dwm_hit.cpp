/*
 * Turns one breach record from the backend into a DwmHit. The id, asset id and breach name are
 * required, the title, count, description and seen time are optional, and the breach date goes
 * through a lenient parser that accepts a plain date or a full timestamp. Every entry of
 * "data_classes" must be a string.
 */
#include "app/backend/dwm_hit.h"

#include "app/backend/client/backend_errors.h"
#include "app/backend/client/json_read.h"

#include <QtCore/QJsonArray>

namespace orvo::backend {

namespace {

// Lenient: a text that is no date leaves the hit undated rather than failing the listing.
std::optional<QDate> lenientDate(const QJsonObject &object, const QString &key)
{
    const std::optional<QString> text = json::optionalString(object, key);
    if (!text)
        return std::nullopt;
    // A plain date such as "2019-05-14" is tried first; only when that fails is the text read as a
    // timestamp like "2019-05-14T08:00:00.000Z", and its date part is kept.
    QDate date = QDate::fromString(*text, Qt::ISODate);
    if (!date.isValid()) {
        const QDateTime stamp = QDateTime::fromString(*text, Qt::ISODateWithMs);
        if (stamp.isValid())
            date = stamp.date();
    }
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

DwmHit DwmHit::fromJson(const QJsonObject &object)
{
    DwmHit hit;
    hit.id = json::requiredInteger(object, QStringLiteral("id"));
    hit.assetId = json::requiredInteger(object, QStringLiteral("asset_id"));
    hit.breachName = json::requiredString(object, QStringLiteral("breach_name"));
    hit.breachTitle = json::optionalString(object, QStringLiteral("breach_title"));
    hit.breachDate = lenientDate(object, QStringLiteral("breach_date"));
    const QJsonArray classes = json::optionalArray(object, QStringLiteral("data_classes"));
    for (const QJsonValue &item : classes) {
        // Unlike a bad date, a single non-string entry throws and fails the whole hit.
        if (!item.isString())
            throw FormatException(QStringLiteral("\"data_classes\" must hold only strings"));
        hit.dataClasses.append(item.toString());
    }
    hit.pwnCount = json::optionalInteger(object, QStringLiteral("pwn_count"));
    hit.description = json::optionalString(object, QStringLiteral("description"));
    hit.isSensitive = json::literalTrue(object, QStringLiteral("is_sensitive"));
    hit.seenByUserAt = json::optionalTimestamp(object, QStringLiteral("seen_by_user_at"));
    return hit;
}

} // namespace orvo::backend
