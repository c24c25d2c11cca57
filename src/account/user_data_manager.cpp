/*
 * Holds the player's profile, server and client records and carries out the changes to story
 * progress. CreateInStartScene keeps one owner across start scenes until a full reload is asked
 * for. Progress methods edit `gameClientData` in place, and those that end in UpdateGameClient
 * hand a copy of it to the background writer. Connection problems are only counted when reported;
 * Update turns the count into a blocking screen. Links, pauses and reconnects reach the server
 * code through the callables in `services_`, some of which the constructor fills in when they are
 * empty.
 */
#include "account/user_data_manager.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "account/client_data_service.h"
#include "platform/debug_log.h"
#include "platform/http_client.h"
#include "platform/json_record.h"
#include "server/link_manager.h"
#include "server/logs_manager.h"
#include "server/main_web_server_promise.h"
#include "server/o_auth.h"
#include "server/record_requests.h"

namespace lumen {
namespace {

// A static inside a function is built on first use, so the order in which other statics are
// initialised cannot matter.
std::unique_ptr<UserDataManager>& OwnerInCharge() {
    static std::unique_ptr<UserDataManager> owner;
    return owner;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    return UrlDecode(text, PlusSign::Space, BadEscape::Refuse);
}

// A scheme is a letter followed by letters, digits, '+', '-' or '.', up to the first colon.
// "a+b:x" passes; ":x", "1a:x" and a text without a colon do not.
bool HasScheme(std::string_view url) {
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(url[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

std::string LogTypeText(LogType type) {
    switch (type) {
        case LogType::LOGIN: return "LOGIN";
        case LogType::EPISODE_BEGIN: return "EPISODE_BEGIN";
        case LogType::EPISODE_END: return "EPISODE_END";
        case LogType::CHOICE_MADE: return "CHOICE_MADE";
        case LogType::BRANCH_ENTER: return "BRANCH_ENTER";
        case LogType::AD_CLICKED: return "AD_CLICKED";
        case LogType::AD_VIEWED: return "AD_VIEWED";
        case LogType::ACHIVEMENT_UNLOCKED: return "ACHIVEMENT_UNLOCKED";
        case LogType::EPISODE_RESTART: return "EPISODE_RESTART";
        case LogType::SEASON_RESTART: return "SEASON_RESTART";
        case LogType::SESSION_PAUSED: return "SESSION_PAUSED";
        case LogType::WARDROBE_OPEN: return "WARDROBE_OPEN";
        case LogType::STORY_LIKED: return "STORY_LIKED";
        case LogType::SLOT_CREATED: return "SLOT_CREATED";
        case LogType::SLOT_RENAMED: return "SLOT_RENAMED";
        case LogType::SLOT_SELECTED: return "SLOT_SELECTED";
        case LogType::SLOT_BOUGHT: return "SLOT_BOUGHT";
        case LogType::ETUD_BOUGHT: return "ETUD_BOUGHT";
        case LogType::PROFILE_MAIN_OPENED: return "PROFILE_MAIN_OPENED";
        case LogType::PROFILE_EDIT_OPENED: return "PROFILE_EDIT_OPENED";
        case LogType::PROFILE_ACHIEVEMENTS_OPENED: return "PROFILE_ACHIEVEMENTS_OPENED";
        case LogType::PROFILE_CUTSCENES_OPENED: return "PROFILE_CUTSCENES_OPENED";
        case LogType::ERROR_FAILED_INIT_AFISHA_PANEL: return "ERROR_FAILED_INIT_AFISHA_PANEL";
        case LogType::ERROR_FAILED_UPDATE_STORY_PANEL: return "ERROR_FAILED_UPDATE_STORY_PANEL";
        case LogType::ERROR_FAILED_UPDATE_AFISHA_ITEM: return "ERROR_FAILED_UPDATE_AFISHA_ITEM";
        case LogType::ERROR_FAILED_PRESS_AFISHA_ITEM: return "ERROR_FAILED_PRESS_AFISHA_ITEM";
        case LogType::ERROR_ASK_SERVER_TO_EARN_FAILED: return "ERROR_ASK_SERVER_TO_EARN_FAILED";
    }
    // Reached only by a value without a case above, such as one cast from a number; it is logged
    // as that number.
    return std::to_string(static_cast<int32_t>(type));
}

std::optional<std::string> UrlQueryParameter(std::string_view url, std::string_view name) {
    if (!HasScheme(url)) return std::nullopt;
    size_t hash = url.find('#');
    if (hash != std::string_view::npos) url = url.substr(0, hash);
    size_t question = url.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = url.substr(question + 1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        size_t eq = pair.find('=');
        auto key = PercentDecode(pair.substr(0, eq));
        if (!key || *key != name) continue;
        if (eq == std::string_view::npos) return std::string();
        return PercentDecode(pair.substr(eq + 1));
    }
    return std::nullopt;
}

// The text is stored before the event is raised, so listeners already find the new one. A call
// that leaves the visibility as it was still replaces the text but raises nothing, which lets
// Update call this over and over.
void BlockingScreen::Set(bool show, std::string newText) {
    text = std::move(newText);
    if (shown == show) return;
    shown = show;
    VisibilityChanged.Raise(shown);
}

// Fills in the two texts only; the callables stay empty for the constructor or the caller to set.
UserDataManager::Services UserDataManager::Services::FromConfiguration(const AppConfiguration& configuration) {
    Services services;
    services.supportMail = configuration.supportMail;
    services.appStorePage = configuration.appStoreUrl;
    return services;
}

bool UserDataManager::fullReload = false;
UserDataManager* UserDataManager::singleton = nullptr;

// Callables given by the caller are kept, and the empty ones among these five get the real server
// functions. `loadStartScene` and `setStartupFullReload` get no default, so their users must check
// them before calling.
UserDataManager::UserDataManager(Services services) : services_(std::move(services)) {
    if (!services_.fetchGameServer) {
        services_.fetchGameServer = [] { NewRequest<FetchGameServer>(true); };
    }
    if (!services_.possibleServerLinks) {
        services_.possibleServerLinks = [] { return LinkManager::possibleServerLinks; };
    }
    if (!services_.setLink) services_.setLink = [](const std::string& link) { LinkManager::SetLink(link); };
    if (!services_.serverId) services_.serverId = [] { return LinkManager::GetServerID(); };
    if (!services_.openUrl) {
        services_.openUrl = [](const std::string& url) { LinkManager::OpenLinkExternal(url); };
    }
    sessionStartTime = TimeText::Now();
    singleton = this;
    // The handler captures `this`, so the destructor has to unsubscribe it before the owner is
    // gone.
    deepLinks_ = DeepLinks::Activated().Subscribe([this](const std::string& link) { HandleDeepLink(link); });
}

UserDataManager::~UserDataManager() {
    DeepLinks::Activated().Unsubscribe(deepLinks_);
    if (singleton == this) singleton = nullptr;
}

// While an owner exists and no full reload is due, it is returned as it is and the `services`
// passed in are dropped. Otherwise a new owner with empty records replaces it, and the flag is
// cleared so that the next start scene keeps this one.
UserDataManager& UserDataManager::CreateInStartScene(Services services) {
    auto& owner = OwnerInCharge();
    if (owner && !fullReload) return *owner;
    owner.reset();  // the old owner goes before the new one takes charge
    fullReload = false;
    owner = std::make_unique<UserDataManager>(std::move(services));
    return *owner;
}

void UserDataManager::DestroyOwner() { OwnerInCharge().reset(); }

void UserDataManager::ReplaceProfilePrivateData(ProfilePrivateData data) { profilePrivateData = std::move(data); }

void UserDataManager::ReplaceProfilePublicData(ProfilePublicData data) { profilePublicData = std::move(data); }

void UserDataManager::ReplaceGameServerData(GameServerData data) { gameServerData = std::move(data); }

void UserDataManager::ReplaceGameClientData(GameClientData data) { gameClientData = std::move(data); }

void UserDataManager::DeleteLocalUserData() { ClientDataService::DeleteLocalSave(); }

// The flag is static, so it outlives this owner and is still set when CreateInStartScene looks at
// it.
void UserDataManager::SetFullReload() {
    fullReload = true;
    if (services_.setStartupFullReload) services_.setStartupFullReload();
}

void UserDataManager::LoadStartScene() {
    if (services_.loadStartScene) {
        services_.loadStartScene();
    } else {
        DebugLog::Warning("No start scene to load");
    }
}

void UserDataManager::RemoveOwnerAndRestart() {
    // Copied out first, because DestroyOwner deletes `services_` along with this object; after
    // that only locals may be used.
    auto loadStartScene = services_.loadStartScene;
    if (OwnerInCharge().get() == this) {
        DestroyOwner();  // `this` is gone from here on
    } else {
        // Owned elsewhere (a test, a tool): it stops being the owner in charge all the same.
        storyPlayerData_.Release();
        serverDataOwner_.Release();
        playerDataAccess_.Release();
        if (singleton == this) singleton = nullptr;
    }
    if (loadStartScene) {
        loadStartScene();
    } else {
        DebugLog::Warning("No start scene to load");
    }
}

UserSaveData& UserDataManager::GetCurrentSaveData(std::string_view Tag) { return gameClientData.CurrentSlot(Tag); }

SaveFile* UserDataManager::GetCurrentEpisodeSaveFile(std::string_view Tag) {
    return GetCurrentSaveData(Tag).CurrentSave();
}

// With snapshots A, B, C this gives B; with A alone it gives A, and with none it gives null. The
// pointer goes stale as soon as `savesData` grows or is cut, as in EnterSave and SwitchEpisode.
SaveFile* UserDataManager::GetPreviousEpisodeSaveFile(std::string_view Tag) {
    auto& saves = GetCurrentSaveData(Tag).savesData;
    if (saves.empty()) return nullptr;
    return saves.size() >= 2 ? &saves[saves.size() - 2] : &saves.front();
}

// Searches from the oldest snapshot, so of several with the same episode name the earliest is
// returned. SwitchEpisode builds on this.
SaveFile* UserDataManager::GetEpisodeSaveFile(std::string_view Tag, std::string_view episodeName) {
    for (SaveFile& save : GetCurrentSaveData(Tag).savesData) {
        if (save.episodeName == episodeName) return &save;
    }
    return nullptr;
}

void UserDataManager::InitializeStory(std::string_view storyTag) {
    GetCurrentSaveData(storyTag);
    UpdateGameClient();
}

bool UserDataManager::CheckSaveWasEntered(std::string_view storyTag) {
    const SaveFile* current = GetCurrentEpisodeSaveFile(storyTag);
    return current && current->hasStartedEpisode != 0;
}

// Entering adds a started copy behind the last snapshot and leaves that one as the state to go
// back to. A slot holding one S1E1 ends with two, the second marked as started; an empty slot ends
// the same way, since it first gets a plain S1E1.
void UserDataManager::EnterSave(std::string_view storyTag) {
    UserSaveData& slot = GetCurrentSaveData(storyTag);
    if (slot.savesData.empty()) {
        // A slot must hold a snapshot to enter; one without (a damaged copy) starts over.
        DebugLog::Warning("Slot " + std::string(storyTag) + ":" + std::to_string(slot.slotID) +
                          " has no snapshot; it starts from the first episode");
        SaveFile first;
        first.episodeName = "S1E1";
        slot.savesData.push_back(std::move(first));
    }
    SaveFile copy = slot.savesData.back().DeepCopy();
    copy.hasStartedEpisode = 1;
    copy.hasEndedEpisode = 0;
    // Taken before the move below, after which the copy's own name can no longer be relied on.
    const std::string episode = copy.episodeName;
    slot.savesData.push_back(std::move(copy));
    UpdateGameClient();
    Json data = Json::object();
    data["storyTag"] = std::string(storyTag);
    data["currentEpisode"] = episode;
    LogsManager::SendLog(LogType::EPISODE_BEGIN, data);
}

// Renames the last snapshot in place instead of adding one, and rewinds it to frame 0, not
// started. Only memory changes here; a later UpdateGameClient, such as the one in EnterSave,
// stores it. Without a snapshot nothing happens.
void UserDataManager::NextEpisode(std::string_view storyTag, std::string_view episodeName) {
    SaveFile* current = GetCurrentEpisodeSaveFile(storyTag);
    if (!current) return;
    current->episodeName = std::string(episodeName);
    current->currentFrame = 0;
    current->hasStartedEpisode = 0;
    current->hasEndedEpisode = 0;
}

// Unlike NextEpisode, this marks the snapshot as already started and saves at once, so
// CheckSaveWasEntered is true afterwards.
void UserDataManager::ForceChangeSaveData(std::string_view storyTag, std::string_view episodeName) {
    SaveFile* current = GetCurrentEpisodeSaveFile(storyTag);
    if (!current) return;
    current->episodeName = std::string(episodeName);
    current->currentFrame = 0;
    current->hasStartedEpisode = 1;
    current->hasEndedEpisode = 0;
    UpdateGameClient();
}

// Drops every snapshot after the earliest one of `episode`, then enters that one again. From S1E1,
// S1E2, S1E3 a switch to S1E2 leaves S1E1, S1E2 and a started copy of S1E2. The progress cut off
// is lost once EnterSave has saved.
void UserDataManager::SwitchEpisode(std::string_view storyTag, std::string_view episode) {
    UserSaveData& slot = GetCurrentSaveData(storyTag);
    const SaveFile* target = GetEpisodeSaveFile(storyTag, episode);
    if (!target) {
        DebugLog::Warning("Slot " + std::string(storyTag) + ":" + std::to_string(slot.slotID) +
                          " holds no snapshot of " + std::string(episode) + "; nothing to switch to");
        return;
    }
    // The index of the target plus one is the number of snapshots to keep; it is worked out while
    // the pointer is still valid.
    const auto keep = static_cast<size_t>(target - slot.savesData.data()) + 1;
    slot.savesData.erase(slot.savesData.begin() + static_cast<std::ptrdiff_t>(keep), slot.savesData.end());
    EnterSave(storyTag);
}

// Season 2, episode 3 becomes "S2E3", the form in which snapshots are named. The log goes out
// before the switch, while the last snapshot still names the episode being left, and it goes out
// even if SwitchEpisode then finds nothing to switch to.
void UserDataManager::SwitchEpisodeInto(std::string_view storyTag, int32_t season, int32_t episode) {
    const std::string tag = "S" + std::to_string(season) + "E" + std::to_string(episode);
    const SaveFile* current = GetCurrentEpisodeSaveFile(storyTag);
    Json data = Json::object();
    data["storyTag"] = std::string(storyTag);
    data["currentEpisode"] = current ? current->episodeName : std::string();
    data["episodeToReset"] = tag;
    LogsManager::SendLog(LogType::EPISODE_RESTART, data);
    SwitchEpisode(storyTag, tag);
}

// Any state but 0 means liked. Repeating a state leaves the list as it is, so a story is not added
// twice, yet the call is still logged and saved.
void UserDataManager::SetStoryLikeState(int32_t state, std::string_view storyTag) {
    auto& liked = gameClientData.likedStories;
    auto it = std::ranges::find(liked, storyTag);
    if (state != 0) {
        if (it == liked.end()) liked.emplace_back(storyTag);
    } else if (it != liked.end()) {
        liked.erase(it);
    }
    Json data = Json::object();
    data["storyTag"] = std::string(storyTag);
    data["state"] = state;
    LogsManager::SendLog(LogType::STORY_LIKED, data);
    UpdateGameClient();
}

void UserDataManager::NewComerPromoStartNewQuest(int32_t day, std::string type) {
    gameClientData.NewComerPromoStartNewQuest(day, std::move(type));
    UpdateGameClient();
}

// A day without a quest changes nothing, so nothing is saved either.
void UserDataManager::NewComerPromoFinishQuest(int32_t day) {
    if (!gameClientData.NewComerPromoFinishQuest(day)) {
        DebugLog::Warning("Newcomer promo: no quest of day " + std::to_string(day) + " to finish");
        return;
    }
    UpdateGameClient();
}

NewComerPromoQuest* UserDataManager::NewComerPromoGetQuest(int32_t day) {
    return gameClientData.NewComerPromoGetQuest(day);
}

void UserDataManager::NewComerPromoReceiveCompletion(std::string_view type) {
    if (gameClientData.NewComerPromoReceiveCompletion(type)) UpdateGameClient();
}

// Returns before the data is written; the outcome goes to `onDone`. The date is set before the
// copy is made, so that the copy carries it.
void UserDataManager::UpdateGameClient(std::function<void(const Status&)> onDone) {
    gameClientData.lastSaveDate = TimeText::TimeStampNow();
    // A copy costs the main thread far less than the text (see bench/state); the writer makes
    // the text from the copy, which no later change can reach.
    ClientDataService::SaveDataAsync(GameClientData(gameClientData), std::move(onDone));
}

void UserDataManager::ClearConnectionProblem() {
    connectionProblem.clear();
    connectionErrorsCount = 0;
}

void UserDataManager::AddConnectionProblem(const std::string& problem) {
    connectionProblem = problem;
    connectionErrorsCount += 1;
}

// Three problems in a row show nothing, the fourth brings up the screen with the latest text.
// ClearConnectionProblem sets the count back to 0, and the next Update hides the screen.
bool UserDataManager::ConnectionScreenDue() const { return connectionErrorsCount >= 4 && !connectionProblem.empty(); }

void UserDataManager::Update() { connectionScreen.Set(ConnectionScreenDue(), connectionProblem); }

// The text is passed by value, so handing the screen its own text keeps it unchanged.
void UserDataManager::ShowUpdateScreen() { updateScreen.Set(true, updateScreen.text); }

// Only the first error counts: while the screen is shown, later ones are neither displayed nor
// logged. The local save is deleted too, so the next start cannot load it again.
void UserDataManager::ShowExceptionScreen(LogType type, const std::string& e) {
    if (exceptionScreen.shown) return;
    const std::string server = services_.serverId ? services_.serverId() : std::string();
    exceptionScreen.Set(true, "USK: " + std::to_string(LastUid) + ":" + server + ". Error: " + LogTypeText(type));
    Json data = Json::object();
    data["exception"] = e;
    LogsManager::SendLog(type, data);
    ClientDataService::DeleteLocalSave();
}

// Leaves the error count alone, so the connection screen stays up until ClearConnectionProblem is
// called.
void UserDataManager::TryReconnect() {
    if (services_.fetchGameServer) services_.fetchGameServer();
}

void UserDataManager::ContactSupport() {
    if (services_.openUrl) services_.openUrl("mailto:" + services_.supportMail);
}

void UserDataManager::OpenAppLink() {
    if (services_.openUrl) services_.openUrl(services_.appStorePage);
}

void UserDataManager::Start() { sessionStartTime = TimeText::Now(); }

// The clock starts again on resume, so time spent in the background is not counted. Started at
// 10:00 and paused at 10:05, this logs 300 seconds; resumed at 10:20 and paused at 10:21, it logs
// 60. With `LastUid` at -1 neither branch runs.
void UserDataManager::OnApplicationPause(bool paused) {
    if (LastUid == -1) return;
    if (paused) {
        const std::chrono::duration<double> stay = TimeText::Now() - sessionStartTime;
        Json data = Json::object();
        data["session_time"] = stay.count();
        LogsManager::SendLog(LogType::SESSION_PAUSED, data);
    } else {
        sessionStartTime = TimeText::Now();
        if (services_.fetchGameServer) services_.fetchGameServer();
    }
}

// The "link" parameter must equal a known server link character for character; a longer address
// that merely begins with one is refused.
void UserDataManager::HandleDeepLink(const std::string& deepLink) {
    if (deepLink.empty()) return;
    auto link = UrlQueryParameter(deepLink, "link");
    if (!link || !services_.possibleServerLinks || !services_.setLink) return;  // not a server move
    const std::vector<std::string> known = services_.possibleServerLinks();
    // Only one of our own servers: a link must not send the player anywhere else.
    if (std::ranges::find(known, *link) == known.end()) {
        std::string shown = link->substr(0, 120);
        for (char& c : shown) {
            // Control characters become '?' so that a line break in the link cannot split the log
            // entry. Without the cast, bytes of non-Latin text would be negative where `char` is
            // signed and would be replaced too.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        }
        DebugLog::Warning("Deep link: \"" + shown + "\" is not one of our servers; ignored");
        return;
    }
    DebugLog::Info("Deep link: moving to " + *link);
    // The switch destroys this owner: keep what it needs out of it first.
    const auto setLink = services_.setLink;
    setLink(*link);
}

// A negative id is never a paid choice, even if the server's list should hold the same number.
bool UserDataManager::HasPaidChoice(int32_t pricedID) const {
    return pricedID >= 0 &&
           std::ranges::find(gameServerData.paidChoicesMade, pricedID) != gameServerData.paidChoicesMade.end();
}

}  // namespace lumen
