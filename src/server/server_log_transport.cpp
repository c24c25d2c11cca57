/*
 * Posts one log event as a form to the current server, stamped with the account number and the UTC
 * time. The call returns without waiting; the callback only logs a failure, and only while the
 * owner that was installed at sending still lives.
 */
#include "server/server_log_transport.h"

#include <cstdio>
#include <ctime>

#include "platform/debug_log.h"
#include "server/account_credentials.h"
#include "server/link_manager.h"
#include "server/server_data_owner.h"
#include "server/server_environment.h"

namespace lumen {
namespace {
// A report that cannot get through in this time is dropped.
constexpr std::chrono::seconds kLogTimeout{15};
}  // namespace

std::string ServerLogTransport::FormatTimestamp(TimeText::TimePoint t) {
    std::time_t tt = TimeText::Clock::to_time_t(t);
    // tm counts years from 1900 and months from 0: May 2024 is held as 124 and 4 and is printed as
    // 2024_05.
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char text[80];
    std::snprintf(text, sizeof text, "%04d_%02d_%02d_%02d_%02d_%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

void ServerLogTransport::SendPostRequest(LogType type, const std::string& dataJson) {
    ServerDataOwner* owner = ServerDataOwner::Installed();
    std::shared_ptr<HttpClient> http = ServerEnvironment::Http();
    // Without an owner or a client the event is dropped, not queued.
    if (!owner || !http) return;
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = LinkManager::serverLink + "/api/log.php";
    request.form = {
        {"uid", std::to_string(AccountCredentials::Current().Uid())},
        {"timestamp", FormatTimestamp(TimeText::Now())},
        {"type", std::to_string(int32_t(type))},
        {"data", dataJson},
    };
    request.timeout = kLogTimeout;
    // A weak pointer lets the callback notice that the owner has gone without prolonging its life.
    std::weak_ptr<void> life = owner->HostLife();
    http->Send(std::move(request), [life](HttpResponse response) {
        if (life.expired()) return;
        if (!response.IsSuccess()) {
            // Status 0 carries no HTTP code, so the client's own error text is logged; a 503 gives
            // "HTTP 503".
            std::string error = response.status != 0 ? "HTTP " + std::to_string(response.status) : response.error;
            DebugLog::Error("POST request failed: " + error);
        }
    });
}

}  // namespace lumen
