// Reminders: the special reminder's cycle around the moves to the background, the settings'
// and the permission's say over scheduling, and the desktop schedule kept in a file by the wall
// clock, so that a reminder due while the program was not running shows once at the next start.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "account/notification_manager.h"
#include "account/settings_data.h"
#include "platform/debug_log.h"
#include "platform/memory_settings_store.h"
#include "platform/ui/kept_notifications.h"
#include "test_files.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

struct Clock {
    double now = 1'000'000.0;
    // The returned function holds a pointer to this Clock and reads now at each call, so a later
    // change reaches queues already built. The Clock must outlive them and stay where it is.
    std::function<double()> Source() {
        return [this] { return now; };
    }
};

class RemindersTest : public ::testing::Test {
protected:
    void SetUp() override { SettingsData::Init(store, "ru"); }
    // SettingsData is static state set up over the store member. Members are destroyed only after
    // TearDown, so the reset happens while the store still exists.
    void TearDown() override { SettingsData::Reset(); }

    MemorySettingsStore store;
    Clock clock;
    std::vector<ScheduledNotification> shown;
};

TEST_F(RemindersTest, TheSpecialReminderIsOfferedOncePerIdAndCancelledWhenThePlayerComesBack) {
    LocalNotificationQueue queue(clock.Source(), [&](const ScheduledNotification& n) { shown.push_back(n); });
    NotificationManager manager(queue);
    EXPECT_EQ(queue.Channel().name, "LMH_Reminders");
    EXPECT_EQ(queue.Channel().description, "LMH Game reminders");
    // The brackets mark text that went through the lookup function. This object is given no queue:
    // its reminder reaches the one above through the manager, which is why the manager is built
    // first.
    SpecialNotificationManager special(store, [](const std::string& key) { return "[" + key + "]"; });
    special.SetSpecialEventFromServer({1, "winter", "Зима", "Новая история"});

    special.OnApplicationPause(true);
    ASSERT_EQ(queue.Scheduled().size(), 1u);
    EXPECT_EQ(queue.Scheduled()[0].id, 10001);
    EXPECT_EQ(queue.Scheduled()[0].title, "[Зима]");
    EXPECT_DOUBLE_EQ(queue.Scheduled()[0].fireAt, clock.now + 30 * 60);
    EXPECT_EQ(store.GetString("SPECIAL_NOTIFICATION_ID"), "winter");

    clock.now += 10 * 60;
    special.OnApplicationPause(false);
    EXPECT_TRUE(queue.Scheduled().empty());
    special.OnApplicationPause(true);
    EXPECT_TRUE(queue.Scheduled().empty()) << "offered once";

    // The next start with the same id offers nothing; a new id starts again; an inactive one never.
    SpecialNotificationManager next(store, {});
    next.SetSpecialEventFromServer({1, "winter", "Зима", "Новая история"});
    EXPECT_FALSE(next.HasSpecialEvent());
    // An inactive event leaves no trace of its id: the same spring is accepted as soon as it comes
    // with 1.
    next.SetSpecialEventFromServer({0, "spring", "Весна", ""});
    EXPECT_FALSE(next.HasSpecialEvent());
    next.SetSpecialEventFromServer({1, "spring", "Весна", ""});
    EXPECT_TRUE(next.HasSpecialEvent());
    // Fifty minutes after the first pause, beyond the thirty of the cancelled reminder, so one
    // that was still held somewhere would come out here.
    clock.now += 40 * 60;
    EXPECT_EQ(queue.Poll(), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(RemindersTest, NothingIsScheduledWithoutPermissionOrWithNotificationsOff) {
    LocalNotificationQueue denied(clock.Source(), {}, false);
    NotificationManager refused(denied);
    EXPECT_FALSE(refused.CanNotify());
    refused.ScheduleReminder("a", "b", std::chrono::hours(1), NotificationID::DAILY_REWARD);
    EXPECT_TRUE(denied.Scheduled().empty());

    LocalNotificationQueue granted(clock.Source(), {});
    NotificationManager manager(granted);
    // The manager was built before this change, so the setting has to be read at each
    // ScheduleReminder call and not kept from construction.
    SettingsData::notificationSetting(false);
    manager.ScheduleReminder("a", "b", std::chrono::hours(1), NotificationID::DAILY_REWARD);
    EXPECT_TRUE(granted.Scheduled().empty());
    SettingsData::notificationSetting(true);
    manager.ScheduleReminder("a", "b", std::chrono::hours(1), NotificationID::DAILY_REWARD);
    manager.ScheduleReminder("c", "d", std::chrono::hours(2), NotificationID::DAILY_REWARD);
    ASSERT_EQ(granted.Scheduled().size(), 1u) << "the same id replaces the earlier one";
    EXPECT_EQ(granted.Scheduled()[0].title, "c");
}

TEST_F(RemindersTest, AReminderDueWhileTheProgramWasNotRunningShowsOnceAtTheNextStart) {
    const testing::TempFolder folder;
    const fs::path file = folder.path() / KeptNotificationQueue::kFileName;
    auto deliver = [&](const ScheduledNotification& n) { shown.push_back(n); };
    {
        // Each block is one run of the program: leaving it destroys the queue, and the next run
        // learns of its reminders from the file.
        KeptNotificationQueue first(file, clock.Source(), deliver);
        first.Schedule(10000, "Награда", "Заберите награду", std::chrono::minutes(10));
        first.Schedule(10001, "Зима", "Новая история", std::chrono::hours(5));
        // Due after one minute, so if the cancellation did not reach the file, id 7 would be
        // overdue and shown at the next start.
        first.Schedule(7, "gone", "cancelled", std::chrono::minutes(1));
        first.CancelScheduled(7);
    }
    // Twenty minutes later: the first is shown at once, the second still waits.
    clock.now += 20 * 60;
    {
        // Construction itself delivers what is overdue, with no Poll: at 1,001,200 the reminder
        // due at 1,000,600 goes out and the one due at 1,018,000 stays.
        KeptNotificationQueue second(file, clock.Source(), deliver);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].id, 10000);
        EXPECT_EQ(shown[0].text, "Заберите награду");
        ASSERT_EQ(second.Scheduled().size(), 1u);
        EXPECT_EQ(second.Scheduled()[0].id, 10001);
        EXPECT_NEAR(second.Scheduled()[0].fireAt, 1'000'000.0 + 5 * 3600, 1.0);
    }
    {
        KeptNotificationQueue third(file, clock.Source(), deliver);
        EXPECT_EQ(shown.size(), 1u) << "shown once";
        // 1,001,200 + 18,000 = 1,019,200, past the due time of 1,018,000, so this reminder goes
        // out through Poll while the program runs.
        clock.now += 5 * 3600;
        EXPECT_EQ(third.Poll(), 1);
        EXPECT_EQ(shown.back().id, 10001);
    }
    {
        KeptNotificationQueue fourth(file, clock.Source(), deliver);
        EXPECT_EQ(shown.size(), 2u) << "a reminder shown while running is not shown again";
        EXPECT_TRUE(fourth.Scheduled().empty());
    }
    // The temporary stream closes at the end of the statement, so the broken text is on disk
    // before the next queue reads it in its constructor. The log capture must start before that
    // too.
    std::ofstream(file) << "{ not json";
    LogCapture log;
    KeptNotificationQueue damaged(file, clock.Source(), deliver);
    EXPECT_TRUE(damaged.Scheduled().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not a list of reminders"));
}

}  // namespace
}  // namespace lumen
