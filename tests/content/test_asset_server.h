// A real HTTP asset server on loopback for the content tests and benchmarks, with faults to
// inject per path (a status, a stall, a dropped connection, a slow body) and counters kept
// at the server (hits, hit times, the most requests in flight at once).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace lumen::test {

class TestAssetServer {
public:
    using Clock = std::chrono::steady_clock;

    struct Fault {
        int status = 0;                          // answer this status (no body) when non-zero
        std::chrono::milliseconds stall{0};      // wait this long before answering
        bool drop = false;                       // send half the body, then close
        size_t slowChunk = 0;                    // send the body in chunks of this size...
        std::chrono::milliseconds slowPause{0};  // ...with this pause between them
    };

    TestAssetServer();
    ~TestAssetServer();

    /// "http://127.0.0.1:port".
    std::string BaseUrl() const;

    /// Serves `body` at the URL path ("/assets/release/lumenhall/x/y.png"). Other paths 404.
    void Put(const std::string& urlPath, std::string body);
    void SetFault(const std::string& urlPath, Fault fault);
    /// Every answer waits this long first (to make downloads overlap).
    void SetDelayForAll(std::chrono::milliseconds delay);

    int Hits(const std::string& urlPath) const;
    std::vector<Clock::time_point> HitTimes(const std::string& urlPath) const;
    int TotalHits() const;
    int MaxInFlight() const { return maxInFlight_.load(); }
    void ResetCounters();

private:
    bool Wait(std::chrono::milliseconds delay);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, std::shared_ptr<const std::string>> files_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, std::vector<Clock::time_point>> hits_;
    std::chrono::milliseconds delayForAll_{0};
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
};

}  // namespace lumen::test
