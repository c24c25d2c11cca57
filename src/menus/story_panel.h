// The full-screen panel of one story: the episode the player is at with its description and
// the story's statistics, and the ways on: play (a ticket for an episode past the first unless
// the pass is owned), restart an episode, the save slots, the wardrobe, like or dislike, the
// pass help and the pass purchase. Refreshed every frame while shown; the loading screen's
// provider while it loads the story scene.
#pragma once

// [SECTION] what the panels share  [SECTION] the panel

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menus/episode_reset_view_model.h"
#include "menus/etude_buy_view_model.h"
#include "menus/main_menu_slots_view_model.h"
#include "menus/menu_assets.h"
#include "menus/menu_popup.h"
#include "platform/routine.h"
#include "platform/settings_store.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_object.h"
#include "startup/loading_provider.h"
#include "state/menu_data.h"

namespace lumen {

class LoadingService;
class LoadingView;
class StorySpriteSheet;
struct SaveFile;

// [SECTION] what the panels share

/// The pop-ups and services every story panel uses (one of each in the menu scene).
struct StoryPanelShared {
    MenuPopup* noTicketsPanel = nullptr;
    MenuPopup* noMoneyPanel = nullptr;
    MenuPopup* etudeInfoPanel = nullptr;
    EpisodeResetViewModel* restartPanel = nullptr;
    EtudeBuyViewModel* etudeBuy = nullptr;
    MainMenuSlotsViewModel* slots = nullptr;
    MenuAssets* assets = nullptr;
    /// The menu's loader (the story's stat icons); may be null.
    LoadingService* loader = nullptr;
    SettingsStore* settings = nullptr;
    LoadingView* loadingView = nullptr;
    /// Loads a scene in place of the menu; false when no scene of that name exists.
    std::function<bool(const std::string& scene, const SceneParameters& parameters)> loadScene;
    /// The tab bar's switch (the no-tickets pop-up leads to the shop tab).
    std::function<void(int32_t panelId)> switchPanel;
};

// [SECTION] the panel

class StoryPanel : public SceneObject, public ILoadingProvider {
public:
    /// Seconds the loading screen shows before the scene is loaded.
    static constexpr double kSceneLoadDelay = 0.5;
    static constexpr const char* kSeenEtudeHelpKey = "SEEN_ETUDE_HELP_V3";

    /// Builds the panel (hidden) under `parent` for `story`; `storySceneAddress` and
    /// `wardrobeSceneAddress` name the scenes it opens (the wardrobe button is hidden while
    /// the latter is empty).
    StoryPanel(Element& parent, Captions& captions, StoryPanelShared shared, const StoryData& story,
               std::string storySceneAddress, std::string wardrobeSceneAddress);
    ~StoryPanel() override;

    void Update(const FrameTime& time) override;
    void OnDestroy() override;

    void Init(const StoryData& dataToConnect) { connectedStoryData = dataToConnect; }
    /// Shows the panel (its first refresh at once).
    void Open();
    bool Shown() const { return root->Visible(); }
    /// The refresh of Algorithms; failures go to the exception screen.
    void Refresh();

    void StartGame();
    void StartWardrobe();
    bool TryShowEtudeInfoFirstTime();
    void EtudeInfoShow(bool _Show);
    void OpenSlots();
    void ShowRestartMessage(bool show);
    void RestartInto(int32_t newSeason, int32_t newEpisode);
    void SetLikeButtonState(int32_t state);
    void GoToShop();
    void BackButtonPress();
    void TurnOffTicketPanel();
    void StartGameScene(const std::string& sceneRef);

    float loadingProgress() override;
    std::string loadingStatus() override;

    std::string storyPathName, storyTAG;
    StoryData connectedStoryData;
    std::string storySceneAddress, wardrobeSceneAddress;

    Element* root = nullptr;
    ImageElement* bgImage = nullptr;
    TextElement* storyTitle = nullptr;
    TextElement* episodeName = nullptr;
    TextElement* episodeNumber = nullptr;
    TextElement* episodeDescription = nullptr;
    TextElement* statsText = nullptr;
    Button* playButton = nullptr;
    TextElement* playLabel = nullptr;
    Button* restartButton = nullptr;
    Button* slotsButton = nullptr;
    Button* etude_info_button = nullptr;
    std::vector<ImageElement*> coverSeasons;
    Button* LikeButton = nullptr;
    Button* DislikeButton = nullptr;
    Button* WardrobeButton = nullptr;
    Button* backButton = nullptr;
    /// The counters of the panel's top bar.
    TextElement* currencyText = nullptr;

    StoryPanelShared shared;
    /// A scene load has begun (the loading screen is up).
    bool loading = false;
    /// The scene load itself was asked for.
    bool handle = false;
    /// A ticket request is on its way.
    bool ticketPending = false;
    /// The story counts as complete: its last episode has ended.
    bool complete = false;

private:
    /// The episode the panel shows (see the refresh) and the current snapshot.
    const StoryEpisodeData* EpisodeShown(const SaveFile* save, bool& storyComplete) const;
    void EnterAndLoad();
    Routine LoadAfterDelay(std::string sceneRef);
    void ShowCovers(const std::string& episodeTag);

    /// The story's stat icons (its sprites/stats.json), for the statistics line.
    std::unique_ptr<StorySpriteSheet> statIcons_;
    bool statIconsShown_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
