// The program's long-lived services and what the scenes take from them: the settings and
// credential stores of the data folder, the libcurl client, the configuration, the loading
// screen, the screens of the player-data owner, the start-up manager's environment and the
// story scenes' environment. One per run; made before the window, attached to the engine once
// the window is open, shut down before the engine goes.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/promo_model.h"
#include "account/user_data_manager.h"
#include "content/content_settings.h"
#include "gameplay/game_server_requests.h"
#include "gameplay/localization_texts.h"
#include "gameplay/owner_player_data.h"
#include "gameplay/store_scene_settings.h"
#include "gameplay/story_scene.h"
#include "gameplay/wardrobe_scene.h"
#include "menus/ads_manager.h"
#include "menus/daily_reward_view.h"
#include "menus/menu_scene.h"
#include "platform/app_configuration.h"
#include "platform/file_credential_store.h"
#include "platform/file_settings_store.h"
#include "server/request_outbox.h"
#include "server/server_environment.h"
#include "startup/initialization_manager.h"
#include "startup/loading_view.h"

namespace lumen {

class CurlHttpClient;
class Engine;
class ProgramScreens;

class LumenProgram {
public:
    static constexpr const char* kStartScene = "LMH_Start";
    static constexpr const char* kMenuScene = "Menu";

    explicit LumenProgram(AppConfiguration configuration);
    ~LumenProgram();
    LumenProgram(const LumenProgram&) = delete;
    LumenProgram& operator=(const LumenProgram&) = delete;

    /// Adds "LMH_Start", "Menu" and the mini-games to the scene registry. Their factories run
    /// only after Attach.
    void RegisterScenes();
    /// Every mini-game draws the same numbers from this seed (repeatable runs); before RegisterScenes.
    void SetMiniGameSeed(uint64_t seed) { miniGameSeed_ = seed; }
    /// Makes what needs the engine (the HTTP client on its main-thread queue, the screens on its
    /// persistent canvas) and installs the game-server client.
    void Attach(Engine& engine);
    /// Ends the scenes, the start-up manager and the player-data owner, waits for the user data
    /// file, and lets go of the engine. Safe to call twice.
    void Shutdown();

    Engine& engine() { return *engine_; }
    const AppConfiguration& configuration() const { return configuration_; }
    SettingsStore& settings() { return *settings_; }
    LoadingView& loadingView() { return loadingView_; }

    /// What the player-data owner asks of the program.
    UserDataManager::Services OwnerServices();
    /// The start-up scene made a new owner: its first frame starts it.
    void OwnerCreated();
    /// What the start-up sequence works with.
    InitializationManager::Environment StartupEnvironment();
    /// The menu data of the start-up manager; none before it has read "menu.json".
    const MenuData* Menu() const;

    /// The scene that plays `story`, registered under its path name on first use; returns
    /// that name. The story tag goes in the scene parameter "story".
    std::string EnsureStoryScene(const StoryData& story);
    /// The environment shared by the story scenes of one story.
    std::shared_ptr<StorySceneEnvironment> StoryEnvironment(const std::string& storyTag);
    /// The wardrobe scene of `story` ("{path name}_wardrobe"), registered with its story scene
    /// on first use; returns its name. Open it with the scene parameter "story" (the story
    /// tag) and, from the menu, "return" = "Menu".
    std::string EnsureWardrobeScene(const StoryData& story);
    /// What the menu scene works with.
    std::shared_ptr<MenuEnvironment> MenuSceneEnvironment();

    /// The first achievement with that id in the profile catalogue start-up downloaded.
    std::optional<AchievementCard> FindAchievement(int32_t achievementId) const;
    /// Replaces the catalogue (the text of "profile/profile.json").
    void UseProfileCatalogue(const std::string& text);

private:
    void InitializeSettings();
    /// A loader of the asset server through the program's HTTP client.
    std::function<std::unique_ptr<LoadingService>(Engine&)> MakeLoader() const;
    /// The daily reward's reminders, through the engine's notifications.
    ReminderScheduler Reminders();

    AppConfiguration configuration_;
    std::unique_ptr<FileSettingsStore> settings_;
    std::unique_ptr<FileCredentialStore> credentials_;
    std::shared_ptr<CurlHttpClient> http_;
    // What the request layer and content delivery reach statically, installed from Attach to
    // Shutdown.
    std::unique_ptr<ServerEnvironment::Program> serverEnvironment_;
    std::unique_ptr<ContentSettings::Installation> contentSettings_;
    std::unique_ptr<RequestOutbox::Installation> outbox_;
    Engine* engine_ = nullptr;
    LoadingView loadingView_;
    ProgramScreens* screens_ = nullptr;
    SubscriptionId pauseSubscription_ = 0;

    // What the story scenes talk to; the owner is looked up at every call.
    std::unique_ptr<OwnerPlayerData> playerData_;
    GameServerRequests server_;
    LocalizationTexts texts_;
    std::unique_ptr<StoreSceneSettings> sceneSettings_;
    std::map<std::string, std::shared_ptr<StorySceneEnvironment>> storyEnvironments_;
    std::map<std::string, std::shared_ptr<WardrobeSceneEnvironment>> wardrobeEnvironments_;
    std::shared_ptr<MenuEnvironment> menuEnvironment_;
    std::map<int32_t, AchievementCard> achievements_;
    /// The catalogues start-up downloads, for the menu's panels.
    PromoModel promo_;
    std::unique_ptr<AdsManager> ads_;
    std::optional<uint64_t> miniGameSeed_;
    bool attached_ = false;
};

}  // namespace lumen
