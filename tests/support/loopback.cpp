/*
 * Finds a port by letting the system choose one, and runs a queue in short turns against a
 * deadline.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumen::testing {

int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Port 0 in the zeroed address asks for a free one, which getsockname reads back. On failure
    // the result stays 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool PumpUntil(MainThreadQueue& queue, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Asked before the deadline, so a condition that already holds succeeds even with a zero
    // limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        queue.WaitAndRun(5);
    }
    return true;
}

}  // namespace lumen::testing
