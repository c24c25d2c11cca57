/*
 * Passes short texts between processes over a Unix stream socket, one connection per link, with
 * the sender's close marking the end. Start binds and listens, Poll then accepts what has queued
 * up and reads each connection to its end, and Stop closes the socket and removes its file.
 * SendLinkToRunningProgram is the other side, and Start also uses it with an empty link to learn
 * whether an existing socket file still has a listener.
 */
#include "platform/link_handover.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/debug_log.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// Refuses an empty path and one that leaves no room in sun_path for the terminating zero.
Result<sockaddr_un> Address(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof(address.sun_path)) {
        return Failure{"links: the socket path is too long for a local socket: " + text};
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// Reads errno, so callers build the text before close(), which may change it.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

/// Reads what the sender wrote until it closes, at most kMaxLinkBytes + 1 bytes; waits a
/// short while for a slow sender, never for ever.
std::optional<std::string> ReadLink(int fd) {
    std::string link;
    char buffer[1024];
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        // A timeout or failed poll gives up the whole link, including the part already read.
        if (::poll(&wait, 1, 500) <= 0) return std::nullopt;
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        link.append(buffer, size_t(got));
        // Exactly 4096 bytes pass and 4097 are refused; trailing line ends count, as they are
        // trimmed only afterwards.
        if (link.size() > LinkHandoverListener::kMaxLinkBytes) {
            DebugLog::Warning("links: a handed-over link longer than " +
                              std::to_string(LinkHandoverListener::kMaxLinkBytes) + " bytes was refused");
            return std::nullopt;
        }
    }
    while (!link.empty() && (link.back() == '\n' || link.back() == '\r')) link.pop_back();
    return link;
}

}  // namespace

LinkHandoverListener::~LinkHandoverListener() { Stop(); }

Status LinkHandoverListener::Start(const fs::path& socketPath) {
    Stop();
    auto address = Address(socketPath);
    if (!address) return Failure{address.error()};
    std::error_code folderError;
    fs::create_directories(socketPath.parent_path(), folderError);
    // Non-blocking, so that the accept loop in Poll ends once no connection is left.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Failure{Errno("links: socket")};

    // Made with no rights for group and others, so no other user can reach it.
    const mode_t previous = ::umask(077);
    // The umask belongs to the whole process, so both ways out of this section put the old one
    // back.
    int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    if (bound != 0 && errno == EADDRINUSE) {
        // Left by a program that ended without removing it, unless something answers there.
        if (SendLinkToRunningProgram(socketPath, "")) {
            ::umask(previous);
            ::close(fd);
            return Failure{"links: another lumen already listens at " + socketPath.string()};
        }
        // A failed removal is not reported here; the second bind then fails and gives the error.
        std::error_code ec;
        fs::remove(socketPath, ec);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    }
    ::umask(previous);
    if (bound != 0) {
        const std::string problem = Errno("links: bind");
        ::close(fd);
        return Failure{problem + " (" + socketPath.string() + ")"};
    }
    ::chmod(socketPath.c_str(), S_IRUSR | S_IWUSR);
    // With a backlog, a connect succeeds before Poll accepts it, so a second program's check works
    // even between two polls.
    if (::listen(fd, 8) != 0) {
        const std::string problem = Errno("links: listen");
        ::close(fd);
        return Failure{problem};
    }
    // Set only after every step succeeded: a failed Start leaves the object not listening, and
    // Stop then won't remove a socket file it doesn't own.
    fd_ = fd;
    path_ = socketPath;
    return Ok{};
}

void LinkHandoverListener::Stop() {
    // Makes repeated calls harmless, such as Stop followed by the destructor.
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    std::error_code ec;
    fs::remove(path_, ec);
}

std::vector<std::string> LinkHandoverListener::Poll() {
    std::vector<std::string> links;
    if (fd_ < 0) return links;
    for (;;) {
        // On Linux the accepted socket doesn't inherit the non-blocking flag, which is why
        // ReadLink polls before each read. Any accept error also ends this round.
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) break;
        ucred peer{};
        socklen_t length = sizeof(peer);
        // The kernel supplies the peer's user id, so this check doesn't depend on the file's
        // permissions or on what the sender writes.
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            DebugLog::Warning("links: a link from another user was refused");
            ::close(client);
            continue;
        }
        std::optional<std::string> link = ReadLink(client);
        ::close(client);
        // An empty message is a check that someone listens.
        if (link && !link->empty()) links.push_back(std::move(*link));
    }
    return links;
}

Status SendLinkToRunningProgram(const fs::path& socketPath, const std::string& link) {
    // Checked before connecting so that the sender gets an error; the listener would only log and
    // drop the link.
    if (link.size() > LinkHandoverListener::kMaxLinkBytes) return Failure{"links: the link is too long"};
    auto address = Address(socketPath);
    if (!address) return Failure{address.error()};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failure{Errno("links: socket")};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        const std::string problem = Errno("links: no running lumen");
        ::close(fd);
        return Failure{problem};
    }
    size_t sent = 0;
    // A write may take only part of the data. An empty link skips the loop and just connects and
    // closes. Ok means the bytes were handed to the socket, not that the listener accepted the
    // link.
    while (sent < link.size()) {
        const ssize_t wrote = ::write(fd, link.data() + sent, link.size() - sent);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            const std::string problem = Errno("links: write");
            ::close(fd);
            return Failure{problem};
        }
        sent += size_t(wrote);
    }
    ::close(fd);
    return Ok{};
}

}  // namespace lumen
