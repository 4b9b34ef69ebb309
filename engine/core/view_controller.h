#pragma once
// What a host window needs from the UI engine. The Qt engine implements it on Linux; the Windows
// test build has a small engine whose view is a plain child window.

#include "engine/core/binary_messenger.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace orvo::engine {

class ViewController
{
public:
    virtual ~ViewController() = default;

    virtual bool hasEngine() const = 0;
    // The view's native window (HWND on Windows, QWidget* in the Qt engine); null when none.
    virtual void *nativeView() const = 0;
    virtual BinaryMessenger &messenger() = 0;
    // Runs `callback` once, after the next frame has been drawn.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    virtual void forceRedraw() = 0;
    virtual void reloadSystemFonts() = 0;
    // Offers a top-level window message to the engine first (Windows); a value means handled.
    virtual std::optional<intptr_t> handleTopLevelMessage(void *window, unsigned message, uintptr_t wparam,
                                                           intptr_t lparam)
    {
        (void)window; (void)message; (void)wparam; (void)lparam;
        return std::nullopt;
    }
};

} // namespace orvo::engine
