#pragma once
// The command line: strict text conversions, the argument list and the mode it selects.

#include "engine/core/utf_text.h"
#include "runner/tunnel_control/service_port.h"

#include <string>
#include <string_view>
#include <vector>

namespace runner {

// Strict conversions (engine/core/utf_text.h).
using orvo::engine::isValidUtf8;
using orvo::engine::utf16ToUtf8;
using orvo::engine::utf8ToUtf16;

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
