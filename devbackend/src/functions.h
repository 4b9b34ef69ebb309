/*
 * Routes the edge functions under /functions/v1/<name> to the VPN, threat-intel and dark-web
 * services. It holds only references, so the context and every service must outlive it.
 */
#pragma once
// The edge functions under /functions/v1/<name>.

#include "devbackend/src/context.h"
#include "devbackend/src/dark_web_monitor.h"
#include "devbackend/src/threat_intel.h"
#include "devbackend/src/vpn_servers.h"

namespace orvo::devbackend {

class AuthService;

class Functions
{
public:
    Functions(Context &ctx, AuthService &auth, VpnServers &vpn, ThreatIntel &threats, DarkWebMonitor &dwm)
        : ctx_(ctx), auth_(auth), vpn_(vpn), threats_(threats), dwm_(dwm)
    {
    }

    // True means the response is written, and HttpServer then skips its later routers.
    bool handle(const httplib::Request &req, httplib::Response &res);

private:
    Context &ctx_;
    AuthService &auth_;
    VpnServers &vpn_;
    ThreatIntel &threats_;
    DarkWebMonitor &dwm_;
};

} // namespace orvo::devbackend
