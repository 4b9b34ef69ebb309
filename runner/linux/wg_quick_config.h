#pragma once
// The wg-quick text the backend hands out, read into values the tunnel body can apply without a
// shell. Everything is validated here, so later steps never pass unchecked text to a tool.
// Errors name the line and the key, never the value: the text holds the private key.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunnel_control {

// An address with a prefix length, IPv4 or IPv6.
struct IpPrefix
{
    int family = 4; // 4 or 6
    std::array<uint8_t, 16> bytes{};
    int prefix = 32;

    std::string address() const;  // the address alone, canonical text
    std::string toString() const; // "address/prefix"
    IpPrefix network() const;     // host bits cleared, as routes need
    bool operator==(const IpPrefix &) const = default;
};

// "10.0.0.1", "10.0.0.0/8", "fd00::1/64"; a missing prefix means a single host.
std::optional<IpPrefix> parseIpPrefix(std::string_view text);

struct WgInterface
{
    std::string privateKey;
    std::vector<IpPrefix> addresses;
    std::vector<std::string> dnsServers; // canonical IP texts
    std::vector<std::string> dnsSearch;  // DNS entries that are domain names
    std::optional<int> mtu;
    std::optional<int> listenPort;
};

struct WgPeer
{
    std::string publicKey;
    std::string presharedKey;
    std::string endpoint; // "host:port" or "[v6]:port", as given
    std::vector<IpPrefix> allowedIps;
    std::optional<int> persistentKeepalive;
};

struct WgQuickConfig
{
    WgInterface interface;
    std::vector<WgPeer> peers;
};

struct WgQuickParseResult
{
    std::optional<WgQuickConfig> config;
    std::string error; // set when config is empty
};

inline constexpr size_t kMaxWgQuickConfigBytes = 64 * 1024;

WgQuickParseResult parseWgQuickConfig(std::string_view text);

// The keys and peers in the form `wg setconf` reads (the wg-quick-only keys left out).
// `fwmark` 0 leaves the mark unset.
std::string wgSetconfText(const WgQuickConfig &config, uint32_t fwmark);

} // namespace tunnel_control
