/*
 * Builds the exception texts: each constructor caches toString's UTF-8 form in text, so what()
 * returns a pointer that stays valid as long as the exception does.
 */
#include "app/vpn/platform_exception.h"

namespace orvo::vpn {

// Works only because code and message are declared before text, so toString already sees them set.
PlatformException::PlatformException(QString code, QString message)
    : code(std::move(code)), message(std::move(message)), text(toString().toStdString())
{
}

QString PlatformException::toString() const
{
    return QStringLiteral("PlatformException(%1, %2)").arg(code, message);
}

MissingPluginException::MissingPluginException(const QString &method, const QString &channel)
    : message(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel)),
      text(toString().toStdString())
{
}

QString MissingPluginException::toString() const
{
    return QStringLiteral("MissingPluginException(%1)").arg(message);
}

} // namespace orvo::vpn
