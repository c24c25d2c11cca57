// The menu's small pieces and its screen as a whole: the pop-up fade, the list shadows, the
// episode tags of the reset panel and its selectors, the tab bar, every shown text in English,
// and the menu's answer to bad data.
#include <regex>

#include <gtest/gtest.h>

#include "account/promo_model.h"
#include "menu_harness.h"
#include "menus/lmh_gradient.h"
#include "menus/lmh_panel_view.h"
#include "menus/menu_afisha_item.h"
#include "platform/debug_log.h"
#include "platform/ui/engine.h"
#include "startup/localization_service.h"

namespace lumen::menu_test {
namespace {

// Turns off only the server: `owner` keeps its default of true, so these tests still have player
// data to put snapshots into, but no backend process and no signed-in account.
HarnessOptions Offline() {
    HarnessOptions options;
    options.server = false;
    return options;
}

// The elapsed time of each frame drives the fade. At 0.1 s a frame it moves by a third, so a full
// fade takes 0.3 s. The element and the routines belong to the scene, and the clock comes from the
// engine, so no menu is needed.
TEST(LmhPanelView, FadesInAfterTheFrameAndOutBeforeHiding) {
    HeadlessApp app;
    Scene* scene = app.LoadScene([](Scene&) {}, "popups");
    auto& element = scene->Root().Add<Element>("popup");
    LmhPanelView view(element, scene->Routines(), app.GetEngine().Clock());
    // Building the view already hides the element; the test itself never hides it before the first
    // Appear.
    EXPECT_FALSE(element.Visible());
    view.Appear();
    EXPECT_TRUE(element.Visible());
    EXPECT_EQ(element.GroupAlpha(), 0.0f);
    app.Step(0.1);  // the frame it appeared in ends first
    EXPECT_EQ(element.GroupAlpha(), 0.0f);
    app.Step(0.1);
    EXPECT_NEAR(element.GroupAlpha(), 1.0f / 3.0f, 1e-5);
    // Alpha goes 0, 1/3, 2/3, 1 over the four frames: the first only ends the frame of Appear, the
    // other three do the fading.
    app.Step(0.1);
    app.Step(0.1);
    EXPECT_EQ(element.GroupAlpha(), 1.0f);
    // Asked again while shown: it fades in again from the start.
    view.Appear();
    EXPECT_EQ(element.GroupAlpha(), 0.0f);
    // One frame to end the one it appeared in and three to fade leave one of the five to spare, so
    // Disappear starts from a full alpha of 1.
    app.StepFrames(5, 0.1);
    view.Disappear();
    // No frame is stepped between Disappear and this check. The first third is taken off inside
    // the call itself, using the 0.1 s of the last frame.
    EXPECT_NEAR(element.GroupAlpha(), 1.0f - 1.0f / 3.0f, 1e-5) << "the disappear routine runs at once";
    EXPECT_TRUE(element.Visible());
    EXPECT_FALSE(element.GroupIfAny()->blocksInput) << "taps reach what it uncovers";
    // Two thirds of the alpha are left, which two frames use up. Only then is the element hidden,
    // so it must not vanish while it can still be seen.
    app.StepFrames(3, 0.1);
    EXPECT_FALSE(element.Visible());
    EXPECT_EQ(element.GroupAlpha(), 0.0f);
}

// A shadow's opacity follows the height hidden beyond its edge: 60 units give 0.5, and the 500
// units of the long list give 1, where it stops.
TEST(LmhGradient, ShadowsShowOnlyWhereTheListGoesOn) {
    struct Case {
        float content;  // content height in a 500 high viewport
        float scroll;   // normalized position: 1 at the top
        float offset;   // the content's offset when it is short
        float top, bottom;
    };
    // The cases cover both ways to hide content: a long list scrolled to either end, and a short
    // one pushed out of place. For the fourth row, 560 - 500 = 60 units lie below the viewport, so
    // the bottom shadow is at one half.
    const Case cases[] = {
        {300, 1, 0, 0, 0},      // shorter than the viewport: neither
        {300, 1, 60, 0.5f, 0},  // pushed up 60 past the top: the top one, half
        {1000, 1, 0, 0, 1},     // at the top of a long list: 500 more below
        {560, 1, 0, 0, 0.5f},   // 60 more below
        {1000, 0, 0, 1, 0},     // at the bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.content) + " " + std::to_string(c.scroll));
        auto view = std::make_shared<ScrollView>();
        view->SetSizeDelta({400, 500});
        view->Content().SetSizeDelta({0, c.content});
        // A list that fits in the viewport has no scroll range for a normalized position to
        // divide, so a short one is moved by setting its offset directly.
        if (c.content > 500) {
            view->SetNormalizedPosition({0, c.scroll});
        } else {
            view->SetContentPosition({0, c.offset});
        }
        ImageElement top, bottom;
        LmhGradient topShadow{view.get(), &top};
        LmhGradientBottom bottomShadow{view.get(), &bottom};
        // No engine runs here, so nothing updates the shadows by itself; each is updated by hand
        // after the scroll position is set.
        topShadow.Update();
        bottomShadow.Update();
        EXPECT_NEAR(top.Opacity(), c.top, 1e-4);
        EXPECT_NEAR(bottom.Opacity(), c.bottom, 1e-4);
    }
}

// Spaces around the tag are dropped and leading zeros are allowed, so "S007E0" gives (7, 0).
// Everything else must match exactly: lower case, signs, inner spaces, trailing text and numbers
// too large to hold all give (0, 0) and an error in the log.
TEST(EpisodeResetData, ReadsSeasonAndEpisodeFromATag) {
    using Data = EpisodeResetViewModel::EpisodeResetData;
    EXPECT_EQ(Data("S1E10"), Data(1, 10));
    EXPECT_EQ(Data(" S2E1 "), Data(2, 1));
    EXPECT_EQ(Data("S007E0"), Data(7, 0));
    for (const char* bad :
         {"S1", "E1", "s1e1", "S1E1x", "S99999999999E1", "", "SE1", "S1E", "S+1E1", "S1E-1", "S1E1E1", "S 1E1"}) {
        // A new capture for each tag, so the message found below was logged for this tag and not
        // for an earlier one.
        LogCapture log;
        EXPECT_EQ(Data(bad), Data(0, 0)) << bad;
        EXPECT_TRUE(log.Has(LogLevel::Error,
                            std::string("Invalid episode tag '") + bad + "'. Expected a value such as 'S1E10'."));
    }
}

// A save's episode name is outside input (the player's data come from the server too): a long
// one is no tag, and reading it must not recurse once per character.
TEST(EpisodeResetData, ALongTagIsNoTag) {
    using Data = EpisodeResetViewModel::EpisodeResetData;
    LogCapture log;
    // The million ones form a number too large to hold, which makes the tag invalid.
    EXPECT_EQ(Data("S" + std::string(1'000'000, '1') + "E1"), Data(0, 0));
    // Length alone doesn't spoil a tag: a million zeros before the 2 still make the value 2, so
    // the limit has to be on the number and not on the count of its digits.
    EXPECT_EQ(Data("S1E" + std::string(1'000'000, '0') + "2"), Data(1, 2));
}

// Runs without a server. The selectors hold positions in their lists, not season or episode
// numbers, so the test checks that both `Value` and the resulting `currentEpisode` stay in step.
TEST(EpisodeReset, TheSelectorsListTheSeasonsAndTheEpisodesTheSlotReached) {
    MenuHarness h(DemoMenu(), Offline());
    h.Open();
    EpisodeResetViewModel& reset = *h.menu().episodeReset;
    EpisodeResetView& view = *h.menu().episodeResetView;
    // Some episodes are here twice, as not started and as started ("S1E2" and "S1E2*"). The lists
    // below must name each of them once, which gives three episodes for season 1 and one for
    // season 2.
    h.SetSnapshots("NIGHTCHIME", {"S1E1", "S1E2", "S1E2*", "S1E3", "S2E1", "S2E1*"});
    reset.Show("NIGHTCHIME", "S2E1", "", {});
    EXPECT_EQ(view.seasonSelector->Options(), (std::vector<std::string>{"Сезон 1", "Сезон 2"}));
    // Positions count from 0, so the second season, taken from the tag "S2E1", is at 1.
    EXPECT_EQ(view.seasonSelector->Value(), 1);
    EXPECT_EQ(view.episodeSelector->Options(), std::vector<std::string>{"Эпизод 1"});
    // Changing the season fills the episode list again and goes back to its first entry, so
    // `currentEpisode` becomes (1, 1) without the episode selector being touched.
    view.seasonSelector->SetValue(0);
    EXPECT_EQ(view.episodeSelector->Options(), (std::vector<std::string>{"Эпизод 1", "Эпизод 2", "Эпизод 3"}));
    EXPECT_EQ(view.episodeSelector->Value(), 0);
    EXPECT_EQ(reset.currentEpisode, EpisodeResetViewModel::EpisodeResetData(1, 1));
    // Position 2 is the third entry of season 1, so the episode to restart becomes (1, 3).
    view.episodeSelector->SetValue(2);
    EXPECT_EQ(reset.currentEpisode, EpisodeResetViewModel::EpisodeResetData(1, 3));

    // A tag that is no episode selects nothing, and confirming it changes nothing.
    reset.Show("NIGHTCHIME", "Эпилог", "", [](int32_t, int32_t) { FAIL() << "no restart"; });
    // An index of -1 stands for no selection, and the caption is then empty. Confirming in this
    // state must neither call the callback, which would fail the test, nor remove one of the six
    // snapshots set above.
    EXPECT_EQ(view.seasonIndex, -1);
    EXPECT_EQ(view.seasonSelector->Caption().Text(), "");
    reset.TryRestartEpisode();
    EXPECT_EQ(h.Snapshots("NIGHTCHIME").size(), 6u);

    // The pass owner restarts for free: no ticket picture, no request.
    h.owner->gameServerData.passKeywords = {"PASS"};
    int restarts = 0;
    reset.Show("NIGHTCHIME", "S1E2", "PASS", [&](int32_t season, int32_t episode) {
        EXPECT_EQ(season, 1);
        EXPECT_EQ(episode, 2);
        ++restarts;
    });
    EXPECT_FALSE(view.ticketImage->Visible());
    // The callback has already run when this returns: with a pass there is no ticket to ask the
    // server for, so nothing is waited for and `ticketPending` stays false.
    reset.TryRestartEpisode();
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(reset.ticketPending);
}

// Tab ids are 1 roulette, 2 stories, 3 shop and 4 dating. The profile tab would be 0, but it
// exists only when a test installs a factory for it, which this one doesn't.
TEST(MainMenuTabs, OnlyInstalledTabsShowAndTheSelectedOneIsWider) {
    MenuHarness h(DemoMenu(), Offline());
    h.Open();
    MainMenu& menu = *h.menu().mainMenu;
    EXPECT_EQ(menu._profilePanel.PanelButton, nullptr) << "no profile tab was installed";
    ASSERT_NE(menu._shopPanel.PanelButton, nullptr);
    EXPECT_FALSE(menu.settingsButton->Visible());
    EXPECT_TRUE(menu._afishaPanel.Panel->Visible());
    EXPECT_EQ(menu._afishaPanel.PanelButton->Size().x, 68.0f);
    EXPECT_EQ(menu._roulettePanel.PanelButton->Size().x, 38.73f);
    // The order ends with 2 on purpose of the last check: the stories panel is then the one shown,
    // so seeing it hidden after the unknown id 7 proves that the switch took it away.
    for (int32_t id : {1, 4, 3, 2}) {
        ASSERT_TRUE(MenuHarness::Press(
            h.app.ActiveScene()->Root().FindAs<Button>("tabBar/tabs/tabButton" + std::to_string(id))));
        // Indexed by tab id; place 0 is empty because no profile tab is installed, and the loop
        // below starts at 1.
        MainMenu::MenuPanel* selected[] = {nullptr, &menu._roulettePanel, &menu._afishaPanel, &menu._shopPanel,
                                           &menu._datingPanel};
        for (int32_t other : {1, 2, 3, 4}) {
            const bool on = other == id;
            EXPECT_EQ(selected[other]->Panel->Visible(), on) << id << " " << other;
            EXPECT_EQ(selected[other]->SelectedImage->Visible(), on);
            EXPECT_EQ(selected[other]->PanelButton->Size().x, on ? 68.0f : 38.73f);
        }
    }
    menu.SwitchPanel(7);
    EXPECT_FALSE(menu._afishaPanel.Panel->Visible()) << "an unknown tab selects none";
}

// Language and sheets are static state shared by all tests in the process, so they are set before
// the harness is built and put back at the end, once the inner block has destroyed it.
TEST(MenuTexts, EveryTextOnTheMenusScreensIsShownInEnglish) {
    LocalizationService::ClearSheets();
    LocalizationService::AddSheet(lumen::testing::ReadFile(std::filesystem::path(LUMEN_DEMO_CONTENT_DIR) /
                                                           "release/lumenhall/menu_loc_sheet.tsv"),
                                  "menu");
    LocalizationService::SetCurrentLanguage("en");
    {
        MenuHarness h(DemoMenu(), Offline());
        h.SetSnapshots("FOXTRAIL", {"S1E1", "S1E2"});
        h.Open();
        // In UTF-8 the Cyrillic letters used here begin with the byte D0 or D1, so finding either
        // byte in a text means that some of it was left in Russian.
        const std::regex cyrillic("[\xD0\xD1]");
        auto expectEnglish = [&](const char* where) {
            std::vector<const Element*> stack = {&h.app.ActiveScene()->Root()};
            while (!stack.empty()) {
                const Element* e = stack.back();
                stack.pop_back();
                // Skips the children as well: under a hidden parent nothing is on screen, so those
                // texts are checked only once a step below has opened them.
                if (!e->Visible()) continue;
                if (auto* text = dynamic_cast<const TextElement*>(e)) {
                    // Player's own names (slots) are shown as typed; the demo's are "Default".
                    EXPECT_FALSE(std::regex_search(text->Text(), cyrillic)) << where << ": " << text->Text();
                }
                for (const auto& child : e->Children()) stack.push_back(child.get());
            }
        };
        expectEnglish("stories tab");
        for (int32_t tab : {1, 3, 4}) {
            h.menu().mainMenu->SwitchPanel(tab);
            expectEnglish("a tab");
        }
        h.menu().mainMenu->SwitchPanel(2);
        for (StoryPanel* panel : h.menu().storyPanels) {
            panel->Open();
            expectEnglish(panel->storyTAG.c_str());
            // Everything from here to the delete panel is opened over the same story without
            // closing anything, so that one walk of the tree sees all the pop-ups together.
            panel->ShowRestartMessage(true);
            panel->OpenSlots();
            h.menu().slots->SelectClosedSlot();
            h.menu().etudeBuy->Show(panel->connectedStoryData, {});
            for (MenuPopup* popup :
                 {h.menu().noTicketsPanel.get(), h.menu().noMoneyPanel.get(), h.menu().etudeInfoPanel.get(),
                  h.menu().etudeLockInfoPanel.get(), h.menu().noShopPanel.get()}) {
                popup->Appear();
            }
            h.menu().slotsView->ShowSlotDeletePanel("Default");
            h.StepSeconds(1.2);  // a recovery check: the countdown shows
            expectEnglish("pop-ups");
            // Closes this story's panel, so that the next one is opened from the stories tab
            // again.
            panel->BackButtonPress();
        }
    }
    LocalizationService::ClearSheets();
    LocalizationService::SetCurrentLanguage("ru");
}

TEST(MenuBadData, AMenuWithoutStoriesShowsSoAndNothingBreaks) {
    // Created before the harness, so warnings logged while the menu is built are caught too.
    LogCapture log;
    MenuHarness h(MenuData{}, Offline());
    h.Open();
    // Seventy frames, so that the menu's timed work also runs over the empty lists.
    h.StepSeconds(7.0, 0.1);
    EXPECT_TRUE(h.menu().emptyText->Visible());
    EXPECT_TRUE(h.menu().largeCards.empty());
    EXPECT_TRUE(h.menu().markers->_markers.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "menu: menu.json has no stories to show"));
}

TEST(MenuBadData, AStoryWithoutEpisodesOrWithoutATagIsShownSafely) {
    MenuData menu = DemoMenu();
    menu.StoryData[1].StoryEpisodes.clear();
    StoryData copy = menu.StoryData[0];  // the same tag again
    menu.StoryData.push_back(copy);
    StoryData untagged = menu.StoryData[0];
    untagged.storyTAG = "";
    menu.StoryData.push_back(untagged);
    LogCapture log;
    MenuHarness h(menu, Offline());
    h.Open();
    // Two entries were appended, one with a repeated tag and one without a tag, and three large
    // cards are expected. The story without episodes keeps its card, at index 1, which the press
    // below relies on.
    EXPECT_EQ(h.menu().largeCards.size(), 3u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "menu: the story FOXTRAIL has no episodes"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "without a tag of its own (\"NIGHTCHIME\")"));
    h.menu().largeCards[1]->OnPress();
    StoryPanel& panel = *h.menu().PanelOf("FOXTRAIL");
    ASSERT_TRUE(panel.Shown());
    h.Step();
    EXPECT_FALSE(panel.playButton->Interactable());
    EXPECT_EQ(panel.playLabel->Text(), "В разработке");
    // Called directly because the button can't be pressed; starting must be refused by the method
    // too. The second that follows would let a scene load show itself.
    panel.StartGame();
    h.StepSeconds(1.0);
    EXPECT_EQ(h.ActiveScene(), "Menu");
    EXPECT_FALSE(h.owner->exceptionScreen.shown);
}

// Needs the server, since the clip comes with its content. The setting is read while frames run,
// so each change takes effect only after a Step: -1 stops the music and 1 starts it again.
TEST(MenuMusic, PlaysWhileTheMusicSettingIsOnAndPausesWhenItIsTurnedOff) {
    MenuHarness h;
    h.Open();
    MainMenu& menu = *h.menu().mainMenu;
    ASSERT_TRUE(h.WaitForServer([&] { return menu.menuMusicClip != nullptr; }));
    // Waiting for the server doesn't move the clock, so a frame is needed for the menu to start
    // the clip that has just arrived.
    h.Step();
    AudioOutput& music = h.app.Audio().Music();
    EXPECT_EQ(music.Clip(), menu.menuMusicClip);
    EXPECT_TRUE(music.IsPlaying());
    h.settings.SetInt("musicSetting", -1);
    h.Step();
    EXPECT_FALSE(music.IsPlaying());
    h.settings.SetInt("musicSetting", 1);
    h.Step();
    EXPECT_TRUE(music.IsPlaying());
}

TEST(PromoModel, HoldsTheDemosThreeCataloguesAndKeepsAModelOnABadText) {
    const std::filesystem::path root = std::filesystem::path(LUMEN_DEMO_CONTENT_DIR) / "release/lumenhall";
    auto text = [&](const char* file) { return lumen::testing::ReadFile(root / file); };
    {
        // The block ends the model's life before the last check: `singleton` points to the model
        // while it exists and is null again after its destruction.
        PromoModel promo;
        EXPECT_EQ(PromoModel::singleton, &promo);
        ASSERT_TRUE(promo.UseDailyReward(text("promo/daily_reward.json")));
        ASSERT_TRUE(promo.UseNewComerPromo(text("promo/newcomer.json")));
        ASSERT_TRUE(promo.UseProfile(text("profile/profile.json")));
        ASSERT_EQ(promo.dailyRewardModel.tiers.size(), 4u);
        EXPECT_EQ(promo.dailyRewardModel.tiers[1].reward, 20);
        ASSERT_EQ(promo.newComerPromoModel.days.size(), 7u);
        EXPECT_EQ(promo.newComerPromoModel.days[2].type, "END_STORY");
        EXPECT_EQ(promo.userProfileModel.Icons[2].CoinCost, 50);
        EXPECT_EQ(promo.userProfileModel.UserAchievements[0].Achievements[0].AchievementId, 5001);

        // Valid JSON, but a list where an object is needed. The call returns an error naming the
        // file, and the four tiers read earlier stay as they were.
        const Status bad = promo.UseDailyReward("[1, 2]");
        EXPECT_FALSE(bad);
        EXPECT_EQ(bad.error(), "promo: promo/daily_reward.json is not a JSON object");
        EXPECT_EQ(promo.dailyRewardModel.tiers.size(), 4u);
    }
    EXPECT_EQ(PromoModel::singleton, nullptr);
}

}  // namespace
}  // namespace lumen::menu_test
