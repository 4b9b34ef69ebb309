#pragma once
// The HTTP front: one dispatcher for every path, the fault switch in front of it, and the dev
// endpoints behind --dev.

#include "devbackend/src/auth_service.h"
#include "devbackend/src/context.h"
#include "devbackend/src/dark_web_monitor.h"
#include "devbackend/src/faults.h"
#include "devbackend/src/functions.h"
#include "devbackend/src/mailbox.h"
#include "devbackend/src/storage.h"
#include "devbackend/src/tables.h"
#include "devbackend/src/threat_intel.h"
#include "devbackend/src/vpn_servers.h"

#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orvo::devbackend {

class HttpServer
{
public:
    explicit HttpServer(Context &ctx);

    AuthService &auth() { return auth_; }
    DarkWebMonitor &dwm() { return dwm_; }

    // Binds 127.0.0.1:port (0 picks one); answers the port or -1.
    int bind(int port);
    // Also serves https on 127.0.0.1:port with this certificate chain and key; the port or -1.
    int bindTls(int port, const std::string &certificateFile, const std::string &keyFile);
    // Serves until stop() is called from another thread.
    bool serve();
    void stop();

    // The router behind the socket: every request the server reads goes through here.
    void dispatch(const httplib::Request &req, httplib::Response &res);

private:
    void install(httplib::Server &server);
    bool handleDev(const httplib::Request &req, httplib::Response &res);

    Context &ctx_;
    Mailbox mailbox_;
    AuthService auth_;
    Tables tables_;
    VpnServers vpn_;
    ThreatIntel threats_;
    DarkWebMonitor dwm_;
    Functions functions_;
    Storage storage_;
    Faults faults_;
    httplib::Server server_;
    std::unique_ptr<httplib::SSLServer> tls_;
    // Requests seen per "METHOD /path" (and "?grant_type=…" for /token), for /_dev/requests.
    std::mutex countsMutex_;
    std::map<std::string, long long> counts_;
};

} // namespace orvo::devbackend
