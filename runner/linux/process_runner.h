#pragma once
// Running the system tools the tunnel needs (ip, wg, resolvectl) as root: by absolute path from the
// system's own folders, with an argument vector and never a shell, a fixed environment and a bounded
// wait, so nothing from the config or the caller's environment can change what runs.

#include <string>
#include <vector>

namespace tunnel_control {

// The tool's absolute path in the system folders; empty when it is not installed.
std::string findSystemTool(const std::string &name);

// The search list above, as a PATH value for the tools' own children.
const char *systemToolPath();

struct ToolRun
{
    bool started = false;
    bool timedOut = false;
    int exitCode = -1; // the exit status, or 128 + signal

    bool ok() const { return started && !timedOut && exitCode == 0; }
};

struct ToolOptions
{
    std::string input;          // written to the tool's standard input (which is /dev/null otherwise)
    bool discardStderr = false; // for tools that may echo their input in errors
    int timeoutMs = 5000;
};

ToolRun runTool(const std::string &path, const std::vector<std::string> &arguments, const ToolOptions &options = {});

} // namespace tunnel_control
