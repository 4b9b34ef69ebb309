// The stand-in backend's router, without a socket: one request per input, written as
//   METHOD /path?query
//   Header: value
//   (blank line)
//   body
// In header values "$ANON" stands for the public key and "$USER" for a signed-in user's access
// token, so the fuzzer reaches the handlers behind the key and session checks. Every request gets
// an answer with a valid status; injected faults are cleared after each one.
#include "fuzz_check.h"

#include "devbackend/src/config.h"
#include "devbackend/src/context.h"
#include "devbackend/src/http_server.h"
#include "devbackend/src/schema.h"
#include "devbackend/src/seeds.h"

#include <httplib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

using namespace orvo::devbackend;

namespace {

struct Backend
{
    std::unique_ptr<Context> ctx;
    std::unique_ptr<HttpServer> server;
    std::string userToken;
};

Backend *backend = nullptr;

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (std::string::size_type at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void dispatch(httplib::Request &req)
{
    httplib::Response res;
    backend->server->dispatch(req, res);
    // -1: left unset, which the server sends as 200.
    FUZZ_CHECK(res.status == -1 || (res.status >= 100 && res.status <= 599));
}

} // namespace

constexpr const char *kHost = "127.0.0.1:54321";

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static std::ostringstream discarded;
    std::cerr.rdbuf(discarded.rdbuf()); // the request log
    char pattern[] = "/tmp/orvo-fuzz-devbackend-XXXXXX";
    const char *dir = mkdtemp(pattern);
    FUZZ_CHECK(dir != nullptr);
    const std::string data = dir;
    const std::string seed = ORVO_DEVBACKEND_SEED_DIR;
    std::vector<std::string> args{"orvo-devbackend", "--data", data, "--seed", seed, "--dev"};
    std::vector<char *> argv;
    for (std::string &arg : args) argv.push_back(arg.data());
    Config config = loadConfig(int(argv.size()), argv.data());
    std::filesystem::create_directories(config.storageDir());

    backend = new Backend;
    backend->ctx = std::make_unique<Context>(std::move(config));
    backend->ctx->baseUrl = "http://127.0.0.1:54321";
    migrate(backend->ctx->db);
    backend->server = std::make_unique<HttpServer>(*backend->ctx);
    applySeeds(*backend->ctx, backend->server->auth(), backend->server->dwm());
    const auto user = backend->server->auth().createUser("fuzz@orvo.example", std::string("fuzz-password"));
    FUZZ_CHECK(!user.id.empty());
    // Signed in the way the application signs in.
    httplib::Request signIn;
    signIn.method = "POST";
    signIn.path = "/auth/v1/token";
    signIn.params.emplace("grant_type", "password");
    signIn.headers.emplace("apikey", backend->ctx->anonKey);
    signIn.headers.emplace("Host", kHost);
    signIn.body = R"({"email": "fuzz@orvo.example", "password": "fuzz-password"})";
    httplib::Response session;
    backend->server->dispatch(signIn, session);
    const auto answer = nlohmann::json::parse(session.body, nullptr, false);
    FUZZ_CHECK(session.status == 200 && answer.is_object());
    backend->userToken = answer.value("access_token", "");
    FUZZ_CHECK(!backend->userToken.empty());
    // The folder goes when the process ends; a crash leaves it for the reproducer.
    std::atexit([] { std::filesystem::remove_all(backend->ctx->config.dataDir); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const auto headEnd = input.find("\n\n");
    const std::string head = input.substr(0, headEnd);
    std::istringstream lines(head);
    std::string line;
    if (!std::getline(lines, line)) return 0;

    httplib::Request req;
    const auto space = line.find(' ');
    if (space == std::string::npos) return 0;
    req.method = line.substr(0, space);
    const std::string target = line.substr(space + 1);
    const auto question = target.find('?');
    req.path = httplib::detail::decode_url(target.substr(0, question), false);
    if (question != std::string::npos) httplib::detail::parse_query_text(target.substr(question + 1), req.params);
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        value = replaced(replaced(value, "$ANON", backend->ctx->anonKey), "$USER", backend->userToken);
        value = replaced(value, "$DEV", backend->ctx->devToken);
        req.headers.emplace(line.substr(0, colon), value);
    }
    // The server answers only loopback names: without one every request stops at that check.
    if (!req.has_header("Host")) req.headers.emplace("Host", kHost);
    if (headEnd != std::string::npos) req.body = input.substr(headEnd + 2);
    dispatch(req);

    httplib::Request clear;
    clear.method = "DELETE";
    clear.path = "/_dev/faults";
    clear.headers.emplace("Host", kHost);
    clear.headers.emplace("X-Dev-Token", backend->ctx->devToken);
    dispatch(clear);
    return 0;
}
