/*
 * Tests the Linux safeguards around a running tunnel: peer endpoints parsed into plain addresses
 * for the nftables kill switch and the ruleset built from them, the ip commands that block IPv6
 * when only IPv4 goes through the tunnel, the status line the service reports, and the wg control
 * socket's get answer. It also covers the kill-switch marker carried as the config's first line.
 * Each test feeds fixed text and compares the produced strings or parsed fields.
 */
#include "runner/linux/ipv6_leak_guard.h"
#include "runner/linux/kill_switch.h"
#include "runner/linux/service_status_text.h"
#include "runner/linux/wg_uapi.h"
#include "runner/tunnel_options.h"

#include <gtest/gtest.h>

namespace tunnel_control {
namespace {

// Builds a one-peer config whose AllowedIPs is the given text; a parse failure is reported through
// EXPECT and a default config is returned so the calling test still runs.
WgQuickConfig configAllowing(const std::string &allowed)
{
    const std::string text = "[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"
                             "Address = 10.201.0.2/32, fd00::2/128\n[Peer]\n"
                             "PublicKey = 5A6R6JbspzKZIzUKVeefOAfQAV+Jg3N2Q6P/p636XBc=\nEndpoint = 10.200.0.1:51820\n"
                             "AllowedIPs = " +
                             allowed + "\n";
    WgQuickParseResult parsed = parseWgQuickConfig(text);
    EXPECT_TRUE(parsed.config) << parsed.error;
    return parsed.config.value_or(WgQuickConfig{});
}

TEST(linux_tunnel_guard, EndpointsReachTheRulesetOnlyAsPlainAddresses)
{
    struct Case
    {
        const char *text;
        std::optional<KillSwitchEndpoint> expected;
    };
    // Only a literal address with a port from 1 to 65535 passes, and IPv6 comes back in lower case
    // with zero groups compressed, so [FD00:0::1]:1 gives fd00::1.
    const Case cases[] = {
        {"10.200.0.1:51820", KillSwitchEndpoint{4, "10.200.0.1", 51820}},
        {"[fd00::1]:443", KillSwitchEndpoint{6, "fd00::1", 443}},
        {"[FD00:0::1]:1", KillSwitchEndpoint{6, "fd00::1", 1}},
        {"", std::nullopt},
        {"10.200.0.1", std::nullopt},
        {"10.200.0.1:0", std::nullopt},
        {"10.200.0.1:65536", std::nullopt},
        {"10.200.0.1:51820x", std::nullopt},
        {"fd00::1:51820", std::nullopt},          // IPv6 needs its brackets
        {"[10.200.0.1]:51820", std::nullopt},     // and IPv4 may not have them
        {"10.0.0.0/8:51820", std::nullopt},
        {"vpn.example:51820", std::nullopt},      // names are resolved before, never here
        {"1.2.3.4\" accept; drop:1", std::nullopt}, // nothing that could end the rule
        {"[fe80::1%eth0]:51820", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseKillSwitchEndpoint(c.text), c.expected) << c.text;
}

TEST(linux_tunnel_guard, RulesetLetsOutOnlyLoopbackTheTunnelAndItsEndpoints)
{
    // 0x5244 is 21060, which is why the ruleset lets out meta mark 21060.
    const std::string script =
        killSwitchRuleset("RaraDAD", {{4, "10.200.0.1", 51820}, {6, "fd00::1", 443}}, 0x5244);
    // Replaced in one transaction, whether or not an old table is there.
    EXPECT_EQ(script.rfind("table inet orvo_vpn_guard\ndelete table inet orvo_vpn_guard\ntable inet orvo_vpn_guard {", 0), 0u);
    // The default is drop, and each endpoint is opened only for its own family, address and UDP
    // port.
    for (const char *rule : {"policy drop;", "oifname \"lo\" accept", "oifname \"RaraDAD\" accept",
                             "meta mark 21060 accept", "ip daddr 10.200.0.1 udp dport 51820 accept",
                             "ip6 daddr fd00::1 udp dport 443 accept", "counter drop"})
        EXPECT_NE(script.find(rule), std::string::npos) << rule;
    // A mark of 0 adds no mark rule at all.
    EXPECT_EQ(killSwitchRuleset("RaraDAD", {}, 0).find("meta mark"), std::string::npos);
    EXPECT_EQ(killSwitchRemoval(), "table inet orvo_vpn_guard\ndelete table inet orvo_vpn_guard\n");
}

TEST(linux_tunnel_guard, KillSwitchWithoutNftablesRefusesToEngage)
{
    // An empty nft path means no nftables: engage fails, engaged stays false, and clear must still
    // be callable.
    KillSwitch missing("");
    EXPECT_FALSE(missing.available());
    EXPECT_FALSE(missing.engage("RaraDAD", {}, 0));
    EXPECT_FALSE(missing.engaged());
    missing.clear();
}

TEST(linux_tunnel_guard, Ipv6IsGuardedOnlyForAnIpv4OnlyFullTunnel)
{
    // An IPv4-only default gets three IPv6 commands: an unreachable default in table 21060, a rule
    // sending unmarked traffic there at priority 21061, and a main-table lookup ignoring default
    // routes at priority 21060, so more specific main routes are still used.
    const auto guard4 = ipv6LeakGuardCommands(planTunnel(configAllowing("0.0.0.0/0"), "RaraDAD"));
    ASSERT_EQ(guard4.size(), 3u);
    EXPECT_EQ(guard4[0], (IpCommand{"-6", "route", "replace", "unreachable", "::/0", "table", "21060"}));
    EXPECT_EQ(guard4[1], (IpCommand{"-6", "rule", "add", "not", "fwmark", "21060", "table", "21060", "priority", "21061"}));
    EXPECT_EQ(guard4[2],
              (IpCommand{"-6", "rule", "add", "table", "main", "suppress_prefixlength", "0", "priority", "21060"}));
    // Carried by the tunnel itself, or not a full tunnel at all: nothing to add.
    EXPECT_TRUE(ipv6LeakGuardCommands(planTunnel(configAllowing("0.0.0.0/0, ::/0"), "RaraDAD")).empty());
    EXPECT_TRUE(ipv6LeakGuardCommands(planTunnel(configAllowing("10.0.0.0/8"), "RaraDAD")).empty());
}

TEST(linux_tunnel_guard, StatusLineCarriesTheFactsAndFailures)
{
    // The facts follow " | " as handshake seconds and the kill-switch state, and
    // parseServiceStatus reads them back from that suffix.
    const std::string armed = formatServiceStatus("Tunnel up: 1 peer(s)", {1734300000, KillSwitchState::armed, true});
    EXPECT_EQ(armed, "Tunnel up: 1 peer(s) | handshake=1734300000 kill-switch=on");
    const auto facts = parseServiceStatus(armed);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->lastHandshakeSec, 1734300000);
    EXPECT_EQ(facts->killSwitch, KillSwitchState::armed);
    EXPECT_TRUE(facts->tunnelUp);

    const auto dropped = parseServiceStatus(formatServiceStatus("Tunnel dropped", {0, KillSwitchState::blocking, false}));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->killSwitch, KillSwitchState::blocking);
    EXPECT_FALSE(dropped->tunnelUp);

    // Refused: no suffix, a negative or non-numeric handshake, a missing field, an unknown
    // kill-switch word, or a key with no value.
    for (const char *bad : {"", "Tunnel up: 1 peer(s)", "x | handshake=-1 kill-switch=on", "x | handshake=12a",
                            "x | kill-switch=on", "x | handshake=1 kill-switch=maybe", "x | handshake"})
        EXPECT_FALSE(parseServiceStatus(bad)) << bad;

    EXPECT_EQ(failureReasonOf(formatFailureStatus("wireguard-go exited while starting")),
              "wireguard-go exited while starting");
    // A regular status line carries no failure reason, so the result is empty.
    EXPECT_EQ(failureReasonOf(armed), "");
    // A 5000-character reason is cut so the whole status stays within 400 characters.
    EXPECT_LE(formatFailureStatus(std::string(5000, 'x')).size(), 400u);
}

TEST(linux_tunnel_guard, ControlSocketAnswersGiveEndpointsAndHandshakes)
{
    // Each public_key line starts a new peer, the interface lines before the first one are
    // skipped, and the answer ends with errno=0 and a blank line.
    const auto peers = parseWgGetAnswer("private_key=aa\nlisten_port=1\npublic_key=bb\nendpoint=10.0.0.1:51820\n"
                                        "last_handshake_time_sec=1700000000\nlast_handshake_time_nsec=5\n"
                                        "public_key=cc\nlast_handshake_time_sec=1700000100\nerrno=0\n\n");
    ASSERT_TRUE(peers);
    ASSERT_EQ(peers->size(), 2u);
    EXPECT_EQ((*peers)[0].endpoint, "10.0.0.1:51820");
    // The second peer has no endpoint line, so its endpoint is empty.
    EXPECT_EQ((*peers)[1].endpoint, "");
    // The latest handshake is the largest seconds value over all peers, here 1700000100, and 0
    // when there are no peers.
    EXPECT_EQ(latestHandshake(*peers), 1700000100);
    EXPECT_EQ(latestHandshake({}), 0);

    // Refused: empty text, a nonzero errno, no errno, no final blank line, a line without '=', and
    // a non-numeric handshake.
    for (const char *bad : {"", "errno=1\n\n", "public_key=bb\n\n", "public_key=bb\nerrno=0", "garbage\nerrno=0\n\n",
                            "public_key=bb\nlast_handshake_time_sec=soon\nerrno=0\n\n"})
        EXPECT_FALSE(parseWgGetAnswer(bad)) << bad;
    // A socket that cannot be reached gives an empty optional, not an empty peer list.
    EXPECT_FALSE(readWgPeers("/nonexistent/ng-wg.sock"));
}

TEST(linux_tunnel_guard, KillSwitchOptionTravelsAsAFirstCommentLine)
{
    const std::string config = "[Interface]\nPrivateKey = x\n";
    // Turning the option off strips an existing marker line, and turning it on keeps a single
    // marker rather than adding a second.
    EXPECT_EQ(runner::withTunnelOptions(config, false), config);
    EXPECT_EQ(runner::withTunnelOptions("#@KillSwitch = on\n" + config, false), config);
    EXPECT_EQ(runner::withTunnelOptions("#@KillSwitch = on\n" + config, true), "#@KillSwitch = on\n" + config);
    const std::string marked = runner::withTunnelOptions(config, true);
    EXPECT_TRUE(runner::killSwitchRequested(marked));
    EXPECT_FALSE(runner::killSwitchRequested(config));
    // Only the first line counts: a config cannot switch it on from further down.
    EXPECT_FALSE(runner::killSwitchRequested("[Interface]\n#@KillSwitch = on\n"));
    // wg-quick readers skip it as a comment.
    EXPECT_TRUE(parseWgQuickConfig(runner::withTunnelOptions(
                                       "[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"
                                       "Address = 10.0.0.2/32\n[Peer]\n"
                                       "PublicKey = 5A6R6JbspzKZIzUKVeefOAfQAV+Jg3N2Q6P/p636XBc=\n"
                                       "AllowedIPs = 0.0.0.0/0\n",
                                       true))
                    .config);
}

} // namespace
} // namespace tunnel_control
