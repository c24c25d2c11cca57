// The daily reward: a pop-up on the roulette tab with one card per range of days (the current
// one highlighted), the day, and the claim button. The game server keeps the day and decides
// whether a claim is possible; the pop-up is up when the tab is first seen and a claim is, and
// the tab has a button that opens it again. A claim flies the tier's coins to the
// counter and asks for a reminder at 18:00 of the next day.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/views/coin_fly_animation.h"
#include "menus/lmh_panel_view.h"
#include "menus/menu_tabs.h"
#include "state/promo_records.h"
#include "state/time_text.h"

namespace lumen {

class Button;
class ImageElement;
class TextElement;

/// Seconds from `now` to 18:00 local time of the next calendar day.
std::chrono::seconds UntilNextDayAt18(TimeText::TimePoint now);

/// Schedules a local reminder (id, title, text, after); set by the program to the notification
/// service (which follows the notification setting and the permission).
using ReminderScheduler =
    std::function<void(int id, const std::string& title, const std::string& text, std::chrono::seconds after)>;

class RewardCardView {
public:
    Element* root = nullptr;
    ImageElement* _background = nullptr;
    Element* _highlight = nullptr;
    TextElement* _daysText = nullptr;
    TextElement* _rewardText = nullptr;
    int32_t _startPeriod = 0;
    int32_t _endPeriod = 0;
    int32_t _rewardAmount = 0;

    void Initialize(int32_t startPeriod, int32_t endPeriod, int32_t rewardAmount);
    void SetCardText();
    void HighlightCard(bool enable);
    void SetBackgroundSprite(Color sprite);
};

class DailyRewardPresenter;

class DailyRewardView {
public:
    /// Builds the pop-up in `layer` (hidden) with one card per tier; the coins fly over the
    /// context's reward layer.
    DailyRewardView(MenuTabContext& context, Element& layer, size_t cards);

    Button* _rewardClaimButton = nullptr;
    std::unique_ptr<CoinFlyAnimation> _coinFlyAnimation;
    Color _activeCardSprite = Color::FromRgba8(232, 186, 96, 255);
    Color _inactiveCardSprite = Color::FromRgba8(74, 60, 108, 255);
    Color _activeClaimSprite = Color::FromRgba8(196, 150, 74, 255);
    Color _inactiveClaimSprite = Color::FromRgba8(96, 88, 110, 255);
    Element* _cardsContainer = nullptr;
    std::vector<RewardCardView> _rewardCards;
    DailyRewardPresenter* presenter = nullptr;
    Element* graphics = nullptr;
    TextElement* DayText = nullptr;
    TextElement* ButtonText = nullptr;
    Button* closeButton = nullptr;
    std::unique_ptr<LmhPanelView> panel;

    void UpdateView();
    void SetClaimButtonActive(bool active);
    void PlayCoinAnimation();
    std::vector<RewardCardView>& RewardCards() { return _rewardCards; }

    /// Distance between two cards, and the slide per card past the third.
    static constexpr float kCardStep = 250.0f;
    static constexpr float kSlidePerCard = 56.0f;
};

class DailyRewardPresenter : public IMenuOverlay {
public:
    /// Sends the fetch at once. `tiers`: the daily-reward model (PromoModel's).
    DailyRewardPresenter(MenuTabContext& context, const DailyRewardModel& tiers, ReminderScheduler reminders);
    ~DailyRewardPresenter() override;

    bool canClaim = false;
    int32_t currentDay = 0;
    DailyRewardView view;

    void ClaimReward();
    /// The coins of the tier that holds the day; 1 when none does.
    int32_t CurrentReward() const;
    const std::vector<Tier>& DayTiers() const { return tiers_.tiers; }
    /// The roulette tab's button: shows the pop-up as it stands.
    void Open();
    void Close();
    /// The fetch answered (tests wait on it).
    bool fetched = false;
    int32_t claimsAnswered = 0;

private:
    void Fetch();

    DailyRewardModel tiers_;
    ReminderScheduler reminders_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
