/*
 * Schedules and cancels the device reminders. NotificationManager holds back every reminder until
 * the platform has granted permission. SpecialNotificationManager keeps one event from the server,
 * hands it to NotificationManager::instance when the program is paused, and cancels it on return.
 * The prefsID in the settings store carries over to later runs which event was used last.
 */
#include "account/notification_manager.h"

#include "account/settings_data.h"
#include "platform/debug_log.h"
#include "platform/settings_store.h"
#include "platform/ui/local_notifications.h"

namespace lumen {
namespace {

// The constructor and CancelAllReminders reach only the ids listed here, so a new NotificationID
// has to be added as well.
constexpr NotificationID kAllIds[] = {NotificationID::DAILY_REWARD, NotificationID::SPECIAL_EVENT};

}  // namespace

// [SECTION] NotificationManager

NotificationManager::NotificationManager(LocalNotifications& platform) : platform_(platform) {
    instance = this;
    platform_.Initialize({kChannelId, kChannelName, kChannelDescription, kPresentationOptions});
    for (NotificationID id : kAllIds) platform_.CancelDelivered(int(id));
    platform_.RequestPermission();
    // If the answer is still pending, m_CanNotify stays false and ScheduleReminder does nothing
    // until a later Update.
    Update();
}

NotificationManager::~NotificationManager() {
    if (instance == this) instance = nullptr;
}

void NotificationManager::Update() {
    if (!waiting_) return;
    const NotificationPermission permission = platform_.Permission();
    if (permission == NotificationPermission::Pending || permission == NotificationPermission::NotAsked) return;
    // The first final answer is kept for the life of the object; later calls return at the top.
    waiting_ = false;
    m_CanNotify = permission == NotificationPermission::Granted;
}

void NotificationManager::ScheduleReminder(const std::string& _Title, const std::string& _Text,
                                           std::chrono::seconds _After, NotificationID _ID) {
    if (!SettingsData::notificationSetting() || !m_CanNotify) return;
    // Clears a waiting or delivered reminder with the same id, so that a new one replaces it.
    CancelReminder(_ID);
    platform_.Schedule(int(_ID), _Title, _Text, _After);
}

void NotificationManager::CancelReminder(NotificationID _ID) {
    platform_.CancelScheduled(int(_ID));
    platform_.CancelDelivered(int(_ID));
}

void NotificationManager::CancelAllReminders() {
    for (NotificationID id : kAllIds) CancelReminder(id);
}

// [SECTION] SpecialNotificationManager

SpecialNotificationManager::SpecialNotificationManager(SettingsStore& store,
                                                       std::function<std::string(const std::string&)> localize)
    : store_(store), localize_(std::move(localize)) {
    singleton = this;
}

SpecialNotificationManager::~SpecialNotificationManager() {
    if (singleton == this) singleton = nullptr;
}

void SpecialNotificationManager::SetSpecialEventFromServer(const SpecialNotification& sNotify) {
    if (sNotify.isActive == 0) return;
    // Only the last scheduled prefsID is stored, so an event with a different one is accepted.
    if (store_.HasKey(kPrefsKey) && store_.GetString(kPrefsKey) == sNotify.prefsID) return;
    notification = sNotify;
    m_HasSpecialEvent = true;
}

void SpecialNotificationManager::ScheduleSpecialNotificationIfNeeded() {
    if (!NotificationManager::instance || !m_HasSpecialEvent) return;
    // Stored at scheduling time, not on arrival, so an event that never reached a pause can be
    // accepted again in the next run. A failed save is logged and the reminder still goes ahead.
    store_.SetString(kPrefsKey, notification.prefsID);
    if (Status saved = store_.Save(); !saved) DebugLog::Warning(saved.error());
    m_HasSpecialEvent = false;
    auto text = [this](const std::string& key) { return localize_ ? localize_(key) : key; };
    NotificationManager::instance->ScheduleReminder(text(notification.title), text(notification.description),
                                                    std::chrono::minutes(notifyAfterMinutes),
                                                    NotificationID::SPECIAL_EVENT);
}

void SpecialNotificationManager::OnApplicationPause(bool paused) {
    if (!NotificationManager::instance) return;
    if (paused) {
        ScheduleSpecialNotificationIfNeeded();
    } else {
        // With the default of 30 minutes, a player back after 10 never sees the reminder. The next
        // pause does not schedule it again, because m_HasSpecialEvent is already cleared.
        NotificationManager::instance->CancelReminder(NotificationID::SPECIAL_EVENT);
    }
}

}  // namespace lumen
