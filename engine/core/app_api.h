#pragma once
// The entry point of the application library and what the host passes it.
// The host and the library share nothing but this context: values cross the messenger as bytes.

#include "engine/core/binary_messenger.h"

#define ORVO_APP_ABI_VERSION 1
#define ORVO_APP_ENTRY_NAME "orvo_app_main"

extern "C" {

struct OrvoAppContext
{
    int abiVersion;
    const char *assetsPath;
    const char *icuDataPath;
    const char *libraryPath;
    int argc;                 // entry arguments, program name excluded
    const char *const *argv;
    orvo::engine::BinaryMessenger *messenger;
    // Hands the application's root view (a QWidget* in the Qt engine) to the host.
    void (*setRootView)(void *host, void *rootView);
    void *host;
};

// Returns 0 once the application has started and handed over its root view.
typedef int (*OrvoAppEntry)(const OrvoAppContext *context);
}
