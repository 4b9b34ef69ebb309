// The application library's entry point: the host calls it once with the engine context.

#include "app/shell/app_startup.h"
#include "app/ui/orvo_assets.h"
#include "app/vpn/vpn_service.h"
#include "app/vpn/windows_tunnel.h"
#include "engine/core/app_api.h"
#include "engine/core/imported_messenger.h"

#include <QStringList>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<orvo::engine::ImportedMessenger> hostMessenger;

} // namespace

extern "C" __attribute__((visibility("default"))) int orvo_app_main(const OrvoAppContext *context)
{
    if (!context || context->abiVersion != ORVO_APP_ABI_VERSION) return 2;
    // The tunnel channel comes first: everything after may already ask for the tunnel's stage.
    if (context->messenger.send) {
        hostMessenger = std::make_unique<orvo::engine::ImportedMessenger>(context->messenger);
        orvo::vpn::WindowsTunnel::useMessenger(*hostMessenger);
    }

    QStringList arguments;
    for (int i = 0; i < context->argc && context->argv; ++i) {
        if (context->argv[i]) arguments.append(QString::fromLocal8Bit(context->argv[i]));
    }
    const QString assets = context->assetsPath ? QString::fromLocal8Bit(context->assetsPath) : QString();
    orvo::ui::setAssetsDir(assets);
    const int code = orvo::shell::AppStartup::start(assets, arguments, [context](QWidget *root) {
        context->setRootView(context->host, root);
    });
    if (code == orvo::shell::AppStartup::kHandedOver) {
        // The running window has the link; this launch has nothing to show and nothing to tidy
        // (no window, no tunnel, no backend yet), and the host would report a failed start.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return code;
}

extern "C" __attribute__((visibility("default"))) void orvo_app_stop()
{
    // The stage poll would otherwise call into a messenger the host is about to destroy.
    orvo::vpn::VpnService::instance().shutDown();
    orvo::vpn::WindowsTunnel::releaseMessenger();
    hostMessenger.reset();
}
