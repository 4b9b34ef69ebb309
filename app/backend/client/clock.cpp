/*
 * The real clock: system wall time, waits kept at their nominal length, and one shared instance
 * from system().
 */
#include "app/backend/client/clock.h"

#include <QtCore/QDateTime>

namespace orvo::backend {

qint64 Clock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::chrono::milliseconds Clock::scaled(std::chrono::milliseconds nominal) const
{
    return nominal;
}

Clock &Clock::system()
{
    static Clock clock;
    return clock;
}

} // namespace orvo::backend
