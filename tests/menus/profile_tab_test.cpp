// The profile tab over the real lumen-backend serving the demo content: the card's figures
// from known records, element states and choices, a purchase charged once with the balance
// checked on the server, the no-money pop-up, the typed name, a reward taken once from the
// achievements list, the special achievements proposed when the tabs change, the saved
// cut-scenes (replayed and deleted), pictures that are missing, and every text in English.
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "account/promo_model.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/coin_fly_animation.h"
#include "gameplay/views/cutscene_view.h"
#include "menu_harness.h"
#include "menus/profile_tab.h"
#include "platform/debug_log.h"
#include "server/record_requests.h"
#include "server/reward_requests.h"
#include "startup/localization_service.h"

namespace lumen::menu_test {
namespace {

namespace fs = std::filesystem;

// Opened in binary mode, so the text keeps its bytes and line ends as they are on disk. A file
// that can't be opened gives an empty string and no exception.
std::string ReadDemo(const std::string& relative) {
    std::ifstream in(fs::path(LUMEN_DEMO_CONTENT_DIR) / "release/lumenhall" / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the harness with a profile tab installed. Opening the menu calls the factory, which hands
// the view model to the menu and keeps a plain pointer to it in `tab`; that pointer is null until
// OpenProfile has run. Tests prepare the owner's records first and open the tab afterwards.
class ProfileTabTest : public ::testing::Test {
protected:
    explicit ProfileTabTest(HarnessOptions options = {}) : h(DemoMenu(), options) {
        // EXPECT and not ASSERT: the fatal form returns from the function, which GoogleTest
        // doesn't allow in a constructor.
        EXPECT_TRUE(promo.UseProfile(ReadDemo("profile/profile.json")));
        // Must be set before h.Open(), because the menu makes only the tabs that have a factory by
        // then. The menu owns the result; `tab` only looks at it.
        h.env->panels.profile = [this](MenuTabContext& context) {
            auto made = std::make_unique<ProfileViewModel>(context);
            tab = made.get();
            return made;
        };
    }

    void OpenProfile() {
        h.Open();
        ASSERT_NE(tab, nullptr);
        // 0 is the id of the profile tab; the menu opens on another one.
        h.menu().mainMenu->SwitchPanel(0);
        h.Step();
    }
    /// Frames, with the answers of the server and the loader run between them, until `done`
    /// holds (false after 20 s without it).
    bool FramesUntil(const std::function<bool()>& done) {
        // The condition has a side effect: each time it isn't met it runs one frame. So the clock
        // moves here, unlike in a plain WaitForServer, and work that needs both answers and
        // frames, such as loading a picture and then showing it, can finish.
        return h.WaitForServer([&] {
            if (done()) return true;
            h.Step();
            return false;
        });
    }
    /// Waits until the request layer has answered and the owner's server data satisfy `done`.
    bool ServerSays(const std::function<bool(const GameServerData&)>& done) {
        // Sends nothing itself and moves no clock: it only watches the owner's copy change as
        // answers come in. Something before it must have started a request.
        return h.WaitForServer([&] { return done(h.owner->gameServerData); });
    }
    // Finds a button by name among those really on screen, so one in a closed section gives null.
    // Lists are rebuilt after a change, which destroys their buttons; look a button up again after
    // that instead of keeping the pointer.
    Button* Find(const std::string& name) {
        std::vector<Element*> stack = {&tab->context.panel};
        while (!stack.empty()) {
            Element* e = stack.back();
            stack.pop_back();
            // Checks visibility through all the parents, as the walk also goes down into hidden
            // ones.
            if (e->Name() == name && e->VisibleInHierarchy()) {
                if (auto* button = dynamic_cast<Button*>(e)) return button;
            }
            for (const auto& child : e->Children()) stack.push_back(child.get());
        }
        return nullptr;
    }
    ProfileElementViewModel& Item(size_t kind, const std::string& path) {
        for (auto& e : tab->elements[kind]) {
            if (e->connectedItem.path == path) return *e;
        }
        // The function has to return a reference, so after recording the failure it falls back to
        // the first element of that kind. The list must therefore not be empty.
        ADD_FAILURE() << "no element " << path;
        return *tab->elements[kind].front();
    }
    /// The game server's copy of the public profile (once the uploads under way answered).
    Json ServerProfile() {
        // An upload still on its way could reach the server after the fetch, and the answer would
        // then hold the old profile.
        h.WaitForServer([] { return !ProfileViewModel::UploadUnderWay(); });
        std::string answer;
        bool done = false;
        auto request = NewRequest<FetchProfilePublic>(true);
        request->OnSuccess([&](const std::string& text) { answer = text; });
        request->OnResolved([&](const std::string&) { done = true; });
        h.WaitForServer([&] { return done; });
        // An answer that isn't valid JSON becomes an empty object, so callers reading with value()
        // get their default and their comparison fails instead of the parser.
        return ParseJson(answer).value_or(Json::object());
    }

    MenuHarness h;
    PromoModel promo;
    ProfileViewModel* tab = nullptr;
};

TEST_F(ProfileTabTest, TheCardShowsTheRecordsAndTheNameStaysPlain) {
    // The card shows only the last three fields, as day, month and year: "03_02_2025" at the end
    // becomes "03.02.2025".
    h.owner->profilePublicData.registrationDate = "14_05_09_03_02_2025";
    h.owner->profilePublicData.username = "<sprite name=\"coins\"> Вера";
    h.SetSnapshots("NIGHTCHIME", {"S1E1", "S1E1*", "S1E2", "S1E2*"});
    h.SetSnapshots("NIGHTCHIME", {"S1E1", "S1E1*", "S1E2", "S1E2*", "S1E3", "S1E3*"}, 1);
    h.SetSnapshots("FOXTRAIL", {"S1E1", "S1E1*", "S1E2"});
    OpenProfile();

    EXPECT_EQ(tab->_registrationDate->Text(), "В игре с: 03.02.2025");
    EXPECT_EQ(tab->_completed->Text(), "Серий пройдено: 5");
    EXPECT_EQ(tab->_entryDays->Text(), "Дней входа: 0");
    // The finished first episode is proposed as the menu opens; the card follows the fetch.
    ASSERT_TRUE(ServerSays([](const GameServerData& s) { return s.HasAchievement(1026); }));
    // Frames are needed as well as the answer: the owner's data already hold the achievement here,
    // while the label follows when the card is refreshed.
    EXPECT_TRUE(FramesUntil([&] { return tab->_achievements->Text() == "Достижения: 1"; }));
    EXPECT_TRUE(tab->NotificationsSign->Visible()) << "its reward waits";
    EXPECT_EQ(tab->previewCards.front()->data.AchievementId, 1026) << "received first in the preview";
    // The name looks like the markup for a picture. The text must stay complete and the layout
    // must hold no sprite, or a player could put pictures into a name.
    EXPECT_EQ(tab->_userName->Text(), "<sprite name=\"coins\"> Вера");
    EXPECT_TRUE(tab->_userName->Layout().sprites.empty()) << "markup in a name is shown as typed";
    EXPECT_FALSE(h.menu().mainMenu->profilePanel.AccountName->Visible()) << "the card shows the name instead";
    EXPECT_EQ(tab->previewCards.size(), 10u);
    h.menu().mainMenu->SwitchPanel(2);
    EXPECT_TRUE(h.menu().mainMenu->profilePanel.AccountName->Visible());
    EXPECT_EQ(h.events->Of(LogType::PROFILE_MAIN_OPENED).size(), 1u);

    // A name of 10,000 characters with control characters: cleaned, stored and uploaded.
    h.menu().mainMenu->SwitchPanel(0);
    ASSERT_TRUE(MenuHarness::Press(tab->_editProfileButton));
    EXPECT_EQ(h.events->Of(LogType::PROFILE_EDIT_OPENED).size(), 1u);
    ASSERT_TRUE(MenuHarness::Press(tab->renameButton));
    EXPECT_EQ(tab->Input->Text(), "<sprite name=\"coins\"> Вера");
    // The escape \x07 ends at the Cyrillic letter because that is no hex digit. A name starting
    // with a Latin a to f would be read as part of the escape.
    tab->Input->SetText("\x07Марта" + std::string(10000, 'a'));
    ASSERT_TRUE(MenuHarness::Press(tab->_inputPopup->root->FindAs<Button>("plate/saveNameButton")));
    // The limit counts characters and not bytes: "Марта" is 5 characters but 10 bytes in UTF-8, so
    // kMaxProfileNameLength - 5 of the letters a are kept. The control character is removed and
    // takes up no place.
    const std::string kept = "Марта" + std::string(kMaxProfileNameLength - 5, 'a');
    EXPECT_EQ(h.owner->profilePublicData.username, kept);
    EXPECT_EQ(tab->_userName->Text(), kept);
    EXPECT_EQ(ServerProfile().value("username", ""), kept) << "the later upload is the one kept";
}

// The steps build on each other: the gold border uses up the whole balance, which the no-money
// case at the end depends on.
TEST_F(ProfileTabTest, ElementsAreChosenBoughtOnceOrExplained) {
    OpenProfile();
    ASSERT_TRUE(MenuHarness::Press(tab->_editProfileButton));
    EXPECT_TRUE(tab->editSection->Visible());
    EXPECT_TRUE(tab->IsEditMode);
    // Entering edit mode twice shows each element once.
    ASSERT_TRUE(MenuHarness::Press(tab->_editProfileButton));
    // The first press leaves edit mode and this one enters it again, so the lists are filled a
    // second time. Their sizes must still equal the catalogue's.
    ASSERT_TRUE(MenuHarness::Press(tab->_editProfileButton));
    EXPECT_EQ(tab->elements[0].size(), promo.userProfileModel.Icons.size());
    EXPECT_EQ(tab->kindGrids[0]->Children().size(), promo.userProfileModel.Icons.size());

    struct Case {
        size_t kind;
        const char* path;
        float alpha;
        bool priceShown;
    };
    // Being locked and showing a price are separate: an element tied to an achievement is dimmed
    // but has no price, because coins can't unlock it.
    const Case cases[] = {
        {0, "icon_moon", 1.0f, false},                                  // free
        {0, "icon_bell", ProfileElementViewModel::LockedAlpha, false},  // its achievement not received
        {0, "icon_cat", ProfileElementViewModel::LockedAlpha, true},    // priced
        {1, "border_gold", ProfileElementViewModel::LockedAlpha, true},
    };
    for (const Case& c : cases) {
        ProfileElementViewModel& e = Item(c.kind, c.path);
        EXPECT_FLOAT_EQ(e.View->GroupAlpha(), c.alpha) << c.path;
        EXPECT_EQ(e.CostTextContainer->Visible(), c.priceShown) << c.path;
    }

    // A locked element says how to unlock it; a free one is chosen and uploaded.
    ASSERT_TRUE(MenuHarness::Press(Item(0, "icon_bell").View));
    EXPECT_TRUE(tab->cosmeticDescription->Shown());
    // The text names the achievement that unlocks the icon by its title.
    EXPECT_EQ(tab->cosmeticDescription->_description->Text(), "Получите достижение «Вместе к башне»");
    tab->cosmeticDescription->CloseView();
    ASSERT_TRUE(MenuHarness::Press(Item(0, "icon_moon").View));
    EXPECT_EQ(h.owner->profilePublicData.SelectedIcon, "icon_moon");
    EXPECT_TRUE(Item(0, "icon_moon").SelectedIcon->Visible());

    // The gold border for all 100 coins: two quick presses of buy charge once.
    tab->SwitchPanels(1);
    ASSERT_TRUE(MenuHarness::Press(Item(1, "border_gold").View));
    EXPECT_TRUE(tab->buyDialog->Shown());
    Button* buy = tab->buyDialog->root->FindAs<Button>("plate/buyButton");
    ASSERT_TRUE(MenuHarness::Press(buy));
    // Calls the purchase itself, past the button, so the guard against a second charge is tested
    // in the method and not only in the button's state.
    tab->Purchase();
    EXPECT_EQ(tab->purchasesSent, 1);
    ASSERT_TRUE(ServerSays([](const GameServerData& s) { return s.HasCosmetic("border_gold"); }));
    // The cosmetic arriving in the server data and the purchase being closed are two events, so
    // both are waited for before the record is compared.
    ASSERT_TRUE(h.WaitForServer([&] { return tab->purchaseUnderWay.empty(); }));
    const Json record = h.ServerRecord();
    // 100 coins less the price of 100 leave 0. The default of -1 makes a missing field fail
    // instead of passing as an empty balance.
    EXPECT_EQ(record.value("moneyOnAccount", -1), 0);
    EXPECT_EQ(record["ownedCosmetics"], Json::array({"border_gold"}));
    EXPECT_EQ(h.owner->profilePublicData.SelectedBorder, "border_gold") << "bought, then chosen";
    EXPECT_FLOAT_EQ(Item(1, "border_gold").View->GroupAlpha(), 1.0f);
    EXPECT_FALSE(Item(1, "border_gold").CostTextContainer->Visible());
    EXPECT_EQ(ServerProfile().value("SelectedBorder", ""), "border_gold");

    // With no coins left the next priced element shows the no-money pop-up.
    tab->SwitchPanels(0);
    h.StepSeconds(0.5);  // the buy dialog fades out
    ASSERT_TRUE(MenuHarness::Press(Item(0, "icon_cat").View));
    EXPECT_TRUE(tab->NoMoneyPanel->Shown());
    EXPECT_FALSE(tab->buyDialog->Shown());
    EXPECT_EQ(tab->purchasesSent, 1);
}

// The achievement is given on the server before the tab is opened, so the tab starts with a reward
// waiting. One reward is then followed through the preview, the list, the server's balance and the
// sign on the tab.
TEST_F(ProfileTabTest, AReceivedAchievementsRewardIsTakenOnceFromTheList) {
    auto proposal = NewRequest<GetAchievement>(5002, true, false);
    bool proposed = false;
    proposal->OnResolved([&](const std::string&) { proposed = true; });
    ASSERT_TRUE(h.WaitForServer([&] { return proposed; }));
    // The request changed the server's record; the owner's copy has to be fetched before the tab
    // is built from it.
    h.FetchServer();
    OpenProfile();
    EXPECT_TRUE(tab->NotificationsSign->Visible()) << "a reward waits";
    EXPECT_EQ(tab->_achievements->Text(), "Достижения: 1");
    // The preview blocks collection: its card describes instead.
    AchivementViewModel& preview = *tab->previewCards.front();
    EXPECT_EQ(preview.data.AchievementId, 5002);
    EXPECT_FALSE(preview._rewardContainer->Visible());
    preview.OnPress();
    EXPECT_TRUE(tab->achievementDescription->Shown());
    EXPECT_EQ(tab->achievementDescription->_title->Text(), "Вместе к башне");
    tab->achievementDescription->CloseView();
    // A received achievement unlocks its element even before its reward is taken.
    EXPECT_TRUE(IsOwned(StateOf(promo.userProfileModel.Icons[1], &h.owner->gameServerData)));

    ASSERT_TRUE(MenuHarness::Press(tab->achievementsLabel));
    ASSERT_TRUE(tab->sectionScreen->Visible());
    ASSERT_FALSE(tab->blocks.empty());
    // The label counts received achievements against the block's total, so " 1/" means one
    // received, whatever the total is.
    EXPECT_NE(tab->blocks[0].Label->Text().find(" 1/"), std::string::npos) << tab->blocks[0].Label->Text();
    Button* card = Find("achievement_5002");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->Find("rewardContainer")->Visible());
    EXPECT_EQ(card->FindAs<TextElement>("rewardContainer/costOfReward")->Text(), "+20");
    ASSERT_TRUE(MenuHarness::Press(card));
    // The result is ignored because either outcome is fine: the button may refuse the press or the
    // model may. What counts is checked below, where the balance grows by 20 once.
    MenuHarness::Press(card);  // a second press while the reward is on its way takes nothing
    EXPECT_FALSE(tab->achievementDescription->Shown());
    ASSERT_TRUE(ServerSays([](const GameServerData& s) { return s.proposedAchievements.empty(); }));
    // Taking the reward rebuilds the list, so `card` must not be used any more. The button is
    // looked up again in each frame and may be missing for a while, hence the null check.
    ASSERT_TRUE(FramesUntil([&] {
        Button* rebuilt = Find("achievement_5002");
        return rebuilt && !rebuilt->Find("rewardContainer")->Visible();
    }));
    EXPECT_EQ(tab->coinFlyAnimation->flightsStarted, 1) << "the reward's coins fly once";
    const Json record = h.ServerRecord();
    // The new account's 100 coins plus the reward of 20. Taken twice, it would be 140.
    EXPECT_EQ(record.value("moneyOnAccount", -1), 100 + 20);
    EXPECT_EQ(record["achievements"], Json::array({5002}));
    h.Step();
    EXPECT_FALSE(tab->NotificationsSign->Visible());

    // Taken: the card describes; a card not received tells its condition (or hides it).
    ASSERT_TRUE(MenuHarness::Press(Find("achievement_5002")));
    EXPECT_TRUE(tab->achievementDescription->_descriptionContainer->Visible());
    ASSERT_TRUE(MenuHarness::Press(Find("achievement_5003")));
    EXPECT_TRUE(tab->achievementDescription->_conditionContainer->Visible());
    EXPECT_EQ(tab->achievementDescription->_conditionDescription->Text(), "Узнать, откуда идёт звон");
    EXPECT_FALSE(tab->achievementDescription->_progress->Visible()) << "no progress shown for -1";
    ASSERT_TRUE(MenuHarness::Press(Find("achievement_5004")));
    EXPECT_EQ(tab->achievementDescription->_conditionDescription->Text(), "Скрытое достижение");
    // The pop-up stays inside the screen, under the pressed card.
    const Rect bubble = tab->achievementDescription->_conditionContainer->WorldBounds();
    const Rect screen = tab->root->WorldBounds();
    EXPECT_GE(bubble.XMin(), screen.XMin() - 1.0f);
    EXPECT_LE(bubble.XMax(), screen.XMax() + 1.0f);
    // The inset is in the screen's own units while WorldBounds gives world units, so it is
    // multiplied by the root's scale before the two are compared.
    const float inset = AchievementDescriptionSystem::_frameInset * tab->root->WorldScale().y;
    // The bubble's top edge lies the inset above the centre of the pressed card, and the rest
    // hangs down from there.
    EXPECT_NEAR(bubble.YMax(), Find("achievement_5004")->WorldBounds().Center().y + inset, 1.0f);

    // Folding a block hides its cards.
    tab->blocks[0].ToggleView();
    EXPECT_FALSE(tab->blocks[0].Container->Visible());
    EXPECT_EQ(tab->blocks[0].FoldButton->Scale().y, 1.0f);
}

TEST_F(ProfileTabTest, SpecialAchievementsAreProposedOnceWhenTheTabsChange) {
    h.SetSnapshots("NIGHTCHIME", {"S1E1", "S1E1*", "S1E2"});  // a first episode finished
    OpenProfile();
    // Opening the menu is enough to propose it; the test waits for the answer before changing
    // tabs, so that the later changes meet an achievement already known.
    ASSERT_TRUE(ServerSays([](const GameServerData& s) { return s.HasAchievement(1026); }));
    // Four more changes, two of them back to the profile, give the check as many chances to send
    // the proposal again; the count below must stay at 1.
    for (int32_t panel : {2, 0, 1, 0}) h.menu().mainMenu->SwitchPanel(panel);
    h.FetchServer();
    EXPECT_EQ(promo.specialAchivements.ProposalsSent(), 1);
    const Json record = h.ServerRecord();
    // A proposed achievement stays in this list until its reward is taken, so the balance is still
    // the 100 coins the account began with.
    EXPECT_EQ(record["proposedAchievements"], Json::array({1026}));
    EXPECT_EQ(record.value("moneyOnAccount", -1), 100) << "proposed only: the reward waits";
    // Its progress as the card shows it.
    for (const auto& category : promo.userProfileModel.UserAchievements) {
        for (const auto& a : category.Achievements) {
            if (a.AchievementId == 1026) {
                EXPECT_EQ(a.ProgressCurrent, 2);
            }
            if (a.AchievementId == 1028) {
                EXPECT_EQ(a.ProgressCurrent, -2);
            }
        }
    }
}

TEST_F(ProfileTabTest, SavedCutscenesAreReplayedAndDeleted) {
    OpenProfile();
    // With nothing saved the container keeps a low height of 45 for the empty text; with
    // cut-scenes to preview it grows to 182.
    EXPECT_EQ(tab->CutsceneContainer->SizeDelta().y, 45.0f);
    EXPECT_TRUE(tab->cutscenesEmptyText->Visible());
    ASSERT_TRUE(MenuHarness::Press(tab->cutscenesLabel));
    EXPECT_TRUE(tab->EmptyText->Visible());
    ASSERT_TRUE(MenuHarness::Press(Find("closeSectionButton")));

    // One group holding two cut-scenes: the tab shows them as two separate cards, while the record
    // keeps them together under the group's name.
    h.owner->profilePublicData.UserCutscenes = {
        {"Ночной звон", {Cutscene{"tower", "zoom_in", "Nightchime"}, Cutscene{"bells", "zoom_out", "Nightchime"}}}};
    // The record was changed directly, which the open tab doesn't notice. Leaving it and coming
    // back builds the previews again.
    h.menu().mainMenu->SwitchPanel(2);
    h.menu().mainMenu->SwitchPanel(0);
    EXPECT_EQ(tab->CutsceneContainer->SizeDelta().y, 182.0f);
    ASSERT_EQ(tab->previewCutscenes.size(), 2u);
    EXPECT_FALSE(tab->previewCutscenes[0]->DeleteButton->Visible()) << "the preview deletes nothing";
    ASSERT_TRUE(FramesUntil([&] { return tab->previewCutscenes[0]->Image->HasPicture(); }));

    // Played with the cut-scene view; a tap ends it.
    ASSERT_TRUE(MenuHarness::Press(tab->previewCutscenes[0]->View));
    // Half a second in, the black layer must be well on its way (alpha above 0.3) with the
    // cut-scene still hidden, so that the sections are never swapped in plain view.
    h.StepSeconds(0.5);
    EXPECT_FALSE(tab->cutsceneView->root->Visible()) << "the screen darkens first";
    EXPECT_GT(tab->blackFadeView->blackFade->GetColor().a, 0.3f);
    ASSERT_TRUE(FramesUntil([&] { return tab->cutsceneView->root->Visible(); }));
    EXPECT_FALSE(tab->mainSection->Visible());
    EXPECT_TRUE(tab->cutsceneView->Cutscene->Visible());
    // The button may be absent or just hidden; both are right, since a replayed cut-scene is saved
    // already.
    EXPECT_FALSE(tab->cutsceneView->SaveButton && tab->cutsceneView->SaveButton->VisibleInHierarchy());
    h.StepSeconds(0.5);
    // Taps until the replay ends, kCountedClicks at most, so a view that ignores taps can't hang
    // the test. Each tap gets its own frame.
    for (int i = 0; i < CutsceneView::kCountedClicks && tab->replaying; ++i) {
        tab->cutsceneView->SkipCutScene();
        h.Step();
    }
    ASSERT_TRUE(FramesUntil([&] { return !tab->replaying; }));
    EXPECT_FALSE(tab->replayLayer->Visible());
    EXPECT_TRUE(tab->mainSection->Visible());

    // Deleted from the list after the confirmation; the server's copy follows.
    ASSERT_TRUE(MenuHarness::Press(tab->cutscenesLabel));
    ASSERT_EQ(tab->listCutscenes.size(), 2u);
    ASSERT_TRUE(MenuHarness::Press(tab->listCutscenes[0]->DeleteButton));
    EXPECT_TRUE(tab->deletionMessage->Shown());
    ASSERT_TRUE(MenuHarness::Press(tab->confirmDelete));
    // The group still has one cut-scene left, so it stays and only its content shrinks from two to
    // one. The record, the list and the previews all change at the confirmation, without a frame
    // between.
    ASSERT_EQ(h.owner->profilePublicData.UserCutscenes.size(), 1u);
    EXPECT_EQ(h.owner->profilePublicData.UserCutscenes[0].Cutscenes.size(), 1u);
    EXPECT_EQ(tab->listCutscenes.size(), 1u);
    EXPECT_EQ(tab->previewCutscenes.size(), 1u);
    // Waits for the upload that the deletion started, then compares what the server stored.
    const Json groups = ServerProfile().value("UserCutscenes", Json::array());
    ASSERT_EQ(groups.size(), 1u) << groups.dump();
    EXPECT_EQ(groups[0]["Cutscenes"].size(), 1u);
}

TEST_F(ProfileTabTest, TheUnlockBubbleStaysBesideItsPointInsideTheScreen) {
    OpenProfile();
    struct Case {
        float anchorX;  // where the pressed point sits across the screen
        float pivotX;   // the side the bubble hangs from
    };
    // Near the left edge the bubble hangs from its left side and grows to the right, near the
    // right edge the other way round, and in the middle it is centred. This keeps it on the screen
    // without moving it off its point.
    const Case cases[] = {{0.05f, 0.0f}, {0.95f, 1.0f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchorX);
        auto& point = tab->root->Add<lumen::Element>("point");
        point.Place({c.anchorX, 0.5f}, {0.0f, 0.0f}, {80.0f, 80.0f});
        point.SetPivot({0.5f, 0.5f});
        tab->cosmeticDescription->ShowMessage(&point, "Купите за монеты");
        ASSERT_TRUE(tab->cosmeticDescription->Shown());
        const Vec2 p = point.WorldBounds().Center();
        const Rect bubble = tab->cosmeticDescription->_root->WorldBounds();
        const Rect screen = tab->cosmeticDescription->_border->WorldBounds();
        // XMin plus width times pivot is the part of the bubble that must meet the point: its left
        // edge for 0, its centre for 0.5, its right edge for 1.
        EXPECT_NEAR(bubble.XMin() + bubble.width * c.pivotX, p.x, 1.0f);
        EXPECT_NEAR(bubble.YMax(), p.y - CosmeticDescriptionSystem::_verticalOffset, 1.0f);
        EXPECT_GE(bubble.XMin(), screen.XMin() - 0.5f);
        EXPECT_LE(bubble.XMax(), screen.XMax() + 0.5f);
        // Closed before its point is destroyed, so each case starts with no bubble shown and a new
        // point.
        tab->cosmeticDescription->CloseView();
        point.Destroy();
    }
    // Started only here, so the count of one warning belongs to the call without a point.
    LogCapture log;
    tab->cosmeticDescription->ShowMessage(nullptr, "Купите за монеты");
    EXPECT_FALSE(tab->cosmeticDescription->Shown()) << "nothing to point at: a diagnostic only";
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(ProfileTabTest, AnUploadThatFailedIsSentAgainAtTheNextVisit) {
    OpenProfile();
    const std::string link = h.backend->BaseUrl();
    // The address has a colon after its scheme too, so the last one is searched for: an address
    // ending in ":8123" gives "8123".
    const std::string port = link.substr(link.rfind(':') + 1);
    h.backend->Stop();
    tab->OnApplyEditName("Away");
    // With the server gone the upload can only fail; the test waits until it has, so that the next
    // visit is what sends the name again.
    ASSERT_TRUE(h.WaitForServer([] { return !ProfileViewModel::UploadUnderWay(); }));
    EXPECT_EQ(h.owner->profilePublicData.username, "Away") << "kept locally";

    // The server back on its address: the next visit of the tab sends the record.
    lumen::testing::BackendOptions options;
    // The port, the database and the content are all given below, so the helper's own arguments
    // and default content are turned off.
    options.ownArguments = false;
    options.defaultContent = false;
    // The new process starts before the old object is released by the assignment, so the port is
    // free only because Stop was called earlier. The same database file keeps the account known to
    // the server.
    h.backend = std::make_unique<lumen::testing::BackendProcess>(
        std::vector<std::string>{"--port", port, "--db", (h.dir.path() / "backend.db").string(), "--content",
                                 LUMEN_DEMO_CONTENT_DIR, "--client-word", lumen::testing::BackendProcess::kClientWord},
        options);
    // The client keeps using the address it was given at the start, so the new process must answer
    // on exactly that one.
    ASSERT_EQ(h.backend->BaseUrl(), link);
    h.menu().mainMenu->SwitchPanel(2);
    h.menu().mainMenu->SwitchPanel(0);
    EXPECT_EQ(ServerProfile().value("username", ""), "Away");
}

TEST_F(ProfileTabTest, AMissingPictureLeavesThePlainPlateAndIsLoggedOnce) {
    LogCapture log;
    // Changed before the tab opens, so the card and the list of elements both ask for the same
    // missing picture.
    promo.userProfileModel.Icons[0].path = "icon_nowhere";
    h.owner->profilePublicData.SelectedIcon = "icon_nowhere";
    OpenProfile();
    ASSERT_TRUE(MenuHarness::Press(tab->_editProfileButton));
    ASSERT_TRUE(FramesUntil([&] { return log.Contains(LogLevel::Warning, "icon_nowhere.png not found"); }));
    h.StepSeconds(0.5);
    EXPECT_FALSE(tab->_userIcon->HasPicture());
    EXPECT_FALSE(Item(0, "icon_nowhere").Image->HasPicture());
    // The other picture may have loaded while the test waited for the warning; only if it hasn't
    // are more frames run. One missing file must not stop the rest.
    EXPECT_TRUE(Item(0, "icon_cat").Image->HasPicture() ||
                FramesUntil([&] { return Item(0, "icon_cat").Image->HasPicture(); }));
    // Each matching line adds 1. Two places show this icon, yet the report must appear once.
    size_t reports = 0;
    for (const LogLine& line : log.Lines())
        reports += line.text.find("icon_nowhere.png not found") != std::string::npos;
    EXPECT_EQ(reports, 1u);
}

TEST_F(ProfileTabTest, EveryTextOfTheTabIsShownInEnglish) {
    LocalizationService::ClearSheets();
    LocalizationService::AddSheet(ReadDemo("menu_loc_sheet.tsv"), "menu");
    LocalizationService::AddSheet(ReadDemo("profile/profile_loc.tsv"), "profile");
    LocalizationService::SetCurrentLanguage("en");
    // A player's name is shown as typed, so a Cyrillic one would fail the check although nothing
    // is left untranslated.
    h.owner->profilePublicData.username = "Vera";
    // The group's name is in Russian here, so the list passes only if it shows this title
    // translated.
    h.owner->profilePublicData.UserCutscenes = {{"Ночной звон", {Cutscene{"tower", "zoom_in", "Nightchime"}}}};
    OpenProfile();
    const std::regex cyrillic("[\xD0\xD1]");
    auto expectEnglish = [&](const char* where) {
        std::vector<const lumen::Element*> stack = {&tab->context.panel};
        while (!stack.empty()) {
            const lumen::Element* e = stack.back();
            stack.pop_back();
            if (!e->Visible()) continue;
            if (auto* text = dynamic_cast<const TextElement*>(e)) {
                EXPECT_FALSE(std::regex_search(text->Text(), cyrillic)) << where << ": " << text->Text();
            }
            for (const auto& child : e->Children()) stack.push_back(child.get());
        }
    };
    expectEnglish("the card and previews");
    for (auto& card : tab->previewCards) {
        card->OnPress();
        expectEnglish("a description");
    }
    ASSERT_TRUE(MenuHarness::Press(tab->achievementsLabel));
    expectEnglish("the achievements");
    ASSERT_TRUE(MenuHarness::Press(Find("closeSectionButton")));
    ASSERT_TRUE(MenuHarness::Press(tab->cutscenesLabel));
    expectEnglish("the cut-scenes");
    // Only opens the confirmation; nothing is deleted until that is pressed.
    tab->listCutscenes[0]->DeletePressed();
    expectEnglish("the deletion");
    ASSERT_TRUE(MenuHarness::Press(Find("closeSectionButton")));
    ASSERT_TRUE(MenuHarness::Press(tab->_editProfileButton));
    for (int32_t kind = 0; kind < 3; ++kind) {
        tab->SwitchPanels(kind);
        expectEnglish("the elements");
        for (auto& e : tab->elements[size_t(kind)]) {
            // Leaves out elements already owned, whose press would choose them, and priced ones,
            // whose press leads to buying. What remains shows its unlock text when pressed.
            if (!e->IsTaken() && e->connectedItem.CoinCost <= 0) {
                e->OnPress();
                expectEnglish("an unlock text");
            }
        }
    }
    // Opened directly, whatever the balance is, so that this dialog, the no-money pop-up and the
    // name input are all on screen for one check.
    tab->ShowBuyDialog(Item(0, "icon_cat"));
    tab->NoMoneyPanel->Appear();
    ASSERT_TRUE(MenuHarness::Press(tab->renameButton));
    expectEnglish("the pop-ups");
    // The sheets and the language are shared by the whole process, so they are put back for the
    // tests that follow.
    LocalizationService::ClearSheets();
    LocalizationService::SetCurrentLanguage("ru");
}

}  // namespace
}  // namespace lumen::menu_test
