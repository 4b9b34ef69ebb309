/*
 * Implements tunnel service control once over an abstract ServicePort, so the same logic runs
 * against the Windows port or the stub. Connect and Disconnect report failures through an optional
 * OpError code and message; InstallService, UninstallService and RunService return numeric exit
 * codes for the command-line modes. When the service is missing or denies access, Connect calls
 * RequestElevatedInstall, which relaunches this executable with /tunnel-install and the user's
 * SID, and then retries once. The config file written by WriteConfig is the path shared with the
 * service, whose command line names it.
 */
#include "runner/tunnel_control/tunnel_control.h"

#include <limits>

namespace tunnel_control {

namespace {

using namespace win_error;

// A null err is allowed: the failure is then signalled only by the caller's return value.
void fail(OpError *err, const char *code, std::string message)
{
    if (!err) return;
    err->code = code;
    err->message = std::move(message);
}

// Polls until `done` holds for the state, or the deadline passes. The order (query, check, deadline,
// sleep) means a state reached right at the deadline still counts.
template <typename Done> bool waitForState(ServicePort &port, ServiceHandle &service, uint32_t timeoutMs, Done done)
{
    // Example: tickCount 1000 and timeout 10000 give a deadline of 11000; with the 250 ms poll the
    // state is read about 41 times before false is returned.
    const uint64_t deadline = port.tickCount() + timeoutMs;
    for (;;) {
        if (done(port.queryState(service))) return true;
        if (port.tickCount() >= deadline) return false;
        port.sleep(kPollIntervalMs);
    }
}

// Disconnect and UninstallService ignore the result and carry on; only Connect treats a timeout as
// a failure.
bool waitForStopped(ServicePort &port, ServiceHandle &service, uint32_t timeoutMs)
{
    return waitForState(port, service, timeoutMs, [](ServiceState s) { return s == ServiceState::stopped; });
}

void failScm(OpError *err, uint32_t error)
{
    fail(err, "scm_unavailable", FormatOpMessage("Could not reach the service manager", error));
}

void failOpenService(OpError *err, uint32_t error)
{
    fail(err, "service_unavailable", FormatOpMessage("Could not open the tunnel service", error));
}

// The prefix ends with an unfinished entry; the SID and a closing parenthesis complete it.
std::string sddlFor(const char *prefix, const std::string &sid)
{
    return prefix + sid + ")";
}

} // namespace

std::string FormatOpMessage(const std::string &text, uint32_t error)
{
    return text + " (error " + std::to_string(error) + ")";
}

std::string DataFolderPath(ServicePort &port)
{
    return port.dataFolderPath();
}

// An empty folder yields an empty path; WriteConfig, DeleteConfig, InstallService and RunService
// check for it. Example: "/var/lib/raradad" + '/' + "RaraDAD" + ".conf".
std::string ConfigFilePath(ServicePort &port)
{
    const std::string folder = DataFolderPath(port);
    if (folder.empty()) return {};
    return folder + port.pathSeparator() + kConfigBaseName + ".conf";
}

ServiceConfig TunnelServiceConfig(ServicePort &port, const std::string &executablePath)
{
    ServiceConfig config;
    config.name = kServiceName;
    config.displayName = kDisplayName;
    config.description = kDescription;
    config.executablePath = executablePath;
    config.configPath = ConfigFilePath(port);
    // Both paths are quoted so spaces survive: C:\A B\x.exe and C:\D\RaraDAD.conf give "C:\A
    // B\x.exe" /service "C:\D\RaraDAD.conf".
    config.binaryPath = "\"" + executablePath + "\" /service \"" + config.configPath + "\"";
    // Services that the service manager must start before this one.
    config.dependencies = {"Nsi", "TcpIp"};
    return config;
}

bool Connect(ServicePort &port, const std::string &config, OpError *err)
{
    // retried allows at most one elevated install per call; any denial after it is final.
    bool retried = false;
    for (;;) {
        // Each pass reopens the manager and service, so no handle opened before an install is
        // reused after it.
        auto manager = port.openManager(ManagerAccess::connect);
        if (!manager) {
            failScm(err, manager.error);
            return false;
        }

        auto service =
            port.openService(*manager.handle, kServiceName, kServiceQueryStatus | kServiceStart | kServiceStop);
        if (!service) {
            // A missing service or a denied open are the cases an install can cure; any other open
            // error fails at once.
            const bool installable = service.error == kServiceDoesNotExist || service.error == kAccessDenied;
            if (!installable || retried) {
                failOpenService(err, service.error);
                return false;
            }
            if (!RequestElevatedInstall(port, err)) return false;
            retried = true;
            continue;
        }

        // A tunnel that is already running or starting is stopped first, so the start below
        // launches a fresh process after the new config is written.
        const ServiceState state = port.queryState(*service.handle);
        if (state == ServiceState::startPending || state == ServiceState::running) {
            // The stop result is not checked; waitForStopped decides whether the stop worked.
            port.stopService(*service.handle);
            if (!waitForStopped(port, *service.handle, kStopWaitMs)) {
                fail(err, "stop_failed", "Timed out stopping the previous tunnel");
                return false;
            }
        }

        // If the write fails, err already holds WriteConfig's message; on the first pass control
        // falls through to the elevated install.
        if (WriteConfig(port, config, err)) {
            const uint32_t startError = port.startService(*service.handle);
            if (startError == kSuccess) {
                // last keeps the final state seen. If the deadline passes while the service is
                // still start pending, last is neither running nor stopped, and that counts as a
                // failed start.
                ServiceState last = ServiceState::unknown;
                waitForState(port, *service.handle, kStartWaitMs, [&](ServiceState s) {
                    last = s;
                    return s == ServiceState::running || s == ServiceState::stopped;
                });
                if (last == ServiceState::running) return true;
                // The config is removed whenever the tunnel does not end up running.
                DeleteConfig(port);
                fail(err, "tunnel_failed",
                     "Tunnel service exited during startup (see " + port.tunnelLogDisplayPath() + ")");
                return false;
            }
            DeleteConfig(port);
            // Only access denied before any install leads on to the elevated install; every other
            // start error fails here.
            if (startError != kAccessDenied || retried) {
                fail(err, "start_failed", FormatOpMessage("Could not start the tunnel service", startError));
                return false;
            }
        } else if (retried) {
            // After an install a write failure is final, and err still holds WriteConfig's code.
            return false;
        }

        // The folder or the service denies this user: one elevated install, then try again.
        if (!RequestElevatedInstall(port, err)) return false;
        retried = true;
    }
}

// Once the manager is reached, the config file is deleted on every path except a failed stop
// request. A service that does not exist counts as already disconnected.
bool Disconnect(ServicePort &port, OpError *err)
{
    auto manager = port.openManager(ManagerAccess::connect);
    if (!manager) {
        failScm(err, manager.error);
        return false;
    }
    auto service = port.openService(*manager.handle, kServiceName, kServiceQueryStatus | kServiceStop);
    if (!service) {
        DeleteConfig(port);
        if (service.error == kServiceDoesNotExist) return true;
        failOpenService(err, service.error);
        return false;
    }
    if (port.queryState(*service.handle) == ServiceState::stopped) {
        DeleteConfig(port);
        return true;
    }
    const uint32_t stopError = port.stopService(*service.handle);
    // kServiceNotActive means the service stopped between the query and the stop request, which is
    // the wanted outcome.
    if (stopError != kSuccess && stopError != kServiceNotActive) {
        fail(err, "stop_failed", FormatOpMessage("Could not stop the tunnel service", stopError));
        return false;
    }
    // A service that ignores the stop still counts as disconnected: the app has nothing better to do.
    waitForStopped(port, *service.handle, kStopWaitMs);
    DeleteConfig(port);
    return true;
}

// Maps the service state to stage text. Failing to reach the manager or the service, and every
// state other than start pending, stop pending and running, reads as disconnected.
std::string QueryStage(ServicePort &port)
{
    auto manager = port.openManager(ManagerAccess::connect);
    if (!manager) return "disconnected";
    auto service = port.openService(*manager.handle, kServiceName, kServiceQueryStatus);
    if (!service) return "disconnected";
    switch (port.queryState(*service.handle)) {
    case ServiceState::startPending:
        return "connecting";
    case ServiceState::stopPending:
        return "disconnecting";
    case ServiceState::running:
        return "connected";
    default:
        return "disconnected";
    }
}

bool WriteConfig(ServicePort &port, const std::string &config, OpError *err)
{
    const std::string path = ConfigFilePath(port);
    if (path.empty()) {
        fail(err, "config_write_failed", "Could not resolve " + port.dataRootDisplayName());
        return false;
    }
    auto file = port.createFile(path);
    if (!file) {
        fail(err, "config_write_failed", FormatOpMessage("Could not write the tunnel config", file.error));
        return false;
    }
    // One write call with a 32-bit count: a text that does not fit is a short write, never a truncation.
    const bool fits = config.size() <= std::numeric_limits<uint32_t>::max();
    uint32_t written = 0;
    // When the text does not fit, size 0 keeps the check below consistent: writeError is
    // kWriteFault, so the file is still deleted.
    const uint32_t size = fits ? static_cast<uint32_t>(config.size()) : 0;
    const uint32_t writeError = fits ? port.writeFile(*file.handle, config.data(), size, written) : kWriteFault;
    // The handle is closed before deleteFile because the Win32 port creates the file with no
    // sharing, so a delete by path would fail while it is open.
    file.handle.reset();
    // written != size catches a write that reported success but stored fewer bytes; the partial
    // file is removed so the service never reads half a config.
    if (writeError != kSuccess || written != size) {
        port.deleteFile(path);
        fail(err, "config_write_failed", "Short write while saving the tunnel config");
        return false;
    }
    return true;
}

// Errors are ignored, a file that is already gone included.
void DeleteConfig(ServicePort &port)
{
    const std::string path = ConfigFilePath(port);
    if (!path.empty()) port.deleteFile(path);
}

bool RequestElevatedInstall(ServicePort &port, OpError *err)
{
    // sid names the user that InstallService grants access to, and executable is the program that
    // gets relaunched.
    const std::string sid = port.currentUserSid();
    const std::string executable = port.executablePath();
    if (sid.empty() || executable.empty()) {
        fail(err, "install_failed", "Could not resolve the current user or executable path");
        return false;
    }
    // The helper's command line is /tunnel-install followed by the SID, and its result comes back
    // as the process exit code.
    const ElevatedLaunch launch = port.launchElevatedAndWait(executable, {"/tunnel-install", sid}, kHelperWaitMs);
    if (launch.launchError != kSuccess) {
        // A launch error equal to kCancelled gets its own code, elevation_declined; every other
        // launch error is install_failed.
        fail(err, launch.launchError == kCancelled ? "elevation_declined" : "install_failed",
             FormatOpMessage("Could not launch the elevated tunnel installer", launch.launchError));
        return false;
    }
    // A launch with no process to wait on counts as exit code 1, a failure.
    const uint32_t exitCode = launch.waited ? launch.exitCode : 1;
    if (exitCode == 0) return true;
    fail(err, "install_failed", "Tunnel service install failed (helper exit code " + std::to_string(exitCode) + ")");
    return false;
}

bool ApplyFolderDacl(ServicePort &port, const std::string &path, const std::string &sid)
{
    // Builds the folder grant from kFolderSddlPrefix and the SID; any result that is not ok gives
    // false.
    return port.setFolderSecurity(path, {sddlFor(kFolderSddlPrefix, sid), sid}).ok();
}

// Each step returns its own exit code at the first failure, so the code names the failing step;
// kOk needs every checked step to succeed.
int InstallService(ServicePort &port, const std::string &sid)
{
    using namespace exit_code;
    // isValidSid keeps aliases and malformed text out of the descriptors built below, which paste
    // the SID in as text.
    if (sid.empty() || !port.isValidSid(sid)) return kInstallBadSid;

    const std::string folder = DataFolderPath(port);
    const std::string configPath = ConfigFilePath(port);
    const std::string executable = port.executablePath();
    if (folder.empty() || configPath.empty() || executable.empty()) return kInstallNoPaths;

    // An existing folder is accepted; its rights are reset next either way.
    const uint32_t folderError = port.createDirectory(folder);
    if (folderError != kSuccess && folderError != kAlreadyExists) return kInstallFolder;
    if (!ApplyFolderDacl(port, folder, sid)) return kInstallFolderDacl;

    // The service runs privileged: register a copy in a folder the user cannot write, never the
    // program the user started.
    const ProtectedCopy copy = port.installProtectedCopy(executable);
    if (copy.executablePath.empty()) return kInstallProtectedCopy;
    const ServiceConfig config = TunnelServiceConfig(port, copy.executablePath);

    auto manager = port.openManager(ManagerAccess::all);
    if (!manager) return kInstallManager;

    // An existing service is opened and reconfigured instead, so a reinstall points it at the
    // current copy and config path.
    auto service = port.createService(*manager.handle, config);
    if (!service) {
        if (service.error != kServiceExists) return kInstallCreate;
        service = port.openService(*manager.handle, kServiceName, kServiceAll);
        if (!service) return kInstallOpenExisting;
        if (port.changeServiceConfig(*service.handle, config) != kSuccess) return kInstallChangeConfig;
    }
    if (port.setServiceSidTypeUnrestricted(*service.handle) != kSuccess) return kInstallSidType;
    // The result is ignored: a missing description does not fail the install.
    port.setServiceDescription(*service.handle, kDescription);

    const SecurityResult security = port.setServiceSecurity(*service.handle, {sddlFor(kServiceSddlPrefix, sid), sid});
    if (security.failure == SecurityResult::Failure::descriptor) return kInstallDescriptor;
    if (security.failure == SecurityResult::Failure::apply) return kInstallServiceDacl;
    return kOk;
}

int UninstallService(ServicePort &port)
{
    using namespace exit_code;
    // The config goes first, before any step that can fail.
    DeleteConfig(port);
    auto manager = port.openManager(ManagerAccess::connect);
    if (!manager) return kUninstallManager;
    auto service = port.openService(*manager.handle, kServiceName, kServiceDelete | kServiceStop | kServiceQueryStatus);
    // No service means nothing to remove: the result is success, and the protected copy is left as
    // it is.
    if (!service) return service.error == kServiceDoesNotExist ? kOk : kUninstallOpen;
    // The stop and wait results are ignored; deleteService is tried whether or not the service has
    // stopped.
    port.stopService(*service.handle);
    waitForStopped(port, *service.handle, kStopWaitMs);
    if (port.deleteService(*service.handle) != kSuccess) return kUninstallDelete;
    // A failure to remove the protected copy shares kUninstallDelete with a failed deleteService.
    return port.removeProtectedCopy() == kSuccess ? kOk : kUninstallDelete;
}

int RunService(ServicePort &port, const std::string &configPath)
{
    using namespace exit_code;
    // An empty configPath falls back to the standard config path.
    const std::string config = configPath.empty() ? ConfigFilePath(port) : configPath;
    const std::string executable = port.executablePath();
    // Example: /opt/x/runner with separator '/' gives slash 6, so the library path is /opt/x/
    // followed by tunnelLibraryName.
    const std::size_t slash = executable.rfind(port.pathSeparator());
    if (config.empty() || executable.empty() || slash == std::string::npos) return kServiceNoPath;

    const std::string libraryPath = executable.substr(0, slash + 1) + port.tunnelLibraryName();
    auto library = port.loadLibrary(libraryPath);
    if (!library) return kServiceLibraryMissing;
    // A non-zero return from the entry is success (kOk), and zero is kServiceEntryFailed.
    switch (port.runTunnelEntry(*library.handle, config)) {
    case EntryResult::missing:
        return kServiceEntryMissing;
    case EntryResult::returnedZero:
        return kServiceEntryFailed;
    case EntryResult::returnedNonZero:
        return kOk;
    }
    // Reached only for an EntryResult value outside the three cases above.
    return kServiceEntryFailed;
}

} // namespace tunnel_control
