/*
 * Builds one monitored asset from its JSON object, reading id, kind and value as required members
 * and label, scan time and status as optional ones.
 */
#include "app/backend/dwm_asset.h"

#include "app/backend/client/json_read.h"

namespace orvo::backend {

DwmAsset DwmAsset::fromJson(const QJsonObject &object)
{
    DwmAsset asset;
    asset.id = json::requiredInteger(object, QStringLiteral("id"));
    asset.kind = json::requiredString(object, QStringLiteral("kind"));
    asset.value = json::requiredString(object, QStringLiteral("value"));
    asset.label = json::optionalString(object, QStringLiteral("label"));
    asset.lastScannedAt = json::optionalTimestamp(object, QStringLiteral("last_scanned_at"));
    // A missing status is stored as "unknown", which EmailRow shows as "Watching".
    asset.status = json::optionalString(object, QStringLiteral("status")).value_or(QStringLiteral("unknown"));
    return asset;
}

} // namespace orvo::backend
