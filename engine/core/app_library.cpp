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
    // The path is UTF-8: convert strictly, since the ANSI call would mangle non-ASCII folders.
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring widePath(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length <= 0 || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                                           widePath.data(), length) != length) {
        lastError = "cannot load " + path + " (the path is not valid UTF-8)";
        return false;
    }
    handle = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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
