/*
 * Tests the Linux tunnel service port and its helpers against real files, processes and system
 * tools. Covered are the bounded config read, the private config write, folder ACLs, the
 * installer's uid check, running tools without a shell, the journal hint, the unit's confinement
 * and the protected copy of the service program. Each test works in its own temporary folder.
 * Tests that need root or systemd-analyze skip themselves when these are absent. The last test
 * runs a copy of this binary as a child, which swaps its own file before the copy is made.
 */
#include "runner/linux/linux_tunnel.h"
#include "runner/linux/process_runner.h"
#include "runner/tunnel_control/linux/linux_service_port.h"
#include "runner/tunnel_control/linux/systemd_texts.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace tunnel_control {
namespace {

// A unique folder under /tmp for one test, removed with all its contents when the object goes out
// of scope. file() names an entry inside it.
class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/linux_tunnel_test.XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const std::string &name) const { return path + "/" + name; }
    std::string path;
};

void writeText(const std::string &path, const std::string &text)
{
    // Creates or truncates the file and writes the text unchanged. The temporary stream closes it
    // at the end of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file byte for byte. A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(linux_tunnel_files, ServiceReadsOnlyARegularFileOfBoundedSize)
{
    TempDir dir;
    writeText(dir.file("good.conf"), "[Interface]\n");
    writeText(dir.file("secret"), "root only");
    symlink(dir.file("secret").c_str(), dir.file("link.conf").c_str());
    mkfifo(dir.file("fifo.conf").c_str(), 0600);
    mkdir(dir.file("dir.conf").c_str(), 0700);
    // 64 * 1024 + 1 = 65537 bytes, the smallest size above the reader's limit.
    writeText(dir.file("big.conf"), std::string(64 * 1024 + 1, '#'));

    std::string text;
    std::string error;
    EXPECT_TRUE(readTunnelConfigFile(dir.file("good.conf"), text, error)) << error;
    EXPECT_EQ(text, "[Interface]\n");

    const struct
    {
        const char *name;
        const char *error;
    } refused[] = {
        {"link.conf", "the config path is a symbolic link"},
        {"fifo.conf", "the config is not a regular file"}, // must not block either
        {"dir.conf", "the config is not a regular file"},
        {"big.conf", "the config is larger than 64 KiB"},
        {"missing.conf", "cannot open the config: No such file or directory"},
    };
    // Each refusal must also leave the output text empty, even though the good read before it
    // filled that text.
    for (const auto &c : refused) {
        EXPECT_FALSE(readTunnelConfigFile(dir.file(c.name), text, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_TRUE(text.empty()) << c.name;
    }
}

TEST(linux_tunnel_files, ConfigWriteReplacesWhateverIsThereWithAPrivateFile)
{
    TempDir dir;
    LinuxServicePort port;
    writeText(dir.file("target"), "keep me");
    // The config path starts out as a symbolic link to another file, which the write must replace
    // rather than follow.
    symlink(dir.file("target").c_str(), dir.file("RaraDAD.conf").c_str());
    // The umask is cleared so the file's mode shows only what createFile asks for, then restored
    // straight after the call.
    const mode_t previous = umask(0);

    Opened<FileHandle> file = port.createFile(dir.file("RaraDAD.conf"));
    umask(previous);
    ASSERT_TRUE(file) << file.error;
    // CRLF line ends show that the text is stored byte for byte, with no line-end conversion.
    const std::string config = "[Interface]\r\nPrivateKey = x\r\n";
    uint32_t written = 0;
    EXPECT_EQ(port.writeFile(*file.handle, config.data(), static_cast<uint32_t>(config.size()), written), 0u);
    EXPECT_EQ(written, config.size());
    // The handle is closed before lstat and the read, so the written data is what gets checked.
    file.handle.reset();

    struct stat st{};
    ASSERT_EQ(lstat(dir.file("RaraDAD.conf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(readText(dir.file("RaraDAD.conf")), config); // stored exactly as received
    // The link's old target is unchanged, so the write went to a new file and not through the
    // link.
    EXPECT_EQ(readText(dir.file("target")), "keep me");

    // A missing parent folder and a second delete of the same path come back as the win_error
    // codes the port returns.
    EXPECT_EQ(port.createFile(dir.file("no-folder/RaraDAD.conf")).error, win_error::kPathNotFound);
    EXPECT_EQ(port.deleteFile(dir.file("RaraDAD.conf")), 0u);
    EXPECT_EQ(port.deleteFile(dir.file("RaraDAD.conf")), win_error::kFileNotFound);
}

TEST(linux_tunnel_files, FolderAclNamesOnlyTheLastUserAndNoDefaults)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to root";
    TempDir dir;
    LinuxServicePort port;
    const std::string folder = dir.file("raradad");
    EXPECT_EQ(port.createDirectory(folder), 0u);
    // Creating a folder that already exists reports kAlreadyExists.
    EXPECT_EQ(port.createDirectory(folder), win_error::kAlreadyExists);
    // A default ACL naming another uid (4242) is set first, so the test can show that
    // setFolderSecurity leaves no defaults behind.
    acl_t withDefault = acl_from_text("u::rwx,g::rwx,o::rwx,u:4242:rwx,m::rwx");
    ASSERT_EQ(acl_set_file(folder.c_str(), ACL_TYPE_DEFAULT, withDefault), 0);
    acl_free(withDefault);

    // Called with uid 1 and then uid 0; only the last uid may appear in the access ACL.
    ASSERT_TRUE(port.setFolderSecurity(folder, {"", "1"}).ok());
    ASSERT_TRUE(port.setFolderSecurity(folder, {"", "0"}).ok()); // a second install replaces the first
    acl_t access = acl_get_file(folder.c_str(), ACL_TYPE_ACCESS);
    char *text = acl_to_any_text(access, nullptr, ',', TEXT_NUMERIC_IDS);
    // Owner and uid 0 get rwx, the owning group and others get nothing, and the mask is rwx.
    EXPECT_STREQ(text, "user::rwx,user:0:rwx,group::---,mask::rwx,other::---");
    acl_free(text);
    acl_free(access);
    acl_t defaults = acl_get_file(folder.c_str(), ACL_TYPE_DEFAULT);
    int entries = 0;
    acl_entry_t entry;
    // Counts the entries of the default ACL; zero means all defaults were removed.
    for (int r = acl_get_entry(defaults, ACL_FIRST_ENTRY, &entry); r == 1; r = acl_get_entry(defaults, ACL_NEXT_ENTRY, &entry))
        ++entries;
    acl_free(defaults);
    EXPECT_EQ(entries, 0);

    symlink(folder.c_str(), dir.file("elsewhere").c_str());
    // Through a symbolic link the apply step fails. A uid text with trailing junk fails earlier,
    // at the descriptor step.
    EXPECT_EQ(port.setFolderSecurity(dir.file("elsewhere"), {"", "0"}).failure, SecurityResult::Failure::apply);
    EXPECT_EQ(port.setFolderSecurity(folder, {"", "4294967294x"}).failure, SecurityResult::Failure::descriptor);
}

TEST(linux_tunnel_files, InstallerAcceptsOnlyAnExistingUidOfTheCaller)
{
    LinuxServicePort port;
    unsetenv("PKEXEC_UID");
    // With PKEXEC_UID unset, "0" is accepted. The refused texts cover empty, names, signs, leading
    // zeros, trailing space, large numbers and a Windows-style SID.
    EXPECT_TRUE(port.isValidSid("0"));
    for (const char *bad : {"", "root", "-1", "+0", "00", "0 ", "4294967295", "99999999999", "3999999999", "S-1-5-18"})
        EXPECT_FALSE(port.isValidSid(bad)) << bad;
    // With PKEXEC_UID set, only that uid is accepted, so "0" is refused under uid 1 and accepted
    // under uid 0.
    setenv("PKEXEC_UID", "1", 1);
    EXPECT_FALSE(port.isValidSid("0")) << "pkexec run by uid 1 must not grant uid 0";
    setenv("PKEXEC_UID", "0", 1);
    EXPECT_TRUE(port.isValidSid("0"));
    // Restores the environment so later tests see PKEXEC_UID unset.
    unsetenv("PKEXEC_UID");
}

TEST(linux_tunnel_files, ToolsRunWithoutAShellAndWithinTheirTime)
{
    TempDir dir;
    const std::string sh = findSystemTool("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_TRUE(findSystemTool("no-such-tool-orvo").empty());

    // An argument is one argument, whatever it holds.
    const std::string marker = dir.file("touched");
    // The literal holds two command substitutions that would create the marker file if any shell
    // expanded them.
    const std::string literal = "$(touch " + marker + "); `touch " + marker + "`";
    // sh -c receives the literal as $1 and writes it to $2 unchanged. The output must match the
    // literal and the marker must not exist.
    ToolRun run = runTool(sh, {"-c", "printf %s \"$1\" > \"$2\"", "sh", literal, dir.file("out")});
    EXPECT_TRUE(run.ok()) << run.exitCode;
    EXPECT_EQ(readText(dir.file("out")), literal);
    EXPECT_NE(access(marker.c_str(), F_OK), 0);

    ToolOptions input;
    input.input = std::string(200000, 'k'); // more than a pipe holds
    // The shell counts its standard input with wc -c, so success means all 200000 bytes arrived.
    run = runTool(sh, {"-c", "test \"$(wc -c)\" = 200000"}, input);
    EXPECT_TRUE(run.ok()) << run.exitCode;

    EXPECT_EQ(runTool(sh, {"-c", "exit 7"}).exitCode, 7);
    ToolOptions quick;
    quick.timeoutMs = 100;
    // A 100 ms limit against a 5 s sleep: the tool is stopped, reported as timed out, and not ok.
    run = runTool(sh, {"-c", "sleep 5"}, quick);
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.ok());
    // A program path that does not exist is reported as not started.
    EXPECT_FALSE(runTool(dir.file("missing"), {}).started);
    ToolOptions early;
    early.input = std::string(1 << 20, 'x'); // the tool never reads it: no SIGPIPE for us
    // The exit code still comes through although the 1 MiB of input was never read.
    EXPECT_EQ(runTool(sh, {"-c", "exit 3"}, early).exitCode, 3);
}

// Runs the command through popen and returns all of its standard output. If popen fails, the
// result is an empty string.
std::string commandOutput(const std::string &command)
{
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST(linux_tunnel_files, TheJournalHintWorksWhenPastedIntoAShell)
{
    LinuxServicePort port;
    const std::string hint = port.tunnelLogDisplayPath();
    ASSERT_EQ(hint.rfind("journalctl ", 0), 0u) << hint;
    // The words a shell makes of the hint, one a line.
    const std::string words = commandOutput("/bin/sh -c \"printf '%s\\n' " + hint.substr(11) + "\"");
    // The backslash of the unit name must survive the shell, so that \x24 reaches journalctl
    // literally.
    EXPECT_EQ(words, "-u\nWireGuardTunnel\\x24RaraDAD.service\n") << hint;
}

TEST(linux_tunnel_files, TheUnitIsConfinedAsTheTunnelAllows)
{
    if (access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "systemd-analyze is not installed";
    TempDir dir;
    const auto unit = tunnelUnitText({"/usr/local/libexec/orvo-vpn/orvo_vpn_service", "/var/lib/raradad/RaraDAD.conf",
                                      "Orvo VPN Tunnel", "/usr/sbin/ip", "/usr/sbin/resolvconf"});
    ASSERT_TRUE(unit);
    const std::string path = dir.file("WireGuardTunnel\\x24RaraDAD.service");
    writeText(path, *unit);
    const std::string report =
        commandOutput("cd '" + dir.path + "' && systemd-analyze security --offline=true --no-pager "
                      "'WireGuardTunnel\\x24RaraDAD.service' 2>&1");
    // Reads the number after "Overall exposure level for <unit>: " in the offline report. It must
    // be above 0 and at most 3.5.
    const size_t at = report.find("Overall exposure level for ");
    ASSERT_NE(at, std::string::npos) << report;
    const size_t colon = report.find(": ", at);
    ASSERT_NE(colon, std::string::npos) << report;
    const double exposure = std::strtod(report.c_str() + colon + 2, nullptr);
    EXPECT_GT(exposure, 0.0) << report;
    EXPECT_LE(exposure, 3.5) << report;
    // What the tunnel cannot work without stays allowed.
    for (const char *line : {"CapabilityBoundingSet=CAP_NET_ADMIN CAP_NET_BIND_SERVICE CAP_DAC_READ_SEARCH\n",
                             "DeviceAllow=/dev/net/tun rw\n", "RuntimeDirectoryPreserve=yes\n"})
        EXPECT_NE(unit->find(line), std::string::npos) << line;
    EXPECT_EQ(unit->find("ProtectKernelTunables=yes"), std::string::npos) << "a full tunnel sets src_valid_mark";
}

// Run as a child from a copy of this program (see below): swaps the file at its own path for another
// program, then makes the protected copy and reports whether the copy is what is running.
int protectedCopyAfterASwap(const std::string &folder)
{
    // The child is running from folder/prog. Renaming the impostor over that path replaces the
    // file while this process keeps running the old one. Exit codes: 3 if the rename fails, 4 if
    // the copy lands elsewhere, 1 if it differs from the running program, 0 if it matches.
    const std::string self = folder + "/prog";
    if (rename((folder + "/impostor").c_str(), self.c_str()) != 0) return 3;
    LinuxPortPaths paths;
    paths.protectedFolder = folder + "/libexec";
    LinuxServicePort port(paths);
    const ProtectedCopy copy = port.installProtectedCopy(self);
    if (copy.executablePath != folder + "/libexec/" + kServiceProgramName) return 4;
    // /proc/self/exe reads the image that is actually running, even after its path was replaced.
    return readText(copy.executablePath) == readText("/proc/self/exe") ? 0 : 1;
}

TEST(linux_tunnel_files, TheProtectedCopyIsTheProgramThatRunsNotWhatItsPathNamesNow)
{
    // In the child, the variable sends this same test into the swap helper and ends the process
    // with its code through _exit.
    if (const char *folder = std::getenv("ORVO_TEST_SWAP_FOLDER")) _exit(protectedCopyAfterASwap(folder));
    if (geteuid() != 0) GTEST_SKIP() << "the copy is made root's own";
    TempDir dir;
    // An executable copy of this test binary, for the child to run from.
    writeText(dir.file("prog"), readText("/proc/self/exe"));
    ASSERT_EQ(chmod(dir.file("prog").c_str(), 0755), 0);
    // What a user could leave at the path between the prompt and the copy.
    writeText(dir.file("impostor"), std::string("\x7f" "ELF impostor", 12));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("ORVO_TEST_SWAP_FOLDER", dir.path.c_str(), 1);
        const std::string program = dir.file("prog");
        // The child re-runs only this test from the copy. If exec fails, it exits with 127.
        execl(program.c_str(), program.c_str(),
              "--gtest_filter=linux_tunnel_files.TheProtectedCopyIsTheProgramThatRunsNotWhatItsPathNamesNow",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the copy is the swapped-in file";
    struct stat st
    {
    };
    ASSERT_EQ(stat(dir.file("libexec/orvo_vpn_service").c_str(), &st), 0);
    // The installed copy must be owned by root and have mode 0755.
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

} // namespace
} // namespace tunnel_control
