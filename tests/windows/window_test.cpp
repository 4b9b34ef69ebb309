// Win32Window and HostWindow under Wine, hosting the small test engine, with the real tunnel channel and
// the real Win32 port behind it.

#include "wine_support.h"

#include "engine/core/method_channel.h"
#include "windows/support/test_view_controller.h"
#include "runner/tunnel_channel.h"
#include "runner/tunnel_control/win32/win32_service_port.h"
#include "runner/windows/host_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using orvo::engine::EncodableMap;
using orvo::engine::EncodableValue;
using orvo::engine::MethodReply;

namespace {

// The test creates this key if needed and restores AppsUseLightTheme only when it existed;
// otherwise the last theme case has already deleted it, which matches the starting state.
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Runs the message loop until `done` holds or the time (10 s unless given) has passed.
template<typename Predicate>
bool PumpUntil(Predicate done, int limitMs = 10000)
{
    // The deadline is fixed once. done() is checked before the deadline, so a predicate that
    // already holds returns true even with a zero limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    MSG message{};
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Drains every queued message, so tasks the messenger posts and tunnel result messages run
        // on this thread before done() is checked again.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Waits at most 20 ms for new input, so the loop neither spins nor oversleeps a message;
        // the deadline is checked about every 20 ms.
        if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

RECT WindowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// The client rectangle starts at 0,0, so right and bottom are the width and height.
RECT ClientRect(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

// Each test builds a HostWindow through MakeHostWindow. The fixture keeps a pointer to the
// engine's TestViewController so tests can count frames and call the tunnel channel through its
// messenger.
class WineWindow : public ::testing::Test
{
protected:
    // Set before any window is created, in every process that runs a test, including the child
    // started by ScalesByTheMonitorDpi.
    void SetUp() override
    {
        // As the manifest declares for orvo_vpn.exe.
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }

    std::unique_ptr<HostWindow> MakeHostWindow()
    {
        HostWindow::Engine engine;
        engine.createView = [this](int width, int height, const orvo::engine::Project &)
            -> std::unique_ptr<orvo::engine::ViewController> {
            // The HostWindow owns the controller; `view` is valid only while that window lives and
            // the controller has not been released.
            auto controller = std::make_unique<orvo::engine::TestViewController>(width, height);
            view = controller.get();
            return controller;
        };
        engine.registerPlugins = [this](orvo::engine::ViewController &) { ++pluginRegistrations; };
        auto port = std::make_shared<tunnel_control::Win32ServicePort>(tunnel_control::Win32ServicePort::Options{true});
        return std::make_unique<HostWindow>(orvo::engine::Project{"assets", "icudtl.dat", "app.dll", {}}, engine, port);
    }

    // Calls a method on the tunnel channel through the engine's messenger and waits for the reply.
    std::optional<MethodReply> Call(const std::string &method, const EncodableValue &arguments)
    {
        // Needs a window created first, since `view` stays null until createView runs.
        orvo::engine::MethodChannel channel(view->messenger(), runner::kTunnelChannelName);
        std::optional<MethodReply> reply;
        channel.invokeMethod(method, arguments, [&reply](MethodReply answer) { reply = std::move(answer); });
        // The reply arrives through tasks posted to this thread's message loop, so it must be
        // pumped. After 10 s without a reply this returns nothing, and callers assert has_value.
        PumpUntil([&] { return reply.has_value(); });
        return reply;
    }

    orvo::engine::TestViewController *view = nullptr;
    int pluginRegistrations = 0;
};

TEST_F(WineWindow, CreatedAtTheScaledSizeAndShownAfterTheFirstFrame)
{
    // Wine's display without a screen is 1024x768 and clamps larger windows to it, so the size here is
    // smaller than the real 1280x720.
    auto window = MakeHostWindow();
    ASSERT_TRUE(window->CreateScaled(L"orvo_vpn", {10, 10}, {800, 500}));
    const HWND handle = window->GetHandle();
    ASSERT_TRUE(handle);

    // The expected size follows the DPI of the monitor near the position; at 120 dpi the scale is
    // 1.25, giving left 12, width 1000 and height 625, with each product truncated by the cast.
    const double scale = Win32Window::DpiNear({10, 10}) / 96.0;
    const RECT rect = WindowRect(handle);
    EXPECT_EQ(rect.left, static_cast<int>(10 * scale));
    EXPECT_EQ(rect.top, static_cast<int>(10 * scale));
    EXPECT_EQ(rect.right - rect.left, static_cast<int>(800 * scale));
    EXPECT_EQ(rect.bottom - rect.top, static_cast<int>(500 * scale));

    // 32 characters hold the 8-character title and its terminator.
    wchar_t title[32] = {};
    GetWindowTextW(handle, title, 32);
    EXPECT_STREQ(title, L"orvo_vpn");
    // registerPlugins ran exactly once during creation.
    EXPECT_EQ(pluginRegistrations, 1);

    // The engine view was created for the client area and now fills it.
    ASSERT_TRUE(view);
    const RECT client = ClientRect(handle);
    // The view was created with the client size, so the frame was already sized when the view was
    // made.
    EXPECT_EQ(view->initialWidth(), client.right);
    EXPECT_EQ(view->initialHeight(), client.bottom);
    const HWND content = static_cast<HWND>(view->nativeView());
    EXPECT_EQ(GetParent(content), handle);
    EXPECT_EQ(ClientRect(content).right, client.right);
    EXPECT_EQ(ClientRect(content).bottom, client.bottom);

    // Hidden until the application has drawn.
    EXPECT_FALSE(IsWindowVisible(handle));
    EXPECT_EQ(view->framesDrawn(), 0);
    // The first frame is drawn through the message loop, so visibility is checked before and after
    // pumping.
    ASSERT_TRUE(PumpUntil([&] { return view->framesDrawn() > 0; }));
    EXPECT_TRUE(IsWindowVisible(handle));
}

// Runs only as the child of the test below, in a process that started with the system DPI at 144.
TEST_F(WineWindow, DISABLED_CreatedAt144Dpi)
{
    // The child's precondition: the parent set the system DPI to 144 before starting this process.
    ASSERT_EQ(Win32Window::DpiNear({10, 10}), 144u);
    auto window = MakeHostWindow();
    ASSERT_TRUE(window->CreateScaled(L"orvo_vpn", {10, 10}, {400, 300}));
    const RECT rect = WindowRect(window->GetHandle());
    // 10 x 1.5 = 15 for left and top, 400 x 1.5 = 600 and 300 x 1.5 = 450 for the size.
    EXPECT_EQ(rect.left, 15);
    EXPECT_EQ(rect.top, 15);
    EXPECT_EQ(rect.right - rect.left, 600);
    EXPECT_EQ(rect.bottom - rect.top, 450);
}

TEST_F(WineWindow, ScalesByTheMonitorDpi)
{
    // Wine takes the DPI from this value when a process starts, so the check runs in a child process.
    constexpr wchar_t kFontsKey[] = L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts";
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // saved keeps 96 if the query fails, so the value written back afterwards is then 96.
    DWORD saved = 96, size = sizeof saved;
    RegQueryValueExW(key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE *>(&saved), &size);
    const DWORD dpi = 144;
    RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dpi), sizeof dpi);

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The same test binary is run with only the disabled child test selected; the extra flag is
    // needed because the DISABLED_ prefix otherwise skips it.
    std::wstring commandLine = std::wstring(L"\"") + self +
                               L"\" --gtest_also_run_disabled_tests --gtest_filter=WineWindow.DISABLED_CreatedAt144Dpi";
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    // Stays 0xFFFFFFFF if the child cannot start. A child still running after 60 s reports
    // STILL_ACTIVE; either way the expectation below fails.
    DWORD exitCode = 0xFFFFFFFF;
    if (CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, 60000);
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // The old DPI is written back before the expectation, so later processes start at it whatever
    // the result.
    RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&saved), sizeof saved);
    RegCloseKey(key);
    EXPECT_EQ(exitCode, 0u) << "the window at 144 dpi is 1.5 times its logical size";
}

TEST_F(WineWindow, ContentFollowsResizeAndDpiChange)
{
    auto window = MakeHostWindow();
    ASSERT_TRUE(window->CreateScaled(L"orvo_vpn", {10, 10}, {640, 480}));
    const HWND handle = window->GetHandle();
    const HWND content = static_cast<HWND>(view->nativeView());

    // SWP_NOMOVE keeps the position. The content is checked with no pumping, so it must follow the
    // resize while SetWindowPos runs.
    SetWindowPos(handle, nullptr, 0, 0, 900, 650, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    EXPECT_EQ(ClientRect(content).right, ClientRect(handle).right);
    EXPECT_EQ(ClientRect(content).bottom, ClientRect(handle).bottom);

    // Moved to a monitor of another DPI: the window takes the rectangle Windows suggests.
    RECT suggested{15, 15, 15 + 960, 15 + 600};
    // Sent synchronously with the new DPI on both axes in wParam and a pointer to the suggested
    // rectangle in lParam.
    SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    const RECT rect = WindowRect(handle);
    EXPECT_EQ(rect.left, 15);
    EXPECT_EQ(rect.top, 15);
    EXPECT_EQ(rect.right - rect.left, 960);
    EXPECT_EQ(rect.bottom - rect.top, 600);
    EXPECT_EQ(ClientRect(content).right, ClientRect(handle).right);

    // WM_FONTCHANGE reaches reloadSystemFonts once per message.
    SendMessageW(handle, WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(view->fontReloadCount(), 1);
}

TEST_F(WineWindow, TitleBarFollowsTheAppsThemeSetting)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD saved = 0, size = sizeof saved;
    const bool hadValue = RegQueryValueExW(key, L"AppsUseLightTheme", nullptr, nullptr,
                                           reinterpret_cast<BYTE *>(&saved), &size) == ERROR_SUCCESS;

    auto window = MakeHostWindow();
    ASSERT_TRUE(window->CreateScaled(L"orvo_vpn", {10, 10}, {320, 240}));
    struct Case
    {
        std::optional<DWORD> light;
        std::optional<bool> dark;
    };
    // Zero means a dark title bar, and 1 and 2 both mean not dark. A missing value gives no answer
    // at all (nullopt) rather than false.
    for (const Case &c : {Case{0u, true}, Case{1u, false}, Case{2u, false}, Case{std::nullopt, std::nullopt}}) {
        if (c.light) {
            const DWORD value = *c.light;
            RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
        } else {
            RegDeleteValueW(key, L"AppsUseLightTheme");
        }
        // The streamed text names the failing case.
        EXPECT_EQ(Win32Window::ApplyTitleBarTheme(window->GetHandle()), c.dark)
            << (c.light ? std::to_string(*c.light) : "no value");
    }
    // The message the window gets when the colours change is handled, not passed on.
    EXPECT_EQ(SendMessageW(window->GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);

    if (hadValue)
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&saved), sizeof saved);
    RegCloseKey(key);
}

TEST_F(WineWindow, AResultMessageTheWindowDidNotPostIsIgnored)
{
    // Any program on the desktop can post the message: its lParam must never be run or freed unless the
    // channel itself posted it.
    auto window = MakeHostWindow();
    ASSERT_TRUE(window->CreateScaled(L"orvo_vpn", {10, 10}, {320, 240}));
    const HWND handle = window->GetHandle();

    // The completion's reply only records that it ran, so any run of it shows up in `answered`.
    bool answered = false;
    auto completion = std::make_unique<runner::TunnelCompletion>();
    completion->reply =
        std::make_shared<orvo::engine::MethodResult>([&](orvo::engine::EncodableBytes) { answered = true; });
    completion->error = std::make_shared<tunnel_control::OpError>(tunnel_control::OpError{"stop_failed", "stuck"});

    // The messages are posted from another thread with three kinds of lParam: a real completion
    // the window never handed out, an arbitrary value, and zero.
    std::thread worker([&] {
        PostMessageW(handle, runner::kTunnelResultMessage, 0, reinterpret_cast<LPARAM>(completion.get()));
        PostMessageW(handle, runner::kTunnelResultMessage, 0, static_cast<LPARAM>(0x12345678));
        PostMessageW(handle, runner::kTunnelResultMessage, 0, 0);
    });
    worker.join();
    // The predicate never holds, so this pumps for the full 300 ms to let all three messages be
    // dispatched; the false return is expected.
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(answered) << "a completion nobody is waiting for ran";
    // A reply that is still set shows the window did not move the completion out.
    ASSERT_TRUE(completion->reply) << "the completion was taken over";
    // Still ours, untouched: the window neither ran nor deleted it.
    completion.reset();
}

TEST_F(WineWindow, TunnelChannelAnswersThroughTheWindow)
{
    auto window = MakeHostWindow();
    ASSERT_TRUE(window->CreateScaled(L"orvo_vpn", {10, 10}, {320, 240}));

    // With no service installed, the stage reported is "disconnected".
    auto stage = Call("stage", EncodableValue());
    ASSERT_TRUE(stage.has_value());
    ASSERT_EQ(stage->kind, MethodReply::Kind::success);
    ASSERT_TRUE(stage->value.get<std::string>());
    EXPECT_EQ(*stage->value.get<std::string>(), "disconnected");

    // A config that is not a string is rejected with "bad_args".
    auto badArgs = Call("connect", EncodableValue(EncodableMap{{EncodableValue("config"), EncodableValue(int32_t{7})}}));
    ASSERT_TRUE(badArgs.has_value());
    EXPECT_EQ(badArgs->code, "bad_args");

    // A real worker: no service is installed, so disconnect succeeds and its completion comes back
    // through the window message.
    auto disconnect = Call("disconnect", EncodableValue());
    ASSERT_TRUE(disconnect.has_value());
    EXPECT_EQ(disconnect->kind, MethodReply::Kind::success);

    // A method the channel does not know gets notImplemented rather than an error reply.
    auto unknown = Call("status", EncodableValue());
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->kind, MethodReply::Kind::notImplemented);
}

TEST_F(WineWindow, ConnectAndDisconnectThroughTheChannelDriveTheRealService)
{
    // Starts without a service, then installs it for the current user's SID through the real
    // program.
    wine_test::RemoveTunnelService();
    ASSERT_EQ(wine_test::RunProgram(wine_test::OrvoExecutable(), {L"/tunnel-install", wine_test::CurrentUserSid()})
                  .exitCode,
              18u);
    auto window = MakeHostWindow();
    ASSERT_TRUE(window->CreateScaled(L"orvo_vpn", {10, 10}, {320, 240}));
    const EncodableValue arguments(EncodableMap{{EncodableValue("config"), EncodableValue("[Interface]\nPrivateKey = x\n")}});

    // The second call arrives while the first runs on its worker.
    orvo::engine::MethodChannel channel(view->messenger(), runner::kTunnelChannelName);
    std::optional<MethodReply> first, second;
    // Both calls are made before any pumping, so the disconnect is handled while the connect's
    // worker still runs and is refused as busy, while the connect itself succeeds.
    channel.invokeMethod("connect", arguments, [&](MethodReply reply) { first = std::move(reply); });
    channel.invokeMethod("disconnect", EncodableValue(), [&](MethodReply reply) { second = std::move(reply); });
    ASSERT_TRUE(PumpUntil([&] { return first.has_value() && second.has_value(); }));
    EXPECT_EQ(second->code, "busy");
    EXPECT_EQ(second->message, "Another tunnel operation is in progress");
    ASSERT_EQ(first->kind, MethodReply::Kind::success) << first->code << ": " << first->message;
    // A successful connect leaves the config file at ConfigFile's path.
    EXPECT_TRUE(wine_test::FileExists(wine_test::ConfigFile()));

    auto stage = Call("stage", EncodableValue());
    ASSERT_TRUE(stage && stage->value.get<std::string>());
    EXPECT_EQ(*stage->value.get<std::string>(), "connected");

    auto disconnect = Call("disconnect", EncodableValue());
    ASSERT_TRUE(disconnect.has_value());
    EXPECT_EQ(disconnect->kind, MethodReply::Kind::success) << disconnect->code << ": " << disconnect->message;
    // A successful disconnect removes the config file again.
    EXPECT_FALSE(wine_test::FileExists(wine_test::ConfigFile()));
    stage = Call("stage", EncodableValue());
    ASSERT_TRUE(stage && stage->value.get<std::string>());
    EXPECT_EQ(*stage->value.get<std::string>(), "disconnected");

    window.reset();
    wine_test::RemoveTunnelService();
}

TEST_F(WineWindow, ClosingEndsTheLoopAndTheLastWindowUnregistersTheClass)
{
    {
        // The window lives in this inner scope, so it is destroyed before the class check at the
        // end.
        auto window = MakeHostWindow();
        ASSERT_TRUE(window->CreateScaled(L"orvo_vpn", {10, 10}, {320, 240}));
        // With this set, closing the window posts WM_QUIT.
        window->SetExitOnClose(true);
        WNDCLASSEXW info{sizeof info};
        EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::ClassName(), &info));

        // SendMessageW runs the close synchronously, so the handle and the view controller are
        // already cleared on return.
        SendMessageW(window->GetHandle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(window->GetHandle(), nullptr);
        EXPECT_EQ(window->GetViewController(), nullptr) << "the engine is released with the window";
        MSG message{};
        bool quit = false;
        // Messages are taken off the queue without being dispatched, only to look for WM_QUIT.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            if (message.message == WM_QUIT) quit = true;
        EXPECT_TRUE(quit);
    }
    WNDCLASSEXW info{sizeof info};
    // Once the last HostWindow is gone, the class is unregistered, so the lookup fails.
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::ClassName(), &info));
}

} // namespace
