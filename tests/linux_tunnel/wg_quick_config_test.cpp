/*
 * Tests parseWgQuickConfig, which reads wg-quick text into interface and peer fields, and
 * wgSetconfText, which writes back only the keys wg setconf reads. The sample uses CRLF line ends,
 * a comment line and a trailing comment, as the backend text does. Bad input must give no config
 * and an error that begins with the line number and never echoes the private key.
 */
#include "runner/linux/wg_quick_config.h"

#include <gtest/gtest.h>

namespace tunnel_control {
namespace {

// Keys in valid key form; dropping or changing one character makes them invalid, which the refusal
// cases rely on.
const std::string kPrivate = "yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=";
const std::string kPublic = "5A6R6JbspzKZIzUKVeefOAfQAV+Jg3N2Q6P/p636XBc=";
const std::string kPsk = "DHW2+t1Me++T/KhuEa3s3c2//moEeEqIqz0G5j89W2s=";

std::string backendConfig()
{
    // CRLF line ends, a blank line and the comment after PersistentKeepalive must all be accepted.
    return "[Interface]\r\n"
           "PrivateKey = " + kPrivate + "\r\n"
           "Address = 10.66.0.7/32, fd66::7/128\r\n"
           "DNS = 10.66.0.1, corp.example\r\n"
           "MTU = 1380\r\n"
           "\r\n"
           "# the server of GB\r\n"
           "[Peer]\r\n"
           "PublicKey = " + kPublic + "\r\n"
           "PresharedKey = " + kPsk + "\r\n"
           "Endpoint = 198.51.100.4:51820\r\n"
           "AllowedIPs = 0.0.0.0/0, ::/0\r\n"
           "PersistentKeepalive = 25  # keep NAT open\r\n";
}

TEST(linux_tunnel_config, ReadsEveryKeyTheBackendSends)
{
    const WgQuickParseResult result = parseWgQuickConfig(backendConfig());
    ASSERT_TRUE(result.config) << result.error;
    const WgQuickConfig &config = *result.config;
    EXPECT_EQ(config.interface.privateKey, kPrivate);
    ASSERT_EQ(config.interface.addresses.size(), 2u);
    EXPECT_EQ(config.interface.addresses[0].toString(), "10.66.0.7/32");
    EXPECT_EQ(config.interface.addresses[1].toString(), "fd66::7/128");
    // The DNS entry that is an address becomes a server, and the name becomes a search domain.
    EXPECT_EQ(config.interface.dnsServers, std::vector<std::string>{"10.66.0.1"});
    EXPECT_EQ(config.interface.dnsSearch, std::vector<std::string>{"corp.example"});
    EXPECT_EQ(config.interface.mtu, 1380);
    ASSERT_EQ(config.peers.size(), 1u);
    const WgPeer &peer = config.peers[0];
    EXPECT_EQ(peer.publicKey, kPublic);
    EXPECT_EQ(peer.presharedKey, kPsk);
    EXPECT_EQ(peer.endpoint, "198.51.100.4:51820");
    ASSERT_EQ(peer.allowedIps.size(), 2u);
    EXPECT_EQ(peer.allowedIps[1].toString(), "::/0");
    EXPECT_EQ(peer.persistentKeepalive, 25);
}

TEST(linux_tunnel_config, SetconfTextHoldsOnlyWhatWgReads)
{
    std::string text = backendConfig();
    text.replace(text.find("0.0.0.0/0"), 9, "10.66.1.9/24"); // host bits set: wg wants the network
    const WgQuickParseResult result = parseWgQuickConfig(text);
    ASSERT_TRUE(result.config) << result.error;
    const std::string setconf = wgSetconfText(*result.config, 0x5244);
    EXPECT_EQ(setconf, "[Interface]\nPrivateKey = " + kPrivate + "\nFwMark = 21060\n\n"
                       "[Peer]\nPublicKey = " + kPublic + "\nPresharedKey = " + kPsk + "\n"
                       "Endpoint = 198.51.100.4:51820\nAllowedIPs = 10.66.1.0/24, ::/0\nPersistentKeepalive = 25\n");
    // A mark of 0 writes no FwMark line.
    EXPECT_EQ(wgSetconfText(*result.config, 0).find("FwMark"), std::string::npos);
}

TEST(linux_tunnel_config, AcceptsTheFormsWgQuickAccepts)
{
    // Mixed-case section and key names, no spaces around '=', a bare address, a repeated
    // AllowedIPs key and persistentkeepalive=off are all accepted.
    const std::string minimal = "[interface]\nprivatekey=" + kPrivate + "\naddress=10.0.0.2\nlistenport=0\n[PEER]\npublickey=" +
                                kPublic + "\nendpoint=[2001:db8::1]:443\nallowedips=10.0.0.0/8\nallowedips=fd00::/8\n" +
                                "persistentkeepalive=off\n";
    // A leading byte order mark is skipped.
    const WgQuickParseResult result = parseWgQuickConfig("\xEF\xBB\xBF" + minimal);
    ASSERT_TRUE(result.config) << result.error;
    // An address without a prefix length takes the full host length, /32 for IPv4.
    EXPECT_EQ(result.config->interface.addresses[0].toString(), "10.0.0.2/32");
    EXPECT_EQ(result.config->peers[0].allowedIps.size(), 2u);
    // off is read as a keepalive of 0.
    EXPECT_EQ(result.config->peers[0].persistentKeepalive, 0);
    EXPECT_EQ(result.config->peers[0].endpoint, "[2001:db8::1]:443");
}

// Each case turns the good config into a bad one; the error must name the line and never the key.
TEST(linux_tunnel_config, RefusesWhatTheTunnelCannotUse)
{
    // Each case replaces from with to in the sample, and the error must start with the given text.
    const struct
    {
        std::string from;
        std::string to;
        std::string error;
    } cases[] = {
        {"PrivateKey = " + kPrivate, "PrivateKey = " + kPrivate.substr(1), "line 2: PrivateKey is not a valid key"},
        {"PrivateKey = " + kPrivate, "PrivateKey = " + kPrivate.substr(0, 42) + "B=", "line 2: PrivateKey is not a valid key"},
        {"Address = 10.66.0.7/32", "Address = 10.66.0.7/33", "line 3: Address holds an entry"},
        {"Address = 10.66.0.7/32", "Address = 10.66.0.300", "line 3: Address holds an entry"},
        {"DNS = 10.66.0.1", "DNS = 10.66.0.1; rm -rf", "line 4: DNS holds an entry"},
        {"MTU = 1380", "MTU = 13800000", "line 5: MTU must be"},
        {"MTU = 1380", "MTU = 1380\nMTU = 1400", "line 6: MTU is given twice"},
        {"Endpoint = 198.51.100.4:51820", "Endpoint = 198.51.100.4", "line 11: Endpoint must be"},
        {"Endpoint = 198.51.100.4:51820", "Endpoint = 198.51.100.4:0", "line 11: Endpoint must be"},
        {"Endpoint = 198.51.100.4:51820", "Endpoint = $(reboot):1", "line 11: Endpoint must be"},
        {"AllowedIPs = 0.0.0.0/0, ::/0", "AllowedIPs = 0.0.0.0/0,", "line 12: AllowedIPs holds an entry"},
        {"PersistentKeepalive = 25", "PersistentKeepalive = -1", "line 13: PersistentKeepalive must be"},
        {"MTU = 1380", "PostUp = curl x | sh", "line 5: the key is not supported"},
        {"MTU = 1380", "Table = off", "line 5: the key is not supported"},
        {"MTU = 1380", "Colour = blue", "line 5: unknown key"},
        {"MTU = 1380", "just words", "line 5: expected Key = Value"},
        {"[Peer]", "[Server]", "line 8: unknown section"},
        {"[Interface]", "", "line 2: a key before [Interface]"},
        {"PublicKey = " + kPublic, "", "the last peer has no PublicKey"},
        {"Address = 10.66.0.7/32, fd66::7/128", "", "the interface has no Address"},
        {"DNS = 10.66.0.1, corp.example", "DNS =", "line 4: empty value"},
    };
    for (const auto &c : cases) {
        std::string text = backendConfig();
        text.replace(text.find(c.from), c.from.size(), c.to);
        const WgQuickParseResult result = parseWgQuickConfig(text);
        EXPECT_FALSE(result.config) << c.to;
        EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << c.to << " gave: " << result.error;
        // The first 20 characters of the private key must appear in no error.
        EXPECT_EQ(result.error.find(kPrivate.substr(0, 20)), std::string::npos);
    }
    EXPECT_FALSE(parseWgQuickConfig("").config);
    // An embedded NUL byte is refused.
    EXPECT_FALSE(parseWgQuickConfig(std::string("[Interface]\0", 12)).config);
    // Text longer than kMaxWgQuickConfigBytes is refused even though every added byte is a comment
    // character.
    EXPECT_FALSE(parseWgQuickConfig(backendConfig() + std::string(kMaxWgQuickConfigBytes, '#')).config);
    EXPECT_FALSE(parseWgQuickConfig(backendConfig() + "[Interface]\n").config); // a second interface
}

TEST(linux_tunnel_config, PrefixesKeepTheirFamilyAndNetwork)
{
    EXPECT_EQ(parseIpPrefix("10.1.2.3/20")->network().toString(), "10.1.0.0/20");
    EXPECT_EQ(parseIpPrefix("2001:db8:abcd:12::1/50")->network().toString(), "2001:db8:abcd::/50");
    // A bare IPv6 address takes /128.
    EXPECT_EQ(parseIpPrefix("::")->toString(), "::/128");
    EXPECT_EQ(parseIpPrefix("0.0.0.0/0")->network().toString(), "0.0.0.0/0");
    // Refused: empty text, a missing address or length, a sign or space in the length, a length
    // above 128, a name, and characters after the length.
    for (const char *bad : {"", "/24", "10.0.0.1/", "10.0.0.1/+8", "10.0.0.1/ 8", "::1/129", "host/8", "10.0.0.1/08x"})
        EXPECT_FALSE(parseIpPrefix(bad)) << bad;
}

} // namespace
} // namespace tunnel_control
