/*
 * Builds the breach-monitoring summary from one JSON object. Flags and counters are read directly,
 * and the asset and hit arrays go through a shared helper that hands each element to that record's
 * own fromJson.
 */
#include "app/backend/dwm_summary.h"

#include "app/backend/client/backend_errors.h"
#include "app/backend/client/json_read.h"

#include <QtCore/QJsonArray>

namespace orvo::backend {

namespace {

// Works for any record type with a static fromJson taking a QJsonObject; a non-object element
// throws FormatException naming the key, so one bad entry fails the whole list.
template <typename Record>
QList<Record> objectList(const QJsonObject &object, const QString &key)
{
    QList<Record> records;
    for (const QJsonValue &item : json::optionalArray(object, key)) {
        if (!item.isObject())
            throw FormatException(QStringLiteral("\"") + key + QStringLiteral("\" must hold only objects"));
        records.append(Record::fromJson(item.toObject()));
    }
    return records;
}

} // namespace

DwmSummary DwmSummary::fromJson(const QJsonObject &object)
{
    DwmSummary summary;
    summary.enabled = json::literalTrue(object, QStringLiteral("enabled"));
    summary.emailAlertsEnabled = json::literalTrue(object, QStringLiteral("email_alerts_enabled"));
    summary.lastScanAt = json::optionalTimestamp(object, QStringLiteral("last_scan_at"));
    summary.overallStatus = json::optionalString(object, QStringLiteral("overall_status"));
    // A missing total reads as 0, unlike unreadHits below, which keeps "absent" apart from zero.
    summary.totalHits = json::optionalInteger(object, QStringLiteral("total_hits")).value_or(0);
    summary.unreadHits = json::optionalInteger(object, QStringLiteral("unread_hits"));
    summary.assets = objectList<DwmAsset>(object, QStringLiteral("assets"));
    summary.hits = objectList<DwmHit>(object, QStringLiteral("hits"));
    summary.attribution = json::optionalString(object, QStringLiteral("attribution"));
    return summary;
}

} // namespace orvo::backend
