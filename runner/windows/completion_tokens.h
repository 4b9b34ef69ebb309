#pragma once
// The tunnel completions a window has posted to itself and not yet run. A result message is honoured
// only when its lParam is one of them: a message that anyone else posts (any program on the desktop can)
// neither runs code nor frees memory.

#include "runner/tunnel_channel.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

class CompletionTokens
{
public:
    // Marks the completion outstanding; the caller posts it next.
    LPARAM add(const runner::TunnelCompletion *completion);
    // Takes a token back whose message could not be posted.
    void withdraw(LPARAM token);
    // The completion behind an outstanding token, which is no longer outstanding; null for any other value.
    std::unique_ptr<runner::TunnelCompletion> take(LPARAM token);

private:
    std::mutex mutex;
    std::set<std::uintptr_t> outstanding;
};
