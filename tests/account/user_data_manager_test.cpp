// The player-data owner: the snapshot life of a slot, liked stories, quests, the connection
// counter, the blocking screens, the session report, deep links and the owner's lifetime.
#include <gtest/gtest.h>

#include <chrono>

#include "account/client_data_service.h"
#include "account/user_data_manager.h"
#include "account_test_support.h"
#include "platform/debug_log.h"
#include "server/link_manager.h"
#include "server/o_auth.h"
#include "story/story_runtime.h"

namespace lumen {
namespace {

using testing_support::DataFolderTest;

// The owner is given recorders in place of the outside world: fetches are counted, server switches
// and opened addresses are listed, and time moves only when a test changes now_. Each test gets a
// new owner and the data folder of DataFolderTest.
class OwnerTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        now_ = *TimeText::ParseTimeStamp("10_00_00_15_06_2024");
        UserDataManager::Services services;
        services.fetchGameServer = [this] { ++fetches_; };
        services.possibleServerLinks = [] {
            return std::vector<std::string>{"https://primary.example", "https://global.example"};
        };
        services.setLink = [this](const std::string& link) { switchedTo_.push_back(link); };
        services.serverId = [] { return std::string("g1"); };
        services.openUrl = [this](const std::string& url) { opened_.push_back(url); };
        services.supportMail = "help@example.org";
        services.appStorePage = "https://store.example/app";
        owner_ = std::make_unique<UserDataManager>(services);
    }
    // The owner goes first, while the folder and the event log of the base fixture that it writes
    // to are still there.
    void TearDown() override {
        owner_.reset();
        DataFolderTest::TearDown();
    }

    // Lists a slot's snapshots in order as episode names, with a star for a copy that has been
    // entered: S1E1, S1E1* is an untouched snapshot followed by the copy being played.
    std::vector<std::string> Episodes(const std::string& tag) {
        std::vector<std::string> out;
        for (const SaveFile& s : owner_->GetCurrentSaveData(tag).savesData) {
            out.push_back(s.episodeName + (s.hasStartedEpisode ? "*" : ""));
        }
        return out;
    }
    // Saves are written asynchronously, so the read waits for pending writes; without the wait it
    // could return the state before the last change.
    GameClientData FileContent() {
        ClientDataService::WaitForPendingWrites();
        return ClientDataService::LoadSaveData();
    }

    TimeText::TimePoint now_;
    // The pinned function reads now_ at each call, so adding to now_ moves the owner's time at
    // once. The pin is declared after now_ and is therefore destroyed before it.
    TimeText::PinnedClock pinned_{TimeText::Pin([this] { return now_; })};
    int fetches_ = 0;
    std::vector<std::string> switchedTo_;
    std::vector<std::string> opened_;
    std::unique_ptr<UserDataManager> owner_;
};

TEST_F(OwnerTest, SnapshotLifeOfASlot) {
    owner_->InitializeStory("tale");
    EXPECT_EQ(FileContent().savesIds.size(), 1u) << "the new slot is written";
    EXPECT_EQ(Episodes("tale"), (std::vector<std::string>{"S1E1"}));
    EXPECT_FALSE(owner_->CheckSaveWasEntered("tale"));
    EXPECT_EQ(owner_->GetPreviousEpisodeSaveFile("tale"), owner_->GetCurrentEpisodeSaveFile("tale"))
        << "one snapshot: it is also the previous one";

    // Entering adds a started copy at the end and leaves the snapshot as it was, which is what a
    // later restart of the episode goes back to.
    owner_->EnterSave("tale");
    EXPECT_EQ(Episodes("tale"), (std::vector<std::string>{"S1E1", "S1E1*"}));
    EXPECT_TRUE(owner_->CheckSaveWasEntered("tale"));
    Json begin = events_->Last(LogType::EPISODE_BEGIN);
    EXPECT_EQ(begin, Json::parse(R"({"storyTag":"tale","currentEpisode":"S1E1"})"));

    // Play changes the entered copy only.
    SaveFile* playing = owner_->GetCurrentEpisodeSaveFile("tale");
    playing->currentFrame = 40;
    playing->charactersList.push_back(Character{});
    EXPECT_EQ(owner_->GetEpisodeSaveFile("tale", "S1E1")->currentFrame, 0);
    EXPECT_TRUE(owner_->GetEpisodeSaveFile("tale", "S1E1")->charactersList.empty());

    // End of the episode: the copy moves on in place, then the next episode is entered.
    owner_->NextEpisode("tale", "S1E2");
    EXPECT_EQ(Episodes("tale"), (std::vector<std::string>{"S1E1", "S1E2"}));
    // The position in the old episode is dropped, 40 becoming 0, but the character added during
    // play stays, so looks carry over into the next episode.
    EXPECT_EQ(owner_->GetCurrentEpisodeSaveFile("tale")->currentFrame, 0);
    EXPECT_EQ(owner_->GetCurrentEpisodeSaveFile("tale")->charactersList.size(), 1u);
    owner_->EnterSave("tale");
    EXPECT_EQ(Episodes("tale"), (std::vector<std::string>{"S1E1", "S1E2", "S1E2*"}));
    // The slot now ends in S1E2, S1E2*, so the name is S1E2 and not S1E1: previous means the
    // earlier snapshot, not the earlier episode.
    EXPECT_EQ(owner_->GetPreviousEpisodeSaveFile("tale")->episodeName, "S1E2");
    EXPECT_EQ(FileContent().savesIds[0].savesData.size(), 3u);

    // Back to the first episode: everything after its first snapshot goes.
    owner_->SwitchEpisodeInto("tale", 1, 1);
    EXPECT_EQ(Episodes("tale"), (std::vector<std::string>{"S1E1", "S1E1*"}));
    Json restart = events_->Last(LogType::EPISODE_RESTART);
    // currentEpisode names the episode being left, so it has to be read before the entries are
    // removed.
    EXPECT_EQ(restart, Json::parse(R"({"storyTag":"tale","currentEpisode":"S1E2","episodeToReset":"S1E1"})"));
}

TEST_F(OwnerTest, SwitchEpisodeIntoKeepsTheEpisodesFirstSnapshot) {
    UserSaveData& slot = owner_->GetCurrentSaveData("tale");
    slot.savesData.clear();
    for (auto [e, started] : {std::pair{"S1E1", 0}, {"S1E2", 0}, {"S1E2", 1}, {"S2E1", 0}, {"S2E1", 1}}) {
        SaveFile s;
        s.episodeName = e;
        s.hasStartedEpisode = started;
        s.currentFrame = started ? 77 : 0;
        slot.savesData.push_back(s);
    }
    owner_->SwitchEpisodeInto("tale", 2, 1);
    EXPECT_EQ(Episodes("tale"), (std::vector<std::string>{"S1E1", "S1E2", "S1E2*", "S2E1", "S2E1*"}));
    EXPECT_EQ(owner_->GetCurrentEpisodeSaveFile("tale")->currentFrame, 0)
        << "a started copy of the episode's first snapshot, not the one played";

    LogCapture log;
    owner_->SwitchEpisode("tale", "S9E9");
    EXPECT_EQ(Episodes("tale").size(), 5u) << "an episode the slot never reached changes nothing";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "S9E9"));
}

TEST_F(OwnerTest, ForceChangeAndEnteringAnEmptySlot) {
    owner_->InitializeStory("tale");
    // Forcing an episode discards the whole history and leaves a single snapshot already marked as
    // started, with no untouched one before it.
    owner_->ForceChangeSaveData("tale", "S3E2");
    EXPECT_EQ(Episodes("tale"), (std::vector<std::string>{"S3E2*"}));
    EXPECT_EQ(FileContent().savesIds[0].savesData[0].episodeName, "S3E2");

    // An empty slot has nothing to copy, so EnterSave first puts in an S1E1 snapshot and then adds
    // the started copy, as for a new story.
    owner_->GetCurrentSaveData("tale").savesData.clear();
    LogCapture log;
    owner_->EnterSave("tale");
    EXPECT_EQ(Episodes("tale"), (std::vector<std::string>{"S1E1", "S1E1*"}));
}

TEST_F(OwnerTest, SelectedSlotDecidesTheCurrentSlot) {
    owner_->gameClientData.GetStoryMetaInfo("tale").selectedSlot = 2;
    owner_->EnterSave("tale");
    EXPECT_EQ(owner_->GetCurrentSaveData("tale").slotID, 2);
    EXPECT_EQ(owner_->gameClientData.savesIds.size(), 1u);
}

TEST_F(OwnerTest, LikedStoriesKeepOrderAndAlwaysLogAndWrite) {
    owner_->SetStoryLikeState(1, "b");
    owner_->SetStoryLikeState(1, "a");
    // A repeated like neither adds a duplicate nor moves the story, so b stays before a. Unliking
    // a story that is not listed leaves the list alone but still counts as an event: three likes
    // and one unlike give four.
    owner_->SetStoryLikeState(1, "b");
    EXPECT_EQ(owner_->gameClientData.likedStories, (std::vector<std::string>{"b", "a"}));
    owner_->SetStoryLikeState(0, "zzz");
    EXPECT_EQ(owner_->gameClientData.likedStories.size(), 2u);
    EXPECT_EQ(events_->Count(LogType::STORY_LIKED), 4u);
    EXPECT_EQ(events_->Last(LogType::STORY_LIKED), Json::parse(R"({"storyTag":"zzz","state":0})"));
    owner_->SetStoryLikeState(0, "b");
    EXPECT_EQ(FileContent().likedStories, (std::vector<std::string>{"a"}));
}

TEST_F(OwnerTest, QuestsAreWrittenAfterEachChange) {
    owner_->NewComerPromoReceiveCompletion("END_STORY");  // no quests yet: nothing written
    ClientDataService::WaitForPendingWrites();
    EXPECT_FALSE(ClientDataService::HasClientData());

    owner_->NewComerPromoStartNewQuest(1, "END_STORY");
    owner_->NewComerPromoStartNewQuest(2, "END_STORY");
    owner_->NewComerPromoFinishQuest(1);
    owner_->NewComerPromoReceiveCompletion("END_STORY");
    GameClientData file = FileContent();
    ASSERT_EQ(file.NewComerPromoProgress.size(), 2u);
    EXPECT_EQ(file.NewComerPromoProgress[0].collected, 1);
    // Collecting is per quest and is set for quest 1 only, while the END_STORY completion gives
    // progress to quest 2 as well.
    EXPECT_EQ(file.NewComerPromoProgress[0].progress, 1);
    EXPECT_EQ(file.NewComerPromoProgress[1].progress, 1);
    EXPECT_EQ(owner_->NewComerPromoGetQuest(2)->collected, 0);
}

TEST_F(OwnerTest, EveryWriteStampsTheSaveDate) {
    owner_->UpdateGameClient();
    EXPECT_EQ(owner_->gameClientData.lastSaveDate, "10_00_00_15_06_2024");
    EXPECT_EQ(FileContent().lastSaveDate, "10_00_00_15_06_2024");
}

TEST_F(OwnerTest, ConnectionScreenFromTheFourthFailureInARow) {
    struct Step {
        bool fails;
        bool shownAfter;
    };
    // The count behind these steps: 1, 2 and 3 stay hidden, 4 and 5 show, a clear takes it to 0
    // and hides the screen, and the last failure starts again at 1.
    const Step steps[] = {{true, false}, {true, false},  {true, false}, {true, true},
                          {true, true},  {false, false}, {true, false}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        if (steps[i].fails) {
            owner_->AddConnectionProblem("Нет связи с сервером");
        } else {
            owner_->ClearConnectionProblem();
        }
        owner_->Update();
        EXPECT_EQ(owner_->connectionScreen.shown, steps[i].shownAfter) << "step " << i;
    }
    // Three more failures bring the count from 1 to 4. The new text shows that the count runs
    // across different problems and that the latest one is displayed.
    owner_->AddConnectionProblem("Ошибка на стороне сервера");
    owner_->AddConnectionProblem("Ошибка на стороне сервера");
    owner_->AddConnectionProblem("Ошибка на стороне сервера");
    int changes = 0;
    // Subscribed while the screen is still hidden, so the first Update raises one change; the
    // second finds the screen already shown and raises none.
    owner_->connectionScreen.VisibilityChanged.Subscribe([&](bool) { ++changes; });
    owner_->Update();
    owner_->Update();
    EXPECT_TRUE(owner_->connectionScreen.shown);
    EXPECT_EQ(owner_->connectionScreen.text, "Ошибка на стороне сервера");
    EXPECT_EQ(changes, 1);

    owner_->connectionProblem.clear();  // a count without a problem text shows nothing
    owner_->Update();
    EXPECT_FALSE(owner_->connectionScreen.shown);

    owner_->TryReconnect();
    EXPECT_EQ(fetches_, 1);
}

TEST_F(OwnerTest, ExceptionScreenOnceThenTheLocalDataAreGone) {
    owner_->LastUid = 4021;
    owner_->UpdateGameClient();
    ClientDataService::WaitForPendingWrites();
    ASSERT_TRUE(ClientDataService::HasClientData());

    // The screen gives only the account number, the server id and the error name; the exception's
    // own text goes into the event.
    owner_->ShowExceptionScreen(LogType::ERROR_FAILED_UPDATE_STORY_PANEL, "boom\n at Panel.Refresh");
    EXPECT_TRUE(owner_->exceptionScreen.shown);
    EXPECT_EQ(owner_->exceptionScreen.text, "USK: 4021:g1. Error: ERROR_FAILED_UPDATE_STORY_PANEL");
    EXPECT_EQ(events_->Last(LogType::ERROR_FAILED_UPDATE_STORY_PANEL),
              Json::parse(R"({"exception":"boom\n at Panel.Refresh"})"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "game_data"));

    // The file is put back by hand so that a second deletion would be noticed. The second call
    // also logs nothing, hence one event in all.
    ClientDataService::SaveDataNow("{}");
    owner_->ShowExceptionScreen(LogType::ERROR_FAILED_INIT_AFISHA_PANEL, "again");
    EXPECT_EQ(events_->events.size(), 1u);
    EXPECT_TRUE(ClientDataService::HasClientData()) << "deleted once only";

    owner_->ContactSupport();
    owner_->OpenAppLink();
    EXPECT_EQ(opened_, (std::vector<std::string>{"mailto:help@example.org", "https://store.example/app"}));
}

TEST_F(OwnerTest, SupportAndStoreAddressesFromTheConfiguration) {
    AppConfiguration config;
    config.supportMail = "care@example.net";
    config.appStoreUrl = "https://store.example/lumen";
    auto services = UserDataManager::Services::FromConfiguration(config);
    services.openUrl = [this](const std::string& url) { opened_.push_back(url); };
    UserDataManager owner(services);
    owner.ContactSupport();
    owner.OpenAppLink();
    EXPECT_EQ(opened_, (std::vector<std::string>{"mailto:care@example.net", "https://store.example/lumen"}));
}

TEST_F(OwnerTest, UpdateScreenStays) {
    owner_->ShowUpdateScreen();
    owner_->Update();
    EXPECT_TRUE(owner_->updateScreen.shown);
}

TEST_F(OwnerTest, SessionTimeIsReportedOnlyWithAnAccount) {
    owner_->Start();
    // With LastUid not yet set, the pause reports nothing and the return fetches nothing, but
    // these 90 seconds are not lost.
    now_ += std::chrono::seconds(90);
    owner_->OnApplicationPause(true);
    owner_->OnApplicationPause(false);
    EXPECT_TRUE(events_->events.empty());
    EXPECT_EQ(fetches_, 0);

    owner_->LastUid = 12;
    now_ += std::chrono::milliseconds(2500);
    owner_->OnApplicationPause(true);
    ASSERT_EQ(events_->Count(LogType::SESSION_PAUSED), 1u);
    // The unreported 90 seconds stay in the count, and 2.5 more make 92.5: a return without an
    // account does not restart the session.
    EXPECT_DOUBLE_EQ(events_->Last(LogType::SESSION_PAUSED)["session_time"].get<double>(), 92.5);
    // Returning with an account starts a new session, so the 600 seconds in the background are
    // left out and the next report is 30 alone.
    now_ += std::chrono::seconds(600);  // in the background
    owner_->OnApplicationPause(false);
    EXPECT_EQ(fetches_, 1);
    now_ += std::chrono::seconds(30);
    owner_->OnApplicationPause(true);
    EXPECT_DOUBLE_EQ(events_->Last(LogType::SESSION_PAUSED)["session_time"].get<double>(), 30.0);
}

TEST_F(OwnerTest, DeepLinksOnlyMoveBetweenKnownServers) {
    struct Case {
        const char* link;
        const char* switchesTo;  // nullptr: nothing happens
        bool ignoredWithALine;   // a server named that is not ours
    };
    // The decoded link value must equal a known address exactly. A longer host, a trailing slash
    // or capital letters are enough to refuse it with a warning; a link without that parameter, a
    // broken escape or text that is no address is passed over without one.
    const Case cases[] = {
        {"lumen://open?link=https://global.example", "https://global.example", false},
        {"lumen://open?x=1&link=https%3A%2F%2Fprimary.example#frag", "https://primary.example", false},
        {"lumen://open?link=https://evil.example", nullptr, true},
        {"lumen://open?link=https://global.example.evil.example", nullptr, true},
        {"lumen://open?link=https://global.example/", nullptr, true},
        {"lumen://open?link=HTTPS://GLOBAL.EXAMPLE", nullptr, true},
        {"lumen://open?other=https://global.example", nullptr, false},
        {"lumen://open?link=https%3A%2F%2Fglobal.example%zz", nullptr, false},
        {"not a url ?link=https://global.example", nullptr, false},
        {"", nullptr, false},
    };
    for (const Case& c : cases) {
        switchedTo_.clear();
        LogCapture log;
        // The platform's deep-link activation reaches the owner while it lives.
        DeepLinks::Activated().Raise(c.link);
        if (c.switchesTo) {
            EXPECT_EQ(switchedTo_, std::vector<std::string>{c.switchesTo}) << c.link;
        } else {
            EXPECT_TRUE(switchedTo_.empty()) << c.link;
        }
        EXPECT_EQ(log.Contains(LogLevel::Warning, "is not one of our servers; ignored"), c.ignoredWithALine) << c.link;
    }
    // The owner has to give up its subscription when it is destroyed; otherwise the next Raise
    // would call into an object that no longer exists.
    owner_.reset();
    DeepLinks::Activated().Raise("lumen://open?link=https://global.example");
    EXPECT_TRUE(switchedTo_.empty()) << "an owner that is gone hears nothing";
}

TEST_F(OwnerTest, PaidChoicesReachTheStoryEngine) {
    owner_->gameServerData.paidChoicesMade = {3, 8};
    // The owner makes itself known to the story engine while it is being built; the test does
    // nothing to install it.
    ASSERT_EQ(StoryRuntime::PlayerData(), owner_.get());
    EXPECT_TRUE(StoryRuntime::PlayerData()->HasPaidChoice(8));
    EXPECT_FALSE(StoryRuntime::PlayerData()->HasPaidChoice(4));
    EXPECT_FALSE(StoryRuntime::PlayerData()->HasPaidChoice(-1));
}

// This test has no fixture and works on the static owner, so it must end with DestroyOwner; an
// owner left behind would be returned to the next caller of CreateInStartScene.
TEST(OwnerLifetime, TheOwnerInChargeStaysUnlessAFullReloadIsAsked) {
    UserDataManager& first = UserDataManager::CreateInStartScene();
    first.LastUid = 5;
    EXPECT_EQ(UserDataManager::singleton, &first);
    EXPECT_EQ(&UserDataManager::CreateInStartScene(), &first);
    EXPECT_EQ(UserDataManager::singleton->LastUid, 5);

    // The request is used up by one call: CreateInStartScene clears the flag, or each later start
    // scene would replace the owner again. The reference first must not be used after this, as its
    // owner has been replaced.
    UserDataManager::fullReload = true;
    UserDataManager& second = UserDataManager::CreateInStartScene();
    EXPECT_FALSE(UserDataManager::fullReload);
    EXPECT_EQ(UserDataManager::singleton, &second);
    EXPECT_EQ(second.LastUid, -1) << "a new owner, filled afresh by start-up";
    EXPECT_EQ(PlayerDataAccess::Installed(), &second);

    UserDataManager::DestroyOwner();
    EXPECT_EQ(UserDataManager::singleton, nullptr);
    EXPECT_EQ(PlayerDataAccess::Installed(), nullptr);
    EXPECT_EQ(StoryRuntime::PlayerData(), nullptr);
}

TEST(OwnerNames, EventTypeNames) {
    EXPECT_EQ(LogTypeText(LogType::ERROR_FAILED_PRESS_AFISHA_ITEM), "ERROR_FAILED_PRESS_AFISHA_ITEM");
    EXPECT_EQ(LogTypeText(LogType::LOGIN), "LOGIN");
    // A value outside the named ones comes out as its number, so an unknown type still gives a
    // readable text.
    EXPECT_EQ(LogTypeText(static_cast<LogType>(9999)), "9999");
}

}  // namespace
}  // namespace lumen

namespace lumen {
namespace {

// The owner as the game-server client sees it, with the client's own server links.
class OwnerAndServerClient : public testing_support::DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // LinkManager's links are static and outlive the test, so they are kept here and put back
        // in TearDown.
        savedLinks_ = LinkManager::possibleServerLinks;
        savedLink_ = LinkManager::serverLink;
        LinkManager::possibleServerLinks = {"https://primary.example", "https://global.example"};
        LinkManager::serverLink = "https://primary.example";
    }
    void TearDown() override {
        UserDataManager::DestroyOwner();
        LinkManager::possibleServerLinks = savedLinks_;
        LinkManager::serverLink = savedLink_;
        DataFolderTest::TearDown();
    }
    std::vector<std::string> savedLinks_;
    std::string savedLink_;
};

TEST_F(OwnerAndServerClient, RecordsAreReplacedWhole) {
    UserDataManager& owner = UserDataManager::CreateInStartScene();
    // The same object seen through the interface the server client uses. The records below go in
    // through asSeen and are read back through owner, so both must share one storage.
    ServerDataOwner* asSeen = ServerDataOwner::Installed();
    ASSERT_EQ(asSeen, &owner);
    GameServerData server;
    server.moneyOnAccount = 42;
    asSeen->ReplaceGameServerData(server);
    GameClientData client;
    client.syncVersion = 9;
    asSeen->ReplaceGameClientData(client);
    ProfilePublicData pub;
    pub.username = "Игрок";
    asSeen->ReplaceProfilePublicData(pub);
    asSeen->ProfilePrivate().vk_id = "vk1";
    EXPECT_EQ(owner.gameServerData.moneyOnAccount, 42);
    EXPECT_EQ(owner.gameClientData.syncVersion, 9);
    EXPECT_EQ(owner.profilePublicData.username, "Игрок");
    EXPECT_EQ(owner.profilePrivateData.vk_id, "vk1");
    EXPECT_EQ(&asSeen->ClientData(), &owner.gameClientData);
    EXPECT_EQ(PlayerDataAccess::Installed(), &owner) << "the save manager writes the same data";
}

TEST_F(OwnerAndServerClient, AccountSwitchFlagsAFullReload) {
    bool startupFlag = false;
    int startScenes = 0;
    UserDataManager::Services services;
    services.setStartupFullReload = [&] { startupFlag = true; };
    services.loadStartScene = [&] { ++startScenes; };
    UserDataManager::CreateInStartScene(services).LastUid = 7;
    ServerDataOwner::Installed()->SetFullReload();
    // Loading the scene only calls the service; the old owner stays until the next
    // CreateInStartScene sees the flag. LastUid would still be 7 if that call kept it.
    ServerDataOwner::Installed()->LoadStartScene();
    EXPECT_TRUE(UserDataManager::fullReload);
    EXPECT_TRUE(startupFlag);
    EXPECT_EQ(startScenes, 1);
    UserDataManager& next = UserDataManager::CreateInStartScene(services);
    EXPECT_EQ(next.LastUid, -1) << "a fresh owner";
    EXPECT_FALSE(UserDataManager::fullReload);
}

TEST_F(OwnerAndServerClient, DeepLinkToTheOtherServerSwitchesAndForgetsTheLocalData) {
    int startScenes = 0;
    // With setLink left empty the switch goes to LinkManager itself, whose serverLink is checked
    // below.
    UserDataManager::Services services;
    services.loadStartScene = [&] { ++startScenes; };
    UserDataManager& owner = UserDataManager::CreateInStartScene(services);
    owner.UpdateGameClient();
    ClientDataService::WaitForPendingWrites();
    ASSERT_TRUE(ClientDataService::HasClientData());

    owner.HandleDeepLink("lumen://open?link=https%3A%2F%2Fevil.example");
    EXPECT_EQ(LinkManager::serverLink, "https://primary.example");
    EXPECT_EQ(UserDataManager::singleton, &owner);

    // Through the platform's activation: the owner is destroyed inside its own handler.
    DeepLinks::Activated().Raise("lumen://open?link=https%3A%2F%2Fglobal.example");
    // The reference owner is dangling from here on, so the checks go through static state and the
    // local counter only.
    EXPECT_EQ(LinkManager::serverLink, "https://global.example");
    EXPECT_FALSE(ClientDataService::HasClientData());
    EXPECT_EQ(UserDataManager::singleton, nullptr) << "the owner went for good";
    EXPECT_EQ(ServerDataOwner::Installed(), nullptr);
    EXPECT_EQ(startScenes, 1);
}

}  // namespace
}  // namespace lumen
