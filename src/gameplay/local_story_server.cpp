/*
 * Answers the story's server requests from the in-memory player data, changing its balances and
 * lists directly. Callbacks run before the request returns, so callers must be ready for the
 * answer inside their own call.
 */
#include "gameplay/local_story_server.h"

#include <algorithm>

namespace lumen {
namespace {

// Calls at most one of onSuccess and onFail, then onResolved last in either case.
void Finish(RequestCallbacks& callbacks, bool ok, const std::string& error) {
    if (ok && callbacks.onSuccess) callbacks.onSuccess("");
    if (!ok && callbacks.onFail) callbacks.onFail(error);
    if (callbacks.onResolved) callbacks.onResolved();
}

}  // namespace

void LocalStoryServer::GetAchievement(int32_t achivID, bool earnProposition, bool,
                                      std::function<void(bool success)> onDone) {
    auto& list = earnProposition ? data_.serverData.proposedAchievements : data_.serverData.achievements;
    // A repeated grant adds no second entry but still reports success.
    if (std::find(list.begin(), list.end(), achivID) == list.end()) list.push_back(achivID);
    if (onDone) onDone(true);
}

void LocalStoryServer::FetchChoicePrice(int32_t choiceId, std::function<void(const std::string& answer)> onSuccess) {
    auto it = prices.find(choiceId);
    if (onSuccess) onSuccess(std::to_string(it == prices.end() ? 0 : it->second));
}

// A choice already paid for succeeds without a charge. With 50 on the account and a price of 30,
// the first call leaves 20 and a second call still leaves 20. An unlisted choice costs 0 but is
// recorded as paid.
void LocalStoryServer::MakeChoice(int32_t pricedID, RequestCallbacks callbacks) {
    GameServerData& server = data_.serverData;
    auto it = prices.find(pricedID);
    const int32_t price = it == prices.end() ? 0 : it->second;
    const bool owned = std::find(server.paidChoicesMade.begin(), server.paidChoicesMade.end(), pricedID) !=
                       server.paidChoicesMade.end();
    if (!owned) {
        // Checked before anything changes, so a refusal leaves balance and list untouched; a
        // balance equal to the price is enough.
        if (server.moneyOnAccount < price) return Finish(callbacks, false, "[SERVER] Not enough Money on account");
        server.moneyOnAccount -= price;
        server.paidChoicesMade.push_back(pricedID);
    }
    Finish(callbacks, true, "");
}

void LocalStoryServer::MakeTicket(RequestCallbacks callbacks) {
    if (data_.serverData.ticketsOnAccount <= 0)
        return Finish(callbacks, false, "[SERVER] Not enough Tickets on account");
    --data_.serverData.ticketsOnAccount;
    Finish(callbacks, true, "");
}

// Nothing needs loading, since the other requests already changed the shared data in place.
void LocalStoryServer::FetchGameServer(std::function<void()> onDone) {
    if (onDone) onDone();
}

}  // namespace lumen
