#pragma once

// The result records of the scanner service; immutable values owned by the caller.

#include "app/threat/scan_verdict.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvo::threat {

struct UrlScanResult
{
    ScanVerdict verdict = ScanVerdict::unknown;
    std::optional<QString> category;
};

struct FileScanResult
{
    bool found = false;
    std::optional<QString> signature;
    std::optional<QString> fileType;
    // The digest a batch answer names for the item; the device scan pairs answers with files by it.
    std::optional<QString> sha256;
};

struct ScamScanResult
{
    ScanVerdict verdict = ScanVerdict::clean;
    QStringList reasons; // implicitly shared with the analysis
    QList<UrlScanResult> urlResults;
};

} // namespace orvo::threat
