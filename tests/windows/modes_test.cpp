// The command-line modes of the real orvo_vpn.exe and their exit codes, under Wine.

#include "wine_support.h"

#include <gtest/gtest.h>

using namespace wine_test;

namespace {

// One row of the mode table: a label printed on failure, the arguments passed after the
// executable, and the exit code the run must end with.
struct ModeCase
{
    const char *name;
    std::vector<std::wstring> arguments;
    uint32_t exitCode;
};

// Removing the tunnel service before and after each test keeps a service left by another test from
// changing what install and uninstall report. For example, "uninstall with no service" expects 0.
class WineModes : public ::testing::Test
{
protected:
    void SetUp() override { RemoveTunnelService(); }
    void TearDown() override { RemoveTunnelService(); }
};

TEST_F(WineModes, ExitCodesOfEachMode)
{
    // The rows vary only the arguments; each one runs the same build of orvo_vpn.exe, so a single
    // table covers how a mode is selected.
    const ModeCase cases[] = {
        // Only an exact first argument selects a mode; everything else is the desktop application,
        // which this build cannot show.
        {"no arguments", {}, 1},
        {"other letter case", {L"/Service"}, 1},
        {"longer switch", {L"/servicex"}, 1},
        {"unknown switch", {L"--help", L"/service"}, 1},
        {"install without a SID", {L"/tunnel-install"}, 10},
        {"install with an invalid SID", {L"/tunnel-install", L"S-1-not-a-sid"}, 10},
        // SDDL aliases convert to SIDs too, but name groups such as Everyone, never one user.
        {"install with the alias for Everyone", {L"/tunnel-install", L"WD"}, 10},
        {"install with the alias for Administrators", {L"/tunnel-install", L"BA"}, 10},
        {"uninstall with no service", {L"/tunnel-uninstall"}, 0},
        {"uninstall ignores extra arguments", {L"/tunnel-uninstall", L"x", L"y"}, 0},
        // Beside the build's orvo_vpn.exe lies the test tunnel library; started outside the service
        // manager, its service entry cannot connect and returns zero.
        {"service outside the service manager", {L"/service"}, 4},
    };
    // EXPECT rather than ASSERT lets every row run, so one wrong code does not hide the rest. The
    // label and the captured output go with each failure.
    for (const ModeCase &c : cases) {
        const RunResult result = RunProgram(OrvoExecutable(), c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.output;
    }
}

TEST_F(WineModes, DesktopModeSaysItWasBuiltWithoutTheUi)
{
    // The argument is one no mode matches, so the desktop path runs. The test checks its message
    // as well as its exit code 1.
    const RunResult result = RunProgram(OrvoExecutable(), {L"--some-app-argument"});
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_NE(result.output.find("without the UI"), std::string::npos) << result.output;
}

TEST_F(WineModes, InvalidSidTouchesNothing)
{
    const std::wstring dataFolder = KnownFolder(FOLDERID_ProgramData) + L"\\RaraDAD";
    // RemoveDirectoryW fails on a folder that still holds files, so the test records whether the
    // folder exists before the run instead of assuming it is absent.
    RemoveDirectoryW(dataFolder.c_str()); // only succeeds when empty, as after an uninstall
    const bool folderBefore = FileExists(dataFolder);
    // The argument is not a SID, so install must end with 10 and neither create the service nor
    // change whether the data folder exists.
    EXPECT_EQ(RunProgram(OrvoExecutable(), {L"/tunnel-install", L"nobody"}).exitCode, 10u);
    EXPECT_FALSE(QueryTunnelService().has_value());
    EXPECT_EQ(FileExists(dataFolder), folderBefore);
}

TEST_F(WineModes, ServiceModeFindsTheTunnelLibraryBesideTheExecutable)
{
    // A copy without the library: 2. With a library that lacks the entry: 3.
    const std::wstring bare = MakeTempFolder(L"orvo-bare-");
    ASSERT_TRUE(CopyInto(OrvoExecutable(), bare, L"orvo_vpn.exe"));
    // The bare copy has no tunnel library beside it, so this run must end with 2 whatever the
    // config path says.
    EXPECT_EQ(RunProgram(bare + L"\\orvo_vpn.exe", {L"/service", L"C:\\nowhere\\RaraDAD.conf"}).exitCode, 2u);

    const std::wstring noEntry = MakeTempFolder(L"orvo-noentry-");
    ASSERT_TRUE(CopyInto(OrvoExecutable(), noEntry, L"orvo_vpn.exe"));
    ASSERT_TRUE(CopyInto(BuildDir() + L"\\no_entry\\tunnel.dll", noEntry, L"tunnel.dll"));
    EXPECT_EQ(RunProgram(noEntry + L"\\orvo_vpn.exe", {L"/service"}).exitCode, 3u);

    // The bare folder never held tunnel.dll, so that delete just fails there. RemoveDirectoryW
    // succeeds only after both files are gone.
    for (const std::wstring &folder : {bare, noEntry}) {
        DeleteFileW((folder + L"\\orvo_vpn.exe").c_str());
        DeleteFileW((folder + L"\\tunnel.dll").c_str());
        RemoveDirectoryW(folder.c_str());
    }
}

TEST_F(WineModes, ALibraryPlantedBesideTheProgramIsNeverLoaded)
{
    // The planted dwmapi.dll ends any process that loads it with 86; every mode must get its libraries
    // from the system folder instead.
    const std::wstring folder = MakeTempFolder(L"orvo-planted-");
    ASSERT_TRUE(CopyInto(OrvoExecutable(), folder, L"orvo_vpn.exe"));
    ASSERT_TRUE(CopyInto(BuildDir() + L"\\planted\\dwmapi.dll", folder, L"dwmapi.dll"));
    // Each run must end with the same code it gives without the planted library: 2 for service
    // mode here, since no tunnel library lies beside the copy, and 1 for the desktop mode. Loading
    // the planted file would end the process with 86 instead.
    EXPECT_EQ(RunProgram(folder + L"\\orvo_vpn.exe", {L"/service", L"C:\\nowhere\\RaraDAD.conf"}).exitCode, 2u);
    EXPECT_EQ(RunProgram(folder + L"\\orvo_vpn.exe", {L"--desktop"}).exitCode, 1u);
    for (const wchar_t *name : {L"\\orvo_vpn.exe", L"\\dwmapi.dll"})
        DeleteFileW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
}

} // namespace

namespace {

// Returns a string value from the version resource's 040904e4 string table, or an empty string
// when it is missing. A mismatch then shows as an empty value rather than a null dereference. The
// value points into data and is copied out before returning.
std::wstring VersionText(const std::vector<BYTE> &data, const wchar_t *name)
{
    wchar_t *value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void **>(&value), &length) || !value) return {};
    return value;
}

TEST(WineResources, VersionIconAndManifestOfTheExecutable)
{
    const std::wstring exe = OrvoExecutable();
    DWORD ignored = 0;
    // The second argument receives a value this test never uses. A size of zero means the
    // executable has no version resource.
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The root path "\\" gives the fixed binary version block, not a string.
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 1));  // 1.1
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(26, 0)); // .0.26
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    const std::pair<const wchar_t *, const wchar_t *> texts[] = {
        {L"FileVersion", L"1.1.0+26"},      {L"ProductVersion", L"1.1.0+26"}, {L"FileDescription", L"orvo_vpn"},
        {L"InternalName", L"orvo_vpn"},     {L"ProductName", L"orvo_vpn"},    {L"OriginalFilename", L"orvo_vpn.exe"},
        {L"CompanyName", L"com.lanternbay"},
    };
    // The name is narrowed character by character for the failure message; this holds only because
    // the names are ASCII.
    for (const auto &[name, expected] : texts) EXPECT_EQ(VersionText(data, name), expected) << std::string(name, name + wcslen(name));

    // Loading as a data file and image resource maps the executable for resource lookup only, so
    // none of its code or imports run.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(module);
    EXPECT_TRUE(FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON));
    // Resource ID 1 is the manifest the loader reads for a process.
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_TRUE(manifest);
    const char *text = static_cast<const char *>(LockResource(LoadResource(module, manifest)));
    // Resource data is not null-terminated, so the length comes from SizeofResource.
    const std::string xml(text, SizeofResource(module, manifest));
    EXPECT_NE(xml.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(xml.find(">PerMonitorV2<"), std::string::npos);
    EXPECT_NE(xml.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos) << "Windows 10";
    FreeLibrary(module);
}

} // namespace
