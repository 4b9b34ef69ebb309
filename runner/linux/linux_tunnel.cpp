/*
 * Runs one WireGuard tunnel as the service body. runLinuxTunnel blocks the stop signals and
 * SIGCHLD so that only sigtimedwait takes them, then reads and parses the config. A Tunnel starts
 * wireguard-go as a child, waits for its control socket, loads the keys with wg setconf, runs the
 * planned ip commands and applies DNS. After it tells systemd it is ready, it waits for a stop
 * signal or for the child's end. tearDown then undoes DNS, stops the child, runs the down commands
 * and restores src_valid_mark. The destructor also calls tearDown, so a failed bring-up is undone
 * when runLinuxTunnel returns.
 */
#include "runner/linux/linux_tunnel.h"

#include "runner/linux/process_runner.h"
#include "runner/linux/tunnel_plan.h"
#include "runner/linux/wg_quick_config.h"
#include "runner/tunnel_control/monotonic_clock.h"

#include <systemd/sd-daemon.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace tunnel_control {
namespace {

constexpr const char *kUapiFolder = "/var/run/wireguard";
// How long bringUp waits for wireguard-go's control socket before it gives up.
constexpr int kSocketWaitMs = 5000;
// How long tearDown gives wireguard-go after SIGTERM before it sends SIGKILL.
constexpr int kChildStopWaitMs = 3000;
// Lets the reverse-path check see the fwmark of the tunnel's own packets; without it a full tunnel's
// policy routing drops the endpoint's replies on a system with strict reverse-path filtering.
constexpr const char *kSrcValidMark = "/proc/sys/net/ipv4/conf/all/src_valid_mark";

// The first line of a /proc/sys file; empty when it cannot be read.
std::string readSysctl(const char *path)
{
    // Takes one read of at most 31 bytes and keeps what comes before the first newline, so "1\n"
    // becomes "1".
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[32];
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0) return {};
    std::string value(buffer, static_cast<size_t>(n));
    return value.substr(0, value.find('\n'));
}

// True only when the whole value went out in a single write. Callers pass the bare value, such as
// "1", with no newline.
bool writeSysctl(const char *path, const std::string &value)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    close(fd);
    return ok;
}

// The level is an sd-daemon prefix such as SD_ERR, which the journal reads as the line's priority.
// Text longer than 511 bytes is cut.
void logLine(const char *level, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%sorvo-tunnel: %s\n", level, text);
    std::fflush(stderr);
}

// These signals mean stop. They stay blocked for the whole process, so every wait below takes them
// from the pending set.
sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, sig);
    return set;
}

// Waits up to `ms` for a stop signal or the child's end; true when a stop signal came.
bool waitForStopOrChild(int ms)
{
    // The signals are blocked, so sigtimedwait removes one pending signal from the set. A negative
    // ms waits forever. SIGCHLD, a timeout or an error all return false, and the caller then
    // checks the child itself. For example, 1250 ms becomes 1 s and 250000000 ns.
    sigset_t set = stopSignals();
    sigaddset(&set, SIGCHLD);
    timespec timeout{ms / 1000, (ms % 1000) * 1000000L};
    siginfo_t info{};
    const int sig = sigtimedwait(&set, &info, ms < 0 ? nullptr : &timeout);
    return sig == SIGTERM || sig == SIGINT || sig == SIGHUP;
}

bool stopPending()
{
    // It only looks and takes nothing, so a stop seen here is still pending for the next
    // sigtimedwait.
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGTERM) || sigismember(&pending, SIGINT) || sigismember(&pending, SIGHUP);
}

// wireguard-go in the foreground, killed by the kernel when this process ends however it ends.
pid_t startWireguardGo(const std::string &program, const std::string &interfaceName)
{
    // The child gets a fixed three-entry environment, so nothing from this process's environment
    // reaches it.
    const std::string pathVariable = std::string("PATH=") + systemToolPath();
    char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>("-f"),
                    const_cast<char *>(interfaceName.c_str()), nullptr};
    char *envp[] = {const_cast<char *>(pathVariable.c_str()), const_cast<char *>("LOG_LEVEL=error"),
                    const_cast<char *>("WG_I_PREFER_BUGGY_USERSPACE_TO_POLISHED_KMOD=1"), nullptr};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // In the parent this is the child's pid, or -1 when fork failed; bringUp reports errno for the
    // negative case.
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // PR_SET_PDEATHSIG does not cover a parent that ended before the call. The child therefore
    // exits when its parent is no longer the one recorded before fork.
    if (getppid() != parent) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    // The blocked mask survives fork and execve. Without this reset, the SIGTERM from tearDown
    // would stay pending and never reach wireguard-go.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    // Only stdin and stdout go to /dev/null. stderr stays with the service, so wireguard-go's
    // errors reach the journal.
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
    }
    execve(argv[0], argv, envp);
    // This is reached only when execve failed. _exit skips the atexit handlers and stdio buffers
    // copied from the parent.
    _exit(127);
}

// Reaps the child if it has ended. A waitpid error, such as a pid that was already reaped, counts
// as not alive.
bool childAlive(pid_t pid, int *status)
{
    return waitpid(pid, status, WNOHANG) == 0;
}

// Records which tool applyDns used, so that revertDns undoes exactly that change.
enum class DnsBackend { none, resolved, resolvconf };

class Tunnel
{
public:
    // config and tools are held by reference and must outlive the Tunnel. plan is derived once
    // from the config, and bring-up and tear-down both read it.
    Tunnel(const WgQuickConfig &config, const TunnelTools &tools)
        : config(config), tools(tools), plan(planTunnel(config, kTunnelInterface))
    {
    }

    ~Tunnel() { tearDown(); }

    bool bringUp()
    {
        // The cleanup commands run quietly and any socket left by a killed run is unlinked before
        // a new wireguard-go starts.
        runAll(cleanupCommands(kTunnelInterface));
        removeStaleSocket();

        child = startWireguardGo(tools.wireguardGo, kTunnelInterface);
        if (child < 0) return failed("could not start wireguard-go: %s", std::strerror(errno));
        // waitForSocket has already logged its reason.
        if (!waitForSocket()) return false;

        ToolOptions setconf;
        setconf.input = wgSetconfText(config, plan.fwmark());
        setconf.discardStderr = true; // wg quotes offending lines, and these hold the keys
        ToolRun run = runTool(tools.wg, {"setconf", kTunnelInterface, "/dev/stdin"}, setconf);
        // The script holds the private key, so its bytes are overwritten before the options object
        // frees them.
        setconf.input.assign(setconf.input.size(), '\0');
        if (!run.ok()) return failed("wg setconf was refused (exit %d)", run.exitCode);

        // The old value is kept only when this step changes it, so tearDown restores only what it
        // changed. A value that cannot be read is restored as 0.
        if (plan.fullTunnel4) {
            const std::string previous = readSysctl(kSrcValidMark);
            if (previous != "1") {
                if (!writeSysctl(kSrcValidMark, "1")) return failed("could not set %s", kSrcValidMark);
                srcValidMarkBefore = previous.empty() ? "0" : previous;
            }
        }
        for (const IpCommand &command : plan.up) {
            // A stop between ip commands ends the bring-up. The destructor's tearDown then runs
            // the down commands.
            if (stopPending()) return failed("stop requested while coming up");
            if (!runTool(tools.ip, command).ok())
                return failed("ip %s %s failed", command[0].c_str(), command.size() > 1 ? command[1].c_str() : "");
        }
        // DNS comes last, and its failure fails the whole bring-up.
        return applyDns();
    }

    // Blocks until a stop signal (true) or the end of wireguard-go (false).
    bool runUntilStopped()
    {
        for (;;) {
            // A false return means SIGCHLD or an error. The loop continues while the child still
            // runs.
            if (waitForStopOrChild(-1)) return true;
            int status = 0;
            if (!childAlive(child, &status)) {
                child = -1;
                // systemd stops the whole control group: a stop signal may trail the child's end.
                if (stopPending() || waitForStopOrChild(200)) return true;
                logLine(SD_ERR, "wireguard-go ended unexpectedly");
                return false;
            }
        }
    }

    void tearDown()
    {
        // Both runLinuxTunnel and the destructor call this, and the flag keeps it to one run.
        if (tornDown) return;
        tornDown = true;
        revertDns();
        if (child > 0) {
            kill(child, SIGTERM);
            // Each 50 ms wait wakes on SIGCHLD, so an early exit is seen at once.
            const uint64_t deadline = monotonicMs() + kChildStopWaitMs;
            int status = 0;
            while (childAlive(child, &status) && monotonicMs() < deadline)
                waitForStopOrChild(50);
            // When the child outlives the 3 s deadline, it gets SIGKILL and a blocking waitpid
            // reaps it.
            if (childAlive(child, &status)) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
            }
            child = -1;
        }
        // The down commands ignore errors, because a bring-up that failed midway applied only some
        // of them.
        runAll(plan.down);
        removeStaleSocket();
        if (!srcValidMarkBefore.empty()) writeSysctl(kSrcValidMark, srcValidMarkBefore);
        srcValidMarkBefore.clear();
    }

    // Only counts and modes go in here, with no addresses or keys, because this text ends up in
    // the unit's status and the journal.
    std::string summary() const
    {
        std::string text = std::to_string(config.peers.size()) + " peer(s), " +
                           std::to_string(config.interface.addresses.size()) + " address(es)";
        if (plan.fullTunnel4 || plan.fullTunnel6) text += ", all traffic";
        if (dns != DnsBackend::none)
            text += dns == DnsBackend::resolved ? ", DNS via systemd-resolved" : ", DNS via resolvconf";
        return text;
    }

private:
    // Logs the message and returns false, so callers can write "return failed(...)".
    bool failed(const char *format, ...)
    {
        char text[400];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        logLine(SD_ERR, "%s", text);
        return false;
    }

    // Output is discarded and failures are ignored. This is for cleanup and down commands, which
    // may meet a partly built state.
    void runAll(const std::vector<IpCommand> &commands)
    {
        ToolOptions quiet;
        quiet.discardStderr = true;
        for (const IpCommand &command : commands)
            runTool(tools.ip, command, quiet);
    }

    // waitForSocket and removeStaleSocket both use this path.
    std::string socketPath() const { return std::string(kUapiFolder) + "/" + kTunnelInterface + ".sock"; }

    // Left behind only when a wireguard-go was killed; a live one is ours and gone by now.
    void removeStaleSocket() { unlink(socketPath().c_str()); }

    bool waitForSocket()
    {
        // Checks every 20 ms, for up to 5 s, for a socket file at the path. It fails early when
        // the child exits or a stop arrives, and each wait also wakes on SIGCHLD.
        const uint64_t deadline = monotonicMs() + kSocketWaitMs;
        for (;;) {
            struct stat st
            {
            };
            if (stat(socketPath().c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
            int status = 0;
            if (!childAlive(child, &status)) {
                child = -1;
                return failed("wireguard-go exited while starting");
            }
            if (monotonicMs() >= deadline) return failed("wireguard-go did not open its control socket");
            if (waitForStopOrChild(20)) return failed("stop requested while coming up");
        }
    }

    bool applyDns()
    {
        const WgInterface &in = config.interface;
        // With no DNS lines in the config, DNS stays untouched and dns stays none.
        if (in.dnsServers.empty() && in.dnsSearch.empty()) return true;
        const std::string resolvectl = findSystemTool("resolvectl");
        const std::string resolvconf = findSystemTool("resolvconf");
        // systemd-resolved is chosen only when resolvectl exists and resolved's varlink socket is
        // present; otherwise resolvconf is tried.
        if (!resolvectl.empty() && access("/run/systemd/resolve/io.systemd.Resolve", F_OK) == 0) {
            // dns is set before any command runs, so revertDns also undoes a change that was only
            // partly applied.
            dns = DnsBackend::resolved;
            dnsTool = resolvectl;
            std::vector<std::string> servers = {"dns", kTunnelInterface};
            servers.insert(servers.end(), in.dnsServers.begin(), in.dnsServers.end());
            std::vector<std::string> domains = {"domain", kTunnelInterface};
            // In a full tunnel, the routing domain "~." sends every query to this link's servers,
            // not only the queries for the search domains.
            if (plan.fullTunnel4 || plan.fullTunnel6) domains.push_back("~.");
            domains.insert(domains.end(), in.dnsSearch.begin(), in.dnsSearch.end());
            if (!in.dnsServers.empty() && !runTool(dnsTool, servers).ok()) return failed("resolvectl dns failed");
            // domains always starts with "domain" and the interface, so a size above two means
            // there are domains to set.
            if (domains.size() > 2 && !runTool(dnsTool, domains).ok()) return failed("resolvectl domain failed");
            return true;
        }
        if (!resolvconf.empty()) {
            dns = DnsBackend::resolvconf;
            dnsTool = resolvconf;
            ToolOptions options;
            for (const std::string &server : in.dnsServers)
                options.input += "nameserver " + server + "\n";
            if (!in.dnsSearch.empty()) {
                options.input += "search";
                for (const std::string &domain : in.dnsSearch)
                    options.input += " " + domain;
                options.input += "\n";
            }
            if (!runTool(dnsTool, {"-a", kTunnelInterface, "-m", "0", "-x"}, options).ok())
                return failed("resolvconf refused the tunnel's DNS servers");
            return true;
        }
        // A missing DNS tool does not fail the tunnel; it comes up with the system's DNS.
        logLine(SD_WARNING, "DNS left unchanged: neither systemd-resolved nor resolvconf is available");
        return true;
    }

    void revertDns()
    {
        ToolOptions quiet;
        quiet.discardStderr = true;
        if (dns == DnsBackend::resolved)
            runTool(dnsTool, {"revert", kTunnelInterface}, quiet);
        else if (dns == DnsBackend::resolvconf)
            runTool(dnsTool, {"-d", kTunnelInterface, "-f"}, quiet);
        // After this reset, a second call does nothing.
        dns = DnsBackend::none;
    }

    const WgQuickConfig &config;
    const TunnelTools &tools;
    TunnelPlan plan;
    pid_t child = -1;
    DnsBackend dns = DnsBackend::none;
    std::string dnsTool;
    std::string srcValidMarkBefore; // set only when this tunnel changed it
    bool tornDown = false;
};

} // namespace

// Each tool is an empty string when not found; complete() checks all three.
TunnelTools TunnelTools::find()
{
    return {findSystemTool("wireguard-go"), findSystemTool("wg"), findSystemTool("ip")};
}

bool readTunnelConfigFile(const std::string &path, std::string &text, std::string &error)
{
    text.clear();
    // O_NOFOLLOW refuses a final symlink, and ELOOP tells that case apart. O_NONBLOCK keeps a FIFO
    // from hanging the open. The checks that follow use fstat on the opened file itself.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ELOOP ? "the config path is a symbolic link"
                               : std::string("cannot open the config: ") + std::strerror(errno);
        return false;
    }
    struct stat st
    {
    };
    bool ok = fstat(fd, &st) == 0;
    if (!ok)
        error = "cannot inspect the config";
    else if (!S_ISREG(st.st_mode))
        error = "the config is not a regular file", ok = false;
    else if (static_cast<unsigned long long>(st.st_size) > kMaxWgQuickConfigBytes)
        error = "the config is larger than 64 KiB", ok = false;
    text.clear();
    while (ok) {
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read the config", ok = false;
            break;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // The loop stops at most one 4096-byte chunk past the limit.
        if (text.size() > kMaxWgQuickConfigBytes) error = "the config is larger than 64 KiB", ok = false;
    }
    close(fd);
    // Whatever was read may hold keys, so it is zeroed before it is cleared.
    if (!ok) text.assign(text.size(), '\0'), text.clear();
    return ok;
}

int runLinuxTunnel(const std::string &configPath, const TunnelTools &tools)
{
    // Stop requests and the child's end are taken synchronously, so none arrives between two steps
    // of the set-up or the tear-down.
    sigset_t blocked = stopSignals();
    sigaddset(&blocked, SIGCHLD);
    // The mask stays for the life of the process. Each child restores the defaults itself.
    sigprocmask(SIG_BLOCK, &blocked, nullptr);

    std::string text;
    std::string error;
    if (!readTunnelConfigFile(configPath, text, error)) {
        logLine(SD_ERR, "%s", error.c_str());
        return 0;
    }
    WgQuickParseResult parsed = parseWgQuickConfig(text);
    // Once parsed, the raw text is wiped, and only the parsed config keeps the keys.
    text.assign(text.size(), '\0');
    if (!parsed.config) {
        logLine(SD_ERR, "the config was rejected: %s", parsed.error.c_str());
        return 0;
    }
    if (!tools.complete()) {
        logLine(SD_ERR, "wireguard-go, wg and ip must be installed");
        return 0;
    }

    // From here on, the Tunnel's destructor undoes a partial bring-up on every return path.
    Tunnel tunnel(*parsed.config, tools);
    const uint64_t started = monotonicMs();
    if (!tunnel.bringUp()) return 0;
    const std::string status = "STATUS=Tunnel up: " + tunnel.summary();
    // READY=1 ends systemd's start wait. STATUS= sets the unit's status text, which
    // readServiceStatus reads back.
    sd_notify(0, ("READY=1\n" + status).c_str());
    logLine(SD_NOTICE, "tunnel up in %llu ms: %s", static_cast<unsigned long long>(monotonicMs() - started),
            tunnel.summary().c_str());

    const bool stopped = tunnel.runUntilStopped();
    sd_notify(0, "STOPPING=1\nSTATUS=Tearing the tunnel down");
    tunnel.tearDown();
    logLine(SD_NOTICE, "tunnel down");
    // A stop request gives 1. An unexpected end of wireguard-go gives 0.
    return stopped ? 1 : 0;
}

} // namespace tunnel_control
