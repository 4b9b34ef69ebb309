#include "runner/windows/windows_desktop.h"

#include "runner/tunnel_control/platform_port.h"
#include "runner/windows/host_window.h"

#include <fcntl.h>
#include <io.h>
#include <objbase.h>

#include <cstdio>
#include <iostream>

namespace {

// A debugger-started process has no console to attach to: give it one so its output is seen.
void OpenDebugConsole()
{
    if (!AllocConsole()) return;
    FILE *stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

// The Windows build made here has no UI engine (it needs Qt for Windows); the window, the tunnel
// channel and the service modes are all there, so only the engine is missing.
HostWindow::Engine DesktopEngine()
{
    HostWindow::Engine engine;
    engine.createView = [](int, int, const orvo::engine::Project &) -> std::unique_ptr<orvo::engine::ViewController> {
        std::fputs("orvo_vpn: this build was made without the UI engine; desktop mode is not available\n", stderr);
        return nullptr;
    };
    return engine;
}

} // namespace

int runWindowsDesktop(orvo::engine::Project project)
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // A windows-subsystem program has no output streams of its own unless it was handed some.
        FILE *stream = nullptr;
        if (_fileno(stdout) < 0) freopen_s(&stream, "CONOUT$", "w", stdout);
        if (_fileno(stderr) < 0) freopen_s(&stream, "CONOUT$", "w", stderr);
    } else if (IsDebuggerPresent()) {
        OpenDebugConsole();
    }

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    auto window =
        std::make_unique<HostWindow>(std::move(project), DesktopEngine(),
                                     std::shared_ptr<tunnel_control::ServicePort>(tunnel_control::makePlatformPort()));
    if (!window->CreateScaled(L"orvo_vpn", {10, 10}, {1280, 720})) {
        window.reset();
        return 1;
    }
    window->SetExitOnClose(true);

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return 0;
}
