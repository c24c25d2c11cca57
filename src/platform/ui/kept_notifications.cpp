/*
 * Keeps a notification schedule in a JSON file so that it outlives the program. The base queue
 * holds the live schedule, and each change or delivery rewrites the whole file from it. On
 * construction the file is read back: reminders still ahead are scheduled again, and those already
 * due are delivered at once.
 */
#include "platform/ui/kept_notifications.h"

#include <algorithm>
#include <cmath>

#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/json_record.h"

namespace lumen {

// The callback writes through file_, which is set up only after the base, so it must not run while
// the base is being constructed.
KeptNotificationQueue::KeptNotificationQueue(std::filesystem::path file, std::function<double()> wallSeconds,
                                             std::function<void(const ScheduledNotification&)> deliver, bool grant)
    : LocalNotificationQueue(
          wallSeconds,
          [this, deliver](const ScheduledNotification& n) {
              // Gone from the schedule before it is shown: a crash while showing it
              // does not show it twice.
              Write();
              if (deliver) deliver(n);
          },
          grant),
      file_(std::move(file)) {
    if (!Files::Exists(file_.string())) return;
    auto text = Files::ReadText(file_.string());
    std::optional<Json> json = text ? ParseJson(*text) : std::nullopt;
    if (!json || !json->is_array()) {
        DebugLog::Warning("reminders: " + file_.string() + " is not a list of reminders; starting with none");
        Write();
        return;
    }
    const double now = wallSeconds();
    std::vector<ScheduledNotification> due;
    for (const Json& entry : *json) {
        // Entries without a whole-number id and a numeric time are skipped, and the Write after
        // the loop drops them from the file.
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer() ||
            !entry.contains("fireAt") || !entry["fireAt"].is_number()) {
            continue;
        }
        ScheduledNotification n;
        n.id = entry["id"].get<int>();
        n.title = entry.value("title", std::string());
        n.text = entry.value("text", std::string());
        n.fireAt = entry["fireAt"].get<double>();
        if (n.fireAt <= now) {
            due.push_back(std::move(n));
        } else {
            // Rounded up so that nothing fires early: 2.2 seconds left becomes 3, where cutting
            // would give 2. Calling the base version avoids rewriting the file for each entry.
            LocalNotificationQueue::Schedule(n.id, n.title, n.text,
                                             std::chrono::seconds(int64_t(std::ceil(n.fireAt - now))));
        }
    }
    // Due reminders are not in the schedule, so this write removes them before they are shown; a
    // crash during delivery does not bring them back.
    Write();
    // The longest overdue come first, and equal times keep their order in the file.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.fireAt < b.fireAt; });
    for (const ScheduledNotification& n : due) {
        DebugLog::Info("reminders: shown late, it came due while the program was not running: " + n.title);
        if (deliver) deliver(n);
    }
}

void KeptNotificationQueue::Schedule(int id, const std::string& title, const std::string& text,
                                     std::chrono::seconds after) {
    // The base changes the schedule first, because Write saves whatever it holds at that moment.
    LocalNotificationQueue::Schedule(id, title, text, after);
    Write();
}

void KeptNotificationQueue::CancelScheduled(int id) {
    LocalNotificationQueue::CancelScheduled(id);
    Write();
}

void KeptNotificationQueue::Write() const {
    Json list = Json::array();
    for (const ScheduledNotification& n : Scheduled()) {
        list.push_back({{"id", n.id}, {"title", n.title}, {"text", n.text}, {"fireAt", n.fireAt}});
    }
    // A failed write is only logged; the schedule in memory stays in force.
    if (Status written = Files::WriteAtomic(file_.string(), list.dump(2)); !written) {
        DebugLog::Warning("reminders: " + written.error());
    }
}

}  // namespace lumen
