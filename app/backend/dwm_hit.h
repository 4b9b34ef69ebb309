#pragma once
// One breach in which a monitored asset was found.

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

namespace orvo::backend {

struct DwmHit {
    qint64 id = 0;
    qint64 assetId = 0;
    QString breachName;
    std::optional<QString> breachTitle;
    std::optional<QDate> breachDate; // absent also when the text is not a date
    QStringList dataClasses;
    std::optional<qint64> pwnCount;
    std::optional<QString> description;
    bool isSensitive = false;
    std::optional<QDateTime> seenByUserAt;

    QString displayTitle() const { return breachTitle.value_or(breachName); }
    static DwmHit fromJson(const QJsonObject &object);
};

} // namespace orvo::backend
