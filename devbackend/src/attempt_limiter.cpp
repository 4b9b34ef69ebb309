/*
 * Keeps, for each key, a queue of failure times in seconds and refuses once a key holds perMinute
 * failures from the last 60 seconds. Both public methods take the mutex, and old times are dropped
 * lazily whenever a key is touched.
 */
#include "devbackend/src/attempt_limiter.h"

namespace orvo::devbackend {

namespace {
constexpr long long kWindowSeconds = 60;
} // namespace

AttemptLimiter::AttemptLimiter(int perMinute) : perMinute_(perMinute) {}

void AttemptLimiter::forgetOld(std::deque<long long> &times, long long nowSeconds)
{
    // A time exactly 60 seconds old already goes: at now 100 a failure at 40 is dropped and one at
    // 41 still counts.
    while (!times.empty() && times.front() <= nowSeconds - kWindowSeconds)
        times.pop_front();
}

bool AttemptLimiter::allows(const std::vector<std::string> &keys, long long nowSeconds)
{
    // A limit of 0 or below skips the map and the lock entirely.
    if (perMinute_ <= 0)
        return true;
    std::lock_guard guard(mutex_);
    for (const std::string &key : keys) {
        const auto found = failures_.find(key);
        if (found == failures_.end())
            continue;
        forgetOld(found->second, nowSeconds);
        // One key at the limit refuses the attempt, even when the other keys are under it.
        if (int(found->second.size()) >= perMinute_)
            return false;
    }
    return true;
}

void AttemptLimiter::failed(const std::vector<std::string> &keys, long long nowSeconds)
{
    if (perMinute_ <= 0)
        return;
    std::lock_guard guard(mutex_);
    for (const std::string &key : keys) {
        std::deque<long long> &times = failures_[key];
        forgetOld(times, nowSeconds);
        times.push_back(nowSeconds);
    }
    // Keys nobody tries any more go, so a flood of addresses cannot grow the map for ever.
    for (auto it = failures_.begin(); it != failures_.end();) {
        forgetOld(it->second, nowSeconds);
        it = it->second.empty() ? failures_.erase(it) : std::next(it);
    }
}

} // namespace orvo::devbackend
