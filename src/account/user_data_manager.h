// The owner of the player's four records for the whole run: the snapshot life of the story
// slots, liked stories, newcomer quests, the connection counters and the three blocking
// screens (what they show), the session-time report and the deep-link entry.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_configuration.h"
#include "platform/event.h"
#include "platform/result.h"
#include "server/log_type.h"
#include "server/server_data_owner.h"
#include "state/game_client_data.h"
#include "state/game_server_data.h"
#include "state/player_data_access.h"
#include "state/profile_private_data.h"
#include "state/profile_public_data.h"
#include "state/time_text.h"
#include "story/story_runtime.h"

namespace lumen {

/// What a blocking screen shows; the view draws it.
struct BlockingScreen {
    bool shown = false;
    std::string text;
    /// Raised with the new value of `shown` when it changes.
    Event<bool> VisibilityChanged;

    void Set(bool show, std::string newText);
};

class UserDataManager : public PlayerDataAccess, public ServerDataOwner, public StoryPlayerData {
public:
    /// What the owner asks of the layers around it. Pieces left empty use the game-server
    /// client (fetch, server links, server id, links opened through it); the scene pieces
    /// come from the start-up scene.
    struct Services {
        /// Sends the fetch of GameServerData.
        std::function<void()> fetchGameServer;
        /// The candidate server base URLs, and the switch to one of them.
        std::function<std::vector<std::string>()> possibleServerLinks;
        std::function<void(const std::string& link)> setLink;
        /// The current server's id ("b1", "g1", "r1").
        std::function<std::string()> serverId;
        /// Opens a link with the platform ("mailto:", the store page).
        std::function<void(const std::string& url)> openUrl;
        /// Sets the start-up manager's own full-reload flag.
        std::function<void()> setStartupFullReload;
        /// Loads the start-up scene "LMH_Start" in place of all scenes.
        std::function<void()> loadStartScene;
        std::string supportMail;
        std::string appStorePage;

        /// The support mail and store page of the program's configuration; the rest left to
        /// the defaults.
        static Services FromConfiguration(const AppConfiguration& configuration);
    };

    /// Set before the start scene is loaded again for a full reload.
    static bool fullReload;
    /// The owner in charge; set by the constructor, cleared by the destructor.
    static UserDataManager* singleton;

    ProfilePrivateData profilePrivateData;
    ProfilePublicData profilePublicData;
    GameClientData gameClientData;
    GameServerData gameServerData;
    std::string connectionProblem;
    int32_t connectionErrorsCount = 0;
    BlockingScreen connectionScreen;
    BlockingScreen updateScreen;
    BlockingScreen exceptionScreen;
    std::string lastVisitedScene = "Menu";
    /// Tells owners apart over a run (a full reload makes a new one, perhaps at the same address).
    const uint64_t instance = ++instances_;
    int32_t LastUid = -1;
    TimeText::TimePoint sessionStartTime;

    explicit UserDataManager(Services services = {});
    ~UserDataManager() override;
    UserDataManager(const UserDataManager&) = delete;
    UserDataManager& operator=(const UserDataManager&) = delete;

    /// The start scene's creation of the owner: the owner in charge stays, unless a full
    /// reload was asked for, which replaces it by a new one (and clears the flag).
    static UserDataManager& CreateInStartScene(Services services = {});
    /// A server switch: the owner in charge goes away for good.
    static void DestroyOwner();

    Services& services() { return services_; }

    // --- Story slots. References and pointers are good until the next slot or snapshot is
    // --- added; read them again after any change.

    /// The story's selected slot (created when missing).
    UserSaveData& GetCurrentSaveData(std::string_view Tag);
    /// The snapshot in play; nullptr for a slot without snapshots.
    SaveFile* GetCurrentEpisodeSaveFile(std::string_view Tag);
    /// The next-to-last snapshot, or the only one.
    SaveFile* GetPreviousEpisodeSaveFile(std::string_view Tag);
    /// The first snapshot of that episode, or nullptr.
    SaveFile* GetEpisodeSaveFile(std::string_view Tag, std::string_view episodeName);
    void InitializeStory(std::string_view storyTag);
    bool CheckSaveWasEntered(std::string_view storyTag);
    /// Appends a started deep copy of the current snapshot, writes, logs EPISODE_BEGIN.
    void EnterSave(std::string_view storyTag);
    /// Moves the current snapshot to the start of an episode; the caller writes later.
    void NextEpisode(std::string_view storyTag, std::string_view episodeName);
    void ForceChangeSaveData(std::string_view storyTag, std::string_view episodeName);
    /// Cuts the slot back to the first snapshot of `episode` and enters it again. A slot
    /// without a snapshot of that episode is left as it is (reported).
    void SwitchEpisode(std::string_view storyTag, std::string_view episode);
    void SwitchEpisodeInto(std::string_view storyTag, int32_t season, int32_t episode);
    void SetStoryLikeState(int32_t state, std::string_view storyTag);

    // --- Newcomer promo (the record operations, then the file is written).
    void NewComerPromoStartNewQuest(int32_t day, std::string type);
    void NewComerPromoFinishQuest(int32_t day);
    NewComerPromoQuest* NewComerPromoGetQuest(int32_t day);
    void NewComerPromoReceiveCompletion(std::string_view type);

    // --- Local write.
    /// Stamps `lastSaveDate`, takes a copy of the whole client data now, and has it turned into
    /// text and written in the background. `onDone` runs on the writer thread.
    void UpdateGameClient(std::function<void(const Status&)> onDone);
    void UpdateGameClient() override { UpdateGameClient({}); }
    GameClientData& ClientData() override { return gameClientData; }

    // --- What the game-server client does to the owner.
    void ReplaceProfilePrivateData(ProfilePrivateData data) override;
    void ReplaceProfilePublicData(ProfilePublicData data) override;
    void ReplaceGameServerData(GameServerData data) override;
    void ReplaceGameClientData(GameClientData data) override;
    const ProfilePublicData& ProfilePublic() const override { return profilePublicData; }
    ProfilePrivateData& ProfilePrivate() override { return profilePrivateData; }
    void DeleteLocalUserData() override;
    void SetFullReload() override;
    void LoadStartScene() override;
    /// The owner in charge is destroyed (do not touch it after the call), then the start
    /// scene is loaded.
    void RemoveOwnerAndRestart() override;

    // --- Connection counters and screens.
    /// An answered request.
    void ClearConnectionProblem() override;
    /// A failed request.
    void AddConnectionProblem(const std::string& problem) override;
    /// Whether the connection-lost screen is to be shown: 4 failures in a row with a problem.
    bool ConnectionScreenDue() const;
    /// Per frame: shows or hides the connection-lost screen.
    void Update();
    void ShowUpdateScreen() override;
    /// The unexpected-error screen (once): its text, the event with the error, and the local
    /// data deleted so the next start restores them from the server.
    void ShowExceptionScreen(LogType type, const std::string& e);
    void TryReconnect();
    void ContactSupport();
    void OpenAppLink();

    // --- Time in the application and deep links.
    /// The first frame after creation.
    void Start();
    /// The platform's pause (true) and resume (false).
    void OnApplicationPause(bool paused);
    /// Moves to another known server when the link's "link" parameter names one exactly; any
    /// other value is ignored with a log line. The owner hears every deep link while it lives.
    void HandleDeepLink(const std::string& deepLink);

    // What the story engine asks of the player data.
    bool HasPaidChoice(int32_t pricedID) const override;

private:
    static inline uint64_t instances_ = 0;
    Services services_;
    SubscriptionId deepLinks_ = 0;
    // The layers below reach the owner in charge through these; RemoveOwnerAndRestart gives
    // them up early.
    PlayerDataAccess::Installation playerDataAccess_{static_cast<PlayerDataAccess&>(*this)};
    ServerDataOwner::Installation serverDataOwner_{static_cast<ServerDataOwner&>(*this)};
    StoryRuntime::PlayerDataInstallation storyPlayerData_{static_cast<StoryPlayerData&>(*this)};
};

/// The name of a remote event type ("ERROR_FAILED_UPDATE_STORY_PANEL"); its number when unnamed.
std::string LogTypeText(LogType type);

/// The value of a query parameter of a URL, percent-decoded; nullopt when the text is not a URL
/// with that parameter.
std::optional<std::string> UrlQueryParameter(std::string_view url, std::string_view name);

}  // namespace lumen
