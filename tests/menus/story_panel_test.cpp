// The story panel with the real lumen-backend: what play does (the free first episode, a
// ticket for a later one, the no-tickets pop-up, the pass help, the pass and its purchase),
// what the panel shows, likes, the episode reset, the panel reopening after a story, and the
// fetch when the menu opens.
#include <gtest/gtest.h>

#include "menu_harness.h"
#include "menus/menu_afisha_item.h"
#include "menus/placeholder_shop_tab.h"
#include "platform/debug_log.h"

namespace lumen::menu_test {
namespace {

// Plays through the story panel as a user would: a test prepares snapshots, coins and tickets,
// opens a panel by its story tag, presses its buttons and then compares the slot, the active scene
// and the server's record. In the snapshots a plain tag such as S1E2 is an episode reached but not
// entered, S1E2* one that was entered and S1E2! one that has ended. The account starts with 100
// coins and 3 tickets, and the expected balances follow from that. Where nothing may start, the
// test steps past the loading time before it looks at the scene.
class StoryPanelTest : public ::testing::Test {
protected:
    /// A first episode finished in another story: stories with a pass open.
    void FinishAFirstEpisode() { h.SetSnapshots("FOXTRAIL", {"S1E1", "S1E2"}); }
    // Opens the menu on the first call and reuses it afterwards. A story with a pass needs
    // FinishAFirstEpisode() first, as its locked card shows an explanation in place of the panel.
    // The checks use EXPECT because an ASSERT cannot return from a function that returns a value.
    StoryPanel& OpenPanel(const std::string& tag) {
        if (!opened_) {
            h.Open();
            opened_ = true;
        }
        for (MenuAfishaItem* card : h.menu().largeCards) {
            if (card->StoryTag == tag) card->OnPress();
        }
        StoryPanel* panel = h.menu().PanelOf(tag);
        EXPECT_TRUE(panel && panel->Shown());
        return *panel;
    }
    /// Past the 0.5 s of the loading screen: the scene asked for is open.
    bool SceneLoaded(const std::string& name) {
        return h.StepUntil([&] { return h.ActiveScene() == name; }, 2.0, 0.05);
    }
    // The default of -1 keeps a record without the field from passing for an account with 0
    // tickets.
    int32_t ServerTickets() { return h.ServerRecord().value("ticketsOnAccount", -1); }

    MenuHarness h;
    // A test that calls h.Open() itself sets this to true, or OpenPanel() would open the menu a
    // second time. Setting it back to false asks for a new opening.
    bool opened_ = false;
};

TEST_F(StoryPanelTest, TheFirstEpisodeIsFreeAndALaterOneCostsATicketOnTheServer) {
    StoryPanel& panel = OpenPanel("NIGHTCHIME");
    EXPECT_EQ(panel.playLabel->Text(), "Играть");
    EXPECT_FALSE(panel.restartButton->Interactable()) << "nothing to restart before the first episode";
    EXPECT_EQ(panel.episodeDescription->Text(), h.menuData.StoryData[0].storyDescription);
    ASSERT_TRUE(MenuHarness::Press(panel.playButton));
    // Entering an episode appends its tag with a star.
    EXPECT_EQ(h.Snapshots("NIGHTCHIME"), (std::vector<std::string>{"S1E1", "S1E1*"}));
    EXPECT_TRUE(h.loadingView.shown);
    EXPECT_EQ(h.loadingView.m_provider, &panel);
    ASSERT_TRUE(SceneLoaded("Nightchime"));
    EXPECT_NE(h.app.ActiveScene()->Root().Find("story:NIGHTCHIME"), nullptr);
    EXPECT_EQ(ServerTickets(), 3);

    // Back from the episode, which the end panel moved on to S1E2.
    h.SetSnapshots("NIGHTCHIME", {"S1E1", "S1E2"});
    // The menu picks the panel to reopen by this name, so it has to be set before the menu opens.
    h.owner->lastVisitedScene = "Nightchime";
    h.Open();
    // Looked up again, because the story's scene has replaced the menu that the first panel
    // belonged to.
    StoryPanel* again = h.menu().PanelOf("NIGHTCHIME");
    ASSERT_TRUE(again->Shown()) << "the story just left opens again";
    EXPECT_EQ(again->episodeNumber->Text(), "Серия 2");
    EXPECT_TRUE(again->restartButton->Interactable());
    ASSERT_TRUE(MenuHarness::Press(again->playButton));
    // Calls StartGame() directly, as the button is about to be disabled. A balance of 2 rather
    // than 1 shows that the second call was ignored.
    again->StartGame();  // a second press while the ticket is on its way spends nothing more
    h.Step();
    EXPECT_FALSE(again->playButton->Interactable());
    ASSERT_TRUE(h.WaitForServer([&] { return h.owner->gameServerData.ticketsOnAccount == 2; }));
    // The star on S1E2 comes with the ticket: 3 - 1 = 2 left, and the episode counts as entered.
    EXPECT_EQ(h.Snapshots("NIGHTCHIME"), (std::vector<std::string>{"S1E1", "S1E2", "S1E2*"}));
    ASSERT_TRUE(SceneLoaded("Nightchime"));
    EXPECT_EQ(ServerTickets(), 2);
}

TEST_F(StoryPanelTest, AnEpisodeLeftHalfWayAndAnEndedOneGoOnWithoutATicket) {
    // S1E2* was entered before, so play neither takes a ticket nor adds a snapshot.
    h.SetSnapshots("NIGHTCHIME", {"S1E1", "S1E2", "S1E2*"});
    StoryPanel& panel = OpenPanel("NIGHTCHIME");
    ASSERT_TRUE(MenuHarness::Press(panel.playButton));
    ASSERT_TRUE(SceneLoaded("Nightchime"));
    EXPECT_EQ(h.Snapshots("NIGHTCHIME"), (std::vector<std::string>{"S1E1", "S1E2", "S1E2*"}));
    EXPECT_EQ(ServerTickets(), 3);
}

TEST_F(StoryPanelTest, WithoutTicketsTheNoTicketsPanelShowsTheCountdownAndLeadsToTheShop) {
    // Takes away the 3 tickets of the start, which leaves 0. The fetch tells the client.
    h.Grant(0, -3);
    h.FetchServer();
    h.SetSnapshots("NIGHTCHIME", {"S1E1", "S1E2"});
    StoryPanel& panel = OpenPanel("NIGHTCHIME");
    ASSERT_TRUE(MenuHarness::Press(panel.playButton));
    MenuPopup& noTickets = *h.menu().noTicketsPanel;
    EXPECT_TRUE(noTickets.Shown());
    EXPECT_EQ(h.Snapshots("NIGHTCHIME"), (std::vector<std::string>{"S1E1", "S1E2"})) << "nothing entered";
    // The countdown of the recovery period that began when the menu saw no tickets.
    ASSERT_TRUE(h.StepUntil([&] { return h.menu().noTicketsTimer->Visible(); }, 2.0, 0.05));
    // Compares four characters, so anything from 01:50 to 01:59 passes and the time the test
    // itself takes does not matter.
    EXPECT_EQ(h.menu().noTicketsTimer->Text().substr(0, 4), "01:5");
    ASSERT_TRUE(MenuHarness::Press(noTickets.plate->FindAs<Button>("shopButton")));
    EXPECT_FALSE(panel.Shown());
    EXPECT_TRUE(h.menu().mainMenu->_shopPanel.Panel->Visible());
    EXPECT_FALSE(h.menu().mainMenu->_afishaPanel.Panel->Visible());
    EXPECT_TRUE(dynamic_cast<PlaceholderShopTab*>(h.menu().shopTab.get())->Selected());
    // Gives a wrongly started episode the time to show itself as a change of scene.
    h.StepSeconds(0.5);
    EXPECT_EQ(ServerTickets(), 0);
    EXPECT_EQ(h.ActiveScene(), "Menu");
}

TEST_F(StoryPanelTest, AStoryWithAPassIsLockedUntilAFirstEpisodeIsFinishedThenShowsItsHelpOnce) {
    h.Open();
    opened_ = true;
    MenuAfishaItem* card = h.menu().largeCards[2];
    ASSERT_EQ(card->StoryTag, "LIGHTHOUSE");
    EXPECT_TRUE(card->etude_lock_panel->Visible());
    card->OnPress();
    EXPECT_TRUE(h.menu().etudeLockInfoPanel->Shown()) << "the lock is explained";
    EXPECT_FALSE(h.menu().PanelOf("LIGHTHOUSE")->Shown());

    // S1E2 in the list is what counts as having finished S1E1, and it may be in another story than
    // the locked one.
    h.SetSnapshots("FOXTRAIL", {"S1E1", "S1E2"});  // a first episode finished somewhere
    // The card takes its lock from the save data as frames run, so one frame is needed before the
    // check.
    h.Step();
    EXPECT_FALSE(card->etude_lock_panel->Visible());
    StoryPanel& panel = OpenPanel("LIGHTHOUSE");
    EXPECT_TRUE(panel.etude_info_button->Visible());
    // The first press is used up by the help: it sets the flag and leaves the snapshots alone. The
    // second press below enters the episode.
    ASSERT_TRUE(MenuHarness::Press(panel.playButton));
    EXPECT_TRUE(h.menu().etudeInfoPanel->Shown()) << "the pass help, the first time only";
    EXPECT_EQ(h.settings.GetInt("SEEN_ETUDE_HELP_V3"), 1);
    EXPECT_EQ(h.Snapshots("LIGHTHOUSE"), std::vector<std::string>{"S1E1"}) << "and nothing else";
    // Longer than the 0.5 s of the loading screen, so a scene asked for by mistake would be open
    // by now.
    h.StepSeconds(1.0);
    EXPECT_EQ(h.ActiveScene(), "Menu");
    ASSERT_TRUE(MenuHarness::Press(panel.playButton));
    EXPECT_EQ(h.Snapshots("LIGHTHOUSE"), (std::vector<std::string>{"S1E1", "S1E1*"})) << "the first episode is free";
    ASSERT_TRUE(SceneLoaded("Lighthouse"));
}

TEST_F(StoryPanelTest, TheLockedEpisodeOffersThePassWhichOpensItOnceTheServerSoldIt) {
    FinishAFirstEpisode();
    // Marks the help as seen, or the first press on play would show it in place of the pass offer.
    h.settings.SetInt("SEEN_ETUDE_HELP_V3", 1);
    h.SetSnapshots("LIGHTHOUSE", {"S1E1", "S1E1!"});
    StoryPanel& panel = OpenPanel("LIGHTHOUSE");
    EXPECT_EQ(panel.episodeNumber->Text(), "Серия 2");
    EtudeBuyViewModel& etude = *h.menu().etudeBuy;
    ASSERT_TRUE(MenuHarness::Press(panel.playButton));
    // S1E1! has turned into S1E2 without a star: the slot moves on to the next episode even though
    // it may not be entered yet.
    EXPECT_EQ(h.Snapshots("LIGHTHOUSE"), (std::vector<std::string>{"S1E1", "S1E2"})) << "moved on, not entered";
    EXPECT_TRUE(h.menu().etudeBuyView->etudePanel->Shown());
    EXPECT_NE(h.menu().etudeBuyView->etudePanel->message->Text().find("Смотритель маяка"), std::string::npos);

    // 100 + 399 = 499, one coin below the price of 500. The single coin granted later makes up the
    // difference and leaves a balance of 0.
    h.Grant(399, 0);  // 499 coins: not enough
    h.FetchServer();
    ASSERT_TRUE(MenuHarness::Press(h.menu().etudeBuyView->buyButton));
    EXPECT_TRUE(h.menu().noMoneyPanel->Shown());
    EXPECT_TRUE(h.events->Of(LogType::ETUD_BOUGHT).empty());

    h.Grant(1, 0);
    h.FetchServer();
    ASSERT_TRUE(MenuHarness::Press(h.menu().etudeBuyView->buyButton));
    // The request is still on its way here; the pass counts as owned after the server has
    // answered.
    EXPECT_TRUE(etude.purchasePending);
    ASSERT_TRUE(h.WaitForServer([&] { return !etude.purchasePending; }));
    EXPECT_EQ(h.owner->gameServerData.passKeywords, std::vector<std::string>{"LIGHTHOUSE_PASS"});
    // The purchase itself enters the episode and loads its scene, with no second press on play.
    EXPECT_EQ(h.Snapshots("LIGHTHOUSE"), (std::vector<std::string>{"S1E1", "S1E2", "S1E2*"}));
    ASSERT_TRUE(SceneLoaded("Lighthouse"));
    const Json record = h.ServerRecord();
    EXPECT_EQ(record.value("moneyOnAccount", -1), 0);
    EXPECT_EQ(record.value("passKeywords", Json()), Json::array({"LIGHTHOUSE_PASS"}));
    ASSERT_EQ(h.events->Of(LogType::ETUD_BOUGHT).size(), 1u);
    EXPECT_EQ(h.events->Of(LogType::ETUD_BOUGHT)[0], Json::parse(R"({"etude":"LIGHTHOUSE_PASS","currency":"coins"})"));
    EXPECT_EQ(ServerTickets(), 3) << "a pass owner pays no ticket";
}

TEST_F(StoryPanelTest, WithThePassOwnedPlayStartsAtOnceWhateverTheTickets) {
    FinishAFirstEpisode();
    h.settings.SetInt("SEEN_ETUDE_HELP_V3", 1);
    // Makes 500 coins, the exact price of the pass, and 0 tickets, so a start that asked for a
    // ticket would fail.
    h.Grant(400, -3);
    h.FetchServer();
    h.SetSnapshots("LIGHTHOUSE", {"S1E1", "S1E1!"});
    StoryPanel& panel = OpenPanel("LIGHTHOUSE");
    ASSERT_TRUE(MenuHarness::Press(panel.playButton));
    ASSERT_TRUE(MenuHarness::Press(h.menu().etudeBuyView->buyButton));
    ASSERT_TRUE(h.WaitForServer([&] { return !h.menu().etudeBuy->purchasePending; }));
    ASSERT_TRUE(SceneLoaded("Lighthouse"));

    h.SetSnapshots("LIGHTHOUSE", {"S1E1", "S1E2"});
    // The story's scene has taken the place of the menu, so the next OpenPanel() has to open it
    // again.
    opened_ = false;
    StoryPanel& again = OpenPanel("LIGHTHOUSE");
    ASSERT_TRUE(MenuHarness::Press(again.playButton));
    ASSERT_TRUE(SceneLoaded("Lighthouse"));
    // No star is added on this path, unlike right after the purchase, where S1E2* appears.
    EXPECT_EQ(h.Snapshots("LIGHTHOUSE"), (std::vector<std::string>{"S1E1", "S1E2"}))
        << "a pass owner plays the snapshot as it is";
    EXPECT_EQ(ServerTickets(), 0);
}

TEST_F(StoryPanelTest, APassTheServerRefusedLeavesTheEpisodeLocked) {
    FinishAFirstEpisode();
    h.settings.SetInt("SEEN_ETUDE_HELP_V3", 1);
    h.Grant(400, 0);
    h.FetchServer();
    h.SetSnapshots("LIGHTHOUSE", {"S1E1", "S1E1!"});
    StoryPanel& panel = OpenPanel("LIGHTHOUSE");
    ASSERT_TRUE(MenuHarness::Press(panel.playButton));
    // The coins go before the purchase reaches the server.
    h.Grant(-500, 0);
    LogCapture log;
    ASSERT_TRUE(MenuHarness::Press(h.menu().etudeBuyView->buyButton));
    // The pending flag drops on a refusal too, so the test must look at the snapshots and the log
    // to tell the two apart.
    ASSERT_TRUE(h.WaitForServer([&] { return !h.menu().etudeBuy->purchasePending; }));
    h.StepSeconds(1.0);
    EXPECT_EQ(h.ActiveScene(), "Menu");
    // The slot has moved on to S1E2 but has no star, so the episode was not entered.
    EXPECT_EQ(h.Snapshots("LIGHTHOUSE"), (std::vector<std::string>{"S1E1", "S1E2"}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "the pass LIGHTHOUSE_PASS was not bought"));
}

TEST_F(StoryPanelTest, ThePlayButtonSaysWhenTheStoryIsCompleteOrTheNextEpisodeIsComingSoon) {
    FinishAFirstEpisode();
    struct Case {
        const char* tag;
        std::vector<std::string> snapshots;
        const char* caption;
        // A plain pointer, which for the first case points into h.menuData, so that data must stay
        // unchanged while the cases run.
        const char* number;
        bool usable;
    };
    // Nightchime's last episode, whichever it is.
    const StoryEpisodeData& last = h.menuData.StoryData[0].StoryEpisodes.back();
    // The number shown is that of the episode play would go to. After S1E2! this is the third,
    // although it is not published, while a story that has ended keeps showing its last episode.
    const Case cases[] = {
        {"NIGHTCHIME", {"S1E1", last.episodeTAG + "!"}, "Завершено", last.episodeStats.c_str(), false},  // it ended
        {"LIGHTHOUSE", {"S1E1", "S1E2", "S1E2!"}, "В разработке", "Серия 3", false},  // S1E3 is not published
        {"FOXTRAIL", {"S1E1", "S1E1*"}, "Играть", "Серия 1", true},
    };
    h.Open();
    opened_ = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The snapshots change while the menu is open; pressing the card in OpenPanel() is what
        // brings the panel up to date.
        h.SetSnapshots(c.tag, c.snapshots);
        StoryPanel& panel = OpenPanel(c.tag);
        EXPECT_EQ(panel.playLabel->Text(), c.caption);
        EXPECT_EQ(panel.episodeNumber->Text(), c.number);
        EXPECT_EQ(panel.playButton->Interactable(), c.usable);
        if (!c.usable) {
            // Goes past the disabled button, to show that StartGame() itself refuses as well.
            panel.StartGame();
            EXPECT_EQ(h.Snapshots(c.tag), c.snapshots) << "play does nothing";
        }
        panel.BackButtonPress();
    }
}

TEST_F(StoryPanelTest, LikedStoriesLeadTheSmallListMostRecentFirst) {
    FinishAFirstEpisode();
    h.Open();
    opened_ = true;
    // Reads the order on the screen: it walks the children of the list and finds the card of each
    // by its root element.
    auto order = [&] {
        std::vector<std::string> tags;
        for (const auto& child : h.menu().smallList->Content().Children()) {
            for (MenuAfishaItem* card : h.menu().smallCards) {
                if (card->root == child.get()) tags.push_back(card->StoryTag);
            }
        }
        return tags;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"NIGHTCHIME", "FOXTRAIL", "LIGHTHOUSE"}));
    // Liked in the order the list starts with, so putting the most recent first turns it round
    // exactly.
    for (const char* tag : {"NIGHTCHIME", "FOXTRAIL", "LIGHTHOUSE"}) {
        StoryPanel& panel = OpenPanel(tag);
        ASSERT_TRUE(MenuHarness::Press(panel.LikeButton));
        h.Step();
        EXPECT_TRUE(panel.DislikeButton->Visible());
        EXPECT_FALSE(panel.LikeButton->Visible());
        panel.BackButtonPress();
    }
    h.Step();
    EXPECT_EQ(order(), (std::vector<std::string>{"LIGHTHOUSE", "FOXTRAIL", "NIGHTCHIME"}));
    EXPECT_TRUE(h.menu().smallCards[0]->likedStatus->Visible());
    StoryPanel& fox = OpenPanel("FOXTRAIL");
    ASSERT_TRUE(MenuHarness::Press(fox.DislikeButton));
    h.Step();
    EXPECT_EQ(order().front(), "LIGHTHOUSE");
    // The save data keeps the likes oldest first, the reverse of the list. Removing FOXTRAIL
    // leaves the order of the other two as it was.
    EXPECT_EQ(h.owner->gameClientData.likedStories, (std::vector<std::string>{"NIGHTCHIME", "LIGHTHOUSE"}));
    // Three likes and one dislike: taking a like back is logged under the same type.
    ASSERT_EQ(h.events->Of(LogType::STORY_LIKED).size(), 4u);
}

TEST_F(StoryPanelTest, BackFromAWardrobeOrAStoryOfAnyCaseTheStorysPanelOpensAgain) {
    for (const char* left : {"nightchime_wardrobe", "NIGHTCHIME", "Foxtrail"}) {
        SCOPED_TRACE(left);
        // Has to be set in each round, because opening the menu changes it to "Menu".
        h.owner->lastVisitedScene = left;
        h.Open();
        const std::string expected = std::string(left) == "Foxtrail" ? "FOXTRAIL" : "NIGHTCHIME";
        // Checks every panel, so a second one opened by mistake fails as well.
        for (StoryPanel* panel : h.menu().storyPanels) EXPECT_EQ(panel->Shown(), panel->storyTAG == expected);
        EXPECT_EQ(h.owner->lastVisitedScene, "Menu");
    }
    h.owner->lastVisitedScene = "Nowhere";
    h.SetSnapshots("GONE", {"S1E1", "S1E1*"});  // a story the menu no longer has
    LogCapture log;
    h.Open();
    for (StoryPanel* panel : h.menu().storyPanels) EXPECT_FALSE(panel->Shown());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "menu: no story of the menu goes by the scene left, Nowhere"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "slots of \"GONE\", a story menu.json does not have"));
    // Slots of an unknown story are reported in the log but not deleted.
    EXPECT_EQ(h.Snapshots("GONE").size(), 2u) << "kept";
}

TEST_F(StoryPanelTest, RestartingAnEarlierEpisodeSpendsATicketAndCutsTheSlotBack) {
    h.SetSnapshots("NIGHTCHIME", {"S1E1", "S1E2", "S1E2*"});
    StoryPanel& panel = OpenPanel("NIGHTCHIME");
    ASSERT_TRUE(MenuHarness::Press(panel.restartButton));
    EpisodeResetView& view = *h.menu().episodeResetView;
    EXPECT_TRUE(view.episodeResetPanel->Shown());
    EXPECT_EQ(view.seasonSelector->Options(), std::vector<std::string>{"Сезон 1"});
    EXPECT_EQ(view.episodeSelector->Options(), (std::vector<std::string>{"Эпизод 1", "Эпизод 2"}));
    // The selectors count from 0, so 1 is "Эпизод 2" and the 0 set below is "Эпизод 1".
    EXPECT_EQ(view.episodeSelector->Value(), 1) << "the current episode is selected";
    EXPECT_TRUE(view.ticketImage->Visible());
    view.episodeSelector->SetValue(0);
    ASSERT_TRUE(MenuHarness::Press(view.confirmButton));
    ASSERT_TRUE(h.WaitForServer([&] { return h.owner->gameServerData.ticketsOnAccount == 2; }));
    // S1E2 and S1E2* are gone and S1E1 counts as entered again. The restart costs a ticket even
    // for the first episode, which is free the first time: 3 - 1 = 2.
    EXPECT_EQ(h.Snapshots("NIGHTCHIME"), (std::vector<std::string>{"S1E1", "S1E1*"}));
    ASSERT_TRUE(SceneLoaded("Nightchime"));
    EXPECT_EQ(ServerTickets(), 2);
    ASSERT_EQ(h.events->Of(LogType::EPISODE_RESTART).size(), 1u);
    EXPECT_EQ(h.events->Of(LogType::EPISODE_RESTART)[0]["episodeToReset"], "S1E1");
}

TEST_F(StoryPanelTest, WithoutTicketsARestartShowsTheNoTicketsPanelAndKeepsTheSlot) {
    h.Grant(0, -3);
    h.FetchServer();
    h.SetSnapshots("NIGHTCHIME", {"S1E1", "S1E2", "S1E2*"});
    StoryPanel& panel = OpenPanel("NIGHTCHIME");
    // Opens the restart window directly, without the panel's button.
    panel.ShowRestartMessage(true);
    h.menu().episodeResetView->episodeSelector->SetValue(0);
    ASSERT_TRUE(MenuHarness::Press(h.menu().episodeResetView->confirmButton));
    EXPECT_TRUE(h.menu().noTicketsPanel->Shown());
    h.StepSeconds(1.0);
    // The slot is cut back only when a ticket can be paid, so a refused restart loses no progress.
    EXPECT_EQ(h.Snapshots("NIGHTCHIME"), (std::vector<std::string>{"S1E1", "S1E2", "S1E2*"}));
    EXPECT_EQ(h.ActiveScene(), "Menu");
}

TEST_F(StoryPanelTest, TheMenuFetchesTheServerDataWhenItOpens) {
    // No FetchServer() follows, so the new balances can reach the client only through the fetch
    // made by the opening menu: 100 + 250 = 350 coins and 3 + 4 = 7 tickets.
    h.Grant(250, 4);
    h.Open();
    ASSERT_TRUE(h.WaitForServer([&] { return h.owner->gameServerData.moneyOnAccount == 350; }));
    // The labels need a frame to take over the fetched values.
    h.Step();
    EXPECT_EQ(h.menu().mainMenu->coinsText->Text(), "<sprite name=coins> 350");
    EXPECT_EQ(h.menu().mainMenu->ticketsText->Text(), "<sprite name=tickets> 7");
}

}  // namespace
}  // namespace lumen::menu_test
