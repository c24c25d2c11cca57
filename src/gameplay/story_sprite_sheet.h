// The story's own inline sprites (the icons of its stats, named after their variables): the
// sheet sprites/stats.json of the story folder and its picture, fetched beside the episode, laid
// over the default sprite set and made the default of texts while the owner lives.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/loaded_asset.h"
#include "platform/ui/sprite_set.h"

namespace lumen {

class LoadingService;

class StorySpriteSheet {
public:
    /// The sheet's place in the story folder.
    static constexpr std::string_view kSheetPath = "sprites/stats.json";

    explicit StorySpriteSheet(LoadingService& loader);
    /// A sheet of the story in `storyFolder` (not the loader's story) that is kept here and not
    /// made the default: the menu shows several stories' icons at once.
    StorySpriteSheet(LoadingService& loader, std::string storyFolder);
    /// Puts back the set this sheet replaced as the default, unless another one replaced it since.
    ~StorySpriteSheet();
    StorySpriteSheet(const StorySpriteSheet&) = delete;
    StorySpriteSheet& operator=(const StorySpriteSheet&) = delete;

    /// Starts fetching the sheet, then its picture; returns before they arrive (cached copies
    /// may answer at once). Nothing waits for them: texts lay out again once the set is in.
    void Load();

    /// A fetch is under way.
    bool pending() const { return pending_; }
    /// The sheet was installed, or is known to be missing or unusable.
    bool finished() const { return finished_; }
    /// The set made the default (the default one's sprites and the story's); null until then.
    const SpriteSetPtr& installed() const { return installed_; }

    /// The path in the story folder of the picture that the sheet at `sheetPath` names as
    /// `image` (relative to the sheet's folder), in lower case; none when it would leave the
    /// story folder.
    static std::optional<std::string> PicturePath(std::string_view sheetPath, std::string_view image);
    /// `base` with `story` laid over it: a story sprite replaces a base one of the same name,
    /// whatever its case.
    static SpriteSetPtr Merge(const SpriteSet& base, const SpriteSet& story);

private:
    /// The file as it is named (a sheet has one size: its rectangles are in its picture's
    /// pixels, so the picture-size names of the loader do not apply). `done` gets none for a
    /// missing file.
    void Fetch(const std::string& path, std::function<void(LoadedAsset)> done);
    void OnSheet(const LoadedAsset& sheet);
    void OnPicture(const std::string& picturePath, const LoadedAsset& picture);
    void Install(const SpriteSet& story);
    void Finish();
    /// The sheets whose sets are installed, oldest first (scenes live on the main thread).
    static std::vector<StorySpriteSheet*>& Live();

    std::string StoryFolder() const;

    LoadingService& loader_;
    /// Empty: the loader's story, and the set becomes the default.
    std::string storyFolder_;
    std::string sheetText_;
    bool started_ = false;
    bool pending_ = false;
    bool finished_ = false;
    SpriteSetPtr installed_;
    SpriteSetPtr replaced_;  // the default when this sheet was installed
    SpriteSetPtr base_;      // the same without another sheet's sprites
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
