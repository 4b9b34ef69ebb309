/*
 * Formats the weight as "+N%": 25 gives "+25%" and 49.99 gives "+49.99%".
 */
#include "app/dashboard/protection_layer.h"

namespace orvo::dashboard {

QString ProtectionLayer::gainText() const
{
    return QStringLiteral("+") + QString::number(weight, 'f', weight >= 49 ? 2 : 0) + QStringLiteral("%");
}

} // namespace orvo::dashboard
