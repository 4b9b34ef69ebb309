#pragma once
// An in-memory Windows machine for the tunnel service algorithms: one service manager, a file
// system, users and their rights, an elevation prompt and a virtual clock, with every OS call able to
// fail on request. Each FakeServicePort is one process on that machine (a user, elevated or not), so
// the elevated helper really runs InstallService against the same machine.

#include "runner/tunnel_control/service_port.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fake {

using tunnel_control::ServiceState;

// The OS calls a test can make fail.
enum class Op {
    openManager,
    openService,
    createService,
    changeServiceConfig,
    setSidType,
    setDescription,
    serviceDescriptor,
    serviceDacl,
    deleteService,
    queryState,
    startService,
    stopService,
    createDirectory,
    folderDescriptor,
    folderDacl,
    createFile,
    writeFile,
    deleteFile,
    loadLibrary,
    launch,
    protectedCopy,
    removeProtectedCopy,
};

struct FakeService
{
    tunnel_control::ServiceConfig config;
    std::string grantedSid; // the user the service DACL names
    std::string sddl;
    bool sidTypeUnrestricted = false;
    std::string description;
    ServiceState state = ServiceState::stopped;
    // A pending state turns into `next` at virtual time `at`.
    std::optional<std::pair<uint64_t, ServiceState>> transition;
};

// How the service reacts to start and stop; times are virtual milliseconds.
struct ServiceBehaviour
{
    uint64_t startDelayMs = 500;
    bool exitsDuringStartup = false; // reaches stopped instead of running
    bool staysStartPending = false;
    uint64_t stopDelayMs = 500;
    bool ignoresStop = false;        // stays in its state for ever after a stop control
};

// What the elevation prompt does.
struct Elevation
{
    enum class Kind { runHelper, refuse, noProcess, exitCode, hang };
    Kind kind = Kind::runHelper;
    uint32_t error = 0;    // refuse: the launch error (1223 for a dismissed prompt)
    uint32_t exitCode = 0; // exitCode: what the helper exits with, without running it
};

class FakeMachine
{
public:
    FakeMachine();

    // --- set-up and inspection (any thread) ---
    void failAlways(Op op, uint32_t error);
    void failOnce(Op op, uint32_t error);
    void clearFailure(Op op);
    void setBehaviour(const ServiceBehaviour &b);
    void setElevation(const Elevation &e);
    // Until released, an elevated launch blocks (for real, bounded) before it runs the helper.
    void holdElevation();
    void releaseElevation();
    bool waitUntilElevationHeld(int realMs);
    // Until released, a status query blocks (for real, at most 5 s): a service manager slow to answer.
    void holdStatusQueries();
    void releaseStatusQueries();
    bool waitUntilStatusQueryHeld(int realMs);
    // Makes a later write short by this many bytes.
    void setShortWrite(uint32_t missingBytes);
    void setDataFolderResolvable(bool resolvable);
    void setLibraryPresent(bool present, bool entryPresent = true, bool entryResult = true);
    // Creates the service as a past install by `sid` would have.
    void installServiceFor(const std::string &sid);
    void setServiceState(ServiceState state);

    bool serviceExists() const;
    std::optional<FakeService> service() const;
    ServiceState serviceState() const;
    bool fileExists(const std::string &path) const;
    std::optional<std::string> fileContent(const std::string &path) const;
    void putFile(const std::string &path, const std::string &content);
    void removeDirectory(const std::string &path);
    bool directoryExists(const std::string &path) const;
    std::optional<std::string> folderGrant(const std::string &path) const; // the SDDL set on it
    int elevations() const;
    std::vector<std::string> elevationArguments() const;
    int openHandles() const;
    uint64_t now() const;
    std::vector<std::string> calls() const;
    void clearCalls();
    uint64_t tunnelEntryCalls() const;
    std::string tunnelEntryPath() const;
    std::string protectedCopyOf() const;

    static constexpr const char *kDataFolder = "C:\\ProgramData\\RaraDAD";
    static constexpr const char *kConfigPath = "C:\\ProgramData\\RaraDAD\\RaraDAD.conf";
    static constexpr const char *kUserExe = "C:\\Users\\ana\\Downloads\\orvo_vpn.exe";
    static constexpr const char *kProtectedExe = "C:\\Program Files\\Orvo VPN\\orvo_vpn.exe";

private:
    friend class FakeServicePort;
    friend class FakeHandleBase;

    // Returns the failure scripted for `op` (consuming a one-time one) and records the call.
    uint32_t scripted(Op op, const char *name);
    void settle(FakeService &s) const;

    mutable std::mutex mutex;
    std::condition_variable released;
    uint64_t clock = 1'000'000; // an arbitrary, large boot time
    std::map<Op, uint32_t> always;
    std::map<Op, uint32_t> once;
    ServiceBehaviour behaviour;
    Elevation elevation;
    bool elevationHeld = false;
    bool elevationWaiting = false;
    bool queriesHeld = false;
    bool queryWaiting = false;
    uint32_t shortWrite = 0;
    bool dataFolderResolvable = true;
    bool libraryPresent = true;
    bool entryPresent = true;
    bool entryResult = true;
    std::optional<FakeService> svc;
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> folders; // path → SDDL (empty: default security)
    std::map<std::string, std::string> folderUsers; // path → user granted write access
    int elevationCount = 0;
    std::vector<std::string> lastElevationArguments;
    int handles = 0;
    std::vector<std::string> log;
    uint64_t entryCalls = 0;
    std::string entryPath;
    std::string copiedFrom;
};

class FakeServicePort : public tunnel_control::ServicePort
{
public:
    FakeServicePort(std::shared_ptr<FakeMachine> machine, std::string userSid, bool elevated = false,
                    std::string executable = FakeMachine::kUserExe);

    void setExecutablePath(std::string path) { executable = std::move(path); }
    void setUserSid(std::string sid) { user = std::move(sid); }

    tunnel_control::Opened<tunnel_control::ManagerHandle> openManager(tunnel_control::ManagerAccess access) override;
    tunnel_control::Opened<tunnel_control::ServiceHandle> openService(tunnel_control::ManagerHandle &manager,
                                                                      const std::string &name, uint32_t access) override;
    tunnel_control::Opened<tunnel_control::ServiceHandle> createService(tunnel_control::ManagerHandle &manager,
                                                                        const tunnel_control::ServiceConfig &config) override;
    uint32_t changeServiceConfig(tunnel_control::ServiceHandle &service, const tunnel_control::ServiceConfig &config) override;
    uint32_t setServiceSidTypeUnrestricted(tunnel_control::ServiceHandle &service) override;
    uint32_t setServiceDescription(tunnel_control::ServiceHandle &service, const std::string &description) override;
    tunnel_control::SecurityResult setServiceSecurity(tunnel_control::ServiceHandle &service,
                                                      const tunnel_control::SecurityGrant &grant) override;
    uint32_t deleteService(tunnel_control::ServiceHandle &service) override;
    tunnel_control::ServiceState queryState(tunnel_control::ServiceHandle &service) override;
    uint32_t startService(tunnel_control::ServiceHandle &service) override;
    uint32_t stopService(tunnel_control::ServiceHandle &service) override;

    std::string currentUserSid() override;
    bool isValidSid(const std::string &sid) override;
    tunnel_control::ElevatedLaunch launchElevatedAndWait(const std::string &executable,
                                                         const std::vector<std::string> &arguments,
                                                         uint32_t timeoutMs) override;
    tunnel_control::ProtectedCopy installProtectedCopy(const std::string &executablePath) override;
    uint32_t removeProtectedCopy() override;

    std::string executablePath() override;
    std::string dataFolderPath() override;
    char pathSeparator() const override { return '\\'; }
    std::string dataRootDisplayName() const override { return "%ProgramData%"; }
    std::string tunnelLogDisplayPath() const override { return "%ProgramData%\\RaraDAD\\log.bin"; }
    std::string tunnelLibraryName() const override { return "tunnel.dll"; }

    uint32_t createDirectory(const std::string &path) override;
    tunnel_control::SecurityResult setFolderSecurity(const std::string &path, const tunnel_control::SecurityGrant &grant) override;
    tunnel_control::Opened<tunnel_control::FileHandle> createFile(const std::string &path) override;
    uint32_t writeFile(tunnel_control::FileHandle &file, const char *data, uint32_t size, uint32_t &written) override;
    uint32_t deleteFile(const std::string &path) override;

    tunnel_control::Opened<tunnel_control::LibraryHandle> loadLibrary(const std::string &path) override;
    tunnel_control::EntryResult runTunnelEntry(tunnel_control::LibraryHandle &library, const std::string &configPath) override;

    uint64_t tickCount() override;
    void sleep(uint32_t milliseconds) override;

private:
    std::shared_ptr<FakeMachine> machine;
    std::string user;
    bool elevated;
    std::string executable;
};

} // namespace fake
