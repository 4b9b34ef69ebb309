/*
 * Tests the runner's argument handling: strict UTF-8 and UTF-16 conversions that return empty text
 * for any invalid input, reading the command line without the program name, choosing a mode from
 * an exact first argument, and running each mode against a fake service port and machine. A
 * malformed value at any step becomes empty instead of being repaired, and the mode code then
 * treats empty as missing.
 */
#include "fake_service_port.h"

#include "runner/arguments.h"

#include <gtest/gtest.h>

using namespace runner;
using fake::FakeMachine;
using fake::FakeServicePort;

namespace {
// A user SID in the form install accepts.
const std::string kUser = "S-1-5-21-1004336348-1177238915-682003330-1001";
}

TEST(RunnerText, strictConversionsRoundTripValidTextAndRejectEveryInvalidSequence)
{
    // Each valid string must round-trip unchanged through both the UTF-16 and the wide
    // conversions; the last one shows 0x7F is accepted.
    for (const std::string valid : {"", "/service", "C:\\ProgramData\\RaraDAD", "Zürich", "東京", "😀 emoji", "a\x7f"}) {
        EXPECT_TRUE(isValidUtf8(valid)) << valid;
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(valid)), valid);
        EXPECT_EQ(WideToUtf8(Utf8ToWide(valid)), valid);
    }
    // A character outside the Basic Multilingual Plane becomes a surrogate pair.
    EXPECT_EQ(utf8ToUtf16("😀"), std::u16string(u"\xD83D\xDE00"));

    const std::vector<std::pair<const char *, std::string>> invalidUtf8 = {
        {"lone continuation", "a\x80"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"truncated", "ok\xE2\x82"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80"},
        {"bad continuation", "\xC3\x28"},
        {"byte FF", "\xFF"},
    };
    for (const auto &[name, text] : invalidUtf8) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isValidUtf8(text));
        // Invalid input gives an empty result, never a partial or replaced one.
        EXPECT_TRUE(utf8ToUtf16(text).empty());
        EXPECT_TRUE(Utf8ToWide(text).empty());
    }
    // Lone, reversed or doubled surrogates cannot become UTF-8 and convert to empty.
    for (const std::u16string &invalid : {std::u16string(u"a\xD800"), std::u16string(u"\xDC00z"),
                                         std::u16string(u"\xDE00\xD83D"), std::u16string(u"\xD800\xD800")})
        EXPECT_TRUE(utf16ToUtf8(invalid).empty());
}

TEST(RunnerArguments, programNameDroppedOrderKeptInvalidElementsEmptied)
{
#ifdef _WIN32
    // Split by the shell's rules; a lone surrogate cannot become UTF-8 and is emptied.
    EXPECT_EQ(ArgumentsFromCommandLine(L"orvo_vpn.exe /SERVICE \"x\xD800\" \"\" \"C:\\a b\\\\\" \u00e9"),
              (std::vector<std::string>{"/SERVICE", "", "", "C:\\a b\\", "\xC3\xA9"}));
    EXPECT_TRUE(ArgumentsFromCommandLine(L"orvo_vpn.exe").empty());
#else
    char program[] = "orvo_vpn", a[] = "/SERVICE", b[] = "x\xFF", c[] = "", d[] = "é";
    char *argv[] = {program, a, b, c, d, nullptr};
    // The program name is dropped, the invalid argument becomes empty in its place, and argc
    // bounds the read, so the null entry is never reached.
    EXPECT_EQ(ReadArguments(5, argv), (std::vector<std::string>{"/SERVICE", "", "", "é"}));
    EXPECT_TRUE(ReadArguments(1, argv).empty());
    // An argc of 0 also gives no arguments.
    EXPECT_TRUE(ReadArguments(0, argv).empty());
#endif
}

TEST(RunnerArguments, onlyAnExactFirstArgumentSelectsAMode)
{
    // Only the first argument counts, and it must match exactly, case included; anything else,
    // even with /service later, selects the desktop mode.
    const std::vector<std::pair<std::vector<std::string>, Mode>> cases = {
        {{}, Mode::desktop},
        {{"/service"}, Mode::service},
        {{"/service", "C:\\x.conf", "extra"}, Mode::service},
        {{"/tunnel-install", kUser}, Mode::install},
        {{"/tunnel-uninstall"}, Mode::uninstall},
        {{"/SERVICE"}, Mode::desktop},
        {{"/Service"}, Mode::desktop},
        {{"/services"}, Mode::desktop},
        {{"/serv"}, Mode::desktop},
        {{"/service "}, Mode::desktop},
        {{" /service"}, Mode::desktop},
        {{std::string("/service\0x", 10)}, Mode::desktop},
        {{"-service"}, Mode::desktop},
        {{"/tunnel-install-now", kUser}, Mode::desktop},
        {{"--verbose", "/service"}, Mode::desktop},
        {{""}, Mode::desktop},
    };
    for (const auto &[arguments, mode] : cases)
        EXPECT_EQ(ModeFor(arguments), mode) << (arguments.empty() ? "(none)" : arguments[0]);
}

TEST(RunnerArguments, modesGetTheirSecondArgumentThroughTheStrictConversion)
{
    auto machine = std::make_shared<FakeMachine>();
    FakeServicePort service(machine, "S-1-5-18", true, FakeMachine::kProtectedExe);

    // Without a path the service uses the default config path, and arguments after the path are
    // ignored.
    EXPECT_EQ(RunMode(Mode::service, {"/service"}, service), 0);
    EXPECT_EQ(machine->tunnelEntryPath(), FakeMachine::kConfigPath);
    EXPECT_EQ(RunMode(Mode::service, {"/service", "C:\\t\\a.conf", "ignored"}, service), 0);
    EXPECT_EQ(machine->tunnelEntryPath(), "C:\\t\\a.conf");
    // The invalid path converts to empty and so falls back to the default.
    EXPECT_EQ(RunMode(Mode::service, {"/service", "C:\\t\\\xFF.conf"}, service), 0);
    EXPECT_EQ(machine->tunnelEntryPath(), FakeMachine::kConfigPath) << "an invalid path becomes empty: the default";

    FakeServicePort admin(machine, "S-1-5-32-544", true);
    machine->clearCalls();
    // A missing, invalid or non-SID user argument returns 10 and makes no call on the machine.
    EXPECT_EQ(RunMode(Mode::install, {"/tunnel-install"}, admin), 10);
    EXPECT_EQ(RunMode(Mode::install, {"/tunnel-install", "S-1-5-21-\xFF"}, admin), 10);
    EXPECT_EQ(RunMode(Mode::install, {"/tunnel-install", "Administrators"}, admin), 10);
    EXPECT_TRUE(machine->calls().empty()) << "nothing touched for a bad SID";
    // A valid SID installs the service despite extra arguments, and uninstall ignores its argument
    // and removes it.
    EXPECT_EQ(RunMode(Mode::install, {"/tunnel-install", kUser, "extra"}, admin), 0);
    EXPECT_TRUE(machine->serviceExists());
    EXPECT_EQ(RunMode(Mode::uninstall, {"/tunnel-uninstall", "ignored"}, admin), 0);
    EXPECT_FALSE(machine->serviceExists());
}
