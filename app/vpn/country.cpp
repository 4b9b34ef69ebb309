/*
 * Holds the two fixed location tables as function-local statics built on first use and hands out
 * references to them, so every caller shares one copy for the program's life. countryByCode
 * searches the available table, then the coming-soon one, and always returns an entry.
 */
#include "app/vpn/country.h"

namespace orvo::vpn {

using namespace Qt::StringLiterals;

const QList<Country> &availableCountries()
{
    // Each entry fills Country in field order: code, name, flag, subtitle, use cases.
    static const QList<Country> countries{
        {u"GB"_s, u"United Kingdom"_s, u"🇬🇧"_s, u"Fastest"_s, {u"Streaming"_s, u"Gambling"_s}},
        {u"DE"_s, u"Germany"_s, u"🇩🇪"_s, u"EU hub"_s, {u"News"_s}},
        {u"USE"_s, u"United States \u00b7 East"_s, u"🇺🇸"_s, u"East coast"_s, {u"Streaming"_s}},
        {u"USW"_s, u"United States \u00b7 West"_s, u"🇺🇸"_s, u"West coast"_s, {u"Streaming"_s}},
        {u"AU"_s, u"Australia"_s, u"🇦🇺"_s, u"Sydney"_s, {u"Streaming"_s}},
        {u"CA"_s, u"Canada"_s, u"🇨🇦"_s, u"Toronto"_s, {u"Adult"_s, u"Gambling"_s}},
        {u"ES"_s, u"Spain"_s, u"🇪🇸"_s, u"Madrid"_s, {u"Adult"_s, u"Gambling"_s}},
        {u"FR"_s, u"France"_s, u"🇫🇷"_s, u"Paris"_s, {u"Streaming"_s}},
        {u"JP"_s, u"Japan"_s, u"🇯🇵"_s, u"Tokyo"_s, {u"Streaming"_s, u"Adult"_s}},
        {u"NL"_s, u"Netherlands"_s, u"🇳🇱"_s, u"Amsterdam"_s, {u"Adult"_s, u"News"_s}},
    };
    return countries;
}

const QList<Country> &comingSoonCountries()
{
    static const QList<Country> countries{
        {u"SG"_s, u"Singapore"_s, u"🇸🇬"_s, QString(), {u"Streaming"_s}},
    };
    return countries;
}

const Country &countryByCode(const QString &code)
{
    // The available table is searched first. "SG" passes all ten available rows and returns
    // Singapore; "XX" matches nothing and returns the GB row.
    for (const auto *table : {&availableCountries(), &comingSoonCountries()})
        for (const Country &country : *table)
            if (country.code == code) return country;
    return availableCountries().front();
}

} // namespace orvo::vpn
