// orvo-devbackend: the local stand-in for the hosted backend and the product web site.

#include "devbackend/src/config.h"
#include "devbackend/src/context.h"
#include "devbackend/src/http_server.h"
#include "devbackend/src/schema.h"
#include "devbackend/src/seeds.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <thread>
#include <unistd.h>

using namespace orvo::devbackend;

namespace {

int addUser(Context &ctx, HttpServer &server)
{
    std::optional<std::string> password = ctx.config.addUserPassword;
    if (ctx.config.passwordFromStdin) {
        std::string line;
        std::getline(std::cin, line);
        password = line;
    }
    const auto created = server.auth().createUser(*ctx.config.addUserEmail, password);
    if (created.id.empty()) {
        std::cerr << "orvo-devbackend: cannot add " << *ctx.config.addUserEmail << ": " << created.error << "\n";
        return 1;
    }
    std::cout << "added " << *ctx.config.addUserEmail << " (" << created.id << ")"
              << (password ? "" : ", no password: code sign-in only") << std::endl;
    return 0;
}

int run(int argc, char **argv)
{
    Config config = loadConfig(argc, argv);
    if (config.help) {
        std::cout << usage();
        return 0;
    }
    std::error_code ec;
    std::filesystem::create_directories(config.dataDir, ec);
    std::filesystem::create_directories(config.storageDir(), ec);
    if (!std::filesystem::is_directory(config.dataDir)) {
        std::cerr << "orvo-devbackend: cannot create the data folder " << config.dataDir << "\n";
        return 1;
    }

    // Blocked before any thread starts, so only the waiter below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Context ctx(std::move(config));
    migrate(ctx.db);
    HttpServer server(ctx);
    applySeeds(ctx, server.auth(), server.dwm());
    if (ctx.config.addUserEmail)
        return addUser(ctx, server);

    const int port = server.bind(ctx.config.port);
    if (port <= 0) {
        std::cerr << "orvo-devbackend: cannot listen on 127.0.0.1:" << ctx.config.port << "\n";
        return 1;
    }
    ctx.baseUrl = "http://127.0.0.1:" + std::to_string(port);
    std::cerr << "orvo-devbackend: data in " << ctx.config.dataDir << (ctx.config.dev ? ", dev endpoints on" : "")
              << "\n";
    std::cout << "base_url: " << ctx.baseUrl << "\n" << "anon_key: " << ctx.anonKey << std::endl;

    std::thread waiter([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    });
    const bool served = server.serve();
    server.stop();
    pthread_kill(waiter.native_handle(), SIGTERM); // wakes the waiter when the server ended on its own
    waiter.join();
    return served ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const ConfigError &error) {
        std::cerr << "orvo-devbackend: " << error.what() << "\n" << usage();
        return 2;
    } catch (const std::exception &error) {
        std::cerr << "orvo-devbackend: " << error.what() << "\n";
        return 1;
    }
}
