/*
 * Queries wireguard-go's control socket with a single "get=1" request and keeps only each peer's
 * endpoint and last handshake time. readWgPeers does the socket I/O with a bounded wait and a
 * bounded size, and parseWgGetAnswer turns the key=value lines into WgPeerState entries.
 * latestHandshake then reduces these to the newest time for the status line.
 */
#include "runner/linux/wg_uapi.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace tunnel_control {
namespace {

constexpr size_t kMaxAnswerBytes = 256 * 1024;
constexpr int kAnswerWaitMs = 2000;

bool parseInt64(std::string_view text, int64_t &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number, so "12s" or an empty value fails.
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::optional<std::vector<WgPeerState>> parseWgGetAnswer(std::string_view answer)
{
    std::vector<WgPeerState> peers;
    bool sawErrno = false;
    // Each public_key starts a new peer, and the lines after it belong to that peer until the next
    // public_key; other keys, and peer keys seen before any public_key, are skipped.
    while (!answer.empty()) {
        const size_t newline = answer.find('\n');
        if (newline == std::string_view::npos) return std::nullopt; // cut short
        const std::string_view line = answer.substr(0, newline);
        answer.remove_prefix(newline + 1);
        // The empty line ends the answer, and anything after it is ignored.
        if (line.empty()) break;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "public_key") {
            peers.emplace_back();
        } else if (key == "endpoint" && !peers.empty()) {
            peers.back().endpoint = std::string(value);
        } else if (key == "last_handshake_time_sec" && !peers.empty()) {
            if (!parseInt64(value, peers.back().lastHandshakeSec)) return std::nullopt;
        } else if (key == "errno") {
            int64_t error = -1;
            // A nonzero errno means the daemon refused the request, so the whole answer is
            // rejected.
            if (!parseInt64(value, error) || error != 0) return std::nullopt;
            sawErrno = true;
        }
    }
    // Without the errno line the answer is incomplete, even if every line parsed.
    if (!sawErrno) return std::nullopt;
    return peers;
}

std::optional<std::vector<WgPeerState>> readWgPeers(const std::string &socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating NUL must both fit in sun_path, because the memcpy below copies
    // both.
    if (socketPath.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    std::string answer;
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    static constexpr char kRequest[] = "get=1\n\n";
    ok = ok && send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kRequest - 1);
    while (ok) {
        pollfd ready{fd, POLLIN, 0};
        // Each wait for data is bounded by kAnswerWaitMs; a timeout or a poll error fails the
        // read.
        const int r = poll(&ready, 1, kAnswerWaitMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ok = false;
            break;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of stream leaves the loop with ok still true, and parseWgGetAnswer then decides
        // whether the answer was complete.
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
        // The answer ends with "errno=N" and an empty line; the socket stays open after it.
        if (answer.size() >= 2 && answer.compare(answer.size() - 2, 2, "\n\n") == 0) break;
        // kMaxAnswerBytes caps how much memory a misbehaving socket can make this read use.
        if (answer.size() > kMaxAnswerBytes) ok = false;
    }
    close(fd);
    // Only what is needed leaves this function: the answer also carries the keys.
    std::optional<std::vector<WgPeerState>> peers;
    if (ok) peers = parseWgGetAnswer(answer);
    answer.assign(answer.size(), '\0');
    return peers;
}

int64_t latestHandshake(const std::vector<WgPeerState> &peers)
{
    int64_t latest = 0;
    // latest starts at 0, so an empty list, or one in which no peer has had a handshake, yields 0.
    for (const WgPeerState &peer : peers)
        latest = std::max(latest, peer.lastHandshakeSec);
    return latest;
}

} // namespace tunnel_control
