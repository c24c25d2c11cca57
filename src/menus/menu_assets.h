// The menu's pictures and music from the asset server, through the menu scene's loader: the
// cards' covers and the carousel's preview pictures live in the global root's "menu/{story
// folder}/", the menu music in its "music" folder (both reached from the loader's story root
// with "../"). A missing file leaves the element as it was.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_clip.h"
#include "platform/image.h"
#include "platform/ui/image_element.h"
#include "state/menu_data.h"

namespace lumen {

class LoadingService;

class MenuAssets {
public:
    /// The loader may be null (no pictures then); it must outlive this object.
    explicit MenuAssets(LoadingService* loader);

    /// "../menu/{story folder}/cover.png", the card and story panel picture of a story; the
    /// season covers are "cover_s{n}.png".
    static std::string CoverPath(const StoryData& story, int32_t season = 0);
    /// "../menu/{story folder}/preview.png", shown behind the carousel.
    static std::string PreviewPath(const StoryData& story);
    static constexpr const char* kMenuMusicPath = "../music/menu_theme.wav";

    /// The picture of `path` on the image once it is loaded (at once when it already is).
    void ShowPicture(ImageElement& image, const std::string& path);
    /// `done` gets the picture once it is loaded (never when it is missing); `missing` runs
    /// instead when the loader found none.
    void WithPicture(const std::string& path, std::function<void(const SpritePtr&)> done,
                     std::function<void()> missing = {});
    /// Runs the `missing` callbacks of pictures whose fetch ended without one (the loader
    /// leaves such callers uncalled); call once a frame while any are waiting.
    void CheckMissingPictures();
    /// `done` gets the clip once it is loaded.
    void WithAudio(const std::string& path, std::function<void(AudioClipPtr)> done);

private:
    struct Entry {
        bool requested = false;
        bool missing = false;
        SpritePtr sprite;
        std::vector<std::function<void(const SpritePtr&)>> waiting;
        std::vector<std::function<void()>> waitingMissing;
    };
    LoadingService* loader_;
    std::map<std::string, Entry> pictures_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
