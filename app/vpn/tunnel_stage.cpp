/*
 * Converts tunnel stages to and from their texts on the tunnel channel. Text produced by
 * tunnelStageText reads back as the same stage.
 */
#include "app/vpn/tunnel_stage.h"

namespace orvo::vpn {

TunnelStage tunnelStageFromText(const QString &text)
{
    if (text == QLatin1String("connected")) return TunnelStage::connected;
    if (text == QLatin1String("connecting")) return TunnelStage::connecting;
    if (text == QLatin1String("disconnecting")) return TunnelStage::disconnecting;
    // Any other text, the empty one included, reads as disconnected.
    return TunnelStage::disconnected;
}

QString tunnelStageText(TunnelStage stage)
{
    switch (stage) {
    case TunnelStage::connected: return QStringLiteral("connected");
    case TunnelStage::connecting: return QStringLiteral("connecting");
    case TunnelStage::disconnecting: return QStringLiteral("disconnecting");
    // Falls through to the shared return, which also covers an out-of-range enum value.
    case TunnelStage::disconnected: break;
    }
    return QStringLiteral("disconnected");
}

} // namespace orvo::vpn
