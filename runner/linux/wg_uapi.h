#pragma once
// What wireguard-go reports about its peers over its control socket: the endpoint it resolved and
// the time of the last handshake. Read directly, so the service needs no extra tool for it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunnel_control {

struct WgPeerState
{
    std::string endpoint;         // "1.2.3.4:51820" or "[fd00::1]:51820"; empty when none yet
    int64_t lastHandshakeSec = 0; // Unix time; 0 when no handshake happened
};

// Parses the answer to "get=1"; empty when it is not a complete answer without an error.
std::optional<std::vector<WgPeerState>> parseWgGetAnswer(std::string_view answer);

// Asks the socket at `socketPath`; empty when it cannot be reached or answers badly.
std::optional<std::vector<WgPeerState>> readWgPeers(const std::string &socketPath);

// The newest handshake of all peers; 0 when none had one.
int64_t latestHandshake(const std::vector<WgPeerState> &peers);

} // namespace tunnel_control
