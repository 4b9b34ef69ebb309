/*
 * Answers the breach-monitoring functions from two data files, read fresh on each call, and two
 * tables: dwm_assets holds one row per monitored address and dwm_hits one row per address found in
 * a named breach. monitorEmail matches an address against breaches.json once, when the asset is
 * first added, and stores the outcome. list later joins the stored hits back to the current breach
 * entries by name to fill in titles and details. checkPassword needs no table; it looks up a
 * 40-hex-digit digest in leaked_passwords.txt.
 */
#include "devbackend/src/dark_web_monitor.h"

#include "devbackend/src/auth_service.h"
#include "devbackend/src/data_files.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

namespace orvo::devbackend {

namespace {

// Per-user cap: with 10 rows already stored, a new address is refused and monitorEmail answers 0,
// but re-adding an address already on the list still answers its id.
constexpr long long kMaxAssets = 10;

// The cast through unsigned char keeps std::toupper defined for bytes above 127.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// True only for exactly `length` hex digits, in either case.
bool isHex(const std::string &text, std::size_t length)
{
    return text.size() == length && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// A missing or unparsable breaches.json is logged and treated as an empty object, so callers see
// no breaches and no attribution instead of failing the request.
json breaches(const Config &config)
{
    std::string error;
    const auto file = readDataJson(config, "breaches.json", error);
    if (!file) {
        std::cerr << "breach data: " << error << "\n";
        return json::object();
    }
    return *file;
}

json breachList(const json &file)
{
    return file.contains("breaches") && file["breaches"].is_array() ? file["breaches"] : json::array();
}

json member(const json &entry, const char *key)
{
    return entry.contains(key) ? entry[key] : json(nullptr);
}

} // namespace

long long DarkWebMonitor::monitorEmail(const std::string &userId, const std::string &rawEmail)
{
    const std::string email = lowerAscii(rawEmail);
    const json file = breaches(ctx_.config);
    std::vector<std::string> found;
    for (const json &breach : breachList(file)) {
        if (!breach.is_object() || !breach.contains("name") || !breach["name"].is_string() || !breach.contains("emails")
            || !breach["emails"].is_array())
            continue;
        for (const json &address : breach["emails"])
            if (address.is_string() && lowerAscii(address.get<std::string>()) == email)
                found.push_back(breach["name"].get<std::string>());
    }
    // The lookup, the count and the inserts form one transaction, so two concurrent adds cannot
    // both pass the cap or both insert the same address. An address that is already monitored
    // returns its id without refreshing its status or hits.
    return ctx_.db.transaction([&]() -> long long {
        if (const auto existing = ctx_.db.queryOne("SELECT id FROM dwm_assets WHERE user_id = ? AND kind = 'email' AND value = ?",
                                                   {userId, email}))
            return existing->integer("id");
        const auto count = ctx_.db.queryOne("SELECT COUNT(*) AS n FROM dwm_assets WHERE user_id = ?", {userId});
        if (count && count->integer("n") >= kMaxAssets)
            return 0;
        const std::string now = isoNow();
        ctx_.db.execute("INSERT INTO dwm_assets (user_id, kind, value, status, last_scanned_at, created_at) "
                        "VALUES (?, 'email', ?, ?, ?, ?)",
                        {userId, email, found.empty() ? "clean" : "leaked", now, now});
        // Read inside the transaction, under the lock, so it is this insert's id.
        const long long assetId = ctx_.db.lastInsertId();
        // A breach that lists the address twice puts its name in `found` twice; with OR IGNORE, a
        // row that breaks a table constraint is skipped instead of aborting the transaction.
        for (const std::string &name : found)
            ctx_.db.execute("INSERT OR IGNORE INTO dwm_hits (user_id, asset_id, breach_name) VALUES (?, ?, ?)",
                            {userId, assetId, name});
        return assetId;
    });
}

json DarkWebMonitor::assetJson(long long assetId)
{
    const auto row = ctx_.db.queryOne("SELECT * FROM dwm_assets WHERE id = ?", {assetId});
    if (!row)
        return nullptr;
    return {{"id", row->integer("id")},
            {"kind", row->text("kind")},
            {"value", row->text("value")},
            {"label", row->isNull("label") ? json(nullptr) : json(row->text("label"))},
            {"last_scanned_at", row->isNull("last_scanned_at") ? json(nullptr) : json(row->text("last_scanned_at"))},
            {"status", row->text("status")}};
}

void DarkWebMonitor::list(const Caller &caller, const json &body, httplib::Response &res)
{
    // An absent ack means false; a present non-boolean ack is rejected, not coerced.
    if (body.contains("ack") && !body["ack"].is_boolean()) {
        sendJson(res, 400, {{"error", "invalid_ack"}});
        return;
    }
    const bool ack = body.value("ack", false);
    const json file = breaches(ctx_.config);
    json assets = json::array();
    std::string lastScan;
    bool anyLeaked = false;
    for (const Row &row : ctx_.db.query("SELECT id, last_scanned_at, status FROM dwm_assets WHERE user_id = ? ORDER BY id",
                                        {caller.userId})) {
        assets.push_back(assetJson(row.integer("id")));
        // Picks the newest time by comparing text, which is correct only while every stored
        // timestamp has one fixed-width format; NULL reads as "" and never wins.
        lastScan = std::max(lastScan, row.text("last_scanned_at"));
        anyLeaked = anyLeaked || row.text("status") == "leaked";
    }
    json hits = json::array();
    long long unread = 0;
    for (const Row &row : ctx_.db.query("SELECT id, asset_id, breach_name, seen_by_user_at FROM dwm_hits WHERE user_id = ? ORDER BY id",
                                        {caller.userId})) {
        json breach = json::object();
        // Each hit scans the whole breach list for its name, and the last match wins. An unknown
        // name leaves an empty object, so the detail fields come out null or empty.
        for (const json &candidate : breachList(file))
            if (candidate.is_object() && candidate.value("name", json()) == row.text("breach_name"))
                breach = candidate;
        const bool seen = !row.isNull("seen_by_user_at");
        unread += seen ? 0 : 1;
        hits.push_back({{"id", row.integer("id")},
                        {"asset_id", row.integer("asset_id")},
                        {"breach_name", row.text("breach_name")},
                        {"breach_title", member(breach, "title")},
                        {"breach_date", member(breach, "date")},
                        {"data_classes", breach.contains("data_classes") && breach["data_classes"].is_array() ? breach["data_classes"] : json::array()},
                        {"pwn_count", member(breach, "pwn_count")},
                        {"description", member(breach, "description")},
                        {"is_sensitive", breach.contains("is_sensitive") && breach["is_sensitive"] == true},
                        {"seen_by_user_at", seen ? json(row.text("seen_by_user_at")) : json(nullptr)}});
    }
    // Hits are marked only after they were collected, so this response still shows them unread and
    // counts them in unread_hits.
    if (ack)
        ctx_.db.execute("UPDATE dwm_hits SET seen_by_user_at = ? WHERE user_id = ? AND seen_by_user_at IS NULL",
                        {isoNow(), caller.userId});
    const bool enabled = !assets.empty();
    sendJson(res, 200,
             {{"enabled", enabled},
              {"email_alerts_enabled", enabled},
              {"last_scan_at", lastScan.empty() ? json(nullptr) : json(lastScan)},
              {"overall_status", !enabled ? "not_monitored" : anyLeaked ? "leaked" : "clean"},
              {"total_hits", hits.size()},
              {"unread_hits", unread},
              {"assets", assets},
              {"hits", hits},
              {"attribution", file.contains("attribution") && file["attribution"].is_string() ? file["attribution"] : json(nullptr)}});
}

void DarkWebMonitor::addAsset(const Caller &caller, const json &body, httplib::Response &res)
{
    // A missing kind is taken as email; any other value, including a non-string, is refused.
    if (body.contains("kind") && body["kind"] != "email") {
        sendJson(res, 400, {{"error", "unsupported_kind"}});
        return;
    }
    if (!body.contains("email") || !body["email"].is_string()
        || !AuthService::isValidEmail(body["email"].get<std::string>())) {
        sendJson(res, 400, {{"error", "invalid_email"}});
        return;
    }
    const long long assetId = monitorEmail(caller.userId, body["email"].get<std::string>());
    // 0 is monitorEmail's only refusal answer, and it means the cap was reached.
    if (assetId == 0) {
        sendJson(res, 400, {{"error", "asset_limit_reached"}});
        return;
    }
    sendJson(res, 200, {{"asset", assetJson(assetId)}});
}

void DarkWebMonitor::checkPassword(const json &body, httplib::Response &res)
{
    // The client sends the first 5 hex digits and the other 35 separately; together they form the
    // 40-digit digests that the file holds.
    const bool valid = body.contains("prefix") && body["prefix"].is_string() && body.contains("suffix")
                       && body["suffix"].is_string() && isHex(body["prefix"].get<std::string>(), 5)
                       && isHex(body["suffix"].get<std::string>(), 35);
    if (!valid) {
        sendJson(res, 400, {{"error", "invalid_hash"}});
        return;
    }
    const std::string digest = upper(body["prefix"].get<std::string>() + body["suffix"].get<std::string>());
    long long count = 0;
    if (const auto text = readDataText(ctx_.config, "leaked_passwords.txt")) {
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);) {
            // A usable line is 40 hex digits, a colon, then a count, so a matching "<40
            // digits>:17" gives 17. Short lines, '#' lines and other digests are skipped.
            if (line.size() < 41 || line[0] == '#' || line[40] != ':' || upper(line.substr(0, 40)) != digest)
                continue;
            try {
                // A matching line whose count does not parse still counts once, so it reports
                // leaked; the search stops at the first match.
                count = std::stoll(line.substr(41));
            } catch (const std::exception &) {
                count = 1;
            }
            break;
        }
    } else {
        // A missing file is logged and answered as not leaked, with count 0.
        std::cerr << "leaked password list: cannot read " << dataFilePath(ctx_.config, "leaked_passwords.txt") << "\n";
    }
    sendJson(res, 200, {{"count", count}, {"leaked", count > 0}});
}

} // namespace orvo::devbackend
