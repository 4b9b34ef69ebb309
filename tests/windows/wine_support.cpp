/*
 * Helpers shared by the Wine suites. They find the build tree from an environment variable, run a
 * program and capture its output through a pipe, and read or remove the tunnel service through the
 * service manager and the registry. They also build the fixed folder and file paths the suites
 * check. Each function opens and closes its own handles, and they share no state except the fixed
 * service name.
 */
#include "wine_support.h"

#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>

#include <cstdlib>

namespace wine_test {

namespace {
// The tunnel library names its service "WireGuardTunnel$" plus the config file's base name, and
// ConfigFile's base name is the part after the "$" here. The same literal also appears in the
// registry path in QueryTunnelService, so the three must change together.
constexpr wchar_t kServiceName[] = L"WireGuardTunnel$RaraDAD";

std::wstring quote(const std::wstring &argument)
{
    // Wraps the argument in double quotes as it stands; quotes inside it are not escaped.
    return L"\"" + argument + L"\"";
}
} // namespace

std::wstring BuildDir()
{
    // Each byte is widened on its own and '/' becomes '\', so "/tmp/build" gives "Z:\tmp\build".
    // Only ASCII paths come through intact, and an unset variable gives just "Z:".
    const char *dir = std::getenv("ORVO_TEST_BINARY_DIR");
    std::wstring path = L"Z:";
    for (const char *c = dir ? dir : ""; *c; ++c) path.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
    return path;
}

std::wstring OrvoExecutable()
{
    return BuildDir() + L"\\orvo_vpn.exe";
}

RunResult RunProgram(const std::wstring &program, const std::vector<std::wstring> &arguments)
{
    RunResult result;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    // The pipe handles are created inheritable, and then the read end is made non-inheritable, so
    // the child holds only the write end.
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    std::wstring commandLine = quote(program);
    for (const std::wstring &argument : arguments) commandLine += L" " + quote(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    // The parent's copy of the write end is closed at once, so ReadFile reports the end of the
    // pipe once the child and anything that inherited the handle have exited; otherwise the read
    // loop below would never finish.
    CloseHandle(writeEnd);
    if (started) {
        char buffer[4096];
        DWORD read = 0;
        while (::ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) result.output.append(buffer, read);
        // Output is read to the end before waiting, so a child that fills the pipe is never stuck
        // while the parent waits for it.
        WaitForSingleObject(process.hProcess, 60000);
        DWORD code = 0;
        // If the process could not be started, or the code cannot be read, exitCode keeps its
        // initial 0xFFFFFFFF.
        if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = code;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return result;
}

std::wstring CurrentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    // If the user's SID does not fit in these 128 bytes, GetTokenInformation fails and the empty
    // string is returned.
    alignas(TOKEN_USER) BYTE buffer[128];
    DWORD needed = 0;
    std::wstring sid;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &needed)) {
        LPWSTR text = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, &text)) {
            sid = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}

std::optional<ServiceInfo> QueryTunnelService()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return std::nullopt;
    SC_HANDLE service = OpenServiceW(manager, kServiceName, SERVICE_QUERY_CONFIG);
    std::optional<ServiceInfo> info;
    if (service) {
        DWORD needed = 0;
        // The first call passes no buffer and only learns the size needed; the buffer is at least
        // one byte so data() is never null.
        QueryServiceConfigW(service, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed > 0 ? needed : 1);
        auto *config = reinterpret_cast<QUERY_SERVICE_CONFIGW *>(buffer.data());
        if (QueryServiceConfigW(service, config, needed, &needed)) {
            ServiceInfo found;
            found.binaryPath = config->lpBinaryPathName ? config->lpBinaryPathName : L"";
            found.displayName = config->lpDisplayName ? config->lpDisplayName : L"";
            found.startType = config->dwStartType;
            found.serviceType = config->dwServiceType;
            // Wine keeps the dependencies but does not report them here; read what it stored.
            wchar_t list[512] = {};
            // The buffer is zero-filled and the size given leaves out its last two wide
            // characters, so even a stored value without a closing double null ends in one, and
            // the walk below stops at the first empty item.
            DWORD size = sizeof list - 2 * sizeof(wchar_t);
            if (RegGetValueW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\WireGuardTunnel$RaraDAD",
                             L"DependOnService", RRF_RT_REG_MULTI_SZ, nullptr, list, &size) == ERROR_SUCCESS) {
                for (const wchar_t *item = list; *item; item += wcslen(item) + 1) found.dependencies.emplace_back(item);
            }
            info = found;
        }
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return info;
}

void RemoveTunnelService()
{
    if (SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {
        if (SC_HANDLE service = OpenServiceW(manager, kServiceName, SERVICE_ALL_ACCESS)) {
            SERVICE_STATUS status{};
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            // Polls up to 40 times, 250 ms apart (about 10 s), then deletes the service whether or
            // not it reported stopped.
            for (int i = 0; i < 40 && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
                Sleep(250);
            DeleteService(service);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
    }
    // The config file is deleted even when no service existed, so a test starts without it either
    // way.
    DeleteFileW(ConfigFile().c_str());
}

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring result;
    // CoTaskMemFree accepts null, so the path is freed on both success and failure.
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) result = path;
    CoTaskMemFree(path);
    return result;
}

std::wstring ConfigFile()
{
    return KnownFolder(FOLDERID_ProgramData) + L"\\RaraDAD\\RaraDAD.conf";
}

std::wstring ProtectedFolder()
{
    return KnownFolder(FOLDERID_ProgramFiles) + L"\\Orvo VPN";
}

bool FileExists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFile(const std::wstring &path)
{
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    return text;
}

bool CopyInto(const std::wstring &source, const std::wstring &folder, const std::wstring &name)
{
    // Passing FALSE lets the copy overwrite a file of the same name in the folder.
    return CopyFileW(source.c_str(), (folder + L"\\" + name).c_str(), FALSE) != FALSE;
}

std::wstring MakeTempFolder(const std::wstring &prefix)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id and tick count keep folders of different runs apart; for example, prefix "x"
    // gives "<temp>x1234-567890".
    const std::wstring folder = std::wstring(temp) + prefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(GetTickCount64());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

} // namespace wine_test
