#pragma once
// The four stages of the tunnel the application shows, and their texts on the tunnel channel.

#include <QMetaType>
#include <QString>

namespace orvo::vpn {

enum class TunnelStage { connected, connecting, disconnecting, disconnected };

// Anything the executable sends that is not one of the three active stages reads as disconnected.
TunnelStage tunnelStageFromText(const QString &text);
QString tunnelStageText(TunnelStage stage);

} // namespace orvo::vpn

Q_DECLARE_METATYPE(orvo::vpn::TunnelStage)
