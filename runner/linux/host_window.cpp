#include "runner/linux/host_window.h"

#include "runner/linux/qt_tunnel_post.h"
#include "runner/linux/tunnel_status_source.h"
#include "runner/tunnel_control/platform_port.h"

#include <QVBoxLayout>

HostWindow::HostWindow(orvo::engine::Project description, std::shared_ptr<tunnel_control::ServicePort> servicePort)
    : project(std::move(description)), port(std::move(servicePort))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!port) {
        port = tunnel_control::makePlatformPort();
        // The platform's own service reports its details; an injected port has none to tell.
        statusSource = runner::linuxTunnelStatusSource();
    }
}

HostWindow::~HostWindow()
{
    fallbackTimer.stop();
    // The channel lives on the controller's messenger, so it goes first; it waits for its workers,
    // which post to the application object that outlives this window.
    tunnelChannel.reset();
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

    // Registered before the application starts, so its first "stage" call finds the channel.
    tunnelChannel = runner::RegisterTunnelChannel(controller->messenger(), port, runner::qtTunnelPost(), statusSource);
    // A completion the loop could not take is answered here rather than never.
    fallbackTimer.setInterval(1000);
    QObject::connect(&fallbackTimer, &QTimer::timeout, this, [this] { tunnelChannel->drainFallback(); });
    fallbackTimer.start();

    if (!controller->start() || !controller->nativeView()) {
        lastError = controller->error();
        return false;
    }
    controller->setNextFrameCallback([this] { show(); });
    controller->forceRedraw();
    return true;
}
