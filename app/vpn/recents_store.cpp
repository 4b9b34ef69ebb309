#include "app/vpn/recents_store.h"

#include "app/vpn/preferences_file.h"

#include <QSettings>

namespace orvo::vpn {

RecentsStore &RecentsStore::instance()
{
    static RecentsStore store;
    return store;
}

QStringList RecentsStore::readStored()
{
    PreferencesFile::prepareRead();
    QSettings settings;
    PreferencesFile::read(settings);
    // The INI format keeps a one-entry list as a plain text; toStringList reads both forms.
    return settings.value(QString::fromLatin1(kKey)).toStringList();
}

QCoro::Task<QStringList> RecentsStore::load()
{
    if (!cachedCodes) cachedCodes = readStored();
    // A copy: the task's promise moves from any lvalue handed to co_return, which would empty the cache.
    QStringList codes = *cachedCodes;
    co_return codes;
}

QCoro::Task<QStringList> RecentsStore::push(QString code)
{
    QStringList codes = cachedCodes ? *cachedCodes : readStored();
    codes.removeOne(code);
    codes.prepend(code);
    if (codes.size() > kMaxEntries) codes.resize(kMaxEntries);

    cachedCodes = codes;
    PreferencesFile::write(QString::fromLatin1(kKey), codes);
    co_return codes;
}

} // namespace orvo::vpn
