#include "engine/qt/qt_loop_post.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvo::engine {

LoopMessenger::Post qtLoopPost()
{
    return [](std::function<void()> task) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    };
}

} // namespace orvo::engine
