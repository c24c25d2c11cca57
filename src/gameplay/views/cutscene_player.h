// The cut-scene screen as the story controller drives it, and the optional save button logic
// that comes with it.
#pragma once

#include <string>

namespace lumen {

class ICutscenePlayer {
public:
    virtual ~ICutscenePlayer() = default;
    /// Shows the picture with its camera move ("zoom_in", "zoom_out", "from_left", "from_right").
    virtual void Show(const std::string& cutsceneName, const std::string& action) = 0;
    /// Taps count only while allowed.
    virtual void SetAllowClick(bool allow) = 0;
    /// A tap on the cut-scene.
    virtual void SkipCutScene() = 0;
    virtual bool ended() const = 0;
    /// Cleans the move up and hides the picture.
    virtual void CleanupAndHide() = 0;
};

class ICutsceneSaveController {
public:
    virtual ~ICutsceneSaveController() = default;
    virtual void BeginStoryCutscene(const std::string& name, const std::string& action) = 0;
    virtual void EndStoryCutscene() = 0;
};

}  // namespace lumen
