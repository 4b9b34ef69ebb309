#pragma once
// The service port over the real Win32 calls: service control manager, SDDL, tokens, the shell's
// "runas" verb, known folders and the tunnel library.

#include "runner/tunnel_control/service_port.h"

#include <memory>

namespace tunnel_control {

class Win32ServicePort : public ServicePort
{
public:
    struct Options
    {
        // Tests set it so a missing program cannot open an error dialog nobody sees.
        bool noUi = false;
    };

    Win32ServicePort() = default;
    explicit Win32ServicePort(Options options) : options(options) {}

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
    char pathSeparator() const override { return '\\'; }
    std::string dataRootDisplayName() const override { return "%ProgramData%"; }
    std::string tunnelLogDisplayPath() const override { return "%ProgramData%\\RaraDAD\\log.bin"; }
    std::string tunnelLibraryName() const override { return "tunnel.dll"; }

    uint32_t createDirectory(const std::string &path) override;
    SecurityResult setFolderSecurity(const std::string &path, const SecurityGrant &grant) override;
    Opened<FileHandle> createFile(const std::string &path) override;
    uint32_t writeFile(FileHandle &file, const char *data, uint32_t size, uint32_t &written) override;
    uint32_t deleteFile(const std::string &path) override;

    Opened<LibraryHandle> loadLibrary(const std::string &path) override;
    EntryResult runTunnelEntry(LibraryHandle &library, const std::string &configPath) override;

    uint64_t tickCount() override;
    void sleep(uint32_t milliseconds) override;

    // Where the elevated install puts the service's own copy of the program:
    // "%ProgramFiles%\Orvo VPN"; empty when the known folder cannot be resolved.
    static std::string protectedProgramFolder();
    // Administrators own it and only they and LocalSystem may change it; users read and run it.
    static constexpr const char *kProgramFolderSddl = "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200A9;;;BU)";

private:
    Options options;
};

} // namespace tunnel_control
