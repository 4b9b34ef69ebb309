#include "devbackend/src/http_server.h"

#include <chrono>
#include <iostream>
#include <thread>

namespace orvo::devbackend {

namespace {

constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

HttpServer::HttpServer(Context &ctx)
    : ctx_(ctx), mailbox_(ctx), auth_(ctx, mailbox_), tables_(ctx), vpn_(ctx), threats_(ctx), dwm_(ctx),
      functions_(ctx, auth_, vpn_, threats_, dwm_), storage_(ctx)
{
    server_.set_payload_max_length(kMaxBodyBytes);
    server_.set_read_timeout(10, 0);
    server_.set_write_timeout(10, 0);
    auto handler = [this](const httplib::Request &req, httplib::Response &res) { dispatch(req, res); };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Patch(".*", handler);
    server_.Delete(".*", handler);
    server_.Options(".*", handler);
    server_.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) {
        }
        std::cerr << req.method << " " << req.path << ": internal error: " << what << "\n";
        sendJson(res, 500, {{"error", "internal_error"}, {"message", "The dev backend failed on this request"}});
    });
}

int HttpServer::bind(int port)
{
    if (port == 0)
        return server_.bind_to_any_port("127.0.0.1");
    return server_.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool HttpServer::serve()
{
    return server_.listen_after_bind();
}

void HttpServer::stop()
{
    server_.stop();
}

void HttpServer::dispatch(const httplib::Request &req, httplib::Response &res)
{
    // Paths only: queries and bodies may carry tokens or codes.
    struct LogLine
    {
        const httplib::Request &req;
        httplib::Response &res;
        ~LogLine() { std::cerr << req.method << " " << req.path << " " << res.status << "\n"; }
    } logLine{req, res};

    if (startsWith(req.path, "/_dev/")) {
        if (ctx_.config.dev && handleDev(req, res))
            return;
        sendJson(res, 404, {{"message", "Not found"}});
        return;
    }
    if (req.method == "OPTIONS") {
        sendEmpty(res, 204);
        return;
    }
    if (const auto fault = faults_.take(req.path, req.method)) {
        if (fault->delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        if (fault->status != 0) {
            res.status = fault->status;
            res.set_content(fault->body, fault->contentType.c_str());
            return;
        }
    }
    try {
        if (auth_.handle(req, res) || tables_.handle(req, res) || functions_.handle(req, res)
            || storage_.handleStorage(req, res) || storage_.handleWebsite(req, res))
            return;
    } catch (const std::exception &error) {
        std::cerr << req.method << " " << req.path << ": internal error: " << error.what() << "\n";
        res.headers.clear();
        sendJson(res, 500, {{"error", "internal_error"}, {"message", "The dev backend failed on this request"}});
        return;
    }
    sendJson(res, 404, {{"message", "Not found"}});
}

bool HttpServer::handleDev(const httplib::Request &req, httplib::Response &res)
{
    const std::string &path = req.path;
    if (startsWith(path, "/_dev/mailbox/") && req.method == "GET") {
        sendJson(res, 200, mailbox_.messagesFor(AuthService::normalizeEmail(path.substr(14))));
        return true;
    }
    if (path == "/_dev/faults") {
        if (req.method == "DELETE") {
            faults_.clear();
            sendJson(res, 200, json::object());
            return true;
        }
        if (req.method == "GET") {
            sendJson(res, 200, faults_.list());
            return true;
        }
        if (req.method == "POST") {
            std::string error;
            const auto body = parseBody(req);
            if (!body || !faults_.add(*body, error))
                sendJson(res, 400, {{"error", error.empty() ? "invalid_json" : error}});
            else
                sendJson(res, 200, json::object());
            return true;
        }
    }
    if (path == "/_dev/peers" && req.method == "GET") {
        const std::string country = req.get_param_value("country");
        if (req.get_param_value("format") == "wg")
            res.set_content(vpn_.issuedPeersWireGuardText(country), "text/plain; charset=utf-8");
        else
            sendJson(res, 200, vpn_.issuedPeers(country));
        return true;
    }
    if (path == "/_dev/servers" && req.method == "POST") {
        std::string error;
        const auto body = parseBody(req);
        if (!body || !vpn_.registerServer(*body, error))
            sendJson(res, 400, {{"error", error.empty() ? "invalid_json" : error}});
        else
            sendJson(res, 200, json::object());
        return true;
    }
    if (path == "/_dev/users" && req.method == "POST") {
        const auto body = parseBody(req);
        if (!body || !body->is_object() || !body->contains("email") || !(*body)["email"].is_string()
            || (body->contains("password") && !(*body)["password"].is_string())) {
            sendJson(res, 400, {{"error", "expected {\"email\": text, \"password\": optional text}"}});
            return true;
        }
        std::optional<std::string> password;
        if (body->contains("password"))
            password = (*body)["password"].get<std::string>();
        const auto created = auth_.createUser((*body)["email"].get<std::string>(), password);
        if (created.id.empty())
            sendJson(res, 400, {{"error", created.error}});
        else
            sendJson(res, 201, {{"id", created.id}});
        return true;
    }
    if (path == "/_dev/client_errors" && req.method == "GET") {
        sendJson(res, 200, tables_.clientErrors());
        return true;
    }
    return false;
}

} // namespace orvo::devbackend
