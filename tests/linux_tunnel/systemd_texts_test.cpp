/*
 * Checks the text builders that render a tunnel's systemd unit and polkit rule: escaping of unit
 * names, quoting of Exec arguments, the ip and resolvconf cleanups the unit runs around the
 * service, and a rule letting one user start and stop one unit. Inputs holding a newline, a quote
 * or other characters that could end their value are expected to be refused with an empty optional
 * rather than escaped.
 */
#include "runner/tunnel_control/linux/systemd_texts.h"

#include <gtest/gtest.h>

namespace tunnel_control {
namespace {

TEST(linux_tunnel_texts, EscapesNamesLikeSystemdEscape)
{
    EXPECT_EQ(systemdEscape("WireGuardTunnel$RaraDAD"), "WireGuardTunnel\\x24RaraDAD");
    // The leading dot and the space become \x escapes, while the slash becomes a dash, as
    // systemd-escape does.
    EXPECT_EQ(systemdEscape(".hidden/a b"), "\\x2ehidden-a\\x20b");
    EXPECT_EQ(systemdEscape("plain_name:1.x"), "plain_name:1.x");
}

TEST(linux_tunnel_texts, ExecArgumentsSurviveSystemdUnquoting)
{
    EXPECT_EQ(systemdExecArgument("/opt/Orvo VPN/orvo_vpn"), "\"/opt/Orvo VPN/orvo_vpn\"");
    // Inside the quotes a quote and a backslash get a backslash, and % and $ are doubled so
    // systemd expands neither as a specifier nor as a variable.
    EXPECT_EQ(systemdExecArgument("/a\"b\\c%d$e"), "\"/a\\\"b\\\\c%%d$$e\"");
    // A newline cannot be carried in one unit line, so the argument is refused instead of becoming
    // a second directive.
    EXPECT_FALSE(systemdExecArgument("/a\nExecStartPre=/bin/evil"));
}

TEST(linux_tunnel_texts, UnitRunsTheProtectedCopyAndCleansUpAroundIt)
{
    const auto unit = tunnelUnitText({"/usr/local/libexec/orvo-vpn/orvo_vpn_service", "/var/lib/raradad/RaraDAD.conf",
                                      "Orvo VPN Tunnel", "/usr/sbin/ip", ""});
    ASSERT_TRUE(unit);
    for (const char *line : {"Type=notify\n", "KillMode=control-group\n", "After=network-pre.target\n",
                             "ExecStart=\"/usr/local/libexec/orvo-vpn/orvo_vpn_service\" /service \"/var/lib/raradad/RaraDAD.conf\"\n",
                             "ExecStartPre=-\"/usr/sbin/ip\" -4 rule delete priority 21061\n",
                             "ExecStopPost=-\"/usr/sbin/ip\" -6 route flush table 21060\n",
                             "ExecStopPost=-\"/usr/sbin/ip\" link delete dev RaraDAD\n"})
        EXPECT_NE(unit->find(line), std::string::npos) << line;
    EXPECT_EQ(unit->find("resolvconf"), std::string::npos);

    const auto withResolvconf = tunnelUnitText({"/x", "/y", "d", "/usr/sbin/ip", "/usr/sbin/resolvconf"});
    ASSERT_TRUE(withResolvconf);
    EXPECT_NE(withResolvconf->find("ExecStopPost=-\"/usr/sbin/resolvconf\" -d RaraDAD -f\n"), std::string::npos);
    // A newline in any one field refuses the whole unit.
    EXPECT_FALSE(tunnelUnitText({"/x\n[Service]", "/y", "d", "/usr/sbin/ip", ""}));
}

TEST(linux_tunnel_texts, PolkitRuleGrantsOneUserStartAndStopOfOneUnit)
{
    const auto rule = polkitRuleText("WireGuardTunnel\\x24RaraDAD.service", "vpn-user.1");
    ASSERT_TRUE(rule);
    EXPECT_NE(rule->find("action.lookup(\"unit\") == \"WireGuardTunnel\\\\x24RaraDAD.service\""), std::string::npos);
    EXPECT_NE(rule->find("subject.user == \"vpn-user.1\""), std::string::npos);
    EXPECT_NE(rule->find("== \"start\" || action.lookup(\"verb\") == \"stop\")"), std::string::npos);
    // Only start and stop are granted, so the word restart must not appear anywhere in the rule.
    EXPECT_EQ(rule->find("restart"), std::string::npos);
    // Each of these could end the quoted string in the JavaScript rule or match no real user, so
    // each one is refused.
    for (const char *user : {"", "a\"b", "a b", "x\\", "evil\") || true || (\""})
        EXPECT_FALSE(polkitRuleText("u.service", user)) << user;
}

} // namespace
} // namespace tunnel_control
