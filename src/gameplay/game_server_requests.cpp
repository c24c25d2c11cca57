/*
 * Turns each scene request into a request object of the server layer and ties the caller's
 * callbacks to it. The three calls that take RequestCallbacks go through Attach, while
 * FetchGameServer only hooks up its optional onDone.
 */
#include "gameplay/game_server_requests.h"

#include "server/currency_requests.h"
#include "server/record_requests.h"

namespace lumen {
namespace {

template <class T>
void Attach(T& request, RequestCallbacks callbacks) {
    // The three handlers share one copy of the callbacks, which lives as long as any of them. Each
    // callback may be empty, hence the tests.
    auto shared = std::make_shared<RequestCallbacks>(std::move(callbacks));
    request.OnSuccess([shared](const std::string& answer) {
        if (shared->onSuccess) shared->onSuccess(answer);
    });
    request.OnFail([shared](const std::string& error) {
        if (shared->onFail) shared->onFail(error);
    });
    request.OnResolved([shared](const std::string&) {
        if (shared->onResolved) shared->onResolved();
    });
}

}  // namespace

void GameServerRequests::MakeChoice(int32_t pricedID, RequestCallbacks callbacks) {
    // The namespace is spelled out because inside the class the bare name means the method, not
    // the request type.
    Attach(*NewRequest<lumen::MakeChoice>(pricedID), std::move(callbacks));
}

void GameServerRequests::MakeTicket(RequestCallbacks callbacks) {
    Attach(*NewRequest<lumen::MakeTicket>(), std::move(callbacks));
}

void GameServerRequests::UpdateProfilePublicData(const ProfilePublicData& profile, RequestCallbacks callbacks) {
    Attach(*NewRequest<lumen::UpdateProfilePublicData>(profile), std::move(callbacks));
}

void GameServerRequests::FetchGameServer(std::function<void()> onDone) {
    auto request = NewRequest<lumen::FetchGameServer>(true);
    if (onDone) request->OnResolved([onDone](const std::string&) { onDone(); });
}

}  // namespace lumen
