#include "runner/linux/qt_tunnel_post.h"

#include "engine/qt/qt_loop_post.h"

namespace runner {

TunnelPost qtTunnelPost()
{
    return [](std::unique_ptr<TunnelCompletion> &completion) {
        auto holder = std::make_shared<std::unique_ptr<TunnelCompletion>>(std::move(completion));
        const bool posted = orvo::engine::postToQtLoop([holder] { RunTunnelCompletion(std::move(*holder)); });
        // Refused: the completion comes back, and the channel answers it on the platform thread.
        if (!posted) completion = std::move(*holder);
        return posted;
    };
}

} // namespace runner
