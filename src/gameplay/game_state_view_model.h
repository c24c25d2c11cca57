// The story scene's controller: shows every frame that becomes current (macros, extra screens
// behind fades, background, speaker, sound, overlays, the line or the options), turns taps
// into steps along the graph, shows stat and achievement notices, and carries the ways out.
#pragma once

// [SECTION] views and services  [SECTION] the controller

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/end_panel_view_model.h"
#include "gameplay/mini_game_host.h"
#include "gameplay/scene_navigator.h"
#include "gameplay/scene_panels.h"
#include "gameplay/scene_player_data.h"
#include "gameplay/scene_texts.h"
#include "gameplay/views/cutscene_player.h"
#include "gameplay/views/hero_view_model.h"
#include "gameplay/views/video_player.h"
#include "platform/event.h"
#include "platform/routine.h"
#include "platform/scheduler.h"
#include "story/story_runtime.h"

namespace lumen {

class AchievementNotificationView;
class AddInfoView;
class AudioView;
class BackgroundView;
class BlackFadeView;
class GameStateModel;
class PPView;
class ParticleView;
class SaveManager;
class TitleView;
class VN_GameplayController;

// [SECTION] views and services

struct GameplayViews {
    AudioView* audioView = nullptr;
    BlackFadeView* blackFadeView = nullptr;
    BackgroundView* backgroundView = nullptr;
    HeroViewModel* leftHero = nullptr;
    HeroViewModel* middleHero = nullptr;
    HeroViewModel* rightHero = nullptr;
    AddInfoView* addInfoView = nullptr;
    AchievementNotificationView* achievementNotificationView = nullptr;
    ICutscenePlayer* cutsceneView = nullptr;
    ICutsceneSaveController* cutsceneSaveController = nullptr;
    TitleView* titleView = nullptr;
    EndPanelViewModel* endPanel = nullptr;
    ::lumen::PPView* PPView = nullptr;
    IVideoPlayer* videoView = nullptr;
    IScenePopup* noTicketPanelView = nullptr;
    IEpisodeResetPanel* episodeReset = nullptr;
    ParticleView* particleView = nullptr;
    /// The full-screen area that receives taps.
    Element* backClickRaycastTarget = nullptr;
};

struct GameplayServices {
    Scheduler* scheduler = nullptr;
    GameStateModel* gameState = nullptr;
    SaveManager* saveManager = nullptr;
    VN_GameplayController* controller = nullptr;
    IScenePlayerData* playerData = nullptr;
    ISceneTexts* texts = nullptr;
    ISceneNavigator* navigator = nullptr;
    IMiniGameHost* miniGames = nullptr;
    std::string storyTag;
    std::function<std::string()> currentEpisode;
    /// Resets the frame former's construction state when the scene is left.
    std::function<void()> cleanFrameFormer;
};

// [SECTION] the controller

class GameStateViewModel : public StoryPresenter {
public:
    static constexpr double kFadeDelay = 0.3;
    static constexpr double kLongFadeDelay = 2.0;

    GameStateViewModel(GameplayViews views, GameplayServices services);
    ~GameStateViewModel() override;
    GameStateViewModel(const GameStateViewModel&) = delete;
    GameStateViewModel& operator=(const GameStateViewModel&) = delete;

    GameplayViews views;
    std::vector<MiniGameScene> miniGameScenes;
    std::string storySceneAddress;
    std::string wardrobeSceneAddress = "Wardrobe";
    bool isClickBlocked = false;
    std::string m_background;
    std::string m_sound;
    std::string m_music;
    std::string m_Hero;
    std::string m_AddInfo;
    std::string m_PPL;
    std::string m_particles;

    void Init();
    void ProceedClick();
    void OnFrameChanged(const std::shared_ptr<StoryFrame>& frame);
    void OnGameVariableChanged(const std::shared_ptr<GameVariable>& variable, int32_t change);
    void SetMusicSetting(bool enabled);

    // StoryPresenter
    void SetBackgroundPosition(int32_t position) override;
    void OnAchivementGot(const std::string& text) override;
    void OnAchivementProposed(int32_t id) override;

    /// The stage place of the current speaker.
    HeroViewModel& currentHero();
    /// The place a speaker stands on: right for a name that is no character.
    HeroViewModel& PlaceOf(const std::string& speaker);
    void MoveOutAllOtherChars(const std::string& currentHero);

    void GoToNextEpisode();
    void ExitToMenu(const std::string& actionMessage);
    void GoToWardrobe();
    void EpisodeResetButtonPressed();
    void RestartIntoEpisode(int32_t newSeason, int32_t newEpisode);

    /// Whether a frame's showing routine is still running.
    bool IsShowing() const;

    /// Raised when a frame begins to be shown (after its macros are entered) and when an
    /// extra screen starts: what a tool or a test follows.
    Event<const StoryFrame&> FrameShown;
    Event<const StoryFrame&, const ExtraScreen&> ExtraScreenStarted;
    /// Raised when the showing routine of a frame has finished (taps are open, or options shown).
    Event<const StoryFrame&> FrameReady;

private:
    Routine ShowFrame(std::shared_ptr<StoryFrame> frame);
    Routine PlayExtraScreens(std::shared_ptr<StoryFrame> frame);
    Routine Fade(std::function<void()> action, double darkDelay);
    void UpdateBackground(const StoryFrame& frame);
    void SetTapsEnabled(bool enabled);
    void LeaveScene(const std::string& lastScene, const std::string& target);
    const StoryData* Story() const;
    const MiniGameScene* FindMiniGame(const std::string& subType) const;

    GameplayServices services_;
    SubscriptionId frameSubscription_ = 0;
    SubscriptionId variableSubscription_ = 0;
    bool subscribed_ = false;
    int branchDepth_ = 0;
    int showing_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    StoryRuntime::PresenterInstallation runtime_{*this};
};

}  // namespace lumen
