// An HTTP client that forwards to a real one and counts the exchanges under way and ended, so
// that a test can wait for the answers it expects instead of for a length of time.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/http_client.h"
#include "platform/main_thread_queue.h"

namespace lumen::testing {

class CountingHttpClient : public HttpClient {
public:
    explicit CountingHttpClient(std::shared_ptr<HttpClient> inner) : inner_(std::move(inner)) {}
    void Send(HttpRequest request, std::function<void(HttpResponse)> onDone) override;
    HttpResponse SendBlocking(const HttpRequest& request) override;

    /// Exchanges that ended (after their callback ran).
    int Completed() const { return counts_->completed; }
    /// Exchanges sent whose callback has not run yet.
    int InFlight() const { return counts_->sent - counts_->completed; }

    /// From now on the end of each blocking exchange (a worker's) also posts an empty piece of
    /// work to `queue`, so a loop that waits on that queue for answers wakes for those too.
    /// Null stops it; once that returns, nothing more is posted (the queue may go).
    void WakeOnBlockingEnd(MainThreadQueue* queue);

private:
    struct Counts {
        std::atomic<int> sent{0};
        std::atomic<int> completed{0};
        std::mutex wakeMutex;
        MainThreadQueue* wake = nullptr;
    };
    std::shared_ptr<HttpClient> inner_;
    // Shared with the callbacks, which may outlive this client.
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace lumen::testing
