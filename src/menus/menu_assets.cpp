/*
 * Hands out menu pictures and sounds through callbacks. A picture has one entry per path, which
 * collects the waiting callbacks, asks the loader a single time and keeps the finished sprite for
 * later callers. CheckMissingPictures has to be called repeatedly, since it alone turns a request
 * that brought nothing into a missing picture. Sounds are not kept here; each call goes to the
 * loader.
 */
#include "menus/menu_assets.h"

#include "content/loading_service.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

std::string StoryFolder(const StoryData& story) {
    // The path name wins and the story tag is the fallback; both are lowercased.
    return ToLowerText(story.storyPathName.empty() ? story.storyTAG : story.storyPathName);
}

}  // namespace

MenuAssets::MenuAssets(LoadingService* loader) : loader_(loader) {}

std::string MenuAssets::CoverPath(const StoryData& story, int32_t season) {
    // For a folder "abc", season 2 gives "../menu/abc/cover_s2.png", and zero or less gives
    // "../menu/abc/cover.png".
    return "../menu/" + StoryFolder(story) + "/cover" + (season > 0 ? "_s" + std::to_string(season) : "") + ".png";
}

std::string MenuAssets::PreviewPath(const StoryData& story) { return "../menu/" + StoryFolder(story) + "/preview.png"; }

void MenuAssets::ShowPicture(ImageElement& image, const std::string& path) {
    // Held weakly, so a pending download neither keeps a removed element alive nor writes to it.
    std::weak_ptr<Element> target = image.weak_from_this();
    WithPicture(path, [target](const SpritePtr& sprite) {
        auto element = std::dynamic_pointer_cast<ImageElement>(target.lock());
        if (!element) return;
        element->SetSprite(sprite);
        // White takes away the placeholder tint that would colour the picture; the alpha is kept
        // so that a faded element stays faded.
        element->SetColor(Color(1.0f, 1.0f, 1.0f, element->GetColor().a));
    });
}

void MenuAssets::WithPicture(const std::string& path, std::function<void(const SpritePtr&)> done,
                             std::function<void()> missing) {
    Entry& entry = pictures_[path];
    // For a known picture the callback runs before this method returns, so callers must be ready
    // for both immediate and later calls.
    if (entry.sprite) {
        done(entry.sprite);
        return;
    }
    if (entry.missing) {
        if (missing) missing();
        return;
    }
    entry.waiting.push_back(std::move(done));
    if (missing) entry.waitingMissing.push_back(std::move(missing));
    // Later callers for the same path only join the queue. Without a loader the callbacks stay
    // queued.
    if (entry.requested || !loader_) return;
    entry.requested = true;
    std::weak_ptr<int> alive = alive_;
    loader_->LoadSpecificTexture(path, [this, alive, path](ImagePtr image) {
        if (alive.expired()) return;
        if (!image) return;  // reported by CheckMissingPictures
        Entry& loaded = pictures_[path];
        auto sprite = std::make_shared<Sprite>();
        sprite->width = image->width;
        sprite->height = image->height;
        sprite->image = std::move(image);
        // Stored before the callbacks run, so one that asks for the same path again is served at
        // once instead of joining the queue being emptied.
        loaded.sprite = sprite;
        loaded.waitingMissing.clear();
        auto waiting = std::move(loaded.waiting);
        for (auto& callback : waiting) callback(loaded.sprite);
    });
}

void MenuAssets::CheckMissingPictures() {
    if (!loader_) return;
    for (auto& [path, entry] : pictures_) {
        if (entry.sprite || entry.missing || !entry.requested) continue;
        // Still downloading, so it may yet arrive. After a fatal network error this no longer
        // counts, and the pending pictures are given up.
        if (!loader_->fatalNetworkError() && loader_->downloadingSet().contains(ToLowerText(path))) continue;
        entry.missing = true;
        entry.waiting.clear();
        auto waiting = std::move(entry.waitingMissing);
        for (auto& callback : waiting) callback();
    }
}

void MenuAssets::WithAudio(const std::string& path, std::function<void(AudioClipPtr)> done) {
    if (!loader_) return;
    std::weak_ptr<int> alive = alive_;
    LoadingService* loader = loader_;
    const std::string key = ToLowerText(path);
    AssetRequest request(key, AssetType::Audio, [alive, loader, key, done](const LoadedAsset&) {
        if (alive.expired()) return;
        CompiledAsset asset = loader->GetAsset(key, AssetType::Audio);
        // The callback runs only for a clip that is really there; on failure the caller hears
        // nothing.
        if (auto* clip = std::get_if<AudioClipPtr>(&asset); clip && *clip) done(*clip);
    });
    loader_->FetchAssetAsync(std::move(request), false);
}

}  // namespace lumen
