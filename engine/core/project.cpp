#include "engine/core/project.h"

namespace orvo::engine {

Project Project::besideExecutable(const std::string &executableDir, std::vector<std::string> arguments)
{
#ifdef _WIN32
    const std::string sep = "\\";
#else
    const std::string sep = "/";
#endif
    const std::string data = executableDir + sep + "data" + sep;
    return Project{data + "assets", data + "icudtl.dat", data + "app.so", std::move(arguments)};
}

} // namespace orvo::engine
