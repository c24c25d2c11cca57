/*
 * Runs CurlHttpClient against real servers on loopback. LoopbackServer offers normal routes and
 * ones that stall, trickle or wait for company; DroppingServer hangs up in the middle of an
 * exchange. SendBlocking returns the answer to the calling thread, while Send hands it to a
 * callback that runs when the test works off its MainThreadQueue. An exchange that fails has
 * status 0 and an error text, whereas an HTTP error status is an ordinary answer. The last tests
 * close the client while calls are still blocked in it.
 */
#include "platform/curl/curl_http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

namespace lumen {
namespace {

using namespace std::chrono_literals;

// The body of the /gzip route, sent exactly as it stands; CompressedAnswersAreDecoded holds the
// text it must unpack to.
const unsigned char kGzipBody[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xcb, 0x48,
                                   0xcd, 0xc9, 0xc9, 0x57, 0x48, 0x2b, 0xca, 0xcf, 0x55, 0x48, 0x54, 0x48,
                                   0xce, 0xcf, 0x2d, 0x28, 0x4a, 0x2d, 0x2e, 0x4e, 0x4d, 0x51, 0x48, 0xca,
                                   0x4f, 0xa9, 0x04, 0x00, 0x0e, 0x67, 0x62, 0xb4, 0x1c, 0x00, 0x00, 0x00};

// How many requests must be inside /together at once before any is answered. Each holds a server
// thread while it waits, so this must stay below the size of the server's thread pool.
constexpr int kTogether = 12;

// A real HTTP server on loopback with routes that misbehave on purpose.
class LoopbackServer {
public:
    // Registers the routes first, then binds, then listens on a thread of its own. The constructor
    // returns only once the server runs, so a test can send at once.
    LoopbackServer() {
        // Handlers of /stall and /together block their thread, so the pool must be larger than the
        // number of requests that wait together.
        server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server_.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Test", "yes");
            res.set_content("hello", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such file", "text/plain");
        });
        server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        server_.Get("/unavailable", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
        // cpp-httplib serves HEAD requests through the GET routes, so the method is noted here for
        // the HEAD test to check.
        server_.Get("/health", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            lastMethod_ = req.method;
            res.set_content("fine", "text/plain");
        });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Returns the raw body and the content type in one text, so a test can compare the
            // exact bytes that were sent.
            res.set_content(req.body + "|" + req.get_header_value("Content-Type"), "text/plain");
        });
        // Counts the caller, then holds the answer back until Release. The ten seconds are a cap,
        // so a handler nobody releases still ends.
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            ++stalled_;
            changed_.notify_all();
            changed_.wait_for(lock, 10s, [&] { return released_; });
            res.set_content("late", "text/plain");
        });
        // Sends eight chunks of 100 bytes with a pause of 40 ms before each but the first: 800
        // bytes in about 280 ms.
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // The provider is called repeatedly after this handler has returned, so the count must
            // live on the heap and be owned by the lambda.
            auto sent = std::make_shared<int>(0);
            res.set_chunked_content_provider("application/octet-stream", [sent](size_t, httplib::DataSink& sink) {
                if (*sent == 8) {
                    sink.done();
                    return true;
                }
                if (*sent > 0) std::this_thread::sleep_for(40ms);
                ++*sent;
                std::string chunk(100, 'x');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server_.Get("/gzip", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                acceptEncoding_ = req.get_header_value("Accept-Encoding");
            }
            res.set_header("Content-Encoding", "gzip");
            res.set_content(std::string(reinterpret_cast<const char*>(kGzipBody), sizeof kGzipBody),
                            "application/octet-stream");
        });
        server_.Get("/together", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            ++together_;
            changed_.notify_all();
            // The result tells a full gathering from a wait that ran out, and the body passes that
            // on to the test.
            bool all = changed_.wait_for(lock, 10s, [&] { return together_ >= kTogether; });
            res.set_content(all ? "together" : "alone", "text/plain");
        });
        // cpp-httplib hands the route its path decoded.
        server_.Get("/sound/old door.wav",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("door", "text/plain"); });
        server_.Get("/фон/ночь.png",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("night", "text/plain"); });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/file"); });
        server_.Get("/redirect-file",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
        // The system picks a free port, so tests running side by side do not collide.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }

    // Release comes first: a handler still waiting in /stall would otherwise hold up the join
    // until its ten seconds are over.
    ~LoopbackServer() {
        Release();
        server_.stop();
        thread_.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    void Release() {
        std::lock_guard lock(mutex_);
        // Set under the lock and never reset, so requests that reach /stall later are answered at
        // once.
        released_ = true;
        changed_.notify_all();
    }
    // Returns once that many requests are inside /stall, or after ten seconds, so a broken client
    // makes the test fail instead of hang.
    void WaitForStalled(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [&] { return stalled_ >= count; });
    }
    void WaitForTogether(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [&] { return together_ >= count; });
    }
    std::string LastMethod() {
        std::lock_guard lock(mutex_);
        return lastMethod_;
    }
    std::string AcceptEncoding() {
        std::lock_guard lock(mutex_);
        return acceptEncoding_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Guards the fields below it, which server threads write and the test thread reads.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int stalled_ = 0;
    int together_ = 0;
    std::string lastMethod_;
    std::string acceptEncoding_;
};

// A bare TCP server that reads a request and hangs up, with or without half an answer.
class DroppingServer {
public:
    explicit DroppingServer(std::string partialAnswer) : answer_(std::move(partialAnswer)) {
        // The address is left with port 0, for which the system chooses a free one; getsockname
        // then tells which. Listening starts before the thread does, so a client may connect right
        // away.
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 8);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                int c = accept(listener_, nullptr, nullptr);
                // A failing accept is the way out of the loop: the destructor causes it by
                // shutting the listener down.
                if (c < 0) return;
                char buffer[4096];
                (void)recv(c, buffer, sizeof buffer, 0);
                // MSG_NOSIGNAL: if the client has already gone, send must return an error instead
                // of ending the test program with SIGPIPE.
                if (!answer_.empty()) (void)send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
                close(c);
            }
        });
    }
    ~DroppingServer() {
        // close alone need not wake a thread blocked in accept; the shutdown does, and without it
        // the join could wait forever.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

private:
    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Lets the system assign a port and closes the socket again without listening, so a connection to
// that port is refused.
int UnusedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    return ntohs(addr.sin_port);
}

HttpRequest Get(std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    return r;
}

// The order of the members matters: they are destroyed from last to first, so the client goes
// while the queue it posts to and the server still exist.
class CurlHttpClientTest : public ::testing::Test {
protected:
    LoopbackServer server;
    MainThreadQueue queue;
    CurlHttpClient client{queue};
};

TEST_F(CurlHttpClientTest, GetReturnsBodyStatusReasonAndHeaders) {
    HttpResponse r = client.SendBlocking(Get(server.Url("/file")));
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.IsSuccess());
    EXPECT_EQ(r.body, "hello");
    EXPECT_EQ(r.reason, "OK");
    // The server sent "X-Test"; header names are looked up without regard to case.
    EXPECT_EQ(r.Header("x-test"), "yes");
    EXPECT_TRUE(r.error.empty());
}

TEST(EscapeUrl, EncodesOnlyWhatAUrlCannotHoldAsWritten) {
    struct Case {
        const char* url;
        const char* wire;
    };
    for (const Case& c : {
             // A URL that is already valid passes unchanged: its "%20" must not become "%2520",
             // and "?", "&", "=" and "#" keep their meaning. In the last row each Cyrillic letter
             // becomes the two bytes of its UTF-8 form.
             Case{"http://h:1/a/b.png?x=1&y=%20#f", "http://h:1/a/b.png?x=1&y=%20#f"},
             Case{"http://h/sound/old door.wav", "http://h/sound/old%20door.wav"},
             Case{"http://h/a\tb\x01<x>\"q\"|{}^`\\", "http://h/a%09b%01%3Cx%3E%22q%22%7C%7B%7D%5E%60%5C"},
             Case{"http://h/фон.png", "http://h/%D1%84%D0%BE%D0%BD.png"},
         }) {
        EXPECT_EQ(EscapeUrl(c.url), c.wire) << c.url;
    }
}

TEST_F(CurlHttpClientTest, NamesWithSpacesAndOtherAlphabetsAreFetched) {
    // The server decodes the path before it looks for the route, so a hit shows that the escaped
    // name means the same file.
    HttpResponse spaced = client.SendBlocking(Get(server.Url("/sound/old door.wav")));
    EXPECT_EQ(spaced.status, 200) << spaced.error;
    EXPECT_EQ(spaced.body, "door");
    HttpResponse cyrillic = client.SendBlocking(Get(server.Url("/фон/ночь.png")));
    EXPECT_EQ(cyrillic.status, 200) << cyrillic.error;
    EXPECT_EQ(cyrillic.body, "night");
}

TEST_F(CurlHttpClientTest, ErrorStatusesComeBackWithTheirBodiesAndReasons) {
    struct Case {
        const char* path;
        int status;
        const char* body;
        const char* reason;
    };
    for (const Case& c :
         {Case{"/missing", 404, "no such file", "Not Found"}, Case{"/fail", 500, "oops", "Internal Server Error"},
          Case{"/unavailable", 503, "", "Service Unavailable"}}) {
        HttpResponse r = client.SendBlocking(Get(server.Url(c.path)));
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
        EXPECT_EQ(r.reason, c.reason) << c.path;
        EXPECT_FALSE(r.IsSuccess());
        // The exchange itself worked, so error stays empty; IsSuccess is what tells these answers
        // from good ones.
        EXPECT_TRUE(r.error.empty()) << c.path;
    }
}

TEST_F(CurlHttpClientTest, PostSendsTheFormBytesInOrderAsUrlEncoded) {
    HttpRequest post;
    post.method = HttpMethod::Post;
    post.url = server.Url("/echo");
    post.timeout = 5s;
    // Chosen so that the fields must stay in the given order, not sorted, a repeated name must be
    // sent twice, and reserved characters must be escaped: the space as %20, and "+" as %2B so
    // that it is not read as a space.
    post.form = {{"b", "2"}, {"a", " x&y=z+"}, {"имя", "значение"}, {"syncmess", "abcd"}, {"uid", "-1"}, {"uid", "-1"}};
    HttpResponse r = client.SendBlocking(post);
    ASSERT_EQ(r.status, 200) << r.error;
    EXPECT_EQ(r.body,
              "b=2&a=%20x%26y%3Dz%2B&%D0%B8%D0%BC%D1%8F=%D0%B7%D0%BD%D0%B0%D1%87%D0%B5%D0%BD%D0%B8%D0%B5&syncmess="
              "abcd&uid=-1&uid=-1|application/x-www-form-urlencoded");
    // A POST without fields must still go out with an empty body and the form content type.
    post.form.clear();
    r = client.SendBlocking(post);
    EXPECT_EQ(r.body, "|application/x-www-form-urlencoded");
}

TEST_F(CurlHttpClientTest, HeadAsksForHeadersOnly) {
    HttpRequest head = Get(server.Url("/health"));
    head.method = HttpMethod::Head;
    head.timeout = 3s;
    HttpResponse r = client.SendBlocking(head);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(server.LastMethod(), "HEAD");
}

TEST_F(CurlHttpClientTest, AStalledAnswerFailsAfterTheStallLimit) {
    HttpRequest req = Get(server.Url("/stall"));
    // The server holds the answer for up to ten seconds, so this limit is certain to strike first.
    req.stallTimeout = 150ms;
    HttpResponse r = client.SendBlocking(req);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.error, "http: no data received for 150 ms");
}

TEST_F(CurlHttpClientTest, ASlowBodyPassesTheStallLimitButNotTheWholeExchangeLimit) {
    HttpRequest req = Get(server.Url("/slow"));
    // The chunks come 40 ms apart, well inside this limit on silence.
    req.stallTimeout = 2s;
    HttpResponse r = client.SendBlocking(req);
    EXPECT_EQ(r.status, 200) << r.error;
    EXPECT_EQ(r.body, std::string(800, 'x'));

    // This limit covers the whole exchange: the body needs about 280 ms, so it is cut off although
    // data keeps coming.
    req.timeout = 100ms;
    r = client.SendBlocking(req);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(CurlHttpClientTest, RefusedAndDroppedConnectionsGiveStatusZeroWithAnErrorText) {
    DroppingServer hangsUp("");
    // Promises 100 bytes and sends three. The client must report a failure and drop the "abc"
    // rather than pass it off as the body.
    DroppingServer halfAnswer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    for (const std::string& url :
         {"http://127.0.0.1:" + std::to_string(UnusedPort()) + "/x", hangsUp.Url(), halfAnswer.Url()}) {
        HttpRequest req = Get(url);
        req.timeout = 5s;
        HttpResponse r = client.SendBlocking(req);
        EXPECT_EQ(r.status, 0) << url;
        EXPECT_FALSE(r.error.empty()) << url;
        // A refused or broken connection is not a timeout, and callers can tell the two apart.
        EXPECT_FALSE(r.timedOut) << url;
        EXPECT_TRUE(r.body.empty()) << url;
    }
}

TEST_F(CurlHttpClientTest, SendHandsTheAnswerBackThroughTheMainThreadQueue) {
    std::vector<HttpResponse> answers;
    std::thread::id ranOn;
    client.Send(Get(server.Url("/file")), [&](HttpResponse r) {
        ranOn = std::this_thread::get_id();
        answers.push_back(std::move(r));
    });
    // The callback runs inside WaitAndRun, on this thread. The number of rounds is limited, so a
    // lost answer fails the test instead of hanging it.
    for (int i = 0; i < 100 && answers.empty(); ++i) queue.WaitAndRun(100);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body, "hello");
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(CurlHttpClientTest, ManyExchangesRunAtTheSameTime) {
    // The server answers only once all of them are inside it together. They are started one
    // after another because the test server's listen backlog is small: a burst of connections
    // would wait for the kernel's connect retry.
    std::vector<std::string> answers;
    // The first eight use Send and the other four SendBlocking on their own threads, so both ways
    // must run side by side in one client.
    for (int i = 0; i < 8; ++i) {
        client.Send(Get(server.Url("/together")), [&](HttpResponse r) { answers.push_back(r.body); });
        server.WaitForTogether(i + 1);
    }
    std::vector<std::thread> workers;
    for (int i = 8; i < kTogether; ++i) {
        workers.emplace_back([&] {
            HttpResponse r = client.SendBlocking(Get(server.Url("/together")));
            // The answer goes through the queue because the vector has no lock: this way the
            // test's own thread is the one that changes it. The body is copied into the closure,
            // as r ends with the worker.
            queue.Post([&answers, body = r.body] { answers.push_back(body); });
        });
        server.WaitForTogether(i + 1);
    }
    for (auto& w : workers) w.join();
    // The workers have finished, but their posted results and the Send callbacks still have to be
    // run from the queue.
    for (int i = 0; i < 200 && answers.size() < size_t(kTogether); ++i) queue.WaitAndRun(100);
    ASSERT_EQ(answers.size(), size_t(kTogether));
    // "alone" would mean that a request waited ten seconds without the others arriving.
    for (const auto& a : answers) EXPECT_EQ(a, "together");
}

TEST_F(CurlHttpClientTest, CompressedAnswersAreDecoded) {
    HttpResponse r = client.SendBlocking(Get(server.Url("/gzip")));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello from a compressed body");
    // The client must offer the encodings itself, and the caller gets the unpacked body without
    // asking for it.
    EXPECT_NE(server.AcceptEncoding().find("gzip"), std::string::npos);
    EXPECT_NE(server.AcceptEncoding().find("deflate"), std::string::npos);
}

TEST_F(CurlHttpClientTest, RedirectsAreFollowedOnlyToWebAddresses) {
    HttpResponse r = client.SendBlocking(Get(server.Url("/redirect")));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello");
    // A file address must fail both as the target of a redirect and when asked for directly, and
    // nothing of the file may come back.
    for (const std::string& url : {server.Url("/redirect-file"), std::string("file:///etc/hostname")}) {
        r = client.SendBlocking(Get(url));
        EXPECT_EQ(r.status, 0) << url;
        EXPECT_TRUE(r.body.empty()) << url;
    }
}

TEST(CurlHttpClient, ClosingTheClientReleasesBlockedCallers) {
    LoopbackServer server;
    MainThreadQueue queue;
    auto client = std::make_unique<CurlHttpClient>(queue);
    HttpResponse r;
    // The caller reaches the client through its own pointer: the owner's is reset below while
    // the call blocks.
    std::thread caller(
        [&r, blocked = client.get(), url = server.Url("/stall")] { r = blocked->SendBlocking(Get(url)); });
    bool dropped = false;
    client->Send(Get(server.Url("/stall")), [&](HttpResponse) { dropped = true; });
    // Both exchanges must be inside the server before the client goes; otherwise the test might
    // close a client that has not started them.
    server.WaitForStalled(2);
    // Destroying the client has to wake the blocked caller, which then returns with the closed
    // error long before the server would answer.
    client.reset();
    caller.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "http: client closed");
    // Runs whatever was posted: the callback of the unfinished Send must not be among it.
    queue.RunPending();
    EXPECT_FALSE(dropped);
}

// The owner of the queue closes the client before the queue goes, while others still hold it
// (a download or an awaited request on a worker): nothing of it reaches the queue any more.
TEST(CurlHttpClient, AClosedClientPostsNothingThoughOthersStillHoldIt) {
    LoopbackServer server;
    MainThreadQueue queue;
    auto client = std::make_shared<CurlHttpClient>(queue);
    // A second owner keeps the client alive past the reset below, so here Close must do the work
    // and not the destructor.
    std::shared_ptr<HttpClient> held = client;  // what a worker would keep
    HttpResponse r;
    std::thread caller([&r, held, url = server.Url("/stall")] { r = held->SendBlocking(Get(url)); });
    bool answered = false;
    client->Send(Get(server.Url("/stall")), [&](HttpResponse) { answered = true; });
    server.WaitForStalled(2);

    client->Close();
    client->Close();  // twice is fine
    // The join ends only if Close released the blocked call, and it must come before r is read,
    // since the caller's thread writes it.
    caller.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "http: client closed");
    // Later exchanges fail at once, and a Send's callback is not posted at all.
    EXPECT_EQ(held->SendBlocking(Get(server.Url("/file"))).error, "http: client closed");
    held->Send(Get(server.Url("/file")), [&](HttpResponse) { answered = true; });
    // Drops the owner's pointer while "held" still keeps the client, and nothing may have been
    // posted by then, not even a failure for the two Sends.
    client.reset();
    EXPECT_EQ(queue.PendingCount(), 0u);
    queue.RunPending();
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace lumen
