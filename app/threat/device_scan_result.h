#pragma once

#include <QList>
#include <QString>

namespace orvo::threat {

struct DeviceThreat
{
    QString name;   // the file's name, or its whole path when it has none
    QString reason; // "Known-bad location", the malware's name, or "Known malware"
};

struct DeviceScanResult
{
    int scanned = 0;
    int skipped = 0;
    QList<DeviceThreat> threats;

    bool clean() const { return threats.isEmpty(); }
};

} // namespace orvo::threat
