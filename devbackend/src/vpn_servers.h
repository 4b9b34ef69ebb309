#pragma once
// WireGuard servers per country (servers.json) and the peers issued for them by "get-vpn-config".

#include "devbackend/src/context.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvo::devbackend {

struct VpnServer
{
    std::string countryCode;
    std::string endpoint;
    std::string publicKey;
    std::string addressPool; // IPv4 CIDR; the pool's first host is the server's own address
    std::string dns;         // empty: no DNS line
    std::string allowedIps = "0.0.0.0/0, ::/0";
    int persistentKeepalive = 25;

    json toJson() const;
    // A server entry from JSON, or none with `error` filled.
    static std::optional<VpnServer> fromJson(const json &entry, std::string &error);
};

class VpnServers
{
public:
    explicit VpnServers(Context &ctx) : ctx_(ctx) {}

    // The "get-vpn-config" function.
    void getVpnConfig(const Caller &caller, const json &body, httplib::Response &res);

    // Dev endpoints: the issued peers (JSON or wg text) and registering a server of one's own.
    json issuedPeers(const std::string &countryCode);
    std::string issuedPeersWireGuardText(const std::string &countryCode);
    // Adds or replaces the server of its country in <data>/servers.json; false with `error` when refused.
    bool registerServer(const json &entry, std::string &error);
    // Releases a peer and its address; false when there was none of that id.
    bool removePeer(const std::string &peerId);

    static constexpr int kPeersPerAccountAndCountry = 8;

private:
    std::optional<std::vector<VpnServer>> load(std::string &error);

    Context &ctx_;
    std::mutex writeMutex_;
};

} // namespace orvo::devbackend
