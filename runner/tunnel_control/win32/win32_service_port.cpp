/*
 * Implements ServicePort with Windows service-manager, file, shell and security calls. Opened
 * results wrap raw handles in small ManagerHandle, ServiceHandle, FileHandle and LibraryHandle
 * subclasses, which the raw helpers cast back, so only handles made by this port may be passed
 * back to it. Most failures return the thread's last error, or a fixed fallback code when the call
 * set none. Installing the protected copy reads the program and an optional tunnel.dll once
 * through handles that deny writers, checks each as an image for this machine, resets the target
 * folder's owner and DACL, and then replaces the files, renaming running ones aside.
 */
#include "runner/tunnel_control/win32/win32_service_port.h"

#include "runner/tunnel_control/win32/wide_text.h"
#include "runner/tunnel_control/win32/win32_handles.h"

#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace tunnel_control {

using namespace win32;

namespace {

// 256 MiB and 64 MiB (n << 20 is n MiB): readLockedFile refuses larger files before allocating a
// buffer for them.
constexpr size_t kMaxProgramBytes = 256u << 20;
constexpr size_t kMaxLibraryBytes = 64u << 20;

// Owns the service-manager handle, which is closed when the Opened result holding it is destroyed.
class Win32Manager : public ManagerHandle
{
public:
    explicit Win32Manager(SC_HANDLE handle) : owner(handle) {}
    ScHandle owner;
};

class Win32Service : public ServiceHandle
{
public:
    explicit Win32Service(SC_HANDLE handle) : owner(handle) {}
    ScHandle owner;
};

// Owns through FileOwner, whose invalid value is INVALID_HANDLE_VALUE, the value CreateFile
// returns on failure.
class Win32File : public FileHandle
{
public:
    explicit Win32File(HANDLE handle) : owner(handle) {}
    FileOwner owner;
};

// The tunnel library stays loaded until the process ends: its service entry is the process's last act.
class Win32Library : public LibraryHandle
{
public:
    explicit Win32Library(HMODULE module) : module(module) {}
    HMODULE module;
};

// The static_cast assumes the handle came from this port's openManager; a handle from any other
// port would be misread.
SC_HANDLE raw(ManagerHandle &manager)
{
    return static_cast<Win32Manager &>(manager).owner.get();
}
SC_HANDLE raw(ServiceHandle &service)
{
    return static_cast<Win32Service &>(service).owner.get();
}

// Some calls fail without setting an error; the fallback keeps such a failure from reading as
// ERROR_SUCCESS.
uint32_t lastErrorOr(uint32_t fallback)
{
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

DWORD serviceRights(uint32_t access)
{
    // kServiceAll counts only when all of its bits are set; other masks are mapped bit by bit, and
    // bits outside the four are dropped.
    if ((access & kServiceAll) == kServiceAll) return SERVICE_ALL_ACCESS;
    DWORD rights = 0;
    if (access & kServiceQueryStatus) rights |= SERVICE_QUERY_STATUS;
    if (access & kServiceStart) rights |= SERVICE_START;
    if (access & kServiceStop) rights |= SERVICE_STOP;
    if (access & kServiceDelete) rights |= DELETE;
    return rights;
}

// A double-NUL-terminated list, as the service manager takes dependencies.
std::wstring multiString(const std::vector<std::string> &items)
{
    // Example: {"Nsi", "TcpIp"} gives Nsi\0TcpIp\0\0; an empty list gives a lone \0, which with
    // the terminator from c_str is an empty list.
    std::wstring list;
    for (const std::string &item : items) {
        list += Widen(item);
        list.push_back(L'\0');
    }
    list.push_back(L'\0');
    return list;
}

std::wstring knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &path);
    // The owner frees the buffer whether or not the call succeeded, and the returned copy is made
    // before that.
    const CoTaskMemory<PWSTR> owner(path);
    if (FAILED(result) || !path) return {};
    return path;
}

// Quotes one argument so CommandLineToArgvW gives it back unchanged.
std::wstring quoteArgument(const std::wstring &argument)
{
    // Text with no space, tab, newline, vertical tab or quote passes unchanged; empty text is
    // quoted as "" so it still counts as an argument.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows; then they are doubled and one more
        // escapes the quote. Example: say "hi" becomes "say \"hi\"".
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

bool samePath(const std::wstring &a, const std::wstring &b)
{
    // Ordinal, case-insensitive comparison of the text as given, so two different spellings of one
    // file, such as a short name, compare unequal.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring folderOf(const std::wstring &path)
{
    // Only backslashes separate; a path without one gives empty text.
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Removes the copies that earlier installs moved aside, where nothing runs them any more.
void removeStaleCopies(const std::wstring &target)
{
    const std::wstring folder = folderOf(target);
    WIN32_FIND_DATAW found{};
    // Matches the target name followed by .old- and any suffix, the names that replaceFile and
    // removeFileOrAtRestart give to files moved aside.
    HANDLE search = FindFirstFileW((target + L".old-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // cFileName holds only the name, so the folder is put back in front. A copy that is still
        // mapped fails to delete and is tried again on a later run.
        DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Reads a whole file through one handle that denies writers and deleters while it is open, so what is read
// is what was at the path when it was opened. Fails for a link, a folder or a file above `limit` bytes.
uint32_t readLockedFile(const std::wstring &path, size_t limit, std::string &bytes)
{
    // FILE_SHARE_READ alone denies writers and deleters while the handle is open;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so the attribute check below sees it.
    const FileOwner file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return lastErrorOr(ERROR_FILE_NOT_FOUND);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return lastErrorOr(ERROR_ACCESS_DENIED);
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return ERROR_ACCESS_DENIED;
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // An empty file is refused as well, with the same too-large code.
    if (size == 0 || size > limit) return ERROR_FILE_TOO_LARGE;
    bytes.assign(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD count = 0;
        // Reads go in chunks of at most 1 MiB, because ReadFile takes a 32-bit count.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!ReadFile(file.get(), bytes.data() + done, chunk, &count, nullptr)) return lastErrorOr(ERROR_READ_FAULT);
        // A zero-byte read before the buffer is full means the file ended early.
        if (count == 0) return ERROR_READ_FAULT;
        done += count;
    }
    return ERROR_SUCCESS;
}

// A PE image for the machine this program was built for; `dll` asks for a library rather than a program.
bool isImageForThisMachine(const std::string &bytes, bool dll)
{
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return false;
    IMAGE_DOS_HEADER dos{};
    memcpy(&dos, bytes.data(), sizeof dos);
    // e_lfanew is the signed offset of the NT headers; a negative value is refused before it
    // becomes a size.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) return false;
    const size_t at = static_cast<size_t>(dos.e_lfanew);
    // Checks bounds before copying: the 4-byte signature and the file header must both lie inside
    // the bytes.
    if (at > bytes.size() || bytes.size() - at < sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER)) return false;
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    memcpy(&signature, bytes.data() + at, sizeof signature);
    memcpy(&header, bytes.data() + at + sizeof signature, sizeof header);
#if defined(_M_ARM64) || defined(__aarch64__)
    constexpr WORD kMachine = IMAGE_FILE_MACHINE_ARM64;
#elif defined(_WIN64)
    constexpr WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
#else
    constexpr WORD kMachine = IMAGE_FILE_MACHINE_I386;
#endif
    // A program must not be a DLL and a library must be one, so the two files cannot stand in for
    // each other. Example: an x64 build needs Machine AMD64 and rejects an ARM64 or 32-bit image.
    const bool isDll = (header.Characteristics & IMAGE_FILE_DLL) != 0;
    return signature == IMAGE_NT_SIGNATURE && header.Machine == kMachine &&
           (header.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE) && isDll == dll;
}

uint32_t writeNewFile(const std::wstring &path, const std::string &bytes)
{
    // CREATE_ALWAYS overwrites a leftover file of the same name, and sharing 0 keeps everyone else
    // out while it is written.
    FileOwner file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return lastErrorOr(ERROR_WRITE_FAULT);
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD count = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        // A failed or empty write closes the file first, so that the delete of the partial file
        // can succeed.
        if (!WriteFile(file.get(), bytes.data() + done, chunk, &count, nullptr) || count == 0) {
            const uint32_t error = lastErrorOr(ERROR_WRITE_FAULT);
            file.reset();
            DeleteFileW(path.c_str());
            return error;
        }
        done += count;
    }
    // Flushed before success, so replaceFile renames only data that has been written out.
    const bool flushed = FlushFileBuffers(file.get()) != FALSE;
    file.reset();
    if (!flushed) {
        DeleteFileW(path.c_str());
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

// Puts `bytes` at `target` without a moment in which `target` is half-written. A target that is running
// (the service's own program) cannot be replaced but can be renamed away first; each such copy gets a
// name of its own, as an older one may still be running too.
uint32_t replaceFile(const std::string &bytes, const std::wstring &target)
{
    removeStaleCopies(target);
    // Example: target X\app.exe is first written as X\app.exe.new and then renamed over the
    // target.
    const std::wstring fresh = target + L".new";
    if (const uint32_t error = writeNewFile(fresh, bytes)) return error;
    // The direct replace fails while the target is a running program, but renaming the target
    // aside still works.
    if (MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return ERROR_SUCCESS;
    // The tick count makes the aside name differ from older ones that may still be in use.
    const std::wstring old = target + L".old-" + std::to_wstring(GetTickCount64());
    if (MoveFileExW(target.c_str(), old.c_str(), 0) && MoveFileExW(fresh.c_str(), target.c_str(), 0)) {
        // Still mapped by the running service: it goes at the next install or restart.
        if (!DeleteFileW(old.c_str())) MoveFileExW(old.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        return ERROR_SUCCESS;
    }
    // If either rename failed, the freshly written file is removed.
    const uint32_t error = lastErrorOr(ERROR_WRITE_FAULT);
    DeleteFileW(fresh.c_str());
    return error;
}

// Deletes a file the service may still have mapped: moved aside and removed at the next restart then.
uint32_t removeFileOrAtRestart(const std::wstring &path)
{
    // A file that is already gone counts as removed.
    if (DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    const std::wstring old = path + L".old-" + std::to_wstring(GetTickCount64());
    // Renaming frees the name at once; the renamed file is then deleted now or scheduled for
    // deletion at restart.
    if (!MoveFileExW(path.c_str(), old.c_str(), 0)) return lastErrorOr(ERROR_ACCESS_DENIED);
    if (!DeleteFileW(old.c_str()) && !MoveFileExW(old.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return lastErrorOr(ERROR_ACCESS_DENIED);
    return ERROR_SUCCESS;
}

// Converts SDDL to a self-relative descriptor; null (with the error) when the text is not valid.
LocalMemory<PSECURITY_DESCRIPTOR> descriptorFromSddl(const std::string &sddl, uint32_t &error)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring text = Widen(sddl);
    // Empty wide text, from empty or invalid UTF-8, is refused without calling the conversion.
    if (text.empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        error = lastErrorOr(ERROR_INVALID_PARAMETER);
        return LocalMemory<PSECURITY_DESCRIPTOR>();
    }
    error = ERROR_SUCCESS;
    // The owner frees the descriptor with LocalFree, the allocator the conversion uses for it.
    return LocalMemory<PSECURITY_DESCRIPTOR>(descriptor);
}

// Sets owner and protected DACL through a handle of the folder itself: a path would follow a junction
// planted in its place, and an owner left as it was could rewrite the DACL afterwards. A reparse point
// or anything but a folder is refused.
uint32_t secureFolder(const std::wstring &path, PSID owner, PACL dacl)
{
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all; the handle asks only to read
    // and change security.
    const FileOwner folder(CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) return lastErrorOr(ERROR_PATH_NOT_FOUND);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder.get(), &info)) return lastErrorOr(ERROR_ACCESS_DENIED);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_ACCESS_DENIED;
    // The protected flag stops inheritable entries from the parent being added; a null owner
    // leaves the current owner unchanged.
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
    if (owner) what |= OWNER_SECURITY_INFORMATION;
    return SetSecurityInfo(folder.get(), SE_FILE_OBJECT, what, owner, nullptr, dacl, nullptr);
}

// BUILTIN\Administrators, the owner every protected folder gets.
struct AdministratorsSid
{
    AdministratorsSid()
    {
        // size is both input and output, and SECURITY_MAX_SID_SIZE is large enough for any SID.
        DWORD size = sizeof buffer;
        ok = CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, buffer, &size) != FALSE;
    }
    // Null when creation failed, which setFolderSecurity reports as a descriptor failure.
    PSID get() { return ok ? static_cast<PSID>(buffer) : nullptr; }
    alignas(SID) BYTE buffer[SECURITY_MAX_SID_SIZE];
    bool ok = false;
};

} // namespace

Opened<ManagerHandle> Win32ServicePort::openManager(ManagerAccess access)
{
    // ManagerAccess::all is used by InstallService to create services; every other path only
    // connects.
    const DWORD rights = access == ManagerAccess::all ? SC_MANAGER_ALL_ACCESS : SC_MANAGER_CONNECT;
    SC_HANDLE handle = OpenSCManagerW(nullptr, nullptr, rights);
    if (!handle) return {nullptr, lastErrorOr(ERROR_ACCESS_DENIED)};
    return {std::make_unique<Win32Manager>(handle), ERROR_SUCCESS};
}

Opened<ServiceHandle> Win32ServicePort::openService(ManagerHandle &manager, const std::string &name, uint32_t access)
{
    const std::wstring wideName = Widen(name);
    // An empty wide name, from empty or invalid UTF-8, is refused before the call.
    if (wideName.empty()) return {nullptr, ERROR_INVALID_NAME};
    SC_HANDLE handle = OpenServiceW(raw(manager), wideName.c_str(), serviceRights(access));
    if (!handle) return {nullptr, lastErrorOr(ERROR_SERVICE_DOES_NOT_EXIST)};
    return {std::make_unique<Win32Service>(handle), ERROR_SUCCESS};
}

Opened<ServiceHandle> Win32ServicePort::createService(ManagerHandle &manager, const ServiceConfig &config)
{
    const std::wstring name = Widen(config.name);
    const std::wstring display = Widen(config.displayName);
    const std::wstring binary = Widen(config.binaryPath);
    if (name.empty() || binary.empty()) return {nullptr, ERROR_INVALID_PARAMETER};
    const std::wstring dependencies = multiString(config.dependencies);
    // Creates an own-process, demand-start service with normal error control; a null account and
    // password make it run as LocalSystem, and dependencies is the double-NUL list.
    SC_HANDLE handle = CreateServiceW(raw(manager), name.c_str(), display.c_str(), SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                      binary.c_str(), nullptr, nullptr, dependencies.c_str(), nullptr, nullptr);
    // With no error set, the fallback is ERROR_SERVICE_EXISTS, which InstallService answers by
    // opening and reconfiguring.
    if (!handle) return {nullptr, lastErrorOr(ERROR_SERVICE_EXISTS)};
    return {std::make_unique<Win32Service>(handle), ERROR_SUCCESS};
}

uint32_t Win32ServicePort::changeServiceConfig(ServiceHandle &service, const ServiceConfig &config)
{
    const std::wstring display = Widen(config.displayName);
    const std::wstring binary = Widen(config.binaryPath);
    if (binary.empty()) return ERROR_INVALID_PARAMETER;
    const std::wstring dependencies = multiString(config.dependencies);
    // Null group, tag, account and password keep their current values; type, start mode, binary,
    // dependencies and display name are rewritten.
    if (!ChangeServiceConfigW(raw(service), SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                              binary.c_str(), nullptr, nullptr, dependencies.c_str(), nullptr, nullptr,
                              display.c_str()))
        return lastErrorOr(ERROR_INVALID_PARAMETER);
    return ERROR_SUCCESS;
}

uint32_t Win32ServicePort::setServiceSidTypeUnrestricted(ServiceHandle &service)
{
    // An unrestricted SID type gives the service its own SID in its token, which access lists can
    // then name.
    SERVICE_SID_INFO info{SERVICE_SID_TYPE_UNRESTRICTED};
    if (!ChangeServiceConfig2W(raw(service), SERVICE_CONFIG_SERVICE_SID_INFO, &info))
        return lastErrorOr(ERROR_INVALID_LEVEL);
    return ERROR_SUCCESS;
}

uint32_t Win32ServicePort::setServiceDescription(ServiceHandle &service, const std::string &description)
{
    // SERVICE_DESCRIPTIONW takes a non-const pointer, so a mutable copy is used.
    std::wstring text = Widen(description);
    SERVICE_DESCRIPTIONW info{text.data()};
    if (!ChangeServiceConfig2W(raw(service), SERVICE_CONFIG_DESCRIPTION, &info))
        return lastErrorOr(ERROR_INVALID_PARAMETER);
    return ERROR_SUCCESS;
}

SecurityResult Win32ServicePort::setServiceSecurity(ServiceHandle &service, const SecurityGrant &grant)
{
    uint32_t error = ERROR_SUCCESS;
    const auto descriptor = descriptorFromSddl(grant.sddl, error);
    if (!descriptor) return {SecurityResult::Failure::descriptor, error};
    // Only the DACL is applied; any owner or group in the SDDL is ignored.
    if (!SetServiceObjectSecurity(raw(service), DACL_SECURITY_INFORMATION, descriptor.get()))
        return {SecurityResult::Failure::apply, lastErrorOr(ERROR_ACCESS_DENIED)};
    return {};
}

uint32_t Win32ServicePort::deleteService(ServiceHandle &service)
{
    if (!DeleteService(raw(service))) return lastErrorOr(ERROR_ACCESS_DENIED);
    return ERROR_SUCCESS;
}

ServiceState Win32ServicePort::queryState(ServiceHandle &service)
{
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(raw(service), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&status), sizeof status,
                              &needed))
        return ServiceState::unknown;
    // States outside SERVICE_STOPPED..SERVICE_PAUSED map to unknown; for the rest, the cast needs
    // ServiceState to use the same numbers as the SERVICE_* states.
    if (status.dwCurrentState < SERVICE_STOPPED || status.dwCurrentState > SERVICE_PAUSED) return ServiceState::unknown;
    return static_cast<ServiceState>(status.dwCurrentState);
}

uint32_t Win32ServicePort::startService(ServiceHandle &service)
{
    if (!StartServiceW(raw(service), 0, nullptr)) return lastErrorOr(ERROR_SERVICE_REQUEST_TIMEOUT);
    return ERROR_SUCCESS;
}

uint32_t Win32ServicePort::stopService(ServiceHandle &service)
{
    SERVICE_STATUS status{};
    // The returned status is discarded because callers poll queryState instead. With no error set
    // the fallback is not active, which Disconnect accepts.
    if (!ControlService(raw(service), SERVICE_CONTROL_STOP, &status)) return lastErrorOr(ERROR_SERVICE_NOT_ACTIVE);
    return ERROR_SUCCESS;
}

std::string Win32ServicePort::currentUserSid()
{
    HANDLE token = nullptr;
    // Any failure gives empty text, which RequestElevatedInstall refuses.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    const KernelHandle tokenOwner(token);
    // The token user and a SID of the largest size fit in 84 bytes.
    alignas(TOKEN_USER) BYTE buffer[84];
    DWORD needed = 0;
    if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &needed)) return {};
    LPWSTR text = nullptr;
    // The SID inside TOKEN_USER points into buffer, so buffer must outlive this conversion.
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, &text)) return {};
    const LocalMemory<LPWSTR> textOwner(text);
    // Narrow copies the text before textOwner frees it.
    return Narrow(text);
}

bool Win32ServicePort::isValidSid(const std::string &sid)
{
    // Only the S-1-... form names a user: SDDL aliases such as "WD" (Everyone) or "BA" convert too.
    if (sid.size() < 5 || sid.compare(0, 4, "S-1-") != 0 ||
        sid.find_first_not_of("0123456789-", 4) != std::string::npos)
        return false;
    const std::wstring text = Widen(sid);
    if (text.empty()) return false;
    PSID binary = nullptr;
    // The conversion also checks the structure, and IsValidSid confirms the binary form. Example:
    // S-1-5-18 passes the text test, while BA and S-1-5-x fail it.
    if (!ConvertStringSidToSidW(text.c_str(), &binary)) return false;
    const LocalMemory<PSID> owner(binary);
    return IsValidSid(binary) != FALSE;
}

ElevatedLaunch Win32ServicePort::launchElevatedAndWait(const std::string &executable,
                                                       const std::vector<std::string> &arguments, uint32_t timeoutMs)
{
    ElevatedLaunch launch;
    const std::wstring file = Widen(executable);
    std::wstring parameters;
    for (const std::string &argument : arguments) {
        // Arguments are joined by single spaces, each quoted only when needed, so
        // {"/tunnel-install", "S-1-5-21-1-2-3-1001"} passes through unquoted.
        if (!parameters.empty()) parameters.push_back(L' ');
        parameters += quoteArgument(Widen(argument));
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS returns the process handle used for the wait below.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NO_CONSOLE | (options.noUi ? SEE_MASK_FLAG_NO_UI : 0);
    // runas asks for elevation; declining it fails ShellExecuteExW, and the caller compares that
    // error with kCancelled.
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (file.empty() || !ShellExecuteExW(&info)) {
        launch.launchError = file.empty() ? ERROR_FILE_NOT_FOUND : lastErrorOr(ERROR_FILE_NOT_FOUND);
        return launch;
    }
    const KernelHandle process(info.hProcess);
    // No process handle means nothing to wait for, so launch is returned with waited left
    // untouched.
    if (!process) return launch;
    launch.waited = true;
    // The wait result is not checked. After a timeout the process is still running and
    // GetExitCodeProcess reports STILL_ACTIVE, which is nonzero, so the caller sees a failed
    // install.
    WaitForSingleObject(process.get(), timeoutMs);
    DWORD exitCode = 1;
    // If the exit code cannot be read, launch.exitCode keeps its initial value.
    if (GetExitCodeProcess(process.get(), &exitCode)) launch.exitCode = exitCode;
    return launch;
}

std::string Win32ServicePort::protectedProgramFolder()
{
    const std::wstring programFiles = knownFolder(FOLDERID_ProgramFiles);
    // Empty when Program Files cannot be found; installProtectedCopy and removeProtectedCopy then
    // both return ERROR_PATH_NOT_FOUND.
    return programFiles.empty() ? std::string() : Narrow(programFiles + L"\\Orvo VPN");
}

ProtectedCopy Win32ServicePort::installProtectedCopy(const std::string &executablePath)
{
    const std::wstring source = Widen(executablePath);
    const std::wstring folder = Widen(protectedProgramFolder());
    if (source.empty() || folder.empty()) return {{}, ERROR_PATH_NOT_FOUND};
    const std::wstring target = folder + L"\\orvo_vpn.exe";
    // Already running from the protected copy: it is registered as it is, and nothing is copied.
    if (samePath(source, target)) return {executablePath, ERROR_SUCCESS};

    // Both files are read once, through handles that keep them from being changed meanwhile, and only
    // what was read is written: the user's folder may hold something else by the time of the copy.
    std::string program;
    if (uint32_t error = readLockedFile(source, kMaxProgramBytes, program)) return {{}, error};
    if (!isImageForThisMachine(program, false)) return {{}, ERROR_BAD_EXE_FORMAT};
    std::string library;
    // The library is looked for beside the source program and copied only if it is there.
    const std::wstring librarySource = folderOf(source) + L"\\tunnel.dll";
    const bool hasLibrary = GetFileAttributesW(librarySource.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (hasLibrary) {
        if (uint32_t error = readLockedFile(librarySource, kMaxLibraryBytes, library)) return {{}, error};
        if (!isImageForThisMachine(library, true)) return {{}, ERROR_BAD_EXE_FORMAT};
    }

    // An existing folder is reused.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return {{}, lastErrorOr(ERROR_PATH_NOT_FOUND)};
    // Reset owner and rights on every install: whoever made the folder earlier must not keep control of it.
    uint32_t error = ERROR_SUCCESS;
    const auto descriptor = descriptorFromSddl(kProgramFolderSddl, error);
    if (!descriptor) return {{}, error};
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    // The owner comes from kProgramFolderSddl; if the text names none, owner stays null and
    // secureFolder leaves the folder's owner as it is.
    GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted);
    // A missing or null DACL is refused, since a null DACL would grant access to everyone.
    if (!GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted) || !present || !dacl)
        return {{}, ERROR_INVALID_SECURITY_DESCR};
    error = secureFolder(folder, owner, dacl);
    if (error != ERROR_SUCCESS) return {{}, error};

    // The library is replaced before the program, and the first failure stops the install.
    if (hasLibrary) {
        error = replaceFile(library, folder + L"\\tunnel.dll");
        if (error != ERROR_SUCCESS) return {{}, error};
    }
    error = replaceFile(program, target);
    if (error != ERROR_SUCCESS) return {{}, error};
    // This path is what InstallService registers as the service binary.
    return {Narrow(target), ERROR_SUCCESS};
}

uint32_t Win32ServicePort::removeProtectedCopy()
{
    const std::wstring folder = Widen(protectedProgramFolder());
    if (folder.empty()) return ERROR_PATH_NOT_FOUND;
    // No folder means nothing to remove.
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return ERROR_SUCCESS;
    for (const wchar_t *name : {L"\\orvo_vpn.exe", L"\\tunnel.dll"}) {
        removeStaleCopies(folder + name);
        // The first file that can be neither removed nor scheduled stops the loop, and the
        // remaining file is not touched.
        if (uint32_t error = removeFileOrAtRestart(folder + name)) return error;
    }
    // Copies still in use go at the next restart, and the folder with them.
    if (!RemoveDirectoryW(folder.c_str()) && !MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return lastErrorOr(ERROR_DIR_NOT_EMPTY);
    return ERROR_SUCCESS;
}

std::string Win32ServicePort::executablePath()
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A length equal to MAX_PATH means the path was cut off, so empty text is returned.
    if (length == 0 || length >= MAX_PATH) return {};
    return Narrow(std::wstring(buffer, length));
}

std::string Win32ServicePort::dataFolderPath()
{
    const std::wstring programData = knownFolder(FOLDERID_ProgramData);
    return programData.empty() ? std::string() : Narrow(programData + L"\\RaraDAD");
}

uint32_t Win32ServicePort::createDirectory(const std::string &path)
{
    const std::wstring widePath = Widen(path);
    if (widePath.empty()) return ERROR_PATH_NOT_FOUND;
    // An existing folder fails with ERROR_ALREADY_EXISTS, which InstallService accepts.
    if (!CreateDirectoryW(widePath.c_str(), nullptr)) return lastErrorOr(ERROR_PATH_NOT_FOUND);
    return ERROR_SUCCESS;
}

SecurityResult Win32ServicePort::setFolderSecurity(const std::string &path, const SecurityGrant &grant)
{
    uint32_t error = ERROR_SUCCESS;
    const auto descriptor = descriptorFromSddl(grant.sddl, error);
    if (!descriptor) return {SecurityResult::Failure::descriptor, error};
    PACL dacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    // Only the grant's DACL is used; below, the owner is set to Administrators instead of being
    // taken from the SDDL.
    if (!GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted) || !present || !dacl)
        return {SecurityResult::Failure::descriptor, ERROR_INVALID_SECURITY_DESCR};
    const std::wstring widePath = Widen(path);
    if (widePath.empty()) return {SecurityResult::Failure::apply, ERROR_PATH_NOT_FOUND};
    // A folder a user created first, or planted as a junction, must not stay theirs.
    AdministratorsSid administrators;
    if (!administrators.get()) return {SecurityResult::Failure::descriptor, lastErrorOr(ERROR_INVALID_SID)};
    error = secureFolder(widePath, administrators.get(), dacl);
    if (error != ERROR_SUCCESS) return {SecurityResult::Failure::apply, error};
    return {};
}

Opened<FileHandle> Win32ServicePort::createFile(const std::string &path)
{
    const std::wstring widePath = Widen(path);
    if (widePath.empty()) return {nullptr, ERROR_PATH_NOT_FOUND};
    HANDLE file =
        CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {nullptr, lastErrorOr(ERROR_ACCESS_DENIED)};
    return {std::make_unique<Win32File>(file), ERROR_SUCCESS};
}

uint32_t Win32ServicePort::writeFile(FileHandle &file, const char *data, uint32_t size, uint32_t &written)
{
    DWORD count = 0;
    // One WriteFile call: written reports the count even on failure, and a short count is left for
    // the caller to catch.
    const BOOL ok = WriteFile(static_cast<Win32File &>(file).owner.get(), data, size, &count, nullptr);
    written = count;
    return ok ? ERROR_SUCCESS : lastErrorOr(ERROR_WRITE_FAULT);
}

uint32_t Win32ServicePort::deleteFile(const std::string &path)
{
    const std::wstring widePath = Widen(path);
    if (widePath.empty()) return ERROR_PATH_NOT_FOUND;
    if (!DeleteFileW(widePath.c_str())) return lastErrorOr(ERROR_FILE_NOT_FOUND);
    return ERROR_SUCCESS;
}

Opened<LibraryHandle> Win32ServicePort::loadLibrary(const std::string &path)
{
    const std::wstring widePath = Widen(path);
    if (widePath.empty()) return {nullptr, ERROR_MOD_NOT_FOUND};
    // Its own dependencies beside it, everything else from System32 only.
    HMODULE module =
        LoadLibraryExW(widePath.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return {nullptr, lastErrorOr(ERROR_MOD_NOT_FOUND)};
    return {std::make_unique<Win32Library>(module), ERROR_SUCCESS};
}

EntryResult Win32ServicePort::runTunnelEntry(LibraryHandle &library, const std::string &configPath)
{
    using TunnelEntry = BOOL(WINAPI *)(const wchar_t *configPath);
    // The export is looked up by name and cast through void* to the entry signature; a missing
    // export gives missing.
    const auto entry = reinterpret_cast<TunnelEntry>(reinterpret_cast<void *>(
        GetProcAddress(static_cast<Win32Library &>(library).module, "WireGuardTunnelService")));
    if (!entry) return EntryResult::missing;
    const std::wstring path = Widen(configPath);
    // The config path is passed on even when invalid UTF-8 made it empty, and the call lasts as
    // long as the entry function runs.
    return entry(path.c_str()) ? EntryResult::returnedNonZero : EntryResult::returnedZero;
}

uint64_t Win32ServicePort::tickCount()
{
    // Milliseconds since boot in 64 bits, so the deadline sum in waitForState does not wrap.
    return GetTickCount64();
}

void Win32ServicePort::sleep(uint32_t milliseconds)
{
    Sleep(milliseconds);
}

} // namespace tunnel_control
