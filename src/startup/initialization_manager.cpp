#include "startup/initialization_manager.h"

// [SECTION] creation  [SECTION] status  [SECTION] the sequence  [SECTION] helpers

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "account/client_data_service.h"
#include "account/user_data_manager.h"
#include "content/asset_request.h"
#include "content/version_data.h"
#include "platform/debug_log.h"
#include "platform/frame_loop.h"
#include "platform/scheduler.h"
#include "platform/ui/screen_settings.h"
#include "server/account_credentials.h"
#include "server/account_requests.h"
#include "server/link_manager.h"
#include "server/logs_manager.h"
#include "server/record_requests.h"
#include "server/request_outbox.h"
#include "startup/loading_view.h"
#include "startup/localization_service.h"
#include "startup/program_texts.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

// A failure of one step; the sequence logs it and starts over.
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// One that reached no server: the connection screen explains it.
struct StartupNetworkError : StartupError {
    using StartupError::StartupError;
};

std::string ReplaceAll(std::string text, std::string_view from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string SecondsText(double seconds) {
    char text[32];
    if (std::abs(seconds - std::round(seconds)) < 1e-6) {
        std::snprintf(text, sizeof text, "%d", int(std::lround(seconds)));
    } else {
        std::snprintf(text, sizeof text, "%.1f", seconds);
    }
    return text;
}

std::string Candidates() {
    std::vector<std::string> distinct;
    for (const std::string& link : LinkManager::possibleServerLinks) {
        if (std::find(distinct.begin(), distinct.end(), link) == distinct.end()) distinct.push_back(link);
    }
    return JoinText(distinct, ", ");
}

std::unique_ptr<InitializationManager>& ManagerInCharge() {
    static std::unique_ptr<InitializationManager> manager;
    return manager;
}

template <class T>
T ParseRecord(const std::string& text, const char* what) {
    std::optional<T> record = RecordFromJsonText<T>(text);
    if (!record) throw StartupError(std::string("start-up: the server's ") + what + " does not parse: " + text);
    return std::move(*record);
}

}  // namespace

struct InitializationManager::DownloadState {
    bool done = false;
    Result<LoadedAsset> result = LoadedAsset();

    /// The text, or none for a file missing (or too short); throws on an unreachable server.
    std::optional<std::string> Text() const {
        if (!result) throw StartupNetworkError(result.error());
        if (TextAssetPtr text = result->Text()) return text->text;
        return std::nullopt;
    }
};

// [SECTION] creation

bool InitializationManager::fullReload = false;
InitializationManager* InitializationManager::singleton = nullptr;

InitializationManager& InitializationManager::CreateInStartScene(Environment environment) {
    auto& manager = ManagerInCharge();
    if (manager && !fullReload) return *manager;
    manager.reset();  // the old manager goes before the new one takes charge
    fullReload = false;
    manager = std::make_unique<InitializationManager>(std::move(environment));
    manager->Initialize();
    return *manager;
}

void InitializationManager::DestroyManager() { ManagerInCharge().reset(); }

InitializationManager::InitializationManager(Environment environment) : env_(std::move(environment)) {
    if (!env_.loop) throw std::invalid_argument("InitializationManager needs a frame loop");
    scheduler_ = std::make_unique<Scheduler>(*env_.loop);
    cache_ = std::make_unique<AssetCacheService>(env_.persistentDataPath);
    downloader_ = std::make_unique<AssetDownloaderService>(env_.http, env_.loop->queue(), env_.downloader);
    singleton = this;
}

InitializationManager::~InitializationManager() {
    scheduler_.reset();  // the routines go first: they refer to everything below
    if (measuring_.joinable()) measuring_.join();
    if (env_.loadingView) env_.loadingView->ForgetProvider(this);
    downloader_.reset();
    if (singleton == this) singleton = nullptr;
}

void InitializationManager::Initialize() {
    run_.Stop();
    outcome_ = Outcome::Running;
    run_ = scheduler_->Start([this] { return Sequence(); });
}

bool InitializationManager::IsRunning() const { return run_.IsRunning(); }

// [SECTION] status

std::string InitializationManager::loadingStatus() {
    std::string status = LocalizationService::GetText(loadingStatusText);
    if (connectionStage == 1) {
        status += "\nServer - " + LinkManager::GetServerID();
    } else if (connectionStage == 2) {
        int32_t uid = UserDataManager::singleton ? UserDataManager::singleton->LastUid : -1;
        status += "\nUID - " + std::to_string(uid) + ":" + LinkManager::GetServerID();
    }
    return status;
}

void InitializationManager::SetStatus(std::string key) {
    loadingStatusText = std::move(key);
    if (env_.onStatus) env_.onStatus(loadingStatusText);
}

std::string InitializationManager::ConnectionTroubleText() const {
    std::string text = LocalizationService::GetText(ProgramTexts::kNoServerExplanation);
    text = ReplaceAll(text, "{0}", connectionTrouble.address);
    return ReplaceAll(text, "{1}", SecondsText(connectionTrouble.retrySeconds));
}

void InitializationManager::ShowTrouble(std::string address, double retrySeconds) {
    if (!connectionTrouble.shown) DebugLog::Warning("start-up: no game server answers at " + address);
    connectionTrouble.shown = true;
    connectionTrouble.address = std::move(address);
    connectionTrouble.retrySeconds = retrySeconds;
}

std::string InitializationManager::AssetsUrl() const { return LinkManager::assetsLink() + env_.assetPathRoot; }

Json InitializationManager::CollectLoginData() const {
    DeviceInfo facts = env_.deviceFacts ? env_.deviceFacts() : DeviceInfo::Detect();
    Json data = Json::object();
    data["gameLanguage"] = LocalizationService::CurrentLanguage();
    data["systemLanguage"] = facts.systemLanguageName;
    data["deviceModel"] = facts.deviceModel;
    data["deviceName"] = facts.deviceName;
    data["deviceUID"] = facts.deviceUniqueIdentifier;
    data["deviceOperatingSystem"] = facts.operatingSystem;
    data["appVersion"] = facts.appVersion;
    data["appID"] = facts.appIdentifier;
    data["appPlatform"] = static_cast<int32_t>(facts.platform);
    data["appInstallerName"] = facts.installerName;
    data["appInstallMode"] = static_cast<int32_t>(facts.installMode);
    data["network"] = static_cast<int32_t>(facts.network);
    data["serverLink"] = LinkManager::serverLink;
    data["assetsLink"] = LinkManager::assetsLink();
    return data;
}

// [SECTION] the sequence

Routine InitializationManager::Sequence() {
    // A run that fails starts a fresh one; looping here instead of nesting a new run inside the
    // failed one keeps a long outage from piling up routines.
    for (;;) {
        RunEnd end = RunEnd::Restart;
        co_await RunOnce(end);
        if (end == RunEnd::MenuOpened) {
            outcome_ = Outcome::MenuOpened;
            co_return;
        }
        if (end == RunEnd::UpdateRequired) {
            outcome_ = Outcome::UpdateRequired;
            co_return;
        }
        ++restartCount_;
    }
}

Routine InitializationManager::RunOnce(RunEnd& end) {
    // 1. Screen set-up.
    if (env_.screen) {
        env_.screen->SetAllowedOrientations(kOrientationPortrait | kOrientationPortraitUpsideDown);
        env_.screen->SetNeverSleep(true);
        env_.screen->SetTargetFrameRate(60);
    }
    if (env_.setMaxConnectionsPerHost) env_.setMaxConnectionsPerHost(16);

    std::string error;
    bool timedOut = false;
    try {
        // 2. The loading screen with this manager as provider; the settings.
        SetStatus("");
        connectionStage = 0;
        loadingPercent = 0.0f;
        if (env_.loadingView) env_.loadingView->StartLoading(this, true, false, nullptr, false);
        if (env_.initializeSettings) env_.initializeSettings();

        // 3. A server: the remembered one, else the fastest candidate.
        co_await FindServer();

        // 4. The first request races a 15-second timer.
        SetStatus(ProgramTexts::kStatusFirstRequest);
        connectionStage = 1;
        loadingPercent = 0.1f;
        {
            auto first = StartDownload("menu_loc_sheet.tsv", true);
            const double started = Now();
            co_await FinishedOrLate(first, started + kFirstRequestLimitSeconds);
            if (!first->done) {
                downloader_->CancelAll();
                timedOut = true;
            } else {
                UseSheet(*first, "menu");
                connectionTrouble.shown = false;  // the server answered
            }
        }
        if (!timedOut) {
            // 5. The profile sheet.
            {
                auto state = StartDownload("profile/profile_loc.tsv", true);
                co_await Finished(state);
                UseSheet(*state, "profile");
            }

            // 6. The menu.
            SetStatus(ProgramTexts::kStatusMenu);
            loadingPercent = 0.2f;
            {
                auto state = StartDownload("menu.json", true);
                co_await Finished(state);
                UseMenu(*state);
            }

            // 7. Content versions: the cached copy (downloaded only when there is none), then
            // the server's; cached folders whose version changed are deleted.
            SetStatus(ProgramTexts::kStatusVersions);
            loadingPercent = 0.3f;
            {
                auto localState = StartDownload("version.json", false);
                co_await Finished(localState);
                std::optional<VersionData> local = Versions(*localState);
                auto remoteState = StartDownload("version.json", true);
                co_await Finished(remoteState);
                std::optional<VersionData> remote = Versions(*remoteState);
                VersionData::ClearDataWithWrongLocalVersion(local, remote, cache_->CacheRoot());
            }

            // 8-10. Promotions and the profile catalogue, kept for the screens that use them.
            struct Catalogue {
                const char* status;
                float progress;
                const char* file;
                std::function<void(const std::string&)>* sink;
            };
            const Catalogue catalogues[] = {
                {ProgramTexts::kStatusNewComer, 0.34f, "promo/newcomer.json", &env_.onNewComerPromo},
                {ProgramTexts::kStatusDailyReward, 0.35f, "promo/daily_reward.json", &env_.onDailyReward},
                {ProgramTexts::kStatusProfileCatalogue, 0.37f, "profile/profile.json", &env_.onProfileCatalogue},
            };
            for (const Catalogue& catalogue : catalogues) {
                SetStatus(catalogue.status);
                loadingPercent = catalogue.progress;
                auto state = StartDownload(catalogue.file, true);
                co_await Finished(state);
                Deliver(*state, *catalogue.sink);
            }

            // 11. The login data.
            SetStatus(ProgramTexts::kStatusPlayer);
            loadingPercent = 0.4f;
            Json loginData = CollectLoginData();

            // 12. The account: registered on first run.
            UserDataManager& owner = Owner();
            AccountCredentials& credentials = AccountCredentials::Current();
            int32_t uid = credentials.Uid();
            if (uid == AccountCredentials::kNone) {
                std::string answer;
                co_await Await(NewRequest<RegisterUser>(false), answer);
                std::optional<int32_t> registered = ParseInt32(answer);
                if (!registered || *registered < 0) {
                    throw StartupError("start-up: registration answered " + answer);
                }
                uid = *registered;
                credentials.SetUid(uid);
            }
            owner.LastUid = uid;

            // 13. The private profile; "UPDATE_APP" ends the sequence at the update screen.
            SetStatus(ProgramTexts::kStatusSignIns);
            connectionStage = 2;
            loadingPercent = 0.42f;
            {
                std::string answer;
                co_await Await(NewRequest<FetchProfilePrivate>(false), answer);
                if (answer == "UPDATE_APP") {
                    DebugLog::Info("Version missmatch");
                    owner.ShowUpdateScreen();
                    end = RunEnd::UpdateRequired;
                    co_return;
                }
                owner.profilePrivateData = ParseRecord<ProfilePrivateData>(answer, "private profile");
            }

            // 14. The server data.
            SetStatus(ProgramTexts::kStatusServerData);
            loadingPercent = 0.44f;
            {
                std::string answer;
                co_await Await(NewRequest<FetchGameServer>(false), answer);
                owner.gameServerData = ParseRecord<GameServerData>(answer, "server data");
            }

            // 15. The public profile.
            SetStatus(ProgramTexts::kStatusPublicProfile);
            loadingPercent = 0.46f;
            {
                std::string answer;
                co_await Await(NewRequest<FetchProfilePublic>(false), answer);
                owner.profilePublicData = ParseRecord<ProfilePublicData>(answer, "public profile");
            }

            // 16. The client data: restored from the server, or the local file, which is sent
            // up when its copy is not older than the server's.
            loadingPercent = 0.48f;
            if (!ClientDataService::HasClientData()) {
                SetStatus(ProgramTexts::kStatusRestoringClientData);
                std::string answer;
                co_await Await(NewRequest<FetchGameClient>(false), answer);
                owner.gameClientData = ParseRecord<GameClientData>(answer, "client data");
                ClientDataService::SaveDataAsync(answer);
            } else {
                SetStatus(ProgramTexts::kStatusClientData);
                owner.gameClientData = ClientDataService::LoadSaveData();
                if (owner.gameClientData.syncVersion >= owner.gameServerData.syncVersion) {
                    NewRequest<UpdateGameClientToServer>();
                }
            }

            // 17. LOGIN.
            LogsManager::SendLog(LogType::LOGIN, loginData);
            // The server has answered: grants kept while it was away (this run or an earlier
            // one) go out now.
            if (RequestOutbox* outbox = RequestOutbox::Installed()) outbox->ServerAnswered();
        }
    } catch (const StartupNetworkError& e) {
        error = e.what();
        ShowTrouble(LinkManager::serverLink, kRestartDelaySeconds);
    } catch (const std::exception& e) {
        error = e.what();
        if (error.empty()) error = "unknown error";
    }

    if (timedOut) {
        DebugLog::Error("Timeout with server on first request");
        SetStatus(ProgramTexts::kStatusFirstRequestTimeout);
        ShowTrouble(LinkManager::serverLink, kRestartDelaySeconds);
        co_await PauseBeforeRetry(kRestartDelaySeconds);
        end = RunEnd::Restart;
        co_return;
    }
    // 18. Any error: a fresh run after 3 seconds.
    if (!error.empty()) {
        DebugLog::Error("start-up: " + error);
        SetStatus(ProgramTexts::kStatusLoadingError);
        co_await PauseBeforeRetry(kRestartDelaySeconds);
        end = RunEnd::Restart;
        co_return;
    }
    connectionTrouble.shown = false;

    co_await OpenMenu();
    end = RunEnd::MenuOpened;
}

Routine InitializationManager::FindServer() {
    if (LinkManager::RecoverLinks()) co_return;
    for (;;) {
        // The measuring blocks, so it runs on a worker; the routine waits for its verdict.
        auto verdict = std::make_shared<std::atomic<int>>(-1);
        if (measuring_.joinable()) measuring_.join();
        measuring_ = std::thread([verdict] { verdict->store(LinkManager::InitializeLinks() ? 1 : 0); });
        co_await Decided(verdict);
        if (verdict->load() == 1) {
            connectionTrouble.shown = false;
            co_return;
        }
        SetStatus(ProgramTexts::kStatusBadServer);
        // A whole search found no candidate: the player is told, the search goes on.
        ShowTrouble(Candidates(), kLinkSearchPauseSeconds);
        co_await PauseBeforeRetry(kLinkSearchPauseSeconds);
    }
}

Routine InitializationManager::OpenMenu() {
    // 19. Remotely loaded engine content: this engine loads none, so nothing is re-based.
    static bool told = false;
    if (!told) {
        told = true;
        DebugLog::Info("start-up: no remotely loaded engine content to re-base onto " + LinkManager::serverLink);
    }

    // 20. The profile model.
    if (env_.enrichProfile) env_.enrichProfile();

    // 21. The menu scene.
    SetStatus(ProgramTexts::kStatusLoadingMenu);
    loadingPercent = 0.5f;
    if (env_.loadScene) {
        auto loaded = std::make_shared<bool>(false);
        env_.loadScene("Menu", [loaded] { *loaded = true; });
        co_await Flagged(loaded);
    }

    // 22. The last stretch of the bar, the link remembered, the screen hidden.
    SetStatus(ProgramTexts::kStatusStartingMenu);
    for (int i = 0; i < 4; ++i) {
        loadingPercent += 0.11f;
        co_await WaitRealSeconds(0.3);
    }
    loadingPercent = 0.95f;
    LinkManager::SaveLinks();
    if (env_.specialNotification) env_.specialNotification(MenuData.SpecialNotification);
    if (env_.loadingView) env_.loadingView->StopLoading();
}

// [SECTION] helpers

// The waits of the routines. They are made here, outside the routine, because GCC 12 loses the
// copies that a lambda written inside a co_await expression captures (the captured local is
// destroyed as if it were the temporary); a lambda made in a plain function is safe.

routine_detail::PredicateAwaiter InitializationManager::Finished(std::shared_ptr<DownloadState> state) {
    return WaitUntil([state] { return state->done; });
}

routine_detail::PredicateAwaiter InitializationManager::FinishedOrLate(std::shared_ptr<DownloadState> state,
                                                                       double deadline) {
    return WaitUntil([this, state, deadline] { return state->done || Now() >= deadline; });
}

routine_detail::PredicateAwaiter InitializationManager::Decided(std::shared_ptr<std::atomic<int>> verdict) {
    return WaitUntil([verdict] { return verdict->load() >= 0; });
}

routine_detail::PredicateAwaiter InitializationManager::Flagged(std::shared_ptr<bool> flag) {
    return WaitUntil([flag] { return *flag; });
}

routine_detail::PredicateAwaiter InitializationManager::PauseBeforeRetry(double seconds) {
    retryRequested_ = false;
    const double until = Now() + seconds;
    return WaitUntil([this, until] { return retryRequested_ || Now() >= until; });
}

// What the steps do with a downloaded file; kept out of the routine so its body stays plain.

void InitializationManager::UseSheet(const DownloadState& state, const char* sheetId) {
    std::optional<std::string> sheet = state.Text();
    if (sheet) LocalizationService::ReplaceSheet(std::move(*sheet), sheetId);
}

void InitializationManager::UseMenu(const DownloadState& state) {
    std::optional<std::string> text = state.Text();
    if (!text) return;
    std::optional<::lumen::MenuData> menu = RecordFromJsonText<::lumen::MenuData>(*text);
    if (!menu) throw StartupError("start-up: menu.json does not parse");
    MenuData = std::move(*menu);
}

std::optional<VersionData> InitializationManager::Versions(const DownloadState& state) {
    std::optional<std::string> text = state.Text();
    if (!text) return std::nullopt;
    return RecordFromJsonText<VersionData>(*text);
}

void InitializationManager::Deliver(const DownloadState& state, const std::function<void(const std::string&)>& sink) {
    std::optional<std::string> text = state.Text();
    if (text && sink) sink(*text);
}

std::shared_ptr<InitializationManager::DownloadState> InitializationManager::StartDownload(const std::string& name,
                                                                                           bool forceOnline) {
    auto state = std::make_shared<DownloadState>();
    std::optional<AssetLocation> location = cache_->GlobalLocation(AssetsUrl(), name);
    if (!location) throw StartupError("start-up: no cache place for " + name);
    AssetRequest::LoadAssetAsync(*downloader_, *location, AssetType::Text, forceOnline,
                                 [state](Result<LoadedAsset> result) {
                                     state->result = std::move(result);
                                     state->done = true;
                                 });
    return state;
}

template <class Request>
Routine InitializationManager::Await(std::shared_ptr<Request> request, std::string& answer) {
    AwaitedAnswer awaited = request->AwaitAnswer();
    // The awaited path tries again every half second for as long as it takes; once an attempt
    // has found no server, the player is told so.
    while (!awaited.Ready()) {
        if (awaited.FailedAttempts() > 0 && !connectionTrouble.shown) {
            ShowTrouble(LinkManager::serverLink,
                        std::chrono::duration<double>(MainWebServerPromise::kAwaitedRetryDelay).count());
        }
        co_await WaitNextFrame();
    }
    if (awaited.FailedAttempts() > 0) connectionTrouble.shown = false;
    answer = awaited.Text();
}

double InitializationManager::Now() const { return env_.loop->clock().unscaledTime(); }

UserDataManager& InitializationManager::Owner() const {
    if (!UserDataManager::singleton) throw StartupError("start-up: no player-data owner");
    return *UserDataManager::singleton;
}

}  // namespace lumen
