// The tunnel service for real under Wine: install, update, connect, disconnect and uninstall through the
// real service manager, with orvo_vpn.exe as the service program and the test tunnel library.
//
// What Wine does differently from Windows, asserted as it is: it rejects the service SID type (error 124),
// so a real install stops at exit code 18 after the service was created and configured, before its DACL is
// set; it stores no ACLs and runs everything elevated, so the rights the install grants cannot be observed.

#include "wine_support.h"

#include "runner/tunnel_control/tunnel_control.h"
#include "runner/tunnel_control/win32/win32_service_port.h"

#include <gtest/gtest.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

using namespace wine_test;
using tunnel_control::OpError;

namespace {

constexpr char kConfig[] = "[Interface]\nPrivateKey = aGVsbG8=\nAddress = 10.8.0.2/32\n\n[Peer]\nEndpoint = 127.0.0.1:51820\n";
constexpr char kRejectedConfig[] = "[Interface]\n# orvo-test: reject\n";

// The real port, except that the elevated helper it starts is the build's orvo_vpn.exe rather than this
// test program.
class PortStartingOrvo : public tunnel_control::Win32ServicePort
{
public:
    PortStartingOrvo() : Win32ServicePort(Options{true}) {}
    std::string executablePath() override
    {
        const std::wstring path = OrvoExecutable();
        return std::string(path.begin(), path.end());
    }
};

std::wstring ExpectedBinaryPath()
{
    return L"\"" + ProtectedFolder() + L"\\orvo_vpn.exe\" /service \"" + ConfigFile() + L"\"";
}

DWORD ServiceState()
{
    DWORD state = 0;
    if (SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)) {
        if (SC_HANDLE service = OpenServiceW(manager, L"WireGuardTunnel$RaraDAD", SERVICE_QUERY_STATUS)) {
            SERVICE_STATUS status{};
            if (QueryServiceStatus(service, &status)) state = status.dwCurrentState;
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
    }
    return state;
}

uint32_t Install()
{
    return RunProgram(OrvoExecutable(), {L"/tunnel-install", CurrentUserSid()}).exitCode;
}

class WineService : public ::testing::Test
{
protected:
    void SetUp() override { RemoveTunnelService(); }
    void TearDown() override { RemoveTunnelService(); }

    tunnel_control::Win32ServicePort port{tunnel_control::Win32ServicePort::Options{true}};
};

TEST_F(WineService, InstallRegistersTheProtectedCopyAndInstallingAgainUpdatesIt)
{
    ASSERT_FALSE(CurrentUserSid().empty());
    EXPECT_EQ(Install(), 18u) << "Wine rejects the service SID type";

    auto service = QueryTunnelService();
    ASSERT_TRUE(service.has_value());
    EXPECT_EQ(service->binaryPath, ExpectedBinaryPath());
    EXPECT_EQ(service->displayName, L"Orvo VPN Tunnel");
    EXPECT_EQ(service->startType, static_cast<DWORD>(SERVICE_DEMAND_START));
    EXPECT_EQ(service->serviceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(service->dependencies, (std::vector<std::wstring>{L"Nsi", L"TcpIp"}));
    // The service runs the copy, not the program in the user's folder.
    EXPECT_TRUE(FileExists(ProtectedFolder() + L"\\orvo_vpn.exe"));
    EXPECT_TRUE(FileExists(ProtectedFolder() + L"\\tunnel.dll"));
    EXPECT_TRUE(FileExists(KnownFolder(FOLDERID_ProgramData) + L"\\RaraDAD"));

    // Someone changed the service; a second install puts it back instead of failing on "exists".
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_TRUE(manager);
    SC_HANDLE handle = OpenServiceW(manager, L"WireGuardTunnel$RaraDAD", SERVICE_ALL_ACCESS);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(ChangeServiceConfigW(handle, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                                     L"C:\\elsewhere\\other.exe", nullptr, nullptr, nullptr, nullptr, nullptr,
                                     L"Changed"));
    CloseServiceHandle(handle);
    CloseServiceHandle(manager);

    EXPECT_EQ(Install(), 18u);
    service = QueryTunnelService();
    ASSERT_TRUE(service.has_value());
    EXPECT_EQ(service->binaryPath, ExpectedBinaryPath());
    EXPECT_EQ(service->displayName, L"Orvo VPN Tunnel");
    EXPECT_EQ(service->startType, static_cast<DWORD>(SERVICE_DEMAND_START));
}

TEST_F(WineService, WineRejectsTheServiceSidType)
{
    ASSERT_EQ(Install(), 18u);
    auto manager = port.openManager(tunnel_control::ManagerAccess::all);
    ASSERT_TRUE(manager);
    auto service = port.openService(*manager.handle, tunnel_control::kServiceName, tunnel_control::kServiceAll);
    ASSERT_TRUE(service);
    EXPECT_EQ(port.setServiceSidTypeUnrestricted(*service.handle), 124u);
    // Wine does accept a service DACL (it does not enforce it).
    const auto security = port.setServiceSecurity(
        *service.handle, {std::string(tunnel_control::kServiceSddlPrefix) + port.currentUserSid() + ")", {}});
    EXPECT_TRUE(security.ok()) << security.error;
    const auto bad = port.setServiceSecurity(*service.handle, {"D:(not sddl", {}});
    EXPECT_EQ(bad.failure, tunnel_control::SecurityResult::Failure::descriptor);
}

TEST_F(WineService, ConnectRunsTheTunnelAndDisconnectStopsIt)
{
    ASSERT_EQ(Install(), 18u);
    EXPECT_EQ(tunnel_control::QueryStage(port), "disconnected");

    OpError error;
    ASSERT_TRUE(tunnel_control::Connect(port, kConfig, &error)) << error.code << ": " << error.message;
    EXPECT_EQ(ReadFile(ConfigFile()), kConfig) << "stored byte for byte";
    EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(tunnel_control::QueryStage(port), "connected");

    // A second connect stops the running tunnel first and starts it with the new config.
    const std::string next = std::string(kConfig) + "PersistentKeepalive = 25\n";
    ASSERT_TRUE(tunnel_control::Connect(port, next, &error)) << error.code << ": " << error.message;
    EXPECT_EQ(ReadFile(ConfigFile()), next);
    EXPECT_EQ(tunnel_control::QueryStage(port), "connected");

    ASSERT_TRUE(tunnel_control::Disconnect(port, &error)) << error.code << ": " << error.message;
    EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_FALSE(FileExists(ConfigFile()));
    EXPECT_EQ(tunnel_control::QueryStage(port), "disconnected");

    // Disconnecting a stopped tunnel is fine too.
    EXPECT_TRUE(tunnel_control::Disconnect(port, &error));
}

TEST_F(WineService, InstallWhileTheTunnelRunsReplacesTheCopyInUse)
{
    // Another user's first connect installs again while the service runs the protected copy.
    ASSERT_EQ(Install(), 18u);
    OpError error;
    ASSERT_TRUE(tunnel_control::Connect(port, kConfig, &error)) << error.code << ": " << error.message;
    EXPECT_EQ(Install(), 18u) << "not 21: the running copy is moved aside, not a reason to fail";
    EXPECT_EQ(Install(), 18u) << "also while a copy moved aside earlier still runs";
    EXPECT_TRUE(FileExists(ProtectedFolder() + L"\\orvo_vpn.exe"));
    EXPECT_FALSE(FileExists(ProtectedFolder() + L"\\orvo_vpn.exe.new"));
    ASSERT_TRUE(tunnel_control::Disconnect(port, &error));
    // The next start runs the new copy.
    ASSERT_TRUE(tunnel_control::Connect(port, kConfig, &error)) << error.code << ": " << error.message;
    EXPECT_EQ(tunnel_control::QueryStage(port), "connected");
}

TEST_F(WineService, ARejectedConfigEndsInTunnelFailedAndIsRemoved)
{
    ASSERT_EQ(Install(), 18u);
    OpError error;
    EXPECT_FALSE(tunnel_control::Connect(port, kRejectedConfig, &error));
    EXPECT_EQ(error.code, "tunnel_failed");
    EXPECT_EQ(error.message, "Tunnel service exited during startup (see %ProgramData%\\RaraDAD\\log.bin)");
    EXPECT_FALSE(FileExists(ConfigFile()));
    EXPECT_EQ(tunnel_control::QueryStage(port), "disconnected");
}

TEST_F(WineService, ConnectWithoutServiceStartsTheElevatedInstaller)
{
    // The helper really runs (ShellExecuteEx "runas"), installs, and under Wine ends with 18; the
    // connect reports that and does not try a second time.
    PortStartingOrvo starting;
    OpError error;
    EXPECT_FALSE(tunnel_control::Connect(starting, kConfig, &error));
    EXPECT_EQ(error.code, "install_failed");
    EXPECT_EQ(error.message, "Tunnel service install failed (helper exit code 18)");
    EXPECT_TRUE(QueryTunnelService().has_value()) << "the helper created the service";
}

TEST_F(WineService, ElevatedLaunchOfAMissingProgramIsAnError)
{
    const auto launch = port.launchElevatedAndWait("C:\\does\\not\\exist.exe", {"/tunnel-install", "S-1-5-18"}, 5000);
    EXPECT_NE(launch.launchError, 0u);
    EXPECT_FALSE(launch.waited);
}

TEST_F(WineService, UninstallRemovesTheServiceTheConfigAndTheProtectedCopy)
{
    ASSERT_EQ(Install(), 18u);
    ASSERT_TRUE(FileExists(ProtectedFolder() + L"\\orvo_vpn.exe"));
    OpError error;
    ASSERT_TRUE(tunnel_control::Connect(port, kConfig, &error)) << error.code << ": " << error.message;

    EXPECT_EQ(RunProgram(OrvoExecutable(), {L"/tunnel-uninstall"}).exitCode, 0u);
    EXPECT_FALSE(QueryTunnelService().has_value());
    EXPECT_FALSE(FileExists(ConfigFile()));
    EXPECT_FALSE(FileExists(ProtectedFolder() + L"\\orvo_vpn.exe"));
    EXPECT_FALSE(FileExists(ProtectedFolder() + L"\\tunnel.dll"));
    EXPECT_FALSE(FileExists(ProtectedFolder())) << "the folder the install made goes too";
    EXPECT_TRUE(FileExists(KnownFolder(FOLDERID_ProgramData) + L"\\RaraDAD")) << "the data folder stays";
    EXPECT_EQ(RunProgram(OrvoExecutable(), {L"/tunnel-uninstall"}).exitCode, 0u);
}

TEST_F(WineService, WithoutServiceStageIsDisconnectedAndDisconnectRemovesAStaleConfig)
{
    EXPECT_EQ(tunnel_control::QueryStage(port), "disconnected");
    const std::wstring folder = KnownFolder(FOLDERID_ProgramData) + L"\\RaraDAD";
    CreateDirectoryW(folder.c_str(), nullptr);
    OpError error;
    ASSERT_TRUE(tunnel_control::WriteConfig(port, "stale", &error)) << error.message;
    ASSERT_TRUE(FileExists(ConfigFile()));
    EXPECT_TRUE(tunnel_control::Disconnect(port, &error));
    EXPECT_FALSE(FileExists(ConfigFile()));
}

TEST_F(WineService, OnlyTheSidFormOfOneUserIsValid)
{
    // The port that ships, not a stand-in: SDDL aliases convert to SIDs as well.
    struct Case
    {
        const char *sid;
        bool valid;
    };
    for (const Case &c : {Case{"S-1-5-21-1004336348-1177238915-682003330-1001", true}, Case{"S-1-5-18", true},
                          Case{"WD", false}, Case{"BA", false}, Case{"SY", false}, Case{"AU", false}, Case{"", false},
                          Case{"S-1-5-21-x", false}, Case{"s-1-5-18", false}, Case{"S-1-5-18 ", false}}) {
        EXPECT_EQ(port.isValidSid(c.sid), c.valid) << c.sid;
    }
    EXPECT_EQ(tunnel_control::InstallService(port, "WD"), tunnel_control::exit_code::kInstallBadSid);
    EXPECT_FALSE(QueryTunnelService().has_value());
}

TEST_F(WineService, InstallRefusesATunnelLibraryThatIsNoImage)
{
    const std::wstring folder = MakeTempFolder(L"orvo-badlib-");
    ASSERT_TRUE(CopyInto(OrvoExecutable(), folder, L"orvo_vpn.exe"));
    const std::wstring library = folder + L"\\tunnel.dll";
    HANDLE file = CreateFileW(library.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "MZ not really a library", 23, &written, nullptr);
    CloseHandle(file);

    EXPECT_EQ(RunProgram(folder + L"\\orvo_vpn.exe", {L"/tunnel-install", CurrentUserSid()}).exitCode,
              static_cast<uint32_t>(tunnel_control::exit_code::kInstallProtectedCopy));
    EXPECT_FALSE(QueryTunnelService().has_value());
    for (const wchar_t *name : {L"\\orvo_vpn.exe", L"\\tunnel.dll"})
        DeleteFileW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
}

// A mount point (junction) at `link` that leads to `target`; false where the system cannot make one.
bool MakeJunction(const std::wstring &link, const std::wstring &target)
{
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const std::wstring substitute = L"\\??\\" + target;
    const size_t substituteBytes = substitute.size() * sizeof(wchar_t);
    std::vector<BYTE> buffer(8 + 8 + substituteBytes + 2 * sizeof(wchar_t), 0);
    auto put16 = [&](size_t at, size_t value) {
        buffer[at] = static_cast<BYTE>(value & 0xFF);
        buffer[at + 1] = static_cast<BYTE>(value >> 8);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    memcpy(buffer.data(), &tag, sizeof tag);
    put16(4, buffer.size() - 8);         // data length
    put16(8, 0);                         // substitute name offset
    put16(10, substituteBytes);          // substitute name length
    put16(12, substituteBytes + 2);      // print name offset
    put16(14, 0);                        // print name length
    memcpy(buffer.data() + 16, substitute.data(), substituteBytes);
    DWORD returned = 0;
    const bool ok = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    nullptr, 0, &returned, nullptr) != FALSE;
    CloseHandle(handle);
    if (!ok) RemoveDirectoryW(link.c_str());
    return ok;
}

TEST_F(WineService, ADataFolderPlantedAsAJunctionIsRefused)
{
    const std::wstring dataFolder = KnownFolder(FOLDERID_ProgramData) + L"\\RaraDAD";
    DeleteFileW(ConfigFile().c_str());
    if (!RemoveDirectoryW(dataFolder.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        GTEST_SKIP() << "the data folder is not empty";
    const std::wstring elsewhere = MakeTempFolder(L"orvo-junction-target-");
    if (!MakeJunction(dataFolder, elsewhere)) {
        RemoveDirectoryW(elsewhere.c_str());
        GTEST_SKIP() << "this Wine cannot make a junction (error " << GetLastError() << ")";
    }
    EXPECT_EQ(Install(), static_cast<uint32_t>(tunnel_control::exit_code::kInstallFolderDacl));
    EXPECT_FALSE(QueryTunnelService().has_value());
    RemoveDirectoryW(dataFolder.c_str());
    RemoveDirectoryW(elsewhere.c_str());
}

} // namespace
