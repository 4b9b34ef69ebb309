#pragma once
// The body of the tunnel service process on Linux: reads the config, runs wireguard-go as a child
// that dies with this process, applies keys, addresses, routes and DNS, tells systemd it is ready,
// and undoes all of it when stopped or when anything fails. Logs go to the journal (stderr) and
// never carry the config's lines.

#include <string>

namespace tunnel_control {

// Reads the config as root from a folder its user may write: no links, only a regular file, bounded.
// False with a reason (no content) in `error`.
bool readTunnelConfigFile(const std::string &path, std::string &text, std::string &error);

// The wireguard-go, wg and ip programs the body needs; empty when any is missing.
struct TunnelTools
{
    std::string wireguardGo;
    std::string wg;
    std::string ip;

    static TunnelTools find();
    bool complete() const { return !wireguardGo.empty() && !wg.empty() && !ip.empty(); }
};

// Runs the tunnel until SIGTERM/SIGINT/SIGHUP. Non-zero when it ran and stopped on request; zero
// when it could not come up or failed while up.
int runLinuxTunnel(const std::string &configPath, const TunnelTools &tools);

} // namespace tunnel_control
