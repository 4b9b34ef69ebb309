#pragma once
// The Linux main window: a Qt top-level window that hosts the engine's view, serves the tunnel
// channel and shows itself once the application has drawn its first frame.

#include "engine/core/project.h"
#include "engine/qt/qt_view_controller.h"
#include "runner/tunnel_channel.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class HostWindow : public QWidget
{
public:
    // `port` serves the tunnel channel; null uses the platform's own.
    explicit HostWindow(orvo::engine::Project project, std::shared_ptr<tunnel_control::ServicePort> port = {});
    ~HostWindow() override;

    // Creates the engine view and starts the application; false (with `error()`) when that fails.
    bool createScaled(const QString &title, QPoint origin, QSize size);
    const std::string &error() const { return lastError; }
    orvo::engine::ViewController *viewController() const { return controller.get(); }

private:
    orvo::engine::Project project;
    std::shared_ptr<tunnel_control::ServicePort> port;
    runner::TunnelStatusSource statusSource;
    std::unique_ptr<orvo::engine::QtViewController> controller;
    std::unique_ptr<runner::TunnelChannel> tunnelChannel;
    QTimer fallbackTimer;
    std::string lastError;
};
