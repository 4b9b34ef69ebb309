/*
 * Declares the ServicePort used where there is no service manager, overriding every member of the
 * interface.
 */
#pragma once
// The port of a build that has no service manager integration: every service call fails as an
// unreachable service manager would, so the application honestly sees "scm_unavailable".

#include "runner/tunnel_control/service_port.h"

namespace tunnel_control {

// Holds no data members, so each call answers on its own and one instance can serve any number of
// callers in any order.
class StubServicePort : public ServicePort
{
public:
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

    // Identity members: the uid text and its digit check stand where Windows uses SIDs.
    std::string currentUserSid() override;
    bool isValidSid(const std::string &sid) override;
    ElevatedLaunch launchElevatedAndWait(const std::string &executable, const std::vector<std::string> &arguments,
                                         uint32_t timeoutMs) override;
    ProtectedCopy installProtectedCopy(const std::string &executablePath) override;
    uint32_t removeProtectedCopy() override;

    // Path members: only executablePath asks the system; the others return fixed text, and
    // pathSeparator is always '/'.
    std::string executablePath() override;
    std::string dataFolderPath() override;
    char pathSeparator() const override;
    std::string dataRootDisplayName() const override;
    std::string tunnelLogDisplayPath() const override;
    std::string tunnelLibraryName() const override;

    // Every file member fails, so WriteConfig stops at createFile and InstallService at
    // createDirectory.
    uint32_t createDirectory(const std::string &path) override;
    SecurityResult setFolderSecurity(const std::string &path, const SecurityGrant &grant) override;
    Opened<FileHandle> createFile(const std::string &path) override;
    uint32_t writeFile(FileHandle &file, const char *data, uint32_t size, uint32_t &written) override;
    uint32_t deleteFile(const std::string &path) override;

    // loadLibrary fails, so RunService never reaches runTunnelEntry through this port.
    Opened<LibraryHandle> loadLibrary(const std::string &path) override;
    EntryResult runTunnelEntry(LibraryHandle &library, const std::string &configPath) override;

    uint64_t tickCount() override;
    void sleep(uint32_t milliseconds) override;
};

} // namespace tunnel_control
