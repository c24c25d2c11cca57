// The loader of the current scene: request sets, preload and background loading, the two
// in-memory caches, exact counting with its two events, the fatal network error, and typed
// access to what was loaded.
#pragma once

// [SECTION] options  [SECTION] the loader

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "content/asset_cache_service.h"
#include "content/asset_downloader_service.h"
#include "content/asset_request.h"
#include "content/loaded_asset.h"
#include "platform/event.h"
#include "platform/http_client.h"
#include "platform/image.h"
#include "platform/main_thread_queue.h"

namespace lumen {

struct LoadingServiceOptions {
    /// The persistent data folder; the cache is its game_cache folder.
    std::filesystem::path persistentDataPath;
    /// The current game server's base URL without a trailing slash.
    std::function<std::string()> serverLink;
    /// Asset path root under serverLink + "/assets".
    std::string assetPathRoot = "/release/lumenhall/";
    AssetDownloaderService::Options downloader;
};

class LoadingService {
public:
    /// The current loader; set by the newest one, cleared when it goes.
    static LoadingService* singleton;

    LoadingService(std::shared_ptr<HttpClient> http, MainThreadQueue& queue, LoadingServiceOptions options);
    ~LoadingService();
    LoadingService(const LoadingService&) = delete;
    LoadingService& operator=(const LoadingService&) = delete;

    /// Makes `requests` the current set: the first preloadCount are the preload, the rest
    /// are queued for background loading. Caches and downloads under way are kept.
    void InitializeAssetRequests(std::vector<AssetRequest> requests, int32_t preloadCount);
    /// Starts fetching every preload request at once. An empty preload completes at once.
    void StartPreload();
    /// Starts one queued request per frame until the queue is empty.
    void StartBackgroundLoading();
    /// assetsLoaded / number of preload requests; 0 when the preload is empty.
    float GetLoadingProgress() const;

    Event<> OnPreloadComplete;
    Event<> OnAllAssetsLoaded;
    /// Raised once, on the first fatal network error: the loading screen stops and the fatal
    /// network error screen shows. Nothing is fetched by this loader afterwards.
    Event<> OnFatalNetworkError;

    /// One picture outside any set (profile, achievement and gallery pictures); counted like
    /// a preload fetch. onLoaded gets a newly decoded picture; it is not called when the
    /// file is missing or does not decode.
    void LoadSpecificTexture(std::string path, std::function<void(ImagePtr)> onLoaded);

    /// The decoded object of the kind `type` names, decoded from the cached bytes at most once
    /// per path; none when nothing usable is loaded under `path` (and for Text).
    CompiledAsset GetAsset(const std::string& path, AssetType type);
    /// What is loaded under `path`: raw bytes, a text asset, or none.
    LoadedAsset GetAsset(const std::string& path) const;
    /// Drops what is held under `path` (its bytes and what they were decoded into), so that the
    /// next request for it reads the file again: a file that changed in a local content folder.
    void ForgetAsset(const std::string& path);

    void TriggerFatalNetworkError();

    /// The story folder used when no story scene is open.
    std::string storyPathLegacy = "Nightchime";
    /// Set by a story scene: the `storyPathName` of the story it plays (empty: none open).
    std::function<std::string()> storyPathSource;

    std::string storyPath() const;
    /// serverLink + "/assets" + asset path root: the global root URL.
    std::string AssetsUrl() const;
    /// The story root URL: AssetsUrl + storyPath in lower case + "/".
    std::string AssetUrl() const;

    // Read-only state.
    const std::unordered_map<std::string, LoadedAsset>& assetCache() const { return assetCache_; }
    const std::unordered_map<std::string, CompiledAsset>& assetCompiledCache() const { return assetCompiledCache_; }
    const std::unordered_set<std::string>& downloadingSet() const { return downloadingSet_; }
    const std::deque<AssetRequest>& loadQueue() const { return loadQueue_; }
    const std::vector<AssetRequest>& preloadRequests() const { return preloadRequests_; }
    bool preloadFinished() const { return preloadFinished_; }
    bool allLoadingFinished() const { return allLoadingFinished_; }
    int32_t totalAssetsToLoad() const { return totalAssetsToLoad_; }
    int32_t assetsLoaded() const { return assetsLoaded_; }
    bool fatalNetworkError() const { return fatalNetworkError_; }

    AssetCacheService& cache() { return cache_; }
    AssetDownloaderService& downloader() { return downloader_; }

    // The steps, public so that start-up and tests can drive them.
    void FetchAssetAsync(AssetRequest request, bool isPreload);
    /// Loads one source; a failure is logged, raises the fatal network error and gives none.
    void TryLoadAssetAsync(const AssetLocation& location, AssetType type, const std::string& label, bool forceOnline,
                           std::function<void(LoadedAsset)> done);
    void ProcessLoadQueue();
    void AssetLoadedCheck(bool isPreload);

private:
    struct Fetch;
    void OnPrimaryLoaded(const std::shared_ptr<Fetch>& fetch, LoadedAsset result);
    void OnFallbackLoaded(const std::shared_ptr<Fetch>& fetch, LoadedAsset result);
    void StoreAndNotify(const std::shared_ptr<Fetch>& fetch, const std::string& key, LoadedAsset result);
    void FinishFetch(const std::shared_ptr<Fetch>& fetch);
    void DeliverPendingTextures(const std::shared_ptr<Fetch>& fetch);
    void ProcessLoadQueueStep();
    void ReleaseUnshownPictures();

    LoadingServiceOptions options_;
    MainThreadQueue& mainQueue_;
    AssetCacheService cache_;
    AssetDownloaderService downloader_;

    std::unordered_map<std::string, LoadedAsset> assetCache_;
    std::unordered_map<std::string, CompiledAsset> assetCompiledCache_;
    std::unordered_set<std::string> downloadingSet_;
    std::deque<AssetRequest> loadQueue_;
    std::vector<AssetRequest> preloadRequests_;
    bool preloadFinished_ = false;
    bool allLoadingFinished_ = false;
    int32_t totalAssetsToLoad_ = 0;
    int32_t assetsLoaded_ = 0;
    bool fatalNetworkError_ = false;

    // Pictures asked for by LoadSpecificTexture while their path was already being fetched.
    std::unordered_map<std::string, std::vector<std::function<void(ImagePtr)>>> pendingTextures_;
    bool queueProcessorRunning_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
