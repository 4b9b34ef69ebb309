/*
 * Factory functions that build each page the dashboard opens and return it as a plain QWidget, so
 * callers need only this header and not the screen classes. Each call creates a new widget for the
 * caller to place and own.
 */
#include "app/dashboard/dashboard_pages.h"

#include "app/account/profile_screen.h"
#include "app/account/settings_screen.h"
#include "app/breach/security_screen.h"
#include "app/dashboard/products_screen.h"
#include "app/threat/screens/device_scan_screen.h"
#include "app/threat/screens/threat_protection_screen.h"

namespace orvo::dashboard::pages {

QWidget *threatProtection(bool embedded)
{
    return new threat::ThreatProtectionScreen(embedded);
}

QWidget *deviceScan(bool embedded)
{
    return new threat::DeviceScanScreen(embedded);
}

QWidget *security(bool embedded, std::function<void()> onAssetsChanged)
{
    return new breach::SecurityScreen(embedded, std::move(onAssetsChanged));
}

QWidget *profile(bool embedded)
{
    return new account::ProfileScreen(embedded);
}

QWidget *settings()
{
    return new account::SettingsScreen;
}

QWidget *products(std::optional<bool> threatEnabled, bool threatActive, std::function<void()> onRefresh)
{
    // The products page is always built with its first flag set to true.
    return new ProductsScreen(true, threatEnabled, threatActive, std::move(onRefresh));
}

} // namespace orvo::dashboard::pages
