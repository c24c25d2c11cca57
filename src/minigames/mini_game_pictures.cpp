/*
 * Turns asset names into loader requests and tracks each one with a shared delivered flag, set by
 * the load callback and read by Update. A request not answered at once goes into waiting_; each
 * Update drops the delivered ones, keeps those the loader is still downloading and reports the
 * rest. Callbacks hold only a weak reference to alive_, so a late answer is dropped once this
 * object is gone.
 */
#include "minigames/mini_game_pictures.h"

#include <algorithm>
#include <memory>
#include <variant>

#include "content/asset_path.h"
#include "content/loading_service.h"
#include "platform/debug_log.h"

namespace lumen {

std::string MiniGamePictures::PathOf(const std::string& name) const {
    return "../minigames/" + game_ + "/" + name + ".png";
}

void MiniGamePictures::Request(const std::string& name, std::function<void(ImagePtr)> onLoaded) {
    const std::string path = PathOf(name);
    LoadingService* loader = LoadingService::singleton;
    if (!loader) return ReportMissing(path, "no loader");
    // Shared with the callback, which may run inside the load call or long after this method has
    // returned.
    auto delivered = std::make_shared<bool>(false);
    // The scene may be gone before the picture comes: then nothing is left to show it on.
    std::weak_ptr<int> alive = alive_;
    loader->LoadSpecificTexture(path, [alive, delivered, onLoaded = std::move(onLoaded)](ImagePtr image) {
        if (!alive.lock()) return;
        *delivered = true;
        if (onLoaded) onLoaded(std::move(image));
    });
    // Must follow the load call: a cached picture has set the flag by now, so nothing is queued.
    Watch(path, delivered);
}

void MiniGamePictures::RequestSound(const std::string& name, std::function<void(AudioClipPtr)> onLoaded) {
    const std::string path = AssetPath::Lower("../minigames/" + game_ + "/" + name + ".wav");
    LoadingService* loader = LoadingService::singleton;
    if (!loader) return ReportMissing(path, "no loader");
    auto delivered = std::make_shared<bool>(false);
    auto deliver = [path, delivered, onLoaded](LoadingService& from) {
        // A missing or empty clip leaves the flag false, so Update can still report the sound.
        CompiledAsset compiled = from.GetAsset(path, AssetType::Audio);
        auto* clip = std::get_if<AudioClipPtr>(&compiled);
        if (!clip || !*clip) return;
        *delivered = true;
        if (onLoaded) onLoaded(*clip);
    };
    // Already loaded: the request ends at once without calling back.
    deliver(*loader);
    if (!*delivered) {
        std::weak_ptr<int> alive = alive_;
        loader->FetchAssetAsync(AssetRequest(path, AssetType::Audio,
                                             [alive, deliver](const LoadedAsset&) {
                                                 // The loader is looked up again, since the one that
                                                 // took the request may no longer be the current one.
                                                 LoadingService* now = LoadingService::singleton;
                                                 if (alive.lock() && now) deliver(*now);
                                             }),
                                false);
    }
    Watch(path, delivered);
}

void MiniGamePictures::Watch(const std::string& path, const std::shared_ptr<bool>& delivered) {
    if (!*delivered) waiting_.push_back({AssetPath::Lower(path), delivered});
}

void MiniGamePictures::Update() {
    if (waiting_.empty()) return;
    LoadingService* loader = LoadingService::singleton;
    std::vector<Wanted> still;
    for (Wanted& wanted : waiting_) {
        if (*wanted.delivered) continue;
        // Without a loader, or after a fatal network error, nothing more is expected, so even a
        // path still listed as downloading is reported.
        if (loader && !loader->fatalNetworkError() && loader->downloadingSet().contains(wanted.path)) {
            still.push_back(std::move(wanted));
            continue;
        }
        ReportMissing(wanted.path, "not loaded");
    }
    waiting_ = std::move(still);
}

void MiniGamePictures::ReportMissing(const std::string& path, const std::string& why) {
    // A path is logged once, however often it is requested.
    if (std::find(missing_.begin(), missing_.end(), path) != missing_.end()) return;
    missing_.push_back(path);
    const bool sound = path.ends_with(".wav");
    DebugLog::Warning("mini game " + game_ + ": " + (sound ? "sound " : "picture ") + path + " " + why +
                      (sound ? ", silent" : ", drawn plain"));
}

}  // namespace lumen
