// Fire-and-forget remote events. Senders call LogsManager::SendLog; the transport that posts
// them to the server's log endpoint is installed for the program's run (a tool or a test
// installs its own). With none installed nothing is sent.
#pragma once

#include <memory>

#include "platform/install_point.h"
#include "platform/json_record.h"
#include "server/log_type.h"

namespace lumen {

/// The sending step: posts one event. Implemented by the game-server client.
class LogTransport {
public:
    virtual ~LogTransport() = default;
    virtual void SendPostRequest(LogType type, const std::string& dataJson) = 0;
};

class LogsManager {
public:
    /// data: an object whose members keep their insertion order.
    static void SendLog(LogType type, const Json& data = Json::object());
    /// The transport in use while this lives.
    using Installation = InstallPoint<LogTransport>::Installation;
};

}  // namespace lumen
