// The application library's entry point: the host calls it once with the engine context.

#include "engine/core/app_api.h"

#include <QLabel>

extern "C" __attribute__((visibility("default"))) int orvo_app_main(const OrvoAppContext *context)
{
    if (!context || context->abiVersion != ORVO_APP_ABI_VERSION) return 2;
    auto *root = new QLabel(QStringLiteral("Orvo VPN"));
    root->setAlignment(Qt::AlignCenter);
    context->setRootView(context->host, root);
    return 0;
}
