/*
 * Shows the save slots of one story and lets the player select, rename, reset, create and buy
 * them. A fixed set of rows is built once and bound anew to slot IDs by
 * MainMenuSlotsViewModel::Init, which runs again after each selection, reset, creation and
 * purchase. Each row's model finds its slot by story tag and ID when it needs it, so rows hold no
 * pointer into the save data. Taps go from the views to the models, which change the data held by
 * UserDataManager and then redraw. While a purchase waits for the server, purchasePending blocks
 * creating and buying.
 */
#include "menus/main_menu_slots_view_model.h"

// [SECTION] one slot  [SECTION] the list's view  [SECTION] the list

#include <algorithm>

#include "account/user_data_manager.h"
#include "menus/menu_requests.h"
#include "platform/debug_log.h"
#include "platform/ui/input_system.h"
#include "platform/ui/rich_text.h"
#include "server/logs_manager.h"
#include "startup/localization_service.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

constexpr float kRowHeight = 190.0f;
constexpr float kRowGap = 20.0f;

UserDataManager* Owner() { return UserDataManager::singleton; }

}  // namespace

// [SECTION] one slot

MainMenuSlotView::MainMenuSlotView(Element& parent, Captions& captions, int32_t position) {
    auto& row = parent.Add<Button>();
    row.SetName("slot" + std::to_string(position));
    row.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    row.SetPivot({0.5f, 1.0f});
    row.SetSizeDelta({960.0f, kRowHeight});
    // Anchored and pivoted at the top, rows run downwards 210 units apart: position 2 lies at
    // -420.
    row.SetAnchoredPosition({0.0f, -float(position) * (kRowHeight + kRowGap)});
    row.SetColor(baseBg);
    root = bg = &row;

    nameText = &menu_style::AddText(row, "nameText", 50.0f, {-150.0f, 40.0f}, {600.0f, 70.0f}, menu_style::kGold);
    nameText->SetRichText(false);  // a player's name is shown as typed
    nameText->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    auto& field = row.Add<TextInputField>(46.0f);
    field.SetName("renameField");
    // Same place as nameText; RenameStatusSet shows one of the two at a time.
    field.Place({0.5f, 0.5f}, {-150.0f, 40.0f}, {600.0f, 80.0f});
    field.SetColor(menu_style::kBackground);
    field.Label().SetColor(menu_style::kText);
    field.SetMaxLength(MainMenuSlotViewModel::kMaxNameLength);
    field.SetVisible(false);
    renameField = &field;
    episodeData = &menu_style::AddText(row, "episodeData", 38.0f, {-150.0f, -40.0f}, {600.0f, 60.0f});
    episodeData->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    lastDate = &menu_style::AddText(row, "lastDate", 34.0f, {300.0f, 55.0f}, {300.0f, 50.0f}, menu_style::kDimText);
    renameButton = &menu_style::AddButton(row, captions, "renameButton", "Имя", {0.5f, 0.5f}, {230.0f, -40.0f},
                                          {150.0f, 80.0f}, nullptr, menu_style::kQuietButton, menu_style::kText);
    deleteButton = &menu_style::AddButton(row, captions, "deleteButton", "Сброс", {0.5f, 0.5f}, {390.0f, -40.0f},
                                          {150.0f, 80.0f}, nullptr, menu_style::kQuietButton, menu_style::kText);

    auto& lock = row.Add<ImageElement>();
    lock.SetName("lockObject");
    lock.Stretch();
    lock.SetColor(Color::FromRgba8(30, 24, 48, 255));
    lock.SetInputTarget(false);  // the row under it takes the tap
    lockObject = &lock;
    lockIcon = &menu_style::AddCaption(lock, captions, "lockIcon", "+ Купить слот", 48.0f, {0.0f, 0.0f},
                                       {900.0f, 100.0f}, menu_style::kDimText);
    unlockIcon = &menu_style::AddCaption(lock, captions, "unlockIcon", "+ Новый слот", 48.0f, {0.0f, 0.0f},
                                         {900.0f, 100.0f}, menu_style::kGold);
    unlockIcon->SetVisible(false);
    lock.SetVisible(false);
    // The row stays hidden until SetData or ShowLocked shows it.
    row.SetVisible(false);
}

// Fills the row and uncovers it from the lock. It leaves nameText and renameField alone, since
// which of them shows is up to RenameStatusSet; a redraw therefore does not end a rename.
void MainMenuSlotView::SetData(const std::string& name, const std::string& currentEpisode,
                               const std::string& lastDateData, bool isActive) {
    root->SetVisible(true);
    lockObject->SetVisible(false);
    for (Element* part : {static_cast<Element*>(episodeData), static_cast<Element*>(lastDate),
                          static_cast<Element*>(renameButton), static_cast<Element*>(deleteButton)}) {
        part->SetVisible(true);
    }
    menu_style::SetText(nameText, name);
    menu_style::SetText(episodeData, currentEpisode);
    menu_style::SetText(lastDate, lastDateData);
    bg->SetColor(isActive ? activeBg : baseBg);
}

void MainMenuSlotView::RenameStatusSet(bool renaming) {
    nameText->SetVisible(!renaming);
    renameField->SetVisible(renaming);
}

// Turns the row into the card for a further slot. Both the name and the rename field are hidden
// here, so binding a slot to this row later needs RenameStatusSet as well as SetData; the model's
// Init calls both.
void MainMenuSlotView::ShowLocked() {
    root->SetVisible(true);
    lockObject->SetVisible(true);
    nameText->SetVisible(false);
    renameField->SetVisible(false);
    for (Element* part : {static_cast<Element*>(episodeData), static_cast<Element*>(lastDate),
                          static_cast<Element*>(renameButton), static_cast<Element*>(deleteButton)}) {
        part->SetVisible(false);
    }
    bg->SetColor(baseBg);
}

// The listeners capture this object, so it must stay at one address while the row can raise
// events; the list keeps each model in a unique_ptr for that.
MainMenuSlotViewModel::MainMenuSlotViewModel(MainMenuSlotView& view, MainMenuSlotsViewModel& owner)
    : mainMenuSlotView(view), owner_(owner) {
    view.renameButton->AddListener([this] { StartRenaming(); });
    view.renameField->Submitted.Subscribe([this](const std::string&) {
        StopRenaming();
        // If clearing the focus raises FocusChanged, the second StopRenaming finds the flag
        // already false and does nothing.
        if (InputSystem* input = owner_.input) input->ClearFocus();
    });
    view.renameField->FocusChanged.Subscribe([this](bool focused) {
        // Leaving the field by a tap elsewhere keeps the typed name just as submitting does.
        if (!focused) StopRenaming();
    });
}

// Searched anew at each call, so the result must not be kept across changes to the saves. Null
// without user data, for a row bound to no slot, or when the slot is gone.
UserSaveData* MainMenuSlotViewModel::Slot() const {
    UserDataManager* owner = Owner();
    if (!owner || connectedSlotID < 0) return nullptr;
    for (UserSaveData& slot : owner->gameClientData.savesIds) {
        if (slot.storyTAG == connectedStoryTag && slot.slotID == connectedSlotID) return &slot;
    }
    return nullptr;
}

// Binds the row to a slot, or to none when `usd` is null. An unbound row gets ID -1, which the tap
// listeners take as "closed", and its view is left untouched: the caller decides whether it shows
// the lock or hides.
void MainMenuSlotViewModel::Init(const StoryEpisodeData* episodeData, UserSaveData* usd, StoryMetaInfo* smi) {
    // An unknown episode becomes an empty one, so the lookup of its text below still has an object
    // to read.
    connectedEpisodeData = episodeData ? *episodeData : StoryEpisodeData{};
    connectedSlotID = usd ? usd->slotID : -1;
    connectedStoryTag = usd ? usd->storyTAG : std::string();
    if (!usd) return;
    mainMenuSlotView.RenameStatusSet(renaming);
    mainMenuSlotView.SetData(usd->slotName, LocalizationService::GetText(connectedEpisodeData.episodeStats),
                             usd->slotLastActiveDate, smi && usd->slotID == smi->selectedSlot);
}

// Redraws this one row from the stored slot, with the episode kept from the last Init. Does
// nothing when the row has no slot.
void MainMenuSlotViewModel::Refresh() {
    UserDataManager* owner = Owner();
    UserSaveData* slot = Slot();
    if (!owner || !slot) return;
    const StoryMetaInfo& meta = owner->gameClientData.GetStoryMetaInfo(slot->storyTAG);
    mainMenuSlotView.SetData(slot->slotName, LocalizationService::GetText(connectedEpisodeData.episodeStats),
                             slot->slotLastActiveDate, slot->slotID == meta.selectedSlot);
}

void MainMenuSlotViewModel::OpenToUnlock() {
    mainMenuSlotView.lockIcon->SetVisible(false);
    mainMenuSlotView.unlockIcon->SetVisible(true);
}

void MainMenuSlotViewModel::StartRenaming() {
    UserSaveData* slot = Slot();
    if (!slot) return;
    renaming = true;
    mainMenuSlotView.RenameStatusSet(true);
    mainMenuSlotView.renameField->SetText(slot->slotName);
    // The focus goes in last, once the field is visible and holds the current name.
    if (InputSystem* input = owner_.input) input->SetFocus(mainMenuSlotView.renameField->shared_from_this());
}

void MainMenuSlotViewModel::StopRenaming() {
    // Both submitting and losing focus lead here, so only the first call of a rename may save.
    if (!renaming) return;
    renaming = false;
    UserSaveData* slot = Slot();
    bool changed = false;
    const std::string name = CleanSlotName(mainMenuSlotView.renameField->Text(), changed);
    if (changed) {
        DebugLog::Warning("slots: the new name of slot " + std::to_string(connectedSlotID) +
                          " had control characters, blanks at its ends or more than " + std::to_string(kMaxNameLength) +
                          " characters; they were left out");
    }
    // An empty result, such as a name of blanks only, keeps the old name; Refresh then shows that
    // again.
    if (slot && !name.empty()) {
        // Logged before the assignment, while the slot still holds the old name.
        LogsManager::SendLog(
            LogType::SLOT_RENAMED,
            Json{{"storyTag", slot->storyTAG}, {"slot_name_old", slot->slotName}, {"slot_name_new", name}});
        slot->slotName = name;
        if (UserDataManager* owner = Owner()) owner->UpdateGameClient();
    }
    Refresh();
    mainMenuSlotView.RenameStatusSet(false);
}

// Keeps the rule that a story with slots has one of them selected. Returns true only when it had
// to change the selection: with slots 2 and 5 and selection 0, slot 2 is chosen, the lowest ID. A
// story without slots is left as it is.
bool EnsureSelectedSlotExists(GameClientData& data, const std::string& storyTag) {
    const UserSaveData* first = nullptr;
    StoryMetaInfo& meta = data.GetStoryMetaInfo(storyTag);
    for (const UserSaveData& slot : data.savesIds) {
        if (slot.storyTAG != storyTag) continue;
        if (slot.slotID == meta.selectedSlot) return false;
        if (!first || slot.slotID < first->slotID) first = &slot;
    }
    if (!first) return false;
    DebugLog::Warning("slots: " + storyTag + " has no slot " + std::to_string(meta.selectedSlot) + "; slot " +
                      std::to_string(first->slotID) + " is selected instead");
    meta.selectedSlot = first->slotID;
    return true;
}

// Makes a typed name fit to store: unprintable characters are dropped, the rest is cut to
// kMaxNameLength and blanks at the ends are trimmed. A tab followed by "Anna " becomes "Anna", and
// `changed` is true because the result differs from the input.
std::string CleanSlotName(const std::string& typed, bool& changed) {
    std::string kept;
    size_t count = 0;
    size_t pos = 0;
    while (pos < typed.size()) {
        const uint32_t cp = RichText::DecodeUtf8(typed, pos);
        // Skips the control ranges below 0x20 and from 0x7F to 0x9F, and U+FFFD, the Unicode
        // replacement character. Skipped characters do not count towards the length.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xFFFD) continue;
        // The limit counts code points, not bytes, so a Cyrillic letter of two bytes counts once.
        // Testing before the append lets a name of exactly the limit through whole.
        if (count == MainMenuSlotViewModel::kMaxNameLength) break;
        RichText::AppendUtf8(kept, cp);
        ++count;
    }
    // Trimmed after the cut, because cutting inside a longer text can leave a blank at the end.
    const std::string trimmed = TrimText(kept);
    changed = trimmed != typed;
    return trimmed;
}

// [SECTION] the list's view

MainMenuSlotsView::MainMenuSlotsView(Element& parent, Captions& captions, Scheduler& scheduler, const GameClock& clock,
                                     MenuPopup* shopPanel_)
    : shopPanel(shopPanel_) {
    auto& root = parent.Add<ImageElement>();
    root.SetName("slotsPanel");
    root.Stretch();
    root.SetColor(Color::FromRgba8(16, 12, 28, 245));
    panel = std::make_unique<LmhPanelView>(root, scheduler, clock);
    menu_style::AddCaption(root, captions, "slotsTitle", "Слоты сохранения", 64.0f, {0.0f, 780.0f}, {960.0f, 110.0f},
                           menu_style::kGold);
    auto& view = root.Add<ScrollView>();
    view.SetName("slotList");
    view.Place({0.5f, 0.5f}, {0.0f, -20.0f}, {1000.0f, 1380.0f});
    view.SetColor(Color::Clear());
    view.Content().SetSizeDelta({0.0f, 0.0f});
    list = &view;
    // One view for every position, made once and reused for whichever story is shown.
    // MainMenuSlotsViewModel indexes this vector by the same count.
    for (int32_t i = 0; i < MainMenuSlotsViewModel::kSlotPositions; ++i) {
        slotViews.push_back(std::make_unique<MainMenuSlotView>(view.Content(), captions, i));
    }
    closeButton = &menu_style::AddButton(root, captions, "slotsCloseButton", "Назад", {0.5f, 0.0f}, {0.0f, 60.0f},
                                         {420.0f, 120.0f});
    closeButton->AddListener([this] { panel->Disappear(); });

    buySlotPanel = std::make_unique<MenuPopup>(parent, captions, scheduler, clock, "buySlotPanel", "");
    buySlotPanel->SetMessage("");
    slotNameText = buySlotPanel->message;
    // No action is passed here; the view model adds its own listener in its constructor, as it
    // does for deleteConfirmButton below.
    buyForCoins = &buySlotPanel->AddButton("buyForCoins", "", {-210.0f, 50.0f}, {});
    // The price goes into the button's own caption, so the caption is looked up by name and filled
    // by ShowBuySlotPanel.
    goldCurrencyText = buyForCoins->FindAs<TextElement>("caption");
    goldCurrencyText->SetFontSize(34.0f);
    buySlotPanel->AddButton(
        "buyCloseButton", "Закрыть", {210.0f, 50.0f}, [this] { CloseBuyPanel(); }, {380.0f, 120.0f},
        menu_style::kQuietButton);
    // No purchase with real money in this program: the text stays empty and hidden.
    currencyBuyText =
        &menu_style::AddText(*buySlotPanel->plate, "currencyBuyText", 34.0f, {0.0f, -120.0f}, {800.0f, 60.0f});
    currencyBuyText->SetVisible(false);

    slotDeletePanel = std::make_unique<MenuPopup>(parent, captions, scheduler, clock, "slotDeletePanel", "");
    deleteConfirmButton = &slotDeletePanel->AddButton("deleteConfirmButton", "Сбросить", {-210.0f, 50.0f}, {});
    slotDeletePanel->AddButton(
        "deleteCancelButton", "Отмена", {210.0f, 50.0f}, [this] { CloseSlotDeletePanel(); }, {380.0f, 120.0f},
        menu_style::kQuietButton);
}

// With `canBuyCoins` false the pop-up only says that all slots are open, and the button is hidden.
// The second flag is not used.
void MainMenuSlotsView::ShowBuySlotPanel(bool canBuyCoins, bool, int32_t slotPrice) {
    menu_style::SetText(slotNameText,
                        LocalizationService::GetText(canBuyCoins ? "Открыть ещё один слот сохранения?"
                                                                 : "Для этой истории открыты все слоты."));
    menu_style::SetText(
        goldCurrencyText,
        menu_style::Format(LocalizationService::GetText("Да, для этой истории за {0}<sprite name=\"coins\">"),
                           {std::to_string(slotPrice)}));
    buyForCoins->SetVisible(canBuyCoins);
    buySlotPanel->Appear();
}

void MainMenuSlotsView::ShowSlotDeletePanel(const std::string& slotName) {
    // The name also goes in after the translation, so the lookup key does not depend on what the
    // player typed.
    slotDeletePanel->SetMessage(menu_style::Format(
        LocalizationService::GetText("Сбросить слот {0}? Он начнётся с первой серии."), {"\"" + slotName + "\""}));
    slotDeletePanel->Appear();
}

void MainMenuSlotsView::ShowShopPanel() {
    if (shopPanel) shopPanel->Appear();
}

// [SECTION] the list

MainMenuSlotsViewModel::MainMenuSlotsViewModel(MainMenuSlotsView& view) : mainMenuSlotsView(view) {
    for (int32_t i = 0; i < kSlotPositions; ++i) {
        MainMenuSlotView& slotView = *view.slotViews[size_t(i)];
        slotsViewModels.push_back(std::make_unique<MainMenuSlotViewModel>(slotView, *this));
        MainMenuSlotViewModel* model = slotsViewModels.back().get();
        // The ID is read at the time of the tap, not captured, so one listener stays right however
        // often Init binds the row to another slot. The raw pointer stays good while the vector
        // grows, because the model itself does not move.
        slotView.bg->AddListener([this, model] {
            if (model->connectedSlotID >= 0) {
                SelectSlot(model->connectedSlotID);
            } else {
                SelectClosedSlot();
            }
        });
        slotView.deleteButton->AddListener([this, model] {
            if (model->connectedSlotID >= 0) DeleteSlot(model->connectedSlotID);
        });
    }
    view.buyForCoins->AddListener([this] { BuyForCoins(); });
    view.deleteConfirmButton->AddListener([this] { ActuallytDeleteSlot(); });
}

// Rebuilds the whole list for a story; the other actions call it with connectedStoryData to redraw
// after a change. The rows come out as the story's slots by ascending ID, then one lock card if
// there is room, then hidden rows.
void MainMenuSlotsViewModel::Init(const StoryData& dataToConnect) {
    UserDataManager* owner = Owner();
    if (!owner) return;
    connectedStoryData = dataToConnect;
    const std::string tag = connectedStoryData.storyTAG;
    // Must run before the rows are filled, since they mark the active slot by comparing with the
    // selection.
    EnsureSelectedSlotExists(owner->gameClientData, tag);

    std::vector<UserSaveData*> slots;
    for (UserSaveData& slot : owner->gameClientData.savesIds) {
        if (slot.storyTAG == tag) slots.push_back(&slot);
    }
    // The order on screen follows the IDs, not the order in which the saves are stored.
    std::stable_sort(slots.begin(), slots.end(),
                     [](const UserSaveData* a, const UserSaveData* b) { return a->slotID < b->slotID; });
    const size_t n = std::min(slots.size(), size_t(kSlotPositions));
    if (slots.size() > n) {
        DebugLog::Warning("slots: " + tag + " has " + std::to_string(slots.size()) + " slots; the list shows " +
                          std::to_string(kSlotPositions));
    }
    // Only IDs are kept beyond this call; the pointers in `slots` serve just for filling the rows.
    m_usdList.clear();
    StoryMetaInfo* meta = &owner->gameClientData.GetStoryMetaInfo(tag);
    for (size_t i = 0; i < n; ++i) {
        UserSaveData* slot = slots[i];
        m_usdList.push_back(slot->slotID);
        // The last entry of savesData names the episode shown; a slot with no entries looks up an
        // empty name.
        const std::string episode = slot->savesData.empty() ? std::string() : slot->savesData.back().episodeName;
        slotsViewModels[i]->Init(connectedStoryData.GetEpisodeData(episode), slot, meta);
    }
    const int32_t total = owner->gameServerData.GetStorySlotCount(tag);
    for (size_t i = n; i < size_t(kSlotPositions); ++i) {
        // Drops the old binding, so a tap on this row means "closed slot" and not the slot it
        // showed before.
        slotsViewModels[i]->Init(nullptr, nullptr, nullptr);
        MainMenuSlotView& view = slotsViewModels[i]->mainMenuSlotView;
        if (view.root->Visible() && int32_t(i) < total + freeSlotsAllowed) slotsViewModels[i]->OpenToUnlock();
    }
    if (n < size_t(kSlotPositions)) {
        // Exactly one lock card follows the last slot; when the slots fill every position there is
        // none.
        slotsViewModels[n]->mainMenuSlotView.ShowLocked();
        for (size_t i = n + 1; i < size_t(kSlotPositions); ++i)
            slotsViewModels[i]->mainMenuSlotView.root->SetVisible(false);
    }
    // The height covers the slots plus the lock card, capped at the number of positions. Two slots
    // and a lock card make 3 * 210 = 630 units.
    const size_t shown = std::min(n + 1, size_t(kSlotPositions));
    mainMenuSlotsView.list->Content().SetSizeDelta({0.0f, float(shown) * (kRowHeight + kRowGap)});
}

void MainMenuSlotsViewModel::SelectSlot(int32_t slotID) {
    UserDataManager* owner = Owner();
    if (!owner) return;
    // Only a slot that the list shows now can be chosen, so an ID of another story or past the
    // last row is refused.
    if (std::find(m_usdList.begin(), m_usdList.end(), slotID) == m_usdList.end()) {
        DebugLog::Warning("slots: " + connectedStoryData.storyTAG + " has no slot " + std::to_string(slotID));
        return;
    }
    owner->gameClientData.GetStoryMetaInfo(connectedStoryData.storyTAG).selectedSlot = slotID;
    LogsManager::SendLog(LogType::SLOT_SELECTED,
                         Json{{"storyTag", connectedStoryData.storyTAG}, {"selected_slot", slotID}});
    // Kept at once: the choice must outlive the run even when no episode is started from it.
    owner->UpdateGameClient();
    // Moves the active colour to the new row.
    Init(connectedStoryData);
}

// Only prepares the reset: it selects the slot and asks for confirmation. The confirm button
// carries no slot ID, so the selection is what tells ActuallytDeleteSlot which slot is meant.
void MainMenuSlotsViewModel::DeleteSlot(int32_t slotID) {
    UserDataManager* owner = Owner();
    if (!owner) return;
    SelectSlot(slotID);
    // SelectSlot returns no result; a selection that did not become `slotID` shows that it
    // refused, and then nothing is asked.
    if (owner->gameClientData.GetStoryMetaInfo(connectedStoryData.storyTAG).selectedSlot != slotID) return;
    const UserSaveData& slot = owner->GetCurrentSaveData(connectedStoryData.storyTAG);
    mainMenuSlotsView.ShowSlotDeletePanel(slot.slotName);
}

// Resets the story's current slot without removing it: its ID and its row stay, while the name,
// the date and the episode start over.
void MainMenuSlotsViewModel::ActuallytDeleteSlot() {
    UserDataManager* owner = Owner();
    if (!owner) return;
    const std::string tag = connectedStoryData.storyTAG;
    UserSaveData& slot = owner->GetCurrentSaveData(tag);
    slot.slotName = "Default";
    slot.slotLastActiveDate = TimeText::Today();
    // Called after the last use of the reference `slot`, which is not touched again.
    owner->SwitchEpisodeInto(tag, 1, 1);
    mainMenuSlotsView.CloseSlotDeletePanel();
    Init(connectedStoryData);
}

// The price rises by one step with each dedicated slot: the first costs one step, and with two
// already owned the next costs three. Without user data it counts none.
int32_t MainMenuSlotsViewModel::SlotPrice() const {
    UserDataManager* owner = Owner();
    const int32_t dedicated = owner ? owner->gameServerData.GetStorySlotCountDedicated(connectedStoryData.storyTAG) : 0;
    return kSlotPriceStep * (dedicated + 1);
}

// Handles a tap on the lock card: creates the next slot if the story's allowance covers it,
// otherwise offers to buy one. It also runs after a purchase, to open the slot just paid for.
void MainMenuSlotsViewModel::SelectClosedSlot() {
    UserDataManager* owner = Owner();
    if (!owner || purchasePending) return;
    const std::string tag = connectedStoryData.storyTAG;
    const int32_t n = int32_t(m_usdList.size());
    if (n >= kSlotPositions) return;
    const int32_t total = owner->gameServerData.GetStorySlotCount(tag);
    // With a total of 1 and one free slot, the allowance is 2: a story with one slot gets its
    // second at once, and one with two gets the offer.
    if (n >= total + freeSlotsAllowed) {
        const int32_t dedicated = owner->gameServerData.GetStorySlotCountDedicated(tag);
        mainMenuSlotsView.ShowBuySlotPanel(dedicated < kMaxDedicatedSlots, false, SlotPrice());
        return;
    }
    // Called for its effect, as the result is not used. The count serves as the new ID, so with
    // slots 0 and 1 the next is 2.
    owner->gameClientData.GetUserSaveData(tag, n);
    LogsManager::SendLog(LogType::SLOT_CREATED, Json{{"storyTag", tag}, {"slot_id", n}});
    Init(connectedStoryData);
    owner->UpdateGameClient();
}

void MainMenuSlotsViewModel::BuyForCoins() {
    UserDataManager* owner = Owner();
    if (!owner || purchasePending) return;
    const std::string tag = connectedStoryData.storyTAG;
    // Checked again here, because the counts may have changed since the pop-up was shown.
    if (owner->gameServerData.GetStorySlotCountDedicated(tag) >= kMaxDedicatedSlots) return;
    const int32_t price = SlotPrice();
    // Too few coins open the shop pop-up and nothing is sent.
    if (owner->gameServerData.moneyOnAccount < price) {
        mainMenuSlotsView.ShowShopPanel();
        return;
    }
    LogsManager::SendLog(LogType::SLOT_BOUGHT, Json{{"storyTag", tag}, {"currency", "coins"}});
    mainMenuSlotsView.CloseBuyPanel();
    // Set before the request goes out, so a second tap cannot pay twice.
    purchasePending = true;
    // A weak pointer, so a waiting request does not keep the token alive once this object is gone.
    std::weak_ptr<int> alive = alive_;
    // The price goes out as a negative amount of coins. The result is ignored here: the fetch that
    // follows brings the server's counts, and those decide what happens next.
    menu_requests::AskServerToEarn(alive, 0, -price, tag, std::nullopt, [this, alive](bool) {
        menu_requests::FetchGameServer(alive, [this] {
            // Cleared first, because SelectClosedSlot returns at once while it is set. With the
            // new counts that call creates the slot, or shows the offer again if the allowance did
            // not grow.
            purchasePending = false;
            Init(connectedStoryData);
            SelectClosedSlot();
        });
    });
}

}  // namespace lumen
