/*
 * Hosts the application library in a Qt widget. start() loads the library and gives it a context
 * carrying the messenger, the argument list and a callback through which the library hands over
 * its root widget. A one-shot next-frame callback is fired by the first paint or update request on
 * the view. A hidden view has no paint events, so forceRedraw fires it on the next loop turn
 * instead.
 */
#include "engine/qt/qt_view_controller.h"

#include "engine/core/exported_messenger.h"
#include "engine/qt/qt_loop_post.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace orvo::engine {

// Watches the view's paint events: the first one after a request is "the next frame".
class QtViewController::FrameWatcher : public QObject
{
public:
    // Parented to the view, so the watcher is deleted along with it.
    explicit FrameWatcher(QtViewController *owner) : QObject(owner->view), owner(owner) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The zero-delay timer defers the callback until this paint event has finished.
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
            QTimer::singleShot(0, this, [this] { owner->frameDrawn(); });
        return QObject::eventFilter(watched, event);
    }

private:
    QtViewController *owner;
};

// The view has no parent. The controller deletes it itself, and the QPointer turns null if
// something else deletes it first.
QtViewController::QtViewController(int width, int height, Project description)
    : project(std::move(description)), loopMessenger(qtLoopPost()), view(new QWidget)
{
    view->resize(width, height);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QtViewController::~QtViewController()
{
    // The library lets go of the messenger and its timers before the view and the messenger go.
    if (started && library.stop()) library.stop()();
    delete view.data();
}

bool QtViewController::start()
{
    if (!library.load(project.libraryPath)) {
        lastError = library.error();
        return false;
    }
    // The context holds pointers into argumentStorage, so the strings live in members for as long
    // as the library may read them.
    argumentStorage = project.entryArguments;
    argumentPointers.clear();
    for (const auto &argument : argumentStorage)
        argumentPointers.push_back(argument.c_str());

    // The controller itself is passed as the host argument that adoptRootView later receives.
    const OrvoAppContext context{
        ORVO_APP_ABI_VERSION,
        project.assetsPath.c_str(),
        project.icuDataPath.c_str(),
        project.libraryPath.c_str(),
        static_cast<int>(argumentPointers.size()),
        argumentPointers.data(),
        exportMessenger(loopMessenger),
        &QtViewController::adoptRootView,
        this,
    };
    // A nonzero entry code counts as a failed start, and started stays false.
    const int code = library.entry()(&context);
    if (code != 0) {
        lastError = "the application did not start (code " + std::to_string(code) + ")";
        return false;
    }
    started = true;
    return true;
}

// This is a static function called by the library; `host` is the controller that was passed in the
// context.
void QtViewController::adoptRootView(void *host, void *rootView)
{
    auto *self = static_cast<QtViewController *>(host);
    auto *widget = static_cast<QWidget *>(rootView);
    if (!self->view || !widget) return;
    self->view->layout()->addWidget(widget);
}

// Only the latest callback is kept. The watcher is installed once, on the first request.
void QtViewController::setNextFrameCallback(std::function<void()> callback)
{
    nextFrame = std::move(callback);
    if (!watcher && view) {
        watcher = new FrameWatcher(this);
        view->installEventFilter(watcher);
    }
}

void QtViewController::forceRedraw()
{
    if (!view) return;
    view->update();
    // A hidden view paints nothing; its first frame is the layout being ready on the next turn.
    if (!view->isVisible()) QTimer::singleShot(0, view, [this] { frameDrawn(); });
}

void QtViewController::frameDrawn()
{
    // The callback is moved out and cleared before it runs, so it fires once. A new callback that
    // it sets is then not wiped out afterwards.
    if (!nextFrame) return;
    auto callback = std::move(nextFrame);
    nextFrame = nullptr;
    callback();
}

} // namespace orvo::engine
