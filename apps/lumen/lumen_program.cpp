#include "lumen_program.h"

// [SECTION] life  [SECTION] settings  [SECTION] the owner and start-up  [SECTION] story scenes

#include "account/client_data_service.h"
#include "account/settings_data.h"
#include "content/asset_cache_service.h"
#include "content/content_settings.h"
#include "deep_link_receiver.h"
#include "menus/newcomer_promo_view.h"
#include "menus/profile_tab.h"
#include "menus/settings_panel_view.h"
#include "menus/shop_tab.h"
#include "menus/story_scene_panels.h"
#include "minigames/mini_game_scenes.h"
#include "platform/curl/curl_http_client.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/ui/engine.h"
#include "platform/ui/resource_paths.h"
#include "platform/ui/scene_registry.h"
#include "program_screens.h"
#include "server/link_manager.h"
#include "server/logs_manager.h"
#include "server/request_outbox.h"
#include "server/server_environment.h"
#include "start_scene.h"
#include "startup/localization_service.h"
#include "startup/program_texts.h"

namespace lumen {
namespace {

/// The in-story menus' sound switch: sound and music stored together.
void StoreSoundAndMusic(bool on) {
    SettingsData::soundSetting(on);
    SettingsData::musicSetting(on);
}

}  // namespace

// [SECTION] life

LumenProgram::LumenProgram(AppConfiguration configuration) : configuration_(std::move(configuration)) {
    // The stores live in the data folder, so it must be chosen before this object is made.
    settings_ = std::make_unique<FileSettingsStore>();
    credentials_ = std::make_unique<FileCredentialStore>();
    ClientDataService::SetDataFolder(Files::DataFolder());
    playerData_ = std::make_unique<OwnerPlayerData>([this] { return Menu(); },
                                                    [this](int32_t id) { return FindAchievement(id); });
    sceneSettings_ = std::make_unique<StoreSceneSettings>(*settings_);
    // Light-hearted lines the loading screen rotates through while an episode loads.
    for (const char* message : ProgramTexts::LoadingMessages()) loadingView_.loadingFunnyText.emplace_back(message);
}

LumenProgram::~LumenProgram() { Shutdown(); }

void LumenProgram::RegisterScenes() {
    RegisterStartScene(*this);
    RegisterMenuScene(MenuSceneEnvironment(), kMenuScene);
    MiniGameSceneOptions miniGames;
    if (miniGameSeed_) {
        const uint64_t seed = *miniGameSeed_;
        miniGames.makeRandom = [seed] { return SeededMiniGameRandom(seed); };
    }
    RegisterMiniGameScenes(miniGames);
}

void LumenProgram::Attach(Engine& engine) {
    engine_ = &engine;
    attached_ = true;
    http_ = std::make_shared<CurlHttpClient>(engine.Queue());

    ServerEnvironment::ProgramServices services;
    services.http = http_;
    services.configuration = configuration_;
    services.settings = settings_.get();
    services.credentials = credentials_.get();
    services.openUrl = [&engine](const std::string& url) { engine.Links().OpenInAppBrowser(url); };
    serverEnvironment_ = std::make_unique<ServerEnvironment::Program>(services);
    // Grants kept from an earlier run go out once start-up has reached the server.
    auto outbox = std::make_shared<RequestOutbox>();
    outbox->Load();
    outbox_ = std::make_unique<RequestOutbox::Installation>(std::move(outbox));

    auto content = std::make_shared<ContentSettings>();
    SettingsStore* store = settings_.get();
    content->textureSetting = [store] { return store->GetInt("textureSetting", 1) == 1; };
    // The developer switch: assets from a local folder instead of the asset server.
    content->useLocalPath = settings_->GetInt("UseLocalPath", 0) == 1;
    content->localPath = settings_->GetString("LocalPath");
    contentSettings_ = std::make_unique<ContentSettings::Installation>(std::move(content));

    // What start-up shows before the server's sheet has come, in the player's language; the
    // downloaded global sheet takes this one's place.
    const std::string builtIn = ResourcePaths::Path("Texts/menu_loc_sheet.tsv");
    if (auto sheet = Files::ReadText(builtIn)) {
        LocalizationService::ReplaceSheet(std::move(*sheet), "menu");
    } else {
        DebugLog::Warning("texts: " + sheet.error());
    }
    loadingView_.Attach(engine.Loop());
    screens_ = &engine.Persistent().Add<ProgramScreens>(loadingView_, engine.Persistent().Root());
    // Sign-in pages return through lumen: links; later starts hand theirs over here.
    links_ = &engine.Persistent().Add<DeepLinkReceiver>(engine);
    links_->Listen(Files::DataFolder());
    notifications_ = std::make_unique<NotificationManager>(engine.Notifications());
    specialNotifications_ = std::make_unique<SpecialNotificationManager>(
        *settings_, [](const std::string& key) { return LocalizationService::GetText(key); });
    // The rewarded ads of the whole run, over the engine's ad network.
    ads_ = std::make_unique<AdsManager>(engine.Ads());
    pauseSubscription_ = engine.PauseChanged.Subscribe([](bool paused) {
        if (UserDataManager::singleton) UserDataManager::singleton->OnApplicationPause(paused);
        if (SpecialNotificationManager::singleton) SpecialNotificationManager::singleton->OnApplicationPause(paused);
    });
    focusSubscription_ = engine.FocusChanged.Subscribe([](bool focused) {
        if (focused && SpecialNotificationManager::singleton) {
            SpecialNotificationManager::singleton->OnApplicationPause(false);
        }
    });
}

void LumenProgram::Shutdown() {
    if (!attached_) return;
    attached_ = false;
    engine_->PauseChanged.Unsubscribe(pauseSubscription_);
    engine_->FocusChanged.Unsubscribe(focusSubscription_);
    // Scenes first: the story scenes hold the owner's snapshots and the loaders hold the client.
    if (links_) links_->Close();
    links_ = nullptr;
    engine_->Scenes().UnloadAll();
    ads_.reset();
    InitializationManager::DestroyManager();
    UserDataManager::DestroyOwner();
    ClientDataService::WaitForPendingWrites();
    loadingView_.StopLoading();
    loadingView_.Detach();
    contentSettings_.reset();
    outbox_.reset();
    serverEnvironment_.reset();
    storyEnvironments_.clear();
    wardrobeEnvironments_.clear();
    menuEnvironment_.reset();
    // Others may still hold the client (a download or an awaited request on a worker): its
    // worker stops here, so it posts nothing to the engine's queue, which goes after this.
    if (http_) http_->Close();
    http_.reset();
    specialNotifications_.reset();
    notifications_.reset();
    SettingsData::Reset();
    if (Status saved = settings_->Save(); !saved) DebugLog::Warning(saved.error());
}

void LumenProgram::OpenUrl(const std::string& link) {
    if (links_) links_->Accept(link);
}

// [SECTION] settings

void LumenProgram::InitializeSettings() {
    // The player's switches start on; the language starts as the system's.
    SettingsData::Init(*settings_, LocalizationService::GetSystemLanguage());
    LocalizationService::SetCurrentLanguage(SettingsData::languageSetting());
}

// [SECTION] the owner and start-up

UserDataManager::Services LumenProgram::OwnerServices() {
    UserDataManager::Services services = UserDataManager::Services::FromConfiguration(configuration_);
    Engine* engine = engine_;
    services.openUrl = [engine](const std::string& url) { engine->Links().OpenUrl(url); };
    services.setStartupFullReload = [] { InitializationManager::fullReload = true; };
    services.loadStartScene = [engine] { engine->Scenes().LoadScene(kStartScene); };
    return services;
}

void LumenProgram::OwnerCreated() {
    if (screens_) screens_->OwnerCreated();
}

InitializationManager::Environment LumenProgram::StartupEnvironment() {
    InitializationManager::Environment env;
    Engine* engine = engine_;
    env.loop = &engine->Loop();
    env.http = http_;
    env.persistentDataPath = Files::DataFolder();
    env.assetPathRoot = configuration_.assetPathRoot;
    env.loadingView = &loadingView_;
    env.screen = &engine->Screen();
    std::shared_ptr<CurlHttpClient> http = http_;
    env.setMaxConnectionsPerHost = [http](int count) { http->SetMaxConnectionsPerHost(count); };
    env.initializeSettings = [this] { InitializeSettings(); };
    env.specialNotification = [](const SpecialNotification& notification) {
        if (SpecialNotificationManager::singleton) {
            SpecialNotificationManager::singleton->SetSpecialEventFromServer(notification);
        }
    };
    env.deviceFacts = [engine] {
        DeviceInfo facts = DeviceInfo::Detect();
        engine->FillScreenFacts(facts);
        return facts;
    };
    env.onProfileCatalogue = [this](const std::string& text) {
        UseProfileCatalogue(text);
        if (Status read = promo_.UseProfile(text); !read) DebugLog::Warning(read.error());
    };
    env.onDailyReward = [this](const std::string& text) {
        if (Status read = promo_.UseDailyReward(text); !read) DebugLog::Warning(read.error());
    };
    env.onNewComerPromo = [this](const std::string& text) {
        if (Status read = promo_.UseNewComerPromo(text); !read) DebugLog::Warning(read.error());
    };
    env.loadScene = [engine](const std::string& scene, std::function<void()> loaded) {
        // Told once the scene is in (scene loads happen at the start of the next frame).
        auto id = std::make_shared<SubscriptionId>(0);
        *id = engine->Scenes().SceneLoaded.Subscribe([engine, scene, loaded, id](Scene& built) {
            if (built.Name() != scene) return;
            engine->Scenes().SceneLoaded.Unsubscribe(*id);
            if (loaded) loaded();
        });
        engine->Scenes().LoadScene(scene);
    };
    return env;
}

const MenuData* LumenProgram::Menu() const {
    return InitializationManager::singleton ? &InitializationManager::singleton->MenuData : nullptr;
}

// [SECTION] story scenes

std::shared_ptr<StorySceneEnvironment> LumenProgram::StoryEnvironment(const std::string& storyTag) {
    auto& env = storyEnvironments_[storyTag];
    if (env) return env;
    env = std::make_shared<StorySceneEnvironment>();
    env->playerData = playerData_.get();
    env->server = &server_;
    env->texts = &texts_;
    env->settings = sceneSettings_.get();
    env->loadingView = &loadingView_;
    env->defaultStoryTag = storyTag;
    env->miniGameScenes = DefaultMiniGameScenes();
    env->isMiniGameActive = [] { return MiniGameBase::gameActive; };
    env->setMiniGameActive = [](bool active) { MiniGameBase::gameActive = active; };
    env->settingsStore = settings_.get();
    env->setSoundAndMusic = StoreSoundAndMusic;
    env->makeLoader = MakeLoader();
    // The pass purchase, the episode reset and their pop-ups, as the menu shows them.
    env->makePanels = MakeStoryScenePanels;
    return env;
}

std::function<std::unique_ptr<LoadingService>(Engine&)> LumenProgram::MakeLoader() const {
    const std::string assetPathRoot = configuration_.assetPathRoot;
    std::shared_ptr<CurlHttpClient> http = http_;
    return [http, assetPathRoot](Engine& engine) {
        LoadingServiceOptions options;
        options.persistentDataPath = Files::DataFolder();
        options.serverLink = [] { return LinkManager::serverLink; };
        options.assetPathRoot = assetPathRoot;
        return std::make_unique<LoadingService>(http, engine.Queue(), options);
    };
}

std::shared_ptr<MenuEnvironment> LumenProgram::MenuSceneEnvironment() {
    if (menuEnvironment_) return menuEnvironment_;
    auto env = std::make_shared<MenuEnvironment>();
    env->settings = settings_.get();
    env->loadingView = &loadingView_;
    env->menu = [this] { return Menu(); };
    env->storyScene = [this](const StoryData& story) { return EnsureStoryScene(story); };
    env->wardrobeScene = [this](const StoryData& story) { return EnsureWardrobeScene(story); };
    env->makeLoader = [this](Engine& engine) { return MakeLoader()(engine); };
    // The ad manager is made when the program attaches to the engine, maybe after this.
    env->panels.shop = [this](MenuTabContext& context) { return std::make_unique<ShopTab>(context, ads_.get()); };
    env->panels.dailyReward = [this](MenuTabContext& context) {
        return std::make_unique<DailyRewardPresenter>(context, promo_.dailyRewardModel, Reminders());
    };
    env->panels.newComerPromo = [this](MenuTabContext& context) {
        const MenuData* menu = Menu();
        return std::make_unique<NewComerPromoViewModel>(context, promo_.newComerPromoModel,
                                                        menu ? &menu->NewComerPromoEnabled : nullptr);
    };
    env->panels.settings = SettingsPanel::Factory([this] {
        SettingsServices services;
        services.assetCacheFolder = AssetCacheService(Files::DataFolder()).CacheRoot();
        if (engine_) services.clipboard = &engine_->GetClipboard();
        services.menu = [this] { return Menu(); };
        return services;
    });
    env->panels.profile = [](MenuTabContext& context) { return std::make_unique<ProfileViewModel>(context); };
    menuEnvironment_ = env;
    return env;
}

ReminderScheduler LumenProgram::Reminders() {
    return [](int id, const std::string& title, const std::string& text, std::chrono::seconds after) {
        // Through the notification manager: nothing while the player has reminders off (the
        // settings store -1 for off) or the device does not allow them.
        if (NotificationManager::instance) {
            NotificationManager::instance->ScheduleReminder(title, text, after, NotificationID(id));
        }
    };
}

std::string LumenProgram::EnsureStoryScene(const StoryData& story) {
    // The scene is named after the story's folder, as the menu expects when the player comes
    // back (it reopens the story whose path name is the scene last left).
    const std::string name = story.storyPathName.empty() ? story.storyTAG : story.storyPathName;
    if (!IsSceneRegistered(name)) {
        std::shared_ptr<StorySceneEnvironment> env = StoryEnvironment(story.storyTAG);
        env->wardrobeScene = EnsureWardrobeScene(story);
        RegisterStoryScene(env, name);
    }
    return name;
}

std::string LumenProgram::EnsureWardrobeScene(const StoryData& story) {
    const std::string storyScene = story.storyPathName.empty() ? story.storyTAG : story.storyPathName;
    // "_wardrobe" after the story scene's name: the menu reopens the story panel of the scene
    // last left with that part removed.
    const std::string name = storyScene + "_wardrobe";
    if (IsSceneRegistered(name)) return name;
    auto& env = wardrobeEnvironments_[story.storyTAG];
    if (!env) {
        env = std::make_shared<WardrobeSceneEnvironment>();
        env->playerData = playerData_.get();
        env->texts = &texts_;
        env->settings = sceneSettings_.get();
        env->loadingView = &loadingView_;
        env->defaultStoryTag = story.storyTAG;
        env->storyScene = storyScene;
        env->setSoundAndMusic = StoreSoundAndMusic;
        env->makeLoader = MakeLoader();
    }
    RegisterWardrobeScene(env, name);
    return name;
}

std::optional<AchievementCard> LumenProgram::FindAchievement(int32_t achievementId) const {
    auto it = achievements_.find(achievementId);
    if (it == achievements_.end()) return std::nullopt;
    return it->second;
}

void LumenProgram::UseProfileCatalogue(const std::string& text) {
    std::optional<Json> json = ParseJson(text);
    if (!json || !json->is_object()) {
        DebugLog::Warning("profile: profile/profile.json is not a JSON object");
        return;
    }
    std::map<int32_t, AchievementCard> found;
    const Json groups = json->value("UserAchievements", Json::array());
    if (!groups.is_array()) return;
    for (const Json& group : groups) {
        if (!group.is_object()) continue;
        const Json list = group.value("Achievements", Json::array());
        if (!list.is_array()) continue;
        for (const Json& entry : list) {
            if (!entry.is_object() || !entry.contains("AchievementId") || !entry["AchievementId"].is_number_integer()) {
                continue;
            }
            AchievementCard card;
            card.AchievementId = entry["AchievementId"].get<int32_t>();
            if (entry.contains("Name") && entry["Name"].is_string()) card.Name = entry["Name"].get<std::string>();
            if (entry.contains("IconPath") && entry["IconPath"].is_string()) {
                card.IconPath = entry["IconPath"].get<std::string>();
            }
            found.emplace(card.AchievementId, std::move(card));  // the first of an id wins
        }
    }
    achievements_ = std::move(found);
}

}  // namespace lumen
