/*
 * Fetches scene assets by lower-case path, keeps them in memory and counts finished fetches
 * towards two completion events. A request goes from FetchAssetAsync through the primary source
 * and, when that yields nothing, the fallback; FinishFetch then serves waiting pictures and adds
 * the count. Raw assets sit in assetCache_, and the typed GetAsset decodes them on demand into
 * assetCompiledCache_. A set must be given to InitializeAssetRequests before StartPreload or
 * StartBackgroundLoading has anything to fetch. Once fatalNetworkError_ is set it stays set, and
 * no new fetch starts. Asynchronous steps hold a weak reference to alive_ and stop when the loader
 * is gone.
 */
#include "content/loading_service.h"

// [SECTION] set-up  [SECTION] sets and counting  [SECTION] fetching  [SECTION] typed access

#include <algorithm>
#include <exception>

#include "content/asset_path.h"
#include "content/content_settings.h"
#include "content/mjpeg_holder.h"
#include "platform/codec/image_decoder.h"
#include "platform/debug_log.h"

namespace lumen {

LoadingService* LoadingService::singleton = nullptr;

// What one request carries through its primary and fallback steps. The callbacks share it, so it
// lives until the last of them is dropped.
struct LoadingService::Fetch {
    AssetRequest request;
    bool isPreload = false;
    // Kept so that OnPrimaryLoaded can mark this source empty after the load.
    AssetLocation primary;
};

namespace {

void LogDecodeProblem(const std::string& path, const std::string& why) {
    DebugLog::Error("Проблемы с файлом " + path + " причина  - " + why);
}

// A failed decode is logged here and gives null, so callers need only test the pointer.
ImagePtr DecodePicture(const std::string& path, const AssetBytes& bytes) {
    auto image = ImageDecoder::Decode(bytes);
    if (!image) {
        LogDecodeProblem(path, image.error());
        return nullptr;
    }
    return std::make_shared<const Image>(std::move(*image));
}

std::string LocationText(const AssetLocation& location) {
    return location.Url() + ", " + location.LocalFile().string();
}

}  // namespace

// [SECTION] set-up

LoadingService::LoadingService(std::shared_ptr<HttpClient> http, MainThreadQueue& queue, LoadingServiceOptions options)
    : options_(std::move(options)),
      mainQueue_(queue),
      cache_(options_.persistentDataPath),
      downloader_(std::move(http), queue, options_.downloader) {
    if (singleton) singleton->assetCache_.clear();
    singleton = this;
}

LoadingService::~LoadingService() {
    // An older loader that goes after its successor was made must not clear the successor's
    // pointer.
    if (singleton == this) singleton = nullptr;
}

std::string LoadingService::storyPath() const {
    // Asked anew on each call, so a story change takes effect with the next fetch. An empty answer
    // falls through to storyPathLegacy.
    if (storyPathSource) {
        std::string path = storyPathSource();
        if (!path.empty()) return path;
    }
    return storyPathLegacy;
}

std::string LoadingService::AssetsUrl() const {
    std::string link = options_.serverLink ? options_.serverLink() : std::string();
    // Nothing is put between the parts, so the asset root must bring its own leading and trailing
    // slash.
    return link + "/assets" + options_.assetPathRoot;
}

std::string LoadingService::AssetUrl() const { return AssetsUrl() + AssetPath::Lower(storyPath()) + "/"; }

// [SECTION] sets and counting

void LoadingService::InitializeAssetRequests(std::vector<AssetRequest> requests, int32_t preloadCount) {
    preloadRequests_.clear();
    loadQueue_.clear();
    preloadFinished_ = false;
    allLoadingFinished_ = false;
    assetsLoaded_ = 0;
    totalAssetsToLoad_ = int32_t(requests.size());
    // The sign is tested before the cast, because -1 as size_t would be huge and make the whole
    // set the preload. With 6 requests, a count of -1 gives 0, 4 gives 4 and 10 gives 6.
    size_t preload = preloadCount < 0 ? 0 : std::min(size_t(preloadCount), requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        if (i < preload) {
            preloadRequests_.push_back(std::move(requests[i]));
        } else {
            loadQueue_.push_back(std::move(requests[i]));
        }
    }
}

void LoadingService::StartPreload() {
    if (fatalNetworkError_) return;
    // Nothing would ever be counted for an empty preload, so it is complete now.
    if (preloadRequests_.empty()) {
        // The flag is set before the event is raised, so a handler that calls StartPreload again
        // does not raise it twice.
        if (!preloadFinished_) {
            preloadFinished_ = true;
            OnPreloadComplete.Raise();
        }
        // An empty preload with requests still queued stops short of this: the second event then
        // waits for the background fetches to be counted.
        if (totalAssetsToLoad_ == 0 && !allLoadingFinished_) {
            allLoadingFinished_ = true;
            OnAllAssetsLoaded.Raise();
        }
        return;
    }
    // A copy: a callback that runs at once may start a new set meanwhile.
    std::vector<AssetRequest> batch = preloadRequests_;
    // preloadRequests_ itself stays filled, since its size is the target in AssetLoadedCheck and
    // the divisor in GetLoadingProgress.
    for (auto& request : batch) FetchAssetAsync(std::move(request), true);
}

void LoadingService::StartBackgroundLoading() {
    // The running flag keeps a single chain of steps; a second chain would start two requests per
    // frame.
    if (fatalNetworkError_ || queueProcessorRunning_) return;
    queueProcessorRunning_ = true;
    ProcessLoadQueue();
}

void LoadingService::ProcessLoadQueue() { ProcessLoadQueueStep(); }

// Each step starts one fetch and posts the next step without waiting for the download to end. The
// step that finds the queue empty clears the running flag, so StartBackgroundLoading can start a
// new chain later.
void LoadingService::ProcessLoadQueueStep() {
    if (fatalNetworkError_ || loadQueue_.empty()) {
        queueProcessorRunning_ = false;
        return;
    }
    // Taken out of the queue before the fetch, because the fetch may run callbacks at once that
    // change the queue.
    AssetRequest next = std::move(loadQueue_.front());
    loadQueue_.pop_front();
    FetchAssetAsync(std::move(next), false);
    // One request per frame: work posted now runs at the next frame's turn of the queue.
    std::weak_ptr<int> alive = alive_;
    mainQueue_.Post([this, alive] {
        if (alive.lock()) ProcessLoadQueueStep();
    });
}

float LoadingService::GetLoadingProgress() const {
    if (preloadRequests_.empty()) return 0.0f;
    // With 4 preload requests, 3 counted fetches give 0.75. The result is not capped at 1, since
    // background fetches raise the same count.
    return float(assetsLoaded_) / float(preloadRequests_.size());
}

// Adds one for a finished fetch, whichever kind it was. Because the count moves in steps of one,
// the equality tests meet their targets exactly: with 3 preload requests out of 5, the third count
// raises OnPreloadComplete and the fifth OnAllAssetsLoaded. The two flags keep later counts from
// raising them again.
void LoadingService::AssetLoadedCheck(bool /*isPreload*/) {
    ++assetsLoaded_;
    if (!preloadFinished_ && assetsLoaded_ == int32_t(preloadRequests_.size())) {
        preloadFinished_ = true;
        OnPreloadComplete.Raise();
    }
    if (!allLoadingFinished_ && assetsLoaded_ == totalAssetsToLoad_) {
        allLoadingFinished_ = true;
        OnAllAssetsLoaded.Raise();
    }
}

void LoadingService::TriggerFatalNetworkError() {
    if (fatalNetworkError_) return;
    // Set before the event, so that a handler or a callback that reaches this method again returns
    // at the check above.
    fatalNetworkError_ = true;
    OnFatalNetworkError.Raise();
    loadQueue_.clear();
    // Queued downloads would only hold the program-wide permits: drop them and their results.
    downloader_.CancelAll();
    downloadingSet_.clear();
    // Waiting picture callbacks are dropped without being called.
    pendingTextures_.clear();
}

// [SECTION] fetching

void LoadingService::FetchAssetAsync(AssetRequest request, bool isPreload) {
    if (fatalNetworkError_) return;
    // Both cache keys and the duplicate check below rely on lower case, so paths that differ only
    // in case share one entry.
    request.Path = AssetPath::Lower(request.Path);
    request.FallbackPath = AssetPath::Lower(request.FallbackPath);
    // A path already held or under way is counted at once, and the OnLoaded of this request is not
    // called.
    if (assetCache_.contains(request.Path) || downloadingSet_.contains(request.Path)) {
        AssetLoadedCheck(isPreload);
        return;
    }
    downloadingSet_.insert(request.Path);
    auto fetch = std::make_shared<Fetch>(Fetch{std::move(request), isPreload, {}});
    try {
        auto primary = cache_.StoryLocation(AssetsUrl(), storyPath(), fetch->request.Path);
        if (!primary) {
            DebugLog::Error("Refused asset path \"" + fetch->request.Path + "\": it leaves the asset folder");
            // A refused path still ends as a finished fetch; otherwise the set would never reach
            // its total.
            FinishFetch(fetch);
            return;
        }
        fetch->primary = *primary;
        std::weak_ptr<int> alive = alive_;
        TryLoadAssetAsync(fetch->primary, fetch->request.Type, "Primary", fetch->request.ForceOnline,
                          [this, alive, fetch](LoadedAsset result) {
                              if (alive.lock()) OnPrimaryLoaded(fetch, std::move(result));
                          });
    } catch (const std::exception& e) {
        DebugLog::Error("Unexpected Error loading " + fetch->request.Path + ": " + e.what() + " \n ");
        FinishFetch(fetch);
    }
}

// Decides what follows the primary source: a fatal error ends the fetch, an asset is stored under
// Path, and an empty result goes on to the fallback if the request names one.
void LoadingService::OnPrimaryLoaded(const std::shared_ptr<Fetch>& fetch, LoadedAsset result) {
    try {
        if (fatalNetworkError_) return FinishFetch(fetch);
        if (result) {
            StoreAndNotify(fetch, fetch->request.Path, std::move(result));
            return FinishFetch(fetch);
        }
        AssetCacheService::MarkDataEmpty(fetch->primary);
        if (fetch->request.FallbackPath.empty()) return FinishFetch(fetch);
        auto fallback = cache_.StoryLocation(AssetsUrl(), storyPath(), fetch->request.FallbackPath);
        if (!fallback) {
            DebugLog::Error("Refused asset path \"" + fetch->request.FallbackPath + "\": it leaves the asset folder");
            return FinishFetch(fetch);
        }
        std::weak_ptr<int> alive = alive_;
        // Copied so that the callback can still mark this source empty after the local optional is
        // gone.
        AssetLocation location = *fallback;
        TryLoadAssetAsync(location, fetch->request.Type, "Fallback", fetch->request.ForceOnline,
                          [this, alive, fetch, location](LoadedAsset loaded) {
                              if (!alive.lock()) return;
                              // A network failure also arrives as none, but it does not show that
                              // the file is missing, so no mark is made then.
                              if (!loaded && !fatalNetworkError_) AssetCacheService::MarkDataEmpty(location);
                              OnFallbackLoaded(fetch, std::move(loaded));
                          });
    } catch (const std::exception& e) {
        DebugLog::Error("Unexpected Error loading " + fetch->request.Path + ": " + e.what() + " \n ");
        FinishFetch(fetch);
    }
}

void LoadingService::OnFallbackLoaded(const std::shared_ptr<Fetch>& fetch, LoadedAsset result) {
    try {
        // Stored under FallbackPath, not Path: GetAsset for Path still gives none, and a later
        // request for Path is fetched again.
        if (!fatalNetworkError_ && result) StoreAndNotify(fetch, fetch->request.FallbackPath, std::move(result));
    } catch (const std::exception& e) {
        DebugLog::Error("Unexpected Error loading " + fetch->request.Path + ": " + e.what() + " \n ");
    }
    // Outside the try block, so that a throwing OnLoaded still ends the fetch and is counted.
    FinishFetch(fetch);
}

void LoadingService::StoreAndNotify(const std::shared_ptr<Fetch>& fetch, const std::string& key, LoadedAsset result) {
    // Stored before the callback runs, so that OnLoaded can already read the asset through
    // GetAsset. The copy shares the bytes.
    assetCache_[key] = result;
    if (fetch->request.OnLoaded) fetch->request.OnLoaded(result);
}

// Ends a fetch on success, on an empty result and on refusal alike. Waiting pictures are delivered
// before the count, so they arrive ahead of any completion event this fetch triggers. After a
// fatal error only the path is released.
void LoadingService::FinishFetch(const std::shared_ptr<Fetch>& fetch) {
    downloadingSet_.erase(fetch->request.Path);
    if (fatalNetworkError_) return;
    DeliverPendingTextures(fetch);
    AssetLoadedCheck(fetch->isPreload);
}

void LoadingService::DeliverPendingTextures(const std::shared_ptr<Fetch>& fetch) {
    auto it = pendingTextures_.find(fetch->request.Path);
    if (it == pendingTextures_.end()) return;
    auto waiters = std::move(it->second);
    // The waiters are moved out and the entry erased before any of them runs, because a callback
    // may ask for the same path again and change the map.
    pendingTextures_.erase(it);
    LoadedAsset loaded = GetAsset(fetch->request.Path);
    std::string key = fetch->request.Path;
    // The fetch may have ended with its fallback, whose bytes lie under the other key.
    if (!loaded.Bytes() && !fetch->request.FallbackPath.empty()) {
        loaded = GetAsset(fetch->request.FallbackPath);
        key = fetch->request.FallbackPath;
    }
    auto bytes = loaded.Bytes();
    if (!bytes) return;
    for (auto& onLoaded : waiters) {
        // Each waiter gets its own freshly decoded picture; neither this nor LoadSpecificTexture
        // fills assetCompiledCache_.
        if (auto image = DecodePicture(key, *bytes)) onLoaded(image);
    }
}

void LoadingService::TryLoadAssetAsync(const AssetLocation& location, AssetType type, const std::string& label,
                                       bool forceOnline, std::function<void(LoadedAsset)> done) {
    std::weak_ptr<int> alive = alive_;
    // Built now because `location` is a reference that the callback may outlive.
    std::string where = LocationText(location);
    AssetRequest::LoadAssetAsync(
        downloader_, location, type, forceOnline,
        [this, alive, label, where, done = std::move(done)](Result<LoadedAsset> result) {
            if (!alive.lock()) return;
            if (!result) {
                DebugLog::Error(label + " asset load failed (" + where + "): " + result.error());
                // Raised before `done`, which then finds fatalNetworkError_ set and neither marks
                // the source empty nor tries a fallback.
                TriggerFatalNetworkError();
                done(LoadedAsset{});
                return;
            }
            // An empty result without an error is not fatal: the caller goes on to its fallback or
            // ends the fetch.
            if (!*result) DebugLog::Warning(label + " asset returned null (" + where + ")");
            done(std::move(*result));
        });
}

void LoadingService::LoadSpecificTexture(std::string path, std::function<void(ImagePtr)> onLoaded) {
    path = AssetPath::Lower(path);
    // A cached path is answered within this call and adds nothing to the count.
    if (auto cached = assetCache_.find(path); cached != assetCache_.end()) {
        if (auto bytes = cached->second.Bytes()) {
            if (auto image = DecodePicture(path, *bytes)) onLoaded(image);
        } else {
            LogDecodeProblem(path, "not picture bytes");
        }
        return;
    }
    // The fetch under way keeps the bytes; this caller gets its picture when it ends.
    if (downloadingSet_.contains(path) && !fatalNetworkError_) {
        pendingTextures_[path].push_back(onLoaded);
    }
    std::string key = path;
    AssetRequest request(path, AssetType::Texture, [key, onLoaded](const LoadedAsset& loaded) {
        if (auto bytes = loaded.Bytes()) {
            if (auto image = DecodePicture(key, *bytes)) onLoaded(image);
        }
    });
    // If the path is already under way, this call only adds the count, as FetchAssetAsync stops at
    // its duplicate check. The request's own callback then never runs, so the waiter queued above
    // is served once.
    FetchAssetAsync(std::move(request), true);
}

// [SECTION] typed access

CompiledAsset LoadingService::GetAsset(const std::string& path, AssetType type) {
    // The path is used as given while the caches are keyed in lower case, so the caller must pass
    // it in lower case.
    if (auto it = assetCompiledCache_.find(path); it != assetCompiledCache_.end()) {
        const CompiledAsset& held = it->second;
        // One decoded object is kept per path. If it is of another kind than asked for, the bytes
        // are decoded again and a successful result replaces it below.
        if ((type == AssetType::Texture && std::holds_alternative<ImagePtr>(held)) ||
            (type == AssetType::Audio && std::holds_alternative<AudioClipPtr>(held)) ||
            (type == AssetType::FrameSequence && std::holds_alternative<MJPEGHolderPtr>(held))) {
            return held;
        }
    }
    auto raw = assetCache_.find(path);
    if (raw == assetCache_.end()) return {};
    AssetBytesPtr bytes = raw->second.Bytes();
    if (!bytes) return {};
    CompiledAsset decoded;
    switch (type) {
        // The holder shares the cached bytes instead of copying them, and keeps them alive even
        // after ForgetAsset.
        case AssetType::FrameSequence: decoded = MJPEGHolderPtr(std::make_shared<const MJPEGHolder>(bytes)); break;
        case AssetType::Audio: {
            auto clip = AssetRequest::ToAudioClip(*bytes, path);
            if (!clip) {
                LogDecodeProblem(path, clip.error());
                return {};
            }
            decoded = AudioClipPtr(std::make_shared<const AudioClip>(std::move(*clip)));
            break;
        }
        case AssetType::Texture: {
            ReleaseUnshownPictures();
            auto image = DecodePicture(path, *bytes);
            // A failure is not remembered, so the next call decodes and logs again.
            if (!image) return {};
            decoded = image;
            break;
        }
        case AssetType::Text: return {};
    }
    assetCompiledCache_[path] = decoded;
    return decoded;
}

void LoadingService::ReleaseUnshownPictures() {
    // A decoded picture nothing holds any more (no element shows it) leaves the cache before
    // another is decoded: its bytes stay, and it is decoded again if it is asked for again.
    std::erase_if(assetCompiledCache_, [](const auto& entry) {
        const ImagePtr* image = std::get_if<ImagePtr>(&entry.second);
        // A count of 1 means the cache holds the only reference; a picture shown by two elements
        // has 3 and stays. Audio clips and stream holders give a null `image` here and are kept.
        return image && *image && image->use_count() == 1;
    });
}

// Returns a copy that shares the stored data, so it stays valid after ForgetAsset or a cache
// clear.
LoadedAsset LoadingService::GetAsset(const std::string& path) const {
    auto it = assetCache_.find(path);
    return it == assetCache_.end() ? LoadedAsset{} : it->second;
}

// Needs the lower-case key. A download under way is not stopped and stores its result when it
// ends.
void LoadingService::ForgetAsset(const std::string& path) {
    assetCache_.erase(path);
    assetCompiledCache_.erase(path);
}

}  // namespace lumen
