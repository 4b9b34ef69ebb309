#pragma once
// The breach-monitoring state of the signed-in user. The records are built only by fromJson, which
// throws FormatException for anything malformed, so no partial summary exists.

#include "app/backend/dwm_asset.h"
#include "app/backend/dwm_hit.h"

#include <QtCore/QList>

namespace orvo::backend {

struct DwmSummary {
    bool enabled = false;
    bool emailAlertsEnabled = false;
    std::optional<QDateTime> lastScanAt;
    std::optional<QString> overallStatus;
    qint64 totalHits = 0;
    std::optional<qint64> unreadHits;
    QList<DwmAsset> assets;
    QList<DwmHit> hits;
    std::optional<QString> attribution;

    static DwmSummary fromJson(const QJsonObject &object);
};

} // namespace orvo::backend
