// The application library's entry point: the host calls it once with the engine context.

#include "app/shell/app_startup.h"
#include "app/ui/orvo_assets.h"
#include "app/vpn/windows_tunnel.h"
#include "engine/core/app_api.h"

#include <QStringList>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) int orvo_app_main(const OrvoAppContext *context)
{
    if (!context || context->abiVersion != ORVO_APP_ABI_VERSION) return 2;
    // The tunnel channel comes first: everything after may already ask for the tunnel's stage.
    if (context->messenger) orvo::vpn::WindowsTunnel::useMessenger(*context->messenger);

    QStringList arguments;
    for (int i = 0; i < context->argc && context->argv; ++i) {
        if (context->argv[i]) arguments.append(QString::fromLocal8Bit(context->argv[i]));
    }
    const QString assets = context->assetsPath ? QString::fromLocal8Bit(context->assetsPath) : QString();
    orvo::ui::setAssetsDir(assets);
    return orvo::shell::AppStartup::start(assets, arguments, [context](QWidget *root) {
        context->setRootView(context->host, root);
    });
}
