#pragma once
// The Linux main window: a Qt top-level window that hosts the engine's view and shows itself
// once the application has drawn its first frame.

#include "engine/core/project.h"
#include "engine/qt/qt_view_controller.h"

#include <QWidget>

#include <memory>

class HostWindow : public QWidget
{
public:
    explicit HostWindow(orvo::engine::Project project);
    ~HostWindow() override;

    // Creates the engine view and starts the application; false (with `error()`) when that fails.
    bool createScaled(const QString &title, QPoint origin, QSize size);
    const std::string &error() const { return lastError; }
    orvo::engine::ViewController *viewController() const { return controller.get(); }

private:
    orvo::engine::Project project;
    std::unique_ptr<orvo::engine::QtViewController> controller;
    std::string lastError;
};
