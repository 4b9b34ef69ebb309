#pragma once
// Options the application sends with a connect, carried to the service inside the config file it
// already reads: a first comment line, which every wg-quick reader skips.

#include <string>
#include <string_view>

namespace runner {

inline constexpr std::string_view kKillSwitchLine = "#@KillSwitch = on\n";

inline bool killSwitchRequested(std::string_view configText)
{
    return configText.substr(0, kKillSwitchLine.size()) == kKillSwitchLine;
}

// Only the user's setting decides: a config that arrives with the line already in front loses it.
inline std::string withTunnelOptions(const std::string &config, bool killSwitch)
{
    const std::string plain = killSwitchRequested(config) ? config.substr(kKillSwitchLine.size()) : config;
    return killSwitch ? std::string(kKillSwitchLine) + plain : plain;
}

} // namespace runner
