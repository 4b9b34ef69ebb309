#pragma once
// What a host window needs from the UI engine. The Qt engine implements it on Linux; the Windows
// suites host a small engine whose view is a plain child window.

#include "engine/core/binary_messenger.h"

#include <functional>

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
};

} // namespace orvo::engine
