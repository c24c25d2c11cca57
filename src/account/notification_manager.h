// Reminders on the device: the daily-reward reminder and the one-time special reminder that
// the menu data carry. NotificationManager wraps the platform's local notifications;
// SpecialNotificationManager decides when the special one is scheduled and cancelled.
// Both live for the whole run, on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "state/menu_data.h"

namespace lumen {

class LocalNotifications;
class SettingsStore;

enum class NotificationID : int32_t { DAILY_REWARD = 10000, SPECIAL_EVENT = 10001 };

class NotificationManager {
public:
    static constexpr const char* kChannelId = "default";
    static constexpr const char* kChannelName = "LMH_Reminders";
    static constexpr const char* kChannelDescription = "LMH Game reminders";
    static constexpr int kPresentationOptions = 5;

    /// Becomes `instance`, registers the channel, removes delivered reminders and asks for
    /// permission, taking an answer the platform gives at once.
    explicit NotificationManager(LocalNotifications& platform);
    ~NotificationManager();
    NotificationManager(const NotificationManager&) = delete;
    NotificationManager& operator=(const NotificationManager&) = delete;

    /// Takes the permission once the platform has answered (for platforms that answer later:
    /// call until `CanNotify` or a refusal).
    void Update();

    /// Nothing when notifications are off in the settings or not permitted.
    void ScheduleReminder(const std::string& _Title, const std::string& _Text, std::chrono::seconds _After,
                          NotificationID _ID);
    void CancelReminder(NotificationID _ID);
    void CancelAllReminders();

    bool CanNotify() const { return m_CanNotify; }

    static inline NotificationManager* instance = nullptr;

private:
    LocalNotifications& platform_;
    bool m_CanNotify = false;
    bool waiting_ = true;
};

class SpecialNotificationManager {
public:
    static constexpr const char* kPrefsKey = "SPECIAL_NOTIFICATION_ID";

    /// `localize` turns a text key of the menu data into the player's language.
    SpecialNotificationManager(SettingsStore& store, std::function<std::string(const std::string&)> localize);
    ~SpecialNotificationManager();
    SpecialNotificationManager(const SpecialNotificationManager&) = delete;
    SpecialNotificationManager& operator=(const SpecialNotificationManager&) = delete;

    /// Start-up's record from the menu data: kept when active and not scheduled before.
    void SetSpecialEventFromServer(const SpecialNotification& sNotify);
    void ScheduleSpecialNotificationIfNeeded();
    /// The program went to the background (true) or came back (false); focus gained counts as
    /// coming back.
    void OnApplicationPause(bool paused);

    bool HasSpecialEvent() const { return m_HasSpecialEvent; }

    int32_t notifyAfterMinutes = 30;

    static inline SpecialNotificationManager* singleton = nullptr;

private:
    SettingsStore& store_;
    std::function<std::string(const std::string&)> localize_;
    bool m_HasSpecialEvent = false;
    SpecialNotification notification;
};

}  // namespace lumen
