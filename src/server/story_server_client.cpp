/*
 * Turns the story engine's calls into game-server requests and passes their outcomes to the
 * callbacks it was given; FetchChoicePrice reports success only.
 */
#include "server/story_server_client.h"

#include "server/currency_requests.h"
#include "server/record_requests.h"
#include "server/reward_requests.h"

namespace lumen {

void StoryServerClient::GetAchievement(int32_t achivID, bool earnProposition, bool directEarn,
                                       std::function<void(bool success)> onDone) {
    // The lumen:: prefix is needed because this method's own name hides the request class.
    auto request = NewRequest<lumen::GetAchievement>(achivID, earnProposition, directEarn);
    // Exactly one of the two runs; the shared flag keeps onDone to a single call.
    auto done = std::make_shared<std::function<void(bool)>>(std::move(onDone));
    request->OnSuccess([done](const std::string&) {
        // The stored function is emptied before it is called, so a repeated outcome finds nothing
        // to run; an empty onDone is skipped by the same test.
        if (*done) std::exchange(*done, nullptr)(true);
    });
    request->OnFail([done](const std::string&) {
        if (*done) std::exchange(*done, nullptr)(false);
    });
}

void StoryServerClient::FetchGameServer() { NewRequest<lumen::FetchGameServer>(true); }

void StoryServerClient::FetchChoicePrice(int32_t choiceId, std::function<void(const std::string& answer)> onSuccess) {
    NewRequest<lumen::FetchChoicePrice>(choiceId)->OnSuccess(std::move(onSuccess));
}

}  // namespace lumen
