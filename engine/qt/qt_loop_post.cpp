/*
 * Hands tasks to the thread of the Qt application object from any thread.
 */
#include "engine/qt/qt_loop_post.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvo::engine {

bool postToQtLoop(std::function<void()> task)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) return false;
    // A queued invocation runs the task on a later turn of that object's event loop, never inside
    // this call.
    return QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
}

LoopMessenger::Post qtLoopPost()
{
    return [](std::function<void()> task) { postToQtLoop(std::move(task)); };
}

} // namespace orvo::engine
