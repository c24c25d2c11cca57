// The menus' pop-ups inside a real story scene (its episode loaded from the real lumen-backend):
// the pass bought from the end panel's next episode, a refused or unaffordable purchase that
// leaves the episode closed, the episode reset from the scene's restart button, and a story tag
// the menu does not know (in the story scene and in the wardrobe).
#include <chrono>

#include <gtest/gtest.h>

#include "gameplay/game_server_requests.h"
#include "gameplay/localization_texts.h"
#include "gameplay/owner_player_data.h"
#include "gameplay/story_scene.h"
#include "gameplay/views/end_panel_view.h"
#include "gameplay/wardrobe_scene.h"
#include "menu_harness.h"
#include "menus/story_scene_panels.h"
#include "platform/debug_log.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene_registry.h"

namespace lumen::menu_test {
namespace {

// Plays a story scene on the menus' harness the way a player would, then reads the outcome off the
// server's record, the save slots, the log and the number of scene builds. The fixture hands the
// scene one shared environment, which a case may change before it opens the story. Cases set up
// the server and the slots first, since the scene works from what it finds there, then open it,
// press buttons and step frames until an answer arrives. A rise in `builds` tells an episode that
// was entered from one that stayed closed.
constexpr const char* kScene = "StoryWithPanels";

// The environment holds plain pointers into the fixture, and the player data reads the harness's
// menu data through a callback. So `h` is declared first and destroyed last, and TearDown unloads
// the scenes while all of it is still alive.
class StoryScenePanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        playerData = std::make_unique<OwnerPlayerData>([this] { return &h.menuData; }, nullptr);
        env = std::make_shared<StorySceneEnvironment>();
        env->playerData = playerData.get();
        env->server = &server;
        env->texts = &texts;
        env->settings = &sceneSettings;
        env->loadingView = &h.loadingView;
        env->makeLoader = h.env->makeLoader;
        env->makePanels = MakeStoryScenePanels;
        // The first Open makes the count 1; a reload for another episode makes it 2.
        env->onBuilt = [this](StoryScene&) { ++builds; };
        RegisterStoryScene(env, kScene);
    }
    void TearDown() override {
        // Scenes go before their registration and before the fixture's members, which they still
        // point to.
        h.app.Scenes().UnloadAll();
        UnregisterScene(kScene);
    }

    /// Frames (and the server's and loader's answers) until `done` holds; false after 20 s.
    bool Until(const std::function<bool()>& done) {
        // The limit is real time, not engine time, because the server and the loader answer at
        // their own pace. `done` is asked before the limit, so a condition that already holds
        // costs no frame.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            h.Step(0.05);
            h.app.GetEngine().Queue().WaitAndRun(5);
        }
        return true;
    }
    /// The story's episode loaded (the loading screen gone) and its first fade over.
    StoryScene& Open(const std::string& tag) {
        h.app.LoadScene(kScene, {{"story", tag}});
        StoryScene* story = Story();
        EXPECT_NE(story, nullptr);
        h.Step();  // the scene starts: the loading screen shows while the episode loads
        EXPECT_TRUE(h.loadingView.shown);
        EXPECT_TRUE(Until([&] { return !h.loadingView.shown; })) << "the episode of " << tag << " did not load";
        // Asked separately, because the wait above only saw the loading screen go.
        EXPECT_FALSE(story->gameBuilder->failed());
        // 2.5 s in steps of 0.05 s, so about 50 frames.
        h.StepSeconds(2.5, 0.05);
        return *story;
    }
    // Looks the scene up afresh and gives null when no scene is active or the active one is not a
    // story. A reload builds a new StoryScene, so the cases read nothing more through the
    // reference from Open once `builds` has risen.
    StoryScene* Story() {
        Scene* scene = h.app.ActiveScene();
        return scene ? scene->Find<StoryScene>() : nullptr;
    }
    /// An element of the scene's pop-up layer, by path.
    template <class T = Element>
    T* Panel(StoryScene& story, const std::string& path) {
        // A scene built without a panels factory has no pop-up layer, so the path is not even
        // tried.
        return story.panelLayer ? story.panelLayer->FindAs<T>(path) : nullptr;
    }
    // A missing element counts as not shown, so a false here does not tell a hidden panel from an
    // absent one.
    static bool Shown(Element* element) { return element && element->Visible(); }
    /// The end of the first episode as its end screen comes (the panel shown, the slot moved
    /// on), then the next-episode button pressed.
    void PressNextEpisode(StoryScene& story) {
        story.endPanel->ShowSceneEnd();
        // Moves a slot of S1E1* on to S1E2 before the press; that is the state a refused purchase
        // has to leave behind.
        story.endPanel->GoToNextSave();
        // A failed ASSERT returns only from this helper; the calling test goes on.
        ASSERT_TRUE(MenuHarness::Press(story.endPanelView->nextEpisode));
    }

    MenuHarness h;
    std::unique_ptr<OwnerPlayerData> playerData;
    GameServerRequests server;
    LocalizationTexts texts;
    FixedSceneSettings sceneSettings;
    std::shared_ptr<StorySceneEnvironment> env;
    int builds = 0;
};

TEST_F(StoryScenePanelsTest, ThePassBoughtAtTheEndOfAnEpisodeOpensTheNextOne) {
    h.Grant(400, 0);  // 500 with the new account's 100
    // The grant changes the server alone; the client sees the coins after a fetch.
    h.FetchServer();
    h.SetSnapshots("LIGHTHOUSE", {"S1E1*"});
    StoryScene& story = Open("LIGHTHOUSE");
    EXPECT_FALSE(Shown(Panel(story, "etudePanel")));

    PressNextEpisode(story);
    ASSERT_TRUE(Shown(Panel(story, "etudePanel"))) << "the pass is offered in the story";
    EXPECT_NE(Panel<TextElement>(story, "etudePanel/plate/message")->Text().find("Смотритель маяка"),
              std::string::npos);
    EXPECT_EQ(h.ServerRecord().value("ticketsOnAccount", -1), 3) << "no ticket for a story with a pass";

    ASSERT_TRUE(MenuHarness::Press(Panel<Button>(story, "etudePanel/plate/etudeBuyButton")));
    ASSERT_TRUE(Until([&] { return builds == 2; })) << "the story scene loads again for the next episode";
    const Json record = h.ServerRecord();
    // 500 coins less the pass's 500.
    EXPECT_EQ(record.value("moneyOnAccount", -1), 0);
    EXPECT_EQ(record.value("passKeywords", Json()), Json::array({"LIGHTHOUSE_PASS"}));
    EXPECT_EQ(h.events->Of(LogType::ETUD_BOUGHT).size(), 1u);
    // S1E2 was there from the end panel; S1E2* appears once the episode is entered.
    EXPECT_EQ(h.Snapshots("LIGHTHOUSE"), (std::vector<std::string>{"S1E2", "S1E2*"}));
}

TEST_F(StoryScenePanelsTest, APurchaseThatCannotGoThroughLeavesTheEpisodeClosed) {
    struct Case {
        const char* name;
        int32_t serverCoins;  // on the server
        int32_t shownCoins;   // what the client holds when the button is pressed
        bool sent;
    };
    // In this order: the server's coins only grow.
    for (const Case& c : {Case{"refused by the server (fewer coins than shown)", 0, 500, true},
                          Case{"too few coins", 499, 499, false}}) {
        SCOPED_TRACE(c.name);
        // Grant takes a difference: from a new account's 100 the first case grants -100, and the
        // second then grants 499 from 0.
        h.Grant(c.serverCoins - h.ServerRecord().value("moneyOnAccount", 0), 0);
        h.FetchServer();
        h.SetSnapshots("LIGHTHOUSE", {"S1E1*"});
        const int buildsBefore = builds;
        // Both cases share one harness, so events and builds are compared with their counts before
        // the case.
        const size_t boughtBefore = h.events->Of(LogType::ETUD_BOUGHT).size();
        StoryScene& story = Open("LIGHTHOUSE");
        PressNextEpisode(story);
        // Set after the panel is open, so only the client's figure changes. With 500 shown and 0
        // on the server the client lets the purchase out and the server refuses it; with 499, one
        // short of the price, nothing is sent.
        h.owner->gameServerData.moneyOnAccount = c.shownCoins;
        LogCapture log;
        ASSERT_TRUE(MenuHarness::Press(Panel<Button>(story, "etudePanel/plate/etudeBuyButton")));
        if (c.sent) {
            // The fetch after the refusal brings the server's balance back.
            ASSERT_TRUE(Until([&] { return h.owner->gameServerData.moneyOnAccount == c.serverCoins; }));
            // Time for a wrongly started reload to show in `builds`.
            h.StepSeconds(0.5);
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "the pass LIGHTHOUSE_PASS was not bought"));
        } else {
            h.StepSeconds(0.5);
            EXPECT_TRUE(Shown(Panel(story, "NoCoinsPanel"))) << "the no-money panel of the story scene";
        }
        // The one build more is Open's own.
        EXPECT_EQ(builds, buildsBefore + 1) << "the scene stays";
        // The event marks a purchase that was sent, even when the server refuses it.
        EXPECT_EQ(h.events->Of(LogType::ETUD_BOUGHT).size(), boughtBefore + (c.sent ? 1u : 0u));
        const Json record = h.ServerRecord();
        EXPECT_EQ(record.value("moneyOnAccount", -1), c.serverCoins);
        EXPECT_EQ(record.value("passKeywords", Json()), Json::array());
        EXPECT_EQ(h.Snapshots("LIGHTHOUSE"), (std::vector<std::string>{"S1E2"})) << "the next episode is not entered";
        // The next case rewrites the slot and opens the story again, so this scene must be gone
        // first.
        h.app.Scenes().UnloadAll();
    }
}

TEST_F(StoryScenePanelsTest, TheRestartButtonGoesBackToAnEarlierEpisodeForATicket) {
    h.SetSnapshots("FOXTRAIL", {"S1E1", "S1E2", "S1E2*"});
    StoryScene& story = Open("FOXTRAIL");
    ASSERT_TRUE(story.episodeResetButton->Visible());
    ASSERT_TRUE(MenuHarness::Press(story.episodeResetButton));
    ASSERT_TRUE(Shown(Panel(story, "episodeResetPanel")));
    auto* seasons = Panel<Dropdown>(story, "episodeResetPanel/plate/seasonSelector");
    auto* episodes = Panel<Dropdown>(story, "episodeResetPanel/plate/episodeSelector");
    ASSERT_TRUE(seasons && episodes);
    EXPECT_EQ(seasons->Options(), (std::vector<std::string>{"Сезон 1"}));
    EXPECT_EQ(episodes->Options(), (std::vector<std::string>{"Эпизод 1", "Эпизод 2"}));
    // Values count from 0, so 1 is the second episode.
    EXPECT_EQ(episodes->Value(), 1) << "the episode being played is selected";
    EXPECT_TRUE(Shown(Panel(story, "episodeResetPanel/plate/ticketImage")));
    episodes->SetValue(0);
    Button* confirm = Panel<Button>(story, "episodeResetPanel/plate/restartConfirmButton");

    // Without a ticket: the no-tickets panel of the story scene, and the slot as it was.
    h.owner->gameServerData.ticketsOnAccount = 0;
    ASSERT_TRUE(MenuHarness::Press(confirm));
    h.StepSeconds(0.5);
    EXPECT_TRUE(Shown(Panel(story, "NoTicketsPanel")));
    EXPECT_EQ(h.Snapshots("FOXTRAIL"), (std::vector<std::string>{"S1E1", "S1E2", "S1E2*"}));
    EXPECT_EQ(builds, 1);

    // Only the client's count was set to 0. The fetch brings back the server's 3, and the restart
    // then leaves 2.
    h.FetchServer();
    ASSERT_TRUE(MenuHarness::Press(Panel<Button>(story, "NoTicketsPanel/plate/closeButton")));
    // The selector still stands at the first episode from before the refusal.
    ASSERT_TRUE(MenuHarness::Press(confirm));
    ASSERT_TRUE(Until([&] { return builds == 2; })) << "the story scene loads again for the chosen episode";
    EXPECT_EQ(h.ServerRecord().value("ticketsOnAccount", -1), 2);
    // The snapshots of the second episode are dropped; S1E1 stays as the starting point and S1E1*
    // comes with entering it.
    EXPECT_EQ(h.Snapshots("FOXTRAIL"), (std::vector<std::string>{"S1E1", "S1E1*"}));
}

// Without a ticket at the end of an episode: with the menus' panels the scene shows theirs and
// builds none of its own; without them its own plain pop-up stands in.
TEST_F(StoryScenePanelsTest, TheNoTicketsPopUpIsTheMenusWhenTheyAreGivenElseTheScenesOwn) {
    for (const bool menus : {true, false}) {
        SCOPED_TRACE(menus ? "with the menus' panels" : "without them");
        // Must be set before Open, as the panels are made along with the scene.
        env->makePanels = menus ? ScenePanelsFactory(MakeStoryScenePanels) : nullptr;
        h.SetSnapshots("FOXTRAIL", {"S1E1*"});
        StoryScene& story = Open("FOXTRAIL");
        Element& root = h.app.ActiveScene()->Root();
        if (menus) {
            EXPECT_EQ(story.noTicketPopup, nullptr);
            EXPECT_EQ(story.noMoneyPopup, nullptr);
            // Searched by name as well, since a null pointer alone would not show that no element
            // was built.
            EXPECT_EQ(root.Find("noTicketPanel"), nullptr) << "the scene's own is not built";
            EXPECT_EQ(root.Find("NoMoneyPanel"), nullptr);
        } else {
            ASSERT_NE(story.noTicketPopup, nullptr);
            ASSERT_NE(story.noMoneyPopup, nullptr);
        }
        h.owner->gameServerData.ticketsOnAccount = 0;
        PressNextEpisode(story);
        h.StepSeconds(0.5);
        if (menus) {
            EXPECT_TRUE(Shown(Panel(story, "NoTicketsPanel")));
            EXPECT_NE(Panel<Button>(story, "NoTicketsPanel/plate/closeButton"), nullptr);
        } else {
            // Asked directly, because without the menus' panels there is no layer for Panel to
            // search.
            EXPECT_TRUE(story.noTicketPopup->Shown());
        }
        EXPECT_EQ(h.Snapshots("FOXTRAIL"), (std::vector<std::string>{"S1E2"})) << "the next episode is not entered";
        h.app.Scenes().UnloadAll();
        // Undoes the client's zero tickets before the next round.
        h.FetchServer();
    }
}

TEST_F(StoryScenePanelsTest, WithoutPanelsTheSceneOffersNoRestart) {
    env->makePanels = nullptr;
    h.SetSnapshots("FOXTRAIL", {"S1E1*"});
    StoryScene& story = Open("FOXTRAIL");
    EXPECT_FALSE(story.episodeResetButton->Visible());
    EXPECT_EQ(story.panelLayer, nullptr);
}

TEST_F(StoryScenePanelsTest, AStoryTagTheMenuDoesNotKnowLeadsBackToTheMenu) {
    // Captures from before the load, so an error logged while the scene is being built is caught
    // too. Open is not used here, as it expects an episode to load.
    LogCapture log;
    h.app.LoadScene(kScene, {{"story", "NOSUCH"}});
    h.StepSeconds(1.0);
    StoryScene* story = Story();
    ASSERT_NE(story, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "story scene: \"NOSUCH\" is not a story of menu.json"));
    EXPECT_TRUE(story->fatalErrorView->Shown());
    EXPECT_EQ(story->fatalErrorView->messageText->Text(), "Эта история недоступна.");
    EXPECT_FALSE(story->fatalErrorView->okButton->Visible()) << "trying again would not help";
    EXPECT_FALSE(h.loadingView.shown);
    // The unknown tag must not leave a save slot behind.
    for (const UserSaveData& slot : h.owner->gameClientData.savesIds) EXPECT_NE(slot.storyTAG, "NOSUCH");
    ASSERT_TRUE(MenuHarness::Press(story->fatalErrorView->secondButton));
    h.Step();
    EXPECT_EQ(h.ActiveScene(), "Menu");
}

TEST_F(StoryScenePanelsTest, AWardrobeOfAStoryTheMenuDoesNotKnowGoesBackToTheMenu) {
    auto wardrobe = std::make_shared<WardrobeSceneEnvironment>();
    wardrobe->playerData = playerData.get();
    wardrobe->texts = &texts;
    wardrobe->settings = &sceneSettings;
    wardrobe->loadingView = &h.loadingView;
    wardrobe->makeLoader = h.env->makeLoader;
    // Registered by this test alone, so it also has to unregister it; TearDown only knows kScene.
    RegisterWardrobeScene(wardrobe, "WardrobeOfNothing");
    LogCapture log;
    h.app.LoadScene("WardrobeOfNothing", {{"story", "NOSUCH"}, {"return", "Menu"}});
    h.StepSeconds(0.5);
    EXPECT_EQ(h.ActiveScene(), "Menu");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "wardrobe: \"NOSUCH\" is not a story of menu.json; back to the menu"));
    for (const UserSaveData& slot : h.owner->gameClientData.savesIds) EXPECT_NE(slot.storyTAG, "NOSUCH");
    // Unloaded before the name is unregistered, in the same order as TearDown.
    h.app.Scenes().UnloadAll();
    UnregisterScene("WardrobeOfNothing");
}

}  // namespace
}  // namespace lumen::menu_test
