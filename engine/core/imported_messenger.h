#pragma once
// The application library's side of the C boundary: the host's OrvoHostMessenger as a messenger the
// library's method channels use. The host offers sends only, so no handler can be installed.

#include "engine/core/app_api.h"
#include "engine/core/binary_messenger.h"

namespace orvo::engine {

class ImportedMessenger : public BinaryMessenger
{
public:
    explicit ImportedMessenger(OrvoHostMessenger host) : host(host) {}

    // A reply the host drops is never delivered: the sender is not resumed by a host that is going.
    void send(const std::string &channel, EncodableBytes message, BinaryReply reply) override;
    // The host sends nothing to the library; a handler would never be called.
    void setMessageHandler(const std::string &channel, BinaryMessageHandler handler) override;

private:
    OrvoHostMessenger host;
};

} // namespace orvo::engine
