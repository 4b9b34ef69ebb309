#include "app/vpn/recents_store.h"

#include "app/vpn/preferences_exception.h"

#include <QSettings>

namespace orvo::vpn {

RecentsStore &RecentsStore::instance()
{
    static RecentsStore store;
    return store;
}

QStringList RecentsStore::readStored()
{
    const QString key = QString::fromLatin1(kKey);
    QSettings settings;
    PreferencesException::syncOrThrow(settings, key);
    // The INI format keeps a one-entry list as a plain text; toStringList reads both forms.
    return settings.value(key).toStringList();
}

QCoro::Task<QStringList> RecentsStore::load()
{
    if (!cachedCodes) cachedCodes = readStored();
    co_return *cachedCodes;
}

QCoro::Task<QStringList> RecentsStore::push(QString code)
{
    QStringList codes = cachedCodes ? *cachedCodes : readStored();
    codes.removeOne(code);
    codes.prepend(code);
    if (codes.size() > kMaxEntries) codes.resize(kMaxEntries);

    cachedCodes = codes;
    const QString key = QString::fromLatin1(kKey);
    QSettings settings;
    settings.setValue(key, codes);
    PreferencesException::syncOrThrow(settings, key);
    co_return codes;
}

} // namespace orvo::vpn
