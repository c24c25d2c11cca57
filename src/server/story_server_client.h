// The story engine's server requests, sent as game-server requests: achievements, the
// refetch of the server data and the prices of paid options.
#pragma once

#include "story/story_runtime.h"

namespace lumen {

class StoryServerClient : public StoryServer {
public:
    void GetAchievement(int32_t achivID, bool earnProposition, bool directEarn,
                        std::function<void(bool success)> onDone) override;
    void FetchGameServer() override;
    void FetchChoicePrice(int32_t choiceId, std::function<void(const std::string& answer)> onSuccess) override;
};

}  // namespace lumen
