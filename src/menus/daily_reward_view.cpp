/*
 * Shows the daily reward pop-up and claims the reward from the server. The presenter holds the day
 * and the claim flag; Fetch fills them from the server's answer and UpdateView draws everything
 * from them, including whether the pop-up is open. A claim locks the button, waits for the answer,
 * and then either offers another try or plays the coins, sets a reminder and closes the pop-up.
 * Days count from 0 in the data and from 1 on screen.
 */
#include "menus/daily_reward_view.h"

#include <cstdio>
#include <ctime>

#include "menus/menu_requests.h"
#include "menus/menu_style.h"
#include "platform/debug_log.h"
#include "server/reward_requests.h"
#include "startup/localization_service.h"

namespace lumen {

namespace {

constexpr int kDailyReminderId = 10000;

}  // namespace

std::chrono::seconds UntilNextDayAt18(TimeText::TimePoint now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The next calendar day at 18:00; mktime normalizes the day past the month's end and
    // finds whether summer time holds on that day.
    local.tm_mday += 1;
    local.tm_hour = 18;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    const std::time_t due = std::mktime(&local);
    // On the 31st at 20:00 the day becomes 32, which mktime reads as the 1st of the next month;
    // 18:00 is then 22 hours away, or 79200 seconds, if the clocks do not change that night.
    return std::chrono::seconds(int64_t(due) - int64_t(t));
}

// [SECTION] Cards

void RewardCardView::Initialize(int32_t startPeriod, int32_t endPeriod, int32_t rewardAmount) {
    _startPeriod = startPeriod;
    _endPeriod = endPeriod;
    _rewardAmount = rewardAmount;
    SetCardText();
}

void RewardCardView::SetCardText() {
    // Expects day numbers that already count from 1; UpdateView adds the one.
    menu_style::SetText(_daysText, std::to_string(_startPeriod) + "-" + std::to_string(_endPeriod));
    menu_style::SetText(_rewardText, "<sprite name=coins> " + std::to_string(_rewardAmount));
}

void RewardCardView::HighlightCard(bool enable) {
    if (_highlight) _highlight->SetVisible(enable);
}

void RewardCardView::SetBackgroundSprite(Color sprite) {
    if (_background) _background->SetColor(sprite);
}

// [SECTION] The pop-up

DailyRewardView::DailyRewardView(MenuTabContext& context, Element& layer, size_t cards) {
    using namespace menu_style;
    auto& root = layer.Add<Element>("dailyReward");
    root.Stretch();
    graphics = &root;
    auto& veil = AddPlate(root, "veil", {0.5f, 0.5f}, {}, {}, kVeil);
    veil.Stretch();
    veil.SetInputTarget(true);
    auto& plate = AddPlate(root, "plate", {0.5f, 0.5f}, {0.0f, 40.0f}, {980.0f, 900.0f}, kPlate);
    AddCaption(plate, context.captions, "title", "Ежедневная награда", 60.0f, {0.0f, 370.0f}, {900.0f, 100.0f}, kGold);
    DayText = &AddText(plate, "DayText", 48.0f, {0.0f, 270.0f}, {900.0f, 80.0f});
    auto& strip = plate.Add<Element>("cardsViewport");
    strip.Place({0.5f, 0.5f}, {0.0f, 40.0f}, {940.0f, 300.0f});
    // The row of cards can be wider than this 940 strip; UpdateView slides it underneath.
    strip.SetClipsChildren(true);
    auto& container = strip.Add<Element>("cards");
    // At least one card's width, even when there are no tiers.
    container.Place({0.0f, 0.5f}, {20.0f, 0.0f}, {kCardStep * float(std::max<size_t>(cards, 1)), 300.0f});
    // With the pivot on the left edge, the x that UpdateView sets is where the row begins.
    container.SetPivot({0.0f, 0.5f});
    _cardsContainer = &container;
    for (size_t i = 0; i < cards; ++i) {
        RewardCardView card;
        auto& background = AddPlate(container, "card" + std::to_string(i), {0.0f, 0.5f},
                                    {kCardStep * float(i) + 110.0f, 0.0f}, {220.0f, 280.0f}, _inactiveCardSprite);
        card.root = &background;
        card._background = &background;
        auto& highlight = AddPlate(background, "highlight", {0.5f, 1.0f}, {0.0f, -12.0f}, {200.0f, 12.0f}, kText);
        highlight.SetVisible(false);
        card._highlight = &highlight;
        card._daysText = &AddText(background, "days", 44.0f, {0.0f, 60.0f}, {210.0f, 70.0f}, kButtonText);
        card._rewardText = &AddText(background, "reward", 44.0f, {0.0f, -50.0f}, {210.0f, 70.0f}, kButtonText);
        // Hidden until UpdateView gives the card a tier.
        background.SetVisible(false);
        _rewardCards.push_back(card);
    }
    _rewardClaimButton = &AddButton(plate, context.captions, "claimButton", "", {0.5f, 0.0f}, {0.0f, 180.0f},
                                    {460.0f, 130.0f}, &ButtonText);
    SetText(ButtonText, LocalizationService::GetText("Получить"));
    closeButton = &AddButton(plate, context.captions, "closeButton", "Закрыть", {0.5f, 0.0f}, {0.0f, 50.0f},
                             {300.0f, 90.0f}, nullptr, kQuietButton, kText);
    // Without a coin counter in the menu the coins fly to the pop-up's own plate, and without a
    // reward layer they are drawn in this layer.
    auto& counter = context.coinCounter ? *context.coinCounter : plate;
    Element& coins = context.rewardLayer ? *context.rewardLayer : layer;
    _coinFlyAnimation = std::make_unique<CoinFlyAnimation>(coins, counter, context.scheduler, context.clock);
    panel = std::make_unique<LmhPanelView>(root, context.scheduler, context.clock);
}

void DailyRewardView::UpdateView() {
    // The presenter sets itself after the view is built; until then there is nothing to draw.
    if (!presenter) return;
    // The claim flag opens and closes the pop-up; the Shown checks keep an animation from starting
    // again on every redraw.
    if (presenter->canClaim) {
        if (!panel->Shown()) panel->Appear();
    } else if (panel->Shown()) {
        panel->Disappear();
    }
    // All cards are hidden first, so those beyond the current tiers do not keep an old reward.
    for (RewardCardView& card : _rewardCards) card.root->SetVisible(false);
    menu_style::SetText(DayText,
                        LocalizationService::GetText("День") + " " + std::to_string(presenter->currentDay + 1));
    float offset = 0.0f;
    const std::vector<Tier>& tiers = presenter->DayTiers();
    for (size_t i = 0; i < tiers.size() && i < _rewardCards.size(); ++i) {
        const Tier& tier = tiers[i];
        RewardCardView& card = _rewardCards[i];
        card.root->SetVisible(true);
        card.Initialize(tier.firstDay + 1, tier.lastDay + 1, tier.reward);
        // Both ends of a tier belong to it: days 0 to 2 cover three days and read "1-3".
        const bool current = tier.firstDay <= presenter->currentDay && presenter->currentDay <= tier.lastDay;
        card.HighlightCard(current);
        card.SetBackgroundSprite(current ? _activeCardSprite : _inactiveCardSprite);
        // The first three cards need no slide. From the fourth on each adds one step, so a current
        // card at index 4 moves the row left by two steps.
        if (i >= 3) offset += kSlidePerCard;
        if (current) _cardsContainer->SetAnchoredPosition({20.0f - offset, 0.0f});
    }
    SetClaimButtonActive(presenter->canClaim);
}

void DailyRewardView::SetClaimButtonActive(bool active) {
    _rewardClaimButton->SetColor(active ? _activeClaimSprite : _inactiveClaimSprite);
    _rewardClaimButton->SetInteractable(active);
}

void DailyRewardView::PlayCoinAnimation() {
    // The amount comes from the presenter's current day, so the animation has to play before a new
    // fetch changes it.
    _coinFlyAnimation->ApplyAnimation(*_rewardClaimButton, presenter ? presenter->CurrentReward() : 1);
}

// [SECTION] Presenter

DailyRewardPresenter::DailyRewardPresenter(MenuTabContext& context, const DailyRewardModel& tiers,
                                           ReminderScheduler reminders)
    : view(context, context.panel, tiers.tiers.size()), tiers_(tiers), reminders_(std::move(reminders)) {
    // Must come before Fetch, because UpdateView does nothing without a presenter.
    view.presenter = this;
    view._rewardClaimButton->AddListener([this] { ClaimReward(); });
    view.closeButton->AddListener([this] { Close(); });
    // The roulette tab's way back to the pop-up.
    using namespace menu_style;
    Button& open = AddButton(context.panel, context.captions, "dailyRewardButton", "Ежедневная награда", {0.5f, 0.0f},
                             {0.0f, 420.0f}, {560.0f, 120.0f});
    open.AddListener([this] { Open(); });
    Fetch();
}

DailyRewardPresenter::~DailyRewardPresenter() = default;

void DailyRewardPresenter::Fetch() {
    // The answer may come after the menu is gone; the weak token then has expired and the handler
    // returns before using this.
    std::weak_ptr<int> alive = alive_;
    auto request = NewRequest<FetchDailyReward>();
    request->OnSuccess([this, alive](const std::string& answer) {
        if (alive.expired()) return;
        int day = 0;
        int flag = 0;
        // Both numbers must be read: "4,1" means day 4 with a reward to claim, while "4" alone
        // gives one value and leaves the previous state untouched.
        if (std::sscanf(answer.c_str(), "%d,%d", &day, &flag) != 2) {
            DebugLog::Warning("daily reward: the server's answer \"" + answer + "\" does not read as day,flag");
            return;
        }
        currentDay = day;
        canClaim = flag > 0;
        fetched = true;
        view.UpdateView();
    });
}

int32_t DailyRewardPresenter::CurrentReward() const {
    for (const Tier& tier : tiers_.tiers) {
        // The first tier that holds the day wins; a day outside every tier gives 1.
        if (tier.firstDay <= currentDay && currentDay <= tier.lastDay) return tier.reward;
    }
    return 1;
}

void DailyRewardPresenter::Open() {
    view.UpdateView();
    // With a reward waiting, UpdateView has already opened the pop-up. This opens it when there is
    // nothing to claim, so the player can still look at the tiers.
    if (!view.panel->Shown()) view.panel->Appear();
}

void DailyRewardPresenter::Close() {
    if (view.panel->Shown()) view.panel->Disappear();
}

void DailyRewardPresenter::ClaimReward() {
    // Locked before the request goes out, so a second press cannot send a second claim.
    view._rewardClaimButton->SetInteractable(false);
    menu_style::SetText(view.ButtonText, LocalizationService::GetText("Обработка..."));
    std::weak_ptr<int> alive = alive_;
    // Shared by the two callbacks, which run after this function has returned: success sets it,
    // and the resolved handler reads it to tell a paid claim from a failed one.
    auto claimed = std::make_shared<bool>(false);
    auto request = NewRequest<ClaimDailyReward>();
    request->OnSuccess([claimed](const std::string&) { *claimed = true; });
    request->OnResolved([this, alive, claimed](const std::string&) {
        if (alive.expired()) return;
        ++claimsAnswered;
        if (!*claimed) {
            menu_style::SetText(view.ButtonText, LocalizationService::GetText("Ошибка"));
            // The claim did not go through, so the button is released for another try.
            view._rewardClaimButton->SetInteractable(true);
            menu_requests::FetchGameServer(alive);
            return;
        }
        menu_style::SetText(view.ButtonText, LocalizationService::GetText("Получено"));
        // Plays while currentDay is still the day that was claimed.
        view.PlayCoinAnimation();
        if (reminders_) {
            // Set only after a successful claim, and timed for 18:00 on the next day.
            reminders_(kDailyReminderId, LocalizationService::GetText("Ежедневная награда ждёт"),
                       LocalizationService::GetText("Забери свой бонус и продолжай историю"),
                       UntilNextDayAt18(TimeText::Now()));
        }
        // Cleared here without waiting for a fetch, so a redraw in the meantime keeps the button
        // inactive.
        canClaim = false;
        // The pop-up closes from the fetch's callback, not at once, which leaves the coins time on
        // screen.
        menu_requests::FetchGameServer(alive, [this] { view.panel->Disappear(); });
    });
}

}  // namespace lumen
