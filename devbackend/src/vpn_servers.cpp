/*
 * Issues WireGuard client configurations from the server list in servers.json and records each
 * issued peer in the issued_peers table. load reads servers.json on every call and validates it
 * through VpnServer::fromJson. getVpnConfig picks the server for a country, makes a fresh key pair
 * and, in one database transaction, leases the lowest free address of that server's pool; it then
 * returns a wg-quick config. issuedPeers and issuedPeersWireGuardText list leases for the server
 * side, and removePeer drops one. registerServer adds or replaces a server entry and rewrites the
 * file under writeMutex_.
 */
#include "devbackend/src/vpn_servers.h"

#include "devbackend/src/crypto.h"
#include "devbackend/src/data_files.h"

#include <arpa/inet.h>

#include <charconv>
#include <iostream>
#include <set>

namespace orvo::devbackend {

namespace {

struct Pool
{
    // Network address in host byte order, with the host bits cleared.
    std::uint32_t network = 0;
    int prefix = 0;
};

std::optional<Pool> parsePool(const std::string &cidr)
{
    const auto slash = cidr.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    in_addr address{};
    if (inet_pton(AF_INET, cidr.substr(0, slash).c_str(), &address) != 1)
        return std::nullopt;
    int prefix = 0;
    const std::string bits = cidr.substr(slash + 1);
    // The whole suffix must be digits, so "24x" or " 24" is refused.
    const auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
    if (ec != std::errc() || end != bits.data() + bits.size() || prefix < 8 || prefix > 30)
        return std::nullopt;
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t(0) << (32 - prefix);
    return Pool{ntohl(address.s_addr) & mask, prefix};
}

std::string ipv4Text(std::uint32_t address)
{
    in_addr a{};
    a.s_addr = htonl(address);
    char buffer[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buffer, sizeof buffer);
    return buffer;
}

bool isWireGuardKey(const std::string &key)
{
    const auto raw = crypto::base64Decode(key);
    // A WireGuard key is 32 bytes, whose padded base64 form is exactly 44 characters.
    return key.size() == 44 && raw && raw->size() == 32;
}

bool isEndpoint(const std::string &endpoint)
{
    // The port is taken after the last ':', so bracketed IPv6 endpoints such as
    // "[2001:db8::1]:51820" work; the host part must not be empty.
    const auto colon = endpoint.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    int port = 0;
    const std::string digits = endpoint.substr(colon + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535)
        return false;
    // Keeps the generated config one line per setting.
    for (char c : endpoint)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
            return false;
    return true;
}

bool isPlainSetting(const std::string &value)
{
    for (char c : value)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '/' || c == ',' || c == ' '))
            return false;
    return true;
}

} // namespace

json VpnServer::toJson() const
{
    return {{"country_code", countryCode}, {"endpoint", endpoint},     {"public_key", publicKey},
            {"address_pool", addressPool}, {"dns", dns},               {"allowed_ips", allowedIps},
            {"persistent_keepalive", persistentKeepalive}};
}

std::optional<VpnServer> VpnServer::fromJson(const json &entry, std::string &error)
{
    if (!entry.is_object()) {
        error = "a server entry must be an object";
        return std::nullopt;
    }
    // A missing or null key gives the fallback; a value of any other type fails validation of that
    // field.
    auto text = [&](const char *key, const std::string &fallback) -> std::optional<std::string> {
        if (!entry.contains(key) || entry[key].is_null())
            return fallback;
        if (!entry[key].is_string())
            return std::nullopt;
        return entry[key].get<std::string>();
    };
    VpnServer server;
    const auto code = text("country_code", "");
    const auto endpoint = text("endpoint", "");
    const auto key = text("public_key", "");
    const auto pool = text("address_pool", "10.66.0.0/24");
    const auto dns = text("dns", "");
    // allowed_ips falls back to the default held by a freshly constructed VpnServer.
    const auto allowed = text("allowed_ips", server.allowedIps);
    // The plain-setting characters minus space, comma, dot, slash and colon leave only letters and
    // digits, so a country code is 1 to 8 of those.
    if (!code || code->empty() || code->size() > 8 || !isPlainSetting(*code) || code->find_first_of(" ,./:") != std::string::npos) {
        error = "country_code must be a short code such as GB";
        return std::nullopt;
    }
    if (!endpoint || !isEndpoint(*endpoint)) {
        error = "endpoint must be host:port";
        return std::nullopt;
    }
    if (!key || !isWireGuardKey(*key)) {
        error = "public_key must be a base64 WireGuard key";
        return std::nullopt;
    }
    // The pool is only validated here and kept as text; getVpnConfig parses it again.
    if (!pool || !parsePool(*pool)) {
        error = "address_pool must be an IPv4 CIDR from /8 to /30";
        return std::nullopt;
    }
    if (!dns || !isPlainSetting(*dns) || !allowed || allowed->empty() || !isPlainSetting(*allowed)) {
        error = "dns and allowed_ips must be plain address lists";
        return std::nullopt;
    }
    // When absent, the keepalive keeps its default; when present, it must be a JSON integer, so
    // 25.0 or "25" is refused.
    if (entry.contains("persistent_keepalive")) {
        const json &keepalive = entry["persistent_keepalive"];
        if (!keepalive.is_number_integer() || keepalive.get<long long>() < 0 || keepalive.get<long long>() > 65535) {
            error = "persistent_keepalive must be 0 to 65535";
            return std::nullopt;
        }
        server.persistentKeepalive = keepalive.get<int>();
    }
    server.countryCode = *code;
    server.endpoint = *endpoint;
    server.publicKey = *key;
    server.addressPool = *pool;
    server.dns = *dns;
    server.allowedIps = *allowed;
    return server;
}

// Any invalid entry fails the whole load, with that entry's message prefixed by "servers.json: ".
std::optional<std::vector<VpnServer>> VpnServers::load(std::string &error)
{
    const auto file = readDataJson(ctx_.config, "servers.json", error);
    if (!file)
        return std::nullopt;
    if (!file->contains("servers") || !(*file)["servers"].is_array()) {
        error = "servers.json has no \"servers\" array";
        return std::nullopt;
    }
    std::vector<VpnServer> servers;
    for (const json &entry : (*file)["servers"]) {
        auto server = VpnServer::fromJson(entry, error);
        if (!server) {
            error = "servers.json: " + error;
            return std::nullopt;
        }
        servers.push_back(*server);
    }
    return servers;
}

bool VpnServers::removePeer(const std::string &peerId)
{
    // Returns whether the id existed; the check and the delete share one transaction, so the
    // answer matches what was deleted.
    return ctx_.db.transaction([&] {
        const bool known = bool(ctx_.db.queryOne("SELECT 1 FROM issued_peers WHERE id = ?", {peerId}));
        ctx_.db.execute("DELETE FROM issued_peers WHERE id = ?", {peerId});
        return known;
    });
}

void VpnServers::getVpnConfig(const Caller &caller, const json &body, httplib::Response &res)
{
    if (!body.contains("country_code") || !body["country_code"].is_string() || body["country_code"].get<std::string>().empty()) {
        sendJson(res, 400, {{"error", "missing_country_code"}});
        return;
    }
    const std::string code = body["country_code"].get<std::string>();
    std::string error;
    const auto servers = load(error);
    if (!servers) {
        std::cerr << "get-vpn-config: " << error << "\n";
        sendJson(res, 500, {{"error", "servers_unavailable"}});
        return;
    }
    const VpnServer *server = nullptr;
    // The loop has no break, so the last entry with a matching code is used when servers.json
    // holds several.
    for (const VpnServer &candidate : *servers)
        if (candidate.countryCode == code)
            server = &candidate;
    if (!server) {
        sendJson(res, 404, {{"error", "unknown_country"}});
        return;
    }
    // load returns only servers whose pool passed parsePool, so a value is present here.
    const Pool pool = *parsePool(server->addressPool);
    // The private key is never stored: it leaves only inside the returned config, while the table
    // keeps the public key.
    const crypto::KeyPair keys = crypto::x25519KeyPair();
    const std::string peerId = crypto::randomUuid();
    const std::string address = ctx_.db.transaction([&]() -> std::string {
        // Addresses come back: a lease ends after its time, and one account keeps only its newest
        // few peers per country (every connect makes a new key).
        ctx_.db.execute("DELETE FROM issued_peers WHERE created_at < ?", {isoTime(ctx_.now() - ctx_.config.peerLeaseSeconds)});
        // SQLite's LIMIT -1 OFFSET n selects every row after the n newest. With a per-account
        // limit of N, the N−1 newest peers of this account and country stay, and the new peer
        // makes N.
        ctx_.db.execute("DELETE FROM issued_peers WHERE id IN (SELECT id FROM issued_peers WHERE user_id = ? AND "
                        "country_code = ? ORDER BY created_at DESC LIMIT -1 OFFSET ?)",
                        {caller.userId, code, std::int64_t(kPeersPerAccountAndCountry - 1)});
        // Addresses are counted per country, since each country maps to one server pool; leases of
        // other countries are ignored.
        std::set<std::string> used;
        for (const Row &row : ctx_.db.query("SELECT address FROM issued_peers WHERE country_code = ?", {code}))
            used.insert(row.text("address"));
        // A /24 gives size 256 and the candidates network+2 through network+254; a /30 gives size
        // 4 and the single candidate network+2.
        const std::uint32_t size = std::uint32_t(1) << (32 - pool.prefix);
        // network + 1 is the server; the broadcast address is never handed out.
        for (std::uint32_t host = 2; host + 1 < size; ++host) {
            const std::string candidate = ipv4Text(pool.network + host);
            if (used.count(candidate))
                continue;
            // The first free address is taken, so freed addresses are reused lowest first.
            ctx_.db.execute("INSERT INTO issued_peers (id, user_id, country_code, public_key, address, created_at) "
                            "VALUES (?, ?, ?, ?, ?, ?)",
                            {peerId, caller.userId, code, keys.publicKeyBase64, candidate, isoNow()});
            return candidate;
        }
        // An empty string marks an exhausted pool, which is answered with 503.
        return {};
    });
    if (address.empty()) {
        sendJson(res, 503, {{"error", "no_free_address"}});
        return;
    }
    // The client address is a single /32 host. fromJson restricted the endpoint, key and settings
    // to plain characters, so no value can add a line to this text.
    std::string config = "[Interface]\nPrivateKey = " + keys.privateKeyBase64 + "\nAddress = " + address + "/32\n";
    if (!server->dns.empty())
        config += "DNS = " + server->dns + "\n";
    config += "\n[Peer]\nPublicKey = " + server->publicKey + "\nAllowedIPs = " + server->allowedIps
              + "\nEndpoint = " + server->endpoint + "\n";
    // A keepalive of 0 leaves the setting out.
    if (server->persistentKeepalive > 0)
        config += "PersistentKeepalive = " + std::to_string(server->persistentKeepalive) + "\n";
    // clientid is the peer id that removePeer takes.
    sendJson(res, 200,
             {{"country_code", code},
              {"endpoint", server->endpoint},
              {"wg_quick_config", config},
              {"clientid", peerId},
              {"address", address + "/32"}});
}

json VpnServers::issuedPeers(const std::string &countryCode)
{
    json peers = json::array();
    const std::string sql = "SELECT id, user_id, country_code, public_key, address, created_at FROM issued_peers"
                            + std::string(countryCode.empty() ? "" : " WHERE country_code = ?") + " ORDER BY created_at, rowid";
    for (const Row &row : ctx_.db.query(sql, countryCode.empty() ? std::vector<SqlValue>{} : std::vector<SqlValue>{countryCode}))
        peers.push_back({{"clientid", row.text("id")},
                         {"user_id", row.isNull("user_id") ? json(nullptr) : json(row.text("user_id"))},
                         {"country_code", row.text("country_code")},
                         {"public_key", row.text("public_key")},
                         {"allowed_ips", row.text("address") + "/32"},
                         {"created_at", row.text("created_at")}});
    return peers;
}

std::string VpnServers::issuedPeersWireGuardText(const std::string &countryCode)
{
    std::string text;
    // Produces server-side [Peer] blocks, one per lease, separated by blank lines.
    for (const json &peer : issuedPeers(countryCode))
        text += "[Peer]\nPublicKey = " + peer["public_key"].get<std::string>() + "\nAllowedIPs = "
                + peer["allowed_ips"].get<std::string>() + "\n\n";
    return text;
}

bool VpnServers::registerServer(const json &entry, std::string &error)
{
    // The entry is validated before the lock is taken, so a bad entry never touches the file.
    const auto server = VpnServer::fromJson(entry, error);
    if (!server)
        return false;
    // The lock covers reading, merging and writing servers.json, so two registrations in this
    // process cannot overwrite each other's entries.
    std::lock_guard guard(writeMutex_);
    auto servers = load(error);
    if (!servers)
        return false;
    json list = json::array();
    bool replaced = false;
    // An entry with the same country code is replaced in place and keeps its position; a new code
    // is appended at the end. Every entry is written back through toJson, so defaults that
    // fromJson filled in appear explicitly in the file.
    for (const VpnServer &existing : *servers) {
        if (existing.countryCode == server->countryCode) {
            list.push_back(server->toJson());
            replaced = true;
        } else {
            list.push_back(existing.toJson());
        }
    }
    if (!replaced)
        list.push_back(server->toJson());
    if (!writeDataFileAtomically(ctx_.config, "servers.json", json{{"servers", list}}.dump(2) + "\n")) {
        error = "cannot write servers.json in the data folder";
        return false;
    }
    return true;
}

} // namespace orvo::devbackend
