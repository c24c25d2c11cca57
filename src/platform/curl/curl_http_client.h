// HttpClient on libcurl. One worker thread drives every exchange at once through a multi
// handle (connections are reused); Send posts results to the MainThreadQueue.
#pragma once

#include <memory>
#include <string>

#include "platform/http_client.h"
#include "platform/main_thread_queue.h"

namespace lumen {

class CurlHttpClient : public HttpClient {
public:
    struct Options {
        /// Simultaneous connections to one host; more exchanges wait for a free one.
        int maxConnectionsPerHost = 16;
        /// Simultaneous connections in all; 0 means no limit.
        int maxTotalConnections = 0;
        int maxRedirects = 5;
        std::string userAgent = "lumen/1";
    };

    explicit CurlHttpClient(MainThreadQueue& queue);
    CurlHttpClient(MainThreadQueue& queue, Options options);
    /// Aborts exchanges under way: SendBlocking callers get a failure, Send callbacks are
    /// dropped.
    ~CurlHttpClient() override;
    /// The same for whoever still holds the client: exchanges under way end as above and the
    /// worker thread is joined, so from here on nothing is posted to the queue; later
    /// SendBlocking calls fail at once and later Send callbacks are dropped. For the owner of
    /// the queue before it goes. Safe to call more than once, from any thread.
    void Close();
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void Send(HttpRequest request, std::function<void(HttpResponse)> onDone) override;
    HttpResponse SendBlocking(const HttpRequest& request) override;

    /// Safe from any thread; applies to connections made from now on.
    void SetMaxConnectionsPerHost(int count);

    struct Worker;

private:
    MainThreadQueue& queue_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace lumen
