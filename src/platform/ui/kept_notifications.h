// Reminders that outlive the program: the schedule is kept in a file (reminders.json in the data
// folder) by the wall clock, so a reminder that came due while the program was not running is
// shown once when it starts again, and one still ahead is scheduled anew.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/ui/local_notifications.h"

namespace lumen {

class KeptNotificationQueue : public LocalNotificationQueue {
public:
    static constexpr const char* kFileName = "reminders.json";

    /// `wallSeconds`: seconds since the epoch. Reads `file` at once: reminders due by now are
    /// delivered (in time order) and leave the file; later ones stay scheduled.
    KeptNotificationQueue(std::filesystem::path file, std::function<double()> wallSeconds,
                          std::function<void(const ScheduledNotification&)> deliver, bool grant = true);

    void Schedule(int id, const std::string& title, const std::string& text, std::chrono::seconds after) override;
    void CancelScheduled(int id) override;

private:
    void Write() const;

    std::filesystem::path file_;
};

}  // namespace lumen
