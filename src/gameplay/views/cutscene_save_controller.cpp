/*
 * Offers a save button while a story cut-scene is on, and a hint about it the first time in each
 * story. BeginStoryCutscene lights the button through CutsceneView and hands it a callback that
 * leads to OnSavePressed; EndStoryCutscene hides button and hint again. Whether the hint was seen
 * is kept in the settings store, one key per story folder.
 */
#include "gameplay/views/cutscene_save_controller.h"

#include "gameplay/views/cutscene_view.h"
#include "platform/debug_log.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

CutsceneSaveController::CutsceneSaveController(const ViewContext& context, CutsceneView& cutsceneView,
                                               CutsceneProfileAccess access, SettingsStore* settings,
                                               std::function<std::string()> storyPath)
    : _cutsceneView(&cutsceneView), access_(access), settings_(settings), storyPath_(std::move(storyPath)) {
    // Under the save button, pointing at it.
    auto& panel = cutsceneView.root->Add<ImageElement>();
    panel.SetName("saveHintPanel");
    panel.Place({1.0f, 1.0f}, {-30.0f, -300.0f}, {560.0f, 150.0f});
    panel.SetPivot({1.0f, 1.0f});
    panel.SetColor(Color::FromRgba8(250, 244, 226, 235));
    panel.SetInputTarget(false);
    auto& text = panel.Add<TextElement>(context.Text("Понравилась сцена? Сохраните её в профиль!"), 34.0f);
    text.Stretch(16.0f);
    text.SetWrap(true);
    text.SetColor(Color::FromRgba8(40, 30, 60, 255));
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    panel.SetVisible(false);
    _saveHintPanel = &panel;
}

// The story path is read once, so the saved check, the later save and the hint's key agree even if
// another story is loaded before the button is pressed. The button's callback keeps `this` until
// HideSaveButton drops it.
void CutsceneSaveController::BeginStoryCutscene(const std::string& name, const std::string& action) {
    const std::string storyPath = storyPath_ ? storyPath_() : std::string();
    _cutsceneView->ShowSaveButton(CutsceneSaveService::IsCutsceneSaved(access_, name, storyPath),
                                  [this, name, action, storyPath] { OnSavePressed(name, action, storyPath); });
    if (!HasSeenHint(storyPath)) {
        ShowHint(true);
        // Marked as soon as it is shown, whether or not the player saves anything.
        MarkHintSeen(storyPath);
    }
}

void CutsceneSaveController::EndStoryCutscene() {
    _cutsceneView->HideSaveButton();
    ShowHint(false);
}

void CutsceneSaveController::OnSavePressed(const std::string& name, const std::string& action,
                                           const std::string& storyPath) {
    if (CutsceneSaveService::TrySaveCutscene(access_, name, action, storyPath)) _cutsceneView->SetSavedVisual(true);
}

void CutsceneSaveController::ShowHint(bool show) {
    if (_saveHintPanel) _saveHintPanel->SetVisible(show);
}

bool CutsceneSaveController::HasSeenHint(const std::string& storyPath) const {
    // Without a settings store the answer is false, so the hint then comes up at each cut-scene.
    return settings_ && settings_->GetInt(HintPrefsPrefix + storyPath, 0) == 1;
}

void CutsceneSaveController::MarkHintSeen(const std::string& storyPath) {
    if (!settings_) return;
    settings_->SetInt(HintPrefsPrefix + storyPath, 1);
    if (Status saved = settings_->Save(); !saved) DebugLog::Warning(saved.error());
}

}  // namespace lumen
