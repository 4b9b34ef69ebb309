#include "engine/core/exported_messenger.h"

#include <memory>

namespace orvo::engine {

namespace {

// Owed to the library until answered; whoever drops the last copy of the reply without answering
// tells the library so.
class OwedReply
{
public:
    OwedReply(OrvoReplyCallback callback, void *context) : callback(callback), context(context) {}
    ~OwedReply()
    {
        if (callback) callback(context, ORVO_REPLY_DROPPED, nullptr, 0);
    }
    OwedReply(const OwedReply &) = delete;
    OwedReply &operator=(const OwedReply &) = delete;

    void answer(const EncodableBytes &bytes)
    {
        if (!callback) return;
        const OrvoReplyCallback once = callback;
        callback = nullptr;
        once(context, ORVO_REPLY_ANSWERED, bytes.data(), bytes.size());
    }

private:
    OrvoReplyCallback callback;
    void *context;
};

void sendThrough(void *context, const char *channel, const uint8_t *message, size_t size, OrvoReplyCallback reply,
                 void *replyContext)
{
    // Nothing may unwind into the library's C frames: a failure here drops the reply, and says so.
    try {
        auto owed = std::make_shared<OwedReply>(reply, replyContext);
        if (!context || !channel) return;
        EncodableBytes bytes(message, message + (message ? size : 0));
        static_cast<BinaryMessenger *>(context)->send(channel, std::move(bytes),
                                                      [owed](EncodableBytes answer) { owed->answer(answer); });
    } catch (...) {
    }
}

} // namespace

OrvoHostMessenger exportMessenger(BinaryMessenger &messenger)
{
    return OrvoHostMessenger{&messenger, &sendThrough};
}

} // namespace orvo::engine
