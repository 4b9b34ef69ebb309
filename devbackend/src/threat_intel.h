#pragma once
// "scan-url" and "scan-file" answered from the local threat lists (threats.json).

#include "devbackend/src/context.h"

#include <optional>
#include <string>

namespace orvo::devbackend {

class ThreatIntel
{
public:
    explicit ThreatIntel(Context &ctx) : ctx_(ctx) {}

    void scanUrl(const json &body, httplib::Response &res);
    void scanFile(const json &body, httplib::Response &res);

    // The host of a link as typed by a user ("https://a.example/x", "a.example:8080"), lower-case.
    static std::optional<std::string> hostOf(const std::string &url);

private:
    std::optional<json> lists(httplib::Response &res);

    Context &ctx_;
};

} // namespace orvo::devbackend
