/*
 * Caches the UTF-8 message at construction, after error is set by declaration order, so what()
 * stays valid.
 */
#include "app/threat/scanner_exception.h"

namespace orvo::threat {

ScannerException::ScannerException(QString error_)
    : error(std::move(error_))
    , _what(toString().toUtf8())
{
}

QString ScannerException::toString() const
{
    return QStringLiteral("ScannerException(") + error + QLatin1Char(')');
}

} // namespace orvo::threat
