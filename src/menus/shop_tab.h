// The shop tab: the rewarded-ad section (three ads of 2 coins, one back every two hours,
// counted over the whole time since the recovery clock, checked every 51 fixed steps while the
// tab is shown), its coin flight to the counter and the "coins received" panel. The no-tickets
// and no-money pop-ups lead here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gameplay/views/coin_fly_animation.h"
#include "menus/menu_tabs.h"
#include "platform/ui/scene_object.h"
#include "state/time_text.h"

namespace lumen {

class AdsManager;
class Button;
class TextElement;

class ShopAdsSectionView {
public:
    ShopAdsSectionView(MenuTabContext& context, Element& section);

    std::unique_ptr<CoinFlyAnimation> coinFlyAnimation;
    std::unique_ptr<CoinPanelAnimation> coinPanel;
    Button* adsButton = nullptr;
    TextElement* buttonText = nullptr;
    TextElement* adCounter = nullptr;

    void SetUp(int32_t adsCount, int32_t maxAds, const std::string& textOnButton, bool interactable);
    void ApplyCoinAnimation(int32_t valueGold);
};

class ShopAdsSectionViewModel : public SceneObject {
public:
    ShopAdsSectionViewModel(ShopAdsSectionView& sectionView, AdsManager* ads);
    ~ShopAdsSectionViewModel() override;

    static constexpr int32_t maximumAvailableAds = 3;
    static constexpr int32_t minutesToRecover = 120;

    ShopAdsSectionView& view;
    int32_t m_Delay = 0;
    bool m_RecoveringAds = false;
    /// Shown with its tab: listens to the ad manager and ticks only then.
    void SetShown(bool shown);
    bool Shown() const { return shown_; }

    void Update(const FrameTime& time) override;
    void FixedUpdate() override;
    void OneSecondTick();
    void AdsButtonPressed();
    void ApplyRewardAnimation(int32_t tickets, int32_t coins);
    int32_t ticks = 0;

    /// "01:30:00" of a span (negative: zero).
    static std::string Countdown(std::chrono::seconds left);

private:
    AdsManager* ads_;
    bool shown_ = false;
    uint64_t subscription_ = 0;
};

class ShopTab : public IShopTab {
public:
    ShopTab(MenuTabContext& context, AdsManager* ads);
    ~ShopTab() override;

    void SetSelected(bool selected) override;
    bool Selected() const { return selected_; }

    std::unique_ptr<ShopAdsSectionView> adsView;
    ShopAdsSectionViewModel* adsSection = nullptr;

private:
    bool selected_ = false;
};

}  // namespace lumen
