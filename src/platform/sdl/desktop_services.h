// The desktop's clipboard (through SDL), links opened with xdg-open, and reminders shown with
// notify-send (or written to the log where it is missing).
#pragma once

#include <memory>

#include "platform/ui/clipboard.h"
#include "platform/ui/link_opener.h"
#include "platform/ui/local_notifications.h"

namespace lumen {

class SdlClipboard : public Clipboard {
public:
    std::string GetText() override;
    void SetText(const std::string& text) override;
};

class DesktopLinkOpener : public LinkOpener {
public:
    bool OpenUrl(const std::string& url) override;
};

/// Reminders by the wall clock, kept in the data folder (a desktop has no scheduler of its own
/// for them): one due while the program was not running shows at the next start.
std::unique_ptr<LocalNotificationQueue> MakeDesktopNotifications();

}  // namespace lumen
