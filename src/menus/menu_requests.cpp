/*
 * Wraps three game-server requests for the menus and guards their callbacks with the caller's
 * token. The request is made before the token is looked at, so an expired token drops the callback
 * and not the request.
 */
#include "menus/menu_requests.h"

#include "server/currency_requests.h"
#include "server/record_requests.h"

namespace lumen::menu_requests {

void FetchGameServer(Alive alive, std::function<void()> onDone) {
    auto request = NewRequest<lumen::FetchGameServer>(true);
    if (!onDone) return;
    request->OnResolved([alive, onDone](const std::string&) {
        if (!alive.expired()) onDone();
    });
}

void AskServerToEarn(Alive alive, int32_t ticket, int32_t gold, std::optional<std::string> slotsStoryTAG,
                     std::optional<std::string> etude_definition, std::function<void(bool taken)> onDone) {
    auto request =
        NewRequest<lumen::AskServerToEarn>(ticket, gold, std::move(slotsStoryTAG), std::move(etude_definition));
    // Both handlers share this flag. It turns true only in the success handler, so any other
    // answer reports false; that relies on OnSuccess running before OnResolved.
    auto taken = std::make_shared<bool>(false);
    request->OnSuccess([taken](const std::string&) { *taken = true; });
    request->OnResolved([alive, taken, onDone](const std::string&) {
        if (!alive.expired() && onDone) onDone(*taken);
    });
}

void MakeTicket(Alive alive, std::function<void()> onSuccess, std::function<void()> onResolved) {
    auto request = NewRequest<lumen::MakeTicket>();
    // The token is tested when the answer arrives, not when the request is made, since the scene
    // may go in between.
    request->OnSuccess([alive, onSuccess](const std::string&) {
        if (!alive.expired() && onSuccess) onSuccess();
    });
    request->OnResolved([alive, onResolved](const std::string&) {
        if (!alive.expired() && onResolved) onResolved();
    });
}

}  // namespace lumen::menu_requests
