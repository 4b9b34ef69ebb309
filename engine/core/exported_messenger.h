#pragma once
// The host's side of the C boundary: a messenger of the engine offered to the application library
// as an OrvoHostMessenger.

#include "engine/core/app_api.h"
#include "engine/core/binary_messenger.h"

namespace orvo::engine {

// `messenger` must outlive every send through the result; a reply still owed when the messenger
// drops it reaches the library as ORVO_REPLY_DROPPED.
OrvoHostMessenger exportMessenger(BinaryMessenger &messenger);

} // namespace orvo::engine
