#pragma once
// Control of the tunnel service: the data folder and config file, install and uninstall (elevated
// helper), start and stop for the desktop application, the stage text, and the service process body.
// Written once over a ServicePort; no function keeps state between calls.

#include "runner/tunnel_control/op_error.h"
#include "runner/tunnel_control/service_port.h"

#include <cstdint>
#include <string>

namespace tunnel_control {

inline constexpr const char *kServiceName = "WireGuardTunnel$RaraDAD";
inline constexpr const char *kConfigBaseName = "RaraDAD";
inline constexpr const char *kDataFolderName = "RaraDAD";
inline constexpr const char *kDisplayName = "Orvo VPN Tunnel";
inline constexpr const char *kDescription = "Orvo VPN WireGuard tunnel (managed by the Orvo VPN app).";

inline constexpr const char *kFolderSddlPrefix = "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301BF;;;";
inline constexpr const char *kServiceSddlPrefix =
    "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWLOCRRC;;;IU)"
    "(A;;CCLCSWLOCRRC;;;SU)(A;;RPWPCCLCSWLOCRRC;;;";

inline constexpr uint32_t kPollIntervalMs = 250;
inline constexpr uint32_t kStopWaitMs = 10000;
inline constexpr uint32_t kStartWaitMs = 15000;
inline constexpr uint32_t kHelperWaitMs = 120000;

// Exit codes of the command-line modes.
namespace exit_code {
inline constexpr int kOk = 0;
// /service
inline constexpr int kServiceNoPath = 1;
inline constexpr int kServiceLibraryMissing = 2;
inline constexpr int kServiceEntryMissing = 3;
inline constexpr int kServiceEntryFailed = 4;
// /tunnel-install
inline constexpr int kInstallBadSid = 10;
inline constexpr int kInstallNoPaths = 11;
inline constexpr int kInstallFolder = 12;
inline constexpr int kInstallFolderDacl = 13;
inline constexpr int kInstallManager = 14;
inline constexpr int kInstallCreate = 15;
inline constexpr int kInstallOpenExisting = 16;
inline constexpr int kInstallChangeConfig = 17;
inline constexpr int kInstallSidType = 18;
inline constexpr int kInstallDescriptor = 19;
inline constexpr int kInstallServiceDacl = 20;
inline constexpr int kInstallProtectedCopy = 21;
// /tunnel-uninstall
inline constexpr int kUninstallManager = 30;
inline constexpr int kUninstallOpen = 31;
inline constexpr int kUninstallDelete = 32;
} // namespace exit_code

// Text + " (error " + number as unsigned decimal + ")".
std::string FormatOpMessage(const std::string &text, uint32_t error);

std::string DataFolderPath(ServicePort &port);
std::string ConfigFilePath(ServicePort &port);
ServiceConfig TunnelServiceConfig(ServicePort &port, const std::string &executablePath);

bool Connect(ServicePort &port, const std::string &config, OpError *err);
bool Disconnect(ServicePort &port, OpError *err);
std::string QueryStage(ServicePort &port);
int InstallService(ServicePort &port, const std::string &sid);
int UninstallService(ServicePort &port);
int RunService(ServicePort &port, const std::string &configPath);
bool RequestElevatedInstall(ServicePort &port, OpError *err);
bool WriteConfig(ServicePort &port, const std::string &config, OpError *err);
void DeleteConfig(ServicePort &port);
bool ApplyFolderDacl(ServicePort &port, const std::string &path, const std::string &sid);

} // namespace tunnel_control
