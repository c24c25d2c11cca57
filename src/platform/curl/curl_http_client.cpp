// [SECTION] transfers  [SECTION] worker loop  [SECTION] client
#include "platform/curl/curl_http_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <curl/curl.h>

#include "platform/debug_log.h"

namespace lumen {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl's global setup must come before its other calls. call_once lets the first client do it,
// even when several are built on different threads at the same time.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// [SECTION] transfers

struct Transfer {
    // A transfer lives on the heap and changes owner by unique_ptr, so the addresses given to
    // libcurl (the transfer itself, errorBuffer, postBody) stay valid until it is destroyed.
    HttpRequest request;
    std::function<void(HttpResponse)> onDone;
    // Set only by SendBlocking; Deliver then fulfils it directly instead of posting onDone.
    std::shared_ptr<std::promise<HttpResponse>> blocking;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // libcurl does not copy the data given as CURLOPT_POSTFIELDS, so the body has to live as long
    // as the transfer.
    std::string postBody;
    HttpResponse response;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;

    // An easy handle that was added to the multi handle must be removed from it before this runs;
    // Finish, CheckStalls and the closing part of Run do so.
    ~Transfer() {
        if (headerList) curl_slist_free_all(headerList);
        if (easy) curl_easy_cleanup(easy);
    }
};

// Returning less than the size received would make libcurl abort the transfer; the same holds for
// OnHeader.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->response.body.append(data, size * count);
    t->lastActivity = Clock::now();
    return size * count;
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = Clock::now();
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new status line: a redirect or interim answer came before; keep only the last.
        t->response.headers.clear();
        t->response.reason.clear();
        // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason is "Not Found".
        // Without a second space it stays empty and Finish fills it in.
        size_t first = line.find(' ');
        size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second != std::string_view::npos) t->response.reason = Trim(line.substr(second + 1));
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
        // Only the first colon splits, so a value such as "12:30" keeps its own. The blank line
        // that ends the headers has no colon and is passed over.
        t->response.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return size * count;
}

// libcurl also calls this while nothing moves, so only a changed counter counts as activity. This
// is what notices upload progress, which the other two callbacks cannot see. A non-zero return
// would abort the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (dlnow != t->lastDown || ulnow != t->lastUp) {
        t->lastDown = dlnow;
        t->lastUp = ulnow;
        t->lastActivity = Clock::now();
    }
    return 0;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

HttpResponse Failure(std::string error, bool timedOut = false) {
    HttpResponse r;
    r.error = std::move(error);
    r.timedOut = timedOut;
    return r;
}

}  // namespace

// [SECTION] worker loop

struct CurlHttpClient::Worker {
    Worker(MainThreadQueue& q, const Options& o) : queue(q), options(o), hostLimit(o.maxConnectionsPerHost) {
        multi = curl_multi_init();
        if (multi) {
            curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(options.maxConnectionsPerHost));
            curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, long(options.maxTotalConnections));
        } else {
            // The object stays usable without an engine: Run returns at once and Submit answers
            // with a failure.
            DebugLog::Error("http: cannot create the transfer engine");
        }
        // Started last because Run uses the members at once.
        thread = std::thread([this] { Run(); });
    }

    ~Worker() {
        Stop();
        // Freed only after Stop has joined the thread, since Run uses multi without a lock.
        if (multi) curl_multi_cleanup(multi);
    }

    /// Ends the worker thread; once it returns nothing more is posted to the queue.
    void Stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        // Cuts short a curl_multi_poll that could otherwise sleep for about a second.
        if (multi) curl_multi_wakeup(multi);
        std::lock_guard lock(joinMutex);
        // A second Stop finds the thread no longer joinable and does nothing. The worker thread
        // must not call Stop, as it cannot join itself.
        if (thread.joinable()) thread.join();
    }

    // Hands the transfer to the worker, or keeps it in t to be refused. The test of stopping and
    // the push share one lock, and Run empties pending under the same mutex after stopping is set,
    // so no transfer can slip in behind that and leave a blocked caller waiting.
    void Submit(std::unique_ptr<Transfer> t) {
        bool closed = false;
        {
            std::lock_guard lock(mutex);
            closed = stopping;
            if (!stopping && multi) {
                pending.push_back(std::move(t));
                t = nullptr;
            }
        }
        if (t) {
            // A closed client posts nothing (the queue may be gone): only a blocked caller hears.
            if (closed && !t->blocking) return;
            Deliver(*t, Failure("http: client closed"));
            return;
        }
        // A wakeup sent while the worker is not polling makes its next poll return at once, so it
        // is not lost.
        curl_multi_wakeup(multi);
    }

    // Called from other threads, which must not set options on multi while the worker uses it, so
    // Run applies the value. The limit is stored before the flag; a worker that sees the flag
    // therefore reads the new limit.
    void SetHostLimit(int count) {
        hostLimit = count;
        hostLimitChanged = true;
        if (multi) curl_multi_wakeup(multi);
    }

    // Each round starts new transfers, lets libcurl move data, finishes what is done, drops what
    // has stalled and sleeps until traffic, a wakeup or the next stall deadline. While it runs,
    // curl_multi_wakeup is the only multi call made from other threads.
    void Run() {
        if (!multi) return;
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> incoming;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                // Swapping keeps the lock short, so Submit does not wait while Begin sets up
                // transfers.
                incoming.swap(pending);
            }
            if (hostLimitChanged.exchange(false)) {
                curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(hostLimit.load()));
            }
            for (auto& t : incoming) Begin(std::move(t));

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                // Finish removes the handle, which invalidates msg; both values are passed before
                // that happens.
                if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
            }
            CheckStalls();
            curl_multi_poll(multi, nullptr, 0, NextWaitMs(), nullptr);
        }
        // Closing: nothing more is delivered to the main thread; blocked callers are released.
        for (auto& [easy, t] : active) {
            curl_multi_remove_handle(multi, easy);
            if (t->blocking) t->blocking->set_value(Failure("http: client closed"));
        }
        active.clear();
        std::lock_guard lock(mutex);
        for (auto& t : pending) {
            if (t->blocking) t->blocking->set_value(Failure("http: client closed"));
        }
        pending.clear();
    }

    // Only sets the exchange up; data moves in the next curl_multi_perform. When setup fails the
    // answer is delivered here and the transfer is destroyed on return.
    void Begin(std::unique_ptr<Transfer> t) {
        t->easy = curl_easy_init();
        if (!t->easy) {
            Deliver(*t, Failure("http: cannot start an exchange"));
            return;
        }
        CURL* e = t->easy;
        const HttpRequest& req = t->request;
        const std::string url = EscapeUrl(req.url);
        // libcurl copies this string, so the local url may go away when Begin returns.
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        // Keeps libcurl from using signals for timeouts, which does not suit a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        // Progress calls are off by default; 0 turns them on.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
        // Only web addresses: a URL (or a redirect) naming another scheme must not reach files
        // or other services.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(options.maxRedirects));
        // libcurl unpacks these encodings itself, so OnBody receives decoded bytes.
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
        // Limits the whole exchange, however lively it is, while stallTimeout limits only the
        // silence between two signs of activity. Zero leaves this limit off.
        if (req.timeout.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(req.timeout.count()));

        switch (req.method) {
            case HttpMethod::Get: curl_easy_setopt(e, CURLOPT_HTTPGET, 1L); break;
            case HttpMethod::Head: curl_easy_setopt(e, CURLOPT_NOBODY, 1L); break;
            case HttpMethod::Post:
                t->postBody = EncodeForm(req.form);
                curl_easy_setopt(e, CURLOPT_POST, 1L);
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->postBody.size()));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postBody.c_str());
                t->headerList = curl_slist_append(t->headerList, "Content-Type: application/x-www-form-urlencoded");
                break;
        }
        // No "Expect: 100-continue" round trip before larger form bodies.
        t->headerList = curl_slist_append(t->headerList, "Expect:");
        for (const auto& [name, value] : req.headers) {
            // A line break would begin another header line in the request, and a colon in the name
            // would move the split between name and value. Only that header is dropped; the
            // request is still sent.
            if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos) {
                DebugLog::Warning("http: skipped a malformed request header");
                continue;
            }
            t->headerList = curl_slist_append(t->headerList, (name + ": " + value).c_str());
        }
        // The list is not copied, so the Transfer keeps it and frees it in its destructor.
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

        // Restarts the stall clock, so time spent in pending does not count as silence.
        t->lastActivity = Clock::now();
        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            Deliver(*t, Failure("http: cannot start an exchange"));
            return;
        }
        active.emplace(e, std::move(t));
    }

    // The code tells only how the transport went: a 404 answer arrives with CURLE_OK and is
    // delivered as a response with status 404.
    void Finish(CURL* easy, CURLcode code) {
        auto it = active.find(easy);
        if (it == active.end()) return;
        // Keeps the transfer alive to the end of the method, because easy is still asked for the
        // status below.
        std::unique_ptr<Transfer> t = std::move(it->second);
        active.erase(it);
        curl_multi_remove_handle(multi, easy);

        HttpResponse r = std::move(t->response);
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            r.status = int(status);
            // HTTP/2 status lines carry no reason text.
            if (r.reason.empty()) r.reason = std::string(StandardReasonPhrase(r.status));
        } else {
            const std::string detail = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
            // Replaces whatever part of the answer had arrived, so a failed exchange delivers no
            // partial body.
            r = Failure("http: " + detail, code == CURLE_OPERATION_TIMEDOUT);
        }
        Deliver(*t, std::move(r));
    }

    void CheckStalls() {
        const auto now = Clock::now();
        // Collected first and removed afterwards, since erasing from active inside the loop over
        // it would invalidate the iterator.
        std::vector<CURL*> stalled;
        for (const auto& [easy, t] : active) {
            const auto limit = t->request.stallTimeout;
            if (limit.count() > 0 && now - t->lastActivity >= limit) stalled.push_back(easy);
        }
        for (CURL* easy : stalled) {
            auto it = active.find(easy);
            std::unique_ptr<Transfer> t = std::move(it->second);
            active.erase(it);
            curl_multi_remove_handle(multi, easy);
            Deliver(*t, Failure("http: no data received for " + std::to_string(t->request.stallTimeout.count()) + " ms",
                                true));
        }
    }

    // Time until the nearest stall deadline, at most about a second. With a limit of 5000 ms and
    // the last activity 4700 ms ago, left is 300 and the result 301; the added 1 covers the
    // fraction that duration_cast cuts off, so the poll does not end just short of the deadline. A
    // deadline already past gives a value below 1, which is raised to 1.
    int NextWaitMs() const {
        auto wait = std::chrono::milliseconds(1000);
        const auto now = Clock::now();
        for (const auto& [easy, t] : active) {
            const auto limit = t->request.stallTimeout;
            if (limit.count() <= 0) continue;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t->lastActivity + limit - now);
            wait = std::min(wait, left);
        }
        return int(std::max<int64_t>(1, wait.count() + 1));
    }

    // A blocked caller is answered through its promise and not through the queue, because it may
    // be the very thread that has to run the queue. With neither a promise nor a callback the
    // response is dropped.
    void Deliver(Transfer& t, HttpResponse response) {
        if (t.blocking) {
            t.blocking->set_value(std::move(response));
        } else if (t.onDone) {
            queue.Post([onDone = std::move(t.onDone), r = std::move(response)]() mutable { onDone(std::move(r)); });
        }
    }

    // Held by reference, so the queue must live at least until Stop has returned.
    MainThreadQueue& queue;
    const Options options;
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> pending;  // guarded by mutex
    bool stopping = false;                          // guarded by mutex
    std::atomic<int> hostLimit;
    std::atomic<bool> hostLimitChanged{false};
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;  // worker thread only
    std::thread thread;
    std::mutex joinMutex;  // Close and the destructor may both join
};

// [SECTION] client

CurlHttpClient::CurlHttpClient(MainThreadQueue& queue) : CurlHttpClient(queue, Options{}) {}

CurlHttpClient::CurlHttpClient(MainThreadQueue& queue, Options options) : queue_(queue) {
    // Has to come before the Worker, whose constructor already calls curl_multi_init.
    InitCurlOnce();
    worker_ = std::make_unique<Worker>(queue_, options);
}

// Defined here because unique_ptr needs the complete Worker type to destroy it; that destruction
// stops and joins the thread.
CurlHttpClient::~CurlHttpClient() = default;

// The Worker object stays, so later calls still have a target: Send is then dropped without a
// callback, and SendBlocking returns a failure.
void CurlHttpClient::Close() { worker_->Stop(); }

void CurlHttpClient::Send(HttpRequest request, std::function<void(HttpResponse)> onDone) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->onDone = std::move(onDone);
    worker_->Submit(std::move(t));
}

HttpResponse CurlHttpClient::SendBlocking(const HttpRequest& request) {
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->blocking = std::make_shared<std::promise<HttpResponse>>();
    // Taken before Submit, which takes the transfer over and may destroy it before returning.
    auto result = t->blocking->get_future();
    worker_->Submit(std::move(t));
    return result.get();
}

void CurlHttpClient::SetMaxConnectionsPerHost(int count) { worker_->SetHostLimit(count); }

}  // namespace lumen
