#include "runner/arguments.h"

#include "runner/tunnel_control/tunnel_control.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace runner {

namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Decodes one code point at `i`, advancing it; false for any invalid sequence.
bool decodeUtf8(std::string_view text, std::size_t &i, char32_t &out)
{
    const auto c0 = static_cast<unsigned char>(text[i]);
    if (c0 < 0x80) {
        out = c0;
        ++i;
        return true;
    }
    std::size_t length;
    char32_t min;
    if ((c0 & 0xE0) == 0xC0) {
        length = 2;
        out = c0 & 0x1F;
        min = 0x80;
    } else if ((c0 & 0xF0) == 0xE0) {
        length = 3;
        out = c0 & 0x0F;
        min = 0x800;
    } else if ((c0 & 0xF8) == 0xF0) {
        length = 4;
        out = c0 & 0x07;
        min = 0x10000;
    } else
        return false;
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if (!isContinuation(c)) return false;
        out = (out << 6) | (c & 0x3F);
    }
    if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) return false;
    i += length;
    return true;
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    char32_t cp;
    for (std::size_t i = 0; i < text.size();)
        if (!decodeUtf8(text, i, cp)) return false;
    return true;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        if (!decodeUtf8(text, i, cp)) return {};
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return {};
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return {};
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::string WideToUtf8(const NativeText &text)
{
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t *>(text.data()), text.size()));
}

NativeText Utf8ToWide(const std::string &text)
{
    const std::u16string wide = utf8ToUtf16(text);
    return NativeText(reinterpret_cast<const wchar_t *>(wide.data()), wide.size());
}

std::vector<std::string> ReadArguments(int, char **)
{
    return ArgumentsFromCommandLine(::GetCommandLineW());
}

std::vector<std::string> ArgumentsFromCommandLine(const wchar_t *commandLine)
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t **argv = ::CommandLineToArgvW(commandLine, &count);
    if (!argv) return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(WideToUtf8(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

std::string ExecutableDirectory()
{
    wchar_t buffer[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    std::wstring path(buffer, n);
    const auto slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::string() : WideToUtf8(path.substr(0, slash));
}
#else
std::string WideToUtf8(const NativeText &text)
{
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
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
    const std::string path(buffer, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}
#endif

Mode ModeFor(const std::vector<std::string> &arguments)
{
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
