// A stand-in for the tunnel library, for the Wine suites: WireGuardTunnelService runs a real service that
// reports running and stops on request. A config containing kRejectMarker makes it stop at once during
// start-up, as the real library does with a configuration it cannot use.

#include <windows.h>

#include <string>

namespace {

constexpr char kRejectMarker[] = "# orvo-test: reject";

std::wstring serviceName;
std::wstring configPath;
SERVICE_STATUS_HANDLE statusHandle = nullptr;
HANDLE stopEvent = nullptr;

void report(DWORD state, DWORD exitCode = NO_ERROR)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWin32ExitCode = exitCode;
    status.dwWaitHint = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING ? 3000 : 0;
    SetServiceStatus(statusHandle, &status);
}

bool configIsAcceptable()
{
    const HANDLE file = CreateFileW(configPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    return !text.empty() && text.find(kRejectMarker) == std::string::npos;
}

DWORD WINAPI controlHandler(DWORD control, DWORD, void *, void *)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        report(SERVICE_STOP_PENDING);
        SetEvent(stopEvent);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI serviceMain(DWORD, LPWSTR *)
{
    statusHandle = RegisterServiceCtrlHandlerExW(serviceName.c_str(), controlHandler, nullptr);
    if (!statusHandle) return;
    report(SERVICE_START_PENDING);
    if (!configIsAcceptable()) {
        report(SERVICE_STOPPED, ERROR_INVALID_DATA);
        return;
    }
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    report(SERVICE_RUNNING);
    WaitForSingleObject(stopEvent, INFINITE);
    CloseHandle(stopEvent);
    report(SERVICE_STOPPED);
}

} // namespace

// The service is named after the config file: "WireGuardTunnel$" + its base name.
extern "C" __declspec(dllexport) BOOL WINAPI WireGuardTunnelService(const wchar_t *path)
{
    if (!path || !*path) return FALSE;
    configPath = path;
    std::wstring base = configPath.substr(configPath.find_last_of(L"\\/") + 1);
    base = base.substr(0, base.find_last_of(L'.'));
    serviceName = L"WireGuardTunnel$" + base;
    SERVICE_TABLE_ENTRYW table[] = {{serviceName.data(), serviceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table);
}
