#pragma once
// Failed sign-in attempts counted per sender address and per account over a sliding minute, so the
// six-digit codes and the passwords cannot be tried out: past the limit every attempt answers 429.

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvo::devbackend {

class AttemptLimiter
{
public:
    // `perMinute` 0: no limit.
    explicit AttemptLimiter(int perMinute);

    // Whether any of `keys` may try now.
    bool allows(const std::vector<std::string> &keys, long long nowSeconds);
    // Counts one failed attempt against each of `keys`.
    void failed(const std::vector<std::string> &keys, long long nowSeconds);

private:
    void forgetOld(std::deque<long long> &times, long long nowSeconds);

    int perMinute_;
    std::mutex mutex_;
    std::map<std::string, std::deque<long long>> failures_;
};

} // namespace orvo::devbackend
