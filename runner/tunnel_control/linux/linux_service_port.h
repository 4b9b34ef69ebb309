#pragma once
// The service port on Linux: systemd over D-Bus (sd-bus) as the service manager, a polkit rule and a
// POSIX ACL as the user's rights, pkexec as the elevation, and the in-process tunnel body as the
// "library" of the service process. Each handle owns its own bus connection, so threads never share one.

#include "runner/tunnel_control/service_port.h"

#include <string>

namespace tunnel_control {

// The program that runs the privileged modes, installed beside orvo_vpn.
inline constexpr const char *kServiceProgramName = "orvo_vpn_service";

struct LinuxPortPaths
{
    std::string dataFolder = "/var/lib/raradad";
    std::string unitFolder = "/etc/systemd/system";
    std::string polkitRule = "/etc/polkit-1/rules.d/49-orvo-vpn-tunnel.rules";
    std::string protectedFolder = "/usr/local/libexec/orvo-vpn";
    std::string pkexec = "/usr/bin/pkexec";
};

class LinuxServicePort : public ServicePort
{
public:
    explicit LinuxServicePort(LinuxPortPaths paths = {});

    Opened<ManagerHandle> openManager(ManagerAccess access) override;
    Opened<ServiceHandle> openService(ManagerHandle &manager, const std::string &name, uint32_t access) override;
    Opened<ServiceHandle> createService(ManagerHandle &manager, const ServiceConfig &config) override;
    uint32_t changeServiceConfig(ServiceHandle &service, const ServiceConfig &config) override;
    uint32_t setServiceSidTypeUnrestricted(ServiceHandle &service) override;
    uint32_t setServiceDescription(ServiceHandle &service, const std::string &description) override;
    SecurityResult setServiceSecurity(ServiceHandle &service, const SecurityGrant &grant) override;
    uint32_t deleteService(ServiceHandle &service) override;
    ServiceState queryState(ServiceHandle &service) override;
    uint32_t startService(ServiceHandle &service) override;
    uint32_t stopService(ServiceHandle &service) override;

    std::string currentUserSid() override;
    bool isValidSid(const std::string &sid) override;
    ElevatedLaunch launchElevatedAndWait(const std::string &executable, const std::vector<std::string> &arguments,
                                         uint32_t timeoutMs) override;
    ProtectedCopy installProtectedCopy(const std::string &executablePath) override;
    uint32_t removeProtectedCopy() override;

    std::string executablePath() override;
    std::string dataFolderPath() override;
    char pathSeparator() const override { return '/'; }
    std::string dataRootDisplayName() const override;
    std::string tunnelLogDisplayPath() const override;
    std::string tunnelLibraryName() const override { return "wireguard-go"; }

    uint32_t createDirectory(const std::string &path) override;
    SecurityResult setFolderSecurity(const std::string &path, const SecurityGrant &grant) override;
    Opened<FileHandle> createFile(const std::string &path) override;
    uint32_t writeFile(FileHandle &file, const char *data, uint32_t size, uint32_t &written) override;
    uint32_t deleteFile(const std::string &path) override;

    Opened<LibraryHandle> loadLibrary(const std::string &path) override;
    EntryResult runTunnelEntry(LibraryHandle &library, const std::string &configPath) override;

    uint64_t tickCount() override;
    void sleep(uint32_t milliseconds) override;

private:
    uint32_t writeUnit(const ServiceConfig &config);
    // Whether the calling user may start and stop the unit: root, or the user the last install named.
    bool mayStartAndStop() const;
    std::string unitFilePath(const std::string &serviceName) const;

    LinuxPortPaths paths;
};

// The Windows error number closest to an errno value.
uint32_t winErrorFromErrno(int error);

// The user name of a uid given as its decimal text; empty when the text is not exactly a number or
// no such user exists.
std::string userNameOfUid(const std::string &uidText);

} // namespace tunnel_control
