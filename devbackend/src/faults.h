#pragma once
// The fault switch of tests: the next answers of a named endpoint replaced or delayed.

#include <nlohmann/json.hpp>

#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace orvo::devbackend {

struct Fault
{
    std::string endpoint; // a path without query
    std::string method;   // empty: any
    int status = 0;       // 0: only delay, then answer for real
    std::string body;
    std::string contentType = "application/json";
    std::string location; // a Location header, for redirects
    int delayMs = 0;
    int remaining = 1;
};

class Faults
{
public:
    // Reads a fault from its JSON form; false with `error` when the request is not usable.
    bool add(const nlohmann::json &request, std::string &error);
    void clear();
    // Takes one use of the first fault matching the request.
    std::optional<Fault> take(const std::string &path, const std::string &method);
    nlohmann::json list();

private:
    std::mutex mutex_;
    std::deque<Fault> faults_;
};

} // namespace orvo::devbackend
