#include "content/asset_downloader_service.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/debug_log.h"

namespace lumen {

// Links the jobs of one service to its main-thread queue; cut when the service goes away.
struct AssetDownloaderService::Channel {
    std::mutex mutex;
    MainThreadQueue* queue = nullptr;
    std::atomic<bool> cancelled{false};
};

namespace {

struct Job {
    std::shared_ptr<HttpClient> http;
    std::string url;
    AssetDownloaderService::Options options;
    std::shared_ptr<AssetDownloaderService::Channel> channel;
    std::function<void(DownloadResult)> onDone;
};

// The download permits: one worker per permit takes queued jobs in order of arrival, so at
// most DownloadConcurrency downloads run at once, however many services exist.
class DownloadPool {
public:
    static DownloadPool& Get() {
        static DownloadPool pool;
        return pool;
    }

    ~DownloadPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stoppingFlag_ = true;
        jobsPosted_.notify_all();
        WakePauses();
        for (auto& t : workers_) t.join();
    }

    void Enqueue(Job job) {
        {
            std::lock_guard lock(mutex_);
            if (workers_.empty()) {
                for (int i = 0; i < AssetDownloaderService::DownloadConcurrency; ++i) {
                    workers_.emplace_back([this] { Work(); });
                }
            }
            jobs_.push_back(std::move(job));
            // Counted from here, not from when a worker takes it: one waiting for a permit is
            // on its way as much as one being sent.
            ++inFlight_;
        }
        jobsPosted_.notify_one();
    }

    /// Waits out a retry pause; false when cut short by a cancel or by shutdown.
    bool Pause(std::chrono::milliseconds delay, const std::atomic<bool>* cancelled) {
        std::unique_lock lock(pauseMutex_);
        return !pauseWake_.wait_for(lock, delay,
                                    [&] { return stoppingFlag_.load() || (cancelled && cancelled->load()); });
    }

    void WakePauses() {
        { std::lock_guard lock(pauseMutex_); }
        pauseWake_.notify_all();
    }

    int InFlight() const { return inFlight_.load(); }

private:
    void Work() {
        while (true) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                jobsPosted_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            if (!job.channel->cancelled.load()) {
                DownloadResult result =
                    AssetDownloaderService::DownloadBlocking(*job.http, job.url, job.options, &job.channel->cancelled);
                Deliver(job, std::move(result));
            }
            // Only once its result waits on the main queue (or was dropped): whoever sees no
            // download on its way finds every result there.
            --inFlight_;
        }
    }

    static void Deliver(Job& job, DownloadResult result) {
        auto channel = job.channel;
        std::lock_guard lock(channel->mutex);
        if (!channel->queue || channel->cancelled.load()) return;
        channel->queue->Post([channel, onDone = std::move(job.onDone), result = std::move(result)]() {
            if (!channel->cancelled.load()) onDone(result);
        });
    }

    std::mutex mutex_;
    std::condition_variable jobsPosted_;
    std::deque<Job> jobs_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
    std::atomic<int> inFlight_{0};

    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
    std::atomic<bool> stoppingFlag_{false};
};

}  // namespace

AssetDownloaderService::AssetDownloaderService(std::shared_ptr<HttpClient> http, MainThreadQueue& queue)
    : AssetDownloaderService(std::move(http), queue, Options{}) {}

AssetDownloaderService::AssetDownloaderService(std::shared_ptr<HttpClient> http, MainThreadQueue& queue,
                                               Options options)
    : http_(std::move(http)), queue_(queue), options_(options), channel_(std::make_shared<Channel>()) {
    channel_->queue = &queue_;
}

AssetDownloaderService::~AssetDownloaderService() {
    {
        std::lock_guard lock(channel_->mutex);
        channel_->cancelled = true;
        channel_->queue = nullptr;
    }
    DownloadPool::Get().WakePauses();
}

void AssetDownloaderService::CancelAll() {
    auto old = channel_;
    {
        std::lock_guard lock(old->mutex);
        old->cancelled = true;
        old->queue = nullptr;
    }
    DownloadPool::Get().WakePauses();
    channel_ = std::make_shared<Channel>();
    channel_->queue = &queue_;
}

void AssetDownloaderService::DownloadServerFile(std::string url, std::function<void(DownloadResult)> onDone) {
    DownloadPool::Get().Enqueue(Job{http_, std::move(url), options_, channel_, std::move(onDone)});
}

int AssetDownloaderService::InFlight() { return DownloadPool::Get().InFlight(); }

DownloadResult AssetDownloaderService::DownloadBlocking(HttpClient& http, const std::string& url,
                                                        const Options& options, const std::atomic<bool>* cancelled) {
    HttpRequest request;
    request.method = HttpMethod::Get;
    request.url = url;
    request.stallTimeout = options.attemptStallLimit;
    for (int attempt = 1; attempt <= options.maxAttempts; ++attempt) {
        if (cancelled && cancelled->load()) return DownloadResult{};
        HttpResponse response = http.SendBlocking(request);
        if (response.status == 404) return DownloadResult{true, nullptr};
        const bool transportFailed = response.status == 0 || response.timedOut || !response.error.empty();
        if (transportFailed) {
            std::string why =
                response.error.empty() ? (response.timedOut ? "time limit reached" : "no answer") : response.error;
            DebugLog::Warning("Downloading " + url + " failed with " + why);
        } else if (response.IsSuccess()) {
            auto bytes = std::make_shared<AssetBytes>(response.body.begin(), response.body.end());
            return DownloadResult{true, std::move(bytes)};
        }
        // Any other status: the answer is dropped and the file tried again.
        if (attempt < options.maxAttempts && !DownloadPool::Get().Pause(options.retryDelay, cancelled)) {
            return DownloadResult{};
        }
    }
    return DownloadResult{};
}

}  // namespace lumen
