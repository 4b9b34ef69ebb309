#pragma once
// Queues tasks on the Qt event loop of the application object, from any thread: the one way the
// engine and the host hand work to that loop.

#include "engine/core/loop_messenger.h"

#include <functional>

namespace orvo::engine {

// False, with the task not run, when there is no application object or it refuses the task.
bool postToQtLoop(std::function<void()> task);

// The messenger's form of postToQtLoop (a task that cannot be queued is dropped).
LoopMessenger::Post qtLoopPost();

} // namespace orvo::engine
