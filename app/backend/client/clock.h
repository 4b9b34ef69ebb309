#pragma once
// The time seam of the backend client: wall-clock time for token expiry, and the real length of every
// wait that shapes behaviour (refresh tick, back-off, credential-store bound), so tests run them fast.

#include <QtCore/QtGlobal>
#include <chrono>

namespace orvo::backend {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970, the scale of the session's "expires_at".
    virtual qint64 nowMs() const;
    // How long a wait of `nominal` really lasts on this clock.
    virtual std::chrono::milliseconds scaled(std::chrono::milliseconds nominal) const;

    static Clock &system();
};

} // namespace orvo::backend
