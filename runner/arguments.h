#pragma once
// The command line: strict text conversions, the argument list and the mode it selects.

#include "runner/tunnel_control/service_port.h"

#include <string>
#include <string_view>
#include <vector>

namespace runner {

// Strict conversions: an invalid sequence (a lone surrogate, an overlong or truncated UTF-8
// sequence, a code point above U+10FFFF) gives an empty text.
std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);
bool isValidUtf8(std::string_view text);

// The OS's own text: UTF-16 on Windows; on Linux the bytes as they are, accepted only as valid UTF-8.
#ifdef _WIN32
using NativeText = std::wstring;
#else
using NativeText = std::string;
#endif
std::string WideToUtf8(const NativeText &text);
NativeText Utf8ToWide(const std::string &text);

// The process's arguments without the program name, each converted with WideToUtf8. On Windows the
// command line is split by the shell's rules and argc/argv are not used.
std::vector<std::string> ReadArguments(int argc, char **argv);
#ifdef _WIN32
// The same for a given command line (the program name is its first element).
std::vector<std::string> ArgumentsFromCommandLine(const wchar_t *commandLine);
#endif

// The folder of the running executable (UTF-8); empty when it cannot be read.
std::string ExecutableDirectory();

enum class Mode { desktop, service, install, uninstall };

// Only the first argument selects a mode, compared exactly.
Mode ModeFor(const std::vector<std::string> &arguments);

// Runs a non-UI mode and gives its exit code. The second argument is taken through the strict
// conversions first, so a text that is not valid becomes empty; later arguments are ignored.
int RunMode(Mode mode, const std::vector<std::string> &arguments, tunnel_control::ServicePort &port);

} // namespace runner
