// The executable itself, started as a process: exit codes of the modes and what desktop mode hands the
// application.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {

// Runs the program with the arguments and extra environment; -1 when it did not end within the limit.
int run(const std::string &program, const std::vector<std::string> &arguments, const std::vector<std::string> &env = {},
        std::chrono::seconds limit = std::chrono::seconds(60))
{
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const auto &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(env);
    for (char **e = environ; *e; ++e) envStrings.emplace_back(*e);
    std::vector<char *> envp;
    for (auto &e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -2;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

class RunnerModes : public ::testing::Test
{
protected:
    fs::path dir;
    std::string exe;

    void SetUp() override
    {
        char pattern[] = "/tmp/orvo-modes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // A copy of its own, so "data/app.so" beside it is what this test puts there.
        exe = (dir / "orvo_vpn").string();
        fs::copy_file(ORVO_VPN_PATH, exe);
    }

    void TearDown() override { fs::remove_all(dir); }

    std::string read(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

} // namespace

TEST_F(RunnerModes, installerWithoutAValidSidExitsTen)
{
    EXPECT_EQ(run(exe, {"/tunnel-install"}), 10);
    EXPECT_EQ(run(exe, {"/tunnel-install", ""}), 10);
    EXPECT_EQ(run(exe, {"/tunnel-install", "not-a-sid", "extra"}), 10);
    EXPECT_EQ(run(exe, {"/tunnel-install", "\xFF\xFE"}), 10);
}

#ifdef ORVO_PROBE_APP_PATH
TEST_F(RunnerModes, desktopModeHandsTheApplicationEveryArgumentAndAnsweringTunnelChannel)
{
    fs::create_directories(dir / "data");
    fs::copy_file(ORVO_PROBE_APP_PATH, dir / "data" / "app.so");
    const fs::path out = dir / "probe.txt";
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "ORVO_PROBE_OUT=" + out.string()};

    // A near miss of a mode switch is an ordinary argument of the desktop application.
    EXPECT_EQ(run(exe, {"/SERVICE", "two words", "", "/service", "é"}, env), 0);
    EXPECT_EQ(read(out), "arg:/SERVICE\narg:two words\narg:\narg:/service\narg:é\nstage:disconnected\nstop\n");

    fs::remove(out);
    EXPECT_EQ(run(exe, {}, env), 0);
    EXPECT_EQ(read(out), "stage:disconnected\nstop\n") << "the library is stopped before the host goes";
}

TEST_F(RunnerModes, desktopModeWithoutTheApplicationLibraryExitsOne)
{
    EXPECT_EQ(run(exe, {"/servicex"}, {"QT_QPA_PLATFORM=offscreen"}), 1);
}
#endif
