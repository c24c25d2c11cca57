/*
 * Builds the shop tab's rewarded-ad section and keeps its button, counter and countdown in step
 * with the player's data. The tab owns the view, while the view model is a scene object whose
 * fixed steps drive a periodic tick. That tick shows the ad count held in gameClientData and hands
 * back ads whose recovery time has passed. Rewards arrive separately, through the ad manager's
 * event, and only start animations here; no coins are added.
 */
#include "menus/shop_tab.h"

#include <algorithm>
#include <cstdio>

#include "account/user_data_manager.h"
#include "menus/ads_manager.h"
#include "menus/menu_style.h"
#include "platform/ui/scene.h"
#include "server/log_type.h"
#include "server/logs_manager.h"
#include "startup/localization_service.h"

namespace lumen {

using namespace std::chrono_literals;

// [SECTION] View

ShopAdsSectionView::ShopAdsSectionView(MenuTabContext& context, Element& section) {
    using namespace menu_style;
    AddCaption(section, context.captions, "title", "Бесплатные монеты", 54.0f, {0.0f, 150.0f}, {860.0f, 90.0f}, kGold);
    AddCaption(section, context.captions, "text", "Посмотрите рекламу и получите 2 монеты", 40.0f, {0.0f, 70.0f},
               {860.0f, 80.0f});
    adsButton = &AddButton(section, context.captions, "adsButton", "", {0.5f, 0.5f}, {0.0f, -60.0f}, {520.0f, 130.0f},
                           &buttonText);
    adCounter = &AddText(section, "adCounter", 44.0f, {0.0f, -170.0f}, {400.0f, 70.0f});
    // Unusable until a check finds an ad ready.
    adsButton->SetInteractable(false);
    adsButton->SetColor(menu_style::kQuietButton);
    menu_style::SetText(buttonText, "...");
    // A menu without a reward layer or a coin counter still gets its animations: the section
    // itself stands in for whichever is missing.
    Element& layer = context.rewardLayer ? *context.rewardLayer : section;
    Element& counter = context.coinCounter ? *context.coinCounter : section;
    coinFlyAnimation = std::make_unique<CoinFlyAnimation>(layer, counter, context.scheduler, context.clock);
    auto& received = AddPlate(layer, "coinsReceived", {0.5f, 0.5f}, {0.0f, 300.0f}, {640.0f, 120.0f}, kPlateLight);
    AddCaption(received, context.captions, "text", "Монеты получены!", 46.0f, {}, {620.0f, 110.0f}, kGold);
    coinPanel = std::make_unique<CoinPanelAnimation>(received, context.scheduler, context.clock);
}

void ShopAdsSectionView::SetUp(int32_t adsCount, int32_t maxAds, const std::string& textOnButton, bool interactable) {
    adsButton->SetInteractable(interactable);
    adsButton->SetColor(interactable ? menu_style::kButton : menu_style::kQuietButton);
    menu_style::SetText(buttonText, LocalizationService::GetText(textOnButton));
    menu_style::SetText(adCounter, std::to_string(adsCount) + "/" + std::to_string(maxAds));
}

void ShopAdsSectionView::ApplyCoinAnimation(int32_t valueGold) {
    coinFlyAnimation->ApplyAnimation(*adsButton, valueGold);
    coinPanel->ShowPanel();
}

// [SECTION] View model

ShopAdsSectionViewModel::ShopAdsSectionViewModel(ShopAdsSectionView& sectionView, AdsManager* ads)
    : view(sectionView), ads_(ads) {
    view.adsButton->AddListener([this] { AdsButtonPressed(); });
}

// Only a shown section holds a subscription, so shown_ tells whether there is one to drop.
ShopAdsSectionViewModel::~ShopAdsSectionViewModel() {
    // The view may be gone already (the scene ends); the manager lives on.
    if (shown_ && ads_) ads_->OnAdRewardConfirmed.Unsubscribe(subscription_);
}

void ShopAdsSectionViewModel::SetShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    // shown_ is already set here, so without an ad manager the section still ticks and counts ads
    // back; only the reward event is missing.
    if (!ads_) return;
    if (shown) {
        subscription_ = ads_->OnAdRewardConfirmed.Subscribe(
            [this](int32_t tickets, int32_t coins) { ApplyRewardAnimation(tickets, coins); });
    } else {
        ads_->OnAdRewardConfirmed.Unsubscribe(subscription_);
        view.coinFlyAnimation->Disable();
        view.coinPanel->Disable();
    }
}

void ShopAdsSectionViewModel::ApplyRewardAnimation(int32_t, int32_t coins) { view.ApplyCoinAnimation(coins); }

void ShopAdsSectionViewModel::Update(const FrameTime&) {
    // Asked on every frame, even with the tab hidden, so that an ad can be ready by the time the
    // player gets here.
    if (ads_) ads_->RequestRewardedAd();
    if (!shown_) return;
    const UserDataManager* owner = UserDataManager::singleton;
    m_RecoveringAds = owner && owner->gameClientData.availableAds < maximumAvailableAds;
}

void ShopAdsSectionViewModel::FixedUpdate() {
    if (!shown_) return;
    // The old value is tested: 0 to 49 return and 50 passes, so the tick runs on the 51st call and
    // the count starts over.
    const int32_t before = m_Delay++;
    if (before < 50) return;
    m_Delay = 0;
    OneSecondTick();
}

std::string ShopAdsSectionViewModel::Countdown(std::chrono::seconds left) {
    // 7325 seconds split into 7325 / 3600 = 2, 122 % 60 = 2 and 7325 % 60 = 5, giving "02:02:05".
    // A moment already past shows as zero.
    const int64_t s = std::max<int64_t>(0, left.count());
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", (long long)(s / 3600), (long long)(s / 60 % 60),
                  (long long)(s % 60));
    return text;
}

void ShopAdsSectionViewModel::OneSecondTick() {
    ++ticks;
    UserDataManager* owner = UserDataManager::singleton;
    if (!owner) return;
    GameClientData& data = owner->gameClientData;
    const TimeText::TimePoint now = TimeText::Now();
    auto recovery = TimeText::ParseTimeStamp(data.adRecoveryTime);
    // Without a readable time the clock starts now and is stored; the view keeps its last state
    // until the next tick.
    if (!recovery) {
        data.adRecoveryTime = TimeText::FormatTimeStamp(now);
        owner->UpdateGameClient();
        return;
    }
    const TimeText::TimePoint r = *recovery;
    const bool ready = ads_ && ads_->adIsLoaded() && !ads_->adIsLoading;
    if (data.availableAds > 0 && ready) {
        view.SetUp(data.availableAds, maximumAvailableAds, "Смотреть рекламу", true);
    } else if (data.availableAds <= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(r + 120min - now);
        view.SetUp(data.availableAds, maximumAvailableAds, Countdown(left), false);
    } else {
        // Ads are left, but none is loaded yet, so the button waits.
        view.SetUp(data.availableAds, maximumAvailableAds, "...", false);
    }
    // Update sets this flag only while the count is below the maximum, so a full count does not
    // move the clock.
    if (!m_RecoveringAds) return;
    // One ad for each full 120 minutes, at most 3 per tick; standing exactly on a mark does not
    // count yet. With the clock at 10:00 and now at 14:30, 14:00 has passed but 16:00 has not, so
    // k is 2: a count of 0 becomes 2 and the clock moves to 14:00. These literals and
    // minutesToRecover have to change together.
    const int32_t k = r + 360min < now ? 3 : r + 240min < now ? 2 : r + 120min < now ? 1 : 0;
    if (k <= 0) return;
    data.availableAds = std::clamp(data.availableAds + k, 0, maximumAvailableAds);
    // Time past the whole steps carries over to the next ad.
    data.adRecoveryTime = TimeText::FormatTimeStamp(r + k * std::chrono::minutes(minutesToRecover));
    owner->UpdateGameClient();
}

void ShopAdsSectionViewModel::AdsButtonPressed() {
    LogsManager::SendLog(LogType::AD_CLICKED);
    if (ads_) ads_->AdsAskedToPlay();
}

// [SECTION] Tab

ShopTab::ShopTab(MenuTabContext& context, AdsManager* ads) {
    using namespace menu_style;
    auto& plate = AddPlate(context.panel, "shopPlate", {0.5f, 0.5f}, {0.0f, 60.0f}, {940.0f, 820.0f}, kPlate);
    AddCaption(plate, context.captions, "title", "Магазин", 66.0f, {0.0f, 330.0f}, {860.0f, 110.0f}, kGold);
    auto& section = plate.Add<Element>("adsSection");
    section.Place({0.5f, 0.5f}, {0.0f, -40.0f}, {900.0f, 520.0f});
    adsView = std::make_unique<ShopAdsSectionView>(context, section);
    adsSection = &context.scene.Add<ShopAdsSectionViewModel>(*adsView, ads);
}

ShopTab::~ShopTab() = default;

void ShopTab::SetSelected(bool selected) {
    selected_ = selected;
    // The tab holds only a pointer to the scene's view model, so a destroyed one is skipped. The
    // immediate tick saves the player from waiting up to 51 steps for current text.
    if (adsSection && !adsSection->Destroyed()) {
        adsSection->SetShown(selected);
        if (selected) adsSection->OneSecondTick();
    }
}

}  // namespace lumen
