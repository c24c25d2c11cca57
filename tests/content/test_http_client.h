// An HTTP client for the content tests over cpp-httplib, speaking to the loopback server.
// FIXME: switch the tests to the program's libcurl client once it is in the platform library.
#pragma once

#include <memory>
#include <thread>

#include <httplib.h>

#include "platform/http_client.h"
#include "platform/main_thread_queue.h"

namespace lumen::test {

// Fetches URLs with blocking cpp-httplib GETs. SendBlocking does the whole exchange on the calling
// thread and reports failures in the response, and Send runs it on a thread of its own and posts
// the answer to the queue, so onDone runs wherever that queue is pumped. Without a queue the
// answer is dropped and onDone is not called.
class TestHttpClient : public HttpClient {
public:
    explicit TestHttpClient(MainThreadQueue* queue = nullptr) : queue_(queue) {}

    void Send(HttpRequest request, std::function<void(HttpResponse)> onDone) override {
        // The detached thread keeps using this object, so the client and its queue must outlive
        // the request.
        std::thread([this, request = std::move(request), onDone = std::move(onDone)] {
            HttpResponse response = SendBlocking(request);
            if (queue_) queue_->Post([onDone, response] { onDone(response); });
        }).detach();
    }

    HttpResponse SendBlocking(const HttpRequest& request) override {
        HttpResponse out;
        // "http://host:port/path"
        const std::string& url = request.url;
        size_t hostStart = url.find("://");
        size_t pathStart = hostStart == std::string::npos ? std::string::npos : url.find('/', hostStart + 3);
        if (pathStart == std::string::npos) {
            out.error = "bad url " + url;
            return out;
        }
        httplib::Client client(url.substr(0, pathStart));
        client.set_tcp_nodelay(true);
        // Zero leaves httplib's own read timeout in force.
        if (request.stallTimeout.count() > 0) client.set_read_timeout(request.stallTimeout);
        auto result = client.Get(url.substr(pathStart));
        if (!result) {
            out.error = httplib::to_string(result.error());
            out.timedOut = result.error() == httplib::Error::Read;
            return out;
        }
        out.status = result->status;
        out.body = result->body;
        return out;
    }

private:
    MainThreadQueue* queue_;
};

}  // namespace lumen::test
