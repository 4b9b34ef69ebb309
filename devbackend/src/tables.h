#pragma once
// The table interface under /rest/v1: "profiles" and "client_errors" with their row rules.

#include "devbackend/src/context.h"

namespace orvo::devbackend {

class Tables
{
public:
    explicit Tables(Context &ctx) : ctx_(ctx) {}

    bool handle(const httplib::Request &req, httplib::Response &res);

    // Every client error row, newest last (for the dev endpoint).
    json clientErrors();

private:
    void selectProfiles(const httplib::Request &req, httplib::Response &res, const Caller &caller);
    void updateProfiles(const httplib::Request &req, httplib::Response &res, const Caller &caller);
    void insertClientErrors(const httplib::Request &req, httplib::Response &res, const Caller &caller);

    Context &ctx_;
};

} // namespace orvo::devbackend
