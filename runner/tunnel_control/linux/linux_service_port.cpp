#include "runner/tunnel_control/linux/linux_service_port.h"

#include "runner/linux/linux_tunnel.h"
#include "runner/linux/process_runner.h"
#include "runner/tunnel_control/linux/systemd_texts.h"
#include "runner/tunnel_control/monotonic_clock.h"
#include "runner/tunnel_control/platform_port.h"

#include <systemd/sd-bus.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

extern char **environ;

namespace tunnel_control {
namespace {

constexpr const char *kSystemd = "org.freedesktop.systemd1";
constexpr const char *kSystemdPath = "/org/freedesktop/systemd1";
constexpr const char *kManagerInterface = "org.freedesktop.systemd1.Manager";
constexpr const char *kUnitInterface = "org.freedesktop.systemd1.Unit";
constexpr const char *kJobInterface = "org.freedesktop.systemd1.Job";
constexpr uint32_t kGeneralFailure = 31; // ERROR_GEN_FAILURE
constexpr int kPkexecDismissed = 126;    // the authentication dialog was dismissed
constexpr int kPkexecRefused = 127;      // not authorised, or pkexec itself failed
constexpr int kRuleReloadWaitMs = 3000;
constexpr uint64_t kQuickCallTimeoutUs = 1000000;
constexpr uint64_t kJobCallTimeoutUs = 10000000;
constexpr uint64_t kReloadCallTimeoutUs = 60000000;
constexpr uint64_t kMaxProgramBytes = 512ull << 20; // a sanitizer build of the service program fits

struct BusError
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~BusError() { sd_bus_error_free(&error); }
};

struct BusMessage
{
    sd_bus_message *message = nullptr;
    ~BusMessage() { sd_bus_message_unref(message); }
};

uint32_t winErrorFromBus(const sd_bus_error &error, int result)
{
    static const struct
    {
        const char *name;
        uint32_t win;
    } names[] = {
        {SD_BUS_ERROR_ACCESS_DENIED, win_error::kAccessDenied},
        {SD_BUS_ERROR_INTERACTIVE_AUTHORIZATION_REQUIRED, win_error::kAccessDenied},
        {"org.freedesktop.systemd1.NoSuchUnit", win_error::kServiceDoesNotExist},
        {"org.freedesktop.systemd1.UnitMasked", win_error::kServiceDisabled},
        {SD_BUS_ERROR_SERVICE_UNKNOWN, win_error::kServiceRequestTimeout},
        {SD_BUS_ERROR_NO_REPLY, win_error::kServiceRequestTimeout},
        {SD_BUS_ERROR_TIMEOUT, win_error::kServiceRequestTimeout},
    };
    for (const auto &entry : names)
        if (sd_bus_error_has_name(&error, entry.name)) return entry.win;
    return winErrorFromErrno(-result);
}

// A connection shared by a manager and the services opened through it; closed with the last of them.
using Bus = std::shared_ptr<sd_bus>;

class LinuxManager : public ManagerHandle
{
public:
    explicit LinuxManager(Bus shared) : shared(std::move(shared)), bus(this->shared.get()) {}
    Bus shared;
    sd_bus *bus;
};

int openSystemBus(sd_bus **bus)
{
    const int r = sd_bus_open_system(bus);
    // No password prompt from a start or stop: a refusal must come back so the app can install.
    if (r >= 0) sd_bus_set_allow_interactive_authorization(*bus, 0);
    return r;
}

uint32_t busOpenError(int r)
{
    return r == -ENOENT || r == -ECONNREFUSED ? win_error::kServiceRequestTimeout : winErrorFromErrno(-r);
}

class LinuxService : public ServiceHandle
{
public:
    LinuxService(Bus shared, std::string name, std::string unit, std::string path)
        : shared(std::move(shared)), bus(this->shared.get()), serviceName(std::move(name)), unit(std::move(unit)),
          objectPath(std::move(path))
    {
    }

    Bus shared;
    sd_bus *bus;
    std::string serviceName;
    std::string unit;
    std::string objectPath;
    // The job of the last start or stop sent through this handle: until systemd finishes it the unit
    // may still read "inactive", which is not yet the answer.
    std::string job;
    ServiceState jobState = ServiceState::unknown;
};

class LinuxFile : public FileHandle
{
public:
    explicit LinuxFile(int fd) : fd(fd) {}
    ~LinuxFile() override { close(fd); }
    int fd;
};

class LinuxTunnelLibrary : public LibraryHandle
{
public:
    explicit LinuxTunnelLibrary(TunnelTools tools) : tools(std::move(tools)) {}
    TunnelTools tools;
};

std::string unitNameOf(const std::string &serviceName)
{
    return systemdEscape(serviceName) + ".service";
}

// A manager call that may take longer than a status read: the connection's own time-out is the stage
// poll's one second.
int callManagerSlowly(sd_bus *bus, const char *method, uint64_t timeoutUs, sd_bus_error *error, sd_bus_message **reply,
                      const char *unit = nullptr)
{
    BusMessage call;
    int r = sd_bus_message_new_method_call(bus, &call.message, kSystemd, kSystemdPath, kManagerInterface, method);
    if (r >= 0 && unit) r = sd_bus_message_append(call.message, "ss", unit, "replace");
    if (r < 0) return r;
    return sd_bus_call(bus, call.message, timeoutUs, error, reply);
}

// Queues a start or stop; the handle follows the job until systemd has finished it.
uint32_t queueJob(LinuxService &service, const char *method, ServiceState pending)
{
    BusError error;
    BusMessage reply;
    const int r =
        callManagerSlowly(service.bus, method, kJobCallTimeoutUs, &error.error, &reply.message, service.unit.c_str());
    if (r < 0) return winErrorFromBus(error.error, r);
    const char *job = nullptr;
    if (sd_bus_message_read(reply.message, "o", &job) >= 0 && job != nullptr) {
        service.job = job;
        service.jobState = pending;
    }
    return win_error::kSuccess;
}

uint32_t reloadSystemd(sd_bus *bus)
{
    BusError error;
    const int r = callManagerSlowly(bus, "Reload", kReloadCallTimeoutUs, &error.error, nullptr);
    return r < 0 ? winErrorFromBus(error.error, r) : win_error::kSuccess;
}

bool readWholeFile(const std::string &path, std::string &out)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    ssize_t n;
    out.clear();
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(fd);
    return n == 0;
}

// Replaces a root-owned file in one step: a reader sees the old text or the new, never half.
uint32_t replaceFile(const std::string &path, const std::string &text, mode_t mode)
{
    const std::string temporary = path + ".orvo-new";
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return winErrorFromErrno(errno);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == text.size() && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    const int saved = errno;
    close(fd);
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        const uint32_t error = winErrorFromErrno(ok ? errno : saved);
        unlink(temporary.c_str());
        return error ? error : win_error::kWriteFault;
    }
    return win_error::kSuccess;
}

// The path this program was started from, also after another file has replaced it there.
std::string runningProgramPath()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
    std::string path(buffer, static_cast<size_t>(n));
    constexpr std::string_view kReplaced = " (deleted)";
    if (path.size() > kReplaced.size() &&
        path.compare(path.size() - kReplaced.size(), kReplaced.size(), kReplaced) == 0)
        path.resize(path.size() - kReplaced.size());
    return path;
}

// Reads a program through one descriptor: a regular ELF file of bounded size, never a link.
uint32_t readProgram(const std::string &path, std::string &program)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (path == "/proc/self/exe" ? 0 : O_NOFOLLOW));
    if (fd < 0) return winErrorFromErrno(errno);
    struct stat st
    {
    };
    uint32_t error = win_error::kSuccess;
    if (fstat(fd, &st) != 0)
        error = winErrorFromErrno(errno);
    else if (!S_ISREG(st.st_mode) || st.st_size < 4 || static_cast<uint64_t>(st.st_size) > kMaxProgramBytes)
        error = win_error::kInvalidParameter;
    program.clear();
    char buffer[65536];
    while (error == win_error::kSuccess) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = winErrorFromErrno(errno);
        if (n <= 0) break;
        program.append(buffer, static_cast<size_t>(n));
        if (program.size() > kMaxProgramBytes) error = win_error::kInvalidParameter;
    }
    close(fd);
    if (error == win_error::kSuccess && program.compare(0, 4,
                                                        "\x7f"
                                                        "ELF") != 0)
        error = win_error::kInvalidParameter;
    return error;
}

uint32_t removeFile(const std::string &path)
{
    return unlink(path.c_str()) == 0 || errno == ENOENT ? win_error::kSuccess : winErrorFromErrno(errno);
}

bool parseUid(const std::string &text, uid_t &uid)
{
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value >= 0xFFFFFFFFull) // (uid_t)-1 means "no user"
        return false;
    uid = static_cast<uid_t>(value);
    return true;
}

// polkitd re-reads its rules when the folder changes and announces it with Authority.Changed; a
// start right after the install must not race that reload.
class PolkitReloadWatch
{
public:
    explicit PolkitReloadWatch(sd_bus *bus) : bus(bus)
    {
        BusError error;
        int hasOwner = 0;
        BusMessage reply;
        if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", &error.error, &reply.message, "s", "org.freedesktop.PolicyKit1") < 0 ||
            sd_bus_message_read(reply.message, "b", &hasOwner) < 0 || !hasOwner)
            return; // not running: it reads the new rule when it starts
        watching = sd_bus_match_signal(bus, &slot, "org.freedesktop.PolicyKit1",
                                       "/org/freedesktop/PolicyKit1/Authority", "org.freedesktop.PolicyKit1.Authority",
                                       "Changed", &PolkitReloadWatch::onChanged, this) >= 0;
    }
    ~PolkitReloadWatch() { sd_bus_slot_unref(slot); }

    void wait(int timeoutMs)
    {
        if (!watching) return;
        const uint64_t start = monotonicMs();
        while (!changed) {
            if (sd_bus_process(bus, nullptr) > 0) continue;
            const long long elapsed = static_cast<long long>(monotonicMs() - start);
            if (elapsed >= timeoutMs) return;
            sd_bus_wait(bus, static_cast<uint64_t>(timeoutMs - elapsed) * 1000);
        }
    }

private:
    static int onChanged(sd_bus_message *, void *self, sd_bus_error *)
    {
        static_cast<PolkitReloadWatch *>(self)->changed = true;
        return 0;
    }

    sd_bus *bus;
    sd_bus_slot *slot = nullptr;
    bool watching = false;
    bool changed = false;
};

} // namespace

uint32_t winErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return kGeneralFailure;
    case EACCES:
    case EPERM:
    case EROFS:
        return win_error::kAccessDenied;
    case ENOENT:
        return win_error::kFileNotFound;
    case ENOTDIR:
        return win_error::kPathNotFound;
    case EEXIST:
        return win_error::kAlreadyExists;
    case ENOMEM:
        return win_error::kNotEnoughMemory;
    case EINVAL:
        return win_error::kInvalidParameter;
    case ENOSPC:
    case EIO:
        return win_error::kWriteFault;
    case ETIMEDOUT:
        return win_error::kServiceRequestTimeout;
    case ELOOP:
        return win_error::kAccessDenied; // a link where a plain file or folder belongs
    default:
        return kGeneralFailure;
    }
}

std::string userNameOfUid(const std::string &uidText)
{
    uid_t uid = 0;
    if (!parseUid(uidText, uid)) return {};
    passwd entry{};
    passwd *found = nullptr;
    std::string buffer(16384, '\0');
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return found->pw_name;
}

LinuxServicePort::LinuxServicePort(LinuxPortPaths paths) : paths(std::move(paths)) {}

std::string LinuxServicePort::unitFilePath(const std::string &serviceName) const
{
    return paths.unitFolder + "/" + unitNameOf(serviceName);
}

Opened<ManagerHandle> LinuxServicePort::openManager(ManagerAccess access)
{
    if (access == ManagerAccess::connect) {
        // The stage poll asks every second: its thread keeps one connection, and no answer may keep it
        // waiting longer than a second.
        thread_local Bus shared;
        if (!shared || sd_bus_is_open(shared.get()) <= 0) {
            sd_bus *bus = nullptr;
            if (const int r = openSystemBus(&bus); r < 0) return {nullptr, busOpenError(r)};
            sd_bus_set_method_call_timeout(bus, kQuickCallTimeoutUs);
            shared = Bus(bus, sd_bus_flush_close_unref);
        }
        return {std::make_unique<LinuxManager>(shared), win_error::kSuccess};
    }
    sd_bus *bus = nullptr;
    if (const int r = openSystemBus(&bus); r < 0) return {nullptr, busOpenError(r)};
    return {std::make_unique<LinuxManager>(Bus(bus, sd_bus_flush_close_unref)), win_error::kSuccess};
}

bool LinuxServicePort::mayStartAndStop() const
{
    if (geteuid() == 0) return true;
    // polkit answers an unprivileged caller only about actions without details, and its rules are
    // root's to read. The install that names a user in the unit's rule also grants that user, and only
    // that user, the data folder: the folder tells whether this caller holds the rights.
    if (access(paths.dataFolder.c_str(), R_OK | W_OK | X_OK) == 0) return true;
    return errno != EACCES && errno != EPERM && errno != ENOENT;
}
Opened<ServiceHandle> LinuxServicePort::openService(ManagerHandle &managerHandle, const std::string &name,
                                                    uint32_t access)
{
    auto &manager = static_cast<LinuxManager &>(managerHandle);
    const std::string unit = unitNameOf(name);
    BusError error;
    BusMessage reply;
    int r = sd_bus_call_method(manager.bus, kSystemd, kSystemdPath, kManagerInterface, "LoadUnit", &error.error,
                               &reply.message, "s", unit.c_str());
    if (r < 0) return {nullptr, winErrorFromBus(error.error, r)};
    const char *path = nullptr;
    if (sd_bus_message_read(reply.message, "o", &path) < 0 || path == nullptr) return {nullptr, kGeneralFailure};
    std::string objectPath = path;

    BusError stateError;
    char *loadState = nullptr;
    r = sd_bus_get_property_string(manager.bus, kSystemd, objectPath.c_str(), kUnitInterface, "LoadState",
                                   &stateError.error, &loadState);
    if (r < 0) return {nullptr, winErrorFromBus(stateError.error, r)};
    const std::string state = loadState;
    free(loadState);
    if (state == "not-found") return {nullptr, win_error::kServiceDoesNotExist};
    if (state == "masked") return {nullptr, win_error::kServiceDisabled};
    // Asked for the right to start or stop, and refused at once when it is not there, as a refused open.
    if (access != kServiceAll && (access & (kServiceStart | kServiceStop)) && !mayStartAndStop())
        return {nullptr, win_error::kAccessDenied};
    return {std::make_unique<LinuxService>(manager.shared, name, unit, objectPath), win_error::kSuccess};
}

uint32_t LinuxServicePort::writeUnit(const ServiceConfig &config)
{
    UnitTexts texts;
    texts.executablePath = config.executablePath;
    texts.configPath = config.configPath;
    texts.description = config.displayName;
    texts.ipPath = findSystemTool("ip");
    texts.resolvconfPath = findSystemTool("resolvconf");
    if (texts.ipPath.empty()) return win_error::kFileNotFound;
    const auto text = tunnelUnitText(texts);
    if (!text) return win_error::kInvalidParameter;
    return replaceFile(unitFilePath(config.name), *text, 0644);
}

Opened<ServiceHandle> LinuxServicePort::createService(ManagerHandle &managerHandle, const ServiceConfig &config)
{
    auto &manager = static_cast<LinuxManager &>(managerHandle);
    struct stat st
    {
    };
    if (lstat(unitFilePath(config.name).c_str(), &st) == 0) return {nullptr, win_error::kServiceExists};
    if (uint32_t error = writeUnit(config)) return {nullptr, error};
    if (uint32_t error = reloadSystemd(manager.bus)) return {nullptr, error};
    return openService(managerHandle, config.name, kServiceAll);
}

uint32_t LinuxServicePort::changeServiceConfig(ServiceHandle &serviceHandle, const ServiceConfig &config)
{
    auto &service = static_cast<LinuxService &>(serviceHandle);
    if (uint32_t error = writeUnit(config)) return error;
    return reloadSystemd(service.bus);
}

uint32_t LinuxServicePort::setServiceSidTypeUnrestricted(ServiceHandle &)
{
    return win_error::kSuccess; // systemd has no service SIDs
}

uint32_t LinuxServicePort::setServiceDescription(ServiceHandle &, const std::string &)
{
    return win_error::kSuccess; // the unit file already carries it
}

SecurityResult LinuxServicePort::setServiceSecurity(ServiceHandle &serviceHandle, const SecurityGrant &grant)
{
    auto &service = static_cast<LinuxService &>(serviceHandle);
    const std::string user = userNameOfUid(grant.userSid);
    const auto rule = user.empty() ? std::nullopt : polkitRuleText(service.unit, user);
    if (!rule) return {SecurityResult::Failure::descriptor, win_error::kInvalidSid};
    std::string current;
    if (readWholeFile(paths.polkitRule, current) && current == *rule) return {};
    PolkitReloadWatch watch(service.bus);
    if (uint32_t error = replaceFile(paths.polkitRule, *rule, 0644)) return {SecurityResult::Failure::apply, error};
    watch.wait(kRuleReloadWaitMs);
    return {};
}

uint32_t LinuxServicePort::deleteService(ServiceHandle &serviceHandle)
{
    auto &service = static_cast<LinuxService &>(serviceHandle);
    if (uint32_t error = removeFile(unitFilePath(service.serviceName))) return error;
    const uint32_t ruleError = removeFile(paths.polkitRule);
    const uint32_t reloadError = reloadSystemd(service.bus);
    return ruleError ? ruleError : reloadError;
}

uint32_t LinuxServicePort::removeProtectedCopy()
{
    // The program of earlier versions, which registered the desktop program itself, goes too.
    for (const char *name : {kServiceProgramName, "orvo_vpn"})
        if (uint32_t error = removeFile(paths.protectedFolder + "/" + name)) return error;
    if (rmdir(paths.protectedFolder.c_str()) != 0 && errno != ENOENT) return winErrorFromErrno(errno);
    return win_error::kSuccess;
}

ServiceState LinuxServicePort::queryState(ServiceHandle &serviceHandle)
{
    auto &service = static_cast<LinuxService &>(serviceHandle);
    if (!service.job.empty()) {
        BusError error;
        char *jobState = nullptr;
        const int r = sd_bus_get_property_string(service.bus, kSystemd, service.job.c_str(), kJobInterface, "State",
                                                 &error.error, &jobState);
        free(jobState);
        if (r >= 0) return service.jobState;
        service.job.clear(); // finished: the unit's own state is the answer now
    }
    BusError error;
    char *active = nullptr;
    const int r = sd_bus_get_property_string(service.bus, kSystemd, service.objectPath.c_str(), kUnitInterface,
                                             "ActiveState", &error.error, &active);
    if (r < 0) return ServiceState::unknown;
    const std::string state = active;
    free(active);
    if (state == "active") return ServiceState::running;
    if (state == "activating") return ServiceState::startPending;
    if (state == "deactivating") return ServiceState::stopPending;
    return ServiceState::stopped;
}

uint32_t LinuxServicePort::startService(ServiceHandle &service)
{
    return queueJob(static_cast<LinuxService &>(service), "StartUnit", ServiceState::startPending);
}

uint32_t LinuxServicePort::stopService(ServiceHandle &service)
{
    return queueJob(static_cast<LinuxService &>(service), "StopUnit", ServiceState::stopPending);
}

std::string LinuxServicePort::currentUserSid()
{
    return std::to_string(getuid());
}

bool LinuxServicePort::isValidSid(const std::string &sid)
{
    if (userNameOfUid(sid).empty()) return false;
    // Through pkexec the helper may grant rights only to the user who asked for them.
    const char *caller = std::getenv("PKEXEC_UID");
    return caller == nullptr || sid == caller;
}

ElevatedLaunch LinuxServicePort::launchElevatedAndWait(const std::string &executable,
                                                       const std::vector<std::string> &arguments, uint32_t timeoutMs)
{
    ElevatedLaunch launch;
    std::vector<char *> argv = {const_cast<char *>(paths.pkexec.c_str()), const_cast<char *>(executable.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, paths.pkexec.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        launch.launchError = winErrorFromErrno(spawned);
        return launch;
    }
    const uint64_t deadline = tickCount() + timeoutMs;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            launch.launchError = winErrorFromErrno(errno);
            return launch;
        }
        if (tickCount() >= deadline) {
            launch.waited = true;
            launch.exitCode = win_error::kStillActive;
            std::thread([pid] { waitpid(pid, nullptr, 0); }).detach(); // reaped whenever it ends
            return launch;
        }
        sleep(50);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == kPkexecDismissed) {
        launch.launchError = win_error::kCancelled;
    } else if (code == kPkexecRefused) {
        launch.launchError = static_cast<uint32_t>(code);
    } else {
        launch.waited = true;
        launch.exitCode = static_cast<uint32_t>(code);
    }
    return launch;
}

ProtectedCopy LinuxServicePort::installProtectedCopy(const std::string &executablePath)
{
    const std::string target = paths.protectedFolder + "/" + kServiceProgramName;
    char *resolved = realpath(executablePath.c_str(), nullptr);
    const std::string source = resolved ? resolved : executablePath;
    free(resolved);
    if (source == target) return {target, win_error::kSuccess};

    // Read once, before anything else: the user owns the folder the program came from and may swap the
    // file at that path while this runs. The running program is copied through /proc/self/exe, the very
    // file that was started elevated, whatever its path names by now.
    std::string program;
    if (uint32_t error = readProgram(source == runningProgramPath() ? "/proc/self/exe" : source, program))
        return {{}, error};

    // /usr/local/libexec need not exist yet: create the missing folders, root's as the rest of /usr.
    for (size_t slash = paths.protectedFolder.find('/', 1);; slash = paths.protectedFolder.find('/', slash + 1)) {
        const std::string folder = paths.protectedFolder.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return {{}, winErrorFromErrno(errno)};
        if (slash == std::string::npos) break;
    }
    // Only a real folder that root alone can write will do.
    const int folder = open(paths.protectedFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return {{}, winErrorFromErrno(errno)};
    const bool folderOk = fchown(folder, 0, 0) == 0 && fchmod(folder, 0755) == 0;
    close(folder);
    if (!folderOk) return {{}, winErrorFromErrno(errno)};

    if (uint32_t error = replaceFile(target, program, 0755)) return {{}, error};
    return {target, win_error::kSuccess};
}

std::string LinuxServicePort::executablePath()
{
    // The privileged modes run in the service program beside the desktop one, which loads no Qt.
    const std::string self = runningProgramPath();
    const size_t slash = self.rfind('/');
    if (slash == std::string::npos || self.compare(slash + 1, std::string::npos, kServiceProgramName) == 0) return self;
    const std::string helper = self.substr(0, slash + 1) + kServiceProgramName;
    return access(helper.c_str(), X_OK) == 0 ? helper : self;
}

std::string LinuxServicePort::dataFolderPath()
{
    return paths.dataFolder;
}

std::string LinuxServicePort::dataRootDisplayName() const
{
    return paths.dataFolder;
}

std::string LinuxServicePort::tunnelLogDisplayPath() const
{
    // Quoted: a shell would read the escape's backslash away.
    return "journalctl -u '" + unitNameOf("WireGuardTunnel$RaraDAD") + "'";
}

uint32_t LinuxServicePort::createDirectory(const std::string &path)
{
    if (mkdir(path.c_str(), 0700) == 0) return win_error::kSuccess;
    return errno == EEXIST ? win_error::kAlreadyExists : winErrorFromErrno(errno);
}

SecurityResult LinuxServicePort::setFolderSecurity(const std::string &path, const SecurityGrant &grant)
{
    uid_t uid = 0;
    if (userNameOfUid(grant.userSid).empty() || !parseUid(grant.userSid, uid))
        return {SecurityResult::Failure::descriptor, win_error::kInvalidSid};
    // Root owns the folder; the user may create, read and delete files in it, nobody else may look.
    const std::string text = "u::rwx,g::---,o::---,u:" + grant.userSid + ":rwx,m::rwx";
    acl_t acl = acl_from_text(text.c_str());
    if (acl == nullptr) return {SecurityResult::Failure::descriptor, winErrorFromErrno(errno)};
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0 && fchown(fd, 0, 0) == 0 && fchmod(fd, 0770) == 0 && acl_set_fd(fd, acl) == 0;
    if (ok) {
        // No default entries: files get exactly the mode their writer gives them.
        const std::string byFd = "/proc/self/fd/" + std::to_string(fd);
        ok = acl_delete_def_file(byFd.c_str()) == 0 || errno == ENOTSUP;
    }
    const int saved = errno;
    if (fd >= 0) close(fd);
    acl_free(acl);
    if (!ok) return {SecurityResult::Failure::apply, winErrorFromErrno(saved)};
    return {};
}

Opened<FileHandle> LinuxServicePort::createFile(const std::string &path)
{
    // Replace by unlinking, never by writing through: whatever is there (another user's file, a link)
    // is removed, and the new file is the writer's own with mode 0600.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return {nullptr, winErrorFromErrno(errno)};
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {nullptr, errno == ENOENT ? win_error::kPathNotFound : winErrorFromErrno(errno)};
    if (fchmod(fd, 0600) != 0) {
        const uint32_t error = winErrorFromErrno(errno);
        close(fd);
        unlink(path.c_str());
        return {nullptr, error};
    }
    return {std::make_unique<LinuxFile>(fd), win_error::kSuccess};
}

uint32_t LinuxServicePort::writeFile(FileHandle &file, const char *data, uint32_t size, uint32_t &written)
{
    written = 0;
    ssize_t n;
    do {
        n = write(static_cast<LinuxFile &>(file).fd, data, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return winErrorFromErrno(errno);
    written = static_cast<uint32_t>(n);
    return win_error::kSuccess;
}

uint32_t LinuxServicePort::deleteFile(const std::string &path)
{
    return unlink(path.c_str()) == 0 ? win_error::kSuccess : winErrorFromErrno(errno);
}

Opened<LibraryHandle> LinuxServicePort::loadLibrary(const std::string &)
{
    // The tunnel "library" is this body plus the system's WireGuard tools.
    TunnelTools tools = TunnelTools::find();
    if (!tools.complete()) return {nullptr, win_error::kFileNotFound};
    return {std::make_unique<LinuxTunnelLibrary>(std::move(tools)), win_error::kSuccess};
}

EntryResult LinuxServicePort::runTunnelEntry(LibraryHandle &library, const std::string &configPath)
{
    return runLinuxTunnel(configPath, static_cast<LinuxTunnelLibrary &>(library).tools) != 0
               ? EntryResult::returnedNonZero
               : EntryResult::returnedZero;
}

uint64_t LinuxServicePort::tickCount()
{
    return monotonicMs();
}

void LinuxServicePort::sleep(uint32_t milliseconds)
{
    sleepMs(milliseconds);
}

std::unique_ptr<ServicePort> makePlatformPort()
{
    return std::make_unique<LinuxServicePort>();
}

} // namespace tunnel_control
