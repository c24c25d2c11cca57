// Local reminders: a channel, a permission request, one-shot scheduling by id and cancelling.
// LocalNotificationQueue keeps the schedule and fires due reminders through Deliver, which a
// back end turns into a desktop notification (or a log line).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/event.h"

namespace lumen {

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int presentationOptions = 0;
};

enum class NotificationPermission { NotAsked, Pending, Granted, Denied };

struct ScheduledNotification {
    int id = 0;
    std::string title;
    std::string text;
    double fireAt = 0.0;  // seconds on the queue's clock
};

class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;
    virtual void Initialize(const NotificationChannel& channel) = 0;
    virtual void RequestPermission() = 0;
    virtual NotificationPermission Permission() const = 0;
    /// Fires once, `after` from now; a reminder with the same id is replaced.
    virtual void Schedule(int id, const std::string& title, const std::string& text, std::chrono::seconds after) = 0;
    virtual void CancelScheduled(int id) = 0;
    /// Removes a shown reminder from the device's list (nothing on desktops).
    virtual void CancelDelivered(int id) = 0;
    virtual std::vector<ScheduledNotification> Scheduled() const = 0;
};

/// The schedule, kept in memory and checked every frame against a clock of seconds.
class LocalNotificationQueue : public LocalNotifications {
public:
    /// `now` gives seconds (wall clock in the program, the manual clock in tests); `deliver`
    /// shows a due reminder. Permission is granted when asked unless `grant` is false.
    LocalNotificationQueue(std::function<double()> now, std::function<void(const ScheduledNotification&)> deliver,
                           bool grant = true);

    void Initialize(const NotificationChannel& channel) override { channel_ = channel; }
    const NotificationChannel& Channel() const { return channel_; }
    void RequestPermission() override;
    NotificationPermission Permission() const override { return permission_; }
    void Schedule(int id, const std::string& title, const std::string& text, std::chrono::seconds after) override;
    void CancelScheduled(int id) override;
    void CancelDelivered(int id) override;
    std::vector<ScheduledNotification> Scheduled() const override { return scheduled_; }
    const std::vector<ScheduledNotification>& Delivered() const { return delivered_; }

    /// Fires every reminder now due, in time order; returns how many fired.
    int Poll();

private:
    std::function<double()> now_;
    std::function<void(const ScheduledNotification&)> deliver_;
    bool grant_;
    NotificationChannel channel_;
    NotificationPermission permission_ = NotificationPermission::NotAsked;
    std::vector<ScheduledNotification> scheduled_;
    std::vector<ScheduledNotification> delivered_;
};

}  // namespace lumen
