// The pictures and sounds of one mini-game scene, fetched by the story's loader from the global
// root ("minigames/{game}/{name}.png", ".wav"). A picture that cannot be had leaves its element
// plain, a sound plays nothing; either is named once in the log, so the game still plays.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_clip.h"
#include "platform/image.h"

namespace lumen {

class MiniGamePictures {
public:
    explicit MiniGamePictures(std::string game) : game_(std::move(game)) {}

    /// The request path of a picture ("../minigames/{game}/{name}.png", relative to the story root).
    std::string PathOf(const std::string& name) const;
    /// Asks for a picture; onLoaded runs on the main thread once it is there (at once when cached).
    void Request(const std::string& name, std::function<void(ImagePtr)> onLoaded);
    /// Asks for a sound ("../minigames/{game}/{name}.wav").
    void RequestSound(const std::string& name, std::function<void(AudioClipPtr)> onLoaded);
    /// Once per frame: logs every picture or sound whose fetch ended without one.
    void Update();
    /// The pictures known to be missing so far.
    const std::vector<std::string>& Missing() const { return missing_; }

private:
    struct Wanted {
        std::string path;
        std::shared_ptr<bool> delivered;
    };
    void Watch(const std::string& path, const std::shared_ptr<bool>& delivered);
    void ReportMissing(const std::string& path, const std::string& why);

    std::string game_;
    std::vector<Wanted> waiting_;
    std::vector<std::string> missing_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
