#pragma once
// The Qt engine: a view widget that hosts the application library's root view.

#include "engine/core/app_library.h"
#include "engine/core/loop_messenger.h"
#include "engine/core/project.h"
#include "engine/core/view_controller.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace orvo::engine {

class QtViewController : public ViewController
{
public:
    QtViewController(int width, int height, Project project);
    ~QtViewController() override;

    // Loads the application library and runs its entry point; false with `error()` on failure.
    bool start();
    const std::string &error() const { return lastError; }

    bool hasEngine() const override { return started; }
    void *nativeView() const override { return view.data(); }
    QWidget *viewWidget() const { return view.data(); }
    BinaryMessenger &messenger() override { return loopMessenger; }
    void setNextFrameCallback(std::function<void()> callback) override;
    void forceRedraw() override;
    void reloadSystemFonts() override {}

private:
    static void adoptRootView(void *host, void *rootView);
    void frameDrawn();

    Project project;
    LoopMessenger loopMessenger;
    AppLibrary library;
    QPointer<QWidget> view;
    std::vector<std::string> argumentStorage;
    std::vector<const char *> argumentPointers;
    std::function<void()> nextFrame;
    bool started = false;
    std::string lastError;
    class FrameWatcher;
    FrameWatcher *watcher = nullptr;
};

} // namespace orvo::engine
