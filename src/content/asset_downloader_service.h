// HTTP download of one asset file: at most 8 downloads in flight across the program, waiting
// in order of arrival; 4 attempts 500 ms apart; 404 = missing, 2xx = data, else a failure.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "content/loaded_asset.h"
#include "platform/http_client.h"
#include "platform/main_thread_queue.h"

namespace lumen {

struct DownloadResult {
    /// The server answered usefully (the file, or that it does not exist).
    bool Ok = false;
    /// The bytes; null when the server said the file does not exist (or when not Ok).
    AssetBytesPtr Data;
};

class AssetDownloaderService {
public:
    static constexpr int DownloadConcurrency = 8;
    static constexpr std::chrono::milliseconds RetryDelay{500};
    static constexpr int MAX_RETRIES = 4;
    /// An attempt that receives nothing for this long counts as failed.
    static constexpr std::chrono::milliseconds kAttemptStallLimit{30000};

    struct Options {
        std::chrono::milliseconds retryDelay = RetryDelay;
        int maxAttempts = MAX_RETRIES;
        std::chrono::milliseconds attemptStallLimit = kAttemptStallLimit;
    };

    AssetDownloaderService(std::shared_ptr<HttpClient> http, MainThreadQueue& queue);
    AssetDownloaderService(std::shared_ptr<HttpClient> http, MainThreadQueue& queue, Options options);
    /// Drops what this service queued; results not delivered yet are never delivered.
    ~AssetDownloaderService();
    AssetDownloaderService(const AssetDownloaderService&) = delete;
    AssetDownloaderService& operator=(const AssetDownloaderService&) = delete;

    /// Queues the download; onDone runs on the main thread (through the queue) with the result.
    void DownloadServerFile(std::string url, std::function<void(DownloadResult)> onDone);

    /// Drops every download queued or running for this service; later ones work normally.
    void CancelAll();

    const Options& options() const { return options_; }

    /// The attempts of one download on the calling thread, without the permit. Stops early
    /// (not Ok) once `cancelled` becomes true.
    static DownloadResult DownloadBlocking(HttpClient& http, const std::string& url, const Options& options,
                                           const std::atomic<bool>* cancelled = nullptr);

    /// Downloads on their way across the program: from the call that queued them until their
    /// result is posted to its main-thread queue (or dropped). At zero, every result is there.
    static int InFlight();

    struct Channel;

private:
    std::shared_ptr<HttpClient> http_;
    MainThreadQueue& queue_;
    Options options_;
    std::shared_ptr<Channel> channel_;
};

}  // namespace lumen
