#pragma once
// Public storage (/storage/v1/object/public/<bucket>/<path> from <data>/storage) and the product
// web site (<data>/site over the seed's site folder).

#include "devbackend/src/context.h"

#include <optional>
#include <string>

namespace orvo::devbackend {

class Storage
{
public:
    explicit Storage(Context &ctx) : ctx_(ctx) {}

    bool handleStorage(const httplib::Request &req, httplib::Response &res);
    bool handleWebsite(const httplib::Request &req, httplib::Response &res);

    // The file under `root` named by '/'-separated `relative`, or none when the name could leave
    // `root` or names no regular file.
    static std::optional<std::string> resolveInside(const std::string &root, const std::string &relative);
    static std::string contentTypeFor(const std::string &path);

private:
    Context &ctx_;
};

} // namespace orvo::devbackend
