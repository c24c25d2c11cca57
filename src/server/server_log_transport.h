// Posts remote events to {serverLink}/api/log.php: "uid", "timestamp" (UTC,
// "yyyy_MM_dd_HH_mm_ss"), "type", "data". Fire and forget: nothing waits, nothing is retried,
// the answer is not read. Sent only while the player-data owner hosts requests.
#pragma once

#include <string>

#include "server/logs_manager.h"
#include "state/time_text.h"

namespace lumen {

class ServerLogTransport : public LogTransport {
public:
    void SendPostRequest(LogType type, const std::string& dataJson) override;

    /// "2024_05_17_08_03_09".
    static std::string FormatTimestamp(TimeText::TimePoint t);
};

}  // namespace lumen
