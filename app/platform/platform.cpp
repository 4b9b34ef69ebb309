#include "app/platform/platform.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace orvo::platform {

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

void Platform::identifyApplication()
{
    if (!QCoreApplication::organizationName().isEmpty()) return;
    QCoreApplication::setOrganizationName(QStringLiteral("Orvo"));
    // Fixed rather than taken from the executable's file name, so a renamed copy finds its settings.
    QCoreApplication::setApplicationName(QStringLiteral("orvo_vpn"));
}

void Platform::install(Platform *platform)
{
    installed = platform;
}

} // namespace orvo::platform
