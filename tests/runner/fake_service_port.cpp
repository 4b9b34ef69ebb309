/*
 * A fake implementation of the tunnel service port, backed by one shared FakeMachine that each
 * FakeServicePort instance treats as its operating system. Each port call locks the machine mutex,
 * then passes through scripted(), which logs the call name and returns any failure a test queued
 * for that Op. If no failure is queued, the call applies the rules for users, elevation and
 * folders to the in-memory service, files and folders. Service start and stop record a pending
 * transition on the virtual clock, and settle() applies it lazily once the clock reaches it.
 * Handles count themselves on the machine. A condition variable lets a test thread pause an
 * elevated launch or a status query and watch it wait.
 */
#include "fake_service_port.h"

#include "runner/tunnel_control/tunnel_control.h"

#include <chrono>

namespace fake {

using namespace tunnel_control;
using namespace tunnel_control::win_error;

// Every open fake handle counts itself, so a test can see that each path closed what it opened.
class FakeHandleBase
{
public:
    // Takes the machine mutex, which std::mutex does not allow to be locked twice, so every port
    // method must unlock before constructing a handle.
    explicit FakeHandleBase(FakeMachine &machine) : owner(machine)
    {
        std::lock_guard lock(owner.mutex);
        ++owner.handles;
    }
    // Also locks the machine mutex, so a handle must not be destroyed while its thread holds that
    // lock, and the machine must outlive every handle.
    ~FakeHandleBase()
    {
        std::lock_guard lock(owner.mutex);
        --owner.handles;
    }
    FakeHandleBase(const FakeHandleBase &) = delete;
    FakeHandleBase &operator=(const FakeHandleBase &) = delete;

private:
    FakeMachine &owner;
};

namespace {

// Keeps the requested access so createService can refuse a manager that was not opened with
// ManagerAccess::all.
struct FakeManager : ManagerHandle, FakeHandleBase
{
    FakeManager(FakeMachine &m, ManagerAccess a) : FakeHandleBase(m), access(a) {}
    ManagerAccess access;
};

// The access mask granted at open time; startService and stopService test it for their own bits.
struct FakeServiceHandle : ServiceHandle, FakeHandleBase
{
    FakeServiceHandle(FakeMachine &m, uint32_t a) : FakeHandleBase(m), access(a) {}
    uint32_t access;
};

// The path that writeFile stores into.
struct FakeFile : FileHandle, FakeHandleBase
{
    FakeFile(FakeMachine &m, std::string p) : FakeHandleBase(m), path(std::move(p)) {}
    std::string path;
};

struct FakeLibrary : LibraryHandle, FakeHandleBase
{
    using FakeHandleBase::FakeHandleBase;
};

// Returns everything before the last backslash, e.g. "C:\\a\\b.conf" gives "C:\\a". A path with no
// backslash gives an empty string, which only matches a folder stored under an empty key.
std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

FakeMachine::FakeMachine() = default;

void FakeMachine::failAlways(Op op, uint32_t error)
{
    std::lock_guard lock(mutex);
    always[op] = error;
}

// A one-time failure replaces, rather than queues behind, an earlier one for the same op.
void FakeMachine::failOnce(Op op, uint32_t error)
{
    std::lock_guard lock(mutex);
    once[op] = error;
}

// Removes both kinds of failure, so the op succeeds again unless other rules refuse it.
void FakeMachine::clearFailure(Op op)
{
    std::lock_guard lock(mutex);
    always.erase(op);
    once.erase(op);
}

void FakeMachine::setBehaviour(const ServiceBehaviour &b)
{
    std::lock_guard lock(mutex);
    behaviour = b;
}

void FakeMachine::setElevation(const Elevation &e)
{
    std::lock_guard lock(mutex);
    elevation = e;
}

void FakeMachine::holdElevation()
{
    std::lock_guard lock(mutex);
    elevationHeld = true;
}

// Notifies after dropping the lock; the launch waiting on the predicate rechecks elevationHeld
// itself.
void FakeMachine::releaseElevation()
{
    {
        std::lock_guard lock(mutex);
        elevationHeld = false;
    }
    released.notify_all();
}

// Returns true once launchElevatedAndWait has raised elevationWaiting, or false after realMs.
// elevationWaiting only stays true while the launch blocks, so this can succeed only after
// holdElevation.
bool FakeMachine::waitUntilElevationHeld(int realMs)
{
    std::unique_lock lock(mutex);
    return released.wait_for(lock, std::chrono::milliseconds(realMs), [this] { return elevationWaiting; });
}

void FakeMachine::holdStatusQueries()
{
    std::lock_guard lock(mutex);
    queriesHeld = true;
}

void FakeMachine::releaseStatusQueries()
{
    {
        std::lock_guard lock(mutex);
        queriesHeld = false;
    }
    released.notify_all();
}

// As with elevation, queryWaiting is only observed while queriesHeld is set, so holdStatusQueries
// must come first.
bool FakeMachine::waitUntilStatusQueryHeld(int realMs)
{
    std::unique_lock lock(mutex);
    return released.wait_for(lock, std::chrono::milliseconds(realMs), [this] { return queryWaiting; });
}

// Applies to the next writeFile only, which resets it to zero.
void FakeMachine::setShortWrite(uint32_t missingBytes)
{
    std::lock_guard lock(mutex);
    shortWrite = missingBytes;
}

void FakeMachine::setDataFolderResolvable(bool resolvable)
{
    std::lock_guard lock(mutex);
    dataFolderResolvable = resolvable;
}

void FakeMachine::setLibraryPresent(bool present, bool entry, bool result)
{
    std::lock_guard lock(mutex);
    libraryPresent = present;
    entryPresent = entry;
    entryResult = result;
}

// Replaces any existing service and grants the data folder to `sid` by appending it to the SDDL
// prefix. It does not create the config file, so a later start ends stopped unless the test puts
// that file.
void FakeMachine::installServiceFor(const std::string &sid)
{
    std::lock_guard lock(mutex);
    FakeService s;
    s.config.name = kServiceName;
    s.config.executablePath = kProtectedExe;
    s.config.configPath = kConfigPath;
    s.config.binaryPath = std::string("\"") + kProtectedExe + "\" /service \"" + kConfigPath + "\"";
    s.grantedSid = sid;
    svc = s;
    folders[kDataFolder] = std::string(kFolderSddlPrefix) + sid + ")";
    folderUsers[kDataFolder] = sid;
    copiedFrom = kUserExe;
}

// Drops any pending transition, so the forced state holds however far the clock moves; without a
// service this does nothing.
void FakeMachine::setServiceState(ServiceState state)
{
    std::lock_guard lock(mutex);
    if (!svc) return;
    svc->state = state;
    svc->transition.reset();
}

bool FakeMachine::serviceExists() const
{
    std::lock_guard lock(mutex);
    return svc.has_value();
}

std::optional<FakeService> FakeMachine::service() const
{
    std::lock_guard lock(mutex);
    // settle is const but writes the service, and svc is not mutable, hence the cast; reading the
    // service can itself complete a due transition.
    if (svc) settle(const_cast<FakeService &>(*svc));
    return svc;
}

ServiceState FakeMachine::serviceState() const
{
    const auto s = service();
    return s ? s->state : ServiceState::unknown;
}

bool FakeMachine::fileExists(const std::string &path) const
{
    std::lock_guard lock(mutex);
    return files.count(path) != 0;
}

std::optional<std::string> FakeMachine::fileContent(const std::string &path) const
{
    std::lock_guard lock(mutex);
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
}

void FakeMachine::putFile(const std::string &path, const std::string &content)
{
    std::lock_guard lock(mutex);
    files[path] = content;
}

void FakeMachine::removeDirectory(const std::string &path)
{
    std::lock_guard lock(mutex);
    folders.erase(path);
    folderUsers.erase(path);
}

bool FakeMachine::directoryExists(const std::string &path) const
{
    std::lock_guard lock(mutex);
    return folders.count(path) != 0;
}

std::optional<std::string> FakeMachine::folderGrant(const std::string &path) const
{
    std::lock_guard lock(mutex);
    const auto it = folders.find(path);
    if (it == folders.end()) return std::nullopt;
    return it->second;
}

int FakeMachine::elevations() const
{
    std::lock_guard lock(mutex);
    return elevationCount;
}

std::vector<std::string> FakeMachine::elevationArguments() const
{
    std::lock_guard lock(mutex);
    return lastElevationArguments;
}

int FakeMachine::openHandles() const
{
    std::lock_guard lock(mutex);
    return handles;
}

uint64_t FakeMachine::now() const
{
    std::lock_guard lock(mutex);
    return clock;
}

std::vector<std::string> FakeMachine::calls() const
{
    std::lock_guard lock(mutex);
    return log;
}

void FakeMachine::clearCalls()
{
    std::lock_guard lock(mutex);
    log.clear();
}

uint64_t FakeMachine::tunnelEntryCalls() const
{
    std::lock_guard lock(mutex);
    return entryCalls;
}

std::string FakeMachine::tunnelEntryPath() const
{
    std::lock_guard lock(mutex);
    return entryPath;
}

std::string FakeMachine::protectedCopyOf() const
{
    std::lock_guard lock(mutex);
    return copiedFrom;
}

// Callers must hold the mutex. The name is logged before failures are checked, so failed calls
// still appear in calls(). A one-time failure wins over an always failure for that single call.
uint32_t FakeMachine::scripted(Op op, const char *name)
{
    log.emplace_back(name);
    if (const auto it = once.find(op); it != once.end()) {
        const uint32_t error = it->second;
        once.erase(it);
        return error;
    }
    if (const auto it = always.find(op); it != always.end()) return it->second;
    return kSuccess;
}

// One transition at a time, taken once clock >= at. Example: a start at 1,000,000 with
// startDelayMs 500 is due at 1,000,500, so after sleep(500) it reads running.
void FakeMachine::settle(FakeService &s) const
{
    if (s.transition && clock >= s.transition->first) {
        s.state = s.transition->second;
        s.transition.reset();
    }
}

// ---------------------------------------------------------------------------------------------------

FakeServicePort::FakeServicePort(std::shared_ptr<FakeMachine> m, std::string userSid, bool isElevated,
                                 std::string exe)
    : machine(std::move(m)), user(std::move(userSid)), elevated(isElevated), executable(std::move(exe))
{
}

Opened<ManagerHandle> FakeServicePort::openManager(ManagerAccess access)
{
    std::unique_lock lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::openManager, "openManager")) return {nullptr, e};
    // A non-elevated process may open the manager with any access except all.
    if (access == ManagerAccess::all && !elevated) return {nullptr, kAccessDenied};
    lock.unlock();
    return {std::make_unique<FakeManager>(*machine, access), kSuccess};
}

Opened<ServiceHandle> FakeServicePort::openService(ManagerHandle &, const std::string &name, uint32_t access)
{
    std::unique_lock lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::openService, "openService")) return {nullptr, e};
    // A missing or differently named service is reported before access is judged.
    if (!machine->svc || name != machine->svc->config.name) return {nullptr, kServiceDoesNotExist};
    // Also true for an access of zero.
    const bool queryOnly = (access & ~uint32_t(kServiceQueryStatus)) == 0;
    // Query, start and stop rights go only to the SID named by the service DACL. For example, an
    // unelevated user asking for start on a service granted to another SID is denied.
    const bool userRights = (access & ~uint32_t(kServiceQueryStatus | kServiceStart | kServiceStop)) == 0 &&
                            machine->svc->grantedSid == user;
    // An elevated process bypasses both checks.
    if (!elevated && !queryOnly && !userRights) return {nullptr, kAccessDenied};
    lock.unlock();
    return {std::make_unique<FakeServiceHandle>(*machine, access), kSuccess};
}

Opened<ServiceHandle> FakeServicePort::createService(ManagerHandle &manager, const ServiceConfig &config)
{
    std::unique_lock lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::createService, "createService")) return {nullptr, e};
    // Assumes the manager came from this fake's openManager.
    if (static_cast<FakeManager &>(manager).access != ManagerAccess::all) return {nullptr, kAccessDenied};
    // The machine holds at most one service.
    if (machine->svc) return {nullptr, kServiceExists};
    FakeService s;
    s.config = config;
    machine->svc = s;
    lock.unlock();
    // The creating handle gets every right, including start and stop.
    return {std::make_unique<FakeServiceHandle>(*machine, kServiceAll), kSuccess};
}

uint32_t FakeServicePort::changeServiceConfig(ServiceHandle &, const ServiceConfig &config)
{
    std::lock_guard lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::changeServiceConfig, "changeServiceConfig")) return e;
    // The service was deleted since the handle was opened.
    if (!machine->svc) return kServiceMarkedForDelete;
    const std::string description = machine->svc->config.description;
    machine->svc->config = config;
    // config.description is kept across the replace; FakeService::description is a separate field
    // set by setServiceDescription.
    machine->svc->config.description = description; // changing the configuration keeps the description
    return kSuccess;
}

uint32_t FakeServicePort::setServiceSidTypeUnrestricted(ServiceHandle &)
{
    std::lock_guard lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::setSidType, "setSidType")) return e;
    machine->svc->sidTypeUnrestricted = true;
    return kSuccess;
}

uint32_t FakeServicePort::setServiceDescription(ServiceHandle &, const std::string &description)
{
    std::lock_guard lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::setDescription, "setDescription")) return e;
    machine->svc->description = description;
    return kSuccess;
}

SecurityResult FakeServicePort::setServiceSecurity(ServiceHandle &, const SecurityGrant &grant)
{
    std::lock_guard lock(machine->mutex);
    // The two stages are checked in order. A descriptor failure returns before serviceDacl is
    // logged, while failOnce(Op::serviceDacl) yields Failure::apply after both are logged.
    if (const uint32_t e = machine->scripted(Op::serviceDescriptor, "serviceDescriptor"))
        return {SecurityResult::Failure::descriptor, e};
    if (const uint32_t e = machine->scripted(Op::serviceDacl, "serviceDacl")) return {SecurityResult::Failure::apply, e};
    machine->svc->sddl = grant.sddl;
    // Later openService calls judge user rights against this new SID.
    machine->svc->grantedSid = grant.userSid;
    return {};
}

uint32_t FakeServicePort::deleteService(ServiceHandle &)
{
    std::lock_guard lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::deleteService, "deleteService")) return e;
    // The service vanishes at once, whatever its state, and open handles stay valid.
    machine->svc.reset();
    return kSuccess;
}

ServiceState FakeServicePort::queryState(ServiceHandle &)
{
    std::unique_lock lock(machine->mutex);
    // A held query announces itself, then waits up to 5 real seconds, releasing the mutex so other
    // calls can run. After a timeout it proceeds as if released.
    if (machine->queriesHeld) {
        machine->queryWaiting = true;
        machine->released.notify_all();
        machine->released.wait_for(lock, std::chrono::seconds(5), [this] { return !machine->queriesHeld; });
        machine->queryWaiting = false;
    }
    // A scripted failure or a missing service yields unknown; the error code itself is dropped.
    if (machine->scripted(Op::queryState, "queryState") || !machine->svc) return ServiceState::unknown;
    machine->settle(*machine->svc);
    return machine->svc->state;
}

uint32_t FakeServicePort::startService(ServiceHandle &service)
{
    std::lock_guard lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::startService, "startService")) return e;
    // The access check comes after the scripted failure, so a queued failure wins.
    if (!(static_cast<FakeServiceHandle &>(service).access & kServiceStart)) return kAccessDenied;
    auto &s = *machine->svc;
    machine->settle(s);
    // Any state but stopped, pending states included, counts as already running.
    if (s.state != ServiceState::stopped) return kServiceAlreadyRunning;
    const auto &b = machine->behaviour;
    // Like the real tunnel service, it cannot come up without its config file.
    const bool fails = b.exitsDuringStartup || machine->files.count(s.config.configPath) == 0;
    s.state = ServiceState::startPending;
    // With staysStartPending there is no transition, so the service stays startPending until
    // setServiceState.
    if (b.staysStartPending)
        s.transition.reset();
    else
        s.transition = std::make_pair(machine->clock + b.startDelayMs, fails ? ServiceState::stopped : ServiceState::running);
    return kSuccess;
}

uint32_t FakeServicePort::stopService(ServiceHandle &service)
{
    std::lock_guard lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::stopService, "stopService")) return e;
    if (!(static_cast<FakeServiceHandle &>(service).access & kServiceStop)) return kAccessDenied;
    auto &s = *machine->svc;
    machine->settle(s);
    if (s.state == ServiceState::stopped) return kServiceNotActive;
    // Success is reported, but the state and any pending start transition stay untouched.
    if (machine->behaviour.ignoresStop) return kSuccess;
    s.state = ServiceState::stopPending;
    // Replaces any pending start transition.
    s.transition = std::make_pair(machine->clock + machine->behaviour.stopDelayMs, ServiceState::stopped);
    return kSuccess;
}

std::string FakeServicePort::currentUserSid() { return user; }

bool FakeServicePort::isValidSid(const std::string &sid)
{
    // S-1-<authority>-<sub>… : digits between dashes, at least one sub-authority.
    if (sid.rfind("S-1-", 0) != 0) return false;
    // Counts dashes that follow a digit group. Each dash must follow at least one digit, so
    // "S-1-5--2" fails.
    int parts = 0;
    bool digit = false;
    for (std::size_t i = 4; i < sid.size(); ++i) {
        if (sid[i] >= '0' && sid[i] <= '9') {
            digit = true;
        } else if (sid[i] == '-' && digit) {
            ++parts;
            digit = false;
        } else {
            return false;
        }
    }
    // At least two digit groups after "S-1-" are needed and a trailing dash fails. "S-1-5-21"
    // passes, while "S-1-5" and "S-1-5-" fail.
    return digit && parts >= 1;
}

ElevatedLaunch FakeServicePort::launchElevatedAndWait(const std::string &exe, const std::vector<std::string> &arguments,
                                                      uint32_t timeoutMs)
{
    std::unique_lock lock(machine->mutex);
    // Counted and recorded before the scripted check, so a failed launch still counts as an
    // elevation.
    ++machine->elevationCount;
    machine->lastElevationArguments = arguments;
    // A scripted failure means no process was started, with exit code 1.
    if (const uint32_t e = machine->scripted(Op::launch, "launchElevated")) return {e, false, 1};
    // Lets waitUntilElevationHeld see the prompt; a test that never holds elevation passes
    // straight through.
    machine->elevationWaiting = true;
    machine->released.notify_all();
    // The prompt stays up until the test answers it; bounded so a broken test cannot hang.
    machine->released.wait_for(lock, std::chrono::seconds(20), [this] { return !machine->elevationHeld; });
    machine->elevationWaiting = false;
    // Read after the wait, so a test may change the prompt's answer while it is held.
    const Elevation e = machine->elevation;
    switch (e.kind) {
    case Elevation::Kind::refuse: return {e.error, false, 1};
    case Elevation::Kind::noProcess: return {kSuccess, false, 1};
    case Elevation::Kind::exitCode: return {kSuccess, true, e.exitCode};
    // Acts as if the wait timed out: virtual time advances by the whole timeout and the process is
    // still active.
    case Elevation::Kind::hang: machine->clock += timeoutMs; return {kSuccess, true, kStillActive};
    case Elevation::Kind::runHelper: break;
    }
    // The helper's own port calls lock the mutex, so the lock must be released first.
    lock.unlock();
    // The helper is another process of the same machine, started by the administrator.
    FakeServicePort helper(machine, "S-1-5-32-544", true, exe);
    // Only "/tunnel-install <sid>" runs InstallService, and extra arguments are ignored. Anything
    // else exits 1.
    const int code = arguments.size() >= 2 && arguments[0] == "/tunnel-install" ? InstallService(helper, arguments[1]) : 1;
    return {kSuccess, true, static_cast<uint32_t>(code)};
}

ProtectedCopy FakeServicePort::installProtectedCopy(const std::string &exe)
{
    std::lock_guard lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::protectedCopy, "protectedCopy")) return {{}, e};
    // Checked after the scripted failure, so a queued failure wins over the refusal.
    if (!elevated) return {{}, kAccessDenied};
    machine->copiedFrom = exe;
    // The copy always lands at kProtectedExe, whatever the source path.
    return {FakeMachine::kProtectedExe, kSuccess};
}

uint32_t FakeServicePort::removeProtectedCopy()
{
    std::lock_guard lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::removeProtectedCopy, "removeProtectedCopy")) return e;
    if (!elevated) return kAccessDenied;
    machine->copiedFrom.clear();
    return kSuccess;
}

std::string FakeServicePort::executablePath() { return executable; }

std::string FakeServicePort::dataFolderPath()
{
    std::lock_guard lock(machine->mutex);
    // An empty path tells the caller the folder could not be resolved.
    return machine->dataFolderResolvable ? FakeMachine::kDataFolder : "";
}

uint32_t FakeServicePort::createDirectory(const std::string &path)
{
    std::lock_guard lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::createDirectory, "createDirectory")) return e;
    // An existing folder keeps its grant.
    if (machine->folders.count(path)) return kAlreadyExists;
    // Empty SDDL means default security with no granted user, so only an elevated process can
    // create files there.
    machine->folders[path] = "";
    return kSuccess;
}

SecurityResult FakeServicePort::setFolderSecurity(const std::string &path, const SecurityGrant &grant)
{
    std::lock_guard lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::folderDescriptor, "folderDescriptor"))
        return {SecurityResult::Failure::descriptor, e};
    if (const uint32_t e = machine->scripted(Op::folderDacl, "folderDacl")) return {SecurityResult::Failure::apply, e};
    // A missing folder is reported as an apply failure, after both scripted stages have been
    // logged.
    if (!machine->folders.count(path)) return {SecurityResult::Failure::apply, kFileNotFound};
    machine->folders[path] = grant.sddl;
    machine->folderUsers[path] = grant.userSid;
    return {};
}

Opened<FileHandle> FakeServicePort::createFile(const std::string &path)
{
    std::unique_lock lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::createFile, "createFile")) return {nullptr, e};
    const std::string folder = folderOf(path);
    const auto it = machine->folders.find(folder);
    if (it == machine->folders.end()) return {nullptr, kPathNotFound};
    // The folder's granted user must match unless the caller is elevated.
    if (!elevated && machine->folderUsers[folder] != user) return {nullptr, kAccessDenied};
    // Creating truncates any existing content.
    machine->files[path].clear();
    lock.unlock();
    return {std::make_unique<FakeFile>(*machine, path), kSuccess};
}

uint32_t FakeServicePort::writeFile(FileHandle &file, const char *data, uint32_t size, uint32_t &written)
{
    std::lock_guard lock(machine->mutex);
    written = 0;
    if (const uint32_t e = machine->scripted(Op::writeFile, "writeFile")) return e;
    // For example, size 100 with shortWrite 30 writes 70 bytes; a shortfall larger than size
    // writes 0.
    written = size - std::min(size, machine->shortWrite);
    machine->shortWrite = 0;
    // Each write replaces the file's content with the bytes written.
    machine->files[static_cast<FakeFile &>(file).path].assign(data, written);
    return kSuccess;
}

uint32_t FakeServicePort::deleteFile(const std::string &path)
{
    std::lock_guard lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::deleteFile, "deleteFile")) return e;
    return machine->files.erase(path) ? kSuccess : kFileNotFound;
}

Opened<LibraryHandle> FakeServicePort::loadLibrary(const std::string &path)
{
    std::unique_lock lock(machine->mutex);
    if (const uint32_t e = machine->scripted(Op::loadLibrary, "loadLibrary")) return {nullptr, e};
    // Only the exact path of tunnel.dll beside this process's executable loads.
    if (!machine->libraryPresent || path != folderOf(executable) + "\\tunnel.dll") return {nullptr, kModNotFound};
    lock.unlock();
    return {std::make_unique<FakeLibrary>(*machine), kSuccess};
}

EntryResult FakeServicePort::runTunnelEntry(LibraryHandle &, const std::string &configPath)
{
    std::lock_guard lock(machine->mutex);
    // Logged directly; no failure can be scripted for this call.
    machine->log.emplace_back("runTunnelEntry");
    // A missing entry is not counted in entryCalls.
    if (!machine->entryPresent) return EntryResult::missing;
    ++machine->entryCalls;
    machine->entryPath = configPath;
    // entryResult defaults to true, so by default the entry returns non-zero.
    return machine->entryResult ? EntryResult::returnedNonZero : EntryResult::returnedZero;
}

uint64_t FakeServicePort::tickCount()
{
    std::lock_guard lock(machine->mutex);
    return machine->clock;
}

// Returns at once and only advances virtual time, so timed loops in the code under test run
// instantly.
void FakeServicePort::sleep(uint32_t milliseconds)
{
    std::lock_guard lock(machine->mutex);
    machine->clock += milliseconds;
}

} // namespace fake
