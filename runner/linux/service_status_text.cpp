/*
 * Builds and parses the STATUS= line the tunnel service sends to systemd. A normal status is a
 * sentence, then " | ", then space-separated key=value facts. A failure is "Failed: " followed by
 * a reason of at most 300 bytes. The parsers read exactly what the formatters write, so both sides
 * must change together.
 */
#include "runner/linux/service_status_text.h"

#include <charconv>

namespace tunnel_control {
namespace {

constexpr std::string_view kFactsSeparator = " | ";
constexpr std::string_view kFailurePrefix = "Failed: ";
constexpr size_t kMaxReasonBytes = 300;

} // namespace

std::string killSwitchStateText(KillSwitchState state)
{
    switch (state) {
    case KillSwitchState::armed:
        return "on";
    case KillSwitchState::blocking:
        return "blocking";
    case KillSwitchState::off:
        break;
    }
    // The off state, and any value outside the enum, gives "off".
    return "off";
}

std::string formatServiceStatus(const std::string &sentence, const ServiceStatusFacts &facts)
{
    // For example, "Connected" with a handshake of 42 and an armed kill switch gives "Connected |
    // handshake=42 kill-switch=on". A dropped tunnel adds " tunnel=dropped".
    return sentence + std::string(kFactsSeparator) + "handshake=" + std::to_string(facts.lastHandshakeSec) +
           " kill-switch=" + killSwitchStateText(facts.killSwitch) + (facts.tunnelUp ? "" : " tunnel=dropped");
}

std::string formatFailureStatus(const std::string &reason)
{
    return std::string(kFailurePrefix) + reason.substr(0, kMaxReasonBytes);
}

std::optional<ServiceStatusFacts> parseServiceStatus(std::string_view text)
{
    // The last separator is used, so a sentence that itself contains " | " still parses.
    const size_t separator = text.rfind(kFactsSeparator);
    if (separator == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(separator + kFactsSeparator.size());
    ServiceStatusFacts facts;
    bool sawHandshake = false;
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        const std::string_view token = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        const size_t equals = token.find('=');
        // A token without "=" rejects the whole line.
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = token.substr(0, equals);
        const std::string_view value = token.substr(equals + 1);
        // Keys other than handshake, kill-switch and tunnel are skipped.
        if (key == "handshake") {
            // The whole value must be a non-negative integer: "42" passes, while "4x" and "-1"
            // fail.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), facts.lastHandshakeSec);
            if (error != std::errc() || end != value.data() + value.size() || facts.lastHandshakeSec < 0)
                return std::nullopt;
            sawHandshake = true;
        } else if (key == "kill-switch") {
            if (value == "on") facts.killSwitch = KillSwitchState::armed;
            else if (value == "blocking") facts.killSwitch = KillSwitchState::blocking;
            else if (value == "off") facts.killSwitch = KillSwitchState::off;
            else return std::nullopt;
        } else if (key == "tunnel") {
            // Any value other than "dropped" counts as up. Without the key, tunnelUp keeps the
            // struct's default.
            facts.tunnelUp = value != "dropped";
        }
    }
    // A line without a handshake fact, including an empty facts part, is rejected.
    if (!sawHandshake) return std::nullopt;
    return facts;
}

std::string failureReasonOf(std::string_view text)
{
    if (text.substr(0, kFailurePrefix.size()) != kFailurePrefix) return {};
    // Takes at most 300 bytes after the prefix, the same limit formatFailureStatus applies.
    return std::string(text.substr(kFailurePrefix.size(), kMaxReasonBytes));
}

} // namespace tunnel_control
