#include "engine/core/app_library.h"

#include "engine/core/utf_text.h"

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
    // The path is UTF-8: convert strictly, since the ANSI call would mangle non-ASCII folders.
    const std::wstring widePath = widen(path);
    if (widePath.empty()) {
        lastError = "cannot load " + path + " (the path is not valid UTF-8)";
        return false;
    }
    // Its own dependencies beside it, then the program's folder and System32; never the current folder.
    handle = LoadLibraryExW(widePath.c_str(), nullptr,
                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                                LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!handle) {
        lastError = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    entryPoint = reinterpret_cast<OrvoAppEntry>(
        reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), ORVO_APP_ENTRY_NAME)));
    stopPoint = reinterpret_cast<OrvoAppStop>(
        reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), ORVO_APP_STOP_NAME)));
#else
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        lastError = reason ? reason : ("cannot load " + path);
        return false;
    }
    entryPoint = reinterpret_cast<OrvoAppEntry>(dlsym(handle, ORVO_APP_ENTRY_NAME));
    stopPoint = reinterpret_cast<OrvoAppStop>(dlsym(handle, ORVO_APP_STOP_NAME));
#endif
    if (!entryPoint) {
        lastError = path + " has no entry point " ORVO_APP_ENTRY_NAME;
        return false;
    }
    return true;
}

} // namespace orvo::engine
