// [SECTION] the default set  [SECTION] fetching  [SECTION] paths and merging
#include "gameplay/story_sprite_sheet.h"

#include <algorithm>
#include <filesystem>
#include <span>

#include "content/asset_cache_service.h"
#include "content/asset_path.h"
#include "content/loading_service.h"
#include "platform/codec/image_decoder.h"
#include "platform/debug_log.h"
#include "platform/json_record.h"

namespace lumen {
namespace {

constexpr const char* kLog = "story sprites: ";

LoadedAsset FromBytes(AssetBytesPtr bytes) {
    // Like the loader: a few bytes are a marker of a missing file, not a file.
    if (!bytes || bytes->size() < 5) return {};
    return LoadedAsset::FromBytes(std::move(bytes));
}

}  // namespace

StorySpriteSheet::StorySpriteSheet(LoadingService& loader) : loader_(loader) {}

StorySpriteSheet::StorySpriteSheet(LoadingService& loader, std::string storyFolder)
    : loader_(loader), storyFolder_(std::move(storyFolder)) {}

std::string StorySpriteSheet::StoryFolder() const { return storyFolder_.empty() ? loader_.storyPath() : storyFolder_; }

// [SECTION] the default set

std::vector<StorySpriteSheet*>& StorySpriteSheet::Live() {
    static std::vector<StorySpriteSheet*> live;
    return live;
}

StorySpriteSheet::~StorySpriteSheet() {
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (!installed_ || SpriteSet::Default() != installed_) return;
    // The set this one replaced comes back while the sheet that installed it lives; otherwise
    // the set under every sheet, so that no dead scene's sprites stay the default.
    const bool replacedLives =
        std::any_of(live.begin(), live.end(), [&](const StorySpriteSheet* s) { return s->installed_ == replaced_; });
    SpriteSet::SetDefault(replacedLives ? replaced_ : base_);
}

void StorySpriteSheet::Install(const SpriteSet& story) {
    if (!storyFolder_.empty()) {
        installed_ = Merge(*SpriteSet::Default(), story);
        return;
    }
    SpriteSetPtr current = SpriteSet::Default();
    SpriteSetPtr base = current;
    for (const StorySpriteSheet* other : Live()) {
        if (other->installed_ == current) base = other->base_;
    }
    replaced_ = current;
    base_ = base;
    installed_ = Merge(*base, story);
    Live().push_back(this);
    SpriteSet::SetDefault(installed_);
}

// [SECTION] fetching

void StorySpriteSheet::Load() {
    if (started_) return;
    started_ = true;
    if (loader_.fatalNetworkError()) return Finish();
    pending_ = true;
    Fetch(std::string(kSheetPath), [this](const LoadedAsset& sheet) { OnSheet(sheet); });
}

void StorySpriteSheet::Fetch(const std::string& path, std::function<void(LoadedAsset)> done) {
    // `done` runs now or from the download's answer, which is dropped once this sheet is gone.
    auto location = loader_.cache().StoryLocation(loader_.AssetsUrl(), StoryFolder(), path);
    if (!location) {
        DebugLog::Warning(std::string(kLog) + "refused path \"" + path + "\": it leaves the asset folder");
        return Finish();
    }
    const std::filesystem::path file = location->LocalFile();
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        auto bytes = AssetCacheService::LoadRawData(file);
        done(bytes ? FromBytes(std::make_shared<const AssetBytes>(std::move(*bytes))) : LoadedAsset{});
        return;
    }
    std::weak_ptr<int> alive = alive_;
    const AssetLocation where = *location;
    loader_.downloader().DownloadServerFile(
        where.Url(), [this, alive, where, path, done = std::move(done)](DownloadResult result) {
            if (alive.expired()) return;
            if (!result.Ok) {
                // Only decoration is lost; the episode's own files report an unreachable server.
                DebugLog::Warning(std::string(kLog) + "cannot download " + where.Url());
                return Finish();
            }
            if (!result.Data) {
                // The loader's marker of a missing file, where its name is the one read here
                // (markers take the picture-size names).
                if (AssetPath::WithPictureSize(path, true) == path) AssetCacheService::MarkDataEmpty(where);
                done(LoadedAsset{});
                return;
            }
            if (Status saved = AssetCacheService::SaveData(where.LocalFile(), *result.Data); !saved) {
                DebugLog::Error(saved.error());
            }
            done(FromBytes(std::move(result.Data)));
        });
}

void StorySpriteSheet::OnSheet(const LoadedAsset& sheet) {
    const std::string where = StoryFolder() + "/" + std::string(kSheetPath);
    AssetBytesPtr bytes = sheet.Bytes();
    if (!bytes) {
        // Most stories have no icons of their own.
        DebugLog::Info(std::string(kLog) + "no " + where + "; texts use the default sprites");
        return Finish();
    }
    sheetText_.assign(bytes->begin(), bytes->end());
    auto json = ParseJson(sheetText_);
    if (!json || !json->is_object()) {
        DebugLog::Warning(std::string(kLog) + where + " is not a JSON object");
        return Finish();
    }
    const auto image = json->find("image");
    const std::string imageName =
        image != json->end() && image->is_string() ? image->get<std::string>() : std::string();
    auto picture = PicturePath(kSheetPath, imageName);
    if (!picture) {
        DebugLog::Warning(std::string(kLog) + "refused picture \"" + imageName + "\" of " + where +
                          ": not a path inside the story folder");
        return Finish();
    }
    const std::string picturePath = *picture;
    Fetch(picturePath, [this, picturePath](const LoadedAsset& loaded) { OnPicture(picturePath, loaded); });
}

void StorySpriteSheet::OnPicture(const std::string& picturePath, const LoadedAsset& picture) {
    const std::string where = StoryFolder() + "/" + picturePath;
    AssetBytesPtr bytes = picture.Bytes();
    if (!bytes) {
        DebugLog::Warning(std::string(kLog) + "the picture " + where + " of " + std::string(kSheetPath) +
                          " is missing");
        return Finish();
    }
    auto decoded = ImageDecoder::Decode(std::span<const uint8_t>(bytes->data(), bytes->size()));
    if (!decoded) {
        DebugLog::Warning(std::string(kLog) + where + ": " + decoded.error());
        return Finish();
    }
    auto set =
        SpriteSet::FromDescription(sheetText_, std::make_shared<const Image>(std::move(*decoded)), "stats", where);
    if (!set) {
        DebugLog::Warning(std::string(kLog) + set.error());
        return Finish();
    }
    Install(**set);
    Finish();
}

void StorySpriteSheet::Finish() {
    pending_ = false;
    finished_ = true;
    sheetText_.clear();
}

// [SECTION] paths and merging

std::optional<std::string> StorySpriteSheet::PicturePath(std::string_view sheetPath, std::string_view image) {
    const size_t slash = sheetPath.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : sheetPath.substr(0, slash);
    // The content library's rule for a path below a folder, with the story folder as the root:
    // not empty, not absolute, no backslash or NUL (plain or encoded), no climb above the root.
    auto path = AssetPath::StoryRelative(folder, image);
    if (!path) return std::nullopt;
    return AssetPath::Lower(*path);
}

SpriteSetPtr StorySpriteSheet::Merge(const SpriteSet& base, const SpriteSet& story) {
    auto merged = std::make_shared<SpriteSet>(base.Name() + "+" + story.Name());
    for (const auto& [name, sprite] : base.All()) {
        // Find also matches ignoring case: such a base sprite would shadow the story's one.
        if (!story.Find(name)) merged->Add(name, sprite);
    }
    for (const auto& [name, sprite] : story.All()) merged->Add(name, sprite);
    return merged;
}

}  // namespace lumen
