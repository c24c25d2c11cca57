// The start-up sequence: a reachable game server, the global files from the asset server
// (menu and profile sheets, menu, content versions with cache invalidation, promotions,
// profile catalogue), the account (registered on first run), the player's records from the
// game server on the awaited path, the local user data file reconciled by `syncVersion`, the
// LOGIN event, then the menu scene. Any failure starts the sequence over after 3 seconds.
// It is the loading screen's provider while it runs. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "content/asset_cache_service.h"
#include "content/asset_downloader_service.h"
#include "platform/device_info.h"
#include "platform/http_client.h"
#include "platform/json_record.h"
#include "platform/routine.h"
#include "startup/loading_provider.h"
#include "startup/localization_service.h"
#include "state/menu_data.h"

namespace lumen {

class FrameLoop;
class LoadingView;
class Scheduler;
class ScreenSettings;
class UserDataManager;
struct VersionData;

class InitializationManager : public ILoadingProvider {
public:
    /// What the sequence works with; everything but `loop` and `http` may be left empty.
    struct Environment {
        /// The program's frame loop: the sequence's routines and waits run on it.
        FrameLoop* loop = nullptr;
        /// The shared HTTP client (the global downloads).
        std::shared_ptr<HttpClient> http;
        /// The persistent data folder; the cache is its game_cache folder.
        std::filesystem::path persistentDataPath;
        /// Asset path root under serverLink + "/assets".
        std::string assetPathRoot = "/release/lumenhall/";
        AssetDownloaderService::Options downloader;

        /// The loading screen (kept by the player-data owner's side of the program).
        LoadingView* loadingView = nullptr;
        /// Step 1: orientations, never sleeping, the frame rate.
        ScreenSettings* screen = nullptr;
        /// Step 1: at most this many simultaneous connections per host.
        std::function<void(int)> setMaxConnectionsPerHost;
        /// Step 2: the settings are read (sound, music, language, ...).
        std::function<void()> initializeSettings;
        /// Step 11: the device and application facts of the login data (DeviceInfo::Detect
        /// when left empty).
        std::function<DeviceInfo()> deviceFacts;
        /// The global files that are kept as data for later screens, as downloaded texts.
        std::function<void(const std::string& text)> onNewComerPromo;
        std::function<void(const std::string& text)> onDailyReward;
        std::function<void(const std::string& text)> onProfileCatalogue;
        /// Step 20: the profile model completes itself.
        std::function<void()> enrichProfile;
        /// Step 21: loads a scene in place of the start-up scene; `loaded` runs once it is in.
        std::function<void(const std::string& scene, std::function<void()> loaded)> loadScene;
        /// Step 22: the menu data's special notification goes to the notification manager.
        std::function<void(const SpecialNotification&)> specialNotification;
        /// Each status as it is set (its localization key). The loading screen reads the status
        /// once a frame and may miss one that lasted less; this sees every one.
        std::function<void(const std::string& key)> onStatus;
    };

    /// How the last run of the sequence ended.
    enum class Outcome { Running, MenuOpened, UpdateRequired };

    static constexpr double kFirstRequestLimitSeconds = 15.0;
    static constexpr double kRestartDelaySeconds = 3.0;
    static constexpr double kLinkSearchPauseSeconds = 1.0;

    /// Set by account switches and deletion: lets a new manager replace the current one.
    static bool fullReload;
    /// The current manager.
    static InitializationManager* singleton;

    ::lumen::MenuData MenuData;
    float loadingPercent = 0.0f;
    /// A localization key.
    std::string loadingStatusText;
    /// 0 before a server is known, 1 with the asset server, 2 once the account is known.
    int32_t connectionStage = 0;

    /// A whole round of attempts reached no game server (a search of every candidate, a run
    /// whose downloads failed, a request that found no server): what the connection screen
    /// explains until the server answers. The attempts go on by themselves meanwhile.
    struct ConnectionTrouble {
        bool shown = false;
        /// The address tried (the candidates, when none is chosen yet).
        std::string address;
        /// Seconds between attempts.
        double retrySeconds = 0.0;
    };
    ConnectionTrouble connectionTrouble;
    /// The explanation, in the player's language: no connection, which address, how often.
    std::string ConnectionTroubleText() const;
    /// The connection screen's reconnect button: a pause before the next attempt ends now.
    void RetryNow() { retryRequested_ = true; }

    /// The start-up scene's creation of the manager: the manager in charge stays (nothing else
    /// happens) unless a full reload was asked for, which replaces it (and clears the flag).
    /// A new manager starts Initialize once.
    static InitializationManager& CreateInStartScene(Environment environment);
    /// Ends the manager in charge (program exit, tests).
    static void DestroyManager();

    explicit InitializationManager(Environment environment);
    ~InitializationManager() override;
    InitializationManager(const InitializationManager&) = delete;
    InitializationManager& operator=(const InitializationManager&) = delete;

    /// Starts the sequence on the manager's own scheduler (stopping a run under way).
    void Initialize();

    float loadingProgress() override { return loadingPercent; }
    /// The localized status, with "\nServer - " and the server id at stage 1, and the account
    /// line "\nUID - {uid}:{server id}" at stage 2.
    std::string loadingStatus() override;

    /// The global asset root URL: serverLink + "/assets" + the asset path root.
    std::string AssetsUrl() const;

    Outcome outcome() const { return outcome_; }
    /// Runs started over after an error or the first-request time-out.
    int32_t restartCount() const { return restartCount_; }
    bool IsRunning() const;

    /// The login data map of the LOGIN event, in its order.
    Json CollectLoginData() const;

private:
    struct DownloadState;
    enum class RunEnd { Restart, MenuOpened, UpdateRequired };

    Routine Sequence();
    Routine RunOnce(RunEnd& end);
    Routine FindServer();
    Routine OpenMenu();
    /// Starts loading a global file as text from game_cache/{name} or the global root.
    std::shared_ptr<DownloadState> StartDownload(const std::string& name, bool forceOnline);
    static routine_detail::PredicateAwaiter Finished(std::shared_ptr<DownloadState> state);
    routine_detail::PredicateAwaiter FinishedOrLate(std::shared_ptr<DownloadState> state, double deadline);
    static routine_detail::PredicateAwaiter Decided(std::shared_ptr<std::atomic<int>> verdict);
    static routine_detail::PredicateAwaiter Flagged(std::shared_ptr<bool> flag);
    /// `seconds` of real time, or less when the player asks for the next attempt.
    routine_detail::PredicateAwaiter PauseBeforeRetry(double seconds);
    void ShowTrouble(std::string address, double retrySeconds);
    static void UseSheet(const DownloadState& state, const char* sheetId);
    void UseMenu(const DownloadState& state);
    static std::optional<VersionData> Versions(const DownloadState& state);
    static void Deliver(const DownloadState& state, const std::function<void(const std::string&)>& sink);
    /// The awaited-path answer of a request into `answer`.
    template <class Request>
    Routine Await(std::shared_ptr<Request> request, std::string& answer);
    void SetStatus(std::string key);
    double Now() const;
    UserDataManager& Owner() const;

    Environment env_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<AssetCacheService> cache_;
    std::unique_ptr<AssetDownloaderService> downloader_;
    RoutineHandle run_;
    /// The server measuring blocks, so it runs here; joined before the next one and on
    /// destruction, so it never outlives the manager.
    std::thread measuring_;
    Outcome outcome_ = Outcome::Running;
    int32_t restartCount_ = 0;
    bool retryRequested_ = false;
    /// From here on the story engine's titles are translated like every other text.
    StoryRuntime::TextLookupInstallation storyTexts_{LocalizationService::StoryTextLookup()};
};

}  // namespace lumen
