// The rewards of the menu with the real lumen-backend and a pinned clock: the daily reward's
// cards across days, its claim, refusal and reminder (18:00 of the next day across a month end
// and summer time); the shop's ads coming back over 0/119/120/360 minutes and after the menu
// was closed, one stand-in ad watched and one skipped; the newcomer promo's quests, cards and a
// collection through the server.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "menu_harness.h"
#include "menus/ads_manager.h"
#include "menus/daily_reward_view.h"
#include "menus/newcomer_promo_view.h"
#include "menus/shop_tab.h"
#include "platform/debug_log.h"
#include "platform/ui/engine.h"
#include "platform/ui/stand_in_rewarded_ads.h"
#include "server/account_credentials.h"
#include "state/time_text.h"

namespace lumen::menu_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Drives the menu's reward panels and compares three places: what a panel shows, the client's data
// and the record on the server. RewardsTest puts its factories into h.env before h.Open(), so the
// menu is built with the demo tiers and quests, the fixture's AdsManager and a callback that notes
// reminders. TimeText reads the fixture's now, which stands still until a test moves it, while
// stepping the harness carries frames and animations on. Values that decide what opens are set
// before h.Open(), and panel references are taken again after it.
template <class T>
T DemoRecord(const std::string& relative) {
    std::ifstream in(fs::path(LUMEN_DEMO_CONTENT_DIR) / "release/lumenhall" / relative);
    std::stringstream text;
    text << in.rdbuf();
    // A file that is missing or does not parse fails the expectation but still yields a default T,
    // because ASSERT_ macros cannot be used in a function that returns a value.
    auto record = RecordFromJsonText<T>(text.str());
    EXPECT_TRUE(record.has_value()) << relative;
    return record.value_or(T{});
}

class RewardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        start = std::chrono::system_clock::from_time_t(1718445600);  // 2024-06-15 10:00 UTC
        now = start;
        // The lambda reads now at each call, so a test moves the clock by assigning now and need
        // not pin it again.
        pinned.emplace(TimeText::Pin([this] { return now; }));
        tiers = DemoRecord<DailyRewardModel>("promo/daily_reward.json");
        newcomer = DemoRecord<NewComerPromoModel>("promo/newcomer.json");
        ads = std::make_unique<AdsManager>(h.app.GetEngine().Ads());
        // Both values lie well below the limit of 3.0 that the ad test gives StepUntil.
        network().SetTimings(0.2, 1.0);
        // The three factories read the fixture when they run, not here. A test that changes
        // newcomer before h.Open(), as the five-day case does, therefore gets its change in the
        // new panel.
        h.env->panels.shop = [this](MenuTabContext& context) { return std::make_unique<ShopTab>(context, ads.get()); };
        h.env->panels.dailyReward = [this](MenuTabContext& context) {
            // The callback takes the place of real scheduling: it keeps the id and the delay and
            // drops the two texts, so a test can check what would have been scheduled.
            return std::make_unique<DailyRewardPresenter>(
                context, tiers, [this](int id, const std::string&, const std::string&, std::chrono::seconds after) {
                    reminders.emplace_back(id, after);
                });
        };
        h.env->panels.newComerPromo = [this](MenuTabContext& context) {
            // The switch is passed as a pointer into h.menuData, so the 0 or 1 a test writes there
            // is what the promo reads.
            return std::make_unique<NewComerPromoViewModel>(context, newcomer, &h.menuData.NewComerPromoEnabled);
        };
    }
    // The pinned clock calls a lambda that uses this, so it is dropped while the fixture still
    // exists.
    void TearDown() override { pinned.reset(); }

    StandInRewardedAds& network() { return dynamic_cast<StandInRewardedAds&>(h.app.GetEngine().Ads()); }
    // Needs a menu opened by h.Open(). The cast to a reference throws when another panel type was
    // installed, so a wrong factory ends the test at once. The same holds for Shop() and Promo().
    DailyRewardPresenter& Daily() { return dynamic_cast<DailyRewardPresenter&>(*h.menu().dailyReward); }
    ShopTab& Shop() { return dynamic_cast<ShopTab&>(*h.menu().shopTab); }
    NewComerPromoViewModel& Promo() { return dynamic_cast<NewComerPromoViewModel&>(*h.menu().newComerPromo); }
    // Asks the server's record, not the client's copy. A missing field gives -1, which cannot be
    // taken for an empty account.
    int Coins() { return h.ServerRecord().value("moneyOnAccount", -1); }
    // Changes the day of the harness's account straight in the backend's database file, past the
    // client. It has to run before h.Open() so that the menu fetches the new day.
    void SetDailyDay(int day) {
        lumen::testing::RunCommand({lumen::testing::BackendProgram(), "grant", "--db",
                                    (h.dir.path() / "backend.db").string(), "--uid",
                                    std::to_string(h.credentials->Uid()), "--daily-day", std::to_string(day)});
    }

    // Declared first and so destroyed last: ads is built from this harness's engine and has to go
    // before it.
    MenuHarness h;
    std::unique_ptr<AdsManager> ads;
    DailyRewardModel tiers;
    NewComerPromoModel newcomer;
    std::vector<std::pair<int, std::chrono::seconds>> reminders;
    // The fixed origin for stamps and expectations; now is the one that moves.
    TimeText::TimePoint start;
    TimeText::TimePoint now;
    std::optional<TimeText::PinnedClock> pinned;
};

// [SECTION] Daily reward

TEST_F(RewardsTest, TheCardOfTheServersDayIsHighlightedAndSlidesIntoView) {
    struct Case {
        int day;
        int card;     // highlighted, -1: none
        float slide;  // the container moved left by
    };
    // Days count from 0 while the cards and DayText count from 1. Day 4 is shown as 5 and falls on
    // card 1, "4-6"; day 10 is shown as 11, and its card 3 needs the container moved by 56; day 40
    // lies past the last tier.
    const Case cases[] = {{0, 0, 0.0f}, {4, 1, 0.0f}, {10, 3, 56.0f}, {40, -1, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        SetDailyDay(c.day);
        // Opened anew for each case, since the day is fetched when the menu opens.
        h.Open();
        DailyRewardPresenter& daily = Daily();
        ASSERT_TRUE(h.WaitForServer([&] { return daily.fetched; }));
        EXPECT_EQ(daily.currentDay, c.day);
        EXPECT_TRUE(daily.view.graphics->Visible()) << "a claim is possible: the pop-up shows";
        EXPECT_EQ(daily.view.DayText->Text(), "День " + std::to_string(c.day + 1));
        for (size_t i = 0; i < daily.view._rewardCards.size(); ++i) {
            EXPECT_EQ(daily.view._rewardCards[i]._highlight->Visible(), int(i) == c.card) << i;
        }
        EXPECT_EQ(daily.view._rewardCards[1]._daysText->Text(), "4-6");
        if (c.card >= 0) {
            // The container rests at x = 20, so the slide of 56 for day 10 leaves it at -36.
            EXPECT_FLOAT_EQ(daily.view._cardsContainer->AnchoredPosition().x, 20.0f - c.slide);
            EXPECT_EQ(daily.CurrentReward(), tiers.tiers[size_t(c.card)].reward);
        } else {
            EXPECT_EQ(daily.CurrentReward(), 1) << "outside every tier";
        }
    }
}

TEST_F(RewardsTest, AClaimFliesTheCoinsSchedulesTheReminderAndASecondIsRefused) {
    // Read before anything is claimed; the later checks add to this amount instead of assuming
    // what a new account holds.
    const int before = Coins();
    h.Open();
    h.menu().mainMenu->SwitchPanel(1);  // the roulette tab, where the pop-up is
    DailyRewardPresenter& daily = Daily();
    ASSERT_TRUE(h.WaitForServer([&] { return daily.fetched; }));
    ASSERT_TRUE(daily.view._rewardClaimButton->Interactable());
    ASSERT_TRUE(MenuHarness::Press(daily.view._rewardClaimButton));
    // Checked before the wait, in the time between the press and the answer, when a second press
    // must not be possible.
    EXPECT_EQ(daily.view.ButtonText->Text(), "Обработка...");
    EXPECT_FALSE(daily.view._rewardClaimButton->Interactable());
    ASSERT_TRUE(h.WaitForServer([&] { return daily.claimsAnswered == 1; }));
    EXPECT_EQ(daily.view.ButtonText->Text(), "Получено");
    EXPECT_EQ(Coins(), before + tiers.tiers[0].reward);
    EXPECT_EQ(daily.view._coinFlyAnimation->flightsStarted, 1);
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(reminders[0].first, 10000);
    // Compared with the helper's own result for the pinned time, so the time zone of the machine
    // does not matter. The helper is checked by itself in DailyReminder.
    EXPECT_EQ(reminders[0].second, UntilNextDayAt18(now));
    // The flight starts with the answer, but coins count as arrived only as frames pass.
    h.StepSeconds(3.0);
    EXPECT_EQ(daily.view._coinFlyAnimation->coinsArrived, tiers.tiers[0].reward);
    EXPECT_FALSE(daily.view.graphics->Visible()) << "hidden once the server data came";

    // The device's clock a day ahead: the server's UTC day decides, and the pop-up stays away.
    h.serverTime = start;
    // Only the device moves on; h.serverTime stays at start, so by the server's day the reward is
    // already taken.
    now = start + 24h;
    h.Open();
    DailyRewardPresenter& again = Daily();
    ASSERT_TRUE(h.WaitForServer([&] { return again.fetched; }));
    EXPECT_FALSE(again.canClaim);
    EXPECT_FALSE(again.view.graphics->Visible());
    // Opened by hand, as the pop-up does not come up by itself without a claim. The button has to
    // stay locked even then.
    again.Open();
    EXPECT_FALSE(again.view._rewardClaimButton->Interactable());
    again.ClaimReward();  // forced: the server refuses and nothing changes
    ASSERT_TRUE(h.WaitForServer([&] { return again.claimsAnswered == 1; }));
    EXPECT_EQ(again.view.ButtonText->Text(), "Ошибка");
    EXPECT_EQ(Coins(), before + tiers.tiers[0].reward);
    // The first claim moved the day from 0 to 1, and the refused one must not move it to 2.
    EXPECT_EQ(h.ServerRecord()["dailyRewardDay"], 1);
}

TEST(DailyReminder, EighteenOClockOfTheNextCalendarDay) {
    struct Case {
        const char* zone;
        const char* localNow;  // "YYYY-MM-DD HH:MM"
        int64_t seconds;
    };
    // From 10:00 to 18:00 the next day is 8 + 24 = 32 hours. In Berlin noon to 18:00 the next day
    // would be 30 hours, but the night in March loses one (29) and the night in October gains one
    // (31), so adding a fixed 24 hours would miss.
    const Case cases[] = {
        {"UTC", "2024-06-15 10:00", 32 * 3600},
        {"UTC", "2024-01-31 23:30", 18 * 3600 + 1800},     // the next day is in February
        {"Europe/Berlin", "2024-03-30 12:00", 29 * 3600},  // summer time begins that night
        {"Europe/Berlin", "2024-10-26 12:00", 31 * 3600},  // and ends
        {"Europe/Berlin", "2024-12-31 20:00", 22 * 3600},  // the next year
    };
    const char* old = std::getenv("TZ");
    // Copied before the loop, because setenv may change or free the text getenv pointed to. After
    // that old only tells whether TZ was set.
    const std::string saved = old ? old : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.localNow);
        setenv("TZ", c.zone, 1);
        // Makes the C library take up the new TZ before the local times are worked out.
        tzset();
        std::tm tm{};
        strptime(c.localNow, "%Y-%m-%d %H:%M", &tm);
        // Lets mktime find out whether summer time holds. With 0, noon on 2024-10-26 would be read
        // as winter time, an hour late, and the result would be 30 hours instead of 31.
        tm.tm_isdst = -1;
        const auto now = std::chrono::system_clock::from_time_t(std::mktime(&tm));
        const auto after = UntilNextDayAt18(now);
        EXPECT_EQ(after.count(), c.seconds);
    }
    // An unset TZ is not the same as an empty one, so it is removed again rather than set to "".
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// [SECTION] Shop: rewarded ads

TEST_F(RewardsTest, SpentAdsComeBackOneEveryTwoHoursCountedOverTheWholeTimeSince) {
    struct Case {
        int available;
        std::chrono::seconds since;
        int after;
        std::chrono::minutes clockMoved;
    };
    // Each full 120 minutes gives one ad and moves the stamp by 120. With 1 ad and 250 minutes,
    // two come back, the stamp moves by 240 and the other 10 minutes count towards the next. At
    // 119 minutes the stamp stays, so the waiting so far is not lost.
    const Case cases[] = {
        {0, 0min, 0, 0min},          {0, 119min, 0, 0min},
        {0, 120min + 1s, 1, 120min}, {0, 360min + 1min, 3, 360min},  // the menu was closed meanwhile: all three at once
        {1, 250min, 3, 240min},                                      // two back, the rest carried over
    };
    h.Open();
    h.menu().mainMenu->SwitchPanel(3);
    ShopAdsSectionViewModel& section = *Shop().adsSection;
    GameClientData& data = h.owner->gameClientData;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.available) + " ads, " + std::to_string(c.since.count()) + " min");
        data.availableAds = c.available;
        data.adRecoveryTime = TimeText::FormatTimeStamp(start);
        now = start + c.since;
        h.Step();
        // Called directly, so the check does not depend on when the section's own second is up.
        section.OneSecondTick();
        EXPECT_EQ(data.availableAds, c.after);
        EXPECT_EQ(data.adRecoveryTime, TimeText::FormatTimeStamp(start + c.clockMoved));
    }
    // No ad left: the button counts down to the next one and cannot be pressed.
    data.availableAds = 0;
    data.adRecoveryTime = TimeText::FormatTimeStamp(start);
    now = start + 30min;
    section.OneSecondTick();
    // 30 of the 120 minutes have passed, which leaves 90.
    EXPECT_EQ(Shop().adsView->buttonText->Text(), "01:30:00");
    EXPECT_FALSE(Shop().adsView->adsButton->Interactable());
    EXPECT_EQ(Shop().adsView->adCounter->Text(), "0/3");
    // An unreadable clock is only set to now.
    data.adRecoveryTime = "";
    section.OneSecondTick();
    EXPECT_EQ(data.adRecoveryTime, TimeText::FormatTimeStamp(now));
    // Time that cannot be measured gives no ad.
    EXPECT_EQ(data.availableAds, 0);
}

TEST_F(RewardsTest, AWatchedAdPaysTwoCoinsOnceItClosedAndASkippedOnePaysNothing) {
    const int before = Coins();
    h.Open();
    h.menu().mainMenu->SwitchPanel(3);
    ShopTab& shop = Shop();
    EXPECT_FALSE(shop.adsView->adsButton->Interactable()) << "no ad is ready yet";
    ASSERT_TRUE(h.StepUntil([&] { return ads->adIsLoaded(); }, 3.0));
    // Loading alone does not unlock the button; the section notices it at its next check, so
    // slightly more than a second has to pass.
    h.StepSeconds(1.1);  // a check of the section
    ASSERT_TRUE(shop.adsView->adsButton->Interactable());
    EXPECT_EQ(shop.adsView->buttonText->Text(), "Смотреть рекламу");
    const size_t clicks = h.events->Of(LogType::AD_CLICKED).size();
    ASSERT_TRUE(MenuHarness::Press(shop.adsView->adsButton));
    EXPECT_EQ(h.events->Of(LogType::AD_CLICKED).size(), clicks + 1);
    StandInRewardedAd& ad = dynamic_cast<StandInRewardedAd&>(*ads->rewardedAd);
    ASSERT_TRUE(ad.IsShowing());
    ASSERT_TRUE(h.StepUntil([&] { return !ad.IsShowing(); }, 3.0));
    EXPECT_EQ(shop.adsView->coinFlyAnimation->flightsStarted, 1);
    EXPECT_TRUE(shop.adsView->coinPanel->Showing());
    EXPECT_EQ(h.owner->gameClientData.availableAds, 2);
    EXPECT_EQ(h.owner->gameClientData.totalAdsWatched, 1);
    // Exact equality works because now stays pinned while the ad plays.
    EXPECT_EQ(h.owner->gameClientData.adRecoveryTime, TimeText::FormatTimeStamp(now));
    ASSERT_TRUE(h.WaitForServer([&] { return h.owner->gameServerData.moneyOnAccount == before + 2; }));
    EXPECT_EQ(Coins(), before + 2);
    EXPECT_EQ(h.events->Of(LogType::AD_VIEWED).size(), 1u);

    // The next ad, closed early: no coins, no animation, the stock unchanged.
    ASSERT_TRUE(h.StepUntil([&] { return ads->adIsLoaded(); }, 3.0));
    ads->AdsAskedToPlay();
    // Taken from ads again, since ad refers to the one already watched.
    StandInRewardedAd& second = dynamic_cast<StandInRewardedAd&>(*ads->rewardedAd);
    ASSERT_TRUE(second.IsShowing());
    ASSERT_TRUE(MenuHarness::Press(second.SkipButton()));
    // Leaves time for a wrong payment to show before the checks. The count of 1 below is still the
    // first ad's flight.
    h.StepSeconds(0.5);
    EXPECT_EQ(shop.adsView->coinFlyAnimation->flightsStarted, 1);
    EXPECT_EQ(h.owner->gameClientData.availableAds, 2);
    EXPECT_EQ(Coins(), before + 2);
}

// [SECTION] Newcomer promo

TEST_F(RewardsTest, TheNewcomerWeekStartsEachDaysQuestAndPaysACompletedDayOnce) {
    // Registered 2 days and 5 hours ago.
    h.owner->profilePublicData.registrationDate = TimeText::FormatTimeStamp(start - 53h);
    h.Open();
    NewComerPromoViewModel& promo = Promo();
    h.Step();
    EXPECT_TRUE(promo.NewComerButton->Visible());
    // The week has 168 hours; 168 - 53 = 115, which is 4 days and 19 hours.
    EXPECT_EQ(promo.SmallDayCount->Text(), "4дн. 19ч.");
    GameClientData& data = h.owner->gameClientData;
    ASSERT_EQ(data.NewComerPromoProgress.size(), 3u) << "quests for days 1, 2 and 3";
    EXPECT_EQ(data.NewComerPromoProgress[2].type, newcomer.days[2].type);

    // The first card shows the last day; the last one (day 1) is done once a choice is made.
    NewComerDayRewardView& day1 = *promo.cards.back();
    EXPECT_EQ(day1.ProgressPanelText->Text(), "0/1");
    EXPECT_FALSE(day1.RewardPanel->Visible());
    // One choice counts for each started quest of its kind. Two of them give day 1 its 1 of 1,
    // with the surplus cut off, and day 2 its 2 of 3.
    h.owner->NewComerPromoReceiveCompletion("FREE_CHOICE");
    h.owner->NewComerPromoReceiveCompletion("FREE_CHOICE");
    promo.Open();
    EXPECT_EQ(day1.ProgressPanelText->Text(), "1/1") << "the count is kept within the task";
    EXPECT_EQ(promo.cards[5]->ProgressPanelText->Text(), "2/3");
    ASSERT_TRUE(day1.RewardPanel->Visible());
    EXPECT_EQ(promo.cards.front()->CardImage->GetColor(), promo.cards.front()->LastDayCardSprite);

    const int before = Coins();
    ASSERT_TRUE(MenuHarness::Press(day1.RewardPanel));
    NewComerDayRewardViewModel& vm = promo.dayRewards.back();
    ASSERT_TRUE(h.WaitForServer([&] { return vm.collectsAnswered == 1; }));
    EXPECT_EQ(Coins(), before + newcomer.days[0].goldReward);
    // The account starts with 3 tickets, and the reward of day 1 comes on top.
    EXPECT_EQ(h.ServerRecord().value("ticketsOnAccount", -1), 3 + newcomer.days[0].ticketReward);
    EXPECT_EQ(data.NewComerPromoGetQuest(1)->collected, 1);
    EXPECT_EQ(promo.coinFly->flightsStarted, 1);
    EXPECT_FALSE(day1.RewardPanel->Visible());
    // Pressed again (a stale button): nothing is sent.
    vm.OnCollectPress();
    h.StepSeconds(0.5);
    EXPECT_EQ(vm.collectsAnswered, 1);
    EXPECT_EQ(Coins(), before + newcomer.days[0].goldReward);
}

TEST_F(RewardsTest, TheNewcomerPromoStaysAwayWhenSwitchedOffOrOver) {
    // The first pair is well inside the week, so only the switch can hide the promo. The second is
    // switched on but exactly 168 hours old, which already counts as over.
    for (const auto& [enabled, since] : {std::pair{0, 1h}, std::pair{1, 7 * 24h}}) {
        SCOPED_TRACE(enabled);
        h.menuData.NewComerPromoEnabled = enabled;
        h.owner->profilePublicData.registrationDate = TimeText::FormatTimeStamp(start - since);
        // Emptied first, so that finding it empty afterwards shows that no quest was started.
        h.owner->gameClientData.NewComerPromoProgress.clear();
        h.Open();
        h.Step();
        EXPECT_FALSE(Promo().NewComerButton->Visible());
        EXPECT_TRUE(h.owner->gameClientData.NewComerPromoProgress.empty());
    }
    // A promo file of fewer than seven days cannot be shown as the week: said, and left away.
    h.menuData.NewComerPromoEnabled = 1;
    h.owner->profilePublicData.registrationDate = TimeText::FormatTimeStamp(start - 1h);
    newcomer.days.resize(5);
    // Has to exist before h.Open(), where the warning may already be written.
    LogCapture log;
    h.Open();
    h.Step();
    EXPECT_FALSE(Promo().NewComerButton->Visible());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "promo/newcomer.json has 5 days, not seven"));
}

}  // namespace
}  // namespace lumen::menu_test
