// Platform services without a device: link checks, the reminder schedule, the stand-in ad
// network (through the overlay a player would see), screen settings.
#include <chrono>

#include <gtest/gtest.h>

#include "platform/headless/headless_app.h"
#include "platform/ui/button.h"
#include "platform/ui/stand_in_rewarded_ads.h"

namespace lumen {
namespace {

// Checks services by what they report back: the link opener records the addresses it accepted, the
// reminder queue calls a lambda for each reminder shown, and ads and settings raise events that
// the tests collect or count. The tests also control time, since the queue reads a local variable
// as its clock and ads progress as the app is stepped. The ad fixture starts the network, creates
// an ad and subscribes to its events before anything is loaded, so its list holds the whole
// sequence.
TEST(Links, OnlyWebAndMailLinksAreOpened) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The scheme decides, whatever its letter case, so HTTP passes while file and javascript are
    // refused. Text without a scheme fails too, and so does an https address with a line break
    // inside it.
    for (const Case& c : {Case{"https://example.org/store", true}, Case{"HTTP://example.org", true},
                          Case{"mailto:support@example.org?subject=Hi", true}, Case{"file:///etc/passwd", false},
                          Case{"javascript:alert(1)", false}, Case{"--help", false}, Case{"", false},
                          Case{"https://a.org/\nrm -rf", false}}) {
        EXPECT_EQ(LinkOpener::IsAllowed(c.url), c.allowed) << c.url;
    }
    RecordingLinkOpener links;
    EXPECT_TRUE(links.OpenUrl("mailto:a@b.c"));
    // A refused address returns false and leaves no trace in the recorded list.
    EXPECT_FALSE(links.OpenUrl("ftp://x"));
    EXPECT_EQ(links.Opened(), std::vector<std::string>{"mailto:a@b.c"});
}

TEST(Reminders, ScheduleReplaceCancelAndFireOnTheClock) {
    double now = 0;
    std::vector<int> shown;
    // The clock counts in seconds while delays are given in minutes: a delay of 10 minutes is due
    // once now reaches 600.
    LocalNotificationQueue q([&] { return now; }, [&](const ScheduledNotification& n) { shown.push_back(n.id); });
    q.Initialize({"default", "LMH_Reminders", "LMH Game reminders", 5});
    EXPECT_EQ(q.Permission(), NotificationPermission::NotAsked);
    q.RequestPermission();
    EXPECT_EQ(q.Permission(), NotificationPermission::Granted);
    q.Schedule(10000, "Награда", "Заберите награду", std::chrono::minutes(30));
    q.Schedule(10000, "Награда", "Заберите награду", std::chrono::minutes(60));  // replaces
    q.Schedule(10001, "Событие", "Загляните", std::chrono::minutes(10));
    // Three calls leave two entries, because scheduling an id that is already waiting overwrites
    // it.
    ASSERT_EQ(q.Scheduled().size(), 2u);
    // At 1200 s reminder 10001, due at 600, is shown, while 10000, now due at 3600, still waits.
    // Poll returns how many it has shown.
    now = 20 * 60;
    EXPECT_EQ(q.Poll(), 1);
    EXPECT_EQ(shown, std::vector<int>{10001});
    q.CancelScheduled(10000);
    // 7200 s is well past the 3600 s at which 10000 was due, so a result of 0 shows that the
    // cancel took effect.
    now = 120 * 60;
    EXPECT_EQ(q.Poll(), 0);
    EXPECT_TRUE(q.Scheduled().empty());
    q.CancelDelivered(10001);
    EXPECT_TRUE(q.Delivered().empty());

    // The last argument makes the permission request end in a refusal. Nothing is scheduled on
    // this queue, so it gets no callback for showing.
    LocalNotificationQueue denied([] { return 0.0; }, nullptr, false);
    denied.RequestPermission();
    EXPECT_EQ(denied.Permission(), NotificationPermission::Denied);
}

class StandInAds : public ::testing::Test {
protected:
    HeadlessApp app;
    std::shared_ptr<RewardedAd> ad;
    std::vector<std::string> reports;
    void SetUp() override {
        RewardedAdNetwork& net = app.GetEngine().Ads();
        // Subscribed before Initialize so that the ready report cannot be missed. The ad is
        // created after the network is up, since a network that failed to start hands out null.
        net.InitSuccess.Subscribe([&] { reports.push_back("ready"); });
        net.Initialize("abcdefghi");
        app.Step();
        ASSERT_TRUE(net.IsInitialized());
        ad = net.CreateRewardedAd("0123456789abcdef");
        ASSERT_TRUE(ad);
        ad->Loaded.Subscribe([&] { reports.push_back("loaded"); });
        ad->Shown.Subscribe([&] { reports.push_back("shown"); });
        ad->Rewarded.Subscribe([&] { reports.push_back("rewarded"); });
        ad->Dismissed.Subscribe([&] { reports.push_back("dismissed"); });
        ad->FailedToShow.Subscribe([&](const std::string& why) { reports.push_back("failed: " + why); });
    }
};

TEST_F(StandInAds, WatchedToTheEndRewardsThenDismisses) {
    // Showing before loading reports a failure and does not spoil the ad: the same object loads
    // and plays afterwards.
    ad->Show();
    ad->Load();
    app.StepSeconds(0.6);
    EXPECT_TRUE(ad->IsReady());
    ad->Show();
    // Showing uses up the loaded ad at once, so another Load would be needed before the next Show.
    EXPECT_FALSE(ad->IsReady());
    app.StepSeconds(5.2);
    EXPECT_EQ(reports,
              (std::vector<std::string>{"ready", "failed: not ready", "loaded", "shown", "rewarded", "dismissed"}));
}

TEST_F(StandInAds, SkippingDismissesWithoutReward) {
    ad->Load();
    app.StepSeconds(0.6);
    ad->Show();
    app.StepSeconds(1.0);
    auto* standIn = dynamic_cast<StandInRewardedAd*>(ad.get());
    ASSERT_TRUE(standIn && standIn->IsShowing());
    // The player taps the skip button at the top right.
    const Rect skip = standIn->SkipButton()->WorldBounds();
    app.Tap(skip.Center());
    EXPECT_FALSE(standIn->IsShowing());
    // Steps past the time at which a watched ad would have paid out, to show that no late reward
    // follows the skip.
    app.StepSeconds(5.0);
    EXPECT_EQ(reports, (std::vector<std::string>{"ready", "loaded", "shown", "dismissed"}));
}

// Failure arrives as an event with a reason, and creating an ad afterwards gives null, so callers
// must check the pointer.
TEST(StandInAdNetwork, RefusesAnEmptyKey) {
    HeadlessApp app;
    std::string failure;
    app.GetEngine().Ads().InitFailure.Subscribe([&](const std::string& why) { failure = why; });
    app.GetEngine().Ads().Initialize("");
    app.Step();
    EXPECT_EQ(failure, "no application key");
    EXPECT_EQ(app.GetEngine().Ads().CreateRewardedAd("unit"), nullptr);
}

TEST(ScreenSettingsService, ChangesAreAnnounced) {
    ScreenSettings s;
    int changes = 0;
    s.Changed.Subscribe([&] { ++changes; });
    s.SetNeverSleep(true);
    s.SetTargetFrameRate(30);
    s.SetAllowedOrientations(kOrientationPortrait);
    // One announcement per setter call: three calls, three changes.
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(s.NeverSleep());
    EXPECT_EQ(s.TargetFrameRate(), 30);
}

}  // namespace
}  // namespace lumen
