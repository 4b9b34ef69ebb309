// The command-line modes of the real orvo_vpn.exe and their exit codes, under Wine.

#include "wine_support.h"

#include <gtest/gtest.h>

using namespace wine_test;

namespace {

struct ModeCase
{
    const char *name;
    std::vector<std::wstring> arguments;
    uint32_t exitCode;
};

class WineModes : public ::testing::Test
{
protected:
    void SetUp() override { RemoveTunnelService(); }
    void TearDown() override { RemoveTunnelService(); }
};

TEST_F(WineModes, ExitCodesOfEachMode)
{
    const ModeCase cases[] = {
        // Only an exact first argument selects a mode; everything else is the desktop application,
        // which this build cannot show.
        {"no arguments", {}, 1},
        {"other letter case", {L"/Service"}, 1},
        {"longer switch", {L"/servicex"}, 1},
        {"unknown switch", {L"--help", L"/service"}, 1},
        {"install without a SID", {L"/tunnel-install"}, 10},
        {"install with an invalid SID", {L"/tunnel-install", L"S-1-not-a-sid"}, 10},
        {"uninstall with no service", {L"/tunnel-uninstall"}, 0},
        {"uninstall ignores extra arguments", {L"/tunnel-uninstall", L"x", L"y"}, 0},
        // Beside the build's orvo_vpn.exe lies the test tunnel library; started outside the service
        // manager, its service entry cannot connect and returns zero.
        {"service outside the service manager", {L"/service"}, 4},
    };
    for (const ModeCase &c : cases) {
        const RunResult result = RunProgram(OrvoExecutable(), c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.output;
    }
}

TEST_F(WineModes, DesktopModeSaysItWasBuiltWithoutTheUi)
{
    const RunResult result = RunProgram(OrvoExecutable(), {L"--some-app-argument"});
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_NE(result.output.find("without the UI"), std::string::npos) << result.output;
}

TEST_F(WineModes, InvalidSidTouchesNothing)
{
    const std::wstring dataFolder = KnownFolder(FOLDERID_ProgramData) + L"\\RaraDAD";
    RemoveDirectoryW(dataFolder.c_str()); // only succeeds when empty, as after an uninstall
    const bool folderBefore = FileExists(dataFolder);
    EXPECT_EQ(RunProgram(OrvoExecutable(), {L"/tunnel-install", L"nobody"}).exitCode, 10u);
    EXPECT_FALSE(QueryTunnelService().has_value());
    EXPECT_EQ(FileExists(dataFolder), folderBefore);
}

TEST_F(WineModes, ServiceModeFindsTheTunnelLibraryBesideTheExecutable)
{
    // A copy without the library: 2. With a library that lacks the entry: 3.
    const std::wstring bare = MakeTempFolder(L"orvo-bare-");
    ASSERT_TRUE(CopyInto(OrvoExecutable(), bare, L"orvo_vpn.exe"));
    EXPECT_EQ(RunProgram(bare + L"\\orvo_vpn.exe", {L"/service", L"C:\\nowhere\\RaraDAD.conf"}).exitCode, 2u);

    const std::wstring noEntry = MakeTempFolder(L"orvo-noentry-");
    ASSERT_TRUE(CopyInto(OrvoExecutable(), noEntry, L"orvo_vpn.exe"));
    ASSERT_TRUE(CopyInto(BuildDir() + L"\\no_entry\\tunnel.dll", noEntry, L"tunnel.dll"));
    EXPECT_EQ(RunProgram(noEntry + L"\\orvo_vpn.exe", {L"/service"}).exitCode, 3u);

    for (const std::wstring &folder : {bare, noEntry}) {
        DeleteFileW((folder + L"\\orvo_vpn.exe").c_str());
        DeleteFileW((folder + L"\\tunnel.dll").c_str());
        RemoveDirectoryW(folder.c_str());
    }
}

} // namespace
