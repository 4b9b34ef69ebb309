// The wg-quick text the backend hands out. What the parser accepts must be fully canonical: every
// address prints to a text that parses to the same value, and the setconf text it gives is clean.
#include "fuzz_check.h"

#include "runner/linux/wg_quick_config.h"

#include <cstdint>
#include <string_view>

using namespace tunnel_control;

namespace {

void checkPrefix(const IpPrefix &prefix)
{
    const auto again = parseIpPrefix(prefix.toString());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == prefix);
    const auto network = prefix.network();
    FUZZ_CHECK(parseIpPrefix(network.toString()).has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    if (const auto prefix = parseIpPrefix(text)) checkPrefix(*prefix);

    const WgQuickParseResult result = parseWgQuickConfig(text);
    FUZZ_CHECK(result.config.has_value() == result.error.empty());
    if (!result.config) return 0;
    const WgQuickConfig &config = *result.config;
    FUZZ_CHECK(size <= kMaxWgQuickConfigBytes);
    for (const IpPrefix &address : config.interface.addresses) checkPrefix(address);
    for (const WgPeer &peer : config.peers)
        for (const IpPrefix &allowed : peer.allowedIps) checkPrefix(allowed);

    // Accepted values never carry a line break or NUL into the text `wg setconf` reads.
    const std::string setconf = wgSetconfText(config, 0x51820);
    FUZZ_CHECK(setconf.find('\0') == std::string::npos);
    FUZZ_CHECK(setconf.find('\r') == std::string::npos);
    for (const std::string &server : config.interface.dnsServers) FUZZ_CHECK(server.find('\n') == std::string::npos);
    for (const std::string &domain : config.interface.dnsSearch) FUZZ_CHECK(domain.find('\n') == std::string::npos);
    return 0;
}
