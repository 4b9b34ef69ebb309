#pragma once
// The kill switch: an nftables table of the service's own that lets out only loopback, the tunnel
// interface, the tunnel's own packets to its endpoints and the few packets that keep the local link
// alive (DHCP, IPv6 neighbour discovery). While the tunnel runs everything leaves through it anyway;
// when the tunnel drops, nothing else gets out until the service stops.
//
// The table is applied and removed with `nft -f -` in one transaction each, so a half-built table
// never exists. The service removes it whenever it starts and stops, and the unit removes it after
// a crash: a dead service must never leave the machine without a network.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunnel_control {

inline constexpr const char *kKillSwitchTable = "orvo_vpn_guard";

struct KillSwitchEndpoint
{
    int family = 4;
    std::string address; // canonical IP text
    int port = 0;

    bool operator==(const KillSwitchEndpoint &) const = default;
};

// "1.2.3.4:51820" or "[fd00::1]:51820" as wireguard-go reports it; empty when it is anything else.
std::optional<KillSwitchEndpoint> parseKillSwitchEndpoint(std::string_view text);

// The nft script that replaces the table with one holding exactly these rules. `fwmark` 0 means the
// tunnel's packets carry no mark.
std::string killSwitchRuleset(const std::string &interfaceName, const std::vector<KillSwitchEndpoint> &endpoints,
                              uint32_t fwmark);

// The nft script that removes the table whether or not it is there.
std::string killSwitchRemoval();

class KillSwitch
{
public:
    // `nft` is the program's absolute path; empty when nftables is not installed.
    explicit KillSwitch(std::string nft);

    bool available() const { return !nft.empty(); }
    bool engaged() const { return isEngaged; }

    // False when nft refused the table (nothing is applied then).
    bool engage(const std::string &interfaceName, const std::vector<KillSwitchEndpoint> &endpoints, uint32_t fwmark);
    // Removes the table, engaged by this process or left by an earlier one.
    void clear();

private:
    std::string nft;
    bool isEngaged = false;
};

} // namespace tunnel_control
