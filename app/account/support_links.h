#pragma once
// The support address of the build and the mail link both account pages open.

#include <QString>
#include <QUrl>

namespace orvo::account {

struct SupportLinks
{
    static QString address();
    // A new e-mail to support with the subject "Orvo VPN support".
    static QUrl mail();
};

} // namespace orvo::account
