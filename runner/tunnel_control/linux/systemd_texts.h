#pragma once
// The texts the Linux install writes: the systemd unit and the polkit rule. Pure, so tests can read
// exactly what lands in /etc.

#include <optional>
#include <string>

namespace tunnel_control {

// What `systemd-escape` makes of a name: "WireGuardTunnel$RaraDAD" -> "WireGuardTunnel\x24RaraDAD".
std::string systemdEscape(const std::string &name);

// One argument of an Exec= line, quoted so systemd reads it back unchanged (quotes, backslashes,
// '%' specifiers and '$' variables are escaped). Empty when the text cannot be written on one line.
std::optional<std::string> systemdExecArgument(const std::string &text);

struct UnitTexts
{
    std::string executablePath; // the protected copy
    std::string configPath;
    std::string description;
    std::string ipPath;         // for the clean-up before start and after stop
    std::string resolvconfPath; // empty when resolvconf is not installed
    std::string nftPath;        // empty when nftables is not installed (no kill switch then)
};

// Empty when a path cannot be written into a unit file.
std::optional<std::string> tunnelUnitText(const UnitTexts &texts);

// A rule that lets one user start and stop one unit, and nothing else. Empty when the user or unit
// name holds characters that have no place in them.
std::optional<std::string> polkitRuleText(const std::string &unitName, const std::string &userName);

} // namespace tunnel_control
