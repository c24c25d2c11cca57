// The backend under slow, idle and numerous connections: a whole request must arrive within
// the deadline however often its bytes trickle in, idle connections are let go, each client
// address holds a limited number of connections, and a normal request is answered while a
// thousand slow ones are open. Raw sockets from chosen loopback addresses (127.0.0.0/8).
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "backend_process.h"
#include "platform/http_client.h"
#include "platform/json_record.h"

namespace lumen::testing {
namespace {

using namespace std::chrono_literals;

/// A limit for waiting on the server's events; a healthy server answers far within it.
constexpr auto kPatience = 10s;

/// One TCP connection from a chosen loopback address.
class RawConnection {
public:
    RawConnection(const std::string& from, int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
        connected_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                     connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0) close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return connected_; }

    bool Send(std::string_view bytes) {
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    /// Whether the server has closed its side, waiting up to `limit`; what it sent before is
    /// kept in Received().
    bool ClosedBy(std::chrono::milliseconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, int(std::max<int64_t>(0, left.count()))) <= 0) return false;
            char buffer[4096];
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return true;  // end of stream, or reset
            received_.append(buffer, size_t(n));
        }
    }
    bool ClosedNow() { return ClosedBy(0ms); }
    const std::string& Received() const { return received_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

std::string Loopback(int n) { return "127.0.0." + std::to_string(n); }

std::string HealthRequest() { return "GET /api/health.php HTTP/1.1\r\nHost: test\r\n\r\n"; }

bool Healthy(int port, const std::string& from = "127.0.0.1") {
    RawConnection c(from, port);
    if (!c.Connected() || !c.Send(HealthRequest())) return false;
    for (auto deadline = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < deadline;) {
        bool closed = c.ClosedBy(50ms);
        if (c.Received().find("\r\n\r\nok") != std::string::npos) return true;
        if (closed) return false;
    }
    return false;
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

TEST(BackendConnections, AWholeRequestMustArriveWithinTheDeadlineAndIdleConnectionsAreLetGo) {
    BackendProcess backend({"--request-deadline-ms", "200", "--idle-timeout-ms", "200"});
    ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();

    // A byte every 20 ms: each read comes soon, the request never ends. A timeout per read
    // would keep this connection for ever.
    RawConnection trickle("127.0.0.1", backend.port());
    ASSERT_TRUE(trickle.Connected());
    const std::string request =
        "POST /api/earnData.php HTTP/1.1\r\nHost: test\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 100000\r\n\r\n" +
        std::string(100000, 'a');
    size_t sent = 0;
    bool closed = false;
    for (auto limit = std::chrono::steady_clock::now() + kPatience;
         !closed && std::chrono::steady_clock::now() < limit;) {
        if (!trickle.Send(request.substr(sent % request.size(), 1))) break;
        ++sent;
        closed = trickle.ClosedBy(20ms);
    }
    EXPECT_TRUE(closed || trickle.ClosedNow()) << "still open after " << sent << " bytes";
    EXPECT_GT(sent, 5u);
    EXPECT_EQ(trickle.Received(), "");

    // A connection that never sends is closed too, and one that asked gets its answer first.
    RawConnection idle("127.0.0.1", backend.port());
    RawConnection asking("127.0.0.1", backend.port());
    ASSERT_TRUE(asking.Send(HealthRequest()));
    EXPECT_TRUE(idle.ClosedBy(kPatience));
    EXPECT_TRUE(asking.ClosedBy(kPatience));
    EXPECT_EQ(asking.Received().rfind("HTTP/1.1 200", 0), 0u) << asking.Received();
    EXPECT_TRUE(Healthy(backend.port()));
}

TEST(BackendConnections, ANormalRequestIsAnsweredWhileAThousandSlowConnectionsAreOpen) {
    RaiseDescriptorLimit();
    BackendProcess backend;
    ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();

    // A thousand clients from ten addresses (below the per-address cap), each stuck in the
    // middle of its headers, as a slow or hostile network leaves them.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 1000; ++i) {
        auto c = std::make_unique<RawConnection>(Loopback(2 + i % 10), backend.port());
        ASSERT_TRUE(c->Connected()) << i;
        ASSERT_TRUE(c->Send("POST /api/earnData.php HTTP/1.1\r\nHo"));
        slow.push_back(std::move(c));
    }

    httplib::Client client("127.0.0.1", backend.port());
    client.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(kPatience).count());
    FormFields form = {{"syncmess", BackendProcess::kClientWord}, {"uid", "-1"}, {"password", "5"}};
    auto res = client.Post("/api/register.php", EncodeForm(form), "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << "no answer while the slow connections are open";
    EXPECT_EQ(ParseJson(res->body).value_or(Json())["answer"], "1");
    EXPECT_TRUE(Healthy(backend.port()));

    // The server answered without dropping them.
    int closed = 0;
    for (auto& c : slow) closed += c->ClosedNow() ? 1 : 0;
    EXPECT_EQ(closed, 0);
}

TEST(BackendConnections, EachAddressHoldsAtMostItsShareOfConnections) {
    BackendProcess backend({"--max-connections-per-address", "8"});
    ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
    const std::string crowded = Loopback(3);

    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(std::make_unique<RawConnection>(crowded, backend.port()));
        ASSERT_TRUE(held.back()->Send("GET /api/health.php HTTP/1.1\r\nHo"));
    }
    // Past the cap a connection is closed as it comes, unanswered.
    RawConnection extra(crowded, backend.port());
    ASSERT_TRUE(extra.Connected());
    extra.Send(HealthRequest());
    EXPECT_TRUE(extra.ClosedBy(kPatience));
    EXPECT_EQ(extra.Received(), "");
    for (auto& c : held) EXPECT_FALSE(c->ClosedNow());
    // Other addresses are served as usual.
    EXPECT_TRUE(Healthy(backend.port(), Loopback(4)));

    // A connection given back makes room again, once the server has seen it close.
    held.pop_back();
    bool served = false;
    for (auto limit = std::chrono::steady_clock::now() + kPatience;
         !served && std::chrono::steady_clock::now() < limit;) {
        served = Healthy(backend.port(), crowded);
        if (!served) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(served);
    EXPECT_NE(backend.ErrorOutput().find(crowded + " reached the cap of 8 connections per address"), std::string::npos)
        << backend.ErrorOutput();
}

}  // namespace
}  // namespace lumen::testing
