/*
 * Builds PreferencesException's text once from message, so what() can return its cached UTF-8
 * form.
 */
#include "app/vpn/preferences_exception.h"

namespace orvo::vpn {

PreferencesException::PreferencesException(QString message)
    : message(std::move(message)), text(toString().toStdString())
{
}

QString PreferencesException::toString() const
{
    return QStringLiteral("PreferencesException(%1)").arg(message);
}

} // namespace orvo::vpn
