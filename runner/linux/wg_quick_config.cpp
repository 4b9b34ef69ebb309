/*
 * Parses wg-quick text one line at a time through the Parser, which tracks the current section,
 * the line number and the single-valued keys already given, and checks every value with the
 * helpers before storing it. parseWgQuickConfig puts size and NUL limits in front of this and runs
 * completeness checks after the last line; the first failure stops parsing and returns only the
 * error. IpPrefix's methods give the canonical text and the network form that routes use, and
 * wgSetconfText renders the parsed result in the `wg setconf` format.
 */
#include "runner/linux/wg_quick_config.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tunnel_control {
namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The trailing '\r' is removed as well, so files with CRLF line ends parse like LF ones.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char keeps tolower defined for bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<std::string_view> splitList(std::string_view value)
{
    std::vector<std::string_view> items;
    size_t start = 0;
    // The <= keeps a final item after a trailing comma, so "a, b," yields "a", "b" and "". The
    // empty entry then fails validation instead of being dropped.
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) comma = value.size();
        items.push_back(trim(value.substr(start, comma - start)));
        start = comma + 1;
    }
    return items;
}

std::optional<int> parseInt(std::string_view text, int min, int max)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts no leading space or '+', and the end check rejects trailing text: "1420"
    // passes, "1420 " and "14x" fail, and so does any value outside min..max.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

// A WireGuard key: 32 bytes in standard base64, 44 characters ending in one '='.
bool isKey(std::string_view text)
{
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() != 44 || text[43] != '=') return false;
    for (size_t i = 0; i < 43; ++i)
        if (alphabet.find(text[i]) == std::string_view::npos) return false;
    // The last character carries 2 bits of padding that must be zero.
    return alphabet.find(text[42]) % 4 == 0;
}

bool isHostName(std::string_view text)
{
    // Only the characters and the total length are checked, so a dotted IPv4 address also passes.
    if (text.empty() || text.size() > 253 || text.front() == '.' || text.front() == '-') return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; });
}

bool isEndpoint(std::string_view text)
{
    std::string_view host;
    std::string_view port;
    // A bracketed host must be an IPv6 literal followed directly by ":port".
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        in6_addr v6{};
        if (!inet_pton(AF_INET6, std::string(host).c_str(), &v6)) return false;
    } else {
        // Splitting at the last colon leaves the other colons of an unbracketed IPv6 address in
        // the host, which isHostName then rejects.
        size_t colon = text.rfind(':');
        if (colon == std::string_view::npos) return false;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (!isHostName(host)) return false;
    }
    // Port 0 is refused here, while ListenPort allows it.
    return parseInt(port, 1, 65535).has_value();
}

enum class Section { none, interface, peer };

struct Parser
{
    WgQuickConfig config;
    Section section = Section::none;
    int line = 0;
    std::string error;
    std::vector<std::string> seen; // single-valued keys already given in the current section

    bool fail(const std::string &what)
    {
        // Only the line number and a fixed text naming the key go into the message, never the
        // value.
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    bool once(const std::string &key)
    {
        // The key is compared by its display name, which is also what the message shows.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) return fail(key + " is given twice");
        seen.push_back(key);
        return true;
    }

    // Entries are appended, so several Address or AllowedIPs lines add up rather than replace each
    // other.
    bool prefixList(const std::string &key, std::string_view value, std::vector<IpPrefix> &out)
    {
        for (std::string_view item : splitList(value)) {
            auto prefix = parseIpPrefix(item);
            if (!prefix) return fail(key + " holds an entry that is not an address with an optional prefix");
            out.push_back(*prefix);
        }
        return true;
    }

    bool interfaceKey(const std::string &key, std::string_view value)
    {
        WgInterface &in = config.interface;
        if (key == "privatekey") {
            if (!once("PrivateKey")) return false;
            if (!isKey(value)) return fail("PrivateKey is not a valid key");
            in.privateKey = std::string(value);
            return true;
        }
        if (key == "address") return prefixList("Address", value, in.addresses);
        if (key == "dns") {
            for (std::string_view item : splitList(value)) {
                if (auto ip = parseIpPrefix(item); ip && item.find('/') == std::string_view::npos)
                    in.dnsServers.push_back(ip->address());
                else if (isHostName(item))
                    in.dnsSearch.emplace_back(item);
                else
                    return fail("DNS holds an entry that is neither an address nor a domain");
            }
            return true;
        }
        if (key == "mtu") {
            if (!once("MTU")) return false;
            // The result is stored before the check, so a bad value leaves mtu empty and the parse
            // fails.
            in.mtu = parseInt(value, 576, 65535);
            return in.mtu ? true : fail("MTU must be a number from 576 to 65535");
        }
        if (key == "listenport") {
            if (!once("ListenPort")) return false;
            in.listenPort = parseInt(value, 0, 65535);
            return in.listenPort ? true : fail("ListenPort must be a number from 0 to 65535");
        }
        return unsupported(key);
    }

    bool peerKey(const std::string &key, std::string_view value)
    {
        WgPeer &peer = config.peers.back();
        if (key == "publickey") {
            if (!once("PublicKey")) return false;
            if (!isKey(value)) return fail("PublicKey is not a valid key");
            peer.publicKey = std::string(value);
            return true;
        }
        if (key == "presharedkey") {
            if (!once("PresharedKey")) return false;
            if (!isKey(value)) return fail("PresharedKey is not a valid key");
            peer.presharedKey = std::string(value);
            return true;
        }
        if (key == "endpoint") {
            if (!once("Endpoint")) return false;
            if (!isEndpoint(value)) return fail("Endpoint must be host:port or [address]:port");
            peer.endpoint = std::string(value);
            return true;
        }
        if (key == "allowedips") return prefixList("AllowedIPs", value, peer.allowedIps);
        if (key == "persistentkeepalive") {
            if (!once("PersistentKeepalive")) return false;
            peer.persistentKeepalive =
                equalsIgnoreCase(value, "off") ? std::optional<int>(0) : parseInt(value, 0, 65535);
            return peer.persistentKeepalive ? true
                                            : fail("PersistentKeepalive must be a number from 0 to 65535 or off");
        }
        return unsupported(key);
    }

    bool unsupported(const std::string &key)
    {
        // Hooks would run the config's own commands as root; the routing keys change what this body
        // manages itself. Refusing beats silently bringing up a different tunnel.
        static const std::vector<std::string> known = {"preup",      "postup", "predown", "postdown",
                                                       "saveconfig", "table",  "fwmark"};
        // Both outcomes fail; the two messages only tell a recognised wg-quick key apart from an
        // unknown or misspelled one.
        if (std::find(known.begin(), known.end(), key) != known.end())
            return fail("the key is not supported by this client");
        return fail("unknown key");
    }

    bool feed(std::string_view raw)
    {
        // Counted before blank and comment lines return, so the number matches the line in the
        // file, starting at 1.
        ++line;
        std::string_view text = raw;
        // Everything from '#' on is a comment, even when it follows a value.
        if (size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
        text = trim(text);
        if (text.empty()) return true;
        if (text.front() == '[') {
            if (equalsIgnoreCase(text, "[Interface]")) {
                // A second [Interface] is caught whether it follows the first directly or comes
                // after a key or a peer.
                if (section == Section::interface || !config.interface.privateKey.empty() || !config.peers.empty())
                    return fail("[Interface] must come once, before the peers");
                section = Section::interface;
            } else if (equalsIgnoreCase(text, "[Peer]")) {
                if (section == Section::none) return fail("[Peer] before [Interface]");
                // Each earlier peer is checked here, when the next one starts; the last peer is
                // checked after the final line.
                if (!config.peers.empty() && config.peers.back().publicKey.empty())
                    return fail("the previous peer has no PublicKey");
                section = Section::peer;
                // A fresh peer is appended before its keys arrive, so peerKey can always use
                // back().
                config.peers.emplace_back();
            } else {
                return fail("unknown section");
            }
            // Single-valued keys may appear again in the next section.
            seen.clear();
            return true;
        }
        // The split is at the first '=', so a key's base64 padding stays in the value.
        size_t eq = text.find('=');
        if (eq == std::string_view::npos) return fail("expected Key = Value");
        std::string key(trim(text.substr(0, eq)));
        std::string_view value = trim(text.substr(eq + 1));
        // Keys are lowercased, so matching is case-insensitive; the handlers compare against
        // lowercase names.
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        if (section == Section::none) return fail("a key before [Interface]");
        if (value.empty()) return fail("empty value");
        return section == Section::interface ? interfaceKey(key, value) : peerKey(key, value);
    }
};

void appendBytes(std::string &out, const std::array<uint8_t, 16> &bytes, int family)
{
    char buffer[INET6_ADDRSTRLEN] = {};
    // Only the first 4 bytes are read for IPv4; the buffer is large enough for the longest IPv6
    // text.
    inet_ntop(family == 4 ? AF_INET : AF_INET6, bytes.data(), buffer, sizeof buffer);
    out += buffer;
}

} // namespace

std::string IpPrefix::address() const
{
    std::string out;
    appendBytes(out, bytes, family);
    return out;
}

std::string IpPrefix::toString() const
{
    return address() + "/" + std::to_string(prefix);
}

IpPrefix IpPrefix::network() const
{
    IpPrefix net = *this;
    const int total = family == 4 ? 4 : 16;
    for (int i = 0; i < total; ++i) {
        const int keep = std::clamp(prefix - i * 8, 0, 8);
        net.bytes[i] &= static_cast<uint8_t>(0xFF00u >> keep);
    }
    return net;
}

std::optional<IpPrefix> parseIpPrefix(std::string_view text)
{
    IpPrefix result;
    std::string_view host = text;
    std::optional<int> prefix;
    if (size_t slash = text.find('/'); slash != std::string_view::npos) {
        host = text.substr(0, slash);
        // The length is bounded at 128 before the family is known, and IPv4 is narrowed to 32
        // below. An empty length after '/' fails.
        prefix = parseInt(text.substr(slash + 1), 0, 128);
        if (!prefix) return std::nullopt;
    }
    const std::string hostText(host);
    // bytes starts zeroed and IPv4 writes only 4 of them, so the other 12 stay zero and equal
    // prefixes compare equal.
    if (inet_pton(AF_INET, hostText.c_str(), result.bytes.data()) == 1) {
        result.family = 4;
        result.prefix = prefix.value_or(32);
        if (result.prefix > 32) return std::nullopt;
    } else if (inet_pton(AF_INET6, hostText.c_str(), result.bytes.data()) == 1) {
        result.family = 6;
        result.prefix = prefix.value_or(128);
    } else {
        return std::nullopt;
    }
    return result;
}

WgQuickParseResult parseWgQuickConfig(std::string_view text)
{
    // Size and NUL are checked first, because a NUL would cut the strings later handed to
    // inet_pton.
    if (text.size() > kMaxWgQuickConfigBytes) return {std::nullopt, "the configuration is larger than 64 KiB"};
    if (text.find('\0') != std::string_view::npos) return {std::nullopt, "the configuration contains a NUL byte"};
    // This exact three-byte prefix is removed before parsing, so it cannot make the first line
    // fail.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    Parser parser;
    size_t start = 0;
    // Lines end at '\n' and the last line needs none; a '\r' before the '\n' is trimmed inside
    // feed.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (!parser.feed(text.substr(start, end - start))) return {std::nullopt, parser.error};
        start = end + 1;
    }
    const WgQuickConfig &config = parser.config;
    // These checks run after all lines, so a file in which every line parses can still be
    // incomplete.
    if (config.interface.privateKey.empty())
        return {std::nullopt, "the [Interface] section with a PrivateKey is missing"};
    if (config.interface.addresses.empty()) return {std::nullopt, "the interface has no Address"};
    if (config.peers.empty()) return {std::nullopt, "there is no [Peer]"};
    if (config.peers.back().publicKey.empty()) return {std::nullopt, "the last peer has no PublicKey"};
    return {parser.config, {}};
}

std::string wgSetconfText(const WgQuickConfig &config, uint32_t fwmark)
{
    // DNS, Address and MTU are left out because they are wg-quick-only keys.
    std::string out = "[Interface]\nPrivateKey = " + config.interface.privateKey + "\n";
    if (config.interface.listenPort) out += "ListenPort = " + std::to_string(*config.interface.listenPort) + "\n";
    if (fwmark != 0) out += "FwMark = " + std::to_string(fwmark) + "\n";
    for (const WgPeer &peer : config.peers) {
        out += "\n[Peer]\nPublicKey = " + peer.publicKey + "\n";
        if (!peer.presharedKey.empty()) out += "PresharedKey = " + peer.presharedKey + "\n";
        if (!peer.endpoint.empty()) out += "Endpoint = " + peer.endpoint + "\n";
        if (!peer.allowedIps.empty()) {
            out += "AllowedIPs = ";
            for (size_t i = 0; i < peer.allowedIps.size(); ++i)
                out += (i ? ", " : "") + peer.allowedIps[i].network().toString();
            out += "\n";
        }
        if (peer.persistentKeepalive)
            out += "PersistentKeepalive = " + std::to_string(*peer.persistentKeepalive) + "\n";
    }
    return out;
}

} // namespace tunnel_control
