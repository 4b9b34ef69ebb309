/*
 * Parses tunnel endpoints and builds nftables scripts that drop all outgoing traffic except
 * loopback, the tunnel interface, marked packets, the endpoints and local link setup. KillSwitch
 * feeds these scripts to nft on standard input. engage records whether that succeeded, and clear
 * removes the table.
 */
#include "runner/linux/kill_switch.h"

#include "runner/linux/process_runner.h"
#include "runner/linux/wg_quick_config.h"

#include <charconv>

namespace tunnel_control {

std::optional<KillSwitchEndpoint> parseKillSwitchEndpoint(std::string_view text)
{
    // The last colon splits off the port, so the colons of an IPv6 address stay in the host. For
    // example, "[fd00::1]:51820" gives host fd00::1 and port 51820.
    const size_t colon = text.rfind(':');
    // An empty host is rejected.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);
    const bool bracketed = host.front() == '[';
    if (bracketed) {
        // "[]" and a missing closing bracket are rejected.
        if (host.size() < 3 || host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
    }
    int port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The whole port text must be digits, in the range 1 to 65535.
    if (error != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535)
        return std::nullopt;
    // Only a plain address gets into the script: no prefix, no zone, no name.
    if (host.find('/') != std::string_view::npos) return std::nullopt;
    const auto address = parseIpPrefix(host);
    // IPv6 addresses must be bracketed and IPv4 addresses must not be.
    if (!address || (address->family == 6) != bracketed) return std::nullopt;
    return KillSwitchEndpoint{address->family, address->address(), port};
}

std::string killSwitchRuleset(const std::string &interfaceName, const std::vector<KillSwitchEndpoint> &endpoints,
                              uint32_t fwmark)
{
    const std::string table = std::string("inet ") + kKillSwitchTable;
    // Declaring, deleting and redefining in one script replaces an old table atomically.
    std::string script = "table " + table + "\ndelete table " + table + "\ntable " + table + " {\n";
    script += "\tchain output {\n"
              "\t\ttype filter hook output priority filter; policy drop;\n"
              "\t\toifname \"lo\" accept\n"
              "\t\toifname \"" +
              interfaceName + "\" accept\n";
    // A mark of 0 adds no mark rule.
    if (fwmark != 0) script += "\t\tmeta mark " + std::to_string(fwmark) + " accept\n";
    for (const KillSwitchEndpoint &endpoint : endpoints)
        script += std::string("\t\t") + (endpoint.family == 4 ? "ip" : "ip6") + " daddr " + endpoint.address +
                  " udp dport " + std::to_string(endpoint.port) + " accept\n";
    // The local link: a DHCP lease or a router may not expire while the tunnel is away.
    script += "\t\tudp sport 68 udp dport 67 accept\n"
              "\t\tudp sport 546 udp dport 547 accept\n"
              "\t\ticmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert } accept\n"
              "\t\tcounter drop\n"
              "\t}\n"
              "}\n";
    return script;
}

std::string killSwitchRemoval()
{
    const std::string table = std::string("inet ") + kKillSwitchTable;
    return "table " + table + "\ndelete table " + table + "\n";
}

KillSwitch::KillSwitch(std::string nftPath) : nft(std::move(nftPath)) {}

bool KillSwitch::engage(const std::string &interfaceName, const std::vector<KillSwitchEndpoint> &endpoints,
                        uint32_t fwmark)
{
    // Without an nft path nothing runs, and the switch reports not engaged.
    if (nft.empty()) return false;
    ToolOptions options;
    options.input = killSwitchRuleset(interfaceName, endpoints, fwmark);
    // A failed nft run leaves the switch marked as not engaged.
    isEngaged = runTool(nft, {"-f", "-"}, options).ok();
    return isEngaged;
}

void KillSwitch::clear()
{
    // The switch counts as disengaged even if removal fails.
    isEngaged = false;
    if (nft.empty()) return;
    ToolOptions options;
    // The removal script declares the table first, so the delete has a table to remove even when
    // none existed. Its result and stderr are ignored.
    options.input = killSwitchRemoval();
    options.discardStderr = true;
    runTool(nft, {"-f", "-"}, options);
}

} // namespace tunnel_control
