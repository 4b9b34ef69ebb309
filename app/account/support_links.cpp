/*
 * Supplies the build's support address and a strictly parsed mailto link with a fixed subject; an
 * address with invalid characters yields an invalid URL.
 */
#include "app/account/support_links.h"

#include <orvo/build_settings.h>

namespace orvo::account {

QString SupportLinks::address()
{
    return QString::fromUtf8(build::kSupportEmail);
}

QUrl SupportLinks::mail()
{
    return QUrl(QStringLiteral("mailto:") + address() + QStringLiteral("?subject=Orvo%20VPN%20support"),
                QUrl::StrictMode);
}

} // namespace orvo::account
