// The menu scene's controller: the tab bar, the coin and ticket counters (always on screen),
// the menu music, the tickets that come back by themselves (one every two hours up to three,
// with the countdown), the account line, and what the menu does when it opens: the stories
// tab, the story panel of the story just left, and a fetch of the server data.
#pragma once

// [SECTION] the account line  [SECTION] the controller

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "menus/menu_popup.h"
#include "menus/menu_tabs.h"
#include "platform/audio_clip.h"
#include "platform/settings_store.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/scene_object.h"

namespace lumen {

class AudioOutput;
class InfiniteScroll;
class MenuAfishaItem;

// [SECTION] the account line

/// The player's name and account number (of the profile tab; shown in the menu's top bar).
class ProfilePanel {
public:
    TextElement* AccountName = nullptr;
    TextElement* AccountID = nullptr;
    /// Every frame.
    void Update();
};

// [SECTION] the controller

class MainMenu : public SceneObject {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    struct MenuPanel {
        Element* Panel = nullptr;
        Button* PanelButton = nullptr;
        Element* SelectedImage = nullptr;
    };

    static MainMenu* singleton;

    static constexpr const char* kRecoveryStartKey = "ticketRecoveryStartTime";
    static constexpr const char* kRecoveryRunningKey = "startRecovetringTicket";
    static constexpr int32_t kRecoveryCheckSteps = 51;
    static constexpr std::chrono::hours kHoursPerTicket{2};

    explicit MainMenu(SettingsStore* settings);
    ~MainMenu() override;

    void Start() override;
    void Update(const FrameTime& time) override;
    void FixedUpdate() override;

    void SwitchPanel(int32_t panelId);
    void SetPanelState(MenuPanel& panel, bool isSelected);
    void StartRecoverTicket();
    void TurnNoShopPanel(bool Enable);
    /// Step 1 of the ticket recovery: the running period read back from the store.
    void ReadRecoveryState();
    /// Step 3: the countdown and the award, once every kRecoveryCheckSteps fixed steps.
    void RecoveryCheck();
    /// "hh:mm:ss" of a duration (negative counts as zero).
    static std::string CountdownText(std::chrono::seconds left);
    /// A local date-time in the store's text form ("dd.MM.yyyy HH:mm:ss") and back.
    static std::string FormatLocalTime(TimePoint t);
    static std::optional<TimePoint> ParseLocalTime(const std::string& text);

    float _defaultSize = 38.73f;
    float _selectedSize = 68.0f;
    LayoutGroup* _layoutGroup = nullptr;
    MenuPanel _afishaPanel, _profilePanel, _shopPanel, _roulettePanel, _datingPanel;
    INewComerPromoPanel* NewComerPanel = nullptr;
    IProfileTab* ProfileView = nullptr;
    IShopTab* ShopView = nullptr;
    ISettingsPanel* SettingsView = nullptr;
    ProfilePanel profilePanel;
    TextElement* coinsText = nullptr;
    TextElement* ticketsText = nullptr;
    int32_t maxRecoveryTickets = 3;
    bool startRecovetringTicket = false;
    std::optional<TimePoint> ticketRecoveryStartTime;
    TextElement* timerTicket = nullptr;
    Element* timerBackground = nullptr;
    int32_t m_Delay = 0;
    AudioOutput* menuMusic = nullptr;
    AudioClipPtr menuMusicClip;
    bool m_menuMusic = false;
    MenuPopup* NoShopPanel = nullptr;
    Button* settingsButton = nullptr;
    /// The large cards, in carousel order (the story panel of the story just left reopens).
    std::vector<MenuAfishaItem*> largeCards;
    /// Earn requests of the recovery sent so far (what tests look at).
    int32_t recoveryEarnsSent = 0;

private:
    std::array<MenuPanel*, 5> Tabs() {
        return {&_profilePanel, &_roulettePanel, &_afishaPanel, &_shopPanel, &_datingPanel};
    }
    void ApplyMusicSetting();
    void StoreRecoveryState();

    SettingsStore* settings_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
