/*
 * Builds the host's paths under executableDir/data: "/opt/x" gives "/opt/x/data/assets",
 * "/opt/x/data/icudtl.dat" and "/opt/x/data/app.so", with backslashes and app.dll on Windows.
 */
#include "engine/core/project.h"

namespace orvo::engine {

Project Project::besideExecutable(const std::string &executableDir, std::vector<std::string> arguments)
{
#ifdef _WIN32
    const std::string sep = "\\";
    const char *library = "app.dll";
#else
    const std::string sep = "/";
    const char *library = "app.so";
#endif
    const std::string data = executableDir + sep + "data" + sep;
    return Project{data + "assets", data + "icudtl.dat", data + library, std::move(arguments)};
}

} // namespace orvo::engine
