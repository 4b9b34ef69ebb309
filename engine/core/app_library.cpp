#include "engine/core/app_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace orvo::engine {

AppLibrary::~AppLibrary()
{
    // The library stays mapped until the process ends: Qt objects it created may outlive the host
    // window (static destructors, deferred deletes), and unloading under them would crash.
}

bool AppLibrary::load(const std::string &path)
{
#ifdef _WIN32
    handle = LoadLibraryA(path.c_str());
    if (!handle) {
        lastError = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    entryPoint = reinterpret_cast<OrvoAppEntry>(
        reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), ORVO_APP_ENTRY_NAME)));
#else
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        lastError = reason ? reason : ("cannot load " + path);
        return false;
    }
    entryPoint = reinterpret_cast<OrvoAppEntry>(dlsym(handle, ORVO_APP_ENTRY_NAME));
#endif
    if (!entryPoint) {
        lastError = path + " has no entry point " ORVO_APP_ENTRY_NAME;
        return false;
    }
    return true;
}

} // namespace orvo::engine
