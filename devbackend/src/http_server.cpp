/*
 * Puts one dispatcher behind a plain loopback HTTP server and an optional TLS one, and install
 * gives both the same limits and catch-all routes. dispatch checks the Host header, gates /_dev/
 * paths on dev mode and the dev token, answers preflights and counts the request. It then lets an
 * armed fault delay or replace the answer, and finally offers the request to the auth, tables,
 * functions, storage and website routers in turn. counts_ is shared by request threads under
 * countsMutex_. bind, and bindTls if used, must run before serve, which blocks until stop.
 */
#include "devbackend/src/http_server.h"

#include "devbackend/src/crypto.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace orvo::devbackend {

namespace {

// Caps request bodies at 1 MiB (1,048,576 bytes), so httplib refuses larger ones before dispatch
// runs.
constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

// True when text begins with prefix. compare clamps the count, so a text shorter than the prefix
// simply fails to match.
bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// We listen on loopback only, so every honest request names a loopback host. Any other name is a
// web page that rebound its own name to 127.0.0.1 to read our answers.
bool isLoopbackHostHeader(const std::string &host)
{
    // Splits off the port: "localhost:8080" gives name "localhost" and port ":8080". An empty or
    // missing header leaves an empty name, which matches nothing.
    std::string name = host;
    std::string port;
    // IPv6 is matched by prefix because its colons would fool the find below. "[::1]:443" leaves
    // ":443", while "[::1]x" leaves "x" and fails the port rule.
    if (startsWith(name, "[::1]")) {
        port = name.substr(5);
        name = "[::1]";
    } else if (const auto colon = name.find(':'); colon != std::string::npos) {
        port = name.substr(colon);
        name = name.substr(0, colon);
    }
    // The port must be a colon plus one to five digits: ":54321" passes, while ":" and ":123456"
    // do not.
    if (!port.empty()) {
        if (port.size() < 2 || port.size() > 6 || port[0] != ':'
            || port.find_first_not_of("0123456789", 1) != std::string::npos)
            return false;
    }
    name = lowerAscii(name);
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

} // namespace

// Members are built in declaration order, and auth_ and functions_ are declared after the services
// they are handed here.
HttpServer::HttpServer(Context &ctx)
    : ctx_(ctx), mailbox_(ctx), auth_(ctx, mailbox_), tables_(ctx), vpn_(ctx), threats_(ctx), dwm_(ctx),
      functions_(ctx, auth_, vpn_, threats_, dwm_), storage_(ctx)
{
    install(server_);
}

void HttpServer::install(httplib::Server &server)
{
    // Both servers get these limits and 10-second read and write timeouts. Every method on every
    // path goes to dispatch, so routing happens there, not in httplib.
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    auto handler = [this](const httplib::Request &req, httplib::Response &res) { dispatch(req, res); };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
    // Catches what escapes dispatch's own try, such as a throw from handleDev or the fault step.
    // Like the access log, it records only the method and path.
    server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr error) {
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

// Port 0 asks httplib for a free port and returns it, or -1. A fixed port returns itself on
// success and -1 otherwise.
int HttpServer::bind(int port)
{
    if (port == 0)
        return server_.bind_to_any_port("127.0.0.1");
    return server_.bind_to_port("127.0.0.1", port) ? port : -1;
}

int HttpServer::bindTls(int port, const std::string &certificateFile, const std::string &keyFile)
{
    // A certificate or key that does not load leaves tls_ empty, so serve starts no TLS thread.
    tls_ = std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str());
    if (!tls_->is_valid()) {
        tls_.reset();
        return -1;
    }
    install(*tls_);
    if (port == 0)
        return tls_->bind_to_any_port("127.0.0.1");
    return tls_->bind_to_port("127.0.0.1", port) ? port : -1;
}

// The TLS server listens on its own thread while this thread blocks on the plain one. When that
// returns, TLS is stopped and joined before the plain server's result is returned.
bool HttpServer::serve()
{
    std::thread tls;
    if (tls_)
        tls = std::thread([this] { tls_->listen_after_bind(); });
    const bool served = server_.listen_after_bind();
    if (tls.joinable()) {
        tls_->stop();
        tls.join();
    }
    return served;
}

void HttpServer::stop()
{
    server_.stop();
    if (tls_)
        tls_->stop();
}

// Order matters here. The Host check comes first, so nothing answers a foreign name. Dev paths
// return before counting and faults, and preflights return before counting.
void HttpServer::dispatch(const httplib::Request &req, httplib::Response &res)
{
    // Paths only: queries and bodies may carry tokens or codes.
    struct LogLine
    {
        const httplib::Request &req;
        httplib::Response &res;
        // The destructor runs on every return, so the log line shows the final status.
        ~LogLine() { std::cerr << req.method << " " << req.path << " " << res.status << "\n"; }
    } logLine{req, res};

    if (!isLoopbackHostHeader(req.get_header_value("Host"))) {
        sendJson(res, 421, {{"message", "This server answers only for 127.0.0.1 and localhost"}});
        return;
    }
    if (startsWith(req.path, "/_dev/")) {
        if (!ctx_.config.dev) {
            sendJson(res, 404, {{"message", "Not found"}});
            return;
        }
        // The header wins over the dev_token query parameter when both are sent.
        const std::string token =
            req.has_header("X-Dev-Token") ? req.get_header_value("X-Dev-Token") : req.get_param_value("dev_token");
        // Compared in constant time, so the response time does not reveal how many leading
        // characters matched.
        if (!crypto::constantTimeEquals(token, ctx_.devToken)) {
            sendJson(res, 401, {{"message", "The development endpoints need this run's dev token"},
                                {"hint", "Send X-Dev-Token (or ?dev_token=) as printed at start and kept in <data>/dev-token"}});
            return;
        }
        // handleDev answers false for an unknown path or method, which falls through to 404.
        if (handleDev(req, res))
            return;
        sendJson(res, 404, {{"message", "Not found"}});
        return;
    }
    // Preflights get an empty 204 and are neither counted nor subject to faults.
    if (req.method == "OPTIONS") {
        sendEmpty(res, 204);
        return;
    }
    {
        // Example: POST /x?grant_type=password counts under "POST /x?grant_type=password". Other
        // query parameters are left out of the key.
        std::string key = req.method + " " + req.path;
        if (req.has_param("grant_type"))
            key += "?grant_type=" + req.get_param_value("grant_type");
        std::lock_guard guard(countsMutex_);
        ++counts_[key];
    }
    // A fault with status 0 only delays, and the request is then handled normally. Otherwise the
    // fault answers itself with its own status, body, type and optional Location.
    if (const auto fault = faults_.take(req.path, req.method)) {
        if (fault->delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        if (fault->status != 0) {
            res.status = fault->status;
            res.set_content(fault->body, fault->contentType.c_str());
            if (!fault->location.empty())
                res.set_header("Location", fault->location);
            return;
        }
    }
    // Routers are tried in this order, and the first to return true owns the response.
    try {
        if (auth_.handle(req, res) || tables_.handle(req, res) || functions_.handle(req, res)
            || storage_.handleStorage(req, res) || storage_.handleWebsite(req, res))
            return;
    } catch (const std::exception &error) {
        std::cerr << req.method << " " << req.path << ": internal error: " << error.what() << "\n";
        // Drops headers a router may already have set before the failure, so they do not go out
        // with the 500.
        res.headers.clear();
        sendJson(res, 500, {{"error", "internal_error"}, {"message", "The dev backend failed on this request"}});
        return;
    }
    sendJson(res, 404, {{"message", "Not found"}});
}

// Runs only after dispatch has checked dev mode and the token. It returns true once it has written
// a response.
bool HttpServer::handleDev(const httplib::Request &req, httplib::Response &res)
{
    const std::string &path = req.path;
    if (startsWith(path, "/_dev/mailbox/") && req.method == "GET") {
        // 14 is the length of "/_dev/mailbox/", so "/_dev/mailbox/a@b" reads the mailbox of the
        // normalized "a@b".
        sendJson(res, 200, mailbox_.messagesFor(AuthService::normalizeEmail(path.substr(14))));
        return true;
    }
    // Other methods on /_dev/faults fall through to the checks below and end in false, hence 404.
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
            // A body that fails to parse, or an add that sets no error text, is reported as
            // invalid_json.
            if (!body || !faults_.add(*body, error))
                sendJson(res, 400, {{"error", error.empty() ? "invalid_json" : error}});
            else
                sendJson(res, 200, json::object());
            return true;
        }
    }
    if (path == "/_dev/peers" && req.method == "GET") {
        const std::string country = req.get_param_value("country");
        // format=wg returns the peers as plain text. country is empty when absent and is passed on
        // as given.
        if (req.get_param_value("format") == "wg")
            res.set_content(vpn_.issuedPeersWireGuardText(country), "text/plain; charset=utf-8");
        else
            sendJson(res, 200, vpn_.issuedPeers(country));
        return true;
    }
    if (path == "/_dev/peers" && req.method == "DELETE") {
        if (vpn_.removePeer(req.get_param_value("clientid")))
            sendJson(res, 200, json::object());
        else
            sendJson(res, 404, {{"error", "unknown_peer"}});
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
        // Requires a string email. password may be missing, which creates the user without one,
        // but it may not be of another type.
        if (!body || !body->is_object() || !body->contains("email") || !(*body)["email"].is_string()
            || (body->contains("password") && !(*body)["password"].is_string())) {
            sendJson(res, 400, {{"error", "expected {\"email\": text, \"password\": optional text}"}});
            return true;
        }
        std::optional<std::string> password;
        if (body->contains("password"))
            password = (*body)["password"].get<std::string>();
        const auto created = auth_.createUser((*body)["email"].get<std::string>(), password);
        // An empty id means createUser refused, with its reason in error.
        if (created.id.empty())
            sendJson(res, 400, {{"error", created.error}});
        else
            sendJson(res, 201, {{"id", created.id}});
        return true;
    }
    if (path == "/_dev/requests" && req.method == "GET") {
        // Copies the counts under the lock and sends them after the lock is released.
        json counts = json::object();
        {
            std::lock_guard guard(countsMutex_);
            for (const auto &[key, count] : counts_)
                counts[key] = count;
        }
        sendJson(res, 200, counts);
        return true;
    }
    if (path == "/_dev/clock" && req.method == "POST") {
        const auto body = parseBody(req);
        // Ten years is 10 × 365 × 86400 = 315,360,000 seconds in either direction. A non-integer
        // such as 1.5 is rejected.
        if (!body || !body->is_object() || !body->contains("offset_seconds") || !(*body)["offset_seconds"].is_number_integer()
            || std::llabs((*body)["offset_seconds"].get<long long>()) > 10LL * 365 * 86400) {
            sendJson(res, 400, {{"error", "expected {\"offset_seconds\": a whole number within ten years}"}});
            return true;
        }
        // Stored in the shared context as an atomic, and the reply echoes the value just set.
        ctx_.clockOffsetSeconds = (*body)["offset_seconds"].get<long long>();
        sendJson(res, 200, {{"offset_seconds", ctx_.clockOffsetSeconds.load()}});
        return true;
    }
    if (path == "/_dev/client_errors" && req.method == "GET") {
        sendJson(res, 200, tables_.clientErrors());
        return true;
    }
    return false;
}

} // namespace orvo::devbackend
