#pragma once
// What the host hands the engine: where the application's files are and the arguments it runs with.

#include <string>
#include <vector>

namespace orvo::engine {

struct Project
{
    std::string assetsPath;  // <exe dir>/data/assets
    std::string icuDataPath; // <exe dir>/data/icudtl.dat
    std::string libraryPath; // <exe dir>/data/app.so (app.dll on Windows)
    std::vector<std::string> entryArguments;

    // The three paths inside the "data" folder beside the executable.
    static Project besideExecutable(const std::string &executableDir, std::vector<std::string> arguments);
};

} // namespace orvo::engine
