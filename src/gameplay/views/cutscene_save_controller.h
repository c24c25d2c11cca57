// The save button of a story's cut-scenes: shown while a cut-scene is on, in its saved look
// when the cut-scene is in the player's gallery already, and the one-time hint about it per
// story (remembered in the settings store under "CUTSCENE_SAVE_HINT_" + story folder).
#pragma once

#include <functional>
#include <string>

#include "gameplay/cutscene_save_service.h"
#include "gameplay/views/cutscene_player.h"
#include "gameplay/views/view_context.h"
#include "platform/settings_store.h"
#include "platform/ui/element.h"

namespace lumen {

class CutsceneView;

class CutsceneSaveController : public ICutsceneSaveController {
public:
    static constexpr const char* HintPrefsPrefix = "CUTSCENE_SAVE_HINT_";

    /// The hint panel is built under the view's screen. `storyPath` gives the folder of the
    /// story playing (the loader's).
    CutsceneSaveController(const ViewContext& context, CutsceneView& cutsceneView, CutsceneProfileAccess access,
                           SettingsStore* settings, std::function<std::string()> storyPath);

    CutsceneView* _cutsceneView = nullptr;
    Element* _saveHintPanel = nullptr;

    void BeginStoryCutscene(const std::string& name, const std::string& action) override;
    void EndStoryCutscene() override;
    void OnSavePressed(const std::string& name, const std::string& action, const std::string& storyPath);
    void ShowHint(bool show);
    bool HasSeenHint(const std::string& storyPath) const;
    void MarkHintSeen(const std::string& storyPath);

private:
    CutsceneProfileAccess access_;
    SettingsStore* settings_ = nullptr;
    std::function<std::string()> storyPath_;
};

}  // namespace lumen
