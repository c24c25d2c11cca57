/*
 * Shows a still picture under a camera move and reports when the player has finished with it. Both
 * Show overloads lead to ShowPicture, which resets the tap state, picks a move and its config, and
 * lets Construct start the per-frame routine. Taps go through SkipCutScene, which either sets
 * isEnded or fades in the close button, whose press goes through CloseCutScene. The owner polls
 * isEnded, or awaits it, and then calls CleanupAndHide. Taps are dropped until
 * SetAllowClick(true).
 */
#include "gameplay/views/cutscene_view.h"

#include <cmath>

#include "content/asset_service.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/panel_button.h"
#include "platform/debug_log.h"

namespace lumen {
CutsceneView::CutsceneView(const ViewContext& context, Element& parent, std::string configFolder)
    : context_(context), configFolder_(std::move(configFolder)) {
    auto& holder = parent.Add<Element>("CutsceneView");
    holder.Stretch();
    holder.SetVisible(false);
    root = &holder;
    auto& black = holder.Add<ImageElement>();
    black.SetName("backdrop");
    black.Stretch();
    black.SetColor(Color::Black());
    auto& area = holder.Add<Element>("UIRect");
    area.Stretch();
    area.SetClipsChildren(true);
    UIRect = &area;
    auto& picture = area.Add<ImageElement>();
    picture.SetName("Cutscene");
    picture.SetAnchor({0.5f, 0.5f});
    picture.SetPivot({0.5f, 0.5f});
    picture.SetSize(area.Size());
    picture.SetVisible(false);
    picture.SetInputTarget(false);
    Cutscene = &picture;

    auto& tap = holder.Add<Button>();
    tap.SetName("cutsceneTapArea");
    tap.Stretch();
    tap.SetColor(Color::Clear());
    // Clear in each button state and with no fade time, so the full-screen tap area never tints
    // the picture.
    tap.SetColors(ButtonColors{Color::Clear(), Color::Clear(), Color::Clear(), 0.0f});
    tap.AddListener([this] { SkipCutScene(); });
    tapArea = &tap;

    auto& save = PanelButton(holder, "SaveButton", {1.0f, 1.0f}, {-30.0f, -170.0f}, {330.0f, 110.0f});
    auto& normal = save.Add<Element>("SaveButtonNormal");
    normal.Stretch();
    CentredLabel(normal, context_.Text("Сохранить в профиль"), 34.0f);
    auto& saved = save.Add<Element>("SaveButtonSaved");
    saved.Stretch();
    CentredLabel(saved, "<sprite name=\"check\"> " + context_.Text("Сохранено"), 34.0f);
    save.SetVisible(false);
    SaveButton = &save;
    SaveButtonNormal = &normal;
    SaveButtonSaved = &saved;
}

// Both routines use this object's members, so they are stopped before those members are destroyed.
CutsceneView::~CutsceneView() {
    moveRoutine_.Stop();
    closeFade_.Stop();
}

// A second call does nothing. The button sits in a group of its own because the fade works on the
// group's alpha, which covers label and background together.
void CutsceneView::AddCloseButton() {
    if (closeButton) return;
    auto& group = root->Add<Element>("closeButtonCanvasGroup");
    group.Stretch();
    auto& close = PanelButton(group, "closeButton", {0.5f, 0.0f}, {0.0f, 140.0f}, {360.0f, 120.0f});
    CentredLabel(close, context_.Text("Закрыть"), 44.0f);
    close.AddListener([this] { CloseCutScene(); });
    group.SetVisible(false);
    closeButton = &close;
    closeButtonCanvasGroup = &group;
}

// [SECTION] showing

void CutsceneView::Show(const std::string& cutsceneName, const std::string& action) {
    SpritePtr picture = context_.assets ? context_.assets->GetBackgroundSprite(cutsceneName) : nullptr;
    ShowPicture(std::move(picture), action, cutsceneName);
}

// A null or empty image leaves `picture` null, which ShowPicture treats as a missing picture: a
// warning and a black screen.
void CutsceneView::Show(ImagePtr cutsceneTexture, const std::string& action) {
    SpritePtr picture;
    if (cutsceneTexture && !cutsceneTexture->Empty()) {
        auto sprite = std::make_shared<Sprite>();
        sprite->image = cutsceneTexture;
        sprite->width = cutsceneTexture->width;
        sprite->height = cutsceneTexture->height;
        picture = std::move(sprite);
    }
    ShowPicture(std::move(picture), action, "(picture)");
}

// State from the last showing is cleared first: isEnded must be false before anyone waits on it,
// and a close-button fade still running would bring the button back. allowClick is left as the
// caller set it.
void CutsceneView::ShowPicture(SpritePtr picture, const std::string& action, const std::string& what) {
    m_clickCount = 0;
    isEnded = false;
    if (closeButtonCanvasGroup) closeButtonCanvasGroup->SetVisible(false);
    closeFade_.Stop();
    // The screen comes up whatever happens below: the player ends an empty one by tapping.
    root->SetVisible(true);
    Cutscene->SetVisible(false);
    const CutsceneTypeId type = CutsceneTypeOf(action);
    if (type == CutsceneTypeId::Unknown) return;
    if (!picture) {
        // A picture that is missing hides its layer: the screen stays black.
        DebugLog::Warning("Cutscene picture " + what + " not found");
        return;
    }
    const CutsceneConfig* config = GetCutsceneConfig(type);
    if (!config) return;
    Cutscene->SetSprite(picture);
    // The picture is set before the move is made and shown after Construct has returned, so it
    // isn't visible while the move is still being set up.
    Construct(MakeCutsceneMove(type, std::move(picture), *Cutscene), config);
    Cutscene->SetVisible(true);
}

void CutsceneView::LoadCutscenesSetups() {
    _cutsceneConfigs = LoadCutsceneConfigs(configFolder_);
    // Set even if the folder gave no configs, so a failed load is not repeated at each showing;
    // calling LoadCutscenesSetups directly reads the folder again.
    configsLoaded_ = true;
}

// The result points into _cutsceneConfigs, so it should not be kept across another
// LoadCutscenesSetups, which replaces the contents.
const CutsceneConfig* CutsceneView::GetCutsceneConfig(CutsceneTypeId cutsceneTypeId) {
    if (!configsLoaded_) LoadCutscenesSetups();
    auto it = _cutsceneConfigs.find(cutsceneTypeId);
    if (it == _cutsceneConfigs.end()) {
        DebugLog::Error(std::string("Cutscene config for ") + CutsceneTypeName(cutsceneTypeId) + " was not found");
        return nullptr;
    }
    return &it->second;
}

// The old routine stops before its move is replaced. With a null config the move is still set up,
// with default values, but _isReady stays false and no frames are run. Area sizes are cut to whole
// units: 1080.6 becomes 1080.
void CutsceneView::Construct(std::unique_ptr<IOverflight> cutsceneAction, const CutsceneConfig* config) {
    moveRoutine_.Stop();
    _cutsceneAction = std::move(cutsceneAction);
    if (!_cutsceneAction) return;
    const Vec2 area = UIRect->Size();
    _cutsceneAction->Setup(int32_t(area.x), int32_t(area.y), config ? *config : CutsceneConfig{});
    _isReady = config != nullptr;
    if (_isReady && context_.scheduler) moveRoutine_ = context_.scheduler->Start(RunMove());
}

Routine CutsceneView::RunMove() {
    // A move at its end changes nothing more: frames are asked for by what it changes on
    // screen, so a cut-scene at rest waits for its tap without frames.
    while (_isReady && _cutsceneAction) {
        co_await WaitAnyFrame();
        // Checked again after the wait, because Cleanup may have released the move in the
        // meantime.
        if (_isReady && _cutsceneAction) _cutsceneAction->Overflight(context_.DeltaTime());
    }
}

// isEnded starts out true, so the condition already holds if this is awaited before the first
// showing.
Routine CutsceneView::AwaitCutSceneScreenEnded() {
    auto ended = [this] { return isEnded; };
    co_await WaitUntil(ended);
}

// The order matters: the routine stops first so that it can't step a move being torn down, and the
// move cleans up before it is freed. The screen itself stays visible; CleanupAndHide hides it.
void CutsceneView::Cleanup() {
    moveRoutine_.Stop();
    if (_cutsceneAction) _cutsceneAction->Cleanup();
    _cutsceneAction.reset();
    _isReady = false;
    Cutscene->SetSprite(nullptr);
    HideSaveButton();
}

void CutsceneView::CleanupAndHide() {
    Cleanup();
    Cutscene->SetVisible(false);
    if (closeButtonCanvasGroup) closeButtonCanvasGroup->SetVisible(false);
    root->SetVisible(false);
}

// [SECTION] taps

void CutsceneView::SkipCutScene() {
    if (!allowClick || m_clickCount >= kCountedClicks) return;
    // Jumps from 0 straight to the limit, so one allowed tap is counted and later ones are dropped
    // until ShowPicture resets the count. Taps made while not allowed are not counted.
    m_clickCount = kCountedClicks;
    if (!closeButton || !closeButtonCanvasGroup) {
        isEnded = true;
        return;
    }
    if (context_.scheduler) closeFade_ = context_.scheduler->Start(ApplyShowCloseButton());
}

// The button can't be pressed until the fade is over, so a quick second tap doesn't close the
// screen by accident.
Routine CutsceneView::ApplyShowCloseButton() {
    closeButtonCanvasGroup->SetVisible(true);
    closeButtonCanvasGroup->SetGroupAlpha(0.0f);
    closeButton->SetInteractable(false);
    float elapsed = 0.0f;
    while (Before(elapsed, kCloseButtonFadeSeconds)) {
        // The factor 2 is one over kCloseButtonFadeSeconds: after 0.25 s alpha is 0.5, after 0.5 s
        // it is 1. Changing the constant means changing the factor too.
        closeButtonCanvasGroup->SetGroupAlpha(std::min(1.0f, 2.0f * elapsed));
        co_await WaitNextFrame();
        elapsed += context_.DeltaTime();
    }
    closeButtonCanvasGroup->SetGroupAlpha(1.0f);
    closeButton->SetInteractable(true);
}

void CutsceneView::CloseCutScene() {
    if (closeButtonCanvasGroup) closeButtonCanvasGroup->SetVisible(false);
    if (!useBlackFadeAfterClose || !blackFadeView) {
        isEnded = true;
        return;
    }
    Element* fade = blackFadeView->blackFade;
    // The fade element is hidden again at the end only if it was hidden before, so a fade already
    // in use elsewhere keeps its state.
    const bool wasHidden = fade && !fade->Visible();
    if (fade) fade->SetVisible(true);
    blackFadeView->PerfromActionThroughFade(
        [this, fade, wasHidden] {
            // Ended from inside the fade's action rather than at the press, so whoever waits on
            // isEnded goes on under the fade.
            isEnded = true;
            if (wasHidden && fade) fade->SetVisible(false);
        },
        0.0);
}

// [SECTION] save button

void CutsceneView::ShowSaveButton(bool alreadySaved, std::function<void()> onSave) {
    if (!SaveButton) return;
    SaveButton->SetVisible(true);
    SetSavedVisual(alreadySaved);
    // Earlier listeners go first; otherwise a press would also save the cut-scene shown before
    // this one.
    SaveButton->RemoveAllListeners();
    if (onSave) SaveButton->AddListener(std::move(onSave));
}

void CutsceneView::SetSavedVisual(bool saved) {
    if (SaveButtonNormal) SaveButtonNormal->SetVisible(!saved);
    if (SaveButtonSaved) SaveButtonSaved->SetVisible(saved);
}

void CutsceneView::HideSaveButton() {
    if (!SaveButton) return;
    // Also releases what the callback captured, including its pointer to the save controller.
    SaveButton->RemoveAllListeners();
    SaveButton->SetVisible(false);
}

}  // namespace lumen
