#pragma once
// Loads the application library and finds its entry point.

#include "engine/core/app_api.h"

#include <string>

namespace orvo::engine {

class AppLibrary
{
public:
    AppLibrary() = default;
    AppLibrary(const AppLibrary &) = delete;
    AppLibrary &operator=(const AppLibrary &) = delete;
    ~AppLibrary();

    // False with a reason in `error()` when the file is missing or has no entry point.
    bool load(const std::string &path);
    OrvoAppEntry entry() const { return entryPoint; }
    // Null when the library has nothing to stop.
    OrvoAppStop stop() const { return stopPoint; }
    const std::string &error() const { return lastError; }

private:
    void *handle = nullptr;
    OrvoAppEntry entryPoint = nullptr;
    OrvoAppStop stopPoint = nullptr;
    std::string lastError;
};

} // namespace orvo::engine
