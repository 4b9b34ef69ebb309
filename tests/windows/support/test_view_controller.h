#pragma once
// A small engine for the Windows test build: its view is a plain window that "draws a frame" when asked
// to redraw, and its messenger delivers through that window's message loop. It lets the real host window
// run under Wine without the Qt engine.

#include "engine/core/loop_messenger.h"
#include "engine/core/view_controller.h"

#include <windows.h>

#include <functional>

namespace orvo::engine {

class TestViewController : public ViewController
{
public:
    TestViewController(int width, int height);
    ~TestViewController() override;
    TestViewController(const TestViewController &) = delete;
    TestViewController &operator=(const TestViewController &) = delete;

    bool hasEngine() const override { return view != nullptr; }
    void *nativeView() const override { return view; }
    BinaryMessenger &messenger() override { return loopMessenger; }
    void setNextFrameCallback(std::function<void()> callback) override { nextFrame = std::move(callback); }
    // Frames are drawn off-screen, so a hidden view still produces them.
    void forceRedraw() override;
    void reloadSystemFonts() override { ++fontReloads; }

    int framesDrawn() const { return frames; }
    int fontReloadCount() const { return fontReloads; }
    int initialWidth() const { return width; }
    int initialHeight() const { return height; }

private:
    static LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void drawFrame();
    void post(std::function<void()> task);

    int width;
    int height;
    HWND view = nullptr;
    LoopMessenger loopMessenger;
    std::function<void()> nextFrame;
    int frames = 0;
    int fontReloads = 0;
};

} // namespace orvo::engine
