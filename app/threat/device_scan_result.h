#pragma once

#include <QList>
#include <QString>

namespace orvo::threat {

struct DeviceThreat
{
    QString name;   // the file's name, or its whole path when it has none
    QString reason; // "Known-bad location", the malware's name, or "Known malware"
    QString path;   // the file's full path, for showing it in its folder
};

struct DeviceScanResult
{
    int scanned = 0;
    int skipped = 0;
    // Sub-folders that could not be listed: the files in them went unchecked.
    int unreadableFolders = 0;
    QList<DeviceThreat> threats;
    // The listing stopped at the file cap while more files were left to check.
    bool limitReached = false;
    // No digest filter was loaded: only known-bad locations could match, so a clean result means nothing.
    bool filterMissing = false;
    // Stopped by the caller: `scanned` counts only the files checked before the stop.
    bool cancelled = false;

    bool clean() const { return threats.isEmpty(); }
};

} // namespace orvo::threat
