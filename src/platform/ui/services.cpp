// The small platform services that need no back end: link checks, the recording link opener
// and the in-memory reminder schedule.
#include <algorithm>
#include <cctype>

#include "platform/debug_log.h"
#include "platform/ui/link_opener.h"
#include "platform/ui/local_notifications.h"

namespace lumen {

bool LinkOpener::IsAllowed(const std::string& url) {
    if (url.empty() || url.size() > 8192) return false;
    for (unsigned char c : url) {
        // Refuses control characters, line breaks and NUL included; bytes from 0x80 up pass.
        if (c < 0x20 || c == 0x7F) return false;
    }
    std::string lower = url.substr(0, 8);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:");
}

bool RecordingLinkOpener::OpenUrl(const std::string& url) {
    if (!IsAllowed(url)) {
        DebugLog::Warning("links: refused to open " + url);
        return false;
    }
    opened_.push_back(url);
    return true;
}

LocalNotificationQueue::LocalNotificationQueue(std::function<double()> now,
                                               std::function<void(const ScheduledNotification&)> deliver, bool grant)
    : now_(std::move(now)), deliver_(std::move(deliver)), grant_(grant) {}

void LocalNotificationQueue::RequestPermission() {
    // The answer was fixed at construction; no one is asked.
    permission_ = grant_ ? NotificationPermission::Granted : NotificationPermission::Denied;
}

void LocalNotificationQueue::Schedule(int id, const std::string& title, const std::string& text,
                                      std::chrono::seconds after) {
    // An id has at most one pending entry, so scheduling it again replaces the text and the time.
    // Delivered entries stay.
    CancelScheduled(id);
    scheduled_.push_back({id, title, text, now_() + double(after.count())});
}

void LocalNotificationQueue::CancelScheduled(int id) {
    std::erase_if(scheduled_, [id](const ScheduledNotification& n) { return n.id == id; });
}

void LocalNotificationQueue::CancelDelivered(int id) {
    std::erase_if(delivered_, [id](const ScheduledNotification& n) { return n.id == id; });
}

int LocalNotificationQueue::Poll() {
    // The clock is read once so that copying and erasing pick the same entries; one falling due
    // between two readings would be erased undelivered.
    const double now = now_();
    std::vector<ScheduledNotification> due;
    for (const auto& n : scheduled_) {
        if (n.fireAt <= now) due.push_back(n);
    }
    if (due.empty()) return 0;
    // Due entries leave the schedule before the callbacks run, so a callback can schedule the same
    // id again without losing it.
    std::erase_if(scheduled_, [now](const ScheduledNotification& n) { return n.fireAt <= now; });
    // Delivers the earliest first; the stable sort keeps equal times in the order they were
    // scheduled.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.fireAt < b.fireAt; });
    for (const auto& n : due) {
        delivered_.push_back(n);
        if (deliver_) deliver_(n);
    }
    return int(due.size());
}

}  // namespace lumen
