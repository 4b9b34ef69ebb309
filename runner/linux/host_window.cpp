#include "runner/linux/host_window.h"

#include <QVBoxLayout>

HostWindow::HostWindow(orvo::engine::Project description) : project(std::move(description))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

HostWindow::~HostWindow()
{
    // The view belongs to the controller, not to this window's child list.
    if (controller && controller->viewWidget()) controller->viewWidget()->setParent(nullptr);
    controller.reset();
}

bool HostWindow::createScaled(const QString &title, QPoint origin, QSize size)
{
    // Qt scales logical pixels by the screen's DPI itself.
    setWindowTitle(title);
    setGeometry(QRect(origin, size));

    controller = std::make_unique<orvo::engine::QtViewController>(size.width(), size.height(), project);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller->viewWidget());

    if (!controller->start() || !controller->nativeView()) {
        lastError = controller->error();
        return false;
    }
    controller->setNextFrameCallback([this] { show(); });
    controller->forceRedraw();
    return true;
}
