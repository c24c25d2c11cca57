/*
 * Runs an HTTP server on a loopback port of its own thread and answers GET requests from files
 * held in memory, with delays and faults set per path. Tests change files, faults and the general
 * delay from outside while pool threads read them, so these and the hit times are guarded by one
 * mutex; the overlap counters are atomic. Each request is recorded first, then delayed, then
 * answered. The destructor wakes sleeping handlers before it joins the server thread.
 */
#include "test_asset_server.h"

#include <stdexcept>

#include <httplib.h>
#include <sys/socket.h>

namespace lumen::test {

TestAssetServer::TestAssetServer() : server_(std::make_unique<httplib::Server>()) {
    // Enough server threads that the client's limit, not the server's, decides the overlap.
    server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
    server_->set_keep_alive_max_count(1000);
    server_->set_tcp_nodelay(true);
    server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        int now = ++inFlight_;
        int seen = maxInFlight_.load();
        // Raises the maximum without a lock. A failed exchange loads the current value into seen:
        // with now = 5 and seen = 3, if another thread has stored 6 meanwhile, the loop ends and 6
        // stays.
        while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {}
        Fault fault;
        std::shared_ptr<const std::string> body;
        std::chrono::milliseconds delay;
        {
            // Everything needed is copied under the lock and the waiting is done after it. The
            // shared pointer keeps the body alive even if Put replaces the file meanwhile.
            std::lock_guard lock(mutex_);
            // Recorded on arrival, before any delay, so the times show how the client spaces its
            // attempts.
            hits_[req.path].push_back(Clock::now());
            if (auto it = faults_.find(req.path); it != faults_.end()) fault = it->second;
            if (auto it = files_.find(req.path); it != files_.end()) body = it->second;
            delay = delayForAll_;
        }
        Wait(delay);
        Wait(fault.stall);
        // A status fault comes before the look at the body, so it works for paths that were never
        // Put.
        if (fault.status != 0) {
            res.status = fault.status;
        } else if (!body) {
            res.status = 404;
        } else if (fault.drop) {
            res.set_content_provider(body->size(), "application/octet-stream",
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The full length has been announced, so the client can
                                         // tell that half a body is not the whole.
                                         if (offset == 0) sink.write(body->data(), body->size() / 2);
                                         return false;  // closes the connection mid-body
                                     });
        } else if (fault.slowChunk > 0) {
            res.set_content_provider(body->size(), "application/octet-stream",
                                     [this, body, fault](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The last chunk may be shorter. A body of 5000 with
                                         // chunks of 1000 goes out in five writes, with a pause
                                         // before each but the first.
                                         size_t n = std::min(fault.slowChunk, body->size() - offset);
                                         if (offset > 0 && !Wait(fault.slowPause)) return false;
                                         sink.write(body->data() + offset, n);
                                         return true;
                                     });
        } else {
            res.set_content(*body, "application/octet-stream");
        }
        // Bodies from a content provider are sent after the handler returns, so that time is not
        // part of the overlap count.
        --inFlight_;
    });
    // The library listens with a backlog of 5, which drops the SYNs of a burst of
    // connections (each then waits a second for its retry); keep the socket to raise it.
    int listenSocket = -1;
    // Replaces the library's own socket options, hence SO_REUSEADDR here. It runs during the bind
    // below, while the captured local still exists.
    server_->set_socket_options([&listenSocket](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        listenSocket = sock;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test server: cannot bind");
    ::listen(listenSocket, 1024);
    // The port is already bound, so the thread only has to accept; the constructor then waits
    // until the server reports that it is running.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

TestAssetServer::~TestAssetServer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a handler about to sleep in Wait cannot miss it. Otherwise a
        // stall of several seconds would hold up the join.
        stopping_ = true;
    }
    stopped_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

// Returns true once the delay has passed and false if the server is stopping. The mutex is
// released while waiting, so handlers sleep side by side.
bool TestAssetServer::Wait(std::chrono::milliseconds delay) {
    if (delay.count() <= 0) return true;
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, delay, [&] { return stopping_; });
}

std::string TestAssetServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void TestAssetServer::Put(const std::string& urlPath, std::string body) {
    std::lock_guard lock(mutex_);
    // Stores a new string instead of changing the old one, which a running request may still be
    // sending.
    files_[urlPath] = std::make_shared<const std::string>(std::move(body));
}

void TestAssetServer::SetFault(const std::string& urlPath, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[urlPath] = fault;
}

void TestAssetServer::SetDelayForAll(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delayForAll_ = delay;
}

int TestAssetServer::Hits(const std::string& urlPath) const {
    std::lock_guard lock(mutex_);
    auto it = hits_.find(urlPath);
    return it == hits_.end() ? 0 : int(it->second.size());
}

std::vector<TestAssetServer::Clock::time_point> TestAssetServer::HitTimes(const std::string& urlPath) const {
    std::lock_guard lock(mutex_);
    auto it = hits_.find(urlPath);
    return it == hits_.end() ? std::vector<Clock::time_point>{} : it->second;
}

int TestAssetServer::TotalHits() const {
    std::lock_guard lock(mutex_);
    int total = 0;
    for (const auto& [path, times] : hits_) total += int(times.size());
    return total;
}

// Leaves the number in flight alone, as running requests will still count themselves out; files,
// faults and the delay stay too.
void TestAssetServer::ResetCounters() {
    std::lock_guard lock(mutex_);
    hits_.clear();
    maxInFlight_ = 0;
}

}  // namespace lumen::test
