// The cut-scene screen: a full-screen still picture under a slow camera move (zoom in, zoom
// out, pan from the left or the right), a tap that ends it once taps are allowed, an optional
// close button that fades in on the first tap, and the button that saves the cut-scene into
// the player's profile. The profile gallery replays saved cut-scenes with the same view.
#pragma once

// [SECTION] elements  [SECTION] showing  [SECTION] taps  [SECTION] save button

#include <functional>
#include <memory>
#include <string>

#include "gameplay/views/cutscene_config.h"
#include "gameplay/views/cutscene_moves.h"
#include "gameplay/views/cutscene_player.h"
#include "gameplay/views/view_context.h"
#include "platform/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

class BlackFadeView;

class CutsceneView : public ICutscenePlayer {
public:
    static constexpr int32_t kCountedClicks = 6;
    static constexpr float kCloseButtonFadeSeconds = 0.5f;

    /// Builds the screen under `parent`, hidden. `configFolder` empty: the resource folder's.
    CutsceneView(const ViewContext& context, Element& parent, std::string configFolder = {});
    ~CutsceneView() override;
    CutsceneView(const CutsceneView&) = delete;
    CutsceneView& operator=(const CutsceneView&) = delete;

    // [SECTION] elements

    /// The whole screen: a black backdrop, the area, the tap area, the buttons.
    Element* root = nullptr;
    /// The picture.
    ImageElement* Cutscene = nullptr;
    /// The screen area the picture must fill (clips it).
    Element* UIRect = nullptr;
    Button* tapArea = nullptr;
    /// Optional: with one, the first tap fades it in and only it ends the screen.
    Button* closeButton = nullptr;
    Element* closeButtonCanvasGroup = nullptr;
    BlackFadeView* blackFadeView = nullptr;
    bool useBlackFadeAfterClose = false;
    Button* SaveButton = nullptr;
    Element* SaveButtonNormal = nullptr;
    Element* SaveButtonSaved = nullptr;

    bool _isReady = false;
    int32_t m_clickCount = 0;
    bool isEnded = true;
    bool allowClick = false;
    CutsceneConfigs _cutsceneConfigs;
    std::unique_ptr<IOverflight> _cutsceneAction;

    /// Adds the optional close button (hidden until the first counted tap).
    void AddCloseButton();

    // [SECTION] showing

    /// The background picture of that name under the move of the script word.
    void Show(const std::string& cutsceneName, const std::string& action) override;
    /// A picture already loaded (the profile gallery): the whole picture, pivot at its centre.
    void Show(ImagePtr cutsceneTexture, const std::string& action);
    Routine AwaitCutSceneScreenEnded();
    void Cleanup();
    /// The config of a move, loading the folder on first use; none (and an error logged) when
    /// there is none.
    const CutsceneConfig* GetCutsceneConfig(CutsceneTypeId cutsceneTypeId);
    void LoadCutscenesSetups();
    void Construct(std::unique_ptr<IOverflight> cutsceneAction, const CutsceneConfig* config);

    // ICutscenePlayer
    void SetAllowClick(bool allow) override { allowClick = allow; }
    bool ended() const override { return isEnded; }
    void CleanupAndHide() override;

    // [SECTION] taps

    /// A tap on the cut-scene.
    void SkipCutScene() override;
    /// The close button.
    void CloseCutScene();
    Routine ApplyShowCloseButton();

    // [SECTION] save button

    void ShowSaveButton(bool alreadySaved, std::function<void()> onSave);
    void SetSavedVisual(bool saved);
    void HideSaveButton();

private:
    void ShowPicture(SpritePtr picture, const std::string& action, const std::string& what);
    Routine RunMove();

    ViewContext context_;
    std::string configFolder_;
    bool configsLoaded_ = false;
    RoutineHandle moveRoutine_;
    RoutineHandle closeFade_;
};

}  // namespace lumen
