#include "app/dashboard/dashboard_pages.h"

#include "app/dashboard/coming_page.h"
#include "app/dashboard/products_screen.h"

namespace orvo::dashboard::pages {

using namespace Qt::StringLiterals;

QWidget *threatProtection(bool embedded)
{
    return new ComingPage(u"Threat Protection"_s, embedded);
}

QWidget *deviceScan(bool embedded)
{
    return new ComingPage(u"Antivirus"_s, embedded);
}

QWidget *security(bool embedded, std::function<void()> onAssetsChanged)
{
    (void)onAssetsChanged;
    return new ComingPage(u"Dark Web Monitor"_s, embedded);
}

QWidget *profile(bool embedded)
{
    return new ComingPage(u"Profile"_s, embedded);
}

QWidget *settings()
{
    return new ComingPage(u"Settings"_s, false);
}

QWidget *products(std::optional<bool> threatEnabled, bool threatActive, std::function<void()> onRefresh)
{
    return new ProductsScreen(true, threatEnabled, threatActive, std::move(onRefresh));
}

} // namespace orvo::dashboard::pages
