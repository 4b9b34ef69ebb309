/*
 * Keeps a queue of test faults, each tied to an endpoint, an optional method and a number of uses.
 * add validates and normalizes a JSON request, then appends it. take hands out the first match and
 * counts it down, and list shows what is queued. All access to the queue goes through one mutex.
 */
#include "devbackend/src/faults.h"

namespace orvo::devbackend {

bool Faults::add(const nlohmann::json &request, std::string &error)
{
    if (!request.is_object() || !request.contains("endpoint") || !request["endpoint"].is_string()
        || request["endpoint"].get<std::string>().empty()) {
        error = "a fault needs an \"endpoint\": a path such as /functions/v1/get-vpn-config or a function name";
        return false;
    }
    Fault fault;
    fault.endpoint = request["endpoint"].get<std::string>();
    // Bare names are expanded and any query is cut: "get-vpn-config" becomes
    // "/functions/v1/get-vpn-config", and "/x?y=1" becomes "/x".
    if (fault.endpoint.front() != '/')
        fault.endpoint = "/functions/v1/" + fault.endpoint;
    fault.endpoint = fault.endpoint.substr(0, fault.endpoint.find('?'));
    // An absent or null key keeps the Fault default. The range is checked on the long long before
    // narrowing to int, so 4294967496 is refused instead of wrapping.
    auto integer = [&](const char *key, int &target, int min, int max) {
        if (!request.contains(key) || request[key].is_null())
            return true;
        if (!request[key].is_number_integer() || request[key].get<long long>() < min || request[key].get<long long>() > max) {
            error = std::string(key) + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max);
            return false;
        }
        target = request[key].get<int>();
        return true;
    };
    if (!integer("status", fault.status, 0, 599) || !integer("delay_ms", fault.delayMs, 0, 30000)
        || !integer("count", fault.remaining, 1, 1000))
        return false;
    // This leaves 0 for a delay only and 100 to 599 for real statuses.
    if (fault.status != 0 && fault.status < 100) {
        error = "status must be 0 (delay only) or an HTTP status from 100 to 599";
        return false;
    }
    if (request.contains("method")) {
        if (!request["method"].is_string()) {
            error = "method must be text";
            return false;
        }
        fault.method = request["method"].get<std::string>();
    }
    if (request.contains("content_type")) {
        if (!request["content_type"].is_string()) {
            error = "content_type must be text";
            return false;
        }
        fault.contentType = request["content_type"].get<std::string>();
    }
    if (request.contains("location")) {
        if (!request["location"].is_string()) {
            error = "location must be text";
            return false;
        }
        fault.location = request["location"].get<std::string>();
    }
    if (request.contains("body")) {
        const auto &body = request["body"];
        // A text body is kept as is, null becomes empty, and any other JSON is serialized, so the
        // object {"a":1} becomes the text {"a":1}.
        fault.body = body.is_string() ? body.get<std::string>() : body.is_null() ? std::string() : body.dump();
    }
    // Validation runs unlocked; only the append needs the mutex.
    std::lock_guard guard(mutex_);
    faults_.push_back(fault);
    return true;
}

void Faults::clear()
{
    std::lock_guard guard(mutex_);
    faults_.clear();
}

std::optional<Fault> Faults::take(const std::string &path, const std::string &method)
{
    std::lock_guard guard(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->endpoint != path || (!it->method.empty() && it->method != method))
            continue;
        // The fault is copied before its count drops and before erase invalidates the iterator.
        // With count 2 it is handed out twice, then removed.
        Fault fault = *it;
        if (--it->remaining <= 0)
            faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

nlohmann::json Faults::list()
{
    std::lock_guard guard(mutex_);
    nlohmann::json out = nlohmann::json::array();
    for (const Fault &fault : faults_)
        out.push_back({{"endpoint", fault.endpoint},
                       {"method", fault.method},
                       {"status", fault.status},
                       {"delay_ms", fault.delayMs},
                       {"count", fault.remaining}});
    return out;
}

} // namespace orvo::devbackend
