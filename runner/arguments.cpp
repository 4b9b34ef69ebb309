/*
 * Reads the process arguments as UTF-8, finds the executable's folder, and chooses and runs a
 * service mode from the first argument. On Windows the text is UTF-16 and is converted through the
 * engine's strict functions. On Linux the bytes are kept only if they are valid UTF-8.
 */
#include "runner/arguments.h"

#include "runner/tunnel_control/tunnel_control.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace runner {

#ifdef _WIN32
std::string WideToUtf8(const NativeText &text)
{
    return orvo::engine::narrow(text);
}

NativeText Utf8ToWide(const std::string &text)
{
    return orvo::engine::widen(text);
}

std::vector<std::string> ReadArguments(int, char **)
{
    // The process's own command line is split, so argc and argv are ignored.
    return ArgumentsFromCommandLine(::GetCommandLineW());
}

std::vector<std::string> ArgumentsFromCommandLine(const wchar_t *commandLine)
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t **argv = ::CommandLineToArgvW(commandLine, &count);
    if (!argv) return arguments;
    // Index 0 is the program name and is skipped.
    for (int i = 1; i < count; ++i)
        arguments.push_back(WideToUtf8(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

std::string ExecutableDirectory()
{
    wchar_t buffer[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A return of MAX_PATH means the path was truncated, and a truncated path gives empty.
    if (n == 0 || n >= MAX_PATH) return {};
    std::wstring path(buffer, n);
    const auto slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::string() : WideToUtf8(path.substr(0, slash));
}
#else
std::string WideToUtf8(const NativeText &text)
{
    // The text stays as the same bytes; invalid UTF-8 becomes empty.
    return isValidUtf8(text) ? text : std::string();
}

NativeText Utf8ToWide(const std::string &text)
{
    return isValidUtf8(text) ? text : std::string();
}

std::vector<std::string> ReadArguments(int argc, char **argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(WideToUtf8(argv[i] ? argv[i] : ""));
    return arguments;
}

std::string ExecutableDirectory()
{
    char buffer[4096];
    // readlink writes no terminator. A result that fills the whole buffer may be truncated, so it
    // is rejected.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
    const std::string path(buffer, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    // An executable directly under the root, such as "/app", gives "/" rather than an empty
    // string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}
#endif

Mode ModeFor(const std::vector<std::string> &arguments)
{
    // With no arguments, or an unknown first argument, the mode is desktop.
    if (arguments.empty()) return Mode::desktop;
    const std::string &first = arguments.front();
    if (first == "/service") return Mode::service;
    if (first == "/tunnel-install") return Mode::install;
    if (first == "/tunnel-uninstall") return Mode::uninstall;
    return Mode::desktop;
}

int RunMode(Mode mode, const std::vector<std::string> &arguments, tunnel_control::ServicePort &port)
{
    // The routines take UTF-8; the round trip through the OS's text form keeps the conversion strict.
    const std::string second = arguments.size() >= 2 ? WideToUtf8(Utf8ToWide(arguments[1])) : std::string();
    // Desktop is not a mode run here; it falls through to exit code 1.
    switch (mode) {
    case Mode::service:
        return tunnel_control::RunService(port, second);
    case Mode::install:
        return tunnel_control::InstallService(port, second);
    case Mode::uninstall:
        return tunnel_control::UninstallService(port);
    case Mode::desktop:
        break;
    }
    return 1;
}

} // namespace runner
