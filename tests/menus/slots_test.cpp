// The save slots of a story with the real lumen-backend: slot prices 100, 200 and none, a
// purchase with too few coins, selecting, renaming (empty, control characters, too long) and
// resetting a slot in its place.
#include <gtest/gtest.h>

#include "account/client_data_service.h"
#include "menu_harness.h"
#include "platform/debug_log.h"
#include "platform/ui/engine.h"

namespace lumen::menu_test {
namespace {

// Drives the slots window of FOXTRAIL through its buttons and checks each step in the view, in the
// client data, in the logged events and in the server's record. SetUp opens the story's panel and
// from there the slots window, so a test body starts with both open and 100 coins on the account.
// The helpers tap a row, buy and wait for the server's answer, or read back what the client and
// the server now hold. A grant changes the server's record alone, so a fetch has to follow before
// the client can spend it.
class SlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.Open();
        panel = h.menu().PanelOf("FOXTRAIL");
        h.menu().largeCards[1]->OnPress();
        // A fatal failure here makes gtest skip the test body, so no test runs with slots and view
        // still null.
        ASSERT_TRUE(panel->Shown());
        ASSERT_TRUE(MenuHarness::Press(panel->slotsButton));
        slots = h.menu().slots.get();
        view = h.menu().slotsView.get();
    }
    // Gives the ids in the order the save data holds them, so the comparisons check the order as
    // well as which slots exist.
    std::vector<int32_t> SlotIds() {
        std::vector<int32_t> ids;
        for (const UserSaveData& slot : h.owner->gameClientData.savesIds) {
            if (slot.storyTAG == "FOXTRAIL") ids.push_back(slot.slotID);
        }
        return ids;
    }
    // The index is not checked, so it must be below the number of rows the view has built.
    MainMenuSlotView& Row(int i) { return *view->slotViews[size_t(i)]; }
    /// A tap on the first place after the slots.
    void TapNextPlace() { ASSERT_TRUE(MenuHarness::Press(Row(int(slots->m_usdList.size())).bg)); }
    void Buy() {
        ASSERT_TRUE(MenuHarness::Press(view->buyForCoins));
        // The flag drops when the answer is in, whether or not a slot was sold, so callers check
        // the outcome themselves.
        ASSERT_TRUE(h.WaitForServer([&] { return !slots->purchasePending; }));
    }
    // The server counts the bought slots alone: after one purchase the client has slots 0 and 1
    // while this gives 1. A story without an entry counts as 0.
    Json DedicatedSlots() {
        for (const Json& entry : h.ServerRecord().value("storySlotsInfo", Json::array())) {
            if (entry.value("storyTAG", "") == "FOXTRAIL") return entry["slotsCount"];
        }
        return 0;
    }

    MenuHarness h;
    // The three pointers are borrowed from the menu that h opened; the fixture frees none of them.
    StoryPanel* panel = nullptr;
    MainMenuSlotsViewModel* slots = nullptr;
    MainMenuSlotsView* view = nullptr;
};

TEST_F(SlotsTest, TheSecondSlotCosts100TheThird200AndThenNoneIsOffered) {
    EXPECT_TRUE(view->panel->Shown());
    EXPECT_EQ(SlotIds(), std::vector<int32_t>{0});
    EXPECT_TRUE(Row(0).root->Visible());
    EXPECT_EQ(Row(0).nameText->Text(), "Default");
    EXPECT_TRUE(Row(1).lockObject->Visible()) << "the place of the next slot";
    EXPECT_FALSE(Row(2).root->Visible());

    TapNextPlace();
    EXPECT_TRUE(view->buySlotPanel->Shown());
    EXPECT_TRUE(view->buyForCoins->Visible());
    EXPECT_EQ(view->goldCurrencyText->Text(), "Да, для этой истории за 100<sprite name=\"coins\">");
    Buy();
    EXPECT_EQ(SlotIds(), (std::vector<int32_t>{0, 1})) << "bought and made at once";
    EXPECT_EQ(DedicatedSlots(), 1);
    // The 100 coins of the start minus the price of 100.
    EXPECT_EQ(h.ServerRecord().value("moneyOnAccount", -1), 0);
    ASSERT_EQ(h.events->Of(LogType::SLOT_BOUGHT).size(), 1u);
    EXPECT_EQ(h.events->Of(LogType::SLOT_BOUGHT)[0], Json::parse(R"({"storyTag":"FOXTRAIL","currency":"coins"})"));
    EXPECT_EQ(h.events->Of(LogType::SLOT_CREATED)[0], Json::parse(R"({"storyTag":"FOXTRAIL","slot_id":1})"));

    // 200 for the next one, and with no coins the shop is offered and nothing is sent.
    TapNextPlace();
    EXPECT_EQ(view->goldCurrencyText->Text(), "Да, для этой истории за 200<sprite name=\"coins\">");
    // Pressed without Buy(), as there is no answer to wait for: the price is 200 and the account
    // holds 0.
    ASSERT_TRUE(MenuHarness::Press(view->buyForCoins));
    EXPECT_TRUE(h.menu().noMoneyPanel->Shown());
    EXPECT_FALSE(slots->purchasePending);
    EXPECT_EQ(h.events->Of(LogType::SLOT_BOUGHT).size(), 1u);

    h.Grant(250, 0);
    // Without the fetch the client would still count 0 coins and offer the shop again. The buy
    // panel opened for the 200 offer is used again, so no new tap is needed before Buy().
    h.FetchServer();
    Buy();
    EXPECT_EQ(SlotIds(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(DedicatedSlots(), 2);
    // 0 + 250 granted - 200 for the third slot = 50.
    EXPECT_EQ(h.ServerRecord().value("moneyOnAccount", -1), 50);

    TapNextPlace();
    EXPECT_TRUE(view->buySlotPanel->Shown());
    EXPECT_FALSE(view->buyForCoins->Visible()) << "two dedicated slots: no coin purchase";
    // Calls the view model directly, past the hidden button, to show that it starts no purchase by
    // itself either.
    slots->BuyForCoins();
    EXPECT_FALSE(slots->purchasePending);
    EXPECT_EQ(h.ServerRecord().value("moneyOnAccount", -1), 50);
}

TEST_F(SlotsTest, SelectingASlotMakesItTheOneThatPlaysAndIsKeptInTheFile) {
    h.Grant(100, 0);
    h.FetchServer();
    TapNextPlace();
    Buy();
    ASSERT_TRUE(MenuHarness::Press(Row(1).bg));
    EXPECT_EQ(h.owner->gameClientData.GetStoryMetaInfo("FOXTRAIL").selectedSlot, 1);
    EXPECT_EQ(Row(1).bg->GetColor(), Row(1).activeBg);
    EXPECT_EQ(Row(0).bg->GetColor(), Row(0).baseBg);
    EXPECT_EQ(h.events->Of(LogType::SLOT_SELECTED).back(), Json::parse(R"({"storyTag":"FOXTRAIL","selected_slot":1})"));
    // Saves are written in the background, so the file may be read back only once the pending
    // writes are done.
    ClientDataService::WaitForPendingWrites();
    EXPECT_EQ(ClientDataService::LoadSaveData().GetStoryMetaInfo("FOXTRAIL").selectedSlot, 1);

    LogCapture log;
    // A slot id that does not exist leaves the selection at 1 and is reported in the log.
    slots->SelectSlot(7);
    EXPECT_EQ(h.owner->gameClientData.GetStoryMetaInfo("FOXTRAIL").selectedSlot, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "FOXTRAIL has no slot 7"));
}

TEST_F(SlotsTest, RenamingTakesTheTypedNameAndKeepsTheOldOneForAnEmptyText) {
    ASSERT_TRUE(MenuHarness::Press(Row(0).renameButton));
    EXPECT_TRUE(Row(0).renameField->Visible());
    EXPECT_FALSE(Row(0).nameText->Visible());
    EXPECT_EQ(Row(0).renameField->Text(), "Default");
    EXPECT_TRUE(Row(0).renameField->IsFocused());
    // "Default" has seven letters. Seven backspaces, the typed text and Enter make nine inputs,
    // which is why nine frames are stepped below.
    for (int i = 0; i < 7; ++i) h.app.PressKey(Key::Backspace);
    h.app.TypeText("Лисий след");
    h.app.PressKey(Key::Enter);
    h.app.StepFrames(9);  // one key a frame
    EXPECT_EQ(h.Slot("FOXTRAIL").slotName, "Лисий след");
    EXPECT_EQ(Row(0).nameText->Text(), "Лисий след");
    EXPECT_FALSE(Row(0).renameField->Visible());
    EXPECT_EQ(h.events->Of(LogType::SLOT_RENAMED).back(),
              Json::parse(R"({"storyTag":"FOXTRAIL","slot_name_old":"Default","slot_name_new":"Лисий след"})"));

    ASSERT_TRUE(MenuHarness::Press(Row(0).renameButton));
    Row(0).renameField->SetText("");
    h.app.GetEngine().Input().ClearFocus();  // leaving the field ends the renaming too
    EXPECT_EQ(h.Slot("FOXTRAIL").slotName, "Лисий след");
    // Still the one event of the first renaming: an empty text changes nothing and logs no event.
    EXPECT_EQ(h.events->Of(LogType::SLOT_RENAMED).size(), 1u);
    EXPECT_EQ(Row(0).nameText->Text(), "Лисий след");
}

// The cases share slot 0 and run in order, so the second one expects the name that the first one
// left.
TEST_F(SlotsTest, ANameWithControlCharactersOrTenThousandCharactersIsCutToAShowableOne) {
    struct Case {
        std::string typed;
        std::string kept;
    };
    // The first text loses its five control characters, \x01, \n, \t, \x7F and \x1b, and the rest
    // closes up without spaces. The letter after \x7F is Cyrillic; a Latin c there would be read
    // as part of the hex escape.
    const Case cases[] = {
        {"\x01Лиса\n\tв\x7Fснегу\x1b", "Лисавснегу"},
        {"  \t  ", "Лисавснегу"},  // nothing left: the old name stays
        {std::string(10000, 'x'), std::string(MainMenuSlotViewModel::kMaxNameLength, 'x')},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ASSERT_TRUE(MenuHarness::Press(Row(0).renameButton));
        Row(0).renameField->SetText(c.typed);
        // Ends the renaming in the view model, with no key press or change of focus.
        slots->slotsViewModels[0]->StopRenaming();
        EXPECT_EQ(h.Slot("FOXTRAIL").slotName, c.kept);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "slots: the new name of slot 0"));
    }
    EXPECT_EQ(SlotIds(), std::vector<int32_t>{0});
}

TEST_F(SlotsTest, ResettingASlotKeepsItsPlaceAndStartsItAgainFromTheFirstEpisode) {
    h.Grant(100, 0);
    h.FetchServer();
    TapNextPlace();
    Buy();
    h.SetSnapshots("FOXTRAIL", {"S1E1", "S1E2", "S1E2*"}, 1);
    h.Slot("FOXTRAIL", 1).slotName = "Вторая";
    // The snapshots and the name were changed behind the view model's back, so it is set up again
    // to show them.
    slots->Init(slots->connectedStoryData);
    EXPECT_EQ(Row(1).episodeData->Text(), "Серия 2");
    ASSERT_TRUE(MenuHarness::Press(Row(1).deleteButton));
    EXPECT_TRUE(view->slotDeletePanel->Shown());
    EXPECT_NE(view->slotDeletePanel->message->Text().find("\"Вторая\""), std::string::npos);
    ASSERT_TRUE(MenuHarness::Press(view->deleteConfirmButton));
    EXPECT_EQ(SlotIds(), (std::vector<int32_t>{0, 1}));
    const UserSaveData& slot = h.Slot("FOXTRAIL", 1);
    EXPECT_EQ(slot.slotName, "Default");
    EXPECT_EQ(slot.slotLastActiveDate, TimeText::Today());
    // S1E1* marks the first episode as entered, so the slot is ready to play from its start, with
    // nothing left of S1E2.
    EXPECT_EQ(h.Snapshots("FOXTRAIL", 1), (std::vector<std::string>{"S1E1", "S1E1*"}));
    EXPECT_EQ(Row(1).nameText->Text(), "Default");
    EXPECT_EQ(Row(1).episodeData->Text(), "Серия 1");
    // Slot 1 is the selected one although its row was not tapped after the purchase.
    EXPECT_EQ(h.owner->gameClientData.GetStoryMetaInfo("FOXTRAIL").selectedSlot, 1);
}

TEST_F(SlotsTest, ASelectionOfASlotThatIsNotThereMovesToTheFirstSlotInsteadOfMakingOne) {
    // The selection is broken after SetUp has opened the menu, so the correction expected below
    // has to come from opening the story's panel.
    h.owner->gameClientData.GetStoryMetaInfo("NIGHTCHIME").selectedSlot = 7;
    h.Slot("NIGHTCHIME", 0);
    LogCapture log;
    h.menu().largeCards[0]->OnPress();
    EXPECT_TRUE(h.menu().PanelOf("NIGHTCHIME")->Shown());
    EXPECT_EQ(h.owner->gameClientData.GetStoryMetaInfo("NIGHTCHIME").selectedSlot, 0);
    int count = 0;
    // The comparison adds 1 for a slot of this story and 0 for another.
    for (const UserSaveData& slot : h.owner->gameClientData.savesIds) count += slot.storyTAG == "NIGHTCHIME";
    EXPECT_EQ(count, 1) << "no slot 7 was made";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "NIGHTCHIME has no slot 7; slot 0 is selected instead"));
}

}  // namespace
}  // namespace lumen::menu_test
