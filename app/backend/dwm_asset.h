#pragma once
// One monitored asset of breach monitoring (kind "email": an address).

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <optional>

namespace orvo::backend {

struct DwmAsset {
    qint64 id = 0;
    QString kind;
    QString value;
    std::optional<QString> label;
    std::optional<QDateTime> lastScannedAt;
    QString status; // "unknown" when the backend gives none

    static DwmAsset fromJson(const QJsonObject &object);
};

} // namespace orvo::backend
