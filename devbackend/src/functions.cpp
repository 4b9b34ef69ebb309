/*
 * Dispatches calls under /functions/v1/ to the VPN, auth, threat-scan and breach-monitor services.
 * Before dispatch it checks the name, the API key, the bearer token, the POST method, the JSON
 * object body and, except for the scans, a signed-in user, in that order.
 */
#include "devbackend/src/functions.h"

#include "devbackend/src/auth_service.h"

#include <set>

namespace orvo::devbackend {

bool Functions::handle(const httplib::Request &req, httplib::Response &res)
{
    static const std::string prefix = "/functions/v1/";
    // Returning false leaves other paths to the rest of the server; every path under the prefix is
    // answered here, even if only with an error.
    if (req.path.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string name = req.path.substr(prefix.size());
    static const std::set<std::string> known = {"get-vpn-config", "admin-delete-user", "scan-url", "scan-file",
                                                "dwm-list", "dwm-add-asset", "dwm-check-password"};
    // Unknown names get 404 before any key or token check.
    if (!known.count(name)) {
        sendJson(res, 404, {{"code", "NOT_FOUND"}, {"message", "Requested function was not found"}});
        return true;
    }
    if (!checkApiKey(ctx_, req, res))
        return true;
    const CallerResult result = resolveCaller(ctx_, req);
    if (result.problem == BearerProblem::missing) {
        sendJson(res, 401, {{"code", 401}, {"message", "Missing authorization header"}});
        return true;
    }
    if (result.problem != BearerProblem::none) {
        sendJson(res, 401, {{"code", 401}, {"message", "Invalid JWT"}});
        return true;
    }
    const Caller &caller = *result.caller;
    if (req.method != "POST") {
        sendJson(res, 405, {{"error", "method_not_allowed"}});
        return true;
    }
    const auto body = parseBody(req);
    if (!body || !body->is_object()) {
        sendJson(res, 400, {{"error", "invalid_json"}});
        return true;
    }
    // Link and file checks work signed out too; everything else belongs to an account.
    const bool needsUser = name != "scan-url" && name != "scan-file";
    // The two scan functions accept any resolved caller; the rest require a signed-in user.
    if (needsUser && caller.kind != Caller::Kind::user) {
        sendJson(res, 401, {{"error", "not_authenticated"}});
        return true;
    }
    if (name == "get-vpn-config") {
        vpn_.getVpnConfig(caller, *body, res);
    } else if (name == "admin-delete-user") {
        // Deletes the calling user's own account; no id is taken from the body.
        auth_.deleteUser(caller.userId);
        sendJson(res, 200, {{"deleted", true}});
    } else if (name == "scan-url") {
        threats_.scanUrl(*body, res);
    } else if (name == "scan-file") {
        threats_.scanFile(*body, res);
    } else if (name == "dwm-list") {
        dwm_.list(caller, *body, res);
    } else if (name == "dwm-add-asset") {
        dwm_.addAsset(caller, *body, res);
    } else {
        dwm_.checkPassword(*body, res);
    }
    return true;
}

} // namespace orvo::devbackend
