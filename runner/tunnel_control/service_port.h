#pragma once
// The operating-system calls the tunnel service algorithms make, and nothing more. Implementations:
// Win32 (win32/), systemd (linux/), a stub for builds without either, and an in-memory fake for tests.
//
// Plain C++ without platform headers: the same file builds with MinGW. Texts are UTF-8; a Windows
// implementation converts strictly at its own calls. Failures are Windows error numbers
// (error_numbers.h), 0 meaning success, so the algorithms branch on the numbers they were written for.
// A port may be called from several threads at once (a connect worker and stage polls).

#include "runner/tunnel_control/error_numbers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tunnel_control {

// Service states as Windows numbers them; `unknown` is what a failed status query counts as.
enum class ServiceState : uint32_t {
    unknown = 0,
    stopped = 1,
    startPending = 2,
    stopPending = 3,
    running = 4,
    continuePending = 5,
    pausePending = 6,
    paused = 7,
};

enum class ManagerAccess { connect, all };

// Bits of the rights a service handle is opened with.
enum ServiceAccess : uint32_t {
    kServiceQueryStatus = 1u << 0,
    kServiceStart = 1u << 1,
    kServiceStop = 1u << 2,
    kServiceDelete = 1u << 3,
    kServiceAll = 0xFFFFu, // everything, including changing the configuration and the DACL
};

// Owners of open OS objects. The implementation derives from them and closes the object in its
// destructor, so a handle is closed on every path by going out of scope.
class ManagerHandle
{
public:
    virtual ~ManagerHandle() = default;
};

class ServiceHandle
{
public:
    virtual ~ServiceHandle() = default;
};

class FileHandle
{
public:
    virtual ~FileHandle() = default;
};

// The tunnel library loaded in the service process. Destroying it need not unload the library.
class LibraryHandle
{
public:
    virtual ~LibraryHandle() = default;
};

// A handle, or the error number that explains why there is none.
template <typename Handle> struct Opened
{
    std::unique_ptr<Handle> handle;
    uint32_t error = win_error::kSuccess;

    explicit operator bool() const { return handle != nullptr; }
};

// Everything a created or updated service is configured with.
struct ServiceConfig
{
    std::string name; // "WireGuardTunnel$RaraDAD"; a port may map it to its own unit name
    std::string displayName;
    std::string description;
    std::string binaryPath;     // the Windows command line: "<exe>" /service "<config>"
    std::string executablePath; // the parts of binaryPath, for ports that do not parse command lines
    std::string configPath;
    std::vector<std::string> dependencies; // "Nsi", "TcpIp"
};

// A security descriptor for one object: the SDDL text (Windows) and the user SID it grants rights to
// (other ports translate the SID, e.g. a uid, into their own ACL or policy).
struct SecurityGrant
{
    std::string sddl;
    std::string userSid;
};

// Setting an object's security has two steps that fail differently.
struct SecurityResult
{
    enum class Failure { none, descriptor, apply };
    Failure failure = Failure::none;
    uint32_t error = win_error::kSuccess;

    bool ok() const { return failure == Failure::none; }
};

struct ElevatedLaunch
{
    // Non-zero when the launch was refused (kCancelled: the user dismissed the prompt).
    uint32_t launchError = win_error::kSuccess;
    // False when the launch gave no process to wait for.
    bool waited = false;
    // The helper's exit code; kStillActive when it was still running at the end of the wait.
    uint32_t exitCode = 1;
};

struct ProtectedCopy
{
    std::string executablePath; // the copy to register as the service's program; empty on failure
    uint32_t error = win_error::kSuccess;
};

enum class EntryResult { missing, returnedZero, returnedNonZero };

class ServicePort
{
public:
    virtual ~ServicePort() = default;

    // --- service manager -------------------------------------------------------------------------
    virtual Opened<ManagerHandle> openManager(ManagerAccess access) = 0;
    virtual Opened<ServiceHandle> openService(ManagerHandle &manager, const std::string &name, uint32_t access) = 0;
    // kServiceExists when a service of that name is already there.
    virtual Opened<ServiceHandle> createService(ManagerHandle &manager, const ServiceConfig &config) = 0;
    // Own process, demand start, normal error control, binary path, dependencies and display name;
    // account and password stay as they are.
    virtual uint32_t changeServiceConfig(ServiceHandle &service, const ServiceConfig &config) = 0;
    virtual uint32_t setServiceSidTypeUnrestricted(ServiceHandle &service) = 0;
    virtual uint32_t setServiceDescription(ServiceHandle &service, const std::string &description) = 0;
    virtual SecurityResult setServiceSecurity(ServiceHandle &service, const SecurityGrant &grant) = 0;
    virtual uint32_t deleteService(ServiceHandle &service) = 0;
    // `unknown` when the query fails.
    virtual ServiceState queryState(ServiceHandle &service) = 0;
    virtual uint32_t startService(ServiceHandle &service) = 0;
    // Sends the stop control; does not wait.
    virtual uint32_t stopService(ServiceHandle &service) = 0;

    // --- users and elevation -----------------------------------------------------------------------
    // The string form of the current process user's SID (Linux: the uid); empty when unknown.
    virtual std::string currentUserSid() = 0;
    // Whether the text names a valid user SID; checked before anything is touched.
    virtual bool isValidSid(const std::string &sid) = 0;
    // Starts `executable` elevated with `arguments` (no window, no console) and waits up to
    // `timeoutMs` for it to end.
    virtual ElevatedLaunch launchElevatedAndWait(const std::string &executable,
                                                 const std::vector<std::string> &arguments, uint32_t timeoutMs) = 0;
    // Copies the running executable (and, on Windows, the tunnel library beside it) into a folder only
    // administrators/root can write, replacing an earlier copy, and names the copy. The service must
    // run this copy: a program in a user-writable folder could be swapped before it runs privileged.
    // Called elevated. When `executablePath` already is the protected copy it is returned unchanged;
    // replacing a copy that the running service still uses must not fail (move the old file aside).
    virtual ProtectedCopy installProtectedCopy(const std::string &executablePath) = 0;
    // Removes what installProtectedCopy made (the copies and their folder); success when none is there.
    // Called elevated, after the service is gone.
    virtual uint32_t removeProtectedCopy() = 0;

    // --- files ----------------------------------------------------------------------------------------
    // The running executable's full path; empty on failure.
    virtual std::string executablePath() = 0;
    // The protected data folder ("%ProgramData%\RaraDAD"); empty when it cannot be resolved.
    virtual std::string dataFolderPath() = 0;
    virtual char pathSeparator() const = 0;
    // How messages name the data folder's root and the tunnel library's log.
    virtual std::string dataRootDisplayName() const = 0;  // "%ProgramData%"
    virtual std::string tunnelLogDisplayPath() const = 0; // "%ProgramData%\RaraDAD\log.bin"
    // The tunnel library's file name beside the executable ("tunnel.dll").
    virtual std::string tunnelLibraryName() const = 0;

    // Default security; kAlreadyExists when it is already there.
    virtual uint32_t createDirectory(const std::string &path) = 0;
    // Sets the folder's DACL from grant.sddl as a protected DACL (no inheritance from the parent);
    // owner, group and SACL untouched.
    virtual SecurityResult setFolderSecurity(const std::string &path, const SecurityGrant &grant) = 0;
    // Creates the file for writing, no sharing, replacing an existing one; it inherits the folder's
    // rights (on Linux: mode 0600).
    virtual Opened<FileHandle> createFile(const std::string &path) = 0;
    // One write call; `written` receives the bytes actually written. Non-zero on failure.
    virtual uint32_t writeFile(FileHandle &file, const char *data, uint32_t size, uint32_t &written) = 0;
    virtual uint32_t deleteFile(const std::string &path) = 0;

    // --- the service process -----------------------------------------------------------------------
    // Loads the tunnel library by full path, its dependencies looked up beside it.
    virtual Opened<LibraryHandle> loadLibrary(const std::string &path) = 0;
    // Looks up the service entry and, when present, calls it once with the config path; it returns
    // only when the tunnel service ends.
    virtual EntryResult runTunnelEntry(LibraryHandle &library, const std::string &configPath) = 0;

    // --- time -------------------------------------------------------------------------------------------
    // Milliseconds since an arbitrary start, 64-bit so it never wraps.
    virtual uint64_t tickCount() = 0;
    virtual void sleep(uint32_t milliseconds) = 0;
};

} // namespace tunnel_control
