/*
 * Runs the newcomer week: a button with a countdown, a pop-up of day cards and the collecting of
 * their rewards. The constructor builds the elements and pairs each card with a view model; Start
 * then decides whether the promo runs, fills the cards and starts the quests of the days reached
 * so far. A collect press asks the server, and the answer updates the card and finishes the quest.
 * A scene object calls Update each frame for the pulses and the countdown, guarded by the alive_
 * token that is also passed along with server requests.
 */
#include "menus/newcomer_promo_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "account/user_data_manager.h"
#include "menus/menu_requests.h"
#include "menus/menu_style.h"
#include "platform/debug_log.h"
#include "platform/game_clock.h"
#include "platform/ui/scene.h"
#include "startup/localization_service.h"

namespace lumen {

namespace {

// Serves both as the promo's length in days since registration and as the number of days the model
// must hold.
constexpr int64_t kPromoDays = 7;

/// Runs the view model's per-frame work while the menu lives.
class PromoTicker : public SceneObject {
public:
    // The tick captures a raw pointer to the view model, while this object belongs to the scene
    // and may outlive it. The expired token stops the calls from then on.
    PromoTicker(std::weak_ptr<int> alive, std::function<void()> tick)
        : alive_(std::move(alive)), tick_(std::move(tick)) {}
    void Update(const FrameTime&) override {
        if (!alive_.expired()) tick_();
    }

private:
    std::weak_ptr<int> alive_;
    std::function<void()> tick_;
};

// Counts from zero and drops the partial day: 86399 seconds give 0, 86400 give 1. Without user
// data the result is 0.
int64_t WholeDaysSinceRegistration() {
    const UserDataManager* owner = UserDataManager::singleton;
    if (!owner) return 0;
    return owner->profilePublicData.SinceRegistration().count() / (24 * 3600);
}

}  // namespace

// [SECTION] One day card

NewComerDayRewardView::NewComerDayRewardView(MenuTabContext& context, Element& parent, Vec2 position) {
    using namespace menu_style;
    CardImage = &AddPlate(parent, "dayCard", {0.5f, 0.5f}, position, {300.0f, 360.0f}, DefaultCardSprite);
    root = CardImage;
    ActivePanel = &AddPlate(*CardImage, "active", {0.5f, 1.0f}, {0.0f, -8.0f}, {280.0f, 10.0f}, kGold);
    DayText = &AddText(*CardImage, "DayText", 40.0f, {0.0f, 140.0f}, {280.0f, 60.0f}, kGold);
    DayActivePanel = &AddPlate(*CardImage, "dayActive", {0.0f, 1.0f}, {24.0f, -30.0f}, {20.0f, 20.0f}, kGold);
    DescriptionText = &AddText(*CardImage, "DescriptionText", 28.0f, {0.0f, 60.0f}, {280.0f, 110.0f});
    MoneyRewardPanel = &CardImage->Add<Element>("money");
    MoneyRewardPanel->Place({0.5f, 0.5f}, {-70.0f, -30.0f}, {140.0f, 50.0f});
    MoneyRewardText = &AddText(*MoneyRewardPanel, "MoneyRewardText", 32.0f, {}, {140.0f, 50.0f}, kGold);
    TicketRewardPanel = &CardImage->Add<Element>("tickets");
    TicketRewardPanel->Place({0.5f, 0.5f}, {70.0f, -30.0f}, {140.0f, 50.0f});
    TicketRewardText = &AddText(*TicketRewardPanel, "TicketRewardText", 32.0f, {}, {140.0f, 50.0f}, kGold);
    auto& bar = AddPlate(*CardImage, "progressBack", {0.5f, 0.5f}, {0.0f, -85.0f}, {260.0f, 24.0f}, kPlate);
    ProgressPanel = &AddPlate(bar, "ProgressPanel", {0.0f, 0.5f}, {}, {260.0f, 24.0f}, kGold);
    // Anchor and pivot both lie at the left middle, so the plate starts at the bar's left edge and
    // covers its full 260 units.
    ProgressPanel->SetPivot({0.0f, 0.5f});
    ProgressPanelText = &AddText(bar, "ProgressPanelText", 26.0f, {}, {260.0f, 30.0f}, kButtonText);
    // The fade acts on the whole card, not just on the reward button.
    RewardCanvasGroup = CardImage;
    RewardContainer = &CardImage->Add<Element>("rewardContainer");
    RewardContainer->Place({0.5f, 0.0f}, {0.0f, 45.0f}, {240.0f, 70.0f});
    RewardPanel = &AddButton(*RewardContainer, context.captions, "RewardPanel", "", {0.5f, 0.5f}, {}, {240.0f, 70.0f},
                             &RewardText);
    // Replaces the size AddButton derived from the height, 29.4 for 70. The empty key keeps the
    // label out of the captions, so Init and CollectReward set its text themselves.
    RewardText->SetFontSize(30.0f);
}

void NewComerDayRewardView::Init(int32_t day, const std::string& description, int32_t money, int32_t tickets,
                                 bool collected, bool canCollect, bool active, bool today, bool lastDay,
                                 int32_t progress, int32_t maxProgress) {
    using menu_style::SetText;
    moneyReward = money;
    // Must be set before UpdateCardState below, because SetRewardPulse reads it to decide whether
    // the card may pulse.
    isActive = active;
    SetText(DayText, LocalizationService::GetText("День") + " " + std::to_string(day));
    SetText(DescriptionText, LocalizationService::GetText(description));
    DayActivePanel->SetVisible(active);
    MoneyRewardPanel->SetVisible(money > 0);
    if (money > 0) SetText(MoneyRewardText, "<sprite name=coins> " + std::to_string(money));
    TicketRewardPanel->SetVisible(tickets > 0);
    if (tickets > 0) SetText(TicketRewardText, "<sprite name=tickets> " + std::to_string(tickets));
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow. A
    // progress of 5 out of 3 shows as 3/3; a maximum of 0 shows 0/0 with a full bar.
    const int32_t p = std::clamp(progress, 0, std::max(0, maxProgress));
    SetText(ProgressPanelText, std::to_string(p) + "/" + std::to_string(maxProgress));
    ProgressPanel->SetFill(FillMethod::Horizontal, maxProgress > 0 ? float(p) / float(maxProgress) : 1.0f);
    UpdateCardState(collected, canCollect, today, lastDay);
    RewardPanel->SetVisible(false);
    if (collected) {
        SetText(RewardText, LocalizationService::GetText("Получено"));
    } else if (canCollect) {
        RewardPanel->SetVisible(true);
        SetText(RewardText, LocalizationService::GetText("Получить"));
    } else {
        SetText(RewardText, LocalizationService::GetText("Награда"));
    }
}

// Derives the card's look from its flags. The complete colour wins over the last day's, so a
// finished last day looks like any other finished one. The top strip marks a reward ready to
// collect or today's uncollected card; the last day gets it only when ready.
void NewComerDayRewardView::UpdateCardState(bool collected, bool canCollect, bool today, bool lastDay) {
    const bool ready = canCollect && !collected;
    CardImage->SetColor(collected || canCollect ? CompleteCardSprite : lastDay ? LastDayCardSprite : DefaultCardSprite);
    ActivePanel->SetVisible(ready || (today && !collected && !lastDay));
    // Passing the old start time back keeps the wave's phase when a card is filled again.
    SetRewardPulse(ready, pulseStartedAt);
    // A fade still running would overwrite the opacity set on the next line, so it is stopped
    // first.
    rewardFade_.Stop();
    RewardCanvasGroup->SetGroupAlpha(collected ? 0.7f : 1.0f);
}

void NewComerDayRewardView::SetRewardPulse(bool enabled, double now) {
    isRewardPulsing = enabled && isActive;
    // Returns to the normal size, since a pulse switched off midway would otherwise leave the
    // container enlarged.
    RewardContainer->SetScale(1.0f);
    pulseStartedAt = now;
}

void NewComerDayRewardView::Tick(double now) {
    if (!isRewardPulsing) return;
    const double e = now - pulseStartedAt;
    // A raised cosine that starts and ends each period at rest. With a period of 1 second and a
    // scale of 1.1, 0.25 s gives wave 0.5 and scale 1.05, 0.5 s gives 1.1, and 1 s is back at 1.0.
    const double wave = std::clamp((1.0 - std::cos(2.0 * std::numbers::pi * e / RewardPulseDuration)) / 2.0, 0.0, 1.0);
    RewardContainer->SetScale(float(1.0 + wave * (RewardPulseScale - 1.0)));
}

void NewComerDayRewardView::CollectReward(Scheduler& scheduler, const GameClock& clock) {
    // Once collected is true the other flags change nothing: the card turns to the complete
    // colour, the strip and pulse stop, and the opacity drops to 0.7 at once.
    UpdateCardState(true, false, false, false);
    if (coinFlyAnimation) coinFlyAnimation->ApplyAnimation(*RewardPanel, moneyReward);
    RewardPanel->SetVisible(false);
    menu_style::SetText(RewardText, LocalizationService::GetText("Получено"));
    // Only an active card that can be seen gets the gradual fade, so its opacity goes back to 1
    // first. Any other card keeps the 0.7 just set.
    if (isActive && root->VisibleInHierarchy()) {
        RewardCanvasGroup->SetGroupAlpha(1.0f);
        rewardFade_ = scheduler.Start(Dim(clock));
    }
}

// Waits out the delay, then lowers the opacity linearly to 0.7: from 1.0 over 0.3 s, it passes
// 0.85 at 0.15 s. The clock is held by reference across the waits, so it must outlive the routine.
Routine NewComerDayRewardView::Dim(const GameClock& clock) {
    co_await WaitSeconds(RewardFadeDelay);
    const float from = RewardCanvasGroup->GroupAlpha();
    for (double t = 0; t < RewardFadeDuration; t += clock.deltaTime()) {
        RewardCanvasGroup->SetGroupAlpha(float(from + (0.7 - from) * (t / RewardFadeDuration)));
        co_await WaitNextFrame();
    }
    // The loop ends before writing the value for the full duration, so the exact end is set here.
    RewardCanvasGroup->SetGroupAlpha(0.7f);
}

// [SECTION] One day's view model

void NewComerDayRewardViewModel::Init(const NewComerPromoDayModel& day) {
    // Kept for OnCollectPress, which takes the day number, rewards and required progress from it.
    lastModel = day;
    UserDataManager* owner = UserDataManager::singleton;
    // A day without a quest counts as progress 0 and not collected.
    const NewComerPromoQuest* quest = owner ? owner->NewComerPromoGetQuest(day.day) : nullptr;
    const int32_t progress = quest ? quest->progress : 0;
    const bool collected = quest && quest->collected > 0;
    const int64_t d = WholeDaysSinceRegistration();
    int32_t lastDay = 0;
    for (const NewComerPromoDayModel& m : model->days) lastDay = std::max(lastDay, m.day);
    // Days in the model count from 1 and the days since registration from 0, hence d + 1. With d =
    // 2, days 1 to 3 are active and day 3 is today. The last day is the highest number in the
    // model, wherever it stands in the list.
    view->Init(day.day, day.description, day.goldReward, day.ticketReward, collected, progress >= day.maxTaskProgress,
               d + 1 >= day.day, d + 1 == day.day, day.day == lastDay, progress, day.maxTaskProgress);
}

void NewComerDayRewardViewModel::OnCollectPress() {
    UserDataManager* owner = UserDataManager::singleton;
    if (!owner) return;
    // The quest is read again at the press, as it may have changed since the card was filled. Too
    // little progress or a reward already collected ends the press without a request.
    const NewComerPromoQuest* quest = owner->NewComerPromoGetQuest(lastModel.day);
    const int32_t progress = quest ? quest->progress : 0;
    if (progress < lastModel.maxTaskProgress || (quest && quest->collected > 0)) return;
    // Copied because Start may refill lastModel while the request is under way; the answer must
    // finish the day that was pressed.
    const int32_t day = lastModel.day;
    NewComerDayRewardView* card = view;
    MenuTabContext* ctx = context;
    std::weak_ptr<int> token = alive;
    // Blocks a second press until the answer arrives; the callback enables the button again
    // whether or not the reward was taken.
    view->RewardPanel->SetInteractable(false);
    menu_requests::AskServerToEarn(token, lastModel.ticketReward, lastModel.goldReward, std::nullopt, std::nullopt,
                                   [this, card, ctx, day, token](bool taken) {
                                       if (taken) card->CollectReward(ctx->scheduler, ctx->clock);
                                       card->RewardPanel->SetInteractable(true);
                                       // A refused collection still closes the day.
                                       if (UserDataManager* o = UserDataManager::singleton) {
                                           o->NewComerPromoFinishQuest(day);
                                       }
                                       ++collectsAnswered;
                                       menu_requests::FetchGameServer(token);
                                   });
}

// [SECTION] The promo

NewComerPromoViewModel::NewComerPromoViewModel(MenuTabContext& context, const NewComerPromoModel& model,
                                               const int32_t* enabled)
    : context_(context), model_(model), enabled_(enabled) {
    using namespace menu_style;
    NewComerButton = &AddButton(context.panel, context.captions, "newComerButton", "", {0.0f, 1.0f}, {20.0f, -330.0f},
                                {180.0f, 70.0f}, &SmallDayCount, kPlateLight, kGold);
    // Left of the carousel's card, clear of its badge.
    SmallDayCount->SetFontSize(30.0f);
    // Stays hidden until Start has found the promo running and SetShown has allowed it.
    NewComerButton->SetVisible(false);
    NewComerButton->AddListener([this] { Open(); });
    Element& layer = context.rewardLayer ? *context.rewardLayer : context.panel;
    auto& popup = layer.Add<Element>("newComerPanel");
    popup.Stretch();
    auto& veil = AddPlate(popup, "veil", {0.5f, 0.5f}, {}, {}, kVeil);
    veil.Stretch();
    // AddPlate switches input off; the veil needs it on so that taps beside the plate do not reach
    // the menu below.
    veil.SetInputTarget(true);
    auto& plate = AddPlate(popup, "plate", {0.5f, 0.5f}, {0.0f, 0.0f}, {1040.0f, 1500.0f}, kPlate);
    AddCaption(plate, context.captions, "title", "Подарки новичку", 58.0f, {0.0f, 680.0f}, {960.0f, 90.0f}, kGold);
    BigDayCount = &AddText(plate, "BigDayCount", 44.0f, {0.0f, 600.0f}, {960.0f, 70.0f});
    Button& close = AddButton(plate, context.captions, "closeButton", "Закрыть", {0.5f, 0.0f}, {0.0f, 70.0f},
                              {300.0f, 90.0f}, nullptr, kQuietButton, kText);
    close.AddListener([this] { Close(); });
    // Created before the cards, which each store a raw pointer to it. Without a coin counter the
    // coins get the pop-up's plate as their target.
    coinFly = std::make_unique<CoinFlyAnimation>(layer, context.coinCounter ? *context.coinCounter : plate,
                                                 context.scheduler, context.clock);
    // The first card in the scene shows the last day: three rows of cards, the last day at the top.
    const size_t count = std::min<size_t>(model_.days.size(), size_t(kPromoDays));
    for (size_t j = 0; j < count; ++j) {
        // Fills rows of three from the top left: card 4 lands at (0, -10), and card 6 starts the
        // third row at (-330, -400).
        const Vec2 position{-330.0f + 330.0f * float(j % 3), 380.0f - 390.0f * float(j / 3)};
        cards.push_back(std::make_unique<NewComerDayRewardView>(context_, plate, position));
        cards.back()->coinFlyAnimation = coinFly.get();
    }
    // Sized once, before the listeners below capture references to its elements. Resizing it later
    // could move them and leave those references dangling.
    dayRewards.resize(count);
    for (size_t j = 0; j < count; ++j) {
        NewComerDayRewardViewModel& vm = dayRewards[j];
        vm.view = cards[j].get();
        // Points at this object's own copies of the model and context, so the constructor's
        // arguments need not outlive the call.
        vm.model = &model_;
        vm.context = &context_;
        vm.alive = alive_;
        cards[j]->RewardPanel->AddListener([&vm] { vm.OnCollectPress(); });
    }
    NewComerPanel = std::make_unique<LmhPanelView>(popup, context.scheduler, context.clock);
    if (model_.days.size() < size_t(kPromoDays)) {
        DebugLog::Warning("newcomer promo: promo/newcomer.json has " + std::to_string(model_.days.size()) +
                          " days, not seven; the promo is not shown");
    }
    context.scene.Add<PromoTicker>(alive_, [this] { Update(); });
}

NewComerPromoViewModel::~NewComerPromoViewModel() = default;

void NewComerPromoViewModel::Start() {
    // Cleared first, so every early return below leaves the promo stopped and its button hidden.
    running_ = false;
    NewComerButton->SetVisible(false);
    UserDataManager* owner = UserDataManager::singleton;
    // The switch is read through its pointer on each call, so a value that changes after
    // construction is noticed by the next Start.
    if (!owner || !enabled_ || *enabled_ <= 0) return;
    // The file must hold the seven days in order; fewer cannot be shown as a week.
    if (model_.days.size() < size_t(kPromoDays)) return;
    const int64_t d = WholeDaysSinceRegistration();
    // The registration day is day 0, so the promo runs for values 0 to 6 and ends at 7.
    if (d >= kPromoDays) return;
    running_ = true;
    NewComerButton->SetVisible(shown_);
    const size_t n = model_.days.size();
    // The cards run backwards through the model: with seven days, card 0 shows days[6] and card 6
    // shows days[0].
    for (size_t j = 0; j < dayRewards.size(); ++j) dayRewards[j].Init(model_.days[n - 1 - j]);
    // Covers each day up to today, including those on which the menu was not opened: d = 2 checks
    // the first three. An existing quest is left alone, which keeps its progress.
    for (int64_t k = 0; k <= d && k < int64_t(n); ++k) {
        const NewComerPromoDayModel& day = model_.days[size_t(k)];
        if (!owner->NewComerPromoGetQuest(day.day)) owner->NewComerPromoStartNewQuest(day.day, day.type);
    }
    // The quests just made count as not done: the cards show them.
    for (size_t j = 0; j < dayRewards.size(); ++j) dayRewards[j].Init(model_.days[n - 1 - j]);
}

void NewComerPromoViewModel::SetShown(bool shown) {
    shown_ = shown;
    NewComerButton->SetVisible(shown && running_);
    // The pop-up may sit in the reward layer, outside the tab's own panel, so hiding the tab would
    // not hide it; it has to be closed here.
    if (!shown && NewComerPanel->Shown()) NewComerPanel->Disappear();
}

void NewComerPromoViewModel::Open() {
    if (!running_) return;
    // Refreshes the cards and starts the quests of newly reached days, since a day may have passed
    // while the menu stayed open.
    Start();
    NewComerPanel->Appear();
}

void NewComerPromoViewModel::Close() {
    if (NewComerPanel->Shown()) NewComerPanel->Disappear();
}

std::string NewComerPromoViewModel::CountdownText(std::chrono::seconds left) {
    // Negative time counts as zero. 414000 seconds give 4 days and 19 hours; minutes are dropped,
    // so the last hour reads as zero days and zero hours.
    const int64_t s = std::max<int64_t>(0, left.count());
    return menu_style::Format("{0}{1}. {2}{3}.", {std::to_string(s / 86400), LocalizationService::GetText("дн"),
                                                  std::to_string(s / 3600 % 24), LocalizationService::GetText("ч")});
}

void NewComerPromoViewModel::UpdateCounters(int64_t days, int64_t hours) {
    // The text changes at most once an hour, so SetText skips the write on nearly every frame.
    const std::string text = CountdownText(std::chrono::seconds(days * 86400 + hours * 3600));
    menu_style::SetText(SmallDayCount, text);
    menu_style::SetText(BigDayCount, text);
}

void NewComerPromoViewModel::Update() {
    const double now = context_.clock.time();
    // Cards tick before the running check, so a pulse does not depend on the countdown.
    for (auto& card : cards) card->Tick(now);
    if (!running_) return;
    const UserDataManager* owner = UserDataManager::singleton;
    if (!owner) return;
    // Counts down from 604800 seconds: 2 days and 5 hours after registration, 190800 seconds,
    // leaves 414000, shown as 4 days and 19 hours. Past the end it holds at zero, and the promo is
    // stopped by the next Start, not here.
    const int64_t left = kPromoDays * 86400 - owner->profilePublicData.SinceRegistration().count();
    UpdateCounters(std::max<int64_t>(0, left) / 86400, std::max<int64_t>(0, left) / 3600 % 24);
}

}  // namespace lumen
