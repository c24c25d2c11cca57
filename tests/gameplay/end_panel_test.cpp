// The end of an episode: stat lines and their log, the move to the next save, the ways on,
// and the stats description text.
#include <gtest/gtest.h>

#include "gameplay/end_panel_view_model.h"
#include "gameplay/local_player_data.h"
#include "gameplay/stats_info_view_model.h"
#include "platform/debug_log.h"
#include "server/logs_manager.h"
#include "state/save_manager.h"

namespace lumen {
namespace {

// Runs the end panel's view model and the stats description text against fakes that record each
// call in memory. The fixture hands those fakes to a view model as its dependencies, around one
// save slot of the story "tale". A test fills the slot, makes the view model, calls it and reads
// what the fakes and the slot now hold. The tests of the next episode call GoToNextSave before
// GoToNextEpisode, because the first settles whether there is an episode to go to and the second
// acts on it.
class RecordingTransport : public LogTransport {
public:
    std::vector<std::pair<LogType, std::string>> sent;
    void SendPostRequest(LogType type, const std::string& dataJson) override { sent.emplace_back(type, dataJson); }
};

class PanelRecorder : public IEndPanelView {
public:
    bool shown = false, noNextWindow = false, nextVisible = false;
    std::map<int32_t, std::string> lines;
    std::string coins, tickets;
    void Show() override { shown = true; }
    void SetStatText(int32_t index, const std::string& text) override { lines[index] = text; }
    void SetNextEpisodeVisible(bool visible) override { nextVisible = visible; }
    void ShowNoNextEpisodeWindow() override { noNextWindow = true; }
    void SetCoins(const std::string& text) override { coins = text; }
    void SetTickets(const std::string& text) override { tickets = text; }
};

// Answers every ticket request the way the test says, at once.
class TicketServer : public ISceneServer {
public:
    bool succeed = true;
    int tickets = 0, fetches = 0;
    // Callbacks kept while hold is set, so a test can look at the time between a request and its
    // answer.
    std::vector<RequestCallbacks> held;
    bool hold = false;
    void MakeChoice(int32_t, RequestCallbacks) override {}
    void MakeTicket(RequestCallbacks cb) override {
        ++tickets;
        if (hold) {
            held.push_back(std::move(cb));
            return;
        }
        Answer(cb);
    }
    // Runs success or failure first and onResolved last in both cases, skipping empty callbacks.
    // Without hold this happens inside MakeTicket, so the caller has its answer before MakeTicket
    // returns.
    void Answer(RequestCallbacks& cb) {
        if (succeed) {
            if (cb.onSuccess) cb.onSuccess("");
        } else if (cb.onFail)
            cb.onFail("[SERVER] Not enough Tickets on account");
        if (cb.onResolved) cb.onResolved();
    }
    void FetchGameServer(std::function<void()> onDone) override {
        ++fetches;
        if (onDone) onDone();
    }
};

class CountingPopup : public IScenePopup {
public:
    int appeared = 0;
    void Appear() override { ++appeared; }
};

class CountingEtude : public IEtudeBuyPanel {
public:
    int shown = 0;
    std::function<void()> onSuccess;
    // Keeps the callback instead of running it: the test decides when the panel answers, and may
    // answer more than once.
    void Show(const StoryData&, std::function<void()> success) override {
        ++shown;
        onSuccess = std::move(success);
    }
};

// Sets only the episode, version and variables. The frame and the started and ended flags keep
// SaveFile's defaults unless a test changes them.
SaveFile Save(const std::string& episode, std::vector<std::pair<std::string, int32_t>> vars) {
    SaveFile s;
    s.episodeName = episode;
    s.version = 3;
    for (auto& [n, v] : vars) s.gameVariables.emplace_back(n, v);
    return s;
}

class EndPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        StoryData story;
        story.storyTAG = "tale";
        story.storyPathName = "Tale";
        story.StoryStats = {{"Strength", "Сила", "desc_strength"}, {"Charm", "Обаяние", ""}};
        // The last number says whether an episode can be played: S1E1 and S1E2 can, S1E3 is listed
        // but cannot.
        story.StoryEpisodes = {{"", "", "", "S1E1", 0, 1}, {"", "", "", "S1E2", 0, 1}, {"", "", "", "S1E3", 0, 0}};
        data.menuData.StoryData.push_back(story);
        slot().savesData.clear();
    }

    UserSaveData& slot() { return data.CurrentSlot("tale"); }

    // The dependencies point into the fixture, so a view model must not outlive it. The lambdas
    // read the fixture when called, so a test can change restart after Make.
    EndPanelViewModel Make() {
        EndPanelViewModel::Dependencies d;
        d.endPanelView = &panel;
        d.etudeBuyViewModel = &etude;
        d.noTicketPanel = &noTicket;
        d.playerData = &data;
        d.server = &server;
        d.texts = &texts;
        d.saveManager = &saveManager;
        d.storyTag = "tale";
        d.isRestart = [this] { return restart; };
        d.goToNextEpisode = [this] { ++wentOn; };
        return EndPanelViewModel(std::move(d));
    }

    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    // Must follow transport, since members are built in order of declaration and this one is built
    // from it.
    LogsManager::Installation transportInstalled{transport};
    LocalPlayerData data;
    PanelRecorder panel;
    TicketServer server;
    CountingPopup noTicket;
    CountingEtude etude;
    IdentityTexts texts;
    SaveManager saveManager{&data};
    bool restart = false;
    int wentOn = 0;
};

TEST_F(EndPanelTest, StatLinesCompareWithThePreviousSaveAndAreLogged) {
    // The last save is compared with the one before it: Strength 7 - 5 gives +2, Charm 1 - 4 gives
    // -3.
    slot().savesData = {Save("S1E1", {{"Strength", 5}, {"Charm", 4}}), Save("S1E1", {{"Strength", 7}, {"Charm", 1}})};
    Make().ShowSceneEnd();
    EXPECT_TRUE(panel.shown);
    EXPECT_EQ(panel.lines[0], "<sprite name=Strength> Сила 7(+2)");
    EXPECT_EQ(panel.lines[1], "<sprite name=Charm> Обаяние 1(-3)");
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].first, LogType::EPISODE_END);
    // Compared as a whole string, so the order of keys counts: story, episode, then each stat
    // followed by its change, in the order of StoryStats. Changes are plain numbers here, without
    // the plus sign of the panel.
    EXPECT_EQ(
        transport->sent[0].second,
        R"({"storyTag":"tale","currentEpisode":"S1E1","Strength":7,"Strength_change":2,"Charm":1,"Charm_change":-3})");
}

TEST_F(EndPanelTest, OneSaveFileAndMissingVariablesGiveNoChange) {
    // With no earlier save the change is 0, not +5, and Charm, absent from the variables, reads as
    // 0.
    slot().savesData = {Save("S1E1", {{"Strength", 5}})};
    Make().ShowSceneEnd();
    EXPECT_EQ(panel.lines[0], "<sprite name=Strength> Сила 5(0)");
    EXPECT_EQ(panel.lines[1], "<sprite name=Charm> Обаяние 0(0)");
}

TEST_F(EndPanelTest, NextSaveMovesTheSlotAndStopsFurtherWrites) {
    slot().savesData = {Save("S1E1", {}), Save("S1E1", {{"Strength", 3}})};
    // A frame and a started flag that differ from the expected zeros, so the checks below prove
    // that the move resets them.
    slot().savesData.back().currentFrame = 42;
    slot().savesData.back().hasStartedEpisode = 1;
    auto vm = Make();
    vm.GoToNextSave();
    const SaveFile& current = slot().savesData.back();
    EXPECT_EQ(current.episodeName, "S1E2");
    EXPECT_EQ(current.currentFrame, 0);
    EXPECT_EQ(current.hasStartedEpisode, 0);
    EXPECT_EQ(current.hasEndedEpisode, 0);
    EXPECT_TRUE(saveManager.finishedSaving);
    EXPECT_TRUE(panel.nextVisible);
    EXPECT_FALSE(vm.m_noNextEpsisode);
    const int writes = data.writeCount;
    EXPECT_GE(writes, 1);  // the move itself is stored
    // Once finishedSaving is set this call writes nothing. Otherwise the ended scene could store
    // its old state over the save just moved to S1E2.
    saveManager.UpdateSaveFile();
    EXPECT_EQ(data.writeCount, writes);
    EXPECT_EQ(slot().savesData.back().episodeName, "S1E2");
}

TEST_F(EndPanelTest, NoPlayableNextEpisode) {
    for (const char* episode : {"S1E2" /* next not available */, "S1E3" /* last */, "S9E9" /* unknown */}) {
        SCOPED_TRACE(episode);
        slot().savesData = {Save(episode, {})};
        // Assigning keeps the object's address, which the fixture passes to each view model, while
        // clearing what the last round recorded.
        panel = PanelRecorder{};
        LogCapture log;
        auto vm = Make();
        vm.GoToNextSave();
        EXPECT_TRUE(log.Has(LogLevel::Error, "No next story"));
        EXPECT_TRUE(vm.m_noNextEpsisode);
        EXPECT_FALSE(panel.nextVisible);
        EXPECT_EQ(slot().savesData.back().episodeName, episode);
        // With nowhere to go the save stays on its episode and is marked as ended; after a
        // successful move the flag is 0.
        EXPECT_EQ(slot().savesData.back().hasEndedEpisode, 1);
        vm.GoToNextEpisode();
        EXPECT_TRUE(panel.noNextWindow);
        EXPECT_EQ(server.tickets, 0);
    }
}

TEST_F(EndPanelTest, NextEpisodeSpendsATicketOnceAndEntersTheSave) {
    slot().savesData = {Save("S1E1", {})};
    data.serverData.ticketsOnAccount = 2;
    // Leaves the first request unanswered, so the second press falls while it is pending.
    server.hold = true;
    auto vm = Make();
    vm.GoToNextSave();
    vm.GoToNextEpisode();
    vm.GoToNextEpisode();  // a second press while the ticket is being spent
    ASSERT_EQ(server.tickets, 1);
    server.Answer(server.held[0]);
    EXPECT_EQ(wentOn, 1);
    EXPECT_EQ(server.fetches, 1);
    // GoToNextSave changed the only save in place; entering the episode then added a second one,
    // marked as started.
    ASSERT_EQ(slot().savesData.size(), 2u);
    EXPECT_EQ(slot().savesData.back().episodeName, "S1E2");
    EXPECT_EQ(slot().savesData.back().hasStartedEpisode, 1);
}

TEST_F(EndPanelTest, FailedTicketStaysAndRefetches) {
    slot().savesData = {Save("S1E1", {})};
    // One ticket on the local account lets the request go out, so the refusal comes from the
    // server.
    data.serverData.ticketsOnAccount = 1;
    server.succeed = false;
    LogCapture log;
    auto vm = Make();
    vm.GoToNextSave();
    vm.GoToNextEpisode();
    EXPECT_EQ(wentOn, 0);
    EXPECT_EQ(server.fetches, 1);
    EXPECT_TRUE(log.Has(LogLevel::Error, "[SERVER] Not enough Tickets on account"));
}

TEST_F(EndPanelTest, NoTicketsOpensTheNoTicketPanel) {
    slot().savesData = {Save("S1E1", {})};
    // The local count alone decides here: the popup opens and no request is sent.
    data.serverData.ticketsOnAccount = 0;
    auto vm = Make();
    vm.GoToNextSave();
    vm.GoToNextEpisode();
    EXPECT_EQ(noTicket.appeared, 1);
    EXPECT_EQ(server.tickets, 0);
    EXPECT_EQ(wentOn, 0);
}

TEST_F(EndPanelTest, PassOwnedGoesOnFreeOtherwiseThePurchasePanel) {
    data.menuData.StoryData[0].passKeyword = "tale_pass";
    slot().savesData = {Save("S1E1", {})};
    auto vm = Make();
    vm.GoToNextSave();
    vm.GoToNextEpisode();
    EXPECT_EQ(etude.shown, 1);
    EXPECT_EQ(wentOn, 0);
    {
        // The panel answers after any purchase attempt: refused, the episode stays closed.
        LogCapture log;
        // The callback alone does not open the episode: the view model looks for the keyword in
        // passKeywords again.
        etude.onSuccess();
        EXPECT_EQ(wentOn, 0);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "the pass tale_pass was not bought"));
    }
    data.serverData.passKeywords = {"tale_pass"};
    etude.onSuccess();
    EXPECT_EQ(wentOn, 1);

    // With the pass now owned, a press goes straight on, without the purchase panel or a ticket.
    vm.GoToNextEpisode();
    EXPECT_EQ(wentOn, 2);
    EXPECT_EQ(etude.shown, 1);
    EXPECT_EQ(server.tickets, 0);
}

TEST_F(EndPanelTest, CoinsShowTheFirstCompletionRewardUnlessReplayed) {
    data.serverData.moneyOnAccount = 120;
    data.serverData.ticketsOnAccount = 3;
    auto vm = Make();
    vm.FixedUpdate();
    EXPECT_EQ(panel.coins, "120 (+10)");
    EXPECT_EQ(panel.tickets, "3");
    // The same view model drops the reward on its next update, so isRestart is asked each time and
    // not kept from construction.
    restart = true;
    vm.FixedUpdate();
    EXPECT_EQ(panel.coins, "120");
}

TEST(StatsInfoTest, DescriptionsFromEveryStoryMadeOnce) {
    MenuData menu;
    StoryData a, b;
    a.storyTAG = "a";
    a.StoryStats = {{"Strength", "", "old_key"}, {"Luck", "", ""}};
    b.storyTAG = "b";
    b.StoryStats = {{"Strength", "", "new_key"}};
    menu.StoryData = {a, b};
    const StoryData* story = &menu.StoryData[0];
    IdentityTexts texts;
    StatsInfoViewModel vm([&] { return &menu; }, [&] { return story; }, &texts);
    // Strength is described by both stories and the later one wins, new_key over old_key. Luck
    // gets the error text with its own name.
    const std::string expected = "<sprite name=Strength> new_key\n<sprite name=Luck> ОШИБКА КЛЮЧА: Luck\n";
    EXPECT_EQ(vm.StatsInfo(), expected);
    // Story b has no Luck, so a text made afresh for it would differ.
    story = &menu.StoryData[1];
    EXPECT_EQ(vm.StatsInfo(), expected);  // kept once made
}

TEST(StatsInfoTest, NoStoryGivesNoText) {
    IdentityTexts texts;
    StatsInfoViewModel vm([] { return nullptr; }, [] { return nullptr; }, &texts);
    EXPECT_EQ(vm.StatsInfo(), "");
}

}  // namespace
}  // namespace lumen
