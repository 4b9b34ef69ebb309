#pragma once
// Breach monitoring: "dwm-list", "dwm-add-asset" and "dwm-check-password" from the local breach
// data set (breaches.json) and leaked-password digests (leaked_passwords.txt).

#include "devbackend/src/context.h"

#include <string>

namespace orvo::devbackend {

class DarkWebMonitor
{
public:
    explicit DarkWebMonitor(Context &ctx) : ctx_(ctx) {}

    void list(const Caller &caller, const json &body, httplib::Response &res);
    void addAsset(const Caller &caller, const json &body, httplib::Response &res);
    void checkPassword(const json &body, httplib::Response &res);

    // Monitors an address for a user (seeds use it too); answers the asset row's id, 0 when refused.
    long long monitorEmail(const std::string &userId, const std::string &email);

private:
    json assetJson(long long assetId);

    Context &ctx_;
};

} // namespace orvo::devbackend
