// The save slots of a story: up to ten slots with their names, current episodes and last
// dates; selecting, renaming and resetting a slot, creating one while a slot is available,
// and buying a further slot with coins (100 for the first bought, 200 for the second, at most
// two per story) through the signed earn request.
#pragma once

// [SECTION] one slot  [SECTION] the list

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "menus/menu_popup.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_input_field.h"
#include "state/game_client_data.h"
#include "state/menu_data.h"

namespace lumen {

class InputSystem;
class MainMenuSlotsViewModel;

// [SECTION] one slot

class MainMenuSlotView {
public:
    MainMenuSlotView(Element& parent, Captions& captions, int32_t position);

    void SetData(const std::string& name, const std::string& currentEpisode, const std::string& lastDateData,
                 bool isActive);
    void RenameStatusSet(bool renaming);
    /// The position as the place of the next slot: the lock shown, nothing else.
    void ShowLocked();

    Button* root = nullptr;
    TextElement* nameText = nullptr;
    TextInputField* renameField = nullptr;
    TextElement* episodeData = nullptr;
    TextElement* lastDate = nullptr;
    Element* lockObject = nullptr;
    TextElement* unlockIcon = nullptr;
    TextElement* lockIcon = nullptr;
    Button* bg = nullptr;
    Color baseBg = menu_style::kPlate;
    Color activeBg = menu_style::kPlateLight;
    Button* renameButton = nullptr;
    Button* deleteButton = nullptr;
};

class MainMenuSlotViewModel {
public:
    /// Longest slot name, in characters.
    static constexpr size_t kMaxNameLength = 24;

    MainMenuSlotViewModel(MainMenuSlotView& view, MainMenuSlotsViewModel& owner);

    void Init(const StoryEpisodeData* episodeData, UserSaveData* usd, StoryMetaInfo* smi);
    void OpenToUnlock();
    void StartRenaming();
    void StopRenaming();
    /// The slot's texts again from the connected records.
    void Refresh();

    MainMenuSlotView& mainMenuSlotView;
    /// Looked up again by slot id on every use: the records move when slots are added.
    int32_t connectedSlotID = -1;
    std::string connectedStoryTag;
    StoryEpisodeData connectedEpisodeData;
    bool renaming = false;

private:
    UserSaveData* Slot() const;
    MainMenuSlotsViewModel& owner_;
};

/// Makes the story's selected slot one that exists when the story has slots: a selection of
/// a slot that is not there (a damaged file) is logged and moved to the first slot, so that
/// opening the story makes no slot of its own. True when it had to move.
bool EnsureSelectedSlotExists(GameClientData& data, const std::string& storyTag);

/// A slot name as typed: control characters dropped, blanks at the ends trimmed, at most
/// kMaxNameLength characters; `changed` tells whether anything had to go.
std::string CleanSlotName(const std::string& typed, bool& changed);

// [SECTION] the list

class MainMenuSlotsView {
public:
    /// The shared not-enough-coins pop-up leads to the shop (not owned).
    MainMenuSlotsView(Element& parent, Captions& captions, Scheduler& scheduler, const GameClock& clock,
                      MenuPopup* shopPanel);

    void ShowBuySlotPanel(bool canBuyCoins, bool canBuyCurrency, int32_t slotPrice);
    void CloseBuyPanel() { buySlotPanel->Disappear(); }
    void ShowSlotDeletePanel(const std::string& slotName);
    void CloseSlotDeletePanel() { slotDeletePanel->Disappear(); }
    void ShowShopPanel();

    Button* buyForCoins = nullptr;
    TextElement* currencyBuyText = nullptr;
    std::unique_ptr<MenuPopup> buySlotPanel;
    TextElement* goldCurrencyText = nullptr;
    TextElement* slotNameText = nullptr;
    std::unique_ptr<MenuPopup> slotDeletePanel;
    MenuPopup* shopPanel = nullptr;
    Button* deleteConfirmButton = nullptr;

    /// The slot list itself, a full-screen panel.
    std::unique_ptr<LmhPanelView> panel;
    ScrollView* list = nullptr;
    Button* closeButton = nullptr;
    std::vector<std::unique_ptr<MainMenuSlotView>> slotViews;
};

class MainMenuSlotsViewModel {
public:
    static constexpr int32_t kSlotPositions = 10;
    static constexpr int32_t kSlotPriceStep = 100;
    static constexpr int32_t kMaxDedicatedSlots = 2;

    explicit MainMenuSlotsViewModel(MainMenuSlotsView& view);

    /// Fills the list for the story (called by the story panel and after every change).
    void Init(const StoryData& dataToConnect);
    void Show() { mainMenuSlotsView.panel->Appear(); }
    void Hide() { mainMenuSlotsView.panel->Disappear(); }

    void SelectSlot(int32_t slotID);
    void DeleteSlot(int32_t slotID);
    void ActuallytDeleteSlot();
    void SelectClosedSlot();
    void BuyForCoins();
    /// The price of the story's next slot: 100 x (dedicated slots + 1).
    int32_t SlotPrice() const;

    StoryData connectedStoryData;
    MainMenuSlotsView& mainMenuSlotsView;
    std::vector<std::unique_ptr<MainMenuSlotViewModel>> slotsViewModels;
    const int32_t freeSlotsAllowed = 1;
    /// Slot ids of the story, ordered (the records themselves move as slots are added).
    std::vector<int32_t> m_usdList;
    /// From a coin purchase until the list is filled again after its fetch.
    bool purchasePending = false;
    /// Where the rename field takes the keyboard focus (none: the player taps it).
    InputSystem* input = nullptr;

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
