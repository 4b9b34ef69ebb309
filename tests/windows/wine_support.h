#pragma once
// Helpers of the Wine suites: where the build tree is, running a program and reading the service
// manager's view of the tunnel service.

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wine_test {

// The build tree as a Windows path (Wine maps the Unix root to Z:).
std::wstring BuildDir();
std::wstring OrvoExecutable();

struct RunResult
{
    uint32_t exitCode = 0xFFFFFFFF;
    std::string output; // standard output and error together
};
// Runs `program` with `arguments` (each quoted), waits up to 60 s and collects its output.
RunResult RunProgram(const std::wstring &program, const std::vector<std::wstring> &arguments);

// The current user's SID in string form.
std::wstring CurrentUserSid();

struct ServiceInfo
{
    std::wstring binaryPath;
    std::wstring displayName;
    DWORD startType = 0;
    DWORD serviceType = 0;
    std::vector<std::wstring> dependencies;
};
// The tunnel service's configuration; nothing when it does not exist.
std::optional<ServiceInfo> QueryTunnelService();
// Removes the tunnel service (stopping it first) and the config file, so each test starts clean.
void RemoveTunnelService();

std::wstring KnownFolder(REFKNOWNFOLDERID id);
std::wstring ConfigFile();        // %ProgramData%\RaraDAD\RaraDAD.conf
std::wstring ProtectedFolder();   // %ProgramFiles%\Orvo VPN
bool FileExists(const std::wstring &path);
std::string ReadFile(const std::wstring &path);
bool CopyInto(const std::wstring &source, const std::wstring &folder, const std::wstring &name);
// A new empty folder under the temporary folder.
std::wstring MakeTempFolder(const std::wstring &prefix);

} // namespace wine_test
