// The newcomer promo over the stories tab: during the first seven days after registration a
// button with the time left opens a pop-up of seven day cards, each day's task counted in the
// client data and its reward collected through the game server (which pays each day once).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/views/coin_fly_animation.h"
#include "menus/lmh_panel_view.h"
#include "menus/menu_tabs.h"
#include "platform/ui/scene_object.h"
#include "state/promo_records.h"

namespace lumen {

class Button;
class ImageElement;
class TextElement;

class NewComerDayRewardView {
public:
    NewComerDayRewardView(MenuTabContext& context, Element& parent, Vec2 position);

    Element* root = nullptr;
    TextElement* DayText = nullptr;
    Element* DayActivePanel = nullptr;
    TextElement* DescriptionText = nullptr;
    TextElement* RewardText = nullptr;
    Button* RewardPanel = nullptr;
    Element* RewardContainer = nullptr;
    Element* RewardCanvasGroup = nullptr;
    float RewardFadeDelay = 0.7f;
    float RewardFadeDuration = 0.3f;
    float RewardPulseScale = 1.1f;
    float RewardPulseDuration = 1.0f;
    CoinFlyAnimation* coinFlyAnimation = nullptr;
    Element* MoneyRewardPanel = nullptr;
    TextElement* MoneyRewardText = nullptr;
    Element* TicketRewardPanel = nullptr;
    TextElement* TicketRewardText = nullptr;
    ImageElement* ProgressPanel = nullptr;
    TextElement* ProgressPanelText = nullptr;
    Element* ActivePanel = nullptr;
    ImageElement* CardImage = nullptr;
    Color DefaultCardSprite = Color::FromRgba8(58, 46, 88, 255);
    Color CompleteCardSprite = Color::FromRgba8(92, 140, 88, 255);
    Color LastDayCardSprite = Color::FromRgba8(128, 84, 150, 255);
    int32_t moneyReward = 0;
    bool isRewardPulsing = false;
    bool isActive = false;
    double pulseStartedAt = 0.0;

    void Init(int32_t day, const std::string& description, int32_t money, int32_t tickets, bool collected,
              bool canCollect, bool active, bool today, bool lastDay, int32_t progress, int32_t maxProgress);
    void UpdateCardState(bool collected, bool canCollect, bool today, bool lastDay);
    void CollectReward(Scheduler& scheduler, const GameClock& clock);
    void SetRewardPulse(bool enabled, double now);
    /// Every frame: the pulse.
    void Tick(double now);

private:
    Routine Dim(const GameClock& clock);
    RoutineHandle rewardFade_;
};

class NewComerDayRewardViewModel {
public:
    NewComerDayRewardView* view = nullptr;
    NewComerPromoDayModel lastModel;
    const NewComerPromoModel* model = nullptr;
    MenuTabContext* context = nullptr;
    std::weak_ptr<int> alive;
    /// Collect presses answered (tests wait on it).
    int32_t collectsAnswered = 0;

    void Init(const NewComerPromoDayModel& day);
    void OnCollectPress();
};

class NewComerPromoViewModel : public INewComerPromoPanel {
public:
    NewComerPromoViewModel(MenuTabContext& context, const NewComerPromoModel& model, const int32_t* enabled);
    ~NewComerPromoViewModel() override;

    // The view: the button over the stories tab and the pop-up.
    Button* NewComerButton = nullptr;
    std::unique_ptr<LmhPanelView> NewComerPanel;
    TextElement* SmallDayCount = nullptr;
    TextElement* BigDayCount = nullptr;
    std::vector<std::unique_ptr<NewComerDayRewardView>> cards;
    std::vector<NewComerDayRewardViewModel> dayRewards;
    std::unique_ptr<CoinFlyAnimation> coinFly;

    void Start() override;
    void SetShown(bool shown) override;
    void Open();
    void Close();
    /// Every frame (from a scene object of its own): the countdown and the pulses.
    void Update();
    void UpdateCounters(int64_t days, int64_t hours);

    /// "4дн. 19ч." of the time left, in the language.
    static std::string CountdownText(std::chrono::seconds left);

private:
    MenuTabContext context_;
    NewComerPromoModel model_;
    const int32_t* enabled_;
    bool shown_ = false;
    bool running_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
