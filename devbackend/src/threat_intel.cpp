/*
 * Answers link and file-hash lookups against the local threats.json list, which is read afresh on
 * every request. scanUrl reduces a user-typed link to a bare lower-case host with hostOf, then
 * picks the longest listed host that equals it or is one of its parent domains. scanFile validates
 * one digest or a batch of SHA-256 digests and looks each up in the file list. Both check their
 * input before reading the list, so malformed requests get 400 even when the list file cannot be
 * read.
 */
#include "devbackend/src/threat_intel.h"

#include "devbackend/src/data_files.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace orvo::devbackend {

namespace {

// Inputs longer than this are refused; the length is measured before whitespace is trimmed.
constexpr std::size_t kMaxUrlLength = 8192;
// Upper bound on the number of digests in one batch request.
constexpr std::size_t kMaxBatch = 1000;

bool isSha256Hex(const std::string &text)
{
    // Exactly 64 hex digits in either case; callers lower-case the text afterwards.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

json textOrNull(const json &entry, const char *key)
{
    // A value of any other JSON type is reported as null rather than passed through.
    return entry.contains(key) && entry[key].is_string() ? entry[key] : json(nullptr);
}

bool flag(const json &entry, const char *key)
{
    // Only a JSON true counts; a missing key, the string "true" or a number reads as false.
    return entry.contains(key) && entry[key].is_boolean() && entry[key].get<bool>();
}

} // namespace

std::optional<std::string> ThreatIntel::hostOf(const std::string &raw)
{
    // Surrounding whitespace is dropped first, and an input that is empty or all whitespace is
    // refused.
    auto begin = std::find_if_not(raw.begin(), raw.end(), [](unsigned char c) { return std::isspace(c); });
    auto end = std::find_if_not(raw.rbegin(), raw.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    if (begin >= end || raw.size() > kMaxUrlLength)
        return std::nullopt;
    std::string url(begin, end);
    // The text up to and including the first "://" is removed, as is a leading "//" on
    // scheme-relative links.
    if (const auto scheme = url.find("://"); scheme != std::string::npos)
        url = url.substr(scheme + 3);
    else if (url.compare(0, 2, "//") == 0)
        url = url.substr(2);
    // The authority ends at the first path, query, fragment or backslash character; any
    // credentials before the last '@' are then dropped.
    std::string authority = url.substr(0, url.find_first_of("/?#\\"));
    if (const auto at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    std::string host;
    // A bracketed IPv6 literal yields the text between the brackets, and a missing ']' is refused;
    // any other host has the port after its first ':' cut off.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    host = lowerAscii(host);
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    if (host.empty() || host.size() > 253)
        return std::nullopt;
    // Only letters, digits, '.', '-', '_' and ':' (for IPv6) are allowed; anything else, percent
    // escapes included, makes the link invalid.
    const bool plain = std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_';
    });
    if (!plain)
        return std::nullopt;
    return host;
}

std::optional<json> ThreatIntel::lists(httplib::Response &res)
{
    std::string error;
    auto file = readDataJson(ctx_.config, "threats.json", error);
    // The 500 response is already written here, so callers simply return when they get no value.
    if (!file) {
        std::cerr << "threat lists: " << error << "\n";
        sendJson(res, 500, {{"error", "threat_lists_unavailable"}});
    }
    return file;
}

void ThreatIntel::scanUrl(const json &body, httplib::Response &res)
{
    if (!body.contains("url") || !body["url"].is_string()) {
        sendJson(res, 400, {{"error", "missing_url"}});
        return;
    }
    const auto host = hostOf(body["url"].get<std::string>());
    if (!host) {
        sendJson(res, 400, {{"error", "invalid_url"}});
        return;
    }
    const auto file = lists(res);
    if (!file)
        return;
    // The longest listed host that is the link's host or one of its parent domains decides.
    const json hosts = file->contains("hosts") && (*file)["hosts"].is_array() ? (*file)["hosts"] : json::array();
    const json *match = nullptr;
    std::size_t matchLength = 0;
    for (const json &entry : hosts) {
        if (!entry.is_object() || !entry.contains("host") || !entry["host"].is_string())
            continue;
        const std::string listed = lowerAscii(entry["host"].get<std::string>());
        const bool same = *host == listed;
        // A listed host matches as a parent only at a label boundary: "bad.example" matches
        // "login.bad.example" but not "notbad.example".
        const bool parent = host->size() > listed.size() && host->compare(host->size() - listed.size(), listed.size(), listed) == 0
                            && (*host)[host->size() - listed.size() - 1] == '.';
        // With both "bad.example" and "login.bad.example" listed, the link host
        // "login.bad.example" takes the longer entry, 17 characters against 11. When two matches
        // have equal length, the earlier entry is kept.
        if ((same || parent) && listed.size() > matchLength) {
            match = &entry;
            matchLength = listed.size();
        }
    }
    if (!match) {
        sendJson(res, 200, {{"verdict", "clean"}, {"category", nullptr}, {"host", *host}, {"online", false}});
        return;
    }
    // An entry without a string verdict reports "suspicious"; category and online come from the
    // entry, with null and false as defaults.
    sendJson(res, 200,
             {{"verdict", textOrNull(*match, "verdict").is_string() ? (*match)["verdict"] : json("suspicious")},
              {"category", textOrNull(*match, "category")},
              {"host", *host},
              {"online", flag(*match, "online")}});
}

void ThreatIntel::scanFile(const json &body, httplib::Response &res)
{
    const bool single = body.contains("sha256");
    const bool batch = body.contains("hashes");
    // Exactly one of sha256 and hashes must be present: both give "sha256_or_hashes", and neither
    // gives "missing_sha256".
    if (single == batch) {
        sendJson(res, 400, {{"error", single ? "sha256_or_hashes" : "missing_sha256"}});
        return;
    }
    std::vector<std::string> digests;
    if (single) {
        if (!body["sha256"].is_string() || !isSha256Hex(body["sha256"].get<std::string>())) {
            sendJson(res, 400, {{"error", "invalid_sha256"}});
            return;
        }
        digests.push_back(lowerAscii(body["sha256"].get<std::string>()));
    } else {
        if (!body["hashes"].is_array()) {
            sendJson(res, 400, {{"error", "invalid_hashes"}});
            return;
        }
        if (body["hashes"].size() > kMaxBatch) {
            sendJson(res, 400, {{"error", "too_many_hashes"}});
            return;
        }
        // One bad digest rejects the whole batch; an empty array passes and answers with empty
        // results.
        for (const json &item : body["hashes"]) {
            if (!item.is_string() || !isSha256Hex(item.get<std::string>())) {
                sendJson(res, 400, {{"error", "invalid_sha256"}});
                return;
            }
            digests.push_back(lowerAscii(item.get<std::string>()));
        }
    }
    const auto file = lists(res);
    if (!file)
        return;
    // Each digest is looked up by a linear scan of the files list, and the first matching entry
    // wins. Listed digests are lower-cased before comparing, so letter case in threats.json does
    // not matter. A found digest is always reported as malicious.
    auto verdictFor = [&](const std::string &digest) -> json {
        for (const json &entry : (file->contains("files") && (*file)["files"].is_array() ? (*file)["files"] : json::array())) {
            if (entry.is_object() && entry.contains("sha256") && entry["sha256"].is_string()
                && lowerAscii(entry["sha256"].get<std::string>()) == digest)
                return {{"sha256", digest},
                        {"verdict", "malicious"},
                        {"found", true},
                        {"signature", textOrNull(entry, "signature")},
                        {"fileType", textOrNull(entry, "file_type")},
                        {"firstSeen", textOrNull(entry, "first_seen")}};
        }
        return {{"sha256", digest}, {"verdict", "clean"}, {"found", false}, {"signature", nullptr},
                {"fileType", nullptr}, {"firstSeen", nullptr}};
    };
    if (single) {
        sendJson(res, 200, verdictFor(digests.front()));
        return;
    }
    // Batch results keep the request's order, and a repeated digest is answered once per
    // occurrence.
    json results = json::array();
    for (const std::string &digest : digests)
        results.push_back(verdictFor(digest));
    sendJson(res, 200, {{"results", results}});
}

} // namespace orvo::devbackend
