// The story scene: builds the loader, the story engine's state, the stage, the overlays and the
// controllers for one story, starts episode loading on its first frame, and registers itself
// with the program's scene registry.
#pragma once

// [SECTION] environment  [SECTION] the scene object

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/asset_service.h"
#include "content/loading_service.h"
#include "gameplay/end_panel_view_model.h"
#include "gameplay/game_builder.h"
#include "gameplay/game_state_view_model.h"
#include "gameplay/mini_game_host.h"
#include "gameplay/scene_navigator.h"
#include "gameplay/scene_panels.h"
#include "gameplay/scene_player_data.h"
#include "gameplay/scene_server.h"
#include "gameplay/scene_settings.h"
#include "gameplay/scene_texts.h"
#include "gameplay/stats_info_view_model.h"
#include "gameplay/story_sprite_sheet.h"
#include "gameplay/views/story_menu_view.h"
#include "gameplay/views/view_context.h"
#include "gameplay/vn_gameplay_controller.h"
#include "platform/ui/scene_object.h"
#include "state/game_state_model.h"
#include "state/save_manager.h"
#include "story/frame_former_service.h"
#include "story/tokenization_service.h"

namespace lumen {

class AchievementNotificationView;
class AddInfoView;
class AudioView;
class BackgroundView;
class BlackFadeView;
class Button;
class ChoiceView;
class CutsceneSaveController;
class CutsceneView;
class DialogPanelView;
class EndPanelView;
class Engine;
class HeroView;
class ParticleView;
class PopupPanelView;
class PostProcessVolume;
class PPView;
class SaveMessagePopupView;
class Scene;
class SettingsStore;
class StatsInfoView;
class TimerView;
class TitleView;
class VideoView;

// [SECTION] environment

/// What the program gives every story scene. Pointers are not owned and outlive the scenes.
struct StorySceneEnvironment {
    IScenePlayerData* playerData = nullptr;
    ISceneServer* server = nullptr;
    ISceneTexts* texts = nullptr;
    const ISceneSettings* settings = nullptr;
    LoadingView* loadingView = nullptr;
    /// Makes the scene's loader (each scene has its own).
    std::function<std::unique_ptr<LoadingService>(Engine&)> makeLoader;
    /// Panels built by the menus; the scene's own simple ones stand in when none is given.
    /// `makePanels` builds them into each scene; a pointer given here wins over it.
    ScenePanelsFactory makePanels;
    IEtudeBuyPanel* etudeBuy = nullptr;
    IEpisodeResetPanel* episodeReset = nullptr;
    IScenePopup* noTicketPanel = nullptr;
    IScenePopup* noMoneyPanel = nullptr;
    /// The story's videos, and a second player of its own for animated backgrounds; the
    /// cut-scene screen and its save button. The scene makes its own when none is given.
    IVideoPlayer* videoPlayer = nullptr;
    IVideoPlayer* backgroundVideoPlayer = nullptr;
    ICutscenePlayer* cutscenePlayer = nullptr;
    ICutsceneSaveController* cutsceneSaveController = nullptr;
    /// Where the one-time hints are remembered (the cut-scene save hint); none: shown each time.
    SettingsStore* settingsStore = nullptr;
    /// The in-story menu's sound switch: stores the sound and the music setting together; none:
    /// written to `settingsStore`.
    std::function<void(bool on)> setSoundAndMusic;
    /// The cut-scene moves' folder; empty: the resource folder's "Configs/Cutscenes".
    std::string cutsceneConfigFolder;
    std::vector<MiniGameScene> miniGameScenes;
    /// The mini-games' shared in-play flag; the scene's own when none is given.
    std::function<bool()> isMiniGameActive;
    std::function<void(bool)> setMiniGameActive;
    /// The story played when the scene is loaded without a "story" parameter.
    std::string defaultStoryTag;
    bool forceOnlineHeroes = true;
    /// The wardrobe scene of this story (loaded with the parameter "story"); the dress button
    /// shows only while it is registered.
    std::string wardrobeScene = "Wardrobe";
    /// The device's safe area in screen pixels; the engine's when none is given.
    std::function<Rect()> safeArea;
    /// Told once the scene is built (tools follow the controller from here).
    std::function<void(class StoryScene&)> onBuilt;
    /// Loads the episode on the scene's first frame in place of the loader's sequence (tools
    /// that read the script and characters from files of their own).
    std::function<void(class StoryScene&)> loadEpisode;
};

/// Registers the story scene under `sceneName`; the story tag comes from the scene parameter
/// "story" (or the environment's default). The environment must outlive every such scene.
void RegisterStoryScene(std::shared_ptr<StorySceneEnvironment> environment, const std::string& sceneName = "Story");

// [SECTION] the scene object

class StoryScene : public SceneObject, public ISceneNavigator, public IMiniGameHost {
public:
    StoryScene(Scene& scene, std::shared_ptr<StorySceneEnvironment> environment, std::string storyTag);
    ~StoryScene() override;

    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // ISceneNavigator
    std::string ActiveSceneName() const override;
    void LoadScene(const std::string& nameOrAddress) override;
    // IMiniGameHost
    bool LoadMiniGame(const MiniGameScene& scene) override;
    void UnloadMiniGame(const MiniGameScene& scene) override;
    bool IsGameActive() const override;
    void SetGameActive(bool active) override;

    const std::string& storyTag() const { return storyTag_; }
    StorySceneEnvironment& environment() { return *env_; }

    // The pieces, in the order they are made (and the reverse of their destruction).
    std::unique_ptr<LoadingService> loader;
    std::unique_ptr<AssetService> assets;
    /// The story's stat icons, the default sprite set of texts while the scene lives.
    std::unique_ptr<StorySpriteSheet> spriteSheet;
    std::unique_ptr<TokenizationService> tokenizer;
    std::unique_ptr<FrameFormerService> frameFormer;
    std::unique_ptr<GameStateModel> gameState;
    std::unique_ptr<SaveManager> saveManager;
    std::unique_ptr<VN_GameplayController> controller;
    ViewContext viewContext;

    std::unique_ptr<BackgroundView> backgroundView;
    std::unique_ptr<HeroView> leftHeroView, middleHeroView, rightHeroView;
    std::unique_ptr<DialogPanelView> leftDialog, middleDialog, rightDialog;
    std::unique_ptr<ChoiceView> leftChoices, middleChoices, rightChoices;
    std::unique_ptr<TimerView> timerView;
    std::unique_ptr<HeroViewModel> leftHero, middleHero, rightHero;
    std::unique_ptr<ParticleView> particleView;
    std::unique_ptr<PPView> ppView;
    std::unique_ptr<AudioView> audioView;
    std::unique_ptr<VideoView> videoView;
    std::unique_ptr<VideoView> backgroundVideoView;
    std::unique_ptr<TitleView> titleView;
    std::unique_ptr<CutsceneView> cutsceneView;
    std::unique_ptr<CutsceneSaveController> cutsceneSaveController;
    std::unique_ptr<SaveMessagePopupView> saveMessagePopup;
    std::unique_ptr<AddInfoView> addInfoView;
    std::unique_ptr<AchievementNotificationView> achievementView;
    std::unique_ptr<EndPanelView> endPanelView;
    /// The scene's own no-tickets and no-money pop-ups: only when none is given (null then).
    std::unique_ptr<PopupPanelView> noTicketPopup, noMoneyPopup;
    std::unique_ptr<PopupPanelView> fatalErrorView;
    /// The pop-ups `makePanels` built (the pass purchase, the episode reset, ...), on their
    /// own layer over the end panel.
    std::unique_ptr<ScenePanels> panels;
    Element* panelLayer = nullptr;
    std::unique_ptr<StatsInfoViewModel> statsInfoViewModel;
    std::unique_ptr<StatsInfoView> statsInfoView;
    std::unique_ptr<BlackFadeView> blackFadeView;
    std::unique_ptr<EndPanelViewModel> endPanel;
    std::unique_ptr<GameStateViewModel> gameStateViewModel;
    std::unique_ptr<GameBuilder> gameBuilder;
    Button* tapArea = nullptr;
    Button* menuButton = nullptr;
    Button* statsButton = nullptr;
    /// Opens the wardrobe; shown when the look allows it (a body, a hair style and clothes
    /// unlocked) and a wardrobe scene is registered.
    Button* dressButton = nullptr;
    /// Opens the episode reset; shown when the scene has an episode reset panel.
    Button* episodeResetButton = nullptr;
    /// The in-story menu the "Menu" corner button opens.
    std::unique_ptr<StoryMenuViewModel> storyMenuViewModel;
    std::unique_ptr<StoryMenuView> storyMenu;

    /// Whether the dress button is offered now.
    bool CanDress() const;

    /// Shows the fatal network error screen (the load cannot go on).
    void ShowFatalNetworkError();
    /// The story tag is no story of the menu: the same screen, with only the way to the menu.
    void ShowUnknownStory();

private:
    void Build(Scene& scene);

    std::shared_ptr<StorySceneEnvironment> env_;
    std::string storyTag_;
    Scene* scene_ = nullptr;
    bool ownMiniGameActive_ = false;
};

}  // namespace lumen
