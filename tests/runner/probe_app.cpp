// A stand-in application library for the executable's desktop mode: it records the arguments it was
// started with and the answer to a first "stage" call, then ends the application.

#include "engine/core/app_api.h"
#include "engine/core/imported_messenger.h"
#include "engine/core/method_channel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void record(const std::string &text)
{
    const char *path = std::getenv("ORVO_PROBE_OUT");
    if (!path) return;
    if (FILE *out = std::fopen(path, "ab")) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int orvo_app_main(const OrvoAppContext *context)
{
    for (int i = 0; i < context->argc; ++i) record(std::string("arg:") + context->argv[i] + "\n");

    static std::unique_ptr<orvo::engine::ImportedMessenger> messenger;
    static std::unique_ptr<orvo::engine::MethodChannel> channel;
    messenger = std::make_unique<orvo::engine::ImportedMessenger>(context->messenger);
    channel = std::make_unique<orvo::engine::MethodChannel>(*messenger, "orvo/wintunnel");
    // Called at once, before the window is up: the host must have registered the channel already.
    channel->invokeMethod("stage", {}, [](orvo::engine::MethodReply reply) {
        const std::string *stage = reply.value.get<std::string>();
        record(reply.kind == orvo::engine::MethodReply::Kind::success && stage ? "stage:" + *stage + "\n"
                                                                               : std::string("stage:error\n"));
        channel.reset();
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    });

    auto *root = new QWidget;
    context->setRootView(context->host, root);
    return 0;
}

extern "C" __attribute__((visibility("default"))) void orvo_app_stop()
{
    // The host calls this before its view and messenger go; nothing may reach them afterwards.
    record("stop\n");
}
