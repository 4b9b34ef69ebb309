/*
 * Tests planTunnel, which turns a parsed wg-quick config into the ip commands that bring the
 * interface up and take it down. Split tunnels route each allowed network in the main table. Full
 * tunnels put their default route in table 21060 and add policy rules per family, with fwmark
 * 21060 set so the tunnel's own packets skip them. The down commands must undo each rule the up
 * commands added and match cleanupCommands for the same interface.
 */
#include "runner/linux/tunnel_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tunnel_control {
namespace {

// Builds a config with the given addresses and one peer per AllowedIPs string; every peer shares
// the same key and endpoint.
WgQuickConfig configWith(const std::string &addresses, const std::vector<std::string> &peerAllowedIps)
{
    std::string text = "[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\nAddress = " + addresses + "\n";
    for (const std::string &allowed : peerAllowedIps)
        text += "[Peer]\nPublicKey = 5A6R6JbspzKZIzUKVeefOAfQAV+Jg3N2Q6P/p636XBc=\nEndpoint = 10.200.0.1:51820\n"
                "AllowedIPs = " + allowed + "\n";
    WgQuickParseResult parsed = parseWgQuickConfig(text);
    EXPECT_TRUE(parsed.config) << parsed.error;
    return parsed.config.value_or(WgQuickConfig{});
}

// Joins an ip command's words with single spaces so plans compare as readable strings.
std::string joined(const IpCommand &command)
{
    std::string out;
    for (const std::string &part : command)
        out += (out.empty() ? "" : " ") + part;
    return out;
}

std::vector<std::string> joined(const std::vector<IpCommand> &commands)
{
    std::vector<std::string> out;
    for (const IpCommand &command : commands)
        out.push_back(joined(command));
    return out;
}

TEST(linux_tunnel_plan, SplitTunnelRoutesOnlyTheAllowedNetworks)
{
    const TunnelPlan plan = planTunnel(configWith("10.201.0.2/24", {"10.201.0.0/24, 10.9.9.9/16"}), "RaraDAD");
    EXPECT_FALSE(plan.fullTunnel4 || plan.fullTunnel6);
    // Neither family is a full tunnel, so no fwmark is needed and it is 0.
    EXPECT_EQ(plan.fwmark(), 0u);
    // With no MTU in the config, the link is set to 1420.
    EXPECT_EQ(joined(plan.up), (std::vector<std::string>{
                                   "-4 address add 10.201.0.2/24 dev RaraDAD",
                                   "link set mtu 1420 up dev RaraDAD",
                                   "-4 route replace 10.201.0.0/24 dev RaraDAD",
                                   "-4 route replace 10.9.0.0/16 dev RaraDAD",
                               }));
}

TEST(linux_tunnel_plan, FullTunnelUsesItsOwnTableAndRulesPerFamily)
{
    const TunnelPlan plan = planTunnel(configWith("10.201.0.2/32, fd01::2/128", {"0.0.0.0/0, ::/0", "0.0.0.0/0"}), "RaraDAD");
    EXPECT_TRUE(plan.fullTunnel4);
    EXPECT_TRUE(plan.fullTunnel6);
    EXPECT_EQ(plan.fwmark(), kTunnelFwmark);
    const std::vector<std::string> up = joined(plan.up);
    const std::vector<std::string> expected = {
        "-4 route replace 0.0.0.0/0 dev RaraDAD table 21060",
        "-6 route replace ::/0 dev RaraDAD table 21060",
        "-4 rule add not fwmark 21060 table 21060 priority 21061",
        "-4 rule add table main suppress_prefixlength 0 priority 21060",
        "-6 rule add not fwmark 21060 table 21060 priority 21061",
        "-6 rule add table main suppress_prefixlength 0 priority 21060",
    };
    ASSERT_GE(up.size(), expected.size());
    // The second peer's 0.0.0.0/0 is the same route: it is added once.
    EXPECT_EQ(std::vector<std::string>(up.end() - static_cast<long>(expected.size()), up.end()), expected);
    EXPECT_EQ(std::count_if(up.begin(), up.end(), [](const std::string &c) { return c.find("route replace") != std::string::npos; }), 2);
    // Nothing in the main table: a stale main-table default would outlive a hard kill.
    for (const std::string &command : up) {
        if (command.find("route") != std::string::npos) {
            EXPECT_NE(command.find("table 21060"), std::string::npos) << command;
        }
    }
}

TEST(linux_tunnel_plan, TeardownRemovesExactlyWhatUpAdded)
{
    const TunnelPlan plan = planTunnel(configWith("10.201.0.2/32", {"0.0.0.0/0"}), "RaraDAD");
    const std::vector<std::string> down = joined(plan.down);
    for (const IpCommand &command : plan.up) {
        // Only rule commands are checked; each needs a delete by its family and priority, the last
        // word of the add.
        if (command.size() < 3 || command[1] != "rule")
            continue;
        const std::string priority = command.back();
        EXPECT_NE(std::find(down.begin(), down.end(), command[0] + " rule delete priority " + priority), down.end())
            << joined(command);
    }
    EXPECT_NE(std::find(down.begin(), down.end(), "-4 route flush table 21060"), down.end());
    EXPECT_EQ(down.back(), "link delete dev RaraDAD");
    // Teardown equals cleanupCommands for the interface, so a cleanup run without the plan removes
    // the same things.
    EXPECT_EQ(joined(plan.down), joined(cleanupCommands("RaraDAD")));
}

} // namespace
} // namespace tunnel_control
