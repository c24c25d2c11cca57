/*
 * Connects the engine's clipboard, link and reminder interfaces to SDL and to desktop helper
 * programs. Links and reminders both go through DesktopProcess::Spawn, and each falls back to a
 * log line when the helper cannot be started.
 */
#include "platform/sdl/desktop_services.h"

#include <chrono>

#include <SDL.h>

#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/sdl/desktop_process.h"
#include "platform/ui/kept_notifications.h"

namespace lumen {

std::string SdlClipboard::GetText() {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    // SDL allocates the returned text, so it is copied first and then released with SDL's own
    // function.
    SDL_free(text);
    return out;
}

void SdlClipboard::SetText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

bool DesktopLinkOpener::OpenUrl(const std::string& url) {
    // Checked before anything is started, so a refused address never reaches xdg-open.
    if (!IsAllowed(url)) {
        DebugLog::Warning("links: refused to open " + url);
        return false;
    }
    if (!DesktopProcess::Spawn({"xdg-open", url})) {
        DebugLog::Warning("links: cannot open " + url + " (no xdg-open)");
        return false;
    }
    return true;
}

std::unique_ptr<LocalNotificationQueue> MakeDesktopNotifications() {
    // The wall clock: the schedule is kept in the data folder across runs.
    auto now = [] {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    };
    auto deliver = [](const ScheduledNotification& n) {
        // "--" ends the options, so a title that begins with "-" is shown as it is.
        if (!DesktopProcess::Spawn({"notify-send", "--app-name=Lumen", "--", n.title, n.text})) {
            DebugLog::Info("notification: " + n.title + " - " + n.text);
        }
    };
    return std::make_unique<KeptNotificationQueue>(Files::DataFolder() / KeptNotificationQueue::kFileName, now,
                                                   deliver);
}

}  // namespace lumen
