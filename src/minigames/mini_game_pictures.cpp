#include "minigames/mini_game_pictures.h"

#include <algorithm>
#include <memory>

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
    auto delivered = std::make_shared<bool>(false);
    loader->LoadSpecificTexture(path, [delivered, onLoaded = std::move(onLoaded)](ImagePtr image) {
        *delivered = true;
        if (onLoaded) onLoaded(std::move(image));
    });
    if (!*delivered) waiting_.push_back({path, delivered});
}

void MiniGamePictures::Update() {
    if (waiting_.empty()) return;
    LoadingService* loader = LoadingService::singleton;
    std::vector<Wanted> still;
    for (Wanted& wanted : waiting_) {
        if (*wanted.delivered) continue;
        if (loader && !loader->fatalNetworkError() && loader->downloadingSet().contains(wanted.path)) {
            still.push_back(std::move(wanted));
            continue;
        }
        ReportMissing(wanted.path, "not loaded");
    }
    waiting_ = std::move(still);
}

void MiniGamePictures::ReportMissing(const std::string& path, const std::string& why) {
    if (std::find(missing_.begin(), missing_.end(), path) != missing_.end()) return;
    missing_.push_back(path);
    DebugLog::Warning("mini game " + game_ + ": picture " + path + " " + why + ", drawn plain");
}

}  // namespace lumen
