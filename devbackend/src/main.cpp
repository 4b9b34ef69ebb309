// orvo-devbackend: the local stand-in for the hosted backend and the product web site.

#include "devbackend/src/config.h"
#include "devbackend/src/context.h"
#include "devbackend/src/http_server.h"
#include "devbackend/src/malware_publication.h"
#include "devbackend/src/schema.h"
#include "devbackend/src/seeds.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <thread>
#include <unistd.h>

using namespace orvo::devbackend;

namespace {

// When passwordFromStdin is set, the first stdin line replaces any configured password, so an
// empty line gives an empty password, not none.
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

// The dev token also goes to a file only the owner can read, for the browser and scripts.
bool writeDevToken(const Context &ctx)
{
    // Removing the file first and then opening with O_EXCL makes it new each run, so mode 0600
    // applies instead of an old file's permissions.
    const std::filesystem::path path = std::filesystem::path(ctx.config.dataDir) / "dev-token";
    std::error_code ec;
    std::filesystem::remove(path, ec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string line = ctx.devToken + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    // A short write or a failed close both count as failure.
    return ::close(fd) == 0 && written;
}

// Startup runs in this order: data folders, signal mask, context, migrations, server and seeds.
// After that it either adds one user and exits, or binds, publishes, writes the token file and
// serves until a stop signal.
int run(int argc, char **argv)
{
    Config config = loadConfig(argc, argv);
    if (config.help) {
        std::cout << usage();
        return 0;
    }
    std::error_code ec;
    // Errors are ignored here, and only the is_directory check below decides.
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
    // Writing to a socket the peer has closed would otherwise end the process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    Context ctx(std::move(config));
    // Migrations run before the seeds, which query seeds_applied and create users.
    migrate(ctx.db);
    HttpServer server(ctx);
    applySeeds(ctx, server.auth(), server.dwm());
    // Adding a user exits before any port is bound.
    if (ctx.config.addUserEmail)
        return addUser(ctx, server);

    const int port = server.bind(ctx.config.port);
    if (port <= 0) {
        std::cerr << "orvo-devbackend: cannot listen on 127.0.0.1:" << ctx.config.port << "\n";
        return 1;
    }
    // Set after binding, so a requested port 0 shows the real port chosen.
    ctx.baseUrl = "http://127.0.0.1:" + std::to_string(port);
    int tlsPort = -1;
    if (!ctx.config.tlsCertificateFile.empty()) {
        tlsPort = server.bindTls(ctx.config.tlsPort, ctx.config.tlsCertificateFile, ctx.config.tlsKeyFile);
        if (tlsPort <= 0) {
            std::cerr << "orvo-devbackend: cannot serve https with " << ctx.config.tlsCertificateFile << " on 127.0.0.1:"
                      << ctx.config.tlsPort << "\n";
            return 1;
        }
    }
    std::cerr << "orvo-devbackend: data in " << ctx.config.dataDir << (ctx.config.dev ? ", dev endpoints on" : "")
              << "\n";
    std::string published;
    // A failed publication is only logged, and the server still starts.
    if (!MalwarePublication(ctx.config, ctx.baseUrl).publish(ctx.config.publishMalwareBuiltAt, published))
        std::cerr << "orvo-devbackend: no malware database published: " << published << "\n";
    if (ctx.config.dev && !writeDevToken(ctx)) {
        std::cerr << "orvo-devbackend: cannot write " << ctx.config.dataDir << "/dev-token\n";
        return 1;
    }
    // stdout carries only these values, and all diagnostics go to stderr.
    std::cout << "base_url: " << ctx.baseUrl << "\n" << "anon_key: " << ctx.anonKey << "\n";
    if (tlsPort > 0)
        std::cout << "tls_url: https://127.0.0.1:" << tlsPort << "\n";
    if (ctx.config.dev)
        std::cout << "dev_token: " << ctx.devToken << "\n";
    std::cout << std::flush;

    std::thread waiter([&] {
        int received = 0;
        // sigwait works because SIGINT and SIGTERM are blocked in every thread, each of which
        // inherits the mask set above.
        sigwait(&stopSignals, &received);
        server.stop();
    });
    const bool served = server.serve();
    server.stop();
    // Without this signal, join would wait forever when serve ended on its own, since no SIGINT or
    // SIGTERM would have arrived.
    pthread_kill(waiter.native_handle(), SIGTERM); // wakes the waiter when the server ended on its own
    waiter.join();
    // Exits with 1 when the plain listener failed.
    return served ? 0 : 1;
}

} // namespace

// Exits with 2 and the usage text for configuration errors, with 1 for any other exception, and
// otherwise with run's own code.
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
