#include "app/shell/platform.h"

#include <QtGlobal>

namespace orvo::shell {

namespace {
Platform *installed = nullptr;
}

Platform::~Platform()
{
    if (installed == this) installed = nullptr;
}

Platform &Platform::instance()
{
    // Start-up installs the platform before anything can ask; asking earlier is a programming error.
    Q_ASSERT_X(installed, "Platform::instance", "no platform services installed");
    if (!installed) qFatal("Platform services used before start-up installed them");
    return *installed;
}

bool Platform::isInstalled()
{
    return installed != nullptr;
}

void Platform::install(Platform *platform)
{
    installed = platform;
}

} // namespace orvo::shell
