#pragma once
// Queues tasks on the Qt event loop of the application object, from any thread.

#include "engine/core/loop_messenger.h"

namespace orvo::engine {

LoopMessenger::Post qtLoopPost();

} // namespace orvo::engine
