/*
 * Builds the texts the Linux install writes to disk: a systemd unit that runs the tunnel service,
 * and a polkit rule that lets one user start and stop it. systemdEscape turns a service name into
 * unit-name form, and systemdExecArgument quotes each path placed on an Exec line. tunnelUnitText
 * combines those quoted paths with the clean-up commands and the fixed sandbox settings.
 * polkitRuleText checks both names against a narrow character set before embedding them in
 * JavaScript. The optional-returning builders give nullopt rather than text a stray character
 * could break.
 */
#include "runner/tunnel_control/linux/systemd_texts.h"

#include "runner/linux/tunnel_plan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tunnel_control {
namespace {

// The confinement of the service: root, but with only what bringing a tunnel up needs. Kept open on
// purpose: CAP_NET_ADMIN (wireguard-go's interface, wg, ip), CAP_NET_BIND_SERVICE (a ListenPort below
// 1024), CAP_DAC_READ_SEARCH (the config belongs to the user, mode 0600), /dev/net/tun, netlink and
// internet sockets, the host's network, writable kernel tunables (src_valid_mark of a full tunnel),
// /run/wireguard (wireguard-go's control socket, shared with other interfaces, so it is kept) and,
// where it is installed, resolvconf's files.
constexpr const char *kSandbox = "CapabilityBoundingSet=CAP_NET_ADMIN CAP_NET_BIND_SERVICE CAP_DAC_READ_SEARCH\n"
                                 "NoNewPrivileges=yes\n"
                                 "ProtectSystem=strict\n"
                                 "ProtectHome=yes\n"
                                 "PrivateTmp=yes\n"
                                 "PrivateMounts=yes\n"
                                 "RuntimeDirectory=wireguard\n"
                                 "RuntimeDirectoryPreserve=yes\n"
                                 "DevicePolicy=closed\n"
                                 "DeviceAllow=/dev/net/tun rw\n"
                                 "ProtectKernelModules=yes\n"
                                 "ProtectKernelLogs=yes\n"
                                 "ProtectControlGroups=yes\n"
                                 "ProtectClock=yes\n"
                                 "ProtectHostname=yes\n"
                                 "ProtectProc=invisible\n"
                                 "RestrictAddressFamilies=AF_UNIX AF_NETLINK AF_INET AF_INET6\n"
                                 "RestrictNamespaces=yes\n"
                                 "RestrictRealtime=yes\n"
                                 "RestrictSUIDSGID=yes\n"
                                 "LockPersonality=yes\n"
                                 "MemoryDenyWriteExecute=yes\n"
                                 "RemoveIPC=yes\n"
                                 "SystemCallArchitectures=native\n"
                                 "SystemCallFilter=@system-service\n"
                                 "UMask=0077\n";

} // namespace

std::string systemdEscape(const std::string &name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A '.' passes except as the first character, so ".x" becomes "\x2ex", and a space becomes
        // "\x20".
        if (std::isalnum(c) || c == ':' || c == '_' || (c == '.' && i > 0)) {
            out += static_cast<char>(c);
        } else if (c == '/') {
            out += '-';
        } else {
            // Five bytes hold the backslash, 'x', two digits and the terminator; c is unsigned, so
            // %02x never prints more than two digits.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::optional<std::string> systemdExecArgument(const std::string &text)
{
    // The surrounding double quotes keep a path with spaces as one argument.
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\n':
        case '\r':
        case '\0':
            // A newline or carriage return would split the Exec line and a NUL cannot be written,
            // so the whole argument is refused.
            return std::nullopt;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        // Doubling '%' and '$' stops systemd expanding specifiers and variables, e.g. "/a b/%x"
        // becomes "\"/a b/%%x\"".
        case '%':
            out += "%%";
            break;
        case '$':
            out += "$$";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

std::optional<std::string> tunnelUnitText(const UnitTexts &texts)
{
    const auto program = systemdExecArgument(texts.executablePath);
    const auto config = systemdExecArgument(texts.configPath);
    const auto ip = systemdExecArgument(texts.ipPath);
    // One unquotable path, or a newline in the description that would start a new unit key,
    // rejects the whole unit.
    if (!program || !config || !ip || texts.description.find('\n') != std::string::npos) return std::nullopt;

    // The tunnel body undoes its own changes; these lines catch what a hard kill leaves behind.
    std::string cleanup;
    // Each clean-up command becomes one line: a leading '-' makes systemd ignore its failure, then
    // the quoted ip path and the command's arguments as they are.
    for (const IpCommand &command : cleanupCommands(kTunnelInterface)) {
        cleanup += "-" + *ip;
        for (const std::string &argument : command)
            cleanup += " " + argument;
        cleanup += "\n";
    }
    if (!texts.resolvconfPath.empty()) {
        const auto resolvconf = systemdExecArgument(texts.resolvconfPath);
        if (!resolvconf) return std::nullopt;
        cleanup += "-" + *resolvconf + " -d " + kTunnelInterface + " -f\n";
    }
    // resolvconf writes its own files; without it nothing outside /run/wireguard needs writing.
    const std::string resolvconfFiles =
        texts.resolvconfPath.empty() ? "" : "ReadWritePaths=-/run/resolvconf -/etc/resolvconf/run -/etc/resolv.conf\n";
    std::string startCleanup;
    std::string stopCleanup;
    // Each line of cleanup is emitted twice, as ExecStartPre and as ExecStopPost. Every appended
    // line ends in '\n', so find never returns npos here, and "-a\n-b\n" yields two lines of each
    // kind. An empty cleanup yields none.
    size_t start = 0;
    while (start < cleanup.size()) {
        const size_t end = cleanup.find('\n', start);
        const std::string line = cleanup.substr(start, end - start);
        startCleanup += "ExecStartPre=" + line + "\n";
        stopCleanup += "ExecStopPost=" + line + "\n";
        start = end + 1;
    }

    // With Type=notify and NotifyAccess=main, the start counts as done only when the main process
    // reports readiness, within TimeoutStartSec. The sandbox comes last, followed by the
    // resolvconf paths when resolvconf is present.
    return "# Written by the Orvo VPN tunnel installer; replaced on every install.\n"
           "[Unit]\n"
           "Description=" +
           texts.description +
           "\n"
           "Wants=network-pre.target\n"
           "After=network-pre.target\n"
           // Connect retries after a refused config must not run into the start rate limit.
           "StartLimitIntervalSec=0\n"
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "NotifyAccess=main\n" +
           startCleanup + "ExecStart=" + *program + " /service " + *config + "\n" + stopCleanup +
           "KillMode=control-group\n"
           "TimeoutStartSec=14\n"
           "TimeoutStopSec=10\n" +
           kSandbox + resolvconfFiles;
}

std::optional<std::string> polkitRuleText(const std::string &unitName, const std::string &userName)
{
    // Accepts only non-empty text made of letters, digits and the given extra characters.
    const auto plain = [](const std::string &text, const char *extra) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [extra](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || std::string(extra).find(c) != std::string::npos;
        });
    };
    // Neither name may hold a '"', so neither can close the JavaScript string it is placed in.
    // Unit names also allow the ':' and '\' that systemdEscape writes.
    if (!plain(userName, "._-") || !plain(unitName, "._-:\\@")) return std::nullopt;
    // Backslashes are doubled so JavaScript reads the unit name back unchanged:
    // "WireGuardTunnel\x24RaraDAD" keeps its backslash instead of turning into "$".
    std::string jsUnit;
    for (char c : unitName)
        jsUnit += c == '\\' ? std::string("\\\\") : std::string(1, c);

    // The rule returns YES only for manage-units on this unit, with verb start or stop, from this
    // user. Every other request returns NOT_HANDLED and is left to other rules.
    return "// Written by the Orvo VPN tunnel installer; replaced on every install.\n"
           "// The last installing user may start and stop the tunnel unit, and nothing else.\n"
           "polkit.addRule(function(action, subject) {\n"
           "    if (action.id == \"org.freedesktop.systemd1.manage-units\" &&\n"
           "        action.lookup(\"unit\") == \"" +
           jsUnit +
           "\" &&\n"
           "        (action.lookup(\"verb\") == \"start\" || action.lookup(\"verb\") == \"stop\") &&\n"
           "        subject.user == \"" +
           userName +
           "\") {\n"
           "        return polkit.Result.YES;\n"
           "    }\n"
           "    return polkit.Result.NOT_HANDLED;\n"
           "});\n";
}

} // namespace tunnel_control
