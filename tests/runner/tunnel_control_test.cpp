/*
 * Tests the tunnel_control operations against a FakeServicePort bound to a FakeMachine. The fake
 * simulates the service manager, files, folder rights, the elevation prompt and a clock. On the
 * user side, Connect opens the tunnel service, runs one elevated install when the service is
 * missing or refuses access, stops a running tunnel, writes the config and starts the service. On
 * the helper side, InstallService, UninstallService and RunService return numeric exit codes, and
 * Connect reports helper codes as install_failed. Tests check error codes, messages, prompt counts
 * and files left behind. Each table case gets a fresh machine so injected failures do not carry
 * over.
 */
#include "fake_service_port.h"

#include "runner/tunnel_control/stub_service_port.h"
#include "runner/tunnel_control/tunnel_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tunnel_control;
using fake::Elevation;
using fake::FakeMachine;
using fake::FakeServicePort;
using fake::Op;
using fake::ServiceBehaviour;

namespace {

// The user the fixture's port acts as.
const std::string kUser = "S-1-5-21-1004336348-1177238915-682003330-1001";
// A second user, used to show that installing moves the rights from one user to the other.
const std::string kOtherUser = "S-1-5-21-1004336348-1177238915-682003330-1002";
// Mixes CRLF and LF line endings with non-ASCII text, so the byte-for-byte storage check means
// something.
const std::string kConfig = "[Interface]\r\nPrivateKey = aGVsbG8=\r\nAddress = 10.8.0.2/32\r\n# Zürich\n";

class TunnelControl : public ::testing::Test
{
protected:
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
    // Built without the extra flag that the helper-side ports pass.
    FakeServicePort port{machine, kUser};
    // Shared by tests that run several operations in turn. Each failing call overwrites it.
    OpError err;

    // Checks only the fixture's machine. Per-case machines make the same check inside their own
    // loops.
    void TearDown() override { EXPECT_EQ(machine->openHandles(), 0) << "every handle is closed on every path"; }

    // Puts the fixture machine into the state left by an earlier connect: service installed for
    // kUser, old config present and tunnel running.
    void installedAndRunning()
    {
        machine->installServiceFor(kUser);
        machine->putFile(FakeMachine::kConfigPath, "old");
        machine->setServiceState(ServiceState::running);
    }
};

} // namespace

TEST_F(TunnelControl, firstConnectOnACleanMachineInstallsOnceThenStarts)
{
    ASSERT_TRUE(Connect(port, kConfig, &err)) << err.code << ": " << err.message;

    EXPECT_EQ(machine->elevations(), 1);
    // The helper is started with the install switch and the current user's identity.
    EXPECT_EQ(machine->elevationArguments(), (std::vector<std::string>{"/tunnel-install", kUser}));
    // The protected copy is made from the program the user started.
    EXPECT_EQ(machine->protectedCopyOf(), FakeMachine::kUserExe);

    const auto service = machine->service();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->config.name, "WireGuardTunnel$RaraDAD");
    EXPECT_EQ(service->config.displayName, "Orvo VPN Tunnel");
    EXPECT_EQ(service->description, "Orvo VPN WireGuard tunnel (managed by the Orvo VPN app).");
    // The registered program is the protected copy, never the one the user started.
    EXPECT_EQ(service->config.binaryPath,
              "\"C:\\Program Files\\Orvo VPN\\orvo_vpn.exe\" /service \"C:\\ProgramData\\RaraDAD\\RaraDAD.conf\"");
    // The expected dependencies, descriptor and folder grant below are fixed strings. Each one
    // names only kUser.
    EXPECT_EQ(service->config.dependencies, (std::vector<std::string>{"Nsi", "TcpIp"}));
    EXPECT_TRUE(service->sidTypeUnrestricted);
    EXPECT_EQ(service->sddl, "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWLOCRRC;;;IU)"
                             "(A;;CCLCSWLOCRRC;;;SU)(A;;RPWPCCLCSWLOCRRC;;;" + kUser + ")");
    EXPECT_EQ(machine->folderGrant(FakeMachine::kDataFolder),
              "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301BF;;;" + kUser + ")");

    EXPECT_EQ(machine->fileContent(FakeMachine::kConfigPath), kConfig) << "stored byte for byte";
    EXPECT_EQ(machine->serviceState(), ServiceState::running);
    EXPECT_EQ(QueryStage(port), "connected");

    // The same user connects again without a prompt; the running tunnel is stopped first.
    const std::string second = "[Interface]\nAddress = 10.8.0.3/32\n";
    // Clears the call log so that only the second connect's calls are examined.
    machine->clearCalls();
    ASSERT_TRUE(Connect(port, second, &err)) << err.message;
    EXPECT_EQ(machine->elevations(), 1);
    EXPECT_EQ(machine->fileContent(FakeMachine::kConfigPath), second);
    const auto calls = machine->calls();
    // The second connect stopped the running tunnel before writing the new config.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "stopService"), calls.end());
}

TEST_F(TunnelControl, anotherUserGetsOnePromptAndTakesOverTheRights)
{
    machine->installServiceFor(kUser);
    FakeServicePort other(machine, kOtherUser);

    ASSERT_TRUE(Connect(other, kConfig, &err)) << err.message;
    // Installed for one user, the service still prompts a different user once, because the rights
    // name only the installing user.
    EXPECT_EQ(machine->elevations(), 1);
    EXPECT_EQ(machine->service()->grantedSid, kOtherUser);
    EXPECT_EQ(machine->elevationArguments().at(1), kOtherUser);

    // The folder and service now name only the last installing user.
    ASSERT_TRUE(Disconnect(other, &err));
    ASSERT_TRUE(Connect(port, kConfig, &err)) << err.message;
    // The first user lost the rights and needs a second prompt.
    EXPECT_EQ(machine->elevations(), 2);
}

TEST_F(TunnelControl, aDeclinedPromptChangesNothing)
{
    // The prompt is refused with the cancel code.
    machine->setElevation({Elevation::Kind::refuse, win_error::kCancelled, 0});

    EXPECT_FALSE(Connect(port, kConfig, &err));
    EXPECT_EQ(err.code, "elevation_declined");
    EXPECT_EQ(err.message, "Could not launch the elevated tunnel installer (error 1223)");
    // Nothing is created when the prompt is refused: no service, no data folder and no config.
    EXPECT_FALSE(machine->serviceExists());
    EXPECT_FALSE(machine->directoryExists(FakeMachine::kDataFolder));
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));
    EXPECT_EQ(machine->elevations(), 1);
}

TEST_F(TunnelControl, helperFailuresReachTheAppAsInstallFailed)
{
    struct Case
    {
        const char *name;
        std::function<void(FakeMachine &, FakeServicePort &)> arrange;
        std::string code;
        std::string message;
    };
    // The first two cases show helper exit codes, which match the installExitCodes table, reported
    // inside install_failed. Launch failures other than a cancel give the launch message, and a
    // missing identity or path fails before any prompt.
    const std::vector<Case> cases = {
        {"folder rights not applied", [](FakeMachine &m, FakeServicePort &) { m.failAlways(Op::folderDacl, 5); },
         "install_failed", "Tunnel service install failed (helper exit code 13)"},
        {"SID type rejected", [](FakeMachine &m, FakeServicePort &) { m.failAlways(Op::setSidType, 124); },
         "install_failed", "Tunnel service install failed (helper exit code 18)"},
        {"launch refused", [](FakeMachine &m, FakeServicePort &) { m.setElevation({Elevation::Kind::refuse, 1155, 0}); },
         "install_failed", "Could not launch the elevated tunnel installer (error 1155)"},
        {"no process to wait for", [](FakeMachine &m, FakeServicePort &) { m.setElevation({Elevation::Kind::noProcess, 0, 0}); },
         "install_failed", "Tunnel service install failed (helper exit code 1)"},
        {"helper still running after 120 s", [](FakeMachine &m, FakeServicePort &) { m.setElevation({Elevation::Kind::hang, 0, 0}); },
         "install_failed", "Tunnel service install failed (helper exit code 259)"},
        {"no user SID", [](FakeMachine &, FakeServicePort &p) { p.setUserSid(""); },
         "install_failed", "Could not resolve the current user or executable path"},
        {"no executable path", [](FakeMachine &, FakeServicePort &p) { p.setExecutablePath(""); },
         "install_failed", "Could not resolve the current user or executable path"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::make_shared<FakeMachine>();
        FakeServicePort p(m, kUser);
        c.arrange(*m, p);
        OpError e;
        EXPECT_FALSE(Connect(p, kConfig, &e));
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        // At most one prompt, because some cases fail before the helper is launched.
        EXPECT_LE(m->elevations(), 1);
        EXPECT_FALSE(m->fileExists(FakeMachine::kConfigPath));
        EXPECT_EQ(m->openHandles(), 0);
    }
}

TEST_F(TunnelControl, aPreviousTunnelThatWillNotStopKeepsTheNewConfigUnwritten)
{
    installedAndRunning();
    // The running service never acts on a stop, so the stop wait runs out.
    machine->setBehaviour({.ignoresStop = true});
    const uint64_t start = machine->now();

    EXPECT_FALSE(Connect(port, kConfig, &err));
    EXPECT_EQ(err.code, "stop_failed");
    EXPECT_EQ(err.message, "Timed out stopping the previous tunnel");
    // The old config stays, because the new one is written only after the previous tunnel has
    // stopped.
    EXPECT_EQ(machine->fileContent(FakeMachine::kConfigPath), "old");
    const uint64_t waited = machine->now() - start;
    EXPECT_GE(waited, 10000u);
    // The wait lasts at least 10000 on the fake clock and overshoots by less than one poll
    // interval.
    EXPECT_LT(waited, 10000u + kPollIntervalMs);
}

TEST_F(TunnelControl, aTunnelThatDoesNotComeUpLeavesNoConfigBehind)
{
    // Whether the service dies while starting or never leaves start-pending, the same
    // tunnel_failed error is reported and the config is removed.
    const std::vector<std::pair<const char *, ServiceBehaviour>> cases = {
        {"exits during start-up", {.startDelayMs = 3000, .exitsDuringStartup = true}},
        {"stays start pending past 15 s", {.staysStartPending = true}},
    };
    for (const auto &[name, behaviour] : cases) {
        SCOPED_TRACE(name);
        auto m = std::make_shared<FakeMachine>();
        FakeServicePort p(m, kUser);
        m->installServiceFor(kUser);
        m->setBehaviour(behaviour);
        OpError e;
        EXPECT_FALSE(Connect(p, kConfig, &e));
        EXPECT_EQ(e.code, "tunnel_failed");
        EXPECT_EQ(e.message, "Tunnel service exited during startup (see %ProgramData%\\RaraDAD\\log.bin)");
        EXPECT_FALSE(m->fileExists(FakeMachine::kConfigPath));
        EXPECT_EQ(m->elevations(), 0);
    }
}

TEST_F(TunnelControl, startWaitCountsAStateReachedRightAtTheDeadline)
{
    machine->installServiceFor(kUser);
    // A service that comes up exactly at the start-wait limit still counts as started, so the
    // deadline is inclusive.
    machine->setBehaviour({.startDelayMs = kStartWaitMs});
    EXPECT_TRUE(Connect(port, kConfig, &err)) << err.message;
}

TEST_F(TunnelControl, startRefusals)
{
    // Refused for lack of rights: one install, then the refusal after it stands.
    machine->installServiceFor(kUser);
    // Access denied on start prompts one install and retries. When the retry is refused too, that
    // refusal is reported.
    machine->failAlways(Op::startService, win_error::kAccessDenied);
    EXPECT_FALSE(Connect(port, kConfig, &err));
    EXPECT_EQ(err.code, "start_failed");
    EXPECT_EQ(err.message, "Could not start the tunnel service (error 5)");
    EXPECT_EQ(machine->elevations(), 1);
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));

    // Any other refusal: no install at all.
    machine->failAlways(Op::startService, win_error::kServiceDisabled);
    EXPECT_FALSE(Connect(port, kConfig, &err));
    EXPECT_EQ(err.message, "Could not start the tunnel service (error 1058)");
    EXPECT_EQ(machine->elevations(), 1);

    // Denied once, allowed after the install.
    machine->clearFailure(Op::startService);
    // Denied only once: the install runs, the retry starts the service, and the total reaches two
    // prompts.
    machine->failOnce(Op::startService, win_error::kAccessDenied);
    EXPECT_TRUE(Connect(port, kConfig, &err)) << err.message;
    EXPECT_EQ(machine->elevations(), 2);
}

TEST_F(TunnelControl, configWriteFailures)
{
    // The service exists but the folder is gone: the install recreates it and the retry writes.
    machine->installServiceFor(kUser);
    // The service exists but its data folder is missing. The config write fails, the install
    // recreates the folder and the retry succeeds.
    machine->removeDirectory(FakeMachine::kDataFolder);
    EXPECT_TRUE(Connect(port, kConfig, &err)) << err.message;
    EXPECT_EQ(machine->elevations(), 1);
    EXPECT_TRUE(machine->directoryExists(FakeMachine::kDataFolder));

    struct Case
    {
        const char *name;
        std::function<void(FakeMachine &)> arrange;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"create refused", [](FakeMachine &m) { m.failAlways(Op::createFile, 32); },
         "Could not write the tunnel config (error 32)"},
        {"write fails", [](FakeMachine &m) { m.failAlways(Op::writeFile, 112); },
         "Short write while saving the tunnel config"},
        {"data folder unresolvable",
         [](FakeMachine &m) {
             // Without the exit-code override the helper would fail on the unresolvable folder, as
             // installExitCodes shows. Forcing 0 lets the write error of the retry surface.
             m.setDataFolderResolvable(false);
             m.setElevation({Elevation::Kind::exitCode, 0, 0});
         },
         "Could not resolve %ProgramData%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::make_shared<FakeMachine>();
        FakeServicePort p(m, kUser);
        m->installServiceFor(kUser);
        c.arrange(*m);
        OpError e;
        EXPECT_FALSE(Connect(p, kConfig, &e));
        EXPECT_EQ(e.code, "config_write_failed");
        EXPECT_EQ(e.message, c.message);
        // Every write failure costs exactly one install. The retry's error is reported and no
        // partial file is left.
        EXPECT_EQ(m->elevations(), 1) << "one install, then the write error of the retry stands";
        EXPECT_FALSE(m->fileExists(FakeMachine::kConfigPath));
        EXPECT_EQ(m->openHandles(), 0);
    }
}

TEST_F(TunnelControl, writeConfigStoresExactlyWhatItGetsAndRemovesAShortFile)
{
    machine->installServiceFor(kUser);
    // Arbitrary bytes, including a non-ASCII prefix and mixed line endings, must come back
    // unchanged.
    const std::string bytes = std::string("\xEF\xBB\xBF", 3) + "A\r\nB\n\xC3\xA9";
    ASSERT_TRUE(WriteConfig(port, bytes, &err));
    EXPECT_EQ(machine->fileContent(FakeMachine::kConfigPath), bytes);

    // A short write fails the call and removes the partly written file.
    machine->setShortWrite(1);
    EXPECT_FALSE(WriteConfig(port, kConfig, &err));
    EXPECT_EQ(err.message, "Short write while saving the tunnel config");
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));
}

TEST_F(TunnelControl, serviceManagerAndServiceOpenFailures)
{
    machine->failAlways(Op::openManager, 1115);
    EXPECT_FALSE(Connect(port, kConfig, &err));
    EXPECT_EQ(err.code, "scm_unavailable");
    EXPECT_EQ(err.message, "Could not reach the service manager (error 1115)");
    OpError disconnectErr;
    // Disconnect reports the same scm_unavailable code when the manager cannot be reached.
    EXPECT_FALSE(Disconnect(port, &disconnectErr));
    EXPECT_EQ(disconnectErr.code, "scm_unavailable");
    machine->clearFailure(Op::openManager);

    // Not a missing service or a rights problem: no install.
    machine->failAlways(Op::openService, win_error::kServiceMarkedForDelete);
    EXPECT_FALSE(Connect(port, kConfig, &err));
    EXPECT_EQ(err.code, "service_unavailable");
    EXPECT_EQ(err.message, "Could not open the tunnel service (error 1072)");
    EXPECT_EQ(machine->elevations(), 0);
    machine->clearFailure(Op::openService);

    // The helper says it installed, yet the service is still missing: one prompt only.
    machine->setElevation({Elevation::Kind::exitCode, 0, 0});
    EXPECT_FALSE(Connect(port, kConfig, &err));
    EXPECT_EQ(err.message, "Could not open the tunnel service (error 1060)");
    EXPECT_EQ(machine->elevations(), 1);
}

TEST_F(TunnelControl, disconnect)
{
    // No service: success, and a stale config goes.
    machine->putFile(FakeMachine::kConfigPath, "stale");
    EXPECT_TRUE(Disconnect(port, &err));
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));

    // Running: stopped, config removed.
    installedAndRunning();
    EXPECT_TRUE(Disconnect(port, &err));
    EXPECT_EQ(machine->serviceState(), ServiceState::stopped);
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));
    // Disconnect stops the tunnel but leaves the service installed for the next connect.
    EXPECT_TRUE(machine->serviceExists()) << "the service stays installed";

    // Already stopped: no stop control at all.
    machine->putFile(FakeMachine::kConfigPath, "stale");
    machine->clearCalls();
    EXPECT_TRUE(Disconnect(port, &err));
    const auto calls = machine->calls();
    // An already stopped service gets no stop control, yet the config still goes.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "stopService"), calls.end());
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));
}

TEST_F(TunnelControl, disconnectOfAServiceThatIgnoresTheStopStillSucceedsAfterTenSeconds)
{
    installedAndRunning();
    machine->setBehaviour({.ignoresStop = true});
    const uint64_t start = machine->now();
    // Unlike Connect, Disconnect treats the stop timeout as success after the wait and removes the
    // config.
    EXPECT_TRUE(Disconnect(port, &err));
    EXPECT_GE(machine->now() - start, 10000u);
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));
}

TEST_F(TunnelControl, disconnectStopRefusals)
{
    installedAndRunning();
    // A not-active refusal is treated as already stopped.
    machine->failOnce(Op::stopService, win_error::kServiceNotActive);
    EXPECT_TRUE(Disconnect(port, &err)) << "not active counts as stopping";
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));

    installedAndRunning();
    // Any other stop refusal fails the call and keeps the config in place.
    machine->failOnce(Op::stopService, win_error::kServiceCannotAcceptControl);
    EXPECT_FALSE(Disconnect(port, &err));
    EXPECT_EQ(err.code, "stop_failed");
    EXPECT_EQ(err.message, "Could not stop the tunnel service (error 1061)");
    EXPECT_EQ(machine->fileContent(FakeMachine::kConfigPath), "old") << "the config stays when the stop is refused";

    // The service cannot be opened for another reason: the config goes, the error stands.
    machine->failOnce(Op::openService, win_error::kAccessDenied);
    EXPECT_FALSE(Disconnect(port, &err));
    EXPECT_EQ(err.code, "service_unavailable");
    EXPECT_EQ(err.message, "Could not open the tunnel service (error 5)");
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));
}

TEST_F(TunnelControl, queryStageMapsEveryState)
{
    EXPECT_EQ(QueryStage(port), "disconnected") << "no service";
    machine->installServiceFor(kUser);
    // Only stopped, start-pending, stop-pending and running have their own stages. Every other
    // state reads as disconnected.
    const std::vector<std::pair<ServiceState, std::string>> cases = {
        {ServiceState::stopped, "disconnected"},      {ServiceState::startPending, "connecting"},
        {ServiceState::stopPending, "disconnecting"}, {ServiceState::running, "connected"},
        {ServiceState::continuePending, "disconnected"}, {ServiceState::pausePending, "disconnected"},
        {ServiceState::paused, "disconnected"},
    };
    for (const auto &[state, stage] : cases) {
        machine->setServiceState(state);
        EXPECT_EQ(QueryStage(port), stage) << static_cast<int>(state);
    }
    // A different user may still read the state.
    FakeServicePort other(machine, kOtherUser);
    EXPECT_EQ(QueryStage(other), "disconnected");
    machine->setServiceState(ServiceState::running);
    EXPECT_EQ(QueryStage(other), "connected");

    // A failed query or a refused manager falls back to disconnected instead of an error.
    machine->failOnce(Op::queryState, 6);
    EXPECT_EQ(QueryStage(port), "disconnected");
    machine->failOnce(Op::openManager, win_error::kAccessDenied);
    EXPECT_EQ(QueryStage(port), "disconnected");
}

TEST_F(TunnelControl, installExitCodes)
{
    struct Case
    {
        const char *name;
        std::string sid;
        std::function<void(FakeMachine &, FakeServicePort &)> arrange;
        int exitCode;
    };
    // Each case's arrange step prepares a fresh machine and helper port before one InstallService
    // call.
    const auto none = [](FakeMachine &, FakeServicePort &) {};
    const auto installed = [](FakeMachine &m, FakeServicePort &) { m.installServiceFor(kOtherUser); };
    // Builds an arrange step that makes the given operation always fail with the given code.
    const auto fail = [](Op op, uint32_t e) { return [op, e](FakeMachine &m, FakeServicePort &) { m.failAlways(op, e); }; };
    const std::vector<Case> cases = {
        {"empty SID", "", none, 10},
        {"folder unresolvable", kUser, [](FakeMachine &m, FakeServicePort &) { m.setDataFolderResolvable(false); }, 11},
        {"no executable path", kUser, [](FakeMachine &, FakeServicePort &p) { p.setExecutablePath(""); }, 11},
        {"folder not created", kUser, fail(Op::createDirectory, 5), 12},
        {"folder already there", kUser, [](FakeMachine &, FakeServicePort &p) { p.createDirectory(FakeMachine::kDataFolder); }, 0},
        {"folder descriptor", kUser, fail(Op::folderDescriptor, 1336), 13},
        {"folder DACL", kUser, fail(Op::folderDacl, 5), 13},
        {"protected copy", kUser, fail(Op::protectedCopy, 5), 21},
        {"service manager", kUser, fail(Op::openManager, 5), 14},
        {"create", kUser, fail(Op::createService, 1078), 15},
        {"existing not opened", kUser,
         [](FakeMachine &m, FakeServicePort &) {
             m.installServiceFor(kOtherUser);
             m.failAlways(Op::openService, 5);
         },
         16},
        {"existing not reconfigured", kUser,
         [](FakeMachine &m, FakeServicePort &) {
             m.installServiceFor(kOtherUser);
             m.failAlways(Op::changeServiceConfig, 5);
         },
         17},
        {"SID type (what Wine does)", kUser, fail(Op::setSidType, win_error::kInvalidLevel), 18},
        {"description is best effort", kUser, fail(Op::setDescription, 5), 0},
        {"service descriptor", kUser, fail(Op::serviceDescriptor, 1336), 19},
        {"service DACL", kUser, fail(Op::serviceDacl, 5), 20},
        {"existing service is updated", kUser, installed, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::make_shared<FakeMachine>();
        // The helper-side port is built with the extra true flag and a different identity from the
        // users.
        FakeServicePort admin(m, "S-1-5-32-544", true);
        c.arrange(*m, admin);
        EXPECT_EQ(InstallService(admin, c.sid), c.exitCode);
        EXPECT_EQ(m->openHandles(), 0);
    }
}

TEST_F(TunnelControl, installWithAnInvalidSidTouchesNothing)
{
    FakeServicePort admin(machine, "S-1-5-32-544", true);
    // Rejects empty, truncated and malformed identities, including ones with spaces, semicolons or
    // parentheses, with code 10.
    for (const std::string sid : {"", "not-a-sid", "S-1-", "S-1-5-x", "S-1-5-21-", "S-1-5-21 ; rd /s", "S-1-5-21-1)(A;;FA;;;WD"}) {
        machine->clearCalls();
        EXPECT_EQ(InstallService(admin, sid), 10) << sid;
        // The check happens before any call is recorded on the machine.
        EXPECT_TRUE(machine->calls().empty()) << sid;
    }
    EXPECT_FALSE(machine->directoryExists(FakeMachine::kDataFolder));
}

TEST_F(TunnelControl, installingTwiceUpdatesTheServiceAndResetsTheRights)
{
    FakeServicePort admin(machine, "S-1-5-32-544", true);
    ASSERT_EQ(InstallService(admin, kUser), 0);
    machine->clearCalls();
    // A second install reconfigures the existing service rather than creating a new one.
    ASSERT_EQ(InstallService(admin, kOtherUser), 0);

    const auto calls = machine->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "changeServiceConfig"), calls.end());
    const auto service = machine->service();
    // The service grant and the folder grant both move to the new user, and the registered program
    // path stays the same.
    EXPECT_EQ(service->grantedSid, kOtherUser);
    EXPECT_EQ(service->config.binaryPath,
              "\"C:\\Program Files\\Orvo VPN\\orvo_vpn.exe\" /service \"C:\\ProgramData\\RaraDAD\\RaraDAD.conf\"");
    EXPECT_EQ(machine->folderGrant(FakeMachine::kDataFolder),
              "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301BF;;;" + kOtherUser + ")");
}

TEST_F(TunnelControl, uninstall)
{
    FakeServicePort admin(machine, "S-1-5-32-544", true);
    machine->putFile(FakeMachine::kConfigPath, "stale");
    // With no service, uninstall returns 0 and still removes a leftover config.
    EXPECT_EQ(UninstallService(admin), 0) << "no service";
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));

    installedAndRunning();
    ASSERT_FALSE(machine->protectedCopyOf().empty());
    EXPECT_EQ(UninstallService(admin), 0);
    EXPECT_FALSE(machine->serviceExists());
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));
    EXPECT_TRUE(machine->protectedCopyOf().empty()) << "the protected copy of the program goes with the service";
    // The service, config and protected copy are removed, but the data folder is kept.
    EXPECT_TRUE(machine->directoryExists(FakeMachine::kDataFolder)) << "the data folder stays";

    // A service that ignores the stop is removed after the wait.
    installedAndRunning();
    machine->setBehaviour({.ignoresStop = true});
    const uint64_t start = machine->now();
    // A stop that is ignored delays the removal by the stop wait but does not fail it.
    EXPECT_EQ(UninstallService(admin), 0);
    EXPECT_GE(machine->now() - start, 10000u);

    // A failing manager, open, delete or protected-copy removal maps to codes 30, 31, 32 and 32.
    const std::vector<std::tuple<const char *, Op, int>> failures = {
        {"service manager", Op::openManager, 30},
        {"open", Op::openService, 31},
        {"delete", Op::deleteService, 32},
        {"protected copy left", Op::removeProtectedCopy, 32},
    };
    for (const auto &[name, op, code] : failures) {
        SCOPED_TRACE(name);
        auto m = std::make_shared<FakeMachine>();
        FakeServicePort a(m, "S-1-5-32-544", true);
        m->installServiceFor(kUser);
        m->failAlways(op, win_error::kAccessDenied);
        EXPECT_EQ(UninstallService(a), code);
        EXPECT_EQ(m->openHandles(), 0);
    }
    // Without elevation the user may not delete the service.
    auto m = std::make_shared<FakeMachine>();
    m->installServiceFor(kUser);
    FakeServicePort user(m, kUser);
    EXPECT_EQ(UninstallService(user), 31);
}

TEST_F(TunnelControl, runService)
{
    // The port the service runs under uses the protected program path.
    FakeServicePort service(machine, "S-1-5-18", true, FakeMachine::kProtectedExe);
    // An empty argument selects the default config path. An explicit path is passed to the tunnel
    // entry unchanged.
    EXPECT_EQ(RunService(service, ""), 0);
    EXPECT_EQ(machine->tunnelEntryPath(), FakeMachine::kConfigPath) << "no argument: the default config";
    EXPECT_EQ(RunService(service, "D:\\other.conf"), 0);
    EXPECT_EQ(machine->tunnelEntryPath(), "D:\\other.conf");
    EXPECT_EQ(machine->tunnelEntryCalls(), 2u);

    struct Case
    {
        const char *name;
        std::function<void(FakeMachine &, FakeServicePort &)> arrange;
        int exitCode;
    };
    // Path problems return 1. A missing library, a missing export and an entry that reports
    // failure return 2, 3 and 4.
    const std::vector<Case> cases = {
        {"no executable path", [](FakeMachine &, FakeServicePort &p) { p.setExecutablePath(""); }, 1},
        {"no backslash in the path", [](FakeMachine &, FakeServicePort &p) { p.setExecutablePath("orvo_vpn.exe"); }, 1},
        {"no config path", [](FakeMachine &m, FakeServicePort &) { m.setDataFolderResolvable(false); }, 1},
        {"tunnel.dll missing", [](FakeMachine &m, FakeServicePort &) { m.setLibraryPresent(false); }, 2},
        {"export missing", [](FakeMachine &m, FakeServicePort &) { m.setLibraryPresent(true, false); }, 3},
        {"entry returns zero", [](FakeMachine &m, FakeServicePort &) { m.setLibraryPresent(true, true, false); }, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::make_shared<FakeMachine>();
        FakeServicePort p(m, "S-1-5-18", true, FakeMachine::kProtectedExe);
        c.arrange(*m, p);
        EXPECT_EQ(RunService(p, ""), c.exitCode);
        EXPECT_EQ(m->openHandles(), 0);
    }
}

TEST(TunnelControlMessages, formatOpMessageAppendsTheUnsignedNumber)
{
    EXPECT_EQ(FormatOpMessage("Could not reach the service manager", 0), "Could not reach the service manager (error 0)");
    // The number is printed unsigned, so the largest 32-bit code shows in full rather than as a
    // negative.
    EXPECT_EQ(FormatOpMessage("x", 0xFFFFFFFFu), "x (error 4294967295)");
}

TEST(TunnelControlStubPort, reportsTheServiceManagerUnreachable)
{
    // The stub port answers as if the service manager is always unreachable. It gives the same
    // error for connect and disconnect, 10 and 30 from the helper-side calls, and disconnected for
    // the stage.
    StubServicePort stub;
    OpError err;
    EXPECT_FALSE(Connect(stub, kConfig, &err));
    EXPECT_EQ(err.code, "scm_unavailable");
    EXPECT_EQ(err.message, "Could not reach the service manager (error 50)");
    err = {};
    EXPECT_FALSE(Disconnect(stub, &err));
    EXPECT_EQ(err.code, "scm_unavailable");
    EXPECT_EQ(QueryStage(stub), "disconnected");
    EXPECT_EQ(InstallService(stub, "not a uid"), 10);
    EXPECT_EQ(UninstallService(stub), 30);
}
