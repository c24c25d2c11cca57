/*
 * Hands one event to the installed transport; data that is not an object becomes "{}".
 */
#include "server/logs_manager.h"

namespace lumen {

void LogsManager::SendLog(LogType type, const Json& data) {
    std::shared_ptr<LogTransport> transport = InstallPoint<LogTransport>::Shared();
    if (!transport) return;
    transport->SendPostRequest(type, data.is_object() ? DumpJson(data) : std::string("{}"));
}

}  // namespace lumen
