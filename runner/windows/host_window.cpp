#include "runner/windows/host_window.h"

#include "runner/tunnel_channel.h"

namespace {
constexpr UINT_PTR kFallbackTimer = 1;
}

HostWindow::HostWindow(orvo::engine::Project project, Engine engine, std::shared_ptr<tunnel_control::ServicePort> port)
    : project(std::move(project)), engine(std::move(engine)), port(std::move(port))
{
}

HostWindow::~HostWindow()
{
    // While this object is whole: the destroy sequence releases the engine through BeforeDestroy.
    Destroy();
}

bool HostWindow::AfterCreate()
{
    if (!Win32Window::AfterCreate()) return false;

    RECT client{};
    GetClientRect(GetHandle(), &client);
    if (engine.createView)
        controller = engine.createView(client.right - client.left, client.bottom - client.top, project);
    if (!controller || !controller->hasEngine() || !controller->nativeView()) return false;

    if (engine.registerPlugins) engine.registerPlugins(*controller);

    const HWND window = GetHandle();
    ownWindow = window;
    tunnelChannel =
        runner::RegisterTunnelChannel(controller->messenger(), port,
                                      [window, tokens = tokens](std::unique_ptr<runner::TunnelCompletion> &completion) {
                                          const LPARAM token = tokens->add(completion.get());
                                          if (!PostMessageW(window, runner::kTunnelResultMessage, 0, token)) {
                                              tokens->withdraw(token);
                                              return false;
                                          }
                                          completion.release(); // the window message owns it now
                                          return true;
                                      });
    // A result that could not be posted (a full queue) is answered from here; timer messages are not
    // queued, so they still arrive.
    SetTimer(window, kFallbackTimer, 1000, nullptr);

    AdoptContent(static_cast<HWND>(controller->nativeView()));
    controller->setNextFrameCallback([this] { ShowNormal(); });
    controller->forceRedraw();
    return true;
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == runner::kTunnelResultMessage) {
        runner::RunTunnelCompletion(tokens->take(lparam));
        return 0;
    }
    if (message == WM_TIMER && wparam == kFallbackTimer) {
        if (tunnelChannel) tunnelChannel->drainFallback();
        return 0;
    }
    if (controller && engine.handleTopLevelMessage) {
        if (const auto result = engine.handleTopLevelMessage(window, message, wparam, lparam)) return *result;
    }
    if (message == WM_FONTCHANGE && controller) controller->reloadSystemFonts();
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void HostWindow::BeforeDestroy()
{
    // Results already posted still get their answer, on this thread, while the engine is alive.
    MSG pending{};
    while (ownWindow &&
           PeekMessageW(&pending, ownWindow, runner::kTunnelResultMessage, runner::kTunnelResultMessage, PM_REMOVE)) {
        runner::RunTunnelCompletion(tokens->take(pending.lParam));
    }
    if (tunnelChannel) tunnelChannel->drainFallback();
    if (ownWindow) KillTimer(ownWindow, kFallbackTimer);
    // The channel goes before the engine whose messenger it is registered on.
    tunnelChannel.reset();
    controller.reset();
    ownWindow = nullptr;
}
