#pragma once
// The recently used location codes, most recent first, at most five.

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>

namespace orvo::vpn {

class RecentsStore
{
public:
    static constexpr const char *kKey = "recent_country_codes";
    static constexpr int kMaxEntries = 5;

    // The one store the application uses. Tests construct their own to model a fresh process.
    static RecentsStore &instance();
    RecentsStore() = default;

    // Both throw PreferencesException when the store cannot be read or written.
    QCoro::Task<QStringList> load();
    QCoro::Task<QStringList> push(QString code);

private:
    static QStringList readStored();

    std::optional<QStringList> cachedCodes;
};

} // namespace orvo::vpn
