#pragma once
// The VPN locations: the connectable table, the coming-soon table and the lookup by code.

#include <QList>
#include <QString>
#include <QStringList>

namespace orvo::vpn {

struct Country
{
    QString code;     // sent to the backend; unique across both tables
    QString name;
    QString flag;     // two regional-indicator characters
    QString subtitle; // may be empty
    QStringList useCases;

    bool operator==(const Country &) const = default;
};

// The first entry is the default location and the fallback of countryByCode.
const QList<Country> &availableCountries();
const QList<Country> &comingSoonCountries();

// Exact, case-sensitive match over both tables; an unknown code gives the first available entry.
const Country &countryByCode(const QString &code);

} // namespace orvo::vpn
