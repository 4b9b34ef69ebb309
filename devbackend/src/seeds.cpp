/*
 * Creates the accounts listed in the data file accounts.json, once per data folder, and starts
 * dark-web monitoring of the addresses each account lists.
 */
#include "devbackend/src/seeds.h"

#include "devbackend/src/auth_service.h"
#include "devbackend/src/dark_web_monitor.h"
#include "devbackend/src/data_files.h"

#include <iostream>

namespace orvo::devbackend {

void applySeeds(Context &ctx, AuthService &auth, DarkWebMonitor &dwm)
{
    // The 'accounts' marker row, written at the end, makes later starts skip seeding.
    if (ctx.db.queryOne("SELECT 1 FROM seeds_applied WHERE name = 'accounts'"))
        return;
    std::string error;
    const auto file = readDataJson(ctx.config, "accounts.json", error);
    // An unreadable file returns before the marker is written, so seeding is tried again on the
    // next start.
    if (!file) {
        std::cerr << "seeds: " << error << "\n";
        return;
    }
    // A missing or non-array "accounts" seeds nothing, yet the marker is still written.
    for (const json &account : file->contains("accounts") && (*file)["accounts"].is_array() ? (*file)["accounts"] : json::array()) {
        if (!account.is_object() || !account.contains("email") || !account["email"].is_string())
            continue;
        std::optional<std::string> password;
        if (account.contains("password") && account["password"].is_string())
            password = account["password"].get<std::string>();
        const auto created = auth.createUser(account["email"].get<std::string>(), password);
        // A refused account is logged and skipped, and the others still go in.
        if (created.id.empty()) {
            std::cerr << "seeds: " << account["email"].get<std::string>() << ": " << created.error << "\n";
            continue;
        }
        if (account.contains("monitor") && account["monitor"].is_array())
            for (const json &email : account["monitor"])
                if (email.is_string())
                    dwm.monitorEmail(created.id, email.get<std::string>());
    }
    ctx.db.execute("INSERT INTO seeds_applied (name) VALUES ('accounts')");
}

} // namespace orvo::devbackend
