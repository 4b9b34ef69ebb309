#pragma once
// The main window: hosts the UI engine's view, answers the tunnel channel, and shows itself once the
// application has drawn its first frame.

#include "engine/core/project.h"
#include "engine/core/view_controller.h"
#include "runner/tunnel_channel.h"
#include "runner/tunnel_control/service_port.h"
#include "runner/windows/completion_tokens.h"
#include "runner/windows/win32_window.h"

#include <functional>
#include <memory>
#include <optional>

class HostWindow : public Win32Window
{
public:
    // How the window gets its engine: the view for a client area (null when the engine cannot start)
    // and the application's platform facilities (deep links, share sheet, URL launcher).
    struct Engine
    {
        std::function<std::unique_ptr<orvo::engine::ViewController>(int width, int height,
                                                                    const orvo::engine::Project &project)>
            createView;
        std::function<void(orvo::engine::ViewController &controller)> registerPlugins;
        // Offered every top-level window message first; a value means the engine handled it.
        std::function<std::optional<LRESULT>(HWND window, UINT message, WPARAM wparam, LPARAM lparam)>
            handleTopLevelMessage;
    };

    HostWindow(orvo::engine::Project project, Engine engine, std::shared_ptr<tunnel_control::ServicePort> port);
    ~HostWindow() override;

    orvo::engine::ViewController *GetViewController() const { return controller.get(); }

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    orvo::engine::Project project;
    Engine engine;
    std::shared_ptr<tunnel_control::ServicePort> port;
    std::unique_ptr<orvo::engine::ViewController> controller;
    std::unique_ptr<runner::TunnelChannel> tunnelChannel;
    std::shared_ptr<CompletionTokens> tokens = std::make_shared<CompletionTokens>();
    HWND ownWindow = nullptr; // still known while the destroy sequence runs
};
