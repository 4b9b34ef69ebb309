/*
 * Finds system tools in four fixed folders and runs them with posix_spawn. Each run gets a fixed
 * environment, stdin from a pipe or /dev/null, stdout and optionally stderr sent to /dev/null, and
 * default signal handling. runTool writes any input, then polls waitpid every 5 ms until the tool
 * exits or its timeout passes, and kills it at the timeout. The returned ToolRun records whether
 * the tool started, timed out and how it ended.
 */
#include "runner/linux/process_runner.h"

#include "runner/tunnel_control/monotonic_clock.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace tunnel_control {
namespace {

constexpr const char *kToolFolders[] = {"/usr/sbin", "/usr/bin", "/sbin", "/bin"};

// Follows the shell's convention: exit(3) gives 3, and death by SIGKILL (9) gives 137. Anything
// else gives -1.
int exitCodeOf(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

const char *systemToolPath()
{
    // Same folders in the same order as kToolFolders.
    return "/usr/sbin:/usr/bin:/sbin:/bin";
}

std::string findSystemTool(const std::string &name)
{
    for (const char *folder : kToolFolders) {
        std::string path = std::string(folder) + "/" + name;
        struct stat st
        {
        };
        // The first match wins. Any regular file with an execute bit counts.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111)) return path;
    }
    return {};
}

ToolRun runTool(const std::string &path, const std::vector<std::string> &arguments, const ToolOptions &options)
{
    ToolRun run;
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string pathVariable = std::string("PATH=") + systemToolPath();
    char *envp[] = {const_cast<char *>(pathVariable.c_str()), const_cast<char *>("LC_ALL=C"), nullptr};

    int input[2] = {-1, -1};
    // The pipe exists only when there is input. If creating it fails, the run returns with started
    // false. O_CLOEXEC keeps the write end out of the tool, and the dup2 onto stdin keeps the read
    // end open across exec.
    if (!options.input.empty() && pipe2(input, O_CLOEXEC) != 0) return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (options.discardStderr) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // The caller may block or ignore signals; the tool starts with the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent closes its read end at once, so writes fail instead of blocking once the tool has
    // exited.
    if (input[0] >= 0) close(input[0]);
    if (spawned != 0) {
        if (input[1] >= 0) close(input[1]);
        return run;
    }
    run.started = true;

    if (input[1] >= 0) {
        // A tool that exits early must not end this process through SIGPIPE.
        sigset_t pipeSet;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        sigset_t previous;
        pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
        size_t done = 0;
        while (done < options.input.size()) {
            ssize_t n = write(input[1], options.input.data() + done, options.input.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A failed write, such as EPIPE after the tool exited, stops the input; the exit code
            // still decides the result.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(input[1]);
        timespec zero{0, 0};
        // Takes any SIGPIPE the writes raised while it was blocked, so restoring the old mask
        // cannot deliver it.
        while (sigtimedwait(&pipeSet, nullptr, &zero) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    // A timeoutMs of zero or less puts the deadline at the current time, so a tool still running
    // at the first poll is killed.
    const uint64_t deadline = monotonicMs() + static_cast<uint64_t>(options.timeoutMs > 0 ? options.timeoutMs : 0);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run.exitCode = exitCodeOf(status);
            return run;
        }
        // A waitpid error other than EINTR returns with exitCode -1, so ok() is false.
        if (done < 0 && errno != EINTR) return run;
        if (monotonicMs() >= deadline) {
            // The killed tool is reaped, so no zombie remains.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.timedOut = true;
            return run;
        }
        sleepMs(5);
    }
}

} // namespace tunnel_control
