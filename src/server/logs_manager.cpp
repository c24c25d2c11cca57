#include "server/logs_manager.h"

namespace lumen {
namespace {
std::shared_ptr<LogTransport>& Transport() {
    static std::shared_ptr<LogTransport> transport;
    return transport;
}
}  // namespace

void LogsManager::SendLog(LogType type, const Json& data) {
    auto transport = Transport();
    if (!transport) return;
    transport->SendPostRequest(type, data.is_object() ? DumpJson(data) : std::string("{}"));
}

void LogsManager::Install(std::shared_ptr<LogTransport> transport) { Transport() = std::move(transport); }

void LogsManager::Uninstall() { Transport().reset(); }

}  // namespace lumen
